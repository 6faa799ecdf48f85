// The K-line model: one live tick of the chart's bar agent through the load
// (newest bars copied and adjusted), the time axis and the recompute, on a
// chart of 15,000 day bars with 6 panes, 8 overlaid instruments and 30
// ex-rights events, each stage apart and the whole. The anchor is the
// complete load and recompute the same chart does on a reload. Then the time
// axis of 8 overlays with interleaved times against std::merge of the lists.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "core/PackedTime.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndexManager.h"
#include "kline/KLineModel.h"
#include "kline/KLineSettings.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"

namespace {

using fixtures::Packed;

constexpr int kBars = 15000;
constexpr int kOverlays = 8;
constexpr int kEvents = 30;

class NoHost : public IKLineHost {
 public:
  void RenderAndRefresh() override {}
  void PostResubscribe() override {}
};

void Define(CVxIndexGroup* g, const char* name, const char* formula, std::uint32_t flags) {
  auto d = std::make_unique<CVxIndex>();
  CompileFormula(d.get(), formula, true);
  std::strncpy(d->name, name, sizeof d->name - 1);
  d->flags |= flags;
  g->AddIndex(std::move(d));
}

struct ChartTree {
  ChartTree() {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().currentTime = Packed(2013, 8, 9, 6, 59);
    std::filesystem::create_directories(tree.path("user"));
    LoadHolidays();
    fixtures::MarketDesc m;
    m.type = 1;
    m.folder = "s";
    m.ext = "x";
    m.capacity = kOverlays + 1;
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i <= kOverlays; ++i) names.push_back({0, 0, "S" + std::to_string(i), "N", 100, 1, 2, i});
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {m});
    fixtures::WriteNameTable(tree.path("data/s/nametbl.x"), names);
    std::vector<fixtures::BarDesc> days;
    std::uint32_t d = Packed(1970, 1, 1);
    for (int i = 0; i < kBars; ++i, d = NextDayValue(d)) {
      const std::uint32_t p = 100000 + static_cast<std::uint32_t>(i % 500) * 10;
      days.push_back({d, p, p - 20, p + 50, p - 60, 1000, 5e6f});
      dates.push_back(d);
    }
    fixtures::WriteBars(tree.path("data/s/day/S0.da1"), days);
    for (int i = 1; i <= kOverlays; ++i)
      std::filesystem::create_symlink(tree.path("data/s/day/S0.da1"),
                                      tree.path("data/s/day/S" + std::to_string(i) + ".da1"));
    if (TDataIO::InitMarkets(true, 0) != 1) return;
    IndexManager().Clear();
    auto g = std::make_unique<CVxIndexGroup>("G");
    Define(g.get(), "K", "C;", kIndexPaneMain);
    Define(g.get(), "MA", "MA1:MA(C,5);MA2:MA(C,10);MA3:MA(C,20);", kIndexPaneOverlay);
    Define(g.get(), "VOL", "VOL;MA(VOL,5);", kIndexPaneSub);
    Define(g.get(), "MACD", "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);", kIndexPaneSub);
    Define(g.get(), "RSI", "LC:=REF(C,1);SMA(MAX(C-LC,0),6,1)/SMA(ABS(C-LC),6,1)*100;", kIndexPaneSub);
    Define(g.get(), "KDJ", "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);", kIndexPaneSub);
    Define(g.get(), "OBV", "SUM(IF(C>REF(C,1),VOL,IF(C<REF(C,1),-VOL,0)),0);", kIndexPaneSub);
    IndexManager().AddGroup(std::move(g));
    KLineSettingsRef() = KLineSettings{};

