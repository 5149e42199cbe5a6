// Linked into the program's own main() to make the program of the open
// benchmarks (BM_OpenAsWaited and BM_PhotoMemory of StartupBench): the
// program as a user starts it; once the editor has shown its new project,
// stopped the spinner and the web view has been painted after it, one of:
//   LOOMSTEAD_BENCH_MAKE=<base>   makes a project through the program's own
//                 receivers: LOOMSTEAD_BENCH_PAGES pages of about 20 kB
//                 ("Page 0", ...), the first also showing
//                 LOOMSTEAD_BENCH_PHOTOS photos (4000 x 3000 JPEGs, stored
//                 as the page stores a chosen photo, 10113); saves it as
//                 <base>.wvxp
//   LOOMSTEAD_BENCH_OPEN=<file>   opens the file as a second start hands it
//                 over, and reports the time from there until the editor
//                 has shown the opened project, stopped the spinner and the
//                 view has been painted after it with the canvas showing
//                 the page's text (open_ms), and the resident size there
//                 (rss_mb; its anonymous and file-backed shares, anon_mb
//                 and file_mb)
//   LOOMSTEAD_BENCH_MEMORY=<file> the resident size two seconds after the
//                 start (idle_mb); opens the file and turns the wheel over
//                 the canvas 150 clicks down and 150 back, a click each
//                 time the photos in its window are drawn (shown_mb;
//                 peak_mb, the process's peak so far); File > New, or the
//                 open of LOOMSTEAD_BENCH_THEN=<file> when set, and the
//                 resident size three seconds after its editor was painted
//                 (after_mb)
//   LOOMSTEAD_BENCH_ALONE=<file>  opens the file and reports the resident
//                 size three seconds after its editor was painted
//                 (alone_mb)
// Ends 0 when done, 4 when an editor did not start, 6 when nothing came
// within four minutes, 7 when a step failed.
#include "BareView.h"
#include "FirstOpenings.h"
#include "SpinnerSign.h"

#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "PeakMeter.h"
#include "PhotoProject.h"

#include <QAction>
#include <QElapsedTimer>
#include <QWheelEvent>
#include <QTimer>

#include <functional>
#include <string>
#include <unistd.h>

namespace {

Loomstead* TheWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Loomstead*>(top)) return window;
  return nullptr;
}

constexpr int kOpenAfterMs = 1000;

std::string Env(const char* name) { return qEnvironmentVariable(name).toStdString(); }

// Runs then once the editor has next stopped its spinner and the view has
// been painted after it; ends the process when it started nothing.
void AfterNextEditor(std::function<void(QWebView*)> then) {
  QLabel* label = spinnersign::WaitingLabel();
  if (!label) _exit(4);
  new spinnersign::SpinnerStopped(label, [then](QWebView* view, bool started) {
    if (!view || !started) _exit(4);
    new bareview::AtNextPaint(view, [view, then] { then(view); });
  });
}

void After(int ms, std::function<void()> then) { QTimer::singleShot(ms, TheWindow(), std::move(then)); }

void Make(const std::string& base) {
  _exit(photoproject::Make(TheWindow()->dispatcher(), qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_PAGES"),
                           qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_PHOTOS"), base + ".wvxp")
            ? 0
            : 7);
}

void Open(const QString& file) {
  auto* clock = new QElapsedTimer;
  QLabel* label = spinnersign::WaitingLabel();
  if (!label) _exit(4);
  // Over when the user sees the opened page: the first paint after 14105
  // that shows its text, as the start rows end.
  new spinnersign::SpinnerStopped(label, [clock](QWebView* view, bool started) {
    if (!view || !started) _exit(4);
    new bareview::WhenPageDrawn(view, [view, clock] {
      bareview::Report(view, QStringLiteral("open_ms=%1 %2")
                                 .arg(clock->nsecsElapsed() / 1e6, 0, 'f', 3)
                                 .arg(QString::fromStdString(PeakMeter::ResidentFields())));
      _exit(0);
    });
  });
  clock->start();
  TheWindow()->receiveApplicationMessage(file);
}

// Every photo the canvas's window shows is drawn (those far from the window
// wait for their address until they come near).
const QString kWindowDrawn = QStringLiteral(
    "(function (d) { if (!d || !d.body) { return false; } var h = d.defaultView.innerHeight, i = d.images;"
    " for (var k = 0; k < i.length; k++) { var r = i[k].getBoundingClientRect();"
    " if (r.bottom > 0 && r.top < h && (!i[k].getAttribute('src') || !i[k].complete || !i[k].naturalWidth ||"
    " /ls-held/.test(i[k].className))) { return false; } } return true; })(LoomsteadEditor.canvas.document())");

// The point of the view in the middle of the canvas, 200 page pixels below
// its top, where the wheel is turned.
QPoint InCanvas(QWebView* view) {
  const QStringList r =
      view->page()
          ->mainFrame()
          ->evaluateJavaScript(QStringLiteral("(function () { var r = LoomsteadEditor.canvas.frame()"
                                              ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + 200]"
                                              ".join(','); })()"))
          .toString()
          .split(QLatin1Char(','));
  if (r.size() != 2) _exit(7);
  return QPoint(qRound(r[0].toDouble() * view->zoomFactor()), qRound(r[1].toDouble() * view->zoomFactor()));
}

