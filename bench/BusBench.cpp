// Cost of a dispatch with and without the logger attached (every dispatch
// builds two trace texts while debug lines are written), and of reading and
// writing a project model of about 1 MB, the largest text that regularly
// crosses the bus.
//   LoggerBelowLevel/0|1   the real logger receiver at its info level (debug
//                          lines dropped) against no logger, paired in one
//                          run on a small payload (0) and the model (1);
//                          "ratio" is with-logger time over without
//   ParseJsonModelDecimalComma  reading the model under a decimal-comma
//                          locale; "quick" says whether the fast path read it
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "core/DispatcherManager.h"
#include "text/JsonQuickReader.h"
#include "text/JsonText.h"
#include "core/LoggerController.h"
#include "tests/common/DecimalCommaLocale.h"
#include "core/MessageReceiver.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Reads each line as the logger receiver does, then drops it (a log level
// below debug).
class DroppingLogger : public MessageReceiver {
 public:
  explicit DroppingLogger(DispatcherManager* d) : MessageReceiver(d) {
    Register(logger::kLogDebug, [](const std::string& p) {
      benchmark::DoNotOptimize(ParseJson(p));
      return p;
    });
    Register(logger::kLogError, [](const std::string& p) { return p; });
  }
};

class Echo : public MessageReceiver {
 public:
  explicit Echo(DispatcherManager* d) : MessageReceiver(d) {
    Register(filesystem::kOpenURL, [](const std::string& p) {
      Json::Value v = ParseJson(p);
      v["done"] = true;
      return WriteJson(v);
    });
  }
};

std::string SmallParams() {
  return "{\"path\":\"/home/user/Documents/project.wvxp\",\"path_id\":" + std::to_string(filesystem::kWorkingFolder) +
         "}\n";
}

std::string ModelText(size_t targetBytes) {
  Json::Value model(Json::objectValue);
  model["layout_name"] = "Benchmark caf\xC3\xA9";
  model["framework"] = "quernstone";
  model["position"].append(0);
  // Every project model holds fractions.
  model["gutter"] = 16.0;
  model["max_columns"] = 12.5;
  // About targetBytes once written.
  Json::Value pages(Json::arrayValue);
  std::string html;
  for (int i = 0; i < 40; ++i)
    html += "<div class=\"row\"><div class=\"col span4\" data-id=\"e" + std::to_string(i) +
            "\"><p>Text \xE2\x80\x94 \"quoted\" &amp; more</p></div></div>\n";
  // Each page adds about 9 kB; count them once instead of rewriting the model.
  const size_t perPage = html.size() + html.size() / 8 + 600;
  for (size_t i = 0; i * perPage < targetBytes; ++i) {
    Json::Value page(Json::objectValue);
    page["name"] = "Page " + std::to_string(i);
    page["html"] = html;
    page["headerContent"] = "<meta name=\"x\" content=\"y\">";
    Json::Value children(Json::arrayValue);
    Json::Value child(Json::objectValue);
    child["name"] = "Child " + std::to_string(i);
    child["html"] = html.substr(0, 300);
    children.append(child);
    page["pages"] = children;
    model["pages"].append(page);
  }
  return WriteJson(model);
}

// Who hears the trace of each dispatch.
enum class Trace { NoLogger, Logger, LoggerTracingOff };

// Dispatches params to an echo receiver for as long as the benchmark runs.
void RunDispatch(benchmark::State& state, Trace trace, const std::string& params) {
  DispatcherManager d;
  Echo echo(&d);
  DroppingLogger logger(&d);
  d.Attach(filesystem::kId, &echo);
  if (trace != Trace::NoLogger) d.Attach(logger::kId, &logger);
  if (trace == Trace::LoggerTracingOff) d.SetTracing(false);
  for (auto _ : state) {
    std::string payload = params;
    d.Dispatch(filesystem::kId, filesystem::kOpenURL, payload);
    benchmark::DoNotOptimize(payload);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(params.size()));
}

void BM_DispatchWithoutLogger(benchmark::State& state) { RunDispatch(state, Trace::NoLogger, SmallParams()); }
BENCHMARK(BM_DispatchWithoutLogger);

void BM_DispatchWithLogger(benchmark::State& state) { RunDispatch(state, Trace::Logger, SmallParams()); }
BENCHMARK(BM_DispatchWithLogger);

// The password check of the trace runs on every traced text.
void BM_DispatchWithLoggerSecretPayload(benchmark::State& state) {
  RunDispatch(state, Trace::Logger, "{\"email\":\"a@b.c\",\"password\":\"secret\"}\n");
}
BENCHMARK(BM_DispatchWithLoggerSecretPayload);

void BM_DispatchModelWithLogger(benchmark::State& state) { RunDispatch(state, Trace::Logger, ModelText(1 << 20)); }
BENCHMARK(BM_DispatchModelWithLogger)->Unit(benchmark::kMillisecond);

