// Cold start of the program against a bare web view on the same editor page;
// reported, not asserted, not run by the tests.
//   BM_ColdStart   each iteration starts this program twice as a new process
//                  on a fresh home: once as the program (the main window as
//                  main() builds it, until the editor page has started) and
//                  once as a bare QWebView loading the installed editor page
//                  (until its load finished). Counters: program_ms, bare_ms
//                  and "ratio" (program / bare).
//   BM_ColdStartSeparateBare
//                  the same, with the bare view as its own small program
//                  (bench/bare, linking Qt only): this binary links all of
//                  the program's libraries, which a bare start would load.
// With LOOMSTEAD_BENCH_GST_REGISTRY=1 both roles share one GStreamer
// registry file made by the first start: QtWebKit starts GStreamer when a
// page's script first runs (the bare page runs none), and on a fresh home
// GStreamer scans its plug-ins first (about 130 ms here), as on a machine
// where no GStreamer program ever ran.
// Run it under a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen.

#include "bare/BareView.h"
#include "Loomstead.h"
#include "LoomsteadUi.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCodec>
#include <QThread>
#include <QUrl>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebView>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string g_self;

constexpr int kChildLimitMs = 60000;

// The program as main() starts it, until the page reports that it started.
int RunProgram(int argc, char** argv) {
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
  QApplication app(argc, argv);
  if (!platform::EnsureWorkingFolder()) return 2;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  window.show();
  QWebFrame* frame = window.ui()->_webView->page()->mainFrame();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kChildLimitMs) {
    app.processEvents(QEventLoop::AllEvents, 1);
    if (frame
            ->evaluateJavaScript(
                QStringLiteral("!!(window.LoomsteadEditor && LoomsteadEditor.state && LoomsteadEditor.state.started)"))
            .toBool())
      _exit(0);  // the start is measured, not the shutdown
    QThread::usleep(500);
  }
  return 3;
}

// A bare view on the installed editor page, until it has loaded.
int RunBare(int argc, char** argv) {
  return bareview::ShowUntilLoaded(argc, argv,
                                   QString::fromStdString(platform::LibraryFolder() + "/editor/index.html"),
                                   kChildLimitMs);
}

// Starts this program in the given role (or, with program, that program
// with the editor page as its argument) on a fresh home; seconds to its exit,
// or a negative value when it failed.
double TimeChild(const char* role, const char* program = nullptr) {
  namespace fs = boost::filesystem;
  const fs::path home = fs::temp_directory_path() / fs::unique_path("lp-start-%%%%%%");
  // The runtime folder as a session manager makes it: the user's alone
  // (Qt warns on every start otherwise).
  const fs::path runtime = home / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::owner_all);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (const char* shared = std::getenv("LOOMSTEAD_BENCH_GST_REGISTRY")) {
      if (std::strcmp(shared, "1") == 0)
        setenv("GST_REGISTRY", (fs::temp_directory_path() / "lp-start-gst-registry.bin").c_str(), 1);
    }
    if (program) {
      const std::string page = platform::LibraryFolder() + "/editor/index.html";
      execl(program, program, page.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(g_self.c_str(), g_self.c_str(), role, static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  int status = 0;
  const bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  boost::system::error_code ec;
  fs::remove_all(home, ec);
  return ok ? seconds : -1;
}

void ColdStart(benchmark::State& state, const char* bareProgram) {
  double program = 0, bare = 0;
  for (auto _ : state) {
    const double p = TimeChild("--program");
    const double b = TimeChild("--bare", bareProgram);
    if (p < 0 || b < 0) {
      state.SkipWithError(p < 0 ? "the program did not start" : "the bare view did not load");
      return;
    }
    state.SetIterationTime(p);
    program += p;
    bare += b;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["program_ms"] = program * 1000 / n;
  state.counters["bare_ms"] = bare * 1000 / n;
  state.counters["ratio"] = program / bare;
}

void BM_ColdStart(benchmark::State& state) { ColdStart(state, nullptr); }
void BM_ColdStartSeparateBare(benchmark::State& state) { ColdStart(state, LOOMSTEAD_BARE_WEBVIEW); }
BENCHMARK(BM_ColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_ColdStartSeparateBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_FONT_DPI")) setenv("QT_FONT_DPI", "96", 1);
  if (!std::getenv("LOOMSTEAD_LIBRARY_DIR")) setenv("LOOMSTEAD_LIBRARY_DIR", LOOMSTEAD_BENCH_LIBRARY_DIR, 1);
  if (argc == 2 && std::strcmp(argv[1], "--program") == 0) return RunProgram(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) return RunBare(argc, argv);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return 1;
  g_self.assign(self, static_cast<size_t>(n));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
