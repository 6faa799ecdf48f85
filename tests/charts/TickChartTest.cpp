// The tick chart: zoom levels, the window of deals, its price grid and curves,
// and that the agent's deals stay as they came.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ChartTestEnv.h"
#include "charts/GridMath.h"
#include "charts/TickChart.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"

using namespace charttest;

namespace {

std::vector<STKTICK> Deals(int n, std::uint32_t price = 3000, float volume = 2, float interest = 900) {
  std::vector<STKTICK> out;
  for (int i = 0; i < n; ++i) out.push_back(Deal(price + i % 5, volume, interest + i, i % 2));
  return out;
}

// A plot 200 pixels wide at one pixel a deal: a page of 200 deals.
void PageOf200(_Tick& tick) {
  tick.Zoom = 1;
  tick.SetLayout({0, 0, 300, 400}, 50, 50, 18, 16);
}

}  // namespace

TEST(TickChart, ZoomLevelsGivePixelsPerDeal) {
  ChartTestEnv env;
  const struct {
    int level;
    float zoom;
  } rows[] = {{0, 0.25f}, {1, 0.5f}, {2, 1}, {5, 4}, {-3, 0.25f}};
  for (const auto& r : rows) EXPECT_EQ(_Tick::ZoomOfLevel(r.level), r.zoom) << r.level;
  EXPECT_EQ(_Tick().Zoom, 4) << "level 5 without a setting";
  mkt::WriteProfileString(UserFile("clrfont.INI"), "Parameter", "TickZoomLevel", "1");
  EXPECT_EQ(_Tick().Zoom, 0.5f);
}

TEST(TickChart, FollowingShowsNinetyPercentOfAPageAndScrollingShowsAWholePage) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  ChartTestEnv::Quote(kFutures, kDayContract).prevSettle = 3000;
  auto deals = Deals(1000);
  _Tick tick;
  PageOf200(tick);
  ASSERT_TRUE(tick.LoadTicks(deals.data(), 1000, attr));
  tick.Layout(attr);
  EXPECT_EQ(tick.TicksPerPage, 200);
  EXPECT_EQ(tick.GetWindowFirst(), 820);
  EXPECT_EQ(tick.GetWindowEnd(), 1000);
  EXPECT_EQ(tick.GetVisibleCount(), 180);
  EXPECT_EQ(tick.FirstVisible, -1);
  EXPECT_TRUE(tick.AtNewest);
  // The newest deal leaves room at the right: point 179 is at 179 pixels of 200.
  EXPECT_EQ(tick.GetPriceCurve()[179].x, 179 + 50 + 1);
  // New deals keep the window at the newest.
  deals = Deals(1100);
  tick.LoadTicks(deals.data(), 1100, attr);
  tick.Layout(attr);
  EXPECT_EQ(tick.GetWindowFirst(), 920);

  tick.FirstVisible = 500;
  tick.Layout(attr);
  EXPECT_EQ(tick.GetWindowFirst(), 500);
  EXPECT_EQ(tick.GetWindowEnd(), 700);
  EXPECT_EQ(tick.FirstVisible, 500);
  EXPECT_FALSE(tick.AtNewest);
  EXPECT_EQ(tick.GetPriceCurve()[0].x, 51);
  // Scrolled close to the end the window shrinks to 90 percent and the next layout follows again.
  tick.FirstVisible = 1000;
  tick.Layout(attr);
  EXPECT_EQ(tick.GetWindowFirst(), 920);
  tick.Layout(attr);
  EXPECT_EQ(tick.FirstVisible, -1);
}

TEST(TickChart, PriceGridAroundAWindowOfEqualPricesAndTheReferenceLine) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  ChartTestEnv::Quote(kFutures, kDayContract).prevSettle = 3000;
  std::vector<STKTICK> deals(50, Deal(3000, 1, 900, 0));
  _Tick tick;
  PageOf200(tick);
  tick.LoadTicks(deals.data(), 50, attr);
  tick.Layout(attr);
  // One unit above and below, then widened to the interval rules: four or more intervals, 3000 inside.
  ASSERT_GE(tick.GetPriceGridCount(), 5);
  ASSERT_LE(tick.GetPriceGridCount(), 7);
  const PriceGridLine* g = tick.GetPriceGrid();
  EXPECT_GE(g[0].value, 3001);
  EXPECT_LE(g[tick.GetPriceGridCount() - 1].value, 2999);
  for (int k = 1; k < tick.GetPriceGridCount(); ++k) EXPECT_EQ(g[k - 1].value - g[k].value, g[0].value - g[1].value);
  EXPECT_NE(tick.ReferenceLine[1], 0);
  EXPECT_EQ(tick.ReferenceLine[1], tick.GetPriceCurve()[0].y + 1) << "the tick chart's mapping sits a pixel higher";
  for (int k = 0; k < tick.GetPriceGridCount(); ++k) EXPECT_EQ(g[k].kind, g[k].value < 3000 ? 3 : 1);
  // Outside the grid, and the cursor's price.
  EXPECT_EQ(tick.PriceToY(99999), g[0].y1 + 1);
  EXPECT_EQ(tick.PriceToY(0), g[tick.GetPriceGridCount() - 1].y1 - 2);
  EXPECT_EQ(tick.GetPriceAtY(-5, false), -1);
  ASSERT_NE(tick.SetCursorAtX(tick.GetPriceCurve()[10].x), nullptr);
  EXPECT_EQ(tick.CursorTick, 10);
  EXPECT_EQ(tick.GetPriceAtY(0, true), 3000);
  int x = 0, y = 0;
  ASSERT_NE(tick.CursorNext(&x, &y), nullptr);
  EXPECT_EQ(tick.CursorTick, 11);
  EXPECT_EQ(x, tick.GetPriceCurve()[11].x);
  tick.SetCursorAtX(tick.GetPriceCurve()[49].x);
  tick.CursorNext(&x, &y);
  EXPECT_EQ(tick.CursorTick, 49) << "stops at the last visible deal";
  EXPECT_EQ(tick.GetAveragePriceAtX(tick.GetPriceCurve()[5].x), 3000);
}

