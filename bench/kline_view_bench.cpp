// The K-line view at 1920x1080 with 300 day bars: a full frame (candles with
// four moving averages, VOL, MACD and KDJ panes), a one-bar scroll (a full
// frame at the next position), and a cross-hair move over six panes (no
// render). Anchor: a plain QPainter program drawing the same scene (candles,
// the same polylines and sticks at the same places) onto a QImage.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KLinePageBench.h"
#include "charts/ChartInstrument.h"
#include "market/CDataAgent.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndexManager.h"
#include "kline/TTechForm.h"
#include "platform/windows/MessageLoop.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kBars = 300;

void Define(CVxIndexGroup* g, const char* name, const char* formula, std::uint32_t pane,
            std::vector<std::pair<const char*, double>> params = {}) {
  auto d = std::make_unique<CVxIndex>();
  for (const auto& [p, v] : params) {
    CVxIndexParam param{};
    std::strncpy(param.name, p, sizeof param.name - 1);
    param.minimum = 1;
    param.maximum = 1000;
    param.defaultValue = param.current = v;
    d->AddParam(param);
  }
  if (!CompileFormula(d.get(), formula, true)) std::abort();
  std::strncpy(d->name, name, sizeof d->name - 1);
  d->flags |= pane;
  g->AddIndex(std::move(d));
}

struct KLineBench {
  KLineBench() {
    ok = page.OpenMarket(true);
    if (!ok) return;
    CVxIndexManager& m = IndexManager();
    m.Clear();
    auto group = std::make_unique<CVxIndexGroup>("G");
    CVxIndexGroup* g = group.get();
    m.AddGroup(std::move(group));
    Define(g, "K", "K:C,KSTICK;", kIndexPaneMain);
    Define(g, "MA", "MA1:MA(C,5);MA2:MA(C,10);MA3:MA(C,20);MA4:MA(C,60);", kIndexPaneOverlay);
    Define(g, "VOL", "V:VOL,VOLSTICK;", kIndexPaneSub);
    Define(g, "MACD", "DIF:EMA(C,S)-EMA(C,L);DEA:EMA(DIF,M);MACD:(DIF-DEA)*2,COLORSTICK;", kIndexPaneSub,
           {{"S", 12}, {"L", 26}, {"M", 9}});
    Define(g, "KDJ", "RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
           kIndexPaneSub, {{"N", 9}, {"M1", 3}, {"M2", 3}});
    view = page.OpenView(kWidth, kHeight, kBars);
    if (view == nullptr) return;
    KLineModel& k = view->Model();
    k.ZoomLevel = 19;  // 9 px a bar: 300 bars fill the plot
    const char* const panes[] = {"VOL", "MACD", "KDJ"};
    view->SetSubPanes(4, panes);
    k.RecomputeIndicators(nullptr, false);
    view->RenderChart();
  }
  ~KLineBench() {
    page.scene.reset();
    IndexManager().Clear();
  }

  benchpages::KLinePage page;
  bool ok = false;
  TTechForm* view = nullptr;
};

KLineBench& Fixture() {
  static KLineBench b;
  return b;
}

bool Ready(benchmark::State& state) {
  if (Fixture().ok && Fixture().view != nullptr && Fixture().view->Model().BarCount == kBars) return true;
  state.SkipWithError("fixture");
  return false;
}

void BM_KLineFullFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  TTechForm& v = *Fixture().view;
  v.Model().ScrollStart = -1;
  for (auto _ : state) v.RenderChart();
  state.counters["visible"] = v.Model().VisibleBarCount();
}
BENCHMARK(BM_KLineFullFrame)->Unit(benchmark::kMicrosecond);

// One bar to the left and back: each step is the frame at the new position.
void BM_KLineOneBarScroll(benchmark::State& state) {
  if (!Ready(state)) return;
  TTechForm& v = *Fixture().view;
  KLineModel& m = v.Model();
  const std::int32_t first = static_cast<std::int32_t>(m.FirstVisibleBar());
  int step = 0;
  for (auto _ : state) {
    m.ScrollStart = std::max(0, first - 1 + (step++ & 1));
    v.RenderChart();
  }
  m.ScrollStart = -1;
}
BENCHMARK(BM_KLineOneBarScroll)->Unit(benchmark::kMicrosecond);

void BM_KLineCrossHairSixPanes(benchmark::State& state) {
  if (!Ready(state)) return;
  TTechForm& v = *Fixture().view;
  const char* const six[] = {"VOL", "MACD", "KDJ", "VOL", "MACD"};
  v.SetSubPanes(6, six);
  v.Model().RecomputeIndicators(nullptr, false);
  v.RenderAndRefresh();
  v.SetCursorMode(true);
  const RECT plot = v.PlotRect(0);
  const int renders = v.Renders();
  int x = plot.left + 10;
  for (auto _ : state) {
    v.MoveCursor(x, (plot.top + plot.bottom) / 2);
    x = x + 7 < plot.right - 10 ? x + 7 : plot.left + 10;
  }
  state.counters["renders"] = v.Renders() - renders;
  v.SetCursorMode(false);
  const char* const four[] = {"VOL", "MACD", "KDJ"};
  v.SetSubPanes(4, four);
  v.Model().RecomputeIndicators(nullptr, false);
}
BENCHMARK(BM_KLineCrossHairSixPanes)->Unit(benchmark::kMicrosecond);