    KLineViewState v;
    v.instrument = STKPTR(0, 0, 0).Value();
    v.period = 8;
    KLinePaneState panes;
    panes.paneCount = 6;
    const char* names6[] = {"K", "VOL", "MACD", "RSI", "KDJ", "OBV"};
    for (int i = 0; i < 6; ++i) std::strcpy(panes.paneNames[i], names6[i]);
    chart = std::make_unique<KLineModel>(v, panes, 1, &host);
    chart->ChartRect = RECT{0, 0, 1600, 900};
    chart->SubscribeChartData(0, true);
    for (int i = 1; i <= kOverlays; ++i) chart->AddOverlay(STKPTR(0, 0, static_cast<std::uint16_t>(i)), true, false);
    for (int k = 0; k < kEvents; ++k)
      chart->Weights.push_back(
          WeightRecord{dates[static_cast<std::size_t>(k * (kBars / kEvents) + 7)], 1000, 0, 0, 30});
    chart->Adjust = ExRightsMode::kForward;
    // The agents keep a day's room below MaxDataRecords.
    if (!chart->LoadBars(false, true, kHistoryNone) || chart->BarCount < kBars - 1000 ||
        chart->OverlayCount() != kOverlays)
      return;
    chart->RecomputeIndicators(nullptr, false);
    ok = true;
  }
  ~ChartTree() {
    chart.reset();
    CDataAgent::ReleaseAll();
    TDataIO::DeleteMarkets();
    IndexManager().Clear();
    FreeBarBuffer();
  }
  // The agent's newest bar moves, as a pushed quote moves it.
  void Tick() {
    CDataAgent* a = CDataAgent::At(chart->BarAgent);
    auto* bars = static_cast<KLineBar*>(a->data);
    KLineBar& last = bars[a->count - 1];
    last.close = last.close == 104990 ? 104991 : 104990;
    last.volume += 1;
  }

  fixtures::TempInstallTree tree;
  std::vector<std::uint32_t> dates;
  NoHost host;
  std::unique_ptr<KLineModel> chart;
  bool ok = false;
};

ChartTree& Tree() {
  static ChartTree t;
  return t;
}

#define KLINE_SETUP()                                     \
  ChartTree& t = Tree();                                  \
  if (!t.ok) return state.SkipWithError("set-up failed"); \
  KLineModel& c = *t.chart;                               \
  const STKPTR own = c.Stock();                           \
  (void)own

// The whole live tick: OnBarData as the agent's message runs it.
void BM_LiveTick_Whole(benchmark::State& state) {
  KLINE_SETUP();
  for (auto _ : state) {
    t.Tick();
    c.OnBarData(c.BarAgent, 0);
  }
  c.OnSecondTick();
}
BENCHMARK(BM_LiveTick_Whole)->Unit(benchmark::kMicrosecond);

// Stage: the newest bars copied and adjusted, the axis appended (LoadBars, live).
void BM_LiveTick_Load(benchmark::State& state) {
  KLINE_SETUP();
  for (auto _ : state) {
    t.Tick();
    c.LoadBars(false, false, kHistoryNone, true);
  }
}
BENCHMARK(BM_LiveTick_Load)->Unit(benchmark::kMicrosecond);

// Stage: the forward adjustment of the two newest bars over the 30 events.
void BM_LiveTick_Adjust(benchmark::State& state) {
  KLINE_SETUP();
  for (auto _ : state) c.ForwardAdjust(c.BarCount - 2);
}
BENCHMARK(BM_LiveTick_Adjust)->Unit(benchmark::kMicrosecond);

// Stage: the time axis of the chart and its 8 overlays after the tick.
void BM_LiveTick_Axis(benchmark::State& state) {
  KLINE_SETUP();
  std::vector<AxisSource> sources;
  for (const COverlappedStock* n = c.Overlays.get(); n; n = n->Next.get()) {
    AxisSource s{};
    n->GetBars(&s.bars, &s.count);
    sources.push_back(s);
  }
  for (auto _ : state) c.Axis.AppendNewTimes(AxisSource{c.Bars, c.BarCount}, sources.data(), kOverlays);
}
BENCHMARK(BM_LiveTick_Axis)->Unit(benchmark::kMicrosecond);

// Stage: the recompute a tick triggers (the main pane's indicator, incremental).
void BM_LiveTick_Recompute(benchmark::State& state) {
  KLINE_SETUP();
  for (auto _ : state) c.RecomputeIndicators(&own, true);
}
BENCHMARK(BM_LiveTick_Recompute)->Unit(benchmark::kMicrosecond);

