// Save and open of a project with 50 and 200 pages of 20 kB HTML each,
// through the project receiver and the real file-system receiver in a
// private working folder, sent as the program's flows send them (the reply
// read only for success), each paired in the same iteration with its anchor
// on the same data, the two in turns first:
//   SaveAgainstZip/N/P        10102 save  vs  "zip -q -r" of the staged folder
//   SaveAgainstZipOneCore/N/P the same, the bench (with the save's deflate
//                             threads) and zip pinned to one core
//   OpenAgainstUnzip/N/P/O    10107 open  vs  "unzip -q -o" of the saved archive
//   OpenLayoutAgainstUnzip/N/P/O
//                             10107 open and 11112, the editor's settings
//                             and the shown page's file written (the open
//                             flow up to the page's load; the other page
//                             files are written after the editor's first
//                             paint), vs the same unzip
//   OlderOpenAgainstOpen/N/P  10107 open of a file of the older form (its
//                             photos inline)  vs  10107 open of the same
//                             project saved as today (photos as files)
//   AddPhotoAgainstCopy       10113 with a photo's base64 as the page sends
//                             it  vs  "cp" of the photo's file
//   SaveCarriedAgainstZip/C   10102 save of a received project whose page
//                             shows C pictures its open did not take in (2 kB
//                             each, named the other way, ".PNG"), each carried
//                             as it came  vs  "zip -q -r" of the same files
// N: pages; P: photos in the project (0, 10 or 20 JPEGs of 4000 x 3000
// noise, about 3.3 MB each, one per page); O: 1 for a file of the older
// form, whose pages hold the photos inline as data: addresses (each open
// takes them out). The tools are started without a shell (posix_spawn). The
// bus is the program's at its default log level: no dispatch is traced.
// A tool pays for its own process start, which the program does not: each
// iteration also times an empty run of the same tool (zip of one empty
// file, unzip of an archive of one empty file, cp of an empty file), in
// turns with the other two, and the rows report it beside the ratio.
// What the sides do not share: the open keeps project.json in memory where
// unzip writes it to a file (project_json_kB); storing a photo starts from
// the params text the bridge hands the receiver, so the page's handing of
// the photo's base64 to the program is on neither side.
// Counters: ours_ms and tool_ms (medians of each side), "ratio" (the median
// of the iterations' ratios ours / tool) with its quartiles ratio_q1 and
// ratio_q3, tool_start_ms (the median empty run) and ratio_less_start (the
// median of ours / (tool - its empty run) over the iterations), "load" (the
// load average at the end); project_json_kB is the staged text. Each case's
// label says what it pairs.
// Not run in CI.
#include "BenchFigures.h"
#include "BenchReceivers.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/AppController.h"
#include "core/DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "core/ProjectController.h"
#include "interfaces/IFileSystem.h"
#include "platform/Paths.h"
#include "platform/ZipReader.h"

#include "BenchFigures.h"
#include "NoisePhotos.h"
#include "PictureBytes.h"

#include <QCoreApplication>

#include <sched.h>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

const size_t kPageBytes = 20 * 1024;

// Page-like text: tags and words, compressible like real HTML.
std::string PageHtml(int seed) {
  static const char* words[] = {"<div class=\"qs-row\">",
                                "<p>",
                                "grid",
                                "column",
                                "layout",
                                "</p>",
                                "page",
                                "</div>",
                                "responsive",
                                "<h2>",
                                "</h2>",
                                "element"};
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < kPageBytes) {
    out += words[gen() % 12];
    out += ' ';
  }
  out.resize(kPageBytes);
  return out;
}

const int kPhotos = 20;

const std::vector<std::string>& Photos() {
  static const std::vector<std::string> photos = noisephotos::Make(kPhotos + 1);
  return photos;
}

using picturetest::Base64;

using benchreceivers::Silent;

