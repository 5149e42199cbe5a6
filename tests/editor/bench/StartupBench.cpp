// Cold start of the program against QtWebKit programs that show the same
// editor page; reported, not asserted, not run by the tests. Each start is a
// new process on a fresh home; the two sides of a pair run one after the
// other, in turns first.
//   BM_ColdStart   the program as a user starts it (its own main(): the
//                  single-instance application, the main window, a new
//                  project), until the editor has shown its current page
//                  and stopped the spinner (14105) and the web view has been
//                  painted after it with the canvas showing its page (its
//                  first heading's pixels painted: at 14105 the canvas's
//                  web fonts can still be loading, and until they come the
//                  engine paints no text); paired with bench/EditorAnchor, a
//                  program linking Qt only that shows the installed editor
//                  page with its scripts and the page tests' fake program in
//                  place of the program (holding a new project and the
//                  library's snippets, as the program hands them to the
//                  editor), until the same 14105 and the same paint, its
//                  canvas showing its page. The anchor's own stand-in scripts (fixtures.js,
//                  fake-program.js and the model they hold) are counted on
//                  neither side: the anchor reports the time they took and
//                  it is taken off its time.
//   BM_ColdStartBareView
//                  the same program start, paired with bench/BareWebView:
//                  the installed editor page in a bare view, until its load
//                  finished; it runs no script (so neither the editor's start
//                  nor the media framework the engine starts with a page's
//                  first script)
//   BM_FirstOpen/<name>
//                  the first opening of each library dialog and menu of the
//                  main window (recent projects, "Preview on..." in the
//                  Actions menu and on the tool bar, the layouts and the
//                  wireframes, File > Export) in a fresh program
//                  (bench/LoomsteadFirstOpen) on a returning user's
//                  settings, from the input to the first paint of what it
//                  shows: opened by the first input right after the
//                  editor's first paint after 14105 (early:0) or 150 ms
//                  after it (early:150), paired with the same
//                  opened as the first use two seconds later, when the
//                  start has settled; counters: both medians, the median
//                  of the pairs' ratios (early / settled), the fewest
//                  entries each side showed, the load
//   BM_OpenAsWaited/<pages>
//                  the open as the user waits for it: in the program
//                  (bench/LoomsteadOpenSign), a second after its start was
//                  painted, a project of that many pages of about 20 kB
//                  handed over as a second start hands it, from there until
//                  the editor has shown the opened project, stopped the
//                  spinner (14105) and the view has been painted after it
//                  with the canvas showing its page's text; paired with
//                  bench/EditorAnchor given the same project file (made by
//                  the program itself before the pairs), which reads the
//                  file, inflates its project.json and sets the editor page
//                  again as the program does for an opened project, the
//                  page's 10100 answered with that text, to the same 14105
//                  and the same paint. Only the open is timed on both
//                  sides, not the starts before it; the anchor's stand-in
//                  (its scripts, and their parse of the model into their
//                  own receivers, which the program holds outside the
//                  page, and its parse and write of every envelope the
//                  page sends, envelope_ms, which the program's bridge
//                  does not do in script) is taken off its time, and
//                  nothing else: the read, the inflate and the text's
//                  hand-over to the page are paid on both sides. The program's own work of an
//                  open beyond that (the model, the page files) is in its
//                  time only: that is what the ratio weighs. Each side's
//                  resident size at that paint is reported too (medians of
//                  program_rss_mb and anchor_rss_mb, their anonymous and
//                  file-backed shares, and rss_ratio, the median of the
//                  pairs' ratios, with its least and most); the anchor's
//                  stand-in holds its own parse of the model, as the
//                  program holds its model
//   BM_PhotoMemory/<then>
//                  the program's resident size (bench/LoomsteadOpenSign) as
//                  a user works, its window maximized under a window
//                  manager (openbox, started on the display when none runs
//                  there): a project of 20 photos (4000 x 3000 JPEGs)
//                  opened and its canvas turned 150 wheel clicks down and
//                  150 back at a user's pace (a click every 30 ms) from the
//                  editor's first paint, while its photos are still being
//                  drawn (shown_mb, peak_mb: the process's peak up to
//                  there); then (0) File > New, against the same process
//                  idle two seconds after its start, or (1) File > Open of
//                  a plain project of 3 pages through the menu and the
//                  file dialog, against a fresh start that opened it the
//                  same way; the sizes 3, 10 and 30 seconds after that
//                  editor was painted (after_mb, after10_mb, after30_mb)
//                  over the other's at the same times (after_to_alone at
//                  3 s; worst_to_alone, the largest of the three; goal: at
//                  most 1.15). One process a side, on a fresh home, in
//                  turns first; no anchor: the program's own size without
//                  the photos is the reference
// The anchors' views get the size of the program's web view (the editor's
// area of its window), learnt from an untimed start of the program first;
// a start that reports another size fails the row. Run it on a screen of a
// stated size and depth (bench/run-startup.sh: 1920x1080x24): on xvfb-run's
// default screen (640x480x8) the program's window shrinks to the screen.
// Counters: medians of program_ms and anchor_ms, the median of the pairs'
// ratios (program / anchor), the anchor's stand-in time taken off, the
// view's and the screen's sizes, and the load average (1 minute) before and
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
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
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

