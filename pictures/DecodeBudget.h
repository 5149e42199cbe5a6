// The memory all decodes of received pictures hold at once, shared by the
// whole program: a decode takes its share before its helper starts on it
// and gives it back when it ends; one that would need more than the whole
// budget, or less than nothing (a helper's answer is never trusted), is
// refused at once, the others wait for their turn.
//
// A decode that waits for the whole budget (the retry of one whose header
// understated) waits behind every other: it gets the budget once no decode
// holds any of it and none waits for a share, and never holds back
// pictures asked after it. A wait
// ends at its deadline, or at once while the budget is stopped (the
// program's exit).
//
// Threads: any thread; m_mutex guards m_left, m_waiting, m_stopped and m_waitingParts, and a decode
// waits for its share holding no other lock.
#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>

class DecodeBudget {
 public:
  using Clock = std::chrono::steady_clock;

  static DecodeBudget& Instance();
  // Waits until bytes are free and takes them; false, at once, when bytes
  // is below 0 or more than the whole budget, or while stopped; false at
  // deadline.
  bool take(qint64 bytes, Clock::time_point deadline = Clock::time_point::max());
  void give(qint64 bytes);
  // What is free now.
  qint64 left() const;
  // How many takes wait for their share now.
  int waiting() const;

  // While stopped (stop() more often than resume()), every wait ends at
  // once and no share is given.
  void stop();
  void resume();

  // A share of the budget, given back when it goes.
  class Share {
   public:
    explicit Share(qint64 bytes, Clock::time_point deadline = Clock::time_point::max())
        : m_bytes(Instance().take(bytes, deadline) ? bytes : -1) {}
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
  mutable std::mutex m_mutex;
  std::condition_variable m_free;
  qint64 m_left;
  int m_waiting = 0;
  int m_stopped = 0;
  int m_waitingParts = 0;  // takes of less than the whole budget waiting
  DecodeBudget();
};
