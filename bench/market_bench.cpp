// Market data: start-up market load, bar loading with aggregation, and the
// multi-day trend file. Files are written once per benchmark into a
// temporary install tree.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "core/PackedTime.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"

namespace {

using fixtures::Packed;

// Gives each benchmark below its own install tree and puts back the process-wide state they share:
// the settings, the loaded markets and the bar buffer. A benchmark first builds this, then writes
// market and data files under the tree, calls InitMarkets to load them, and times the market calls
// in its loop. Since the markets are global, only one BenchTree can be alive at a time.
struct BenchTree {
  BenchTree() {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().currentTime = Packed(2013, 8, 9, 2, 0);
  }
  ~BenchTree() {
    // The destructor body runs before the member tree is destroyed, so the quote files saved here
    // still have folders to go to.
    TDataIO::DeleteMarkets();
    FreeBarBuffer();
  }
  std::string data(const std::string& rel) const { return tree.path("data/" + rel); }
  fixtures::TempInstallTree tree;
};

// Describes market i in folder "m<i>"; number 0 gets type 1 and the others type 2. Sessions are
// minutes of the day: {570, 690} is 9:30 to 11:30. Class B trades past midnight, so its night is
// split into {1260, 1440} and {0, 150}, 21:00 to 24:00 and 0:00 to 2:30.
fixtures::MarketDesc Market(int i, int capacity) {
  fixtures::MarketDesc m;
  m.number = i;
  m.type = i == 0 ? 1 : 2;
  m.folder = "m" + std::to_string(i);
  m.ext = "x";
  m.capacity = capacity;
  m.classes = {fixtures::ClassDesc{"A", false, {{570, 690}, {780, 900}}, 540, 915},
               fixtures::ClassDesc{"B", false, {{1260, 1440}, {0, 150}, {540, 690}, {780, 900}}, 1200, 915}};
  return m;
}

void BM_InitMarketsOffline(benchmark::State& state) {
  BenchTree b;
  std::vector<fixtures::MarketDesc> markets;
  for (int i = 0; i < 10; ++i) {
    markets.push_back(Market(i, 5000));
    std::vector<fixtures::NameDesc> names;
    // k % 2 deals the names out in turn, giving each of the two classes 2500 of the market's 5000.
    for (int k = 0; k < 5000; ++k) names.push_back({i, k % 2, "C" + std::to_string(k), "N", 100, 10, 2, k});
    fixtures::WriteNameTable(b.data(markets.back().folder + "/nametbl.x"), names);
  }
  fixtures::WriteMkinfo(b.tree.path("cfg/mkinfo.cfg"), markets);
  for (auto _ : state) {
    state.PauseTiming();
    TDataIO::DeleteMarkets();  // saves the quote files, which the next load reads as offline quotes
    state.ResumeTiming();
    if (!TDataIO::InitMarkets(false, 0)) state.SkipWithError("InitMarkets failed");
  }
}
BENCHMARK(BM_InitMarketsOffline)->Unit(benchmark::kMillisecond);

// The same without quote snapshots (the first offline start): tables only.
void BM_InitMarketsNoSnapshots(benchmark::State& state) {
  BenchTree b;
  std::vector<fixtures::MarketDesc> markets;
  for (int i = 0; i < 10; ++i) {
    markets.push_back(Market(i, 5000));
    std::vector<fixtures::NameDesc> names;
    for (int k = 0; k < 5000; ++k) names.push_back({i, k % 2, "C" + std::to_string(k), "N", 100, 10, 2, k});
    fixtures::WriteNameTable(b.data(markets.back().folder + "/nametbl.x"), names);
  }
  fixtures::WriteMkinfo(b.tree.path("cfg/mkinfo.cfg"), markets);
  for (auto _ : state) {
    state.PauseTiming();
    TDataIO::DeleteMarkets();
    // Has to follow DeleteMarkets, which would write the quote files again if they were removed
    // first. Removing a file that does not exist is no error, so the first pass needs no special
    // case.
    for (const auto& m : markets) {
      std::filesystem::remove(b.data(m.folder + "/real.x"));
      std::filesystem::remove(b.data(m.folder + "/Finance.x"));
    }
    state.ResumeTiming();
    if (!TDataIO::InitMarkets(false, 0)) state.SkipWithError("InitMarkets failed");
  }
}
BENCHMARK(BM_InitMarketsNoSnapshots)->Unit(benchmark::kMillisecond);

// What a (re)connection does to each market before the quotes flow again:
// every class's quotes cleared and the quote file written, for a market of
// 7168 instruments in two classes.
void BM_ClearMarketQuotesAtReconnection(benchmark::State& state) {
  BenchTree b;
  // Described as number 1 to get type 2, but it is the only market in the file, so it loads at
  // index 0. That is why the names carry 0 and Market(0) fetches it.
  const fixtures::MarketDesc market = Market(1, 7168);
  std::vector<fixtures::NameDesc> names;
  for (int k = 0; k < 7168; ++k) names.push_back({0, k % 2, "C" + std::to_string(k), "N", 100, 10, 2, k});
  fixtures::WriteNameTable(b.data(market.folder + "/nametbl.x"), names);
  fixtures::WriteMkinfo(b.tree.path("cfg/mkinfo.cfg"), {market});
  if (!TDataIO::InitMarkets(false, 0)) state.SkipWithError("InitMarkets failed");
  TMarketData* m = TDataIO::Market(0);
  for (auto _ : state) m->ClearAllQuotes();
}
BENCHMARK(BM_ClearMarketQuotesAtReconnection)->Unit(benchmark::kMillisecond);

// Futures market 2 with one instrument "CU" whose bar and trend files the benchmarks write
// (markets 0 and 1 would make class 0 an index class).
void BuildOne(BenchTree& b) {
  fixtures::WriteMkinfo(b.tree.path("cfg/mkinfo.cfg"), {Market(0, 10), Market(1, 10), Market(2, 10)});
  for (int i = 0; i < 3; ++i)
    fixtures::WriteNameTable(b.data("m" + std::to_string(i) + "/nametbl.x"), {{i, 0, "CU", "C"}});
  TDataIO::InitMarkets(true, 0);
}

void BM_LoadCycleBars_DayToWeek(benchmark::State& state) {
  BenchTree b;
  std::vector<fixtures::BarDesc> bars;
  std::uint32_t t = Packed(1970, 1, 1);
  // The bars fall on 15,000 successive calendar days, weekends included, and end early in 2011,
  // before the current time set in BenchTree.
  for (int i = 0; i < 15000; ++i, NextDay(&t)) bars.push_back({t, 100u + i % 50, 100, 160, 90, 10, 5000});
  fixtures::WriteBars(b.data("m2/day/CU.da1"), bars);
  BuildOne(b);
  int wanted = 15000 + TDataIO::Market(2)->LongestDay() + 17;
  std::vector<KLineBar> buffer;
  for (auto _ : state) {
    int count = 0, complete = 0;
    TDataIO::LoadCycleBars(buffer, 2, "CU", &count, 9, 1, wanted, 0, 0, &complete);
    // 15,000 days make about 15,000 / 7 = 2143 weeks, so fewer than 2000 bars means that part of
    // the file was not read or gathered.
    if (count < 2000) state.SkipWithError("too few week bars");
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_LoadCycleBars_DayToWeek)->Unit(benchmark::kMicrosecond);

// Makes 48 bars a day, stamped from minute 575 (9:35) to 575 + 47 * 5 = 810 (13:30), without a
// midday break. 15,000 bars fill 312 days and leave 24 bars for the 313th; the exact counts
// checked by the benchmarks below depend on this.
std::vector<fixtures::BarDesc> FiveMinuteBars() {
  std::vector<fixtures::BarDesc> bars;
  std::uint32_t day = Packed(2000, 1, 1);
  while (bars.size() < 15000) {
    for (int slot = 0; slot < 48 && bars.size() < 15000; ++slot) {
      int minute = 575 + slot * 5;
      // The low six bits hold the minute and the hour sits above them: 575 gives hour 9 and minute
      // 35, so 9 * 64 + 35 = 611 is or-ed into the day, whose time bits must be zero.
      bars.push_back({day | (std::uint32_t(minute / 60) << 6) | std::uint32_t(minute % 60), 100, 100, 120, 80, 3, 900});
    }
    NextDay(&day);
  }
  return bars;
}

// 15,000 five-minute bars read and gathered into 60-minute bars (groups of 12 within a day).
void BM_LoadFiveMinuteBarsInto60(benchmark::State& state) {
  BenchTree b;
  fixtures::WriteBars(b.data("m2/min/CU.mi1"), FiveMinuteBars());
  BuildOne(b);
  TMarketData* m = TDataIO::Market(2);
  std::vector<KLineBar> source(15100), target(15100);
  for (auto _ : state) {
    int read = 0, count = 0;
    m->LoadBarsInto(source.data(), static_cast<int>(source.size()), "CU", &read, 4, 0);
    TDataIO::AggregateMinuteBars(3, 12, source.data(), read, target.data(), static_cast<int>(target.size()), &count, 2);
    // Each full day gives 48 / 12 = 4 bars and the last half day 2: 312 * 4 + 2 = 1250.
    if (count != 1250) state.SkipWithError("unexpected 60-minute bar count");
  }
}
BENCHMARK(BM_LoadFiveMinuteBarsInto60)->Unit(benchmark::kMicrosecond);

// The same file through the chart's path: 30-minute bars from the 5-minute file.
void BM_LoadCycleBars_FiveTo30(benchmark::State& state) {
  BenchTree b;
  fixtures::WriteBars(b.data("m2/min/CU.mi1"), FiveMinuteBars());
  BuildOne(b);
  int wanted = 15000 + TDataIO::Market(2)->LongestDay() / 5 + 1 + TDataIO::Market(2)->LongestDay() + 16;
  std::vector<KLineBar> buffer;
  for (auto _ : state) {
    int count = 0, complete = 0;
    TDataIO::LoadCycleBars(buffer, 2, "CU", &count, 6, 1, wanted, 0, 0, &complete);
    // Groups of six give 8 bars a full day and 4 for the last half day: 312 * 8 + 4 = 2500.
    if (count != 2500) state.SkipWithError("unexpected 30-minute bar count");
  }
}
BENCHMARK(BM_LoadCycleBars_FiveTo30)->Unit(benchmark::kMicrosecond);

// Builds successive calendar days from 2 January 2012, oldest first. Each has 241 records, the
// same number the callers pass to WriteMultiDayTrend, so the two must be changed together.
std::vector<fixtures::TrendDayDesc> TrendDays(int days) {
  std::vector<fixtures::TrendDayDesc> out;
  std::uint32_t d = Packed(2012, 1, 2);
  for (int i = 0; i < days; ++i, NextDay(&d)) {
    fixtures::TrendDayDesc day{d, 0, {}};
    for (int k = 0; k < 241; ++k) day.records.push_back({3000u + k, 1, 100, 0});
    out.push_back(day);
  }
  return out;
}

void BM_ReadTrendDay_250Days(benchmark::State& state) {
  BenchTree b;
  BuildOne(b);
  auto days = TrendDays(250);
  fixtures::WriteMultiDayTrend(b.data("m2/trend/CU.ot3"), 241, false, days);
  std::vector<TrendDayRecord> buffer;
  // A day from the middle of the file, with 137 older blocks before it, so that it is neither the
  // first nor the last one found.
  std::uint32_t want = days[137].date;
  for (auto _ : state) {
    int count = 0;
    std::uint32_t extra = 0;
    if (!TDataIO::Market(2)->ReadTrendDay(0, want, buffer, &count, &extra)) state.SkipWithError("day not found");
  }
}
BENCHMARK(BM_ReadTrendDay_250Days)->Unit(benchmark::kMicrosecond);

// Worst case: a day older than all 250 moves every block up.
void BM_MergeTrendDay_250DaysInsertFirst(benchmark::State& state) {
  BenchTree b;
  BuildOne(b);
  auto days = TrendDays(250);
  std::string multi = b.data("m2/trend/CU.ot3");
  std::uint32_t first = Packed(2011, 6, 1);
  fixtures::TrendDayDesc day{first, 0, days[0].records};
  // The single-day file carries the packed date in decimal in its name, and MergeTrendDay is given
  // the same number. It is written only once, so every pass relies on the merge leaving it in
  // place.
  fixtures::WriteDayTrend(b.data("m2/trend/CU" + std::to_string(first) + ".ot3"), false, day);
  for (auto _ : state) {
    state.PauseTiming();
    // Each merge leaves the added day in the file, so the 250-day file is put back before the next
    // pass; otherwise later passes would find the day already there and no longer measure an
    // insertion. The rewrite is kept out of the timing.
    fixtures::WriteMultiDayTrend(multi, 241, false, days);
    state.ResumeTiming();
    if (!TDataIO::Market(2)->MergeTrendDay(0, first)) state.SkipWithError("merge failed");
  }
}
BENCHMARK(BM_MergeTrendDay_250DaysInsertFirst)->Unit(benchmark::kMicrosecond);

// The everyday case: a downloaded day replacing the newest block in place.
void BM_MergeTrendDay_250DaysReplaceLast(benchmark::State& state) {
  BenchTree b;
  BuildOne(b);
  auto days = TrendDays(250);
  fixtures::WriteMultiDayTrend(b.data("m2/trend/CU.ot3"), 241, false, days);
  std::uint32_t last = days.back().date;
  fixtures::WriteDayTrend(b.data("m2/trend/CU" + std::to_string(last) + ".ot3"), false, days.back());
  // Nothing is restored between passes: the day file holds the same records as the block it
  // replaces, so the file keeps its 250 days and each pass repeats the same work.
  for (auto _ : state) {
    if (!TDataIO::Market(2)->MergeTrendDay(0, last)) state.SkipWithError("merge failed");
  }
}
BENCHMARK(BM_MergeTrendDay_250DaysReplaceLast)->Unit(benchmark::kMicrosecond);

}  // namespace
