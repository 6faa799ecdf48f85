// The deal-nature rule, the price distribution with its two tables, and the
// trade-detail page's metrics and rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartTestEnv.h"
#include "charts/DealNature.h"
#include "charts/DistributePrice.h"
#include "charts/TradeDetailPage.h"

using namespace charttest;

// A zero change in interest is tested first and gives a change of hands, named by the direction. A
// change as large as the volume is a double opening or closing by its sign. A smaller one is
// one-sided: +3 on 5 bought is 多开, and -3 on 5 bought is 空平. The two markets differ in the words,
// not in the rule.
TEST(DealNature, RuleAndWordsOfFuturesAndSpotMarkets) {
  const struct {
    std::int64_t change, volume;
    int direction;
    const char* futures;
    const char* spot;
  } rows[] = {
      {0, 5, 0, "多换", "多换"},  {0, 5, 1, "空换", "空换"},  {0, 5, 2, "空换", "空换"},  {5, 5, 1, "双开", "双订"},
      {-5, 5, 0, "双平", "双转"}, {-3, 5, 0, "空平", "空转"}, {-3, 5, 1, "多平", "多转"}, {3, 5, 0, "多开", "多订"},
      {3, 5, 1, "空开", "空订"},  {0, 0, 0, "多换", "多换"},  // no volume and no change: the first test wins
  };
  for (const auto& r : rows) {
    const auto kind = charts::DealNatureOf(r.change, r.volume, static_cast<std::uint8_t>(r.direction));
    EXPECT_STREQ(charts::DealNatureWord(kind, kMarketFutures), r.futures) << r.change << "/" << r.volume;
    EXPECT_STREQ(charts::DealNatureWord(kind, kMarketSpot), r.spot) << r.change << "/" << r.volume;
  }
  // On deals: the change is truncated toward zero, the volume divided by the unit.
  EXPECT_EQ(charts::DealNature(Deal(3000, 20, 1010.7f, 0), 1000, 2), charts::kDoubleOpen);
  // Interest falls by 0.5, which becomes 0, so the sold deal is a change of hands. Rounding down
  // to -1 would make it 多平.
  EXPECT_EQ(charts::DealNature(Deal(3000, 20, 999.5f, 1), 1000, 2), charts::kShortChange);
  // The fall of 10 equals 20 / 2. Against the undivided 20 it would be a one-sided closing.
  EXPECT_EQ(charts::DealNature(Deal(3000, 20, 990, 1), 1000, 2), charts::kDoubleClose);
}

