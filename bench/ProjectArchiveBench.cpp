// Save and open of a project with 50 pages of 20 kB HTML each through the
// project receiver and the real file-system receiver, and zip/unzip of the
// same content against the zip and unzip command-line tools (the counter
// "ratio" is our time divided by the tool's). Not run in CI.
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/DispatcherManager.h"
#include "core/JsonAccess.h"
#include "core/JsonText.h"
#include "core/ProjectController.h"
#include "interfaces/IFileSystem.h"
#include "interfaces/ZipArchiver.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

namespace fs = boost::filesystem;

namespace {

const int kPages = 50;
const size_t kPageBytes = 20 * 1024;

std::string Root() {
  static const std::string root = [] {
    const fs::path p = fs::temp_directory_path() / fs::unique_path("lp-bench-%%%%%%");
    fs::create_directories(p);
    return p.string();
  }();
  return root;
}

// Page-like text: tags and words, compressible like real HTML.
std::string PageHtml(int seed) {
  static const char* words[] = {"<div class=\"qs-row\">", "<p>", "grid", "column", "layout", "</p>", "page",
                                "</div>", "responsive", "<h2>", "</h2>", "element"};
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < kPageBytes) {
    out += words[gen() % 12];
    out += ' ';
  }
  out.resize(kPageBytes);
  return out;
}

class BenchFileSystem : public IFileSystem {
 public:
  explicit BenchFileSystem(DispatcherManager* d) : IFileSystem(d) {}
  std::string OpenFile(const std::string&) override { return SuccessReply(true); }
  std::string OpenURL(const std::string&) override { return SuccessReply(true); }
  std::string PathTo(const std::string& params) override {
    Json::Value out(Json::objectValue);
    const int id = json::GetInt(ParseJson(params), "path_id");
    out["path"] = id == filesystem::kCompressFolder ? Root() + "/work/compress_folder"
                  : id == filesystem::kDecompressFolder ? Root() + "/work/decompress_folder"
                                : Root() + "/library";
    return WriteJson(out);
  }
};

// Answers every message with an empty text (the page, the settings store).
class Silent : public MessageReceiver {
 public:
  explicit Silent(DispatcherManager* d) : MessageReceiver(d) {}
  void Receive(int, std::string& payload) override { payload.clear(); }
};

struct Setup {
  DispatcherManager dispatcher;
  BenchFileSystem files{&dispatcher};
  ProjectController project{&dispatcher};
  Silent page{&dispatcher};
  Silent settings{&dispatcher};
  Setup() {
    dispatcher.Attach(filesystem::kId, &files);
    dispatcher.Attach(project::kId, &project);
    dispatcher.Attach(webbrowser::kId, &page);
    dispatcher.Attach(prefs::kId, &settings);
    std::string params = "{\"gridConfig\":\"\"}";
    dispatcher.Dispatch(project::kId, project::kNewProjectData, params);
    Json::Value pages(Json::arrayValue);
    for (int i = 0; i < kPages; ++i) {
      Json::Value p(Json::objectValue);
      p["name"] = "page" + std::to_string(i);
      p["html"] = PageHtml(i);
      pages.append(p);
    }
    Json::Value set(Json::objectValue);
    set["pages"] = pages;
    std::string text = WriteJson(set);
    dispatcher.Dispatch(project::kId, project::kSetProjectData, text);
  }
};

std::string FilePath() { return Root() + "/bench.wvxp"; }

void BM_SaveProject(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    std::string params = "{\"path\":\"" + FilePath() + "\"}";
    s.dispatcher.Dispatch(project::kId, project::kSaveProjectData, params);
    if (params.empty()) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * kPages * kPageBytes);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State& state) {
  Setup s;
  std::string save = "{\"path\":\"" + FilePath() + "\"}";
  s.dispatcher.Dispatch(project::kId, project::kSaveProjectData, save);
  for (auto _ : state) {
    std::string params = "{\"path\":\"" + FilePath() + "\"}";
    s.dispatcher.Dispatch(project::kId, project::kOpenProjectData, params);
    if (params.empty()) state.SkipWithError("open failed");
  }
  state.SetBytesProcessed(state.iterations() * kPages * kPageBytes);
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

std::string SourceFolder() {
  const std::string folder = Root() + "/zipsrc";
  if (!fs::exists(folder)) {
    fs::create_directories(folder + "/layout");
    for (int i = 0; i < kPages; ++i) std::ofstream(folder + "/layout/page" + std::to_string(i) + ".html") << PageHtml(i);
  }
  return folder;
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool HaveTools() { return std::system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") == 0; }

void BM_ZipAgainstTool(benchmark::State& state) {
  if (!HaveTools()) return state.SkipWithError("zip not installed");
  const std::string src = SourceFolder();
  double ours = 0, tool = 0;
  for (auto _ : state) {
    const double t = Seconds([&] { ZipArchiver().Zip(Root() + "/ours.zip", src); });
    state.SetIterationTime(t);
    ours += t;
    tool += Seconds([&] {
      fs::remove(Root() + "/tool.zip");
      std::system(("cd '" + src + "' && zip -qr '" + Root() + "/tool.zip' .").c_str());
    });
  }
  state.counters["ratio"] = ours / tool;
  state.SetBytesProcessed(state.iterations() * kPages * kPageBytes);
}
BENCHMARK(BM_ZipAgainstTool)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UnzipAgainstTool(benchmark::State& state) {
  if (!HaveTools()) return state.SkipWithError("unzip not installed");
  ZipArchiver().Zip(Root() + "/ours.zip", SourceFolder());
  double ours = 0, tool = 0;
  for (auto _ : state) {
    const double t = Seconds([&] { ZipArchiver().Unzip(Root() + "/ours.zip", Root() + "/out-ours"); });
    state.SetIterationTime(t);
    ours += t;
    tool += Seconds([&] { std::system(("unzip -qo '" + Root() + "/ours.zip' -d '" + Root() + "/out-tool'").c_str()); });
  }
  state.counters["ratio"] = ours / tool;
  state.SetBytesProcessed(state.iterations() * kPages * kPageBytes);
}
BENCHMARK(BM_UnzipAgainstTool)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  boost::system::error_code ec;
  fs::remove_all(Root(), ec);
  return 0;
}