// The logger's level drops debug lines and has told the bus so.
void BM_DispatchModelTracingOff(benchmark::State& state) {
  RunDispatch(state, Trace::LoggerTracingOff, ModelText(1 << 20));
}
BENCHMARK(BM_DispatchModelTracingOff)->Unit(benchmark::kMillisecond);

// Each iteration times a batch of dispatches without a logger, then the same
// batch with the logger receiver attached at the info level.
void BM_LoggerBelowLevel(benchmark::State& state) {
  const std::string params = state.range(0) ? ModelText(1 << 20) : SmallParams();
  const int batch = state.range(0) ? 5 : 2000;
  DispatcherManager bare;
  Echo bareEcho(&bare);
  bare.Attach(filesystem::kId, &bareEcho);
  DispatcherManager logged;
  Echo loggedEcho(&logged);
  logged.Attach(filesystem::kId, &loggedEcho);
  LoggerController logger(&logged);
  logged.Attach(logger::kId, &logger);
  std::string level = "{\"level\":" + std::to_string(logger::kLevelInfo) + "}";
  logged.Dispatch(logger::kId, logger::kSetLogLevel, level);

  auto run = [&](DispatcherManager& d) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) {
      std::string payload = params;
      d.Dispatch(filesystem::kId, filesystem::kOpenURL, payload);
      benchmark::DoNotOptimize(payload);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double without = 0, with = 0;
  for (auto _ : state) {
    without += run(bare);
    const double t = run(logged);
    with += t;
    state.SetIterationTime(t);  // one batch
  }
  state.counters["without_us"] = without * 1e6 / (batch * static_cast<double>(state.iterations()));
  state.counters["with_us"] = with * 1e6 / (batch * static_cast<double>(state.iterations()));
  state.counters["ratio"] = with / without;
  logged.Detach(logger::kId);
}
BENCHMARK(BM_LoggerBelowLevel)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParseJsonModel(benchmark::State& state) {
  const std::string model = ModelText(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ParseJson(model));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(model.size()));
}
BENCHMARK(BM_ParseJsonModel)->Unit(benchmark::kMillisecond);

// The JSON library's classic reader, which ParseJson used alone before its
// fast path, for comparison.
void BM_ParseJsonModelWithLibrary(benchmark::State& state) {
  const std::string model = ModelText(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ParseJsonWithLibrary(model));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(model.size()));
}
BENCHMARK(BM_ParseJsonModelWithLibrary)->Unit(benchmark::kMillisecond);

// The same under a decimal-comma numeric locale (as Qt sets it from a German
// environment): "quick" is 1 when the fast path read the model, 0 when it
// fell back to the library reader.
void BM_ParseJsonModelDecimalComma(benchmark::State& state) {
  const std::string model = ModelText(1 << 20);
  char folder[] = "/tmp/lp-buslocale-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no folder for the locale");
    return;
  }
  {
    DecimalCommaLocale comma(folder);
    if (!comma.active()) {
      state.SkipWithError("localedef could not make a decimal-comma locale");
    } else {
      Json::Value value;
      state.counters["quick"] = JsonQuickReader::Read(model.data(), model.data() + model.size(), value,
                                                      JsonQuickReader::Integers::AsClassicReader)
                                    ? 1
                                    : 0;
      for (auto _ : state) benchmark::DoNotOptimize(ParseJson(model));
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(model.size()));
    }
  }
  boost::system::error_code ec;
  boost::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ParseJsonModelDecimalComma)->Unit(benchmark::kMillisecond);

// A save's write request: the model text once more as one JSON string.
void BM_ParseJsonFileRequest(benchmark::State& state) {
  Json::Value request(Json::objectValue);
  request["path"] = "/tmp/project.json";
  request["content"] = ModelText(1 << 20);
  const std::string text = WriteJson(request);
  for (auto _ : state) benchmark::DoNotOptimize(ParseJson(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseJsonFileRequest)->Unit(benchmark::kMillisecond);

void BM_WriteJsonModel(benchmark::State& state) {
  const std::string model = ModelText(1 << 20);
  const Json::Value value = ParseJson(model);
  for (auto _ : state) benchmark::DoNotOptimize(WriteJson(value));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(model.size()));
}
BENCHMARK(BM_WriteJsonModel)->Unit(benchmark::kMillisecond);

// The JSON library's own writer, for comparison with WriteJson.
void BM_WriteJsonModelWithLibrary(benchmark::State& state) {
  const std::string model = ModelText(1 << 20);
  const Json::Value value = ParseJson(model);
  for (auto _ : state) benchmark::DoNotOptimize(WriteJsonWithLibrary(value));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(model.size()));
}
BENCHMARK(BM_WriteJsonModelWithLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The logger writes its file below the home: keep it away from the real one.
  char tmpl[] = "/tmp/lp-busbench-XXXXXX";
  const char* home = mkdtemp(tmpl);
  if (home) {
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (std::string(home) + "/Documents").c_str(), 1);
  }
  {
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  if (home) {
    boost::system::error_code ec;
    boost::filesystem::remove_all(home, ec);
  }
  return 0;
}
