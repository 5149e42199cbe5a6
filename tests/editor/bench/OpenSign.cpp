// Linked into the program's own main() to make the program of the open
// benchmarks (BM_OpenAsWaited and BM_MemoryAfterNew of StartupBench): the
// program as a user starts it; once the editor has shown its new project,
// stopped the spinner and the web view has been painted after it, one of:
//   LOOMSTEAD_BENCH_MAKE=<base>   makes a project through the program's own
//                 receivers: LOOMSTEAD_BENCH_PAGES pages of about 20 kB
//                 ("Page 0", ...), the first also showing
//                 LOOMSTEAD_BENCH_PHOTOS photos (4000 x 3000 JPEGs, stored
//                 as the page stores a chosen photo, 10113); saves it as
//                 <base>.wvxp and writes the model as the program hands it
//                 to the page (10100) to <base>.json
//   LOOMSTEAD_BENCH_OPEN=<file>   opens the file as a second start hands it
//                 over, and reports the time from there until the editor
//                 has shown the opened project, stopped the spinner and the
//                 view has been painted after it (open_ms)
//   LOOMSTEAD_BENCH_MEMORY=<file> the resident size two seconds after the
//                 start (idle_mb); opens the file and scrolls the canvas
//                 through the page, a step each time the photos in its
//                 window are drawn (shown_mb); File > New, and
//                 the resident size three seconds after its editor was
//                 painted (new_mb); peak_mb, the process's peak
// Ends 0 when done, 4 when an editor did not start, 6 when nothing came
// within four minutes, 7 when a step failed.
#include "BareView.h"
#include "FirstOpenings.h"
#include "SpinnerSign.h"

#include "BusCall.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "NoisePhotos.h"
#include "PeakMeter.h"
#include "buscodes/ProjectControllerCodes.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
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

// A page of about 20 kB: rows of two columns of text, as the editor's
// page benchmarks use.
std::string PageHtml() {
  std::string para = "<p>";
  for (int i = 0; i < 39; ++i) para += "Lorem ipsum dolor sit amet ";
  para += "</p>";
  std::string rows;
  for (int r = 0; r < 9; ++r)
    rows += "<div class=\"qs-row\"><div class=\"qs-col qs-span-6\">" + para + para +
            "<h3>t</h3><a href=\"#\">l</a></div><div class=\"qs-col qs-span-6\">" + para +
            "<ul><li>a</li></ul></div></div>";
  return "<div class=\"qs-container\">" + rows + "</div>";
}

void Make(const std::string& base) {
  Loomstead* window = TheWindow();
  DispatcherManager* bus = window->dispatcher();
  const int pages = qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_PAGES");
  const int photos = qEnvironmentVariableIntValue("LOOMSTEAD_BENCH_PHOTOS");
  std::string photoRows;
  int n = 0;
  for (const std::string& photo : noisephotos::Make(photos)) {
    Json::Value add(Json::objectValue);
    add["data"] = QByteArray::fromStdString(photo).toBase64().toStdString();
    const std::string src =
        json::GetString(ParseJson(BusCall(bus, project::kId, project::kAddProjectImage, add)), "src");
    if (src.empty()) _exit(7);
    photoRows += "<div class=\"qs-row\"><div class=\"qs-col qs-span-6\"><p>Photo " + std::to_string(n++) +
                 "</p></div><div class=\"qs-col qs-span-6\"><img src=\"" + src +
                 "\" alt=\"\" style=\"width:100%\"></div></div>";
  }
  Json::Value set(Json::objectValue);
  Json::Value& list = set["pages"] = Json::Value(Json::arrayValue);
  const std::string html = PageHtml();
  for (int i = 0; i < pages; ++i) {
    Json::Value page(Json::objectValue);
    page["name"] = "Page " + std::to_string(i);
    page["html"] = i == 0 && !photoRows.empty() ? "<div class=\"qs-container\">" + photoRows + "</div>" : html;
    page["headerContent"] = "";
    page["pages"] = Json::Value(Json::arrayValue);
    list.append(page);
  }
  set["position"] = Json::Value(Json::arrayValue);
  set["position"].append(0);
  BusCall(bus, project::kId, project::kSetProjectData, set);
  Json::Value save(Json::objectValue);
  save["path"] = base + ".wvxp";
  BusCall(bus, project::kId, project::kSaveProjectData, save);
  const std::string model = BusCall(bus, project::kId, project::kGetProjectData);
  QFile out(QString::fromStdString(base + ".json"));
  if (!out.open(QIODevice::WriteOnly) || out.write(model.data(), static_cast<qint64>(model.size())) < 0) _exit(7);
  out.close();
  _exit(QFile::exists(QString::fromStdString(base + ".wvxp")) ? 0 : 7);
}

void Open(const QString& file) {
  auto* clock = new QElapsedTimer;
  AfterNextEditor([clock](QWebView* view) {
    bareview::Report(view, QStringLiteral("open_ms=%1 rss_mb=%2")
                               .arg(clock->nsecsElapsed() / 1e6, 0, 'f', 3)
                               .arg(PeakMeter::ProcessMb(), 0, 'f', 1));
    _exit(0);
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

// A step of the canvas down the page; the distance it moved.
const QString kScrollStep = QStringLiteral(
    "(function (w) { var y = w.pageYOffset; LoomsteadEditor.canvasScroll.scrollBy(300); return w.pageYOffset - y; })"
    "(LoomsteadEditor.canvas.document().defaultView)");

// Scrolls the canvas through the page, a step each time the photos in its
// window are drawn, and runs then once the step moves no further.
void ScrollThrough(QWebView* view, int turnsLeft, std::function<void()> then) {
  if (turnsLeft == 0) _exit(7);
  QWebFrame* frame = view->page()->mainFrame();
  if (frame->evaluateJavaScript(kWindowDrawn).toBool() && frame->evaluateJavaScript(kScrollStep).toInt() == 0)
    return then();
  After(100, [view, turnsLeft, then] { ScrollThrough(view, turnsLeft - 1, then); });
}

void Memory(const QString& file) {
  After(2000, [file] {
    const double idle = PeakMeter::ProcessMb();
    AfterNextEditor([idle](QWebView* view) {
      ScrollThrough(view, 1500, [view, idle] {
        const double shown = PeakMeter::ProcessMb();
        AfterNextEditor([idle, shown](QWebView* newView) {
          After(3000, [newView, idle, shown] {
            bareview::Report(newView, QStringLiteral("idle_mb=%1 shown_mb=%2 new_mb=%3 peak_mb=%4")
                                          .arg(idle, 0, 'f', 1)
                                          .arg(shown, 0, 'f', 1)
                                          .arg(PeakMeter::ProcessMb(), 0, 'f', 1)
                                          .arg(PeakMeter::ProcessPeakMb(), 0, 'f', 1));
            _exit(0);
          });
        });
        TheWindow()->ui()->actionNew->trigger();
      });
    });
    TheWindow()->receiveApplicationMessage(file);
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
          if (!Env("LOOMSTEAD_BENCH_MEMORY").empty()) return Memory(qEnvironmentVariable("LOOMSTEAD_BENCH_MEMORY"));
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
