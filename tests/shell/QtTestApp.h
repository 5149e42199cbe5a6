// One QApplication for the whole test program (widgets, web view, sockets),
// created before the first test and deleted after the last.
#pragma once

class QApplication;

#include "tests/common/QtWait.h"

namespace qttest {
QApplication* App();
void ProcessEvents(int ms = 0);
}  // namespace qttest