std::vector<std::string> OpenSignStart() { return {LOOMSTEAD_OPEN_SIGN}; }

std::vector<std::string> BareViewStart() { return {LOOMSTEAD_BARE_WEBVIEW, Library() + "/editor/index.html"}; }

// One start: seconds to its exit (negative when it failed) and the figures
// its report line gave ("view" -> "1175x633", "standin_ms" -> "14.2", ...).
struct Start {
  double seconds = -1;
  std::map<std::string, std::string> report;
};

// Starts argv on a fresh home, its view of viewSize when one is given, with
// the further environment env.
Start TimeStart(const std::vector<std::string>& argv, const std::string& viewSize,
                const std::map<std::string, std::string>& env = {}) {
  const fs::path home = fs::temp_directory_path() / fs::unique_path("lp-start-%%%%%%");
  // The runtime folder as a session manager makes it: the user's alone
  // (Qt warns on every start otherwise).
  const fs::path runtime = home / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::owner_all);
  const fs::path report = home / "start-report.txt";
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
    setenv("LOOMSTEAD_BENCH_REPORT", report.c_str(), 1);
    if (!viewSize.empty()) setenv("LOOMSTEAD_BENCH_VIEW_SIZE", viewSize.c_str(), 1);
    for (const auto& entry : env) setenv(entry.first.c_str(), entry.second.c_str(), 1);
    if (const char* shared = std::getenv("LOOMSTEAD_BENCH_GST_REGISTRY")) {
      if (std::strcmp(shared, "1") == 0)
        setenv("GST_REGISTRY", (fs::temp_directory_path() / "lp-start-gst-registry.bin").c_str(), 1);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  const bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  Start result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) result.seconds = -1;
  std::ifstream in(report.string());
  std::string field;
  while (in >> field) {
    const std::string::size_type eq = field.find('=');
    if (eq != std::string::npos) result.report[field.substr(0, eq)] = field.substr(eq + 1);
  }
  boost::system::error_code ec;
  fs::remove_all(home, ec);
  return result;
}

// Width and height of a "<w>x<h>[x<d>]" figure; 0 where it is missing.
double Dimension(const std::string& size, int index) {
  std::stringstream in(size);
  std::string part;
  for (int i = 0; std::getline(in, part, 'x'); ++i)
    if (i == index) return std::atof(part.c_str());
  return 0;
}

