// The memory all decodes of received pictures hold at once, shared by the
// whole program: a decode takes its share before its helper starts on it
// and gives it back when it ends; one that would need more than the whole
// budget is refused at once, the others wait for their turn.
//
// A decode that waits for the whole budget (the retry of one whose header
// understated) goes before those that ask after it.
//
// Threads: any thread; m_mutex guards m_left and m_wholeWaiting, and a
// decode waits for its share holding no other lock.
#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

class DecodeBudget {
 public:
  static DecodeBudget& Instance();
  // Waits until bytes are free and takes them; false, at once, when bytes
  // is more than the whole budget.
  bool take(qint64 bytes);
  void give(qint64 bytes);

  // A share of the budget, given back when it goes.
  class Share {
   public:
    explicit Share(qint64 bytes) : m_bytes(Instance().take(bytes) ? bytes : -1) {}
    ~Share() {
      if (m_bytes >= 0) Instance().give(m_bytes);
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    explicit operator bool() const { return m_bytes >= 0; }

   private:
    qint64 m_bytes;
  };

 private:
  std::mutex m_mutex;
  std::condition_variable m_free;
  qint64 m_left;
  int m_wholeWaiting = 0;
  DecodeBudget();
};
