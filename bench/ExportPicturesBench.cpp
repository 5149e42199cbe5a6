// Export (10108) of a project whose one page shows 250 or 4,000 pictures,
// as an older project's inline pictures become at its open (files of the
// working folder named by their contents: real PNGs of 24 x 24 noise pixels,
// about 2 kB each, which the export reads as pictures before it writes
// them), into a folder that already holds the previous export, through the
// real project and file-system receivers in a private working folder,
// paired in each iteration with its anchor on the same files, the order of
// the sides in turns:
//   ExportAgainstCopy/N   10108 export  vs  "cp -r -T" of a folder holding
//                         what the export writes (its first run's result:
//                         the pages and style files of its staging folder
//                         and the pictures it copies straight from the
//                         project's "images") onto a folder of the same
//                         files
// The export must grow linearly with the pictures: its time per picture,
// and its ratio to the anchor, about equal at 250 and 4,000. Counters:
// ours_ms and tool_ms (medians), ours_us_per_picture, "ratio" (the median
// of the pair ratios ours / tool) with its quartiles ratio_q1 and ratio_q3,
// and load (the one-minute load average). The tool pays for its process
// start, which the export does not: each iteration also times an empty run
// of it (cp -r -T of a folder of one empty file), reported as tool_start_ms
// and taken off the tool's time in ratio_less_start.
// The tool is started without a shell (posix_spawn). The folders are made in
// TMPDIR (else /tmp). Not run in CI.
#include "BenchFigures.h"
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/BusCall.h"
#include "core/ProjectController.h"
#include "core/Sha256.h"
#include "platform/Paths.h"
#include "tests/interfaces/PagesTestSupport.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

namespace {

// In TMPDIR when set (a tmpfs such as /dev/shm leaves out the disk's
// flush, which the export makes once at its end and the copy does not).
std::string TempRoot() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/lp-export-bench-XXXXXX";
  const char* dir = mkdtemp(&pattern[0]);
  return dir ? dir : "/tmp";
}

