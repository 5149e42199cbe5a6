#include "DownloadBudget.h"

#include <utility>

DownloadBudget::DownloadBudget(qint64 whole, qint64 one) : m_whole(whole), m_one(one) {}

bool DownloadBudget::take(quint64* holder, qint64 bytes, std::function<void()> again) {
  if (*holder == 0) {
    *holder = ++m_last;
    m_holders.emplace(*holder, 0);
  }
  const auto mine = m_holders.find(*holder);
  if (mine == m_holders.end()) return false;  // it has left: nothing to wait for
  const auto first = m_holders.begin();
  // The first may grow to one whatever the others hold: they hold at most
  // whole - one together.
  const bool fits = mine == first ? mine->second + bytes <= m_one
                                  : m_held - first->second + bytes <= m_whole - m_one && mine->second + bytes <= m_one;
  if (!fits) {
    m_waiting[*holder] = std::move(again);
    return false;
  }
  mine->second += bytes;
  m_held += bytes;
  m_waiting.erase(*holder);
  return true;
}

void DownloadBudget::leave(quint64 holder) {
  const auto mine = m_holders.find(holder);
  if (mine == m_holders.end()) return;
  m_held -= mine->second;
  m_holders.erase(mine);
  m_waiting.erase(holder);
  // Every waiting holder asks again: the first may be a new one.
  std::map<quint64, std::function<void()>> waiting;
  waiting.swap(m_waiting);
  for (auto& wait : waiting)
    if (wait.second) wait.second();
}
