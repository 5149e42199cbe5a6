// Cold start of the program against QtWebKit programs that show the same
// editor page; reported, not asserted, not run by the tests. Each start is a
// new process on a fresh home; the two sides of a pair run one after the
// other, in turns first.
//   BM_ColdStart   the program as a user starts it (its own main(): the
//                  single-instance application, the main window, a new
//                  project), until the editor has shown its current page
//                  and stopped the spinner (14105); paired with
//                  bench/EditorAnchor, a program linking Qt only that shows
//                  the installed editor page with its scripts and the page
//                  tests' fake program in place of the program, until the
//                  same 14105
//   BM_ColdStartBareView
//                  the same program start, paired with bench/BareWebView:
//                  the installed editor page in a bare view, until its load
//                  finished; it runs no script (so neither the editor's start
//                  nor the media framework the engine starts with a page's
//                  first script)
// Counters: medians of program_ms and anchor_ms, the median of the pairs'
// ratios (program / anchor), and the load average (1 minute) before and
// after the run. The label says what is paired.
// With LOOMSTEAD_BENCH_GST_REGISTRY=1 every start shares one GStreamer
// registry file made by the first: QtWebKit starts GStreamer when a page's
// script first runs, and on a fresh home GStreamer scans its plug-ins first
// (about 130 ms here), as on a machine where no GStreamer program ever ran.
// Run it under a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen.

#include "BenchFigures.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// The library folder the program reads (main() sets it when unset).
std::string Library() { return std::getenv("LOOMSTEAD_LIBRARY_DIR"); }

// The program's start, or an anchor's, as an argument list.
std::vector<std::string> ProgramStart() { return {LOOMSTEAD_UNTIL_STARTED}; }

std::vector<std::string> EditorAnchorStart() {
  std::vector<std::string> argv = {LOOMSTEAD_EDITOR_ANCHOR, Library() + "/editor/index.html", LOOMSTEAD_FAKE_PROGRAM_DIR};
  for (const char* b : {"s3", "s4", "s1", "s5", "s2"})
    argv.push_back(std::string(LOOMSTEAD_EDITOR_BUNDLE_DIR) + "/editor-" + b + ".js");
  return argv;
}

std::vector<std::string> BareViewStart() { return {LOOMSTEAD_BARE_WEBVIEW, Library() + "/editor/index.html"}; }

// Starts argv on a fresh home; seconds to its exit, or a negative value when
// it failed.
double TimeStart(const std::vector<std::string>& argv) {
  const fs::path home = fs::temp_directory_path() / fs::unique_path("lp-start-%%%%%%");
  // The runtime folder as a session manager makes it: the user's alone
  // (Qt warns on every start otherwise).
  const fs::path runtime = home / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::owner_all);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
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
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  const bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  boost::system::error_code ec;
  fs::remove_all(home, ec);
  return ok ? seconds : -1;
}

void ColdStart(benchmark::State& state, const std::vector<std::string>& anchor, const char* pairs) {
  state.SetLabel(pairs);
  const double loadBefore = LoadAverage();
  std::vector<double> program, anchorTimes, ratios;
  for (auto _ : state) {
    const bool programFirst = program.size() % 2 == 0;
    const double a1 = programFirst ? TimeStart(ProgramStart()) : TimeStart(anchor);
    const double a2 = programFirst ? TimeStart(anchor) : TimeStart(ProgramStart());
    const double p = programFirst ? a1 : a2;
    const double b = programFirst ? a2 : a1;
    if (p < 0 || b < 0) return state.SkipWithError(p < 0 ? "the program did not start" : "the anchor did not start");
    state.SetIterationTime(p);
    program.push_back(p);
    anchorTimes.push_back(b);
    ratios.push_back(p / b);
  }
  state.counters["program_ms"] = Median(program) * 1000;
  state.counters["anchor_ms"] = Median(anchorTimes) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}

void BM_ColdStart(benchmark::State& state) {
  ColdStart(state, EditorAnchorStart(),
            "program to 14105 vs Qt-only QtWebKit program: installed editor page, its scripts, fake program, to 14105");
}
void BM_ColdStartBareView(benchmark::State& state) {
  ColdStart(state, BareViewStart(), "program to 14105 vs Qt-only bare QWebView of the editor page (no script) to load");
}
BENCHMARK(BM_ColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ColdStartBareView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_FONT_DPI")) setenv("QT_FONT_DPI", "96", 1);
  if (!std::getenv("LOOMSTEAD_LIBRARY_DIR")) setenv("LOOMSTEAD_LIBRARY_DIR", LOOMSTEAD_BENCH_LIBRARY_DIR, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
