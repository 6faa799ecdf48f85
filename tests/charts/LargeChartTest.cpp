// A maximised chart on a 3840 x 2160 screen: every grid, label and curve stays
// inside its fixed array, whatever the pane ratio and the overlays (run under
// AddressSanitizer, an overrun fails the test).
#include <gtest/gtest.h>

#include <vector>

#include "ChartTestEnv.h"
#include "charts/MultiTrend.h"
#include "charts/TickChart.h"

using namespace charttest;

namespace {

constexpr RECT k4K = {0, 0, 3840, 2160};

// Full arrays are legal, so a count may equal its capacity. The last check stops a layout that
// dropped the price grid from passing with zero lines.
void ExpectInBounds(const _TickData& d) {
  EXPECT_LE(d.GetPriceGridCount(), kGridLines);
  EXPECT_LE(d.GetVolumeGridCount(), kGridLines);
  EXPECT_LE(d.GetTimeGridCount(), kGridLines);
  EXPECT_LE(d.GetTimeLabelCount(), kTimeLabels);
  EXPECT_GT(d.GetPriceGridCount(), 0);
}

// Steps of 37 wrapped at 400 make the prices jump across the range base to base + 399: record 10
// is base + 370, record 11 wraps to base + 7.
std::vector<MinuteRecord> Walk(int n, std::uint32_t base) {
  std::vector<std::uint32_t> prices;
  for (int i = 0; i < n; ++i) prices.push_back(base + (i * 37) % 400);
  return Minutes(prices, 3, 5000);
}

}  // namespace

TEST(LargeChart, MaximisedMinuteChartKeepsEveryArrayInBounds) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kAllDayContract);
  STKREAL& q = ChartTestEnv::Quote(kFutures, kAllDayContract);
  // The last price must be non-zero, since LoadToday takes records only once the quote has traded.
  q.last = q.prevSettle = 3200;
  auto records = Walk(kDayRecords, 3000);
  for (float ratio : {0.1f, 0.7f, 0.95f}) {
    CMultiTrend trend;
    trend.SetRect(k4K);
    trend.SetPaneRatio(ratio);
    trend.LoadToday(records.data(), kDayRecords, attr);
    trend.Layout(attr, 80, 70, 18, 40, 16);
    ExpectInBounds(*trend.GetDay(0));
    // Ten days side by side.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(trend.AddHistoryDay(records.data(), kDayRecords, attr));
    // The rectangles are divided anew for ten days: 3840 - 80 - 70 = 3690 pixels, so about 369 for
    // each day.
    trend.Layout(attr, 80, 70, 18, 40, 16);
    for (int i = 0; i < trend.GetDayCount(); ++i) ExpectInBounds(*trend.GetDay(i));
  }
}

TEST(LargeChart, OverlaysFromManyZonesAreBoundedByTheLabelsHeld) {
  ChartTestEnv env;
  // Markets ahead of the own clock put their sessions before its midnight, so
  // the merged axis gains half hours beyond one day's labels.
  TDataIO::Market(kForeign)->MutableInfo().hourOffset = 16;
  TDataIO::Market(kSpot)->MutableInfo().hourOffset = 20;
  TDataIO::Market(kStocks)->MutableInfo().hourOffset = 22;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kAllDayContract);
  const STKPTR overlays[] = {ChartTestEnv::Instrument(kForeign, 0), ChartTestEnv::Instrument(kSpot, 0),
                             ChartTestEnv::Instrument(kStocks, 0), ChartTestEnv::Instrument(kForeign, 1)};
  auto own = Walk(kDayRecords, 3000);
  auto other = Walk(300, 5000);
  _TickData day;
  ASSERT_TRUE(day.LoadDay(own.data(), kDayRecords, attr));
  for (int j = 0; j < 4; ++j) ASSERT_TRUE(day.LoadOverlay(other.data(), 300, overlays[j], j));
  day.SetMargins(80, 70, 18, 40, 16);
  day.SetRect(k4K);
  // A day laid out without CMultiTrend gets its reference and scale by hand before Layout.
  day.ReferencePrice = 3200;
  day.TopPrice = 3400;
  day.BottomPrice = 3000;
  day.Layout(attr, 0.1f, 0);
  EXPECT_FALSE(day.AxisTooLong());
  // More points than a day's records prove that the overlays really widened the axis. That alone
  // does not make it too long.
  EXPECT_GT(day.GetTimeAxisCount(), kDayRecords);
  // Equality, not just a bound: this case must fill the label array completely, or it would not
  // test the limit.
  EXPECT_EQ(day.GetTimeLabelCount(), kTimeLabels);
  ExpectInBounds(day);
  // Strict order also rules out duplicate minutes where own and overlay times meet. Hours may run
  // past 23, so hour * 60 + minute does not wrap at midnight.
  for (int k = 1; k < day.GetTimeAxisCount(); ++k) {
    const AxisTime& a = day.GetTimeAxis()[k - 1];
    const AxisTime& b = day.GetTimeAxis()[k];
    ASSERT_LT(a.hour * 60 + a.minute, b.hour * 60 + b.minute);
  }
}

TEST(LargeChart, MaximisedTickChartKeepsEveryArrayInBounds) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  ChartTestEnv::Quote(kFutures, kDayContract).prevSettle = 3200;
  std::vector<STKTICK> deals;
  // Prices climb by 13 and wrap at 500: deal 38 is at 3494, deal 39 back at 3007.
  for (int i = 0; i < 10000; ++i) deals.push_back(Deal(3000 + (i * 13) % 500, 1 + i % 7, 5000 + i % 11, i % 3));
  for (float ratio : {0.1f, 0.7f, 0.95f}) {
    // A new object for each pair of ratio and zoom keeps state from one layout out of the next.
    for (float zoom : {0.25f, 4.0f}) {
      _Tick tick;
      tick.Zoom = zoom;
      tick.PaneRatio = ratio;
      tick.ShowAverage = 1;
      tick.SetLayout(k4K, 80, 70, 18, 16);
      tick.LoadTicks(deals.data(), static_cast<int>(deals.size()), attr);
      tick.Layout(attr);
      EXPECT_LE(tick.GetVolumeGridCount(), kGridLines);
      EXPECT_LE(tick.GetPriceGridCount(), kGridLines);
      EXPECT_LE(tick.GetVisibleCount(), tick.TicksPerPage);
      // Without this check an empty page would pass the upper bounds.
      EXPECT_GT(tick.GetVisibleCount(), 0);
    }
  }
}
