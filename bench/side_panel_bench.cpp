// The chart side panel under a stream of deals: one instrument charted in a
// trend view with its side panel open (quote board and deal list), 100 deals
// a second pushed as the live-quote client hands them to the data agents.
// Each deal repaints the board and refills and repaints the deal list; the
// chart itself renders only on its 250 ms timer (every 25th deal). Reported:
// CPU per deal and full chart renders per second of deals. Anchor: a plain
// QPainter program writing the same board texts and deal rows onto a QImage
// of the panel's size for every deal.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "OneViewPage.h"
#include "TempInstallTree.h"
#include "charts/TRendForm.h"
#include "controls/KaloTabSet.h"
#include "controls/OwnerDrawPanel.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/windows/MessageLoop.h"

namespace {

using fixtures::Packed;

constexpr int kWidth = 1280, kHeight = 800;

struct SidePanelBench {
  SidePanelBench() {
    benchpages::StartViewBench(tree.path("user") + "/");
    Settings().currentTime = Packed(2026, 12, 15, 2, 0);
    for (FontRecord& f : Settings().fonts) {
      f = FontRecord{};
      f.size = 12;
    }
    RebuildViewFonts();
    LoadHolidays();
    ok = benchpages::OpenAllDayMarket(tree, {{0, 0, "C0", "C", 1, 1, 0, 0}});
    if (!ok) return;
    STKREAL& q = TDataIO::Market(0)->Quotes()[0];
    q.last = q.prevSettle = q.prevClose = q.open = q.high = q.low = 35000;
    q.prevOpenInterest = 50000;
    q.amount = 50000;
    for (int l = 0; l < 5; ++l) {
      q.bids[l] = {static_cast<std::uint32_t>(34999 - l), 10.0f + l};
      q.asks[l] = {static_cast<std::uint32_t>(35001 + l), 12.0f + l};
    }
    scene = std::make_unique<benchpages::OneViewPage>(
        VIEW_TREND, [](const ViewBuildArgs& a) { return new TRendForm(a); }, kWidth, kHeight, STKPTR(0, 0, 0), true);
    view = scene->As<TRendForm>();
  }
  ~SidePanelBench() {
    scene.reset();
    CDataAgent::ReleaseAll();
    TDataIO::DeleteMarkets();
  }
  // One deal pushed: the quote record moves and the agents hear of it.
  void Push(int i) {
    STKREAL& q = TDataIO::Market(0)->Quotes()[0];
    q.last = 35000 + static_cast<std::uint32_t>(i % 17);
    q.currentVolume = 1.0f + static_cast<float>(i % 5);
    q.volume += q.currentVolume;
    q.amount += (i % 3) - 1;
    CDataAgent::DispatchQuote(STKPTR(0, 0, 0).Value(), q, kAgentTraded | (i % 2 ? kAgentOuter : kAgentInner));
  }