void ColdStart(benchmark::State& state, const std::vector<std::string>& anchor, const char* pairs) {
  state.SetLabel(pairs);
  const double loadBefore = LoadAverage();
  // The program's view decides the anchor's; this start is not timed.
  const Start first = TimeStart(ProgramStart(), std::string());
  const std::string view = first.report.count("view") ? first.report.at("view") : std::string();
  if (first.seconds < 0 || view.empty()) return state.SkipWithError("the program did not start");
  const std::string screen = first.report.count("screen") ? first.report.at("screen") : std::string();
  std::vector<double> program, anchorTimes, ratios, standIn;
  for (auto _ : state) {
    const bool programFirst = program.size() % 2 == 0;
    const Start a1 = programFirst ? TimeStart(ProgramStart(), std::string()) : TimeStart(anchor, view);
    const Start a2 = programFirst ? TimeStart(anchor, view) : TimeStart(ProgramStart(), std::string());
    const Start& p = programFirst ? a1 : a2;
    const Start& b = programFirst ? a2 : a1;
    if (p.seconds < 0 || b.seconds < 0)
      return state.SkipWithError(p.seconds < 0 ? "the program did not start" : "the anchor did not start");
    const auto viewOf = [](const Start& s) { return s.report.count("view") ? s.report.at("view") : std::string(); };
    if (viewOf(p) != view || (!viewOf(b).empty() && viewOf(b) != view))
      return state.SkipWithError("a start showed the editor in a view of another size");
    const double standInMs = b.report.count("standin_ms") ? std::atof(b.report.at("standin_ms").c_str()) : 0;
    const double anchorSeconds = b.seconds - standInMs / 1000;
    state.SetIterationTime(p.seconds);
    program.push_back(p.seconds);
    anchorTimes.push_back(anchorSeconds);
    standIn.push_back(standInMs);
    ratios.push_back(p.seconds / anchorSeconds);
  }
  state.counters["program_ms"] = Median(program) * 1000;
  state.counters["anchor_ms"] = Median(anchorTimes) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["standin_ms"] = Median(standIn);
  state.counters["view_w"] = Dimension(view, 0);
  state.counters["view_h"] = Dimension(view, 1);
  state.counters["screen_w"] = Dimension(screen, 0);
  state.counters["screen_h"] = Dimension(screen, 1);
  state.counters["screen_depth"] = Dimension(screen, 2);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}

