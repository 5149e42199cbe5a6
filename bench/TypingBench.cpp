// Typing in a large project: each edit the page sends (10101) is answered
// with the model's text, which the project receiver writes anew. Paired in
// one run, in turns first:
//   ours   the edit and its model write as the program does them now
//   trim   the same followed by malloc_trim(0), as every write of a model
//          text of 4 MB or more did before (1c82fab)
// on a project of <pages> pages of about 30 kB (800 pages: 24 MB of model
// text), on the program's heap thresholds (EngineMemory), and with
// <fragmented> = 1 on a heap left fragmented as hours of editing leave it:
// 200 MB of small blocks, freed in every other run of 64 kB. Counters: the
// medians of each side in ms, the median of the pairs' ratios (trim /
// ours), the trim alone, the model text's size and the heap's size.
#include "BenchReceivers.h"
#include "BenchFigures.h"

#include "buscodes/ProjectControllerCodes.h"
#include "text/JsonText.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// About 30 kB of page-like text.
std::string PageHtml(int seed) {
  static const char* words[] = {"<div class=\"qs-row\">", "<p>", "grid", "column", "layout", "</p>",
                                "page", "</div>", "responsive", "<h2>", "</h2>", "element"};
  std::mt19937 gen(static_cast<unsigned>(seed));
  std::string out;
  while (out.size() < 30 * 1024) {
    out += words[gen() % 12];
    out += ' ';
  }
  return out;
}

// Small blocks of 32 to 2048 bytes, 200 MB in all, those of every other
// run of 64 kB freed: the free memory lies in holes of many pages between
// blocks in use, where only a trim finds it, as a long session leaves it.
std::vector<std::unique_ptr<char[]>> FragmentHeap() {
  std::mt19937 gen(7);
  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<size_t> runs;  // the run of 64 kB each block lies in
  size_t total = 0;
  while (total < (200u << 20)) {
    const size_t size = 32 + gen() % 2017;
    blocks.emplace_back(new char[size]);
    blocks.back()[0] = 1;
    runs.push_back(total >> 16);
    total += size;
  }
  for (size_t i = 0; i < blocks.size(); ++i)
    if (runs[i] % 2 == 0) blocks[i].reset();
  return blocks;
}

double HeapMb() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.arena + heap.hblkhd) / (1 << 20);
}

void BM_TypingWrite(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const bool fragmented = state.range(1) == 1;
  // The program's thresholds (EngineMemory::bound).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  const double loadBefore = LoadAverage();
  benchreceivers::ProjectDesk desk;
  {
    Json::Value set(Json::objectValue);
    Json::Value& list = set["pages"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < pages; ++i) {
      Json::Value page(Json::objectValue);
      page["name"] = "page" + std::to_string(i);
      page["html"] = PageHtml(i);
      list.append(page);
    }
    std::string params = WriteJson(set);
    desk.dispatcher.Dispatch(project::kId, project::kSetProjectData, params, true);
  }
  const std::vector<std::unique_ptr<char[]>> kept = fragmented ? FragmentHeap() : decltype(kept)();
  std::string typed;
  size_t textBytes = 0;
  // One keystroke: the edit and the model text written for its reply.
  const auto keystroke = [&] {
    typed += 'a';
    std::string params = "{\"layout_name\":\"" + typed + "\"}";
    desk.dispatcher.Dispatch(project::kId, project::kSetProjectData, params);
    textBytes = params.size();
    benchmark::DoNotOptimize(params.data());
  };
  std::vector<double> ours, trim, trimAlone;
  for (auto _ : state) {
    double oursMs = 0, trimMs = 0;
    RunPairInTurn(
        ours.size(),
        [&] {
          const auto start = Clock::now();
          keystroke();
          oursMs = MsSince(start);
          return true;
        },
        [&] {
          const auto start = Clock::now();
          keystroke();
          const auto trimStart = Clock::now();
          if (textBytes >= (4u << 20)) malloc_trim(0);
          trimAlone.push_back(MsSince(trimStart));
          trimMs = MsSince(start);
          return true;
        });
    ours.push_back(oursMs);
    trim.push_back(trimMs);
    state.SetIterationTime(oursMs / 1000);
  }
  state.counters["ours_ms"] = Median(ours);
  state.counters["trim_ms"] = Median(trim);
  state.counters["trim_alone_ms"] = Median(trimAlone);
  state.counters["trim_alone_max_ms"] = *std::max_element(trimAlone.begin(), trimAlone.end());
  state.counters["ratio"] = MedianRatio(trim, ours);
  state.counters["ratio_q1"] = Quantile(PairRatios(trim, ours), 0.25);
  state.counters["ratio_q3"] = Quantile(PairRatios(trim, ours), 0.75);
  state.counters["text_mb"] = static_cast<double>(textBytes) / (1 << 20);
  state.counters["heap_mb"] = HeapMb();
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
  state.SetLabel("ours: an edit and its model write; trim: the same and malloc_trim(0) (1c82fab)");
}
BENCHMARK(BM_TypingWrite)
    ->Args({800, 0})
    ->Args({800, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
