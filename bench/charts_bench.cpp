// Intraday chart models: one render's data work of the minute chart (the live
// day loaded with its overlays, then the common layout of every day) for 1 and
// 10 days of 1,441 minutes with 0 and 7 overlays; the tick chart's layout for
// 10k, 100k and 300k deals; the price distribution of 100k deals over 1,000
// prices. Anchors: a bare loop that maps each minute's price to a height (the
// least a layout can do), and the distribution with the bars searched one by
// one from the lowest price. Heap allocations are counted process-wide.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HeapCounter.h"
#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "charts/DistributePrice.h"
#include "charts/MultiTrend.h"
#include "charts/TickChart.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"

namespace {

using fixtures::Packed;

// Both ends of the session {0, 1440} count, so a full day has 1440 - 0 + 1 = 1441 records.
constexpr int kMinutes = 1441;
constexpr RECT kChart = {0, 0, 1920, 1080};

// Writes two markets into a temporary install tree and loads them into the process-wide tables.
// Settings and markets are shared state, so two instances must not be alive at once, and a caller
// has to check ok before it loads a chart.
struct ChartTree {
  ChartTree() {
    // Starts from default settings, so nothing set by an earlier benchmark carries over into this
    // one.
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().currentTime = Packed(2026, 12, 15, 2, 0);
    LoadHolidays();
    fixtures::MarketDesc own;
    own.type = 2;
    own.folder = "f";
    own.ext = "x";
    own.classes = {fixtures::ClassDesc{"A", false, {{0, 1440}}, 0, 1440}};
    fixtures::MarketDesc abroad;
    abroad.type = 7;
    abroad.hourOffset = 0;
    abroad.folder = "g";
    abroad.ext = "y";
    // The session {60, 600} has 600 - 60 + 1 = 541 minutes, the length of abroad_ built below.
    abroad.classes = {fixtures::ClassDesc{"L", false, {{60, 600}}, 0, 700}};
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {own, abroad});
    fixtures::WriteNameTable(tree.path("data/f/nametbl.x"), {{0, 0, "CU", "C", 100, 1, 2, 0}});
    std::vector<fixtures::NameDesc> names;
    // Seven instruments, L0 to L6, one for each slot of the largest overlay run.
    for (int i = 0; i < 7; ++i) names.push_back({1, 0, "L" + std::to_string(i), "L", 100, 1, 2, i});
    fixtures::WriteNameTable(tree.path("data/g/nametbl.y"), names);
    // A result other than 1 ends the constructor early: the quotes stay untouched and both minute
    // vectors stay empty.
    ok = TDataIO::InitMarkets(true, 0) == 1;
    if (!ok) return;
    STKREAL& q = TDataIO::Market(0)->Quotes()[0];
    // The quote range 348000 to 352000 encloses the day's generated prices, which run from 350000
    // to 351999.
    q.last = q.prevSettle = q.prevClose = 350000;
    q.high = 352000;
    q.low = 348000;
    for (int i = 0; i < 7; ++i) TDataIO::Market(1)->Quotes()[i].last = 70000;
    own_ = Walk(kMinutes, 350000);
    abroad_ = Walk(541, 70000);
  }
  // The body runs before the members are destroyed, so the markets are deleted while the temporary
  // tree still exists.
  ~ChartTree() {
    TDataIO::DeleteMarkets();
    Settings() = UtilSettings{};
  }

  // Fixed-seed generator, so each run sees the same minutes. Despite the name, a price does not
  // depend on the one before it: it is base plus 0 to 1999. With base 350000 the first x is
  // 3429651764, which gives price 350332, volume 28 and amount 50235.
  static std::vector<MinuteRecord> Walk(int n, std::uint32_t base) {
    std::vector<MinuteRecord> out(n);
    std::uint32_t x = 7;
    float volume = 0;
    for (int i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      out[i] = MinuteRecord{};
      out[i].price = base + (x >> 16) % 2000;
      // Volume is a running total that grows by 1 to 50 a minute. After 1,441 minutes it is at
      // most 72,050, which a float still holds exactly.
      volume += 1 + (x >> 8) % 50;
      out[i].volume = volume;
      out[i].amount = 50000 + (x >> 4) % 300;
    }
    return out;
  }

