// Microbenchmarks of the hot pieces of a run.
#include <benchmark/benchmark.h>

#include <string>

#include "scene_writer.h"

static void BM_ValueText(benchmark::State& state) {
  std::string text;
  float value = 12.3456f;
  for (auto _ : state) {
    text.clear();
    append_value_text(value, text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ValueText);

BENCHMARK_MAIN();
