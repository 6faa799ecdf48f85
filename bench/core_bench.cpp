#include <benchmark/benchmark.h>

#include "core/PackedTime.h"

static void BM_TicksElapsed(benchmark::State& state) {
  std::uint32_t t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TicksElapsed(t, t + 100, 50));
    ++t;
  }
}
BENCHMARK(BM_TicksElapsed);