  fixtures::TempInstallTree tree;
  bool ok = false;
  std::unique_ptr<benchpages::OneViewPage> scene;
  TRendForm* view = nullptr;
};

// Each benchmark starts from a panel of its own with no deals yet: the agents
// keep every deal pushed, so with one panel for the process each benchmark's
// work would grow with the deals of those run before it (and with its own
// earlier repetitions). The panel ends at exit before the statics its making
// created (Qt's among them): the handler is registered after each is made.
SidePanelBench* shownPanel = nullptr;

SidePanelBench& Fixture() {
  delete shownPanel;
  shownPanel = new SidePanelBench;
  std::atexit([] {
    delete shownPanel;
    shownPanel = nullptr;
  });
  return *shownPanel;
}

void BM_SidePanelDealStream(benchmark::State& state) {
  SidePanelBench& b = Fixture();
  if (!b.ok || b.view == nullptr || !b.view->PanelShown()) {
    state.SkipWithError("market tables or side panel");
    return;
  }
  const int renders = b.view->Renders();
  int i = 0;
  for (auto _ : state) {
    b.Push(++i);
    if (i % 25 == 0) b.view->Timer1Timer();  // the 250 ms render timer at 100 deals a second
  }
  state.SetItemsProcessed(i);
  state.counters["renders_per_s"] = (b.view->Renders() - renders) * 100.0 / std::max(1, i);
  state.counters["grid_rows"] = b.view->DealGrid.rowCount;
}
BENCHMARK(BM_SidePanelDealStream)->Unit(benchmark::kMicrosecond);

// The same stream with Qt's paints after each deal, as on a shown window: the
// board's and the deal list's pictures reach the window's backing store.
void BM_SidePanelDealStreamShown(benchmark::State& state) {
  SidePanelBench& b = Fixture();
  if (!b.ok || b.view == nullptr || !b.view->PanelShown()) {
    state.SkipWithError("market tables or side panel");
    return;
  }
  QCoreApplication::processEvents();
  int i = 0;
  for (auto _ : state) {
    b.Push(++i);
    if (i % 25 == 0) b.view->Timer1Timer();
    QCoreApplication::processEvents();
  }
  state.SetItemsProcessed(i);
}
BENCHMARK(BM_SidePanelDealStreamShown)->Unit(benchmark::kMicrosecond);

// Anchor: the board's 26 items and the deal rows the grid shows, written by
// QPainter onto an image of the panel's size, once per deal.
void BM_QtSamePanel(benchmark::State& state) {
  SidePanelBench& b = Fixture();
  if (!b.ok || b.view == nullptr) {
    state.SkipWithError("market tables");
    return;
  }
  const QRect panel = b.view->Panel1()->geometry();
  QImage image(std::max(1, panel.width()), std::max(1, panel.height()), QImage::Format_RGB32);
  const int rows = std::max(1, b.view->StringGrid1()->height() / std::max(1, b.view->DealGrid.rowHeight));
  QFont font(QString::fromUtf8("宋体"));
  font.setPixelSize(12);
  int i = 0;
  for (auto _ : state) {
    ++i;
    QPainter p(&image);
    p.setFont(font);
    p.fillRect(image.rect(), Qt::black);
    int y = 18;
    p.setPen(QColor(200, 200, 200));
    p.drawText(4, 14, QString::fromUtf8("C(C0)"));
    for (int k = 0; k < 26; ++k) {
      const int x = k >= 10 && k % 2 ? image.width() / 2 : 0;
      p.setPen(QColor(160, 160, 160));
      p.drawText(x + 5, y + 14, QString::fromUtf8("最新"));
      p.setPen(k % 3 ? QColor(240, 0, 0) : QColor(0, 200, 0));
      p.drawText(x + 40, y + 14, QString::number(35000 + (i + k) % 17));
      if (k < 10 || k % 2) y += 18;
    }
    p.drawLine(0, y, image.width(), y);
    for (int r = 0; r < rows; ++r) {
      const int ry = y + 18 * (r + 1);
      p.drawText(5, ry, QStringLiteral("10:00"));
      p.drawText(50, ry, QString::number(35000 + (i + r) % 17));
      p.drawText(100, ry, QString::number(1 + r % 5));
      p.drawText(130, ry, QStringLiteral("+1"));
      p.drawText(160, ry, QString::fromUtf8("多开"));
    }
  }
  benchmark::DoNotOptimize(image.constBits());
  state.SetItemsProcessed(i);
}
BENCHMARK(BM_QtSamePanel)->Unit(benchmark::kMicrosecond);

// The 价 tab, 500 deals in: each pushed deal repaints the price-volume box as
// the agent's message does (its maps rebuilt from the day's deals, a bar per
// price, the statistics below).
void BM_PriceVolumeTabPerDeal(benchmark::State& state) {
  SidePanelBench& b = Fixture();
  if (!b.ok || b.view == nullptr || !b.view->PanelShown()) {
    state.SkipWithError("market tables or side panel");
    return;
  }
  b.view->TabChooser()->SetTabIndex(1);
  platform::ProcessPending();
  int i = 0;
  for (; i < 500; ++i) b.Push(i);
  for (auto _ : state) b.Push(++i);
  b.view->RebuildPriceVolumeMaps();
  state.counters["prices"] = static_cast<double>(b.view->VolumeByPrice.size() + b.view->BuyVolumeByPrice.size());
  b.view->TabChooser()->SetTabIndex(0);
  platform::ProcessPending();
}
BENCHMARK(BM_PriceVolumeTabPerDeal)->Unit(benchmark::kMicrosecond);

// Anchor: a plain Qt widget of the box's size painting the same box with
// QPainter (the two links, the separators, a bar per price of the same maps,
// the statistics' eight texts), rendered once per deal.
class PlainPriceVolumeBox : public QWidget {
 public:
  std::vector<int> volumes;
  int deal = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    const int w = width(), t = height() / 2;
    QPainter p(this);
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(12);
    p.setFont(font);
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor(200, 200, 200));
    p.drawRect(15, 3, 12, 12);
    p.drawText(30, 14, QString::fromUtf8("对比模式"));
    p.drawText(w / 2, 14, QString::fromUtf8("设置统计范围"));
    p.drawLine(w / 2, 15, w / 2 + 72, 15);
    p.setPen(QColor(80, 80, 80));
    p.drawLine(0, 18, w, 18);
    p.drawLine(w / 2, 18, w / 2, t);
    p.drawLine(0, t, w, t);
    const int most = volumes.empty() ? 1 : std::max(1, *std::max_element(volumes.begin(), volumes.end()));
    for (std::size_t k = 0; k < volumes.size(); ++k) {
      const int y = 20 + static_cast<int>(k) * (t - 22) / static_cast<int>(volumes.size());
      const int length = volumes[k] * (w / 2 - 4) / most;
      p.setPen(k % 2 ? QColor(240, 0, 0) : QColor(0, 200, 0));
      p.drawLine(w / 2 - length, y, w / 2, y);
    }
    p.setPen(QColor(160, 160, 160));
    for (int r = 0; r < 8; ++r)
      p.drawText((r % 2) * w / 2 + 4, t + 20 + 24 * (r / 2), QString::number(35000 + (deal + r) % 17));
  }
};

void BM_QtSamePriceVolumeBox(benchmark::State& state) {
  SidePanelBench& b = Fixture();
  if (!b.ok || b.view == nullptr) {
    state.SkipWithError("market tables");
    return;
  }
  // The same 500 deals as the measured box.
  for (int i = 0; i < 500; ++i) b.Push(i);
  b.view->RebuildPriceVolumeMaps();
  PlainPriceVolumeBox box;
  for (const auto& [price, volume] : b.view->BuyVolumeByPrice) box.volumes.push_back(volume);
  for (const auto& [price, volume] : b.view->SellVolumeByPrice) box.volumes.push_back(volume);
  for (const auto& [price, volume] : b.view->VolumeByPrice) box.volumes.push_back(volume);
  box.resize(b.view->PriceVolume()->size());
  QImage image(box.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    ++box.deal;
    box.render(&image);
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_QtSamePriceVolumeBox)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
