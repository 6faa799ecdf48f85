#include <benchmark/benchmark.h>

#include "platform/Clock.h"

static void BM_MarketLocalTime(benchmark::State& state) {
  SYSTEMTIME st;
  for (auto _ : state) {
    GetLocalTime(&st);
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_MarketLocalTime);