struct Setup : benchreceivers::ProjectDesk {
  Silent projectSettings{&dispatcher};
  AppController app{&dispatcher};
  // photos: that many pages show a photo of their own; inlineOld: as the
  // older files held them, data: addresses inside the pages.
  explicit Setup(int pageCount, int photos = 0, bool inlineOld = false) {
    dispatcher.Attach(18000, &projectSettings);
    dispatcher.Attach(11000, &app);
    Json::Value pages(Json::arrayValue);
    for (int i = 0; i < pageCount; ++i) {
      Json::Value p(Json::objectValue);
      p["name"] = "page" + std::to_string(i);
      p["html"] = PageHtml(i);
      if (i < photos) {
        const std::string& photo = Photos()[static_cast<size_t>(i)];
        p["html"] = p["html"].asString() + "<img src=\"" +
                    (inlineOld ? "data:image/jpeg;base64," + Base64(photo) : AddPhoto(photo)) + "\" alt=\"\">";
      }
      pages.append(p);
    }
    Json::Value set(Json::objectValue);
    set["pages"] = pages;
    std::string text = WriteJson(set);
    dispatcher.Dispatch(project::kId, project::kSetProjectData, text);
  }
  std::string AddPhoto(const std::string& photo) {
    std::string payload = "{\"data\":\"" + Base64(photo) + "\"}";
    dispatcher.Dispatch(project::kId, project::kAddProjectImage, payload);
    return json::GetString(ParseJson(payload), "src");
  }
  // Success only: the reply is asked for brief, as the flows ask it.
  bool Call(int code, const std::string& path) { return !CallWithPath(code, path, true).empty(); }
};

