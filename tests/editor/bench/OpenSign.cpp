// Linked into the program's own main() to make the program of the open
// benchmarks (BM_OpenAsWaited and BM_PhotoMemory of StartupBench): the
// program as a user starts it; once the editor has shown its new project,
// stopped the spinner and the web view has been painted after it, one of:
//   LOOMSTEAD_BENCH_MAKE=<base>   makes a project through the program's own
//                 receivers: LOOMSTEAD_BENCH_PAGES pages of about 20 kB
//                 ("Page 0", ...), the first also showing
//                 LOOMSTEAD_BENCH_PHOTOS photos (4000 x 3000 JPEGs, stored
//                 as the page stores a chosen photo, 10113); saves it as
//                 <base>.wvxp. With LOOMSTEAD_BENCH_PHOTO_FILES (paths
//                 apart by ':') the first page shows those files instead,
//                 each alone in a full-width row; with
//                 LOOMSTEAD_BENCH_PAGE_HTML=<file> too, the first page's
//                 html is that file's text, each {{N}} in it the address
//                 the program gave the N-th of those files (from 0), or
//                 without files of LOOMSTEAD_BENCH_PHOTOS photos
//   LOOMSTEAD_BENCH_OPEN=<file>   opens the file as a second start hands it
//                 over, and reports the time from there until the editor
//                 has shown the opened project, stopped the spinner and the
//                 view has been painted after it with the canvas showing
//                 the page's text (open_ms), and the resident size there
//                 (rss_mb; its anonymous and file-backed shares, anon_mb
//                 and file_mb)
//   LOOMSTEAD_BENCH_MEMORY=<file> the resident size two seconds after the
//                 start (idle_mb); maximizes the window, opens the file and
//                 turns the wheel over the canvas 150 clicks down and 150
//                 back at a user's pace from the editor's first paint, while
//                 its photos are still being drawn (shown_mb; peak_mb, the
//                 process's peak so far); File > New, or File > Open of
//                 LOOMSTEAD_BENCH_THEN=<file> through the menu and the file
//                 dialog when set, and the resident size 3, 10 and 30
//                 seconds after its editor was painted (after_mb,
//                 after10_mb, after30_mb)
//   LOOMSTEAD_BENCH_ALONE=<file>  maximizes the window, opens the file
//                 through File > Open and reports the resident size 3, 10
//                 and 30 seconds after its editor was painted (alone_mb,
//                 alone10_mb, alone30_mb)
//   LOOMSTEAD_BENCH_CANVAS=<file> maximizes the window, opens the file
//                 through File > Open and, 3 s after its editor was
//                 painted, reports how the canvas lays out its page: the
//                 canvas's width and height in CSS pixels (canvas_width,
//                 canvas_height), its page's body margins (body_margin:
//                 top,right,bottom,left), the gutter of its grid's columns
//                 (gutter: their padding, both sides), the content width of
//                 its first column (column) and the pictures in its window
//                 (shown) of all (pictures): what a bare view of the same
//                 page must lay out to compare like with like
// The memory reports also give the window's size (window) and the C
// library's free heap at the end (heap_free_mb).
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
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QElapsedTimer>
#include <QFile>
#include <QWheelEvent>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>
#include <malloc.h>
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
  const int pages = qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_PAGES");
  const QString files = qEnvironmentVariable("LOOMSTEAD_BENCH_PHOTO_FILES");
  const QString htmlFile = qEnvironmentVariable("LOOMSTEAD_BENCH_PAGE_HTML");
  if (files.isEmpty() && htmlFile.isEmpty())
    _exit(photoproject::Make(TheWindow()->dispatcher(), pages, qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_PHOTOS"),
                             base + ".wvxp")
              ? 0
              : 7);
  // A page of its own without files shows LOOMSTEAD_BENCH_PHOTOS camera-sized photos.
  std::vector<std::string> photos =
      files.isEmpty() ? noisephotos::Make(qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_PHOTOS"))
                      : std::vector<std::string>();
  for (const QString& name : files.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) _exit(7);
    photos.push_back(file.readAll().toStdString());
  }
  if (htmlFile.isEmpty())
    _exit(photoproject::MakeWith(TheWindow()->dispatcher(), pages, photos, true, base + ".wvxp") ? 0 : 7);
  QFile file(htmlFile);
  if (!file.open(QIODevice::ReadOnly)) _exit(7);
  _exit(photoproject::MakeWithPage(TheWindow()->dispatcher(), pages, photos, file.readAll().toStdString(),
                                   base + ".wvxp")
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

// A user's pace on the wheel: a click every 30 ms, whether or not the
// photos have been drawn.
constexpr int kClickMs = 30;

// Turns the wheel over the canvas clicks more times (down while down) at a
// user's pace, and runs then after the last.
void Wheel(QWebView* view, int clicks, bool down, std::function<void()> then) {
  if (clicks == 0) return then();
  const QPoint at = InCanvas(view);
  QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  After(kClickMs, [view, clicks, down, then] { Wheel(view, clicks - 1, down, then); });
}

constexpr int kWheelClicks = 150;

// Runs then once check() holds, looking every 20 ms.
void WhenTrue(std::function<bool()> check, std::function<void()> then) {
  if (check()) return then();
  After(20, [check, then] { WhenTrue(check, then); });
}

// A click of the left button at a point of widget.
void Click(QWidget* widget, const QPoint& at) {
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
}

// The window maximized as a user maximizes it, then then once the window
// manager has given it the screen's room.
void Maximized(std::function<void()> then) {
  TheWindow()->showMaximized();
  WhenTrue(
      [] {
        const QRect room = TheWindow()->screen()->availableGeometry();
        return TheWindow()->isMaximized() && TheWindow()->frameGeometry().width() >= room.width() &&
               TheWindow()->frameGeometry().height() >= room.height() - 2;
      },
      std::move(then));
}

// File > Open as a user opens file: a click on File in the menu bar, a
// click on "Open..." in its menu, the path typed into the file dialog's
// name field and Enter.
void OpenThroughMenu(const QString& file) {
  Ui::LoomsteadClass* ui = TheWindow()->ui();
  Click(ui->menuBar, ui->menuBar->actionGeometry(ui->menuFile->menuAction()).center());
  WhenTrue([ui] { return ui->menuFile->isVisible(); },
           [ui, file] {
             // The dialog runs its own event loop inside the click: it is
             // looked for from before the click.
             WhenTrue(
                 [] {
                   for (QWidget* top : QApplication::topLevelWidgets())
                     if (qobject_cast<QFileDialog*>(top) && top->isVisible()) return true;
                   return false;
                 },
                 [file] {
                   QLineEdit* field = nullptr;
                   for (QWidget* top : QApplication::topLevelWidgets())
                     if (qobject_cast<QFileDialog*>(top) && top->isVisible())
                       field = top->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                   if (!field) _exit(7);
                   field->setFocus();
                   field->setText(file);
                   QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                   QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                   QApplication::sendEvent(field, &press);
                   QApplication::sendEvent(field, &release);
                 });
             Click(ui->menuFile, ui->menuFile->actionGeometry(ui->actionOpen).center());
           });
}

// The window's size as the report's field "window=<w>x<h>".
QString WindowField() {
  return QStringLiteral("window=%1x%2").arg(TheWindow()->width()).arg(TheWindow()->height());
}

// The resident sizes 3, 10 and 30 seconds after the editor that view shows
// was painted, as the report's fields <name>_mb, <name>10_mb and
// <name>30_mb beside the heap's free bytes at 30 s (heap_free_mb: what
// the C library keeps without giving back); then the process ends. With
// LOOMSTEAD_BENCH_SMAPS naming a file, the process's mappings at 30 s are
// copied there, to find what holds the memory.
void ReportLater(QWebView* view, const QString& name, const QString& fields) {
  After(3000, [view, name, fields] {
    const double at3 = PeakMeter::ProcessMb();
    After(7000, [view, name, fields, at3] {
      const double at10 = PeakMeter::ProcessMb();
      After(20000, [view, name, fields, at3, at10] {
        PeakMeter::SaveMappings();
        const struct mallinfo2 heap = mallinfo2();
        bareview::Report(view, QStringLiteral("%1 %2 %3_mb=%4 %3%5_mb=%6 %3%7_mb=%8 heap_free_mb=%9")
                                   .arg(fields, WindowField(), name)
                                   .arg(at3, 0, 'f', 1)
                                   .arg(10)
                                   .arg(at10, 0, 'f', 1)
                                   .arg(30)
                                   .arg(PeakMeter::ProcessMb(), 0, 'f', 1)
                                   .arg(static_cast<double>(heap.fordblks) / (1024 * 1024), 0, 'f', 1));
        _exit(0);
      });
    });
  });
}

// The resident sizes of a program that shows a page of photos and then
// something else, as a user works: idle_mb two seconds after its start;
// the window maximized, the file opened and its canvas turned kWheelClicks
// wheel clicks down and as many back at a user's pace from the editor's
// first paint, while its photos are still being drawn (shown_mb, and the
// process's peak so far, peak_mb); then File > New, or File > Open of then
// through the menu and the file dialog when given; the sizes 3, 10 and 30
// seconds after that editor was painted (after_mb, after10_mb, after30_mb).
void Memory(const QString& file, const QString& then) {
  After(2000, [file, then] {
    const double idle = PeakMeter::ProcessMb();
    Maximized([file, then, idle] {
      AfterNextEditor([idle, then](QWebView* view) {
        Wheel(view, kWheelClicks, true, [view, idle, then] {
          // How far down the clicks took the page.
          const int down = view->page()
                               ->mainFrame()
                               ->evaluateJavaScript(QStringLiteral(
                                   "LoomsteadEditor.canvas.document().defaultView.pageYOffset"))
                               .toInt();
          Wheel(view, kWheelClicks, false, [idle, then, down] {
            const double shown = PeakMeter::ProcessMb();
            const double peak = PeakMeter::ProcessPeakMb();
            AfterNextEditor([idle, shown, peak, down](QWebView* newView) {
              ReportLater(newView, QStringLiteral("after"),
                          QStringLiteral("down_px=%1 idle_mb=%2 shown_mb=%3 peak_mb=%4")
                              .arg(down)
                              .arg(idle, 0, 'f', 1)
                              .arg(shown, 0, 'f', 1)
                              .arg(peak, 0, 'f', 1));
            });
            if (then.isEmpty())
              TheWindow()->ui()->actionNew->trigger();
            else
              OpenThroughMenu(then);
          });
        });
      });
      TheWindow()->receiveApplicationMessage(file);
    });
  });
}

// The resident sizes 3, 10 and 30 seconds after the file was opened in a
// fresh program as Memory opens its second file (the window maximized,
// File > Open): alone_mb, alone10_mb, alone30_mb, where a start with that
// project sits.
void Alone(const QString& file) {
  Maximized([file] {
    AfterNextEditor([](QWebView* view) { ReportLater(view, QStringLiteral("alone"), QString()); });
    OpenThroughMenu(file);
  });
}

// How the canvas lays out the file's page in the maximized window
// (LOOMSTEAD_BENCH_CANVAS).
void Canvas(const QString& file) {
  Maximized([file] {
    AfterNextEditor([](QWebView* view) {
      After(3000, [view] {
        const QString fields =
            view->page()
                ->mainFrame()
                ->evaluateJavaScript(QStringLiteral(
                    "(function () { var d = LoomsteadEditor.canvas.document(), w = d.defaultView;"
                    " var b = w.getComputedStyle(d.body), col = d.querySelector('.qs-col'), gutter = 0, inner = 0;"
                    " if (col) { var c = w.getComputedStyle(col);"
                    " gutter = parseFloat(c.paddingLeft) + parseFloat(c.paddingRight);"
                    " inner = col.getBoundingClientRect().width - gutter; }"
                    " var pictures = d.querySelectorAll('img'), shown = 0;"
                    " Array.prototype.forEach.call(pictures, function (i) { var r = i.getBoundingClientRect();"
                    " if (r.width > 0 && r.bottom > 0 && r.top < w.innerHeight) { shown++; } });"
                    " return 'canvas_width=' + d.documentElement.clientWidth + ' canvas_height=' + w.innerHeight +"
                    " ' body_margin=' + [b.marginTop, b.marginRight, b.marginBottom, b.marginLeft].map(parseFloat)"
                    ".join(',') + ' gutter=' + gutter + ' column=' + inner + ' shown=' + shown +"
                    " ' pictures=' + pictures.length; })()"))
                .toString();
        if (fields.isEmpty()) _exit(7);
        bareview::Report(view, fields);
        _exit(0);
      });
    });
    OpenThroughMenu(file);
  });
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
          if (!Env("LOOMSTEAD_BENCH_CANVAS").empty())
            return After(kOpenAfterMs, [] { Canvas(qEnvironmentVariable("LOOMSTEAD_BENCH_CANVAS")); });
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
