// The chart base's cross-hair on a 3840x2160 chart: a move XORs the old lines
// away and the new ones in over the rendered picture, without rendering the
// chart again. Anchor: the plain Qt way to the same picture, the cached chart
// image drawn again and the two lines painted over it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "OneViewPage.h"
#include "TempInstallTree.h"
#include "charts/TDrawView.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

// A chart of 2,000 connected segments, rendered on every paint.
class BenchChart : public TDrawView {
 public:
  explicit BenchChart(const ViewBuildArgs& a) : TDrawView(a) {}
  void PaintChart() override {
    ++renders;
    TDrawView::PaintChart();
    HDC dc = GetDC(Handle());
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(240, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 0, kHeight / 2, nullptr);
    for (int i = 1; i <= 2000; ++i) LineTo(dc, i * kWidth / 2000, kHeight / 2 + ((i * 7919) % 800) - 400);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(Handle(), dc);
  }
  int renders = 0;
};

struct ChartBench {
  ChartBench() {
    benchpages::StartViewBench(tree.path("user") + "/");
    scene = std::make_unique<benchpages::OneViewPage>(
        VIEW_TREND, [](const ViewBuildArgs& a) { return new BenchChart(a); }, kWidth, kHeight,
        STKPTR(255, 255, 0xFFFF));
    chart = scene->As<BenchChart>();
    InvalidateRect(chart->Handle(), nullptr, TRUE);
    UpdateWindow(chart->Handle());
    platform::ProcessPending();
    chart->CrossHairEnabled = 1;
    // The anchor's picture: the same chart, cached once.
    cached = chart->Canvas().copy();
    anchor = QImage(cached.size(), QImage::Format_RGB32);
  }
  fixtures::TempInstallTree tree;
  std::unique_ptr<benchpages::OneViewPage> scene;
  BenchChart* chart = nullptr;
  QImage cached, anchor;
};

ChartBench& Fixture() {
  static ChartBench b;
  return b;
}

void BM_CrossHairMove4K(benchmark::State& state) {
  ChartBench& b = Fixture();
  const int before = b.chart->renders;
  int i = 0;
  for (auto _ : state) {
    ++i;
    b.chart->FormMouseMove(100 + (i * 37) % 3000, 100 + (i * 53) % 1800);
  }
  b.chart->HideCrossHair();
  state.counters["renders"] = b.chart->renders - before;  // 0: no chart render during the moves
  state.counters["width"] = b.chart->width();
}
BENCHMARK(BM_CrossHairMove4K)->Unit(benchmark::kMicrosecond);

void BM_QtRepaintFromCacheWithLines4K(benchmark::State& state) {
  ChartBench& b = Fixture();
  int i = 0;
  for (auto _ : state) {
    ++i;
    const int x = 100 + (i * 37) % 3000, y = 100 + (i * 53) % 1800;
    QPainter p(&b.anchor);
    p.drawImage(0, 0, b.cached);
    p.setPen(QColor(200, 200, 200));
    p.drawLine(0, y, kWidth, y);
    p.drawLine(x, 0, x, kHeight);
  }
  benchmark::DoNotOptimize(b.anchor.constBits());
}
BENCHMARK(BM_QtRepaintFromCacheWithLines4K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