void BM_ColdStart(benchmark::State& state) {
  ColdStart(state, EditorAnchorStart(),
            "program to 14105 and the paint after it that shows the page vs Qt-only QtWebKit program: installed editor "
            "page, its scripts, fake program (its own scripts' time taken off), to the same, views of one size");
}
void BM_ColdStartBareView(benchmark::State& state) {
  ColdStart(state, BareViewStart(),
            "program to 14105 and the paint after it that shows the page vs Qt-only bare QWebView of the editor page "
            "(no script) to load");
}
BENCHMARK(BM_ColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_ColdStartBareView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// A project of pages pages (and photos photos on its first page), made by
// the program itself: <base>.wvxp. Empty when it could not be made.
std::string MakeProject(int pages, int photos) {
  const fs::path base = fs::temp_directory_path() / fs::unique_path("lp-open-%%%%%%");
  const Start made = TimeStart(OpenSignStart(), std::string(),
                               {{"LOOMSTEAD_BENCH_MAKE", base.string()},
                                {"LOOMSTEAD_BENCH_PAGES", std::to_string(pages)},
                                {"LOOMSTEAD_BENCH_PHOTOS", std::to_string(photos)}});
  if (made.seconds < 0 || !fs::exists(base.string() + ".wvxp"))
    return std::string();
  return base.string();
}

void RemoveProject(const std::string& base) {
  boost::system::error_code ec;
  fs::remove(base + ".wvxp", ec);
}

double Figure(const Start& s, const char* name) {
  return s.report.count(name) ? std::atof(s.report.at(name).c_str()) : -1;
}

void BM_OpenAsWaited(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  state.SetLabel("program: open of " + std::to_string(pages) +
                 " pages handed over to the paint after its 14105 that shows the page vs Qt-only QtWebKit program: "
                 "the file read, project.json inflated, the editor page set again with it (stand-in time taken off) to "
                 "the same paint; views of one size");
  const double loadBefore = LoadAverage();
  const std::string project = MakeProject(pages, 0);
  if (project.empty()) return state.SkipWithError("the program did not make the project");
  // The program's view decides the anchor's; this start is not timed.
  const Start first = TimeStart(ProgramStart(), std::string());
  const std::string view = first.report.count("view") ? first.report.at("view") : std::string();
  if (first.seconds < 0 || view.empty()) return state.SkipWithError("the program did not start");
  const std::vector<std::string> anchor = EditorAnchorStart();
  const std::map<std::string, std::string> programEnv = {{"LOOMSTEAD_BENCH_OPEN", project + ".wvxp"}};
  const std::map<std::string, std::string> anchorEnv = {{"LOOMSTEAD_BENCH_OPEN_FILE", project + ".wvxp"}};
  std::vector<double> program, anchorTimes, ratios, standIn, envelope;
  // The resident sizes at the end of the open: rss, anon and file for
  // each side, and the pairs' ratios of rss.
  std::map<std::string, std::vector<double>> programMb, anchorMb;
  std::vector<double> rssRatios;
  for (auto _ : state) {
    const bool programFirst = program.size() % 2 == 0;
    const Start a1 =
        programFirst ? TimeStart(OpenSignStart(), std::string(), programEnv) : TimeStart(anchor, view, anchorEnv);
    const Start a2 =
        programFirst ? TimeStart(anchor, view, anchorEnv) : TimeStart(OpenSignStart(), std::string(), programEnv);
    const Start& p = programFirst ? a1 : a2;
    const Start& b = programFirst ? a2 : a1;
    const double programMs = Figure(p, "open_ms");
    const double anchorMs = Figure(b, "open_ms") - std::max(0.0, Figure(b, "standin_ms"));
    if (p.seconds < 0 || programMs < 0) {
      RemoveProject(project);
      return state.SkipWithError("the program did not open the project");
    }
    if (b.seconds < 0 || anchorMs <= 0) {
      RemoveProject(project);
      return state.SkipWithError("the anchor did not open the model");
    }
    state.SetIterationTime(programMs / 1000);
    program.push_back(programMs);
    anchorTimes.push_back(anchorMs);
    standIn.push_back(Figure(b, "standin_ms"));
    envelope.push_back(Figure(b, "envelope_ms"));
    ratios.push_back(programMs / anchorMs);
    for (const char* share : {"rss", "anon", "file"}) {
      const std::string field = std::string(share) + "_mb";
      programMb[share].push_back(Figure(p, field.c_str()));
      anchorMb[share].push_back(Figure(b, field.c_str()));
    }
    rssRatios.push_back(programMb["rss"].back() / anchorMb["rss"].back());
  }
  RemoveProject(project);
  state.counters["program_ms"] = Median(program);
  state.counters["anchor_ms"] = Median(anchorTimes);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["standin_ms"] = Median(standIn);
  state.counters["envelope_ms"] = Median(envelope);
  for (const char* share : {"rss", "anon", "file"}) {
    state.counters["program_" + std::string(share) + "_mb"] = Median(programMb[share]);
    state.counters["anchor_" + std::string(share) + "_mb"] = Median(anchorMb[share]);
  }
  state.counters["rss_ratio"] = Median(rssRatios);
  state.counters["rss_ratio_min"] = *std::min_element(rssRatios.begin(), rssRatios.end());
  state.counters["rss_ratio_max"] = *std::max_element(rssRatios.begin(), rssRatios.end());
  state.counters["view_w"] = Dimension(view, 0);
  state.counters["view_h"] = Dimension(view, 1);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}
BENCHMARK(BM_OpenAsWaited)->Arg(50)->Arg(200)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// True when a window manager runs on the display: it has named itself on
// the root window.
bool WindowManagerRuns() {
  FILE* ask = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
  if (!ask) return false;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, ask)) out += buffer;
  pclose(ask);
  return out.find("window id") != std::string::npos;
}

// openbox on the display for as long as it lives, when no window manager
// runs there yet: a user's window is managed (its frame, its title bar
// taken off the room a maximized window gets).
class WindowManager {
 public:
  WindowManager() {
    if (WindowManagerRuns()) {
      m_runs = true;
      return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 600 && m_pid > 0 && !m_runs; ++i) {
      usleep(100 * 1000);
      m_runs = WindowManagerRuns();
    }
  }
  ~WindowManager() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  bool runs() const { return m_runs; }

 private:
  pid_t m_pid = -1;
  bool m_runs = false;
};