std::string Documents() {
  const std::string folder = platform::DocumentsFolder();
  fs::create_directories(folder);
  return folder;
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program in folder without a shell; true when it exits with 0.
// posix_spawn shares the memory until the exec: a fork would mark this whole
// process copy-on-write and charge the tool's start to the next save or open
// as page faults.
bool Run(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveTools() { return access("/usr/bin/zip", X_OK) == 0 && access("/usr/bin/unzip", X_OK) == 0; }

// The program builds no trace line of a dispatch at its default log level;
// neither may the bench's bus, or each save and open pays for a redacted copy
// of every payload.
bool BusAsTheProgramHasIt(benchmark::State& state, const Setup& s) {
  if (!s.dispatcher.IsTracing()) return true;
  state.SkipWithError("the bus traces every dispatch, which the program's does not");
  return false;
}

// Runs ours and the anchor once each per iteration, in turns first (so
// neither always finds the other's memory or caches), and the tool's empty
// run between or around them, each returning the seconds of its timed
// part; reports the medians of each side, of the pairs' ratios (with their
// quartiles) and of the ratios with the tool's start taken off, and the load.
void Paired(benchmark::State& state, const std::function<double()>& ours, const std::function<double()>& tool,
            const std::function<double()>& toolStart) {
  std::vector<double> oursTimes, toolTimes, startTimes, ratios, lessStart;
  for (auto _ : state) {
    double o = 0, t = 0, e = 0;
    // Three orders in turn: each side now first, now last.
    switch (oursTimes.size() % 3) {
      case 0: o = ours(); t = tool(); e = toolStart(); break;
      case 1: t = tool(); e = toolStart(); o = ours(); break;
      default: e = toolStart(); o = ours(); t = tool(); break;
    }
    state.SetIterationTime(o);
    oursTimes.push_back(o);
    toolTimes.push_back(t);
    startTimes.push_back(e);
    ratios.push_back(o / t);
    if (t > e) lessStart.push_back(o / (t - e));
  }
  state.counters["ours_ms"] = Median(oursTimes) * 1000;
  state.counters["tool_ms"] = Median(toolTimes) * 1000;
  state.counters["tool_start_ms"] = Median(startTimes) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["ratio_less_start"] = Median(lessStart);
  state.counters["load"] = LoadAverage();
  boost::system::error_code ec;
  state.counters["project_json_kB"] =
      static_cast<double>(fs::file_size(platform::CompressFolder() + "/project.json", ec)) / 1024;
}

// The same pair for two sides that are both the program's: no tool start.
void PairedOpens(benchmark::State& state, const std::function<double()>& ours, const std::function<double()>& other) {
  std::vector<double> oursTimes, otherTimes, ratios;
  for (auto _ : state) {
    const bool oursFirst = oursTimes.size() % 2 == 0;
    const double first = oursFirst ? ours() : other();
    const double second = oursFirst ? other() : ours();
    const double o = oursFirst ? first : second;
    const double t = oursFirst ? second : first;
    state.SetIterationTime(o);
    oursTimes.push_back(o);
    otherTimes.push_back(t);
    ratios.push_back(o / t);
  }
  state.counters["ours_ms"] = Median(oursTimes) * 1000;
  state.counters["tool_ms"] = Median(otherTimes) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["load"] = LoadAverage();
}

// A folder holding one empty file, and an archive of it: what the tools'
// empty runs work on.
std::string EmptyFolder() {
  const std::string folder = Documents() + "/empty";
  fs::create_directories(folder);
  std::ofstream(folder + "/empty");
  return folder;
}
std::string EmptyArchive() {
  const std::string archive = Documents() + "/empty.zip";
  if (!fs::exists(archive)) Run({"/usr/bin/zip", "-q", "-r", archive, "."}, EmptyFolder());
  return archive;
}

// The tools' empty runs, timed.
double EmptyZip(benchmark::State& state) {
  const std::string archive = Documents() + "/empty-run.zip";
  fs::remove(archive);
  return Seconds([&] {
    if (!Run({"/usr/bin/zip", "-q", "-r", archive, "."}, EmptyFolder())) state.SkipWithError("zip failed");
  });
}
double EmptyUnzip(benchmark::State& state) {
  const std::string archive = EmptyArchive();
  const std::string folder = Documents() + "/empty-unzip";
  fs::remove_all(folder);
  fs::create_directories(folder);
  return Seconds([&] {
    if (!Run({"/usr/bin/unzip", "-q", "-o", archive, "-d", folder}, folder)) state.SkipWithError("unzip failed");
  });
}
double EmptyCopy(benchmark::State& state) {
  const std::string source = EmptyFolder() + "/empty";
  const std::string copy = Documents() + "/empty-copy";
  fs::remove(copy);
  return Seconds([&] {
    if (!Run({"/bin/cp", source, copy}, Documents())) state.SkipWithError("cp failed");
  });
}

// The save to ourFile paired with "zip -q -r" of folder into toolFile.
void SaveAgainstZip(benchmark::State& state, Setup& s, const std::string& ourFile, const std::string& toolFile,
                    const std::string& folder) {
  Paired(
      state,
      [&] {
        return Seconds([&] {
          if (!s.Call(project::kSaveProjectData, ourFile)) state.SkipWithError("save failed");
        });
      },
      [&] {
        fs::remove(toolFile);
        return Seconds([&] {
          if (!Run({"/usr/bin/zip", "-q", "-r", toolFile, "."}, folder)) state.SkipWithError("zip failed");
        });
      },
      [&] { return EmptyZip(state); });
}

void BM_SaveAgainstZip(benchmark::State& state) {
  if (!HaveTools()) return state.SkipWithError("zip not installed");
  state.SetLabel("save (10102) vs zip -q -r of the staged folder, each iteration");
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!BusAsTheProgramHasIt(state, s)) return;
  SaveAgainstZip(state, s, Documents() + "/bench.wvxp", Documents() + "/tool.zip", platform::CompressFolder());
}
BENCHMARK(BM_SaveAgainstZip)
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({50, kPhotos})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same on one core: the bench, the save's deflate threads and zip all
// pinned to the core the bench runs on, so that the save's parallel deflate
// has no more processor time than zip's one thread.
void BM_SaveAgainstZipOneCore(benchmark::State& state) {
  cpu_set_t all;
  if (sched_getaffinity(0, sizeof all, &all) != 0) return state.SkipWithError("no affinity");
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(0, sched_getcpu()), &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) return state.SkipWithError("could not pin to one core");
  BM_SaveAgainstZip(state);
  state.SetLabel("save (10102) vs zip -q -r of the staged folder, both on one core, each iteration");
  sched_setaffinity(0, sizeof all, &all);
}
BENCHMARK(BM_SaveAgainstZipOneCore)
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({50, kPhotos})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void OpenAgainstUnzip(benchmark::State& state, bool layout) {
  if (!HaveTools()) return state.SkipWithError("unzip not installed");
  state.SetLabel(layout ? "open (10107) and page files (11112) vs unzip -q -o of the archive, each iteration; "
                          "the open keeps project.json in memory, unzip writes it"
                        : "open (10107) vs unzip -q -o of the archive, each iteration; the open keeps project.json in "
                          "memory, unzip writes it");
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
  if (!BusAsTheProgramHasIt(state, s)) return;
  const std::string file = Documents() + "/bench.wvxp";
  if (!s.Call(project::kSaveProjectData, file)) return state.SkipWithError("save failed");
  const std::string toolFolder = platform::WorkingFolder() + "/tool_unzip";
  Paired(
      state,
      [&] {
        // A new session: the open project's photos are not there yet.
        fs::remove_all(platform::WorkingFolder() + "/editor/layout/images");
        return Seconds([&] {
          if (!s.Call(project::kOpenProjectData, file)) state.SkipWithError("open failed");
          if (layout) {
            std::string none;
            s.dispatcher.Dispatch(11000, 11112, none);
          }
        });
      },
      [&] {
        fs::remove_all(toolFolder);
        fs::create_directories(toolFolder);
        return Seconds([&] {
          if (!Run({"/usr/bin/unzip", "-q", "-o", file, "-d", toolFolder}, toolFolder))
            state.SkipWithError("unzip failed");
        });
      },
      [&] { return EmptyUnzip(state); });
}

