// Cost of masking secrets in a traced payload, by payload size and by the
// kind of bytes it holds: the time must grow with the size alone (a run of
// letters after "://" and "@" once took the pattern library beyond its
// limit).
#include "text/Redact.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Payload(int kind, size_t size) {
  static const char* const units[] = {"abcdefghij", "@:/", "{\"pass\":\"", "\\\"", " \t\r\n"};
  const std::string prefix = kind == 2 ? "{\"password\":\"pw\",\"x\":\"" : "https://ann:pw@";
  std::string text = prefix;
  while (text.size() < size) text += units[kind];
  text.resize(size);
  return text;
}

void BM_RedactForTrace(benchmark::State& state) {
  const std::string text = Payload(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(RedactForTrace(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RedactForTrace)->ArgsProduct({{0, 1, 2, 3, 4}, {1 << 10, 1 << 15, 1 << 20}});

void BM_MaskUrlCredentials(benchmark::State& state) {
  const std::string text = Payload(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(MaskUrlCredentials(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MaskUrlCredentials)->ArgsProduct({{0, 1, 3}, {1 << 10, 1 << 20}});

}  // namespace

BENCHMARK_MAIN();