TEST(TickChart, ALowReferenceWithoutDealsNeverGoesBelowZero) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  ChartTestEnv::Quote(kFutures, kDayContract).prevSettle = 150;  // below two divisors of 100
  _Tick tick;
  PageOf200(tick);
  tick.LoadTicks(nullptr, 0, attr);
  tick.Layout(attr);
  EXPECT_GT(tick.HighPrice, 150);
  EXPECT_LE(tick.LowPrice, 150);
  EXPECT_GE(tick.GetPriceGridCount(), 5);
  EXPECT_EQ(tick.GetVisibleCount(), 0);
}

TEST(TickChart, FilledOpenInterestStaysOutOfTheAgentsDeals) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  ChartTestEnv::Quote(kFutures, kDayContract).prevSettle = 3000;
  std::vector<STKTICK> deals = {Deal(3000, 1, 0, 0), Deal(3001, 1, 0, 1), Deal(3002, 1, 950, 0), Deal(3001, 1, 0, 1),
                                Deal(3000, 1, 960, 0)};
  const std::vector<STKTICK> before = deals;
  _Tick tick;
  PageOf200(tick);
  tick.LoadTicks(deals.data(), 5, attr);
  tick.Layout(attr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(deals[i].amount, before[i].amount) << i;
  // The chart itself sees the gaps filled from the next deal: 950 .. 960, never 0.
  EXPECT_EQ(tick.MinOpenInterest, 950);
  ASSERT_NE(tick.GetOpenInterestCurve(), nullptr);
  // Volume bars carry the deal's direction.
  EXPECT_EQ(tick.GetVolumeCurve()[1].price, 1u);
  EXPECT_EQ(tick.GetVolumeCurve()[2].price, 0u);
}

TEST(TickChart, StocksHaveNoOpenInterestAndVolumelessDaysNoAverage) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kStocks, 0);
  std::vector<STKTICK> deals(30, Deal(1000, 0, 0, 2));
  _Tick tick;
  tick.ShowAverage = 1;
  PageOf200(tick);
  tick.LoadTicks(deals.data(), 30, attr);
  tick.Layout(attr);
  EXPECT_EQ(tick.GetOpenInterestCurve(), nullptr);
  EXPECT_EQ(tick.GetAverageCurve(), nullptr);
  for (int i = 0; i < tick.GetVolumeGridCount(); ++i) EXPECT_EQ(tick.GetVolumeGrid()[i].openInterest, 0);
  // A zoom of 0 falls back to 50 deals a page; a plot narrower than a deal shows none.
  tick.Zoom = 0;
  tick.Layout(attr);
  EXPECT_EQ(tick.TicksPerPage, 50);
  tick.Zoom = 4;
  tick.SetLayout({0, 0, 102, 400}, 50, 50, 18, 16);
  tick.Layout(attr);
  EXPECT_EQ(tick.TicksPerPage, 0);
  EXPECT_EQ(tick.GetVisibleCount(), 0);
}

// The value under the cursor between two grid lines, in whole units of the
// span; spans of far prices (a damaged quote) must not overflow the step.
TEST(TickChart, ValueBetweenGridLinesHoldsForAnySpan) {
  struct Line {
    int y1;
    float value;
  };
  const struct {
    float top, bottom;
    int y;
    double want;
  } rows[] = {
      {100, 0, 50, 50},      {100, 0, 33, 67},       {10, 0, 1, 9},  // 9.9 whole units: 9
      {1e17f, 0, 1, 9.9e16}, {3e38f, -3e38f, 50, 0}, {3e38f, -3e38f, 25, 1.5e38},
  };
  for (const auto& r : rows) {
    const Line lines[2] = {{0, r.top}, {100, r.bottom}};
    const float got = charts::ValueAtY(lines, 2, r.y, [](const Line& l) { return l.value; });
    EXPECT_NEAR(got, r.want, std::abs(r.want) * 1e-6) << r.top << " " << r.y;
  }
  const Line far[2] = {{0, INFINITY}, {100, 0}};
  EXPECT_TRUE(std::isinf(charts::ValueAtY(far, 2, 50, [](const Line& l) { return l.value; })));
}