TEST(PriceDistribution, BarsRunFromTheHighestPriceWithBothSides) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  STKREAL& q = ChartTestEnv::Quote(kFutures, kDayContract);
  // The previous settlement is what bar prices are compared with, and the previous interest is the
  // starting point for the first deal's change. Both must be set before Compute.
  q.prevSettle = 3000;
  q.prevOpenInterest = 100;
  const std::vector<STKTICK> deals = {Deal(3001, 2, 102, 0), Deal(3000, 5, 102, 1), Deal(3001, 1, 101, 1)};
  CDistributePrice dist;
  ASSERT_TRUE(dist.LoadTicks(deals.data(), 3, attr));
  dist.Compute(attr);
  ASSERT_EQ(dist.Bars.size(), 2u);
  EXPECT_EQ(dist.Bars[0].price, 3001u);
  // 3001 is above the previous settlement and gets kind 1; the bar at exactly 3000 gets kind 2.
  EXPECT_EQ(dist.Bars[0].kind, 1);
  EXPECT_EQ(dist.Bars[0].sellerVolume, 1u);
  EXPECT_EQ(dist.Bars[0].buyerVolume, 2u);
  EXPECT_EQ(dist.Bars[1].price, 3000u);
  EXPECT_EQ(dist.Bars[1].kind, 2);
  EXPECT_EQ(dist.Bars[1].sellerVolume, 5u);
  // The bars hold 2 + 1 = 3 and 5, so the largest is 5 and the total 8.
  EXPECT_EQ(dist.MaxBarVolume, 5u);
  EXPECT_EQ(dist.TotalVolume, 8u);
  // 102 - 100 = 2 with 2 bought: 双开; unchanged, sold: 空换; 101 - 102 with 1 sold: 双平.
  EXPECT_EQ(dist.NatureVolumes[charts::kDoubleOpen], 2u);
  EXPECT_EQ(dist.NatureVolumes[charts::kShortChange], 5u);
  EXPECT_EQ(dist.NatureVolumes[charts::kDoubleClose], 1u);
  // A second computation from the same copy gives the same counters.
  dist.Compute(attr);
  // Compute has to clear its counters first; adding to the old ones would give 4 here.
  EXPECT_EQ(dist.NatureVolumes[charts::kDoubleOpen], 2u);

  // Rows count from 1. A width of 320 leaves 200 for the middle column, and the largest bar
  // volume, 5, fills it.
  const auto top = dist.UpperCell(1, 320, false);
  EXPECT_EQ(top.price, " 30.01");
  EXPECT_EQ(top.priceColor, 21);
  EXPECT_EQ(top.total, "3");
  EXPECT_EQ(top.totalColor, 48);
  EXPECT_EQ(top.sellerWidth, 1 * 200 / 5);
  EXPECT_EQ(top.buyerWidth, 2 * 200 / 5);
  // The share is of the whole day, 3 / 8, while the buyers' share is of this bar alone, 2 / 3.
  EXPECT_EQ(top.share, "37.50%");
  EXPECT_EQ(top.buyerShare, "66.67%");
  const auto most = dist.UpperCell(2, 320, false);
  EXPECT_EQ(most.totalColor, 38) << "the most active price";
  EXPECT_EQ(most.buyerShare, "0.00%");
  const auto open = dist.LowerCell(3, 320, kMarketFutures);
  EXPECT_STREQ(open.label, "双开");
  EXPECT_EQ(open.counter, "2");
  // Widths here are scaled by the total volume of 8, not by the largest bar: 2 * 200 / 8 = 50.
  EXPECT_EQ(open.width, 2 * 200 / 8);
  // A double opening has no unexplained volume, and -1 says there is no inner bar to draw, as
  // distinct from one of width 0.
  EXPECT_EQ(open.innerWidth, -1);
  EXPECT_STREQ(dist.LowerCell(3, 320, kMarketSpot).label, "双订");
}

TEST(PriceDistribution, PartOpeningsCountTheirUnexplainedVolumeAndEmptyDaysDivideByNothing) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  STKREAL& q = ChartTestEnv::Quote(kFutures, kDayContract);
  q.prevSettle = 3000;
  q.prevOpenInterest = 100;
  // Interest +3 on 10 bought: 多开 with 7 unexplained; -4 on 10 bought: 空平 with 6.
  const std::vector<STKTICK> deals = {Deal(3000, 10, 103, 0), Deal(3000, 10, 99, 0)};
  CDistributePrice dist;
  ASSERT_TRUE(dist.LoadTicks(deals.data(), 2, attr));
  dist.Compute(attr);
  EXPECT_EQ(dist.NatureVolumes[charts::kLongOpen], 10u);
  // The counter four places after a one-sided nature holds the volume its interest change does not
  // account for.
  EXPECT_EQ(dist.NatureVolumes[charts::kLongOpen + 4], 7u);
  EXPECT_EQ(dist.NatureVolumes[charts::kShortClose], 10u);
  EXPECT_EQ(dist.NatureVolumes[charts::kShortClose + 4], 6u);
  // A width of 220 leaves 100 for the middle, and the day's total is 20, so the inner bar is 35
  // wide.
  EXPECT_EQ(dist.LowerCell(5, 220, kMarketFutures).innerWidth, 7 * 100 / 20);

  CDistributePrice empty;
  // With no bars loaded, a row past the end gives blank text rather than reading outside the list.
  const auto row = empty.UpperCell(1, 300, false);
  EXPECT_EQ(row.total, "");
  empty.Bars.push_back(PriceBar{3000, 0, 0, 2});  // a bar with no volume and no maximum
  const auto zero = empty.UpperCell(1, 300, true);
  EXPECT_EQ(zero.sellerWidth, 0);
  EXPECT_EQ(zero.share, "0.00%");
  EXPECT_EQ(empty.LowerCell(1, 300, kMarketFutures).width, 0);
}

