// Date stepping over a long run of days: the bar loaders step dates this way
// when they gather day bars into weeks, months and quarters.
#include <benchmark/benchmark.h>

#include "core/PackedTime.h"

namespace {

constexpr PackedTime kStart = MakePackedTime(1990, 1, 1, 9, 30);
// 100 * 365 days plus 25 leap days, 1992 to 2088 with 2000 among them, so the walk ends on 1
// January 2090.
constexpr int kDays = 36525;  // one century

void BM_NextDay(benchmark::State& state) {
  for (auto _ : state) {
    // Starting again from kStart makes each pass cross the same month ends and leap days.
    PackedTime t = kStart;
    for (int i = 0; i < kDays; ++i) NextDay(&t);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_NextDay);

void BM_PrevDay(benchmark::State& state) {
  // The end date is found by stepping forward before timing, so PrevDay walks back over the days
  // BM_NextDay covers.
  PackedTime end = kStart;
  for (int i = 0; i < kDays; ++i) NextDay(&end);
  for (auto _ : state) {
    PackedTime t = end;
    for (int i = 0; i < kDays; ++i) PrevDay(&t);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_PrevDay);

void BM_PackedDayOfWeek(benchmark::State& state) {
  for (auto _ : state) {
    PackedTime t = kStart;
    // Summing the results keeps the calls from being optimised away. The time also includes one
    // NextDayValue per day.
    int sum = 0;
    for (int i = 0; i < kDays; ++i) {
      sum += PackedDayOfWeek(t);
      t = NextDayValue(t);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_PackedDayOfWeek);

void BM_SameWeek(benchmark::State& state) {
  for (auto _ : state) {
    PackedTime t = kStart;
    int weeks = 0;
    for (int i = 0; i < kDays; ++i) {
      // The next date is kept and becomes t, so each day is stepped once though SameWeek needs two
      // dates.
      const PackedTime next = NextDayValue(t);
      weeks += !SameWeek(t, next);
      t = next;
    }
    benchmark::DoNotOptimize(weeks);
  }
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_SameWeek);

void BM_TicksElapsed(benchmark::State& state) {
  std::uint32_t t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TicksElapsed(t, t + 100, 50));
    // Unsigned arithmetic wraps to 0 after 2^32 - 1, so a long run stays well defined.
    ++t;
  }
}
BENCHMARK(BM_TicksElapsed);

}  // namespace
