// The K-line benchmarks' page: an install tree with one futures market of
// one contract, the K-line view on a page of the given size, and day bars of
// a random walk written straight into the chart's buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "MarketFixtures.h"
#include "OneViewPage.h"
#include "TempInstallTree.h"
#include "core/PackedTime.h"
#include "kline/TTechForm.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"

namespace benchpages {

class KLinePage {
 public:
  KLinePage() = default;
  ~KLinePage() {
    scene.reset();
    CDataAgent::ReleaseAll();
    TDataIO::DeleteMarkets();
  }
  KLinePage(const KLinePage&) = delete;
  KLinePage& operator=(const KLinePage&) = delete;

  // The settings, the market and its one contract; false when the market
  // does not load. The caller then sets up what the view reads when it is
  // made (indicators) and opens the view.
  bool OpenMarket(bool holidays) {
    StartViewBench(tree.path("user") + "/");
    Settings().currentTime = fixtures::Packed(2026, 12, 15, 2, 0);
    if (holidays) LoadHolidays();
    return OpenAllDayMarket(tree, {{0, 0, "C0", "C", 100, 1, 2, 0}});
  }

  // The view on its page, with `count` day bars from 1 January 2025 and
  // their time axis; null when the view or its bar buffer is missing.
  TTechForm* OpenView(int width, int height, int count) {
    scene = std::make_unique<OneViewPage>(
        VIEW_KLINE, [](const ViewBuildArgs& a) { return new TTechForm(a); }, width, height, STKPTR(0, 0, 0));
    TTechForm* view = scene->As<TTechForm>();
    if (view == nullptr || view->Model().Bars == nullptr) return nullptr;
    KLineModel& k = view->Model();
    std::uint32_t x = 7, price = 350000, day = fixtures::Packed(2025, 1, 1, 0, 0);
    for (int i = 0; i < count; ++i) {
      x = x * 1103515245u + 12345u;
      KLineBar& b = k.Bars[i];
      b = KLineBar{};
      b.time = day;
      NextDay(&day);
      b.open = price;
      price = price + (x >> 16) % 4000 - 2000;
      b.close = price;
      b.high = std::max(b.open, b.close) + (x >> 8) % 800;
      b.low = std::min(b.open, b.close) - (x >> 4) % 800;
      b.volume = static_cast<float>(1000 + (x >> 12) % 5000);
      b.amount = static_cast<float>(20000 + (x >> 10) % 3000);
    }
    k.BarCount = count;
    k.BuildTimeAxis();
    return view;
  }

  fixtures::TempInstallTree tree;
  std::unique_ptr<OneViewPage> scene;
};

}  // namespace benchpages
