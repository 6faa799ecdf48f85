// The chart base's cross-hair on a 3840x2160 chart: a move XORs the old lines
// away and the new ones in over the rendered picture, without rendering the
// chart again. Anchor: the plain Qt way to the same picture, the cached chart
// image drawn again and the two lines painted over it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "PageHostStandIn.h"
#include "TempInstallTree.h"
#include "charts/TDrawView.h"
#include "market/UtilSettings.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

using Host = benchpages::PageHostStandIn;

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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = RGB((i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
    Settings().colors[0] = RGB(0, 0, 0);
    window = std::make_unique<platform::TForm>();
    window->resize(kWidth, kHeight);
    window->show();
    host.main = window->Handle();
    factory.Register(VIEW_TREND, [](const ViewBuildArgs& a) { return new BenchChart(a); });
    page = std::make_unique<TMultiViewMain>(&host, window.get(), kPageNewEmpty, "", &factory);
    platform::ProcessPending();
    TMultiViewChild* blank = page->Views()[0];
    blank->m_pData->sidePanel = 0;
    VIEW_ATTR_13 request{};
    InitViewAttributes(VIEW_TREND, &request, host.tables);
    request.instrument = STKPTR(255, 255, 0xFFFF);
    page->SwitchPaneView(blank->node, &request, 1, false);
    platform::ProcessPending();
    chart = dynamic_cast<BenchChart*>(page->Views()[0]);
    SetWindowPos(chart->Handle(), 0, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    platform::ProcessPending();
    InvalidateRect(chart->Handle(), nullptr, TRUE);
    UpdateWindow(chart->Handle());
    platform::ProcessPending();
    chart->CrossHairEnabled = 1;
    // The anchor's picture: the same chart, cached once.
    cached = chart->Canvas().copy();
    anchor = QImage(cached.size(), QImage::Format_RGB32);
  }
  ~ChartBench() {
    page.reset();
    window.reset();
  }
  fixtures::TempInstallTree tree;
  Host host;
  std::unique_ptr<platform::TForm> window;
  ViewFactory factory;
  std::unique_ptr<TMultiViewMain> page;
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