// One pushed quote of the chart's instrument moving the newest bar within
// its range (and the last-price line with it): the agent's live message
// through the model and the picture, then the copy to the window. Parts:
// today's path (only what the quote changed is rendered again). Anchor, in
// the same run: the same tick with the whole chart rendered, as before.
struct LiveTick {
  explicit LiveTick(TTechForm& view) : v(view), m(view.Model()) {}
  // The agent holds the chart's bars; false when it cannot.
  bool Ready() {
    CDataAgent* a = CDataAgent::At(m.BarAgent);
    if (a == nullptr || a->data == nullptr || a->capacity < static_cast<std::int32_t>(m.BarCount)) return false;
    std::copy(m.Bars, m.Bars + m.BarCount, static_cast<KLineBar*>(a->data));
    a->count = static_cast<std::int32_t>(m.BarCount);
    quote = charts::QuoteOf(v.m_Attr.instrument);
    return quote != nullptr && m.LoadBars(false, false, kHistoryNone);
  }
  // The newest bar's close steps through its range, 2 ticks a quote.
  void Quote() {
    CDataAgent* a = CDataAgent::At(m.BarAgent);
    KLineBar& last = static_cast<KLineBar*>(a->data)[a->count - 1];
    const std::uint32_t span = last.high - last.low;
    step = (step + 1) % 8;
    last.close = last.low + span / 4 + span / 2 * (step < 4 ? step : 8 - step) / 4;
    last.volume += 1;
    const_cast<STKREAL*>(quote)->last = last.close;
  }
  TTechForm& v;
  KLineModel& m;
  const STKREAL* quote = nullptr;
  int step = 0;
};

void BM_KLineLiveTickParts(benchmark::State& state) {
  if (!Ready(state)) return;
  LiveTick t(*Fixture().view);
  if (!t.Ready()) return state.SkipWithError("agent");
  t.v.RenderAndRefresh();
  const int parts = t.v.PartialRenders(), renders = t.v.Renders();
  for (auto _ : state) {
    t.Quote();
    t.m.OnBarData(t.m.BarAgent, 0);
  }
  state.counters["parts"] =
      static_cast<double>(t.v.PartialRenders() - parts) / std::max(1, t.v.Renders() - renders);
}
BENCHMARK(BM_KLineLiveTickParts)->Unit(benchmark::kMicrosecond);

void BM_KLineLiveTickWholeRender(benchmark::State& state) {
  if (!Ready(state)) return;
  LiveTick t(*Fixture().view);
  if (!t.Ready()) return state.SkipWithError("agent");
  const STKPTR own = t.m.Stock();
  for (auto _ : state) {
    t.Quote();
    t.m.LoadBars(false, false, kHistoryNone, true);
    t.m.RecomputeIndicators(&own, true);
    t.v.RenderAndRefresh();
  }
}
BENCHMARK(BM_KLineLiveTickWholeRender)->Unit(benchmark::kMicrosecond);

// Anchor: the same frame drawn by QPainter: candles, four averages, volume
// blocks, MACD lines and sticks, KDJ lines, from the same bars and places.
void BM_QtSameKLineScene(benchmark::State& state) {
  if (!Ready(state)) return;
  TTechForm& v = *Fixture().view;
  KLineModel& m = v.Model();
  v.RenderChart();
  const std::uint32_t first = m.FirstVisibleBar(), n = m.VisibleBarCount();
  const double pitch = kZoomBarWidth[m.ZoomLevel] + kZoomBarGap[m.ZoomLevel];
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::black);
    const auto y = [&](int pane, double value) {
      const RECT r = v.PlotRect(pane);
      const double lo = v.PaneRanges[pane][0], hi = v.PaneRanges[pane][1];
      return static_cast<int>(r.bottom - (value - lo) / (hi - lo) * (r.bottom - r.top - 17));
    };
    std::vector<QPolygon> lines(4 + 2 + 3);
    double sums[4] = {};
    const int periods[4] = {5, 10, 20, 60};
    double ema12 = 0, ema26 = 0, dea = 0, k = 50, d = 50;
    for (std::uint32_t i = 0; i < first + n; ++i) {
      const KLineBar& b = m.Bars[i];
      const double c = b.close / 100.0;
      for (int a = 0; a < 4; ++a) {
        sums[a] += c - (i >= static_cast<std::uint32_t>(periods[a]) ? m.Bars[i - periods[a]].close / 100.0 : 0);
      }
      ema12 += (c - ema12) * 2 / 13;
      ema26 += (c - ema26) * 2 / 27;
      const double dif = ema12 - ema26;
      dea += (dif - dea) * 2 / 10;
      const double rsv = 50;
      k = (2 * k + rsv) / 3;
      d = (2 * d + k) / 3;
      if (i < first) continue;
      const int cx = v.SlotCentre(static_cast<std::int32_t>(i - first));
      const int half = static_cast<int>(pitch / 2);
      p.setPen(b.close >= b.open ? Qt::red : Qt::green);
      p.drawLine(cx, y(0, b.high / 100.0), cx, y(0, b.low / 100.0));
      const int top = y(0, std::max(b.open, b.close) / 100.0), bottom = y(0, std::min(b.open, b.close) / 100.0);
      p.fillRect(cx - half, top, 2 * half, std::max(1, bottom - top), b.close >= b.open ? Qt::red : Qt::green);
      p.fillRect(cx - half, y(1, b.volume), 2 * half, v.PlotRect(1).bottom - y(1, b.volume), Qt::yellow);
      p.drawLine(cx, y(2, 0), cx, y(2, (dif - dea) * 2));
      for (int a = 0; a < 4; ++a) lines[a] << QPoint(cx, y(0, sums[a] / periods[a]));
      lines[4] << QPoint(cx, y(2, dif));
      lines[5] << QPoint(cx, y(2, dea));
      lines[6] << QPoint(cx, y(3, k));
      lines[7] << QPoint(cx, y(3, d));
      lines[8] << QPoint(cx, y(3, 3 * k - 2 * d));
    }
    for (QPolygon& l : lines) {
      p.setPen(Qt::white);
      p.drawPolyline(l);
    }
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_QtSameKLineScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
