// One QApplication for the whole test program (widgets, web view, sockets),
// created before the first test and deleted after the last.
#pragma once

class QApplication;

namespace qttest {
QApplication* App();
// Runs the event loop until pred() holds or ms have passed; returns pred().
template <class Pred>
bool WaitFor(Pred pred, int ms);
void ProcessEvents(int ms = 0);
}  // namespace qttest

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class Pred>
bool qttest::WaitFor(Pred pred, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > ms) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}
