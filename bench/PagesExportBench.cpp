// Export of a 50-page project in both layouts (the real project and
// file-system receivers, a stand-in editor page answering 20 kB per page),
// and moving a page in a 50-page tree. Built, not run by the tests.
#include "buscodes/EditorPageCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/BusCall.h"
#include "core/ProjectController.h"
#include "interfaces/IMultipage.h"
#include "tests/interfaces/PagesTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Page count for both the export and the move benchmarks; the move's positions 49 and 50 are the
// last index and one past it for this count.
const int kPages = 50;

// mkdtemp fills in the XXXXXX of the pattern in place; when it fails, the shared "/tmp" itself is
// returned as the root.
std::string TempRoot() {
  char pattern[] = "/tmp/lp-pages-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "/tmp";
}

// Each page is about 20 kB of HTML with an empty child "pages" list, so the fifty pages form a
// flat tree.
Json::Value FiftyPages() {
  Json::Value pages(Json::arrayValue);
  const std::string filler(20000, 'x');
  for (int i = 0; i < kPages; ++i) {
    Json::Value page(Json::objectValue);
    page["name"] = "Page " + std::to_string(i);
    page["html"] = "<html><head><title>p</title></head><body><p>" + filler + "</p></body></html>";
    page["headerContent"] = "";
    page["pages"] = Json::Value(Json::arrayValue);
    pages.append(page);
  }
  return pages;
}

void Export(benchmark::State& state, bool flat) {
  const std::string root = TempRoot();
  projecttest::TestBus bus;
  pagestest::TestFileSystem files(bus.Dispatcher(), root);
  ProjectController project(bus.Dispatcher());
  bus.Attach(filesystem::kId, &files);
  bus.Attach(project::kId, &project);
  bus.Fake(logger::kId);
  pagestest::PageStandIn page(bus);
  const std::string layout = files.working + "/editor/layout/";
  for (const char* f : {"js/a.js", "styles/fonts/a.woff", "styles/wireframe-theme/t.css",
                        "framework/quernstone/css/essentials.css", "framework/quernstone/js/q.js"})
    pagestest::PutFile(layout + f, "x");
  Json::Value model(Json::objectValue);
  model["framework"] = "quernstone";
  model["useFlatModel"] = flat;
  model["pages"] = FiftyPages();
  BusCall(bus.Dispatcher(), project::kId, project::kSetProjectData, model);
  page.SetAnswer(pagestest::ExportAnswers());
  Json::Value params(Json::objectValue);
  params["path"] = root + "/site";
  for (auto _ : state) {
    const std::string result = BusCall(bus.Dispatcher(), project::kId, project::kExportProjectToFolder, params);
    // The reply must match this text exactly, trailing newline included; any other reply marks the
    // run as failed.
    if (result != "{\"success\":true}\n") state.SkipWithError("export failed");
  }
  boost::filesystem::remove_all(root);
}

void BM_ExportModular50Pages(benchmark::State& state) { Export(state, false); }
void BM_ExportFlat50Pages(benchmark::State& state) { Export(state, true); }

// Moves alternate: first the page at 0 to position 50, then the page at 49 back to 0, so each pair
// of iterations starts from the same 50-page list.
void BM_MovePageIn50PageTree(benchmark::State& state) {
  projecttest::TestBus bus;
  pagestest::ProjectStandIn project(bus);
  pagestest::NullPages pages(bus.Dispatcher());
  bus.Attach(multipage::kId, &pages);
  project.Model()["pages"] = FiftyPages();
  project.Model()["position"] = ParseJson("[0]");
  bool forward = true;
  for (auto _ : state) {
    bus.Send(multipage::kId, multipage::kMovePage,
             forward ? R"({"initial_pos":[0],"new_pos":[50]})" : R"({"initial_pos":[49],"new_pos":[0]})");
    forward = !forward;
  }
}

}  // namespace

BENCHMARK(BM_ExportModular50Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFlat50Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePageIn50PageTree)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