void BM_PhotoMemory(benchmark::State& state) {
  const bool open = state.range(0) == 1;
  state.SetLabel(open ? "program, maximized under openbox: resident size with 20 photos opened and scrolled 150 wheel "
                        "clicks down and back while drawn, then File > Open of 3 plain pages through the menu vs a "
                        "fresh start that opened those pages the same way"
                      : "program, maximized under openbox: resident size with 20 photos opened and scrolled 150 wheel "
                        "clicks down and back while drawn, then File > New vs idle after its own start");
  const double loadBefore = LoadAverage();
  const WindowManager manager;
  if (!manager.runs()) return state.SkipWithError("openbox did not start");
  const std::string photos = MakeProject(1, 20);
  const std::string plain = MakeProject(3, 0);
  if (photos.empty() || plain.empty()) return state.SkipWithError("the program did not make the projects");
  std::map<std::string, std::string> env = {{"LOOMSTEAD_BENCH_MEMORY", photos + ".wvxp"}};
  if (open) env["LOOMSTEAD_BENCH_THEN"] = plain + ".wvxp";
  std::map<std::string, std::vector<double>> f;
  std::vector<double> ratios, worstRatios;
  std::string window;
  for (auto _ : state) {
    // The fresh start with the plain pages, in turns before and after.
    const bool aloneFirst = ratios.size() % 2 == 1;
    Start a;
    if (open && aloneFirst) a = TimeStart(OpenSignStart(), std::string(), {{"LOOMSTEAD_BENCH_ALONE", plain + ".wvxp"}});
    const Start s = TimeStart(OpenSignStart(), std::string(), env);
    if (open && !aloneFirst)
      a = TimeStart(OpenSignStart(), std::string(), {{"LOOMSTEAD_BENCH_ALONE", plain + ".wvxp"}});
    if (s.seconds < 0 || Figure(s, "after30_mb") < 0 || (open && Figure(a, "alone30_mb") < 0)) {
      RemoveProject(photos);
      RemoveProject(plain);
      return state.SkipWithError("the program did not show the photos and the project after them");
    }
    state.SetIterationTime(s.seconds);
    for (const char* name : {"idle_mb", "down_px", "shown_mb", "peak_mb", "after_mb", "after10_mb", "after30_mb",
                             "heap_free_mb"})
      f[name].push_back(Figure(s, name));
    // The other side: the fresh start, or the same process idle.
    for (const char* later : {"", "10", "30"})
      f[std::string("alone") + later + "_mb"].push_back(open ? Figure(a, (std::string("alone") + later + "_mb").c_str())
                                                            : f["idle_mb"].back());
    ratios.push_back(f["after_mb"].back() / f["alone_mb"].back());
    double worst = 0;
    for (const char* later : {"", "10", "30"})
      worst = std::max(worst, f[std::string("after") + later + "_mb"].back() / f[std::string("alone") + later + "_mb"].back());
    worstRatios.push_back(worst);
    window = s.report.count("window") ? s.report.at("window") : std::string();
  }
  RemoveProject(photos);
  RemoveProject(plain);
  for (const auto& figure : f) state.counters[figure.first] = Median(figure.second);
  state.counters["peak_max_mb"] = *std::max_element(f["peak_mb"].begin(), f["peak_mb"].end());
  state.counters["after_to_alone"] = Median(ratios);
  // The largest ratio at 3, 10 or 30 s: the median over the runs, and the
  // most of any run.
  state.counters["worst_to_alone"] = Median(worstRatios);
  state.counters["worst_to_alone_max"] = *std::max_element(worstRatios.begin(), worstRatios.end());
  state.counters["window_w"] = Dimension(window, 0);
  state.counters["window_h"] = Dimension(window, 1);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}
BENCHMARK(BM_PhotoMemory)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The first opening of one library dialog or menu (FirstOpenings.h) in a
// fresh program on a returning user's settings, from the user's input to
// the first paint of what it shows: opened by the first input right after
// the first paint that follows the editor's 14105 (early) against opened
// first when the start has settled, two seconds later (settled: what the
// first opening cost when the constructor built everything). Each a new
// process on a fresh home, the sides in turns first.
struct Opened {
  double ms = -1;
  double inputMs = 0;
  int entries = -1;
  bool finishedBefore = false;
  std::string shown;
};