  fixtures::TempInstallTree tree;
  bool ok = false;
  std::vector<MinuteRecord> own_, abroad_;
};

ChartViewAttr Attr() {
  ChartViewAttr a;
  a.instrument = STKPTR(0, 0, 0);
  return a;
}

// One render's data work: the live day and its overlays reloaded, every day laid out.
void Render(CMultiTrend& trend, const ChartTree& t, int overlays, const ChartViewAttr& attr) {
  // Drops the overlays of the previous render, so repeated renders do the same work instead of
  // building on each other.
  trend.ClearOverlays();
  trend.LoadToday(t.own_.data(), kMinutes, attr);
  for (int j = 0; j < overlays; ++j) {
    // j is both the instrument's index and the overlay slot, so the overlays are different
    // instruments that share one set of minutes.
    trend.LoadOverlay(t.abroad_.data(), static_cast<int>(t.abroad_.size()), STKPTR(1, 0, j), j);
  }
  trend.Layout(attr, 60, 50, 18, 30, 16);
}

// The live day counts as one of the days: for 10 days, nine history days are added once before
// timing, and each render then reloads the live day and lays out all ten.
void BM_MinuteLayout(benchmark::State& state) {
  ChartTree t;
  if (!t.ok) {
    // The error has to be reported before the timing loop starts, and the return keeps the charts
    // from using tables that did not load.
    state.SkipWithError("market tables");
    return;
  }
  const int days = static_cast<int>(state.range(0));
  const int overlays = static_cast<int>(state.range(1));
  const ChartViewAttr attr = Attr();
  CMultiTrend trend;
  trend.SetRect(kChart);
  for (int d = 1; d < days; ++d) trend.AddHistoryDay(t.own_.data(), kMinutes, attr);
  Render(trend, t, overlays, attr);  // the first layout allocates the curves
  // Read after the warm-up render, so the counter shows what a repeated render allocates and not
  // the first sizing.
  const std::size_t before = BenchHeapAllocations();
  std::size_t renders = 0;
  for (auto _ : state) {
    Render(trend, t, overlays, attr);
    benchmark::DoNotOptimize(trend.GetDay(0)->GetPriceCurve());
    ++renders;
  }
  state.counters["allocs_per_render"] =
      renders ? static_cast<double>(BenchHeapAllocations() - before) / static_cast<double>(renders) : 0;
  // Items are minutes of the chart's own days, 14,410 a render for 10 days. Overlay minutes are
  // not in this number, so compare items per second between runs with the same overlay count.
  state.SetItemsProcessed(static_cast<std::int64_t>(renders) * days * kMinutes);
}
BENCHMARK(BM_MinuteLayout)
    ->ArgNames({"days", "overlays"})
    ->Args({1, 0})
    ->Args({1, 7})
    ->Args({10, 0})
    ->Args({10, 7})
    ->Unit(benchmark::kMicrosecond);

// Anchor: copy a day's minutes and map each price linearly to a height.
void BM_MinuteAnchorLoop(benchmark::State& state) {
  // Walk is static and needs no market tables, so the anchor builds no ChartTree.
  const std::vector<MinuteRecord> source = ChartTree::Walk(kMinutes, 350000);
  std::vector<MinuteRecord> copy(kMinutes);
  std::vector<int> ys(kMinutes);
  for (auto _ : state) {
    std::copy(source.begin(), source.end(), copy.begin());
    // Maps 348000 to height 700 and 352000 to 0. The first price, 350332, gives 2332 * 700 / 4000
    // = 408 after truncation, so y is 292.
    for (int i = 0; i < kMinutes; ++i) ys[i] = 700 - static_cast<int>((copy[i].price - 348000) * 700LL / 4000);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * kMinutes);
}
BENCHMARK(BM_MinuteAnchorLoop)->Unit(benchmark::kMicrosecond);

