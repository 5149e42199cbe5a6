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
  m_free.wait(lock, [&] { return m_left >= bytes; });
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