Opened TimeOpening(const std::string& name, int afterMs) {
  const Start s = TimeStart({LOOMSTEAD_FIRST_OPEN}, std::string(),
                            {{"LOOMSTEAD_BENCH_OPEN", name}, {"LOOMSTEAD_BENCH_OPEN_AFTER_MS", std::to_string(afterMs)}});
  Opened opened;
  if (s.seconds < 0 || !s.report.count("open_ms")) return opened;
  opened.ms = std::atof(s.report.at("open_ms").c_str());
  opened.inputMs = std::atof(s.report.at("input_ms").c_str());
  opened.entries = std::atoi(s.report.at("entries").c_str());
  opened.finishedBefore = s.report.at("finished_before") == "1";
  opened.shown = s.report.at("shown");
  return opened;
}

void FirstOpen(benchmark::State& state, const std::string& name, int earlyAfterMs) {
  const double loadBefore = LoadAverage();
  const int settledAfterMs = 2000;
  std::vector<double> early, settled, ratios, earlyInput, settledInput;
  int earlyEntries = -1, settledEntries = -1, earlyFinishedBefore = 0;
  std::string shown;
  for (auto _ : state) {
    const bool earlyFirst = early.size() % 2 == 0;
    const Opened o1 = TimeOpening(name, earlyFirst ? earlyAfterMs : settledAfterMs);
    const Opened o2 = TimeOpening(name, earlyFirst ? settledAfterMs : earlyAfterMs);
    const Opened& e = earlyFirst ? o1 : o2;
    const Opened& l = earlyFirst ? o2 : o1;
    if (e.ms < 0 || l.ms < 0) return state.SkipWithError("the program did not show it");
    state.SetIterationTime(e.ms / 1000);
    early.push_back(e.ms);
    settled.push_back(l.ms);
    ratios.push_back(e.ms / l.ms);
    earlyInput.push_back(e.inputMs);
    settledInput.push_back(l.inputMs);
    // The fewest entries either side showed: a missing entry shows.
    earlyEntries = earlyEntries < 0 ? e.entries : std::min(earlyEntries, e.entries);
    settledEntries = settledEntries < 0 ? l.entries : std::min(settledEntries, l.entries);
    earlyFinishedBefore += e.finishedBefore ? 1 : 0;
    shown = e.shown;
  }
  state.SetLabel("first input " + std::to_string(earlyAfterMs) +
                 " ms after the editor's first paint vs first use 2 s later: " + name + " (" + shown + ")");
  state.counters["early_ms"] = Median(early);
  state.counters["settled_ms"] = Median(settled);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  // The input's own share: at the first input the start's last steps.
  state.counters["early_input_ms"] = Median(earlyInput);
  state.counters["settled_input_ms"] = Median(settledInput);
  state.counters["entries_early"] = earlyEntries;
  state.counters["entries_settled"] = settledEntries;
  state.counters["early_start_done_before"] = earlyFinishedBefore;
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}

[[maybe_unused]] const bool g_firstOpenings = [] {
  // Early: the input comes with the first paint itself (no user is that
  // quick: the start's last steps run inside it), or 150 ms after it (a
  // quick user's first click).
  for (const int earlyAfterMs : {0, 150})
    for (const char* name : {"recent", "preview", "previewbutton", "layouts", "wireframes", "export"})
      benchmark::RegisterBenchmark(
          (std::string("BM_FirstOpen/") + name + "/early:" + std::to_string(earlyAfterMs)).c_str(),
          [name, earlyAfterMs](benchmark::State& state) { FirstOpen(state, name, earlyAfterMs); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(15);
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_FONT_DPI")) setenv("QT_FONT_DPI", "96", 1);
  if (!std::getenv("LOOMSTEAD_LIBRARY_DIR")) setenv("LOOMSTEAD_LIBRARY_DIR", LOOMSTEAD_BENCH_LIBRARY_DIR, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
