// Linked into the program's own main() to make the program of the
// first-opening benchmark (BM_FirstOpen of StartupBench): the program as a user starts
// it, on the settings of a returning user (recent projects, no Get Started
// dialog); once the editor has shown its current page, stopped the spinner
// and the web view has been painted after it, it waits
// LOOMSTEAD_BENCH_OPEN_AFTER_MS (0: the user's first input comes right
// then), gives the first input and opens what LOOMSTEAD_BENCH_OPEN names
// (FirstOpenings.h). At the first paint of what that shows it reports the
// time from the input (open_ms), the entries shown (the fewer of those it
// held when shown and when painted), whether the start had
// finished before the input, the time the input itself took (input_ms: at
// the first input the start's last steps run in it) and the class shown,
// and ends: 0 when it was shown, 4 when the editor had not started, 5 for an
// unknown opening, 6 when nothing was shown within a minute.
#include "BareView.h"
#include "FirstOpenings.h"
#include "SpinnerSign.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

Loomstead* TheWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Loomstead*>(top)) return window;
  return nullptr;
}

void OpenNow(QWebView* view, const firstopen::Opening& opening) {
  Loomstead* window = TheWindow();
  if (!window) _exit(4);
  const bool finishedBefore = window->isStartFinished();
  auto* clock = new QElapsedTimer;
  clock->start();
  auto* inputMs = new double(0);
  new firstopen::ShownAndPainted(*window, opening, [view, clock, inputMs, finishedBefore, &opening](QWidget* top,
                                                                                               int entriesAtShow) {
    const double ms = clock->nsecsElapsed() / 1e6;
    bareview::Report(view, QStringLiteral("open_ms=%1 input_ms=%5 entries=%2 finished_before=%3 shown=%4")
                               .arg(ms, 0, 'f', 3)
                               .arg(std::min(entriesAtShow, opening.entries(top)))
                               .arg(finishedBefore ? 1 : 0)
                               .arg(QString::fromLatin1(top->metaObject()->className()))
                               .arg(*inputMs, 0, 'f', 3));
    _exit(0);
  });
  QTimer::singleShot(60000, [] { _exit(6); });
  firstopen::FirstInput(*window);
  *inputMs = clock->nsecsElapsed() / 1e6;
  opening.open(*window);
}

[[maybe_unused]] const bool g_watching = [] {
  const firstopen::Opening* opening = firstopen::Find(qgetenv("LOOMSTEAD_BENCH_OPEN").toStdString());
  const int afterMs = qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_OPEN_AFTER_MS");
  spinnersign::WatchProgram(
      [opening, afterMs](QWebView* view, bool started) {
        if (!view || !started) _exit(4);
        if (!opening) _exit(5);
        new bareview::AtNextPaint(view, [view, opening, afterMs] {
          if (afterMs <= 0)
            OpenNow(view, *opening);
          else
            QTimer::singleShot(afterMs, view, [view, opening] { OpenNow(view, *opening); });
        });
      },
      [](const std::string& step) {
        // The settings store is open once the logger is attached.
        if (step != "attach 19000") return;
        const QString folder = QDir::homePath() + QStringLiteral("/projects");
        QDir().mkpath(folder);
        if (Loomstead* window = TheWindow())
          firstopen::SeedReturningUser(window->dispatcher(), folder.toStdString(),
                                       qEnvironmentVariableIsSet("LOOMSTEAD_BENCH_RECENT")
                                           ? qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_RECENT")
                                           : 8);
      });
  return true;
}();

}  // namespace