// The deferred half, once a second: the rest of the main chain and the 5 sub-panes, incremental.
void BM_LiveTick_SecondTick(benchmark::State& state) {
  KLINE_SETUP();
  for (auto _ : state) {
    c.PendingTickRecompute = true;
    c.OnSecondTick();
  }
}
BENCHMARK(BM_LiveTick_SecondTick)->Unit(benchmark::kMicrosecond);

// Anchor: the complete load (copy, adjust every bar, rebuild the axis) and recompute.
void BM_CompleteLoadAndRecompute(benchmark::State& state) {
  KLINE_SETUP();
  for (auto _ : state) {
    t.Tick();
    c.LoadBars(false, false, kHistoryNone);
    c.RecomputeIndicators(nullptr, false);
  }
}
BENCHMARK(BM_CompleteLoadAndRecompute)->Unit(benchmark::kMicrosecond);

// Stage of the anchor: the complete load alone.
void BM_CompleteLoad(benchmark::State& state) {
  KLINE_SETUP();
  for (auto _ : state) c.LoadBars(false, false, kHistoryNone);
}
BENCHMARK(BM_CompleteLoad)->Unit(benchmark::kMicrosecond);

// ---- the time axis: 8 overlays whose times interleave with the main bars'

struct Interleaved {
  Interleaved() {
    for (int s = 0; s <= kOverlays; ++s) {
      std::vector<KLineBar> bars(kBars);
      for (int i = 0; i < kBars; ++i) {
        std::memset(&bars[static_cast<std::size_t>(i)], 0, sizeof(KLineBar));
        // Every source on its own phase of a 7-step grid: some times shared, most not.
        bars[static_cast<std::size_t>(i)].time = static_cast<std::uint32_t>(i * 7 + (s * 3) % 7);
      }
      lists.push_back(std::move(bars));
    }
    for (int s = 1; s <= kOverlays; ++s) sources.push_back({lists[static_cast<std::size_t>(s)].data(), kBars});
  }
  std::vector<std::vector<KLineBar>> lists;
  std::vector<AxisSource> sources;
};

void BM_BuildTimeAxis8Overlays(benchmark::State& state) {
  Interleaved in;
  TimeAxis axis;
  for (auto _ : state) {
    axis.Build(AxisSource{in.lists[0].data(), kBars}, in.sources.data(), kOverlays, kBars);
    benchmark::DoNotOptimize(axis.Data());
  }
  state.counters["positions"] = axis.Count();
}
BENCHMARK(BM_BuildTimeAxis8Overlays)->Unit(benchmark::kMicrosecond);

// Anchor: std::merge of the same lists one after another, then std::unique.
void BM_StdMerge8Overlays(benchmark::State& state) {
  Interleaved in;
  std::vector<std::uint32_t> a, b;
  a.reserve(kBars * (kOverlays + 1));
  b.reserve(kBars * (kOverlays + 1));
  std::vector<std::vector<std::uint32_t>> times;
  for (const auto& l : in.lists) {
    std::vector<std::uint32_t> t;
    for (const auto& bar : l) t.push_back(bar.time);
    times.push_back(std::move(t));
  }
  std::size_t n = 0;
  for (auto _ : state) {
    a.assign(times[0].begin(), times[0].end());
    for (int s = 1; s <= kOverlays; ++s) {
      b.resize(a.size() + times[static_cast<std::size_t>(s)].size());
      std::merge(a.begin(), a.end(), times[static_cast<std::size_t>(s)].begin(),
                 times[static_cast<std::size_t>(s)].end(), b.begin());
      b.erase(std::unique(b.begin(), b.end()), b.end());
      std::swap(a, b);
    }
    n = a.size();
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["positions"] = static_cast<double>(n);
}
BENCHMARK(BM_StdMerge8Overlays)->Unit(benchmark::kMicrosecond);

}  // namespace
