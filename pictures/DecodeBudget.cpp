#include "DecodeBudget.h"

#include "DecodeLimits.h"

DecodeBudget::DecodeBudget() : m_left(decodelimits::kBudget) {}

DecodeBudget& DecodeBudget::Instance() {
  static DecodeBudget budget;
  return budget;
}

bool DecodeBudget::take(qint64 bytes) {
  if (bytes > decodelimits::kBudget) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  // A decode that waits for the whole budget goes before any that asks
  // later, which would otherwise keep it waiting while others come and go.
  const bool whole = bytes == decodelimits::kBudget;
  if (whole) ++m_wholeWaiting;
  m_free.wait(lock, [&] { return m_left >= bytes && (whole || m_wholeWaiting == 0); });
  if (whole) --m_wholeWaiting;
  m_left -= bytes;
  return true;
}

void DecodeBudget::give(qint64 bytes) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_left += bytes;
  }
  m_free.notify_all();
}