// Turns the wheel over the canvas clicks more times (down while down), a
// click each time the photos in its window are drawn, and runs then after
// the last.
void Wheel(QWebView* view, int clicks, bool down, std::function<void()> then) {
  if (clicks == 0) return then();
  if (!view->page()->mainFrame()->evaluateJavaScript(kWindowDrawn).toBool())
    return After(20, [view, clicks, down, then] { Wheel(view, clicks, down, then); });
  const QPoint at = InCanvas(view);
  QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  After(20, [view, clicks, down, then] { Wheel(view, clicks - 1, down, then); });
}

constexpr int kWheelClicks = 150;

// The resident sizes of a program that shows a page of photos and then
// something else: idle_mb two seconds after its start; the file opened and
// its canvas scrolled kWheelClicks wheel clicks down and as many back, a
// click each time the photos in its window are drawn (shown_mb, and the
// process's peak so far, peak_mb); then File > New, or the open of then
// when given, and after_mb three seconds after that editor was painted.
void Memory(const QString& file, const QString& then) {
  After(2000, [file, then] {
    const double idle = PeakMeter::ProcessMb();
    AfterNextEditor([idle, then](QWebView* view) {
      Wheel(view, kWheelClicks, true, [view, idle, then] {
        // How far down the clicks took the page.
        const int down = view->page()
                             ->mainFrame()
                             ->evaluateJavaScript(QStringLiteral(
                                 "LoomsteadEditor.canvas.document().defaultView.pageYOffset"))
                             .toInt();
        Wheel(view, kWheelClicks, false, [view, idle, then, down] {
          const double shown = PeakMeter::ProcessMb();
          const double peak = PeakMeter::ProcessPeakMb();
          AfterNextEditor([idle, shown, peak, down](QWebView* newView) {
            After(3000, [newView, idle, shown, peak, down] {
              bareview::Report(newView, QStringLiteral("down_px=%1 idle_mb=%2 shown_mb=%3 peak_mb=%4 after_mb=%5")
                                            .arg(down)
                                            .arg(idle, 0, 'f', 1)
                                            .arg(shown, 0, 'f', 1)
                                            .arg(peak, 0, 'f', 1)
                                            .arg(PeakMeter::ProcessMb(), 0, 'f', 1));
              _exit(0);
            });
          });
          if (then.isEmpty())
            TheWindow()->ui()->actionNew->trigger();
          else
            TheWindow()->receiveApplicationMessage(then);
        });
      });
    });
    TheWindow()->receiveApplicationMessage(file);
  });
}

// The resident size three seconds after the file was opened in a fresh
// program (alone_mb): where a start with that project sits.
void Alone(const QString& file) {
  AfterNextEditor([](QWebView* view) {
    After(3000, [view] {
      bareview::Report(view, QStringLiteral("alone_mb=%1").arg(PeakMeter::ProcessMb(), 0, 'f', 1));
      _exit(0);
    });
  });
  TheWindow()->receiveApplicationMessage(file);
}

[[maybe_unused]] const bool g_watching = [] {
  spinnersign::WatchProgram(
      [](QWebView* view, bool started) {
        if (!view || !started) _exit(4);
        new bareview::AtNextPaint(view, [] {
          QTimer::singleShot(240000, [] { _exit(6); });
          if (!Env("LOOMSTEAD_BENCH_MAKE").empty()) return Make(Env("LOOMSTEAD_BENCH_MAKE"));
          // Opened a second after the start was painted, when its last steps
          // have run, as the editor anchor opens.
          if (!Env("LOOMSTEAD_BENCH_OPEN").empty())
            return After(kOpenAfterMs, [] { Open(qEnvironmentVariable("LOOMSTEAD_BENCH_OPEN")); });
          if (!Env("LOOMSTEAD_BENCH_MEMORY").empty())
            return Memory(qEnvironmentVariable("LOOMSTEAD_BENCH_MEMORY"), qEnvironmentVariable("LOOMSTEAD_BENCH_THEN"));
          if (!Env("LOOMSTEAD_BENCH_ALONE").empty())
            return After(kOpenAfterMs, [] { Alone(qEnvironmentVariable("LOOMSTEAD_BENCH_ALONE")); });
          _exit(7);
        });
      },
      [](const std::string& step) {
        // A returning user: no Get Started dialog over the editor.
        if (step != "attach 19000") return;
        if (Loomstead* window = TheWindow()) firstopen::SeedReturningUser(window->dispatcher(), std::string(), 0);
      });
  return true;
}();

}  // namespace
