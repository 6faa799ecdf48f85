// The trend view at 1920x1080: a full render of one day of 1,441 minutes with
// volume and open interest, and of ten days with seven overlaid instruments;
// a cross-hair move with its data window and axis labels (no render); the work of one pushed quote for a charted
// instrument receiving 100 quotes a second (the arrival, and a quarter of a
// render every 25 quotes, as the 250 ms timer coalesces them). Anchor: a
// plain QPainter program drawing the same polylines and bars from the same
// laid-out points onto a QImage.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "OneViewPage.h"
#include "TempInstallTree.h"
#include "charts/TRendForm.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/windows/MessageLoop.h"

namespace {

using fixtures::Packed;

constexpr int kWidth = 1920, kHeight = 1080, kMinutes = 1441;

std::vector<MinuteRecord> Walk(int n, std::uint32_t base) {
  std::vector<MinuteRecord> out(n);
  std::uint32_t x = 7;
  float volume = 0;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = MinuteRecord{};
    out[i].price = base + (x >> 16) % 2000;
    volume += 1 + (x >> 8) % 50;
    out[i].volume = volume;
    out[i].amount = 50000 + (x >> 4) % 300;
  }
  return out;
}

struct TrendBench {
  TrendBench() {
    benchpages::StartViewBench(tree.path("user") + "/");
    Settings().currentTime = Packed(2026, 12, 15, 2, 0);
    LoadHolidays();
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i < 8; ++i) names.push_back({0, 0, "C" + std::to_string(i), "C", 100, 1, 2, i});
    ok = benchpages::OpenAllDayMarket(tree, names);
    if (!ok) return;
    for (int i = 0; i < 8; ++i) {
      STKREAL& q = TDataIO::Market(0)->Quotes()[i];
      q.last = q.prevSettle = q.prevClose = 350000;
    }
    minutes = Walk(kMinutes, 350000);
    scene = std::make_unique<benchpages::OneViewPage>(
        VIEW_TREND, [](const ViewBuildArgs& a) { return new TRendForm(a); }, kWidth, kHeight, STKPTR(0, 0, 0));
    view = scene->As<TRendForm>();
  }
  ~TrendBench() {
    scene.reset();
    CDataAgent::ReleaseAll();
    TDataIO::DeleteMarkets();
  }
  // Today alone, or ten days with seven overlays on today.
  void Load(int days, int overlays) {
    const ChartViewAttr attr{view->m_Attr.instrument, view->m_Attr.Property};
    view->MultiTrend.Clear();
    for (int d = 1; d < days; ++d) view->MultiTrend.AddHistoryDay(minutes.data(), kMinutes, attr);
    view->MultiTrend.LoadToday(minutes.data(), kMinutes, attr);
    for (int j = 0; j < overlays; ++j) view->MultiTrend.LoadOverlay(minutes.data(), kMinutes, STKPTR(0, 0, j + 1), j);
    view->RebuildAndRender(false);
  }

  fixtures::TempInstallTree tree;
  bool ok = false;
  std::vector<MinuteRecord> minutes;
  std::unique_ptr<benchpages::OneViewPage> scene;
  TRendForm* view = nullptr;
};

TrendBench& Fixture() {
  static TrendBench b;
  return b;
}

void BM_TrendRender(benchmark::State& state) {
  TrendBench& b = Fixture();
  if (!b.ok || b.view == nullptr) {
    state.SkipWithError("market tables");
    return;
  }
  b.Load(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) b.view->RebuildAndRender(false);
  state.counters["width"] = b.view->width();
}
BENCHMARK(BM_TrendRender)->ArgNames({"days", "overlays"})->Args({1, 0})->Args({10, 7})->Unit(benchmark::kMicrosecond);

// Anchor: the same laid-out curves and bars drawn by QPainter on a QImage.
void BM_QtSameScene(benchmark::State& state) {
  TrendBench& b = Fixture();
  if (!b.ok || b.view == nullptr) {
    state.SkipWithError("market tables");
    return;
  }
  b.Load(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  std::vector<QPolygon> lines;
  std::vector<QLine> bars;
  std::vector<QLine> grid;
  for (int d = 0; d < b.view->MultiTrend.GetDayCount(); ++d) {
    const _TickData& day = *b.view->MultiTrend.GetDay(d);
    auto add = [&](const CurvePoint* p, int n) {
      if (p == nullptr) return;
      QPolygon poly;
      for (int i = 0; i < n; ++i) poly << QPoint(p[i].x, p[i].y);
      lines.push_back(poly);
    };
    add(day.GetPriceCurve(), day.RecordCount);
    add(day.GetAverageCurve(), day.RecordCount);
    add(day.GetOpenInterestCurve(), day.RecordCount);
    for (int s = 0; s < kOverlaySlots; ++s) add(day.GetOverlayCurve(s), day.GetOverlayCount(s));
    int top = 0, bottom = 0;
    day.GetVolumePlotSpan(&top, &bottom);
    if (const CurvePoint* v = day.GetVolumeCurve())
      for (int i = 0; i < day.RecordCount; ++i) bars.emplace_back(v[i].x, bottom - 2, v[i].x, v[i].y);
    for (int k = 0; k < day.GetPriceGridCount(); ++k) {
      const PriceGridLine& g = day.GetPriceGrid()[k];
      grid.emplace_back(g.x1, g.y1, g.x2, g.y2);
    }
  }
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::black);
    p.setPen(QColor(80, 80, 80));
    p.drawLines(grid.data(), static_cast<int>(grid.size()));
    p.setPen(QColor(200, 200, 0));
    p.drawLines(bars.data(), static_cast<int>(bars.size()));
    p.setPen(QColor(255, 255, 255));
    for (const QPolygon& poly : lines) p.drawPolyline(poly);
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_QtSameScene)->ArgNames({"days", "overlays"})->Args({1, 0})->Args({10, 7})->Unit(benchmark::kMicrosecond);

void BM_TrendCrossHairMove(benchmark::State& state) {
  TrendBench& b = Fixture();
  if (!b.ok || b.view == nullptr) {
    state.SkipWithError("market tables");
    return;
  }
  b.Load(1, 0);
  b.view->SetCrossHair(true);
  const int before = b.view->Renders();
  int i = 0;
  for (auto _ : state) {
    ++i;
    b.view->FormMouseMoveTrend(100 + (i * 37) % 1700, 100 + (i * 53) % 900, false);
  }
  b.view->SetCrossHair(false);
  state.counters["renders"] = b.view->Renders() - before;
}
BENCHMARK(BM_TrendCrossHairMove)->Unit(benchmark::kMicrosecond);

// One pushed quote: its arrival, and every 25th quote the timer's render (100 a second, 4 renders a second).
void BM_TrendPushedQuote(benchmark::State& state) {
  TrendBench& b = Fixture();
  if (!b.ok || b.view == nullptr) {
    state.SkipWithError("market tables");
    return;
  }
  b.Load(1, 0);
  int i = 0;
  for (auto _ : state) {
    SendMessage(b.view->Handle(), UM_AGENT_DATA, 0, b.view->TrendAgent());
    if (++i % 25 == 0) b.view->Timer1Timer();
  }
  state.SetItemsProcessed(i);
}
BENCHMARK(BM_TrendPushedQuote)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