double Seconds(const std::function<bool()>& f, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = f() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program without a shell; true when it exits with 0.
bool Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A PNG chunk: its length, type, data and CRC.
void PutChunk(std::string& png, const char* type, const std::string& data) {
  const auto be32 = [&png](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  };
  be32(static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A real PNG of side x side noise pixels (8-bit RGB, no filter): every
// reader takes it, and no two are alike.
std::string NoisePng(std::mt19937& gen, int side) {
  std::string rows;
  for (int y = 0; y < side; ++y) {
    rows += '\0';
    for (int x = 0; x < 3 * side; ++x) rows += static_cast<char>(gen());
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string deflated(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&deflated[0]), &size, reinterpret_cast<const Bytef*>(rows.data()),
            static_cast<uLong>(rows.size()), 6);
  deflated.resize(size);
  std::string header;
  for (const uint32_t v : {uint32_t(side), uint32_t(side)})
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xff);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", deflated);
  PutChunk(png, "IEND", std::string());
  return png;
}

void ExportAgainstCopy(benchmark::State& state) {
  const int pictures = static_cast<int>(state.range(0));
  const std::string root = TempRoot();
  // A working folder of the bench's own: the staging is scratch there, as
  // in the program, and only the copy into the target goes file by file
  // through the safe replace (unsynced, one sync at the end).
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  if (!platform::EnsureWorkingFolder()) {
    state.SkipWithError("no working folder");
    return;
  }
  projecttest::TestBus bus;
  pagestest::TestFileSystem files(bus.Dispatcher(), root);
  files.working = platform::WorkingFolder();
  ProjectController project(bus.Dispatcher());
  bus.Attach(filesystem::kId, &files);
  bus.Attach(project::kId, &project);
  bus.Fake(logger::kId);
  pagestest::PageStandIn page(bus);
  const std::string layout = files.working + "/editor/layout/";
  for (const char* f : {"js/a.js", "styles/fonts/a.woff", "framework/quernstone/css/essentials.css",
                        "framework/quernstone/js/q.js"})
    pagestest::PutFile(layout + f, "x");
  std::mt19937 gen(7);
  std::string html = "<html><head><title>p</title></head><body>";
  for (int i = 0; i < pictures; ++i) {
    const std::string bytes = NoisePng(gen, 24);
    const std::string name = Sha256::Of(bytes.data(), bytes.size()) + ".png";
    pagestest::PutFile(layout + "images/" + name, bytes);
    html += "<img src=\"images/" + name + "\">";
  }
  html += "</body></html>";
  Json::Value model(Json::objectValue);
  model["framework"] = "quernstone";
  model["useFlatModel"] = false;
  Json::Value pageModel(Json::objectValue);
  pageModel["name"] = "Index";
  pageModel["html"] = html;
  pageModel["headerContent"] = "";
  pageModel["pages"] = Json::Value(Json::arrayValue);
  model["pages"].append(pageModel);
  BusCall(bus.Dispatcher(), project::kId, project::kSetProjectData, model);
  page.SetAnswer(pagestest::ExportAnswers());
  Json::Value params(Json::objectValue);
  params["path"] = root + "/site";
  const auto ours = [&] {
    return BusCall(bus.Dispatcher(), project::kId, project::kExportProjectToFolder, params) == "{\"success\":true}\n";
  };
  // The anchor copies what the export writes: the result of its first run.
  const std::string exported = root + "/exported";
  const auto tool = [&] { return Run({"/bin/cp", "-r", "-T", exported, root + "/copy"}); };
  // Both targets hold the files before the first timed pair, as after any
  // earlier export.
  const std::string empty = root + "/empty";
  pagestest::PutFile(empty + "/empty", "");
  const auto emptyRun = [&] { return Run({"/bin/cp", "-r", "-T", empty, root + "/empty-copy"}); };
  bool ok = ours() && Run({"/bin/cp", "-r", "-T", root + "/site", exported}) && tool();
  // As many files on both sides: the export wrote each of its pictures.
  const auto count = [](const std::string& folder) {
    long files = 0;
    for (boost::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it)
      files += boost::filesystem::is_regular_file(it->path()) ? 1 : 0;
    return files;
  };
  if (ok && count(root + "/site/images") != pictures) {
    state.SkipWithError("the export did not write every picture");
    boost::filesystem::remove_all(root);
    return;
  }
  std::vector<double> oursTimes, toolTimes, startTimes, ratios, lessStart;
  for (auto _ : state) {
    double o = 0, t = 0, e = 0;
    // Three orders in turn: each side now first, now last.
    switch (oursTimes.size() % 3) {
      case 0: o = Seconds(ours, ok); t = Seconds(tool, ok); e = Seconds(emptyRun, ok); break;
      case 1: t = Seconds(tool, ok); e = Seconds(emptyRun, ok); o = Seconds(ours, ok); break;
      default: e = Seconds(emptyRun, ok); o = Seconds(ours, ok); t = Seconds(tool, ok); break;
    }
    state.SetIterationTime(o);
    oursTimes.push_back(o);
    toolTimes.push_back(t);
    startTimes.push_back(e);
    ratios.push_back(o / t);
    if (t > e) lessStart.push_back(o / (t - e));
  }
  if (!ok) state.SkipWithError("the export or the copy failed");
  state.counters["ours_ms"] = Median(oursTimes) * 1000;
  state.counters["tool_ms"] = Median(toolTimes) * 1000;
  state.counters["ours_us_per_picture"] = Median(oursTimes) * 1e6 / pictures;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["tool_start_ms"] = Median(startTimes) * 1000;
  state.counters["ratio_less_start"] = Median(lessStart);
  state.counters["files"] = static_cast<double>(count(exported));
  state.counters["load"] = LoadAverage();
  boost::filesystem::remove_all(root);
}

}  // namespace

BENCHMARK(ExportAgainstCopy)->Arg(250)->Arg(4000)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
