// Test helper: the program's main window maximised, minimised from its View
// menu and then handed "only_activate" as a second start hands it, once its
// start has finished ("late", the default) or at once, while the start
// still runs and without waiting for the window states ("early"). Runs on
// the platform QT_QPA_PLATFORM names. Prints what it did, then as its last
// line "maximised=<0|1> minimised=<0|1> active=<0|1>" as soon as the window
// is maximised, not minimised and the active window (after an early
// message: still so once the start has finished), or after a minute; ends
// with 0 when it was, 1 when not and 2 when the start never finished.
#include "DispatcherManager.h"
#include "QtWait.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "WebBrowser.h"

#include <QAction>
#include <QApplication>

#include <cstdio>

using qttest::WaitFor;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int result = 2;
  {
    Loomstead window(QStringList{QStringLiteral("loomstead")});
    // The Get Started dialog is modal: the user would close it first.
    window.dispatcher()->Detach(36000);
    window.show();
    const bool early = argc > 1 && QByteArray(argv[1]) == "early";
    if (early || WaitFor([&] { return window.isStartFinished() && window.webBrowser()->hasLoadedEditor(); })) {
      const int bound = early ? 0 : testwait::kEventWaitMs;
      window.setWindowState(Qt::WindowMaximized);
      window.activateWindow();
      const bool before = WaitFor([&] { return window.isMaximized() && window.isActiveWindow(); }, bound);
      window.ui()->actionMinimize->trigger();
      WaitFor([&] { return window.isMinimized(); }, bound);
      std::printf("%s: maximised and active %d, then minimised %d\n", early ? "early" : "after the start",
                  before ? 1 : 0, window.isMinimized() ? 1 : 0);
      std::fflush(stdout);
      window.receiveApplicationMessage(QStringLiteral("only_activate"));
      const auto held = [&] { return window.isMaximized() && !window.isMinimized() && window.isActiveWindow(); };
      bool ok = WaitFor(held);
      // A start still running must not take it away again.
      if (ok && early) {
        WaitFor([&] { return window.isStartFinished() && window.webBrowser()->hasLoadedEditor(); });
        ok = WaitFor(held);
      }
      std::printf("maximised=%d minimised=%d active=%d\n", window.isMaximized() ? 1 : 0, window.isMinimized() ? 1 : 0,
                  window.isActiveWindow() ? 1 : 0);
      std::fflush(stdout);
      result = ok ? 0 : 1;
    }
  }
  return result;
}