void BM_OpenAgainstUnzip(benchmark::State& state) { OpenAgainstUnzip(state, false); }
void BM_OpenLayoutAgainstUnzip(benchmark::State& state) { OpenAgainstUnzip(state, true); }
BENCHMARK(BM_OpenAgainstUnzip)
    ->Args({50, 0, 0})
    ->Args({200, 0, 0})
    ->Args({50, kPhotos, 0})
    ->Args({50, kPhotos, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLayoutAgainstUnzip)
    ->Args({50, 0, 0})
    ->Args({200, 0, 0})
    ->Args({50, kPhotos, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The older form's open against today's, of the same project: each photo
// is decoded, checked, hashed and written once as the text passes, where
// today's form unpacks it and checks and hashes it once.
void BM_OlderOpenAgainstOpen(benchmark::State& state) {
  state.SetLabel("open (10107) of the older form (photos inline) vs open of the same project as today, each iteration");
  const int pages = static_cast<int>(state.range(0));
  const int photos = static_cast<int>(state.range(1));
  const std::string older = Documents() + "/older.wvxp";
  const std::string today = Documents() + "/today.wvxp";
  {
    Setup inlineSetup(pages, photos, true);
    if (!inlineSetup.Call(project::kSaveProjectData, older)) return state.SkipWithError("save failed");
  }
  Setup s(pages, photos);
  if (!BusAsTheProgramHasIt(state, s)) return;
  if (!s.Call(project::kSaveProjectData, today)) return state.SkipWithError("save failed");
  const auto open = [&](const std::string& file) {
    fs::remove_all(platform::WorkingFolder() + "/editor/layout/images");
    return Seconds([&] {
      if (!s.Call(project::kOpenProjectData, file)) state.SkipWithError("open failed");
    });
  };
  PairedOpens(
      state, [&] { return open(older); }, [&] { return open(today); });
}
BENCHMARK(BM_OlderOpenAgainstOpen)->Args({50, 10})->UseManualTime()->Unit(benchmark::kMillisecond);

// 21 iterations in one run, the three runs in turns first; the median of the pair ratios.
void BM_AddPhotoAgainstCopy(benchmark::State& state) {
  state.SetLabel("storing a chosen photo (10113, from its params text; the page's handing over of the base64 is "
                 "on neither side) vs cp of its file, 21 pairs in turns");
  Setup s(1);
  if (!BusAsTheProgramHasIt(state, s)) return;
  const std::string& photo = Photos()[kPhotos];
  const std::string source = Documents() + "/photo.jpg";
  const std::string copy = Documents() + "/copy.jpg";
  {
    std::ofstream out(source, std::ios::binary);
    out << photo;
  }
  // What the bridge hands the receiver: the params text of the page's message.
  const std::string params = "{\"data\":\"" + Base64(photo) + "\"}";
  Paired(
      state,
      [&] {
        // A photo not stored yet, each time.
        fs::remove_all(platform::WorkingFolder() + "/editor/layout/images");
        std::string payload = params;
        const double t = Seconds([&] { s.dispatcher.Dispatch(project::kId, project::kAddProjectImage, payload); });
        if (json::GetString(ParseJson(payload), "src").empty()) state.SkipWithError("the photo was not stored");
        return t;
      },
      [&] {
        fs::remove(copy);
        return Seconds([&] {
          if (!Run({"/bin/cp", source, copy}, Documents())) state.SkipWithError("cp failed");
        });
      },
      [&] { return EmptyCopy(state); });
}
BENCHMARK(BM_AddPhotoAgainstCopy)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// A received project: one page showing `count` pictures of 2 kB whose names
// end in ".PNG", which an open leaves as they came; every save carries them.
void BM_SaveCarriedAgainstZip(benchmark::State& state) {
  if (!HaveTools()) return state.SkipWithError("zip not installed");
  state.SetLabel("save (10102) of a project carrying C pictures as they came vs zip -q -r of the same files");
  const int count = static_cast<int>(state.range(0));
  const std::string files = Documents() + "/carried-" + std::to_string(count);
  fs::remove_all(files);
  fs::create_directories(files + "/images");
  std::mt19937 gen(static_cast<unsigned>(count));
  std::string html;
  for (int i = 0; i < count; ++i) {
    std::string bytes(2048, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() % 64);
    const std::string name = picturetest::PictureName(bytes, "PNG");
    std::ofstream(files + "/images/" + name, std::ios::binary) << bytes;
    html += "<img src=\"images/" + name + "\">";
  }
  Json::Value model(Json::objectValue);
  model["framework"] = "quernstone";
  model["pages"] = Json::Value(Json::arrayValue);
  Json::Value& page = model["pages"].append(Json::Value(Json::objectValue));
  page["name"] = "Index";
  page["html"] = html;
  std::ofstream(files + "/project.json", std::ios::binary) << WriteJson(model);
  const std::string received = Documents() + "/received-" + std::to_string(count) + ".wvxp";
  fs::remove(received);
  if (!Run({"/usr/bin/zip", "-q", "-r", received, "."}, files)) return state.SkipWithError("zip failed");

  Setup s(1);
  if (!BusAsTheProgramHasIt(state, s)) return;
  if (!s.Call(project::kOpenProjectData, received)) return state.SkipWithError("open failed");
  const std::string ourFile = Documents() + "/carried.wvxp";
  const std::string toolFile = Documents() + "/carried-tool.zip";
  // A save that asked about missing pictures would also answer.
  ZipReader saved;
  if (!s.Call(project::kSaveProjectData, ourFile) || !saved.Open(ourFile) ||
      saved.Entries().size() != static_cast<size_t>(count) + 1)
    return state.SkipWithError("the save does not carry every picture");
  SaveAgainstZip(state, s, ourFile, toolFile, files);
  state.counters["ours_us_per_picture"] = state.counters["ours_ms"] * 1000 / count;
}
BENCHMARK(BM_SaveCarriedAgainstZip)->Arg(2000)->Arg(8000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A private home: the working and documents folders are the program's own
  // layout, on the same disk as the real home.
  std::string tmpl = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.lp-bench-XXXXXX";
  const char* home = mkdtemp(&tmpl[0]);
  if (!home) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (std::string(home) + "/Documents").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  QCoreApplication app(argc, argv);  // the JPEG writer's plugin
  benchmark::RunSpecifiedBenchmarks();
  boost::system::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
