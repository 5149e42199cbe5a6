// Waiting on the Qt event loop in tests: runs it until a condition holds or
// a time limit has passed.
#pragma once

#include "EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace qttest {

// Runs the event loop until pred() holds or ms have passed; returns pred().
template <class Pred>
bool WaitFor(Pred pred, int ms = testwait::kEventWaitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > ms) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Runs the event loop until done() holds, for as long as the work it waits
// for makes steps: steps() counts them, and ms may pass between two (or
// before the first) at most. Returns done().
template <class Done, class Steps>
bool WaitForSteps(Done done, Steps steps, int ms = testwait::kEventWaitMs) {
  QElapsedTimer clock;
  clock.start();
  auto last = steps();
  while (!done()) {
    const auto now = steps();
    if (now != last) {
      last = now;
      clock.restart();
    } else if (clock.elapsed() > ms) {
      return done();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace qttest