// Same fixed-seed method as Walk. Prices run from 349500 to 349500 + levels - 1, so levels must be
// above zero and also caps the number of distinct prices. Volume is 1 to 20 and direction 0 to 2.
std::vector<STKTICK> Deals(int n, int levels) {
  std::vector<STKTICK> out(n);
  std::uint32_t x = 11;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = STKTICK{};
    out[i].price = 349500 + (x >> 16) % levels;
    out[i].volume = 1 + (x >> 8) % 20;
    out[i].amount = 50000 + (x >> 4) % 40;
    out[i].direction = (x >> 12) % 3;
  }
  return out;
}

void BM_TickLayout(benchmark::State& state) {
  ChartTree t;
  if (!t.ok) {
    state.SkipWithError("market tables");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const std::vector<STKTICK> deals = Deals(n, 1000);
  const ChartViewAttr attr = Attr();
  _Tick tick;
  tick.ShowAverage = 1;
  tick.SetLayout(kChart, 60, 50, 18, 16);
  // One untimed load and layout comes before the allocation count is read, which leaves the first
  // sizing of the arrays out of allocs_per_layout.
  tick.LoadTicks(deals.data(), n, attr);
  tick.Layout(attr);
  const std::size_t before = BenchHeapAllocations();
  for (auto _ : state) {
    tick.LoadTicks(deals.data(), n, attr);
    tick.Layout(attr);
    benchmark::DoNotOptimize(tick.GetPriceCurve());
  }
  // The lower bound of 1 keeps the division valid when no iteration ran.
  state.counters["allocs_per_layout"] = static_cast<double>(BenchHeapAllocations() - before) /
                                        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TickLayout)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMicrosecond);

void BM_PriceDistribution(benchmark::State& state) {
  ChartTree t;
  if (!t.ok) {
    state.SkipWithError("market tables");
    return;
  }
  const std::vector<STKTICK> deals = Deals(100000, 1000);
  const ChartViewAttr attr = Attr();
  // One object serves all iterations, so each pass after the first loads over the result of the
  // one before.
  CDistributePrice dist;
  for (auto _ : state) {
    dist.LoadTicks(deals.data(), static_cast<int>(deals.size()), attr);
    dist.Compute(attr);
    benchmark::DoNotOptimize(dist.Bars.data());
  }
  state.counters["bars"] = static_cast<double>(dist.Bars.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(deals.size()));
}
BENCHMARK(BM_PriceDistribution)->Unit(benchmark::kMillisecond);

// Anchor: the same bars found by walking the list from the lowest price up.
void BM_PriceDistributionLinearAnchor(benchmark::State& state) {
  // Same arguments and seed as BM_PriceDistribution, so both time the same deals.
  const std::vector<STKTICK> deals = Deals(100000, 1000);
  std::vector<PriceBar> bars;
  for (auto _ : state) {
    // clear keeps the capacity, so passes after the first need not grow the vector again.
    bars.clear();
    for (const STKTICK& d : deals) {
      // Bars are kept from highest to lowest price, so the search starts at the end. For bars 103,
      // 101 and a deal at 102 it passes 101, stops at 103 with i = 0, and the new bar goes to
      // index 1. With no bars, i is -1 and the insert goes to index 0.
      int i = static_cast<int>(bars.size()) - 1;
      while (i >= 0 && bars[i].price < d.price) --i;
      if (i >= 0 && bars[i].price == d.price) {
        (d.direction ? bars[i].sellerVolume : bars[i].buyerVolume) += static_cast<std::uint32_t>(d.volume);
      } else {
        bars.insert(bars.begin() + (i + 1), PriceBar{d.price, 0, 0, 1});
      }
    }
    benchmark::DoNotOptimize(bars.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(deals.size()));
}
BENCHMARK(BM_PriceDistributionLinearAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
