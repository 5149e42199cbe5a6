#include "DecodeBudget.h"

#include "DecodeLimits.h"

#include <algorithm>

DecodeBudget::DecodeBudget() : m_left(decodelimits::kBudget) {}

DecodeBudget& DecodeBudget::Instance() {
  static DecodeBudget budget;
  return budget;
}

bool DecodeBudget::take(qint64 bytes, Clock::time_point deadline) {
  if (bytes < 0 || bytes > decodelimits::kBudget) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  // The whole budget only once nothing holds any and no other share is
  // waited for: a retry waits behind the pictures asked after it rather
  // than ahead of them, whichever wakes first.
  const bool whole = bytes >= decodelimits::kBudget;
  const auto ready = [&] { return m_stopped > 0 || (m_left >= bytes && (!whole || m_waitingParts == 0)); };
  ++m_waiting;
  if (!whole) ++m_waitingParts;
  bool given = true;
  if (deadline == Clock::time_point::max())
    m_free.wait(lock, ready);
  else
    given = m_free.wait_until(lock, deadline, ready);
  --m_waiting;
  if (!whole && --m_waitingParts == 0) m_free.notify_all();
  if (!given || m_stopped > 0) return false;
  m_left -= bytes;
  return true;
}

void DecodeBudget::give(qint64 bytes) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only what was taken comes back: never more than the whole.
    const qint64 whole = decodelimits::kBudget;
    m_left = std::min(whole, m_left + std::max<qint64>(0, std::min(bytes, whole)));
  }
  m_free.notify_all();
}

qint64 DecodeBudget::left() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_left;
}

int DecodeBudget::waiting() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waiting;
}

void DecodeBudget::stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_stopped;
  }
  m_free.notify_all();
}

void DecodeBudget::resume() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stopped = std::max(0, m_stopped - 1);
}