// Above a width of 200 the side columns are 50 wide, otherwise 20, and 20 more stays unused: 201 -
// 120 = 81, but 200 - 60 = 140. The rows at 200 and 201 pin the switch.
TEST(PriceDistribution, GridColumnsGiveTheMiddleRoom) {
  const struct {
    int width;
    int columns[3];
  } rows[] = {{400, {50, 280, 50}}, {201, {50, 81, 50}}, {200, {20, 140, 20}}, {150, {20, 90, 20}}};
  for (const auto& r : rows) {
    int w[3];
    DistributionGridColumns(r.width, w);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w[i], r.columns[i]) << r.width << " " << i;
  }
}

TEST(TradeDetailPage, MetricsAndTheLastPage) {
  const TradeDetailFont font{8, 12, 12, 12};  // "0" 8 x 12, "芝" 12 x 12
  // Row height 16; futures block 35 x 8 + (24 + 8) = 312.
  const TradeDetailMetrics m = TradeDetailLayout(font, 3 * 312 + 30, 21 * 16, kMarketFutures);
  EXPECT_EQ(m.rowHeight, 16);
  EXPECT_EQ(m.digitTop, 2);
  EXPECT_EQ(m.blocks, 3);
  // The height holds 21 rows of 16, and one of them is not available for deals.
  EXPECT_EQ(m.rowsPerBlock, 20);
  // The 30 left over after three blocks of 312 is shared out, 10 to each.
  EXPECT_EQ(m.blockWidth, 312 + 10);
  EXPECT_EQ(m.nature, 32);
  EXPECT_EQ(m.opened, 40);
  // A start of -1 asks for the last page. Pages are whole blocks of 20, so the first deal shown is
  // a multiple of 20.
  EXPECT_EQ(TradeDetailFirstDeal(-1, 100, m), 40);  // five pages: blocks show 40-59, 60-79, 80-99
  // Fifty deals need three blocks, which all fit, so the start is 0 and not negative.
  EXPECT_EQ(TradeDetailFirstDeal(-1, 50, m), 0);
  EXPECT_EQ(TradeDetailFirstDeal(17, 100, m), 17);
  // Stocks show four columns; a panel narrower than a block still has one; no font size divides by 0.
  const TradeDetailMetrics s = TradeDetailLayout(font, 100, 10, kMarketStocks);
  EXPECT_EQ(s.volume, 72);
  EXPECT_EQ(s.nature, 0);
  EXPECT_EQ(s.blocks, 1);
  // A height of 10 is less than one row, yet one row remains.
  EXPECT_EQ(s.rowsPerBlock, 1);
  const TradeDetailMetrics z = TradeDetailLayout(TradeDetailFont{0, 0, 0, 0}, 100, 100, kMarketSpot);
  EXPECT_GE(z.blocks, 1);
  EXPECT_GE(TradeDetailFirstDeal(-1, 10, z), 0);
}

TEST(TradeDetailPage, RowsOfADoubleOpeningByClass) {
  ChartTestEnv env;
  STKREAL& q = ChartTestEnv::Quote(kFutures, kDayContract);
  q.prevSettle = 3000;
  q.prevOpenInterest = 100;
  // Copies the whole quote so that both contracts start from the same settlement and interest, and
  // their classes alone make the difference.
  ChartTestEnv::Quote(kFutures, kAllDayContract) = q;
  // Interest rises from 100 to 104 on a volume of 4, which makes this a double opening.
  const std::vector<STKTICK> deals = {Deal(3010, 4, 104, 0, fixtures::Packed(2026, 12, 15, 9, 5))};
  const struct {
    int code;
    double opened, closed;
  } rows[] = {{kAllDayContract, 8, 0}, {kDayContract, 4, 0}};  // class 3 counts both sides
  for (const auto& r : rows) {
    const TradeDetailRow row = TradeDetailRowOf(deals.data(), 0, ChartTestEnv::Instrument(kFutures, r.code));
    EXPECT_STREQ(row.time, "09:05");
    // Price and change are divided by the divisor of 100: 3010 becomes 30.10, and 3010 - 3000
    // becomes 0.10.
    EXPECT_DOUBLE_EQ(row.price, 30.10);
    EXPECT_DOUBLE_EQ(row.change, 0.10);
    EXPECT_EQ(row.priceColor, 21);
    EXPECT_EQ(row.directionColor, 21);
    EXPECT_DOUBLE_EQ(row.opened, r.opened) << r.code;
    EXPECT_DOUBLE_EQ(row.closed, r.closed) << r.code;
    EXPECT_EQ(row.nature, charts::kDoubleOpen);
  }
}
