// One day of minute data: per-minute records, the price unit, the session time
// axis, the value-to-height mappings and the merged overlay axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ChartTestEnv.h"
#include "charts/MultiTrend.h"
#include "charts/TickData.h"
#include "core/MemAlloc.h"

using namespace charttest;

namespace {

// Only the first GetTimeLabelCount() entries are read, as the array behind them has a fixed size
// and may be partly unused.
std::vector<std::string> LabelTexts(const _TickData& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.GetTimeLabelCount(); ++i) out.push_back(d.GetTimeLabels()[i].text);
  return out;
}

// The value of a time line is its clock time as one number, hour * 100 + minute, so 09:00 reads
// 900.
std::vector<int> LineValues(const _TickData& d) {
  std::vector<int> out;
  for (int i = 0; i < d.GetTimeGridCount(); ++i) out.push_back(d.GetTimeGrid()[i].value);
  return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// A day laid out on its own with a fixed scale: 400 x 400, margins 50, title 18, axis 16.
void LayOut(_TickData& d, const ChartViewAttr& attr, int halfLines = 2) {
  d.SetMargins(50, 50, 18, 30, 16);
  d.SetRect({0, 0, 400, 400});
  // The scale is symmetric, 100 units either side of 3000. With two half lines that gives a step
  // of 50 and five lines, from 3100 down to 2900.
  d.ReferencePrice = 3000;
  d.TopPrice = 3100;
  d.BottomPrice = 2900;
  d.MaxVolume = 100;
  d.MaxOpenInterest = 1000;
  d.MinOpenInterest = 800;
  d.Layout(attr, 0.7f, halfLines);
}

}  // namespace

// Volume turns from a running total into differences in every market, whereas the third value is
// differenced only for stocks. Elsewhere it is a level that may fall, as 950 to 940 does here, and
// must come through unchanged.
TEST(MinuteRecords, CumulativeVolumeBecomesPerMinuteAndAmountsOnlyForStockMarkets) {
  ChartTestEnv env;
  ASSERT_TRUE(env.ok);
  struct Row {
    int market;
    float amounts[3];  // cumulative in the source
    float expected[3];
  } rows[] = {
      {kStocks, {1000, 1500, 1500}, {1000, 500, 0}},  // amount of a stock is cumulative
      {kFutures, {900, 950, 940}, {900, 950, 940}},   // open interest is a level
      {kSpot, {900, 950, 940}, {900, 950, 940}},
  };
  for (const Row& r : rows) {
    MinuteRecord src[3] = {};
    // The first minute keeps its total because nothing precedes it; then 150 - 100 = 50. The
    // repeated 150 is a minute without trades and must give 0.
    const float volumes[3] = {100, 150, 150};
    for (int i = 0; i < 3; ++i) {
      src[i].volume = volumes[i];
      src[i].amount = r.amounts[i];
    }
    MinuteRecord out[3] = {};
    ASSERT_EQ(LoadMinuteRecords(ChartTestEnv::Instrument(r.market, 0), src, 3, out, 3), 3);
    const float perMinute[3] = {100, 50, 0};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i].volume, perMinute[i]) << r.market << " " << i;
      EXPECT_EQ(out[i].amount, r.expected[i]) << r.market << " " << i;
    }
  }
  // Empty and negative counts both return 0, so a caller can use the result directly as a record
  // count.
  MinuteRecord one{};
  EXPECT_EQ(LoadMinuteRecords(ChartTestEnv::Instrument(kFutures, 0), &one, 0, &one, 1), 0);
  EXPECT_EQ(LoadMinuteRecords(ChartTestEnv::Instrument(kFutures, 0), &one, -5, &one, 1), 0);
}

TEST(MinuteRecords, ACountBeyondTheDayIsCutToTheBuffer) {
  ChartTestEnv env;
  // The vector holds 3000 records, each priced 3000: the first number is the count, the second the
  // price.
  std::vector<MinuteRecord> many = Minutes(std::vector<std::uint32_t>(3000, 3000));
  _TickData day;
  ASSERT_TRUE(day.LoadDay(many.data(), 3000, ChartTestEnv::Attr(kFutures, kDayContract)));
  EXPECT_EQ(day.GetCount(), kDayRecords);
  ASSERT_TRUE(day.LoadOverlay(many.data(), 3000, ChartTestEnv::Instrument(kForeign, 0), 0));
  EXPECT_EQ(day.GetOverlayRecordCount(0), kDayRecords);
  // PrepareDay has to cut the count in the same way as LoadDay and LoadOverlay.
  ASSERT_TRUE(day.PrepareDay(many.data(), 3000, ChartTestEnv::Attr(kFutures, kDayContract)));
  EXPECT_EQ(day.GetCount(), kDayRecords);
  day.SetCount(5000);  // a caller's count past the buffer is never read past it
  day.SetOverlayCount(0, 5000);
  EXPECT_EQ(day.GetOverlayRecordCount(0), kDayRecords);
  LayOut(day, ChartTestEnv::Attr(kFutures, kDayContract));
  // The search for the highest price runs after the count was set to 5000. Every loaded price is
  // 3000, so another result would show that it read something else.
  EXPECT_EQ(day.GetHighestPrice(0), 3000u);
}

// The unit is the divisor divided by ten for each shown decimal, never less than 1. A divisor of
// 1000 with one decimal gives 100; a divisor of 10 with three decimals would fall below one and
// gives 1, as does a zero divisor.
TEST(MinuteRecords, PriceUnitIsOneStepOfTheLastShownDecimal) {
  ChartTestEnv env;
  struct Row {
    std::uint32_t divisor;
    int decimals;
    int unit;
  } rows[] = {{100, 2, 1}, {1000, 1, 100}, {1000, 2, 10}, {100, 0, 100}, {1, 0, 1}, {10, 3, 1}, {0, 0, 1}};
  for (const Row& r : rows) {
    // Entry 0 of the name table is the instrument that Attr(kFutures, 0) selects below, so the
    // changes must be made before GetPriceUnit.
    TDataIO::Market(kFutures)->Names()[0].priceDivisor = r.divisor;
    TDataIO::Market(kFutures)->Names()[0].decimals = static_cast<std::uint8_t>(r.decimals);
    EXPECT_EQ(GetPriceUnit(ChartTestEnv::Attr(kFutures, 0)), r.unit) << r.divisor << "/" << r.decimals;
  }
}

// The axis counts traded minutes only. The end of the morning and the start of the afternoon fall
// on the same point, which carries the earlier time, so 13:00 gets no label of its own.
TEST(SessionAxis, LunchBreakShowsElevenThirtyAndThreeButNoOnePm) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  ChartTestEnv::Quote(kFutures, kDayContract).last = 3000;
  std::vector<MinuteRecord> records = Minutes(std::vector<std::uint32_t>(271, 3000));
  _TickData day;
  ASSERT_TRUE(day.LoadDay(records.data(), 271, attr));
  LayOut(day, attr);
  EXPECT_EQ(day.GetTimeAxisCount(), 271);  // 150 + 120 minutes, one point more
  const auto labels = LabelTexts(day);
  EXPECT_TRUE(Has(labels, "09:00"));
  EXPECT_TRUE(Has(labels, "11:30"));
  EXPECT_TRUE(Has(labels, "15:00"));
  EXPECT_FALSE(Has(labels, "13:00"));
  // Six labels in the morning and four in the afternoon make the ten.
  EXPECT_EQ(labels.size(), 10u);  // 9:00 and every half hour to 11:30, then 13:30 to 15:00
  EXPECT_EQ(LineValues(day).front(), 900);
  EXPECT_EQ(LineValues(day).back(), 1500);
  const CurvePoint* price = day.GetPriceCurve();
  // A point's index is the number of minutes traded since the opening. Index 150 closes the
  // morning at 11:30, index 151 is the first afternoon minute, and index 270 = 150 + 120 is the
  // close.
  EXPECT_EQ(price[150].hour * 100 + price[150].minute, 1130);  // the first point after the break
  EXPECT_EQ(price[151].hour * 100 + price[151].minute, 1301);
  EXPECT_EQ(price[270].hour * 100 + price[270].minute, 1500);
  // The line of 11:30 is the boundary after point 149; the last point sits at the plot's right end.
  const int W = 400 - 100;
  EXPECT_EQ(day.GetTimeGrid()[5].x1, 150 * W / 270 + 50);
  // The plot ends at 350, and the last point is held one pixel inside it, at 349.
  EXPECT_EQ(price[270].x, 400 - 50 - 1);
}

// The first contract trades 330 minutes from 21:00 to 02:30, then 240 by day, and one closing
// point makes 571. The second has 120 minutes up to 23:00, 270 by day and the closing point, 391
// in all.
TEST(SessionAxis, NightSessionsAcrossAndBeforeMidnight) {
  ChartTestEnv env;
  struct Row {
    int code;
    int points;
    int breakPoint;  // first point after the night break
    int breakTime;   // hhmm it carries: the end of the night session
    const char* first;
    std::vector<const char*> present, absent;
  } rows[] = {
      {kNightContract, 571, 330, 230, "21:00", {"00:00", "02:30", "11:30", "15:00"}, {"09:00", "13:30"}},
      {kEveningContract, 391, 120, 2300, "21:00", {"23:00", "11:30", "15:00"}, {"09:00", "13:00"}},
  };
  for (const Row& r : rows) {
    const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, r.code);
    std::vector<MinuteRecord> records = Minutes(std::vector<std::uint32_t>(r.points, 3000));
    _TickData day;
    ASSERT_TRUE(day.LoadDay(records.data(), r.points, attr));
    LayOut(day, attr);
    EXPECT_EQ(day.GetTimeAxisCount(), r.points);
    const auto labels = LabelTexts(day);
    EXPECT_EQ(labels.front(), r.first);
    for (const char* t : r.present) EXPECT_TRUE(Has(labels, t)) << r.code << " " << t;
    for (const char* t : r.absent) EXPECT_FALSE(Has(labels, t)) << r.code << " " << t;
    // The point at the night break carries the end of the night session, not the next opening.
    // This is why 09:00 is among the absent labels.
    const CurvePoint& p = day.GetPriceCurve()[r.breakPoint];
    EXPECT_EQ(p.hour * 100 + p.minute, r.breakTime) << r.code;
    const CurvePoint& last = day.GetPriceCurve()[r.points - 1];
    EXPECT_EQ(last.hour * 100 + last.minute, 1500) << r.code;
    // Points stand in time order across midnight.
    for (int k = 1; k < r.points; ++k) ASSERT_GE(day.GetPriceCurve()[k].x, day.GetPriceCurve()[k - 1].x);
  }
}

// These tables pin the rounding and the clamping of each mapping, so a change of one pixel or one
// unit in the arithmetic shows up here.
TEST(ValueMapping, PriceAndOpenInterestToHeightAndBack) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  _TickData day;
  // Loading no records succeeds. The mappings need only the rectangle and the scale that LayOut
  // sets.
  ASSERT_TRUE(day.LoadDay(nullptr, 0, attr));
  LayOut(day, attr);
  // Price pane 0-279 with two title rows: lines at 36, 96, 157, 218, 279 for 3100 .. 2900.
  ASSERT_EQ(day.GetPriceGridCount(), 5);
  // The first line lies below two title rows of 18 pixels. The remaining 243 pixels in four steps
  // are 60.75 each, and the positions are cut to whole pixels: 96.75 becomes 96 and 157.5 becomes
  // 157.
  const int ys[] = {36, 96, 157, 218, 279};
  const float values[] = {3100, 3050, 3000, 2950, 2900};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(day.GetPriceGrid()[k].y1, ys[k]);
    EXPECT_EQ(day.GetPriceGrid()[k].value, values[k]);
  }
  // The middle line, at the reference price, has its own kind.
  EXPECT_EQ(day.GetPriceGrid()[2].kind, 2);
  // The percentage is the distance from the reference: 100 / 3000 is 3.33 %.
  EXPECT_FLOAT_EQ(day.GetPriceGrid()[0].percent, 100.0f / 30);
  struct ToY {
    double price;
    int y;
  } toY[] = {{3200, 37}, {3100, 37}, {3075, 66}, {3025, 127}, {3000, 157}, {2900, 277}, {2800, 277}};
  // Prices outside the scale are clamped to its ends, and the result stays between 37 and 277, off
  // the border lines at 36 and 279. Inside, 3075 lies an eighth of the way down: 36 + 243 / 8 =
  // 66.
  for (const ToY& c : toY) EXPECT_EQ(day.PriceToY(c.price), c.y) << c.price;
  struct ToPrice {
    int y;
    float price;
  } toPrice[] = {{127, 3024}, {157, 3000}, {36, 3100}, {279, 2900}, {20, -1}, {300, -1}};
  // The way back is not exact: 3025 maps to height 127, but 127 gives 3024. Heights outside the
  // price plot return -1, which callers must tell apart from a price.
  for (const ToPrice& c : toPrice) EXPECT_EQ(day.YToPrice(c.y), c.price) << c.y;
  // Volume pane 279-400: one title row, the axis row; lines at 297, 340, 384; the
  // open-interest scale 1000-800 over its upper half.
  ASSERT_EQ(day.GetVolumeGridCount(), 3);
  struct ToInterestY {
    float interest;
    int y;
  } oi[] = {{1000, 297}, {900, 319}, {800, 340}, {2000, 384}};
  // The scale covers 43 pixels between 297 and 340. The value 900 is half of it, 21 whole pixels
  // above 340, so 319. A value beyond the scale, such as 2000, goes to the bottom line at 384.
  for (const ToInterestY& c : oi) EXPECT_EQ(day.OpenInterestToY(c.interest), c.y) << c.interest;
  // Volume uses the full height from 297 to 384: 44 of 87 pixels above the bottom is 50.6 % of
  // 100, cut to 50. A height below the pane returns -1.
  EXPECT_EQ(day.YToVolume(340), 50);
  EXPECT_EQ(day.YToVolume(500), -1);
}

// Without records the highest and lowest prices are 0 and the curve getters return null, so
// callers have to test for both before use. Grid and time labels come from the scale and the
// sessions and are still there.
TEST(ValueMapping, ADayWithoutRecordsStillHasItsGridAndNoAverage) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  _TickData day;
  ASSERT_TRUE(day.LoadDay(nullptr, 0, attr));
  LayOut(day, attr);
  EXPECT_EQ(day.GetHighestPrice(0), 0u);
  EXPECT_EQ(day.GetLowestPrice(0), 0u);
  EXPECT_EQ(day.GetAverageCurve(), nullptr);
  EXPECT_EQ(day.GetBreadthCurve(), nullptr);
  EXPECT_GT(day.GetTimeLabelCount(), 0);
  EXPECT_GT(day.GetPriceGridCount(), 0);
}

TEST(ValueMapping, PanesAboveNinetyPercentAndTooLow) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  _TickData day;
  ASSERT_TRUE(day.LoadDay(nullptr, 0, attr));
  day.SetMargins(50, 50, 18, 30, 16);
  day.SetRect({0, 0, 400, 400});
  day.ReferencePrice = 3000;
  // At a ratio of 0.95 there is no volume pane: the separator goes to a negative height off the
  // chart and both ends of the volume span become -1.
  day.Layout(attr, 0.95f, 0);
  int top = 0, bottom = 0;
  day.GetVolumePlotSpan(&top, &bottom);
  EXPECT_EQ(day.SeparatorY, -10);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(bottom, -1);
  // A price pane that cannot hold two title rows grows to three rows and a pixel.
  day.SetRect({0, 0, 400, 120});
  day.Layout(attr, 0.01f, 0);
  // One percent of 120 pixels is about 1, far below the 36 of two title rows. The pane becomes 3 *
  // 18 + 1 = 55 high, and the volume pane starts where it ends.
  EXPECT_EQ(day.PricePane.bottom, 55);
  EXPECT_EQ(day.VolumePane.top, 55);
  // A volume pane too low for its rows takes them from the price pane; both lose their titles.
  day.SetRect({0, 0, 400, 60});
  day.Layout(attr, 0.3f, 0);
  // The border at 25 leaves the volume pane 35 of the 60 pixels: a title row of 18, an axis row of
  // 16 and one more pixel.
  EXPECT_EQ(day.PricePane.bottom, 25);
  EXPECT_EQ(day.VolumePane.top, 25);
  // A hidden text keeps its slot in the anchor array and is marked by kHiddenAnchor in a
  // coordinate, in x for this one and in y for the two below.
  EXPECT_EQ(day.GetTextAnchors()[0].x, kHiddenAnchor);
  EXPECT_EQ(day.GetTextAnchors()[4].y, kHiddenAnchor);
  EXPECT_EQ(day.GetTextAnchors()[8].y, kHiddenAnchor);
}

TEST(MergedAxis, AnOverlayEightHoursBehindIsShiftedOntoTheOwnClock) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  std::vector<MinuteRecord> own = Minutes(std::vector<std::uint32_t>(271, 3000));
  std::vector<MinuteRecord> foreign = Minutes(std::vector<std::uint32_t>(121, 5000));
  _TickData day;
  ASSERT_TRUE(day.LoadDay(own.data(), 271, attr));
  ASSERT_TRUE(day.LoadOverlay(foreign.data(), 121, ChartTestEnv::Instrument(kForeign, 0), 0));
  EXPECT_TRUE(day.HasOverlays);
  EXPECT_EQ(day.OverlayCount, 1);
  LayOut(day, attr);
  // 02:00-04:00 abroad is 10:00-12:00 here: 11:31 to 12:00 are new points.
  const AxisTime* axis = day.GetTimeAxis();
  // The overlay's 121 minutes split into 91 that the own axis already has, 10:00 to 11:30, and 30
  // new ones that go into the lunch break.
  ASSERT_EQ(day.GetTimeAxisCount(), 271 + 30);
  for (int k = 1; k < day.GetTimeAxisCount(); ++k) {
    ASSERT_TRUE(axis[k - 1].hour * 60 + axis[k - 1].minute < axis[k].hour * 60 + axis[k].minute) << k;
  }
  // The minute comes before the hour in the arguments. 12:00 lies 30 points after 11:30 at index
  // 150, hence 180. 13:00 is not found because the own axis goes from 11:30 to 13:01.
  EXPECT_EQ(FindAxisTime(axis, day.GetTimeAxisCount(), 0, 12), 180);
  EXPECT_EQ(FindAxisTime(axis, day.GetTimeAxisCount(), 0, 13), -1);
  const CurvePoint* overlay = day.GetOverlayCurve(0);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay[0].hour, 10);
  EXPECT_EQ(overlay[120].hour * 100 + overlay[120].minute, 1200);
  // Own and overlay curves share one axis, so equal clock times must have equal x.
  EXPECT_EQ(overlay[0].x, day.GetPriceCurve()[60].x);  // 10:00 is the own day's point 60
  EXPECT_EQ(overlay[0].price, 5000u);                  // both divisors 100
  const auto labels = LabelTexts(day);
  EXPECT_TRUE(Has(labels, "12:00"));
}

TEST(MergedAxis, BinarySearchesFindAndPlaceTimes) {
  // Entries are minute first, then hour. Hour 24 is the midnight after the day and sorts behind
  // 23:59, which keeps the array ordered for a binary search.
  const AxisTime axis[] = {{0, 9}, {30, 9}, {0, 10}, {59, 23}, {0, 24}};
  // The insert position is the first entry not earlier than the time: 09:15 goes to 1, before
  // 09:30. A time after all entries, 24:01, gives 5, the count, which means append.
  struct Row {
    int minute, hour, found, insert;
  } rows[] = {{0, 9, 0, 0}, {30, 9, 1, 1}, {15, 9, -1, 1}, {0, 8, -1, 0}, {0, 24, 4, 4}, {1, 24, -1, 5}};
  for (const Row& r : rows) {
    EXPECT_EQ(FindAxisTime(axis, 5, r.minute, r.hour), r.found) << r.hour << ":" << r.minute;
    EXPECT_EQ(FindAxisInsertPos(axis, 5, r.minute, r.hour), r.insert) << r.hour << ":" << r.minute;
  }
  EXPECT_EQ(FindAxisInsertPos(axis, 0, 0, 9), 0);
}

TEST(MergedAxis, AnAxisLongerThanADayIsReportedOnceOutsideTheLayout) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kAllDayContract);
  ChartTestEnv::Quote(kFutures, kAllDayContract).last = 3000;
  ChartTestEnv::Quote(kForeign, 1).last = 5000;
  std::vector<MinuteRecord> own = Minutes(std::vector<std::uint32_t>(kDayRecords, 3000));
  std::vector<MinuteRecord> late = Minutes(std::vector<std::uint32_t>(60, 5000));
  CMultiTrend trend;
  trend.SetRect({0, 0, 800, 600});
  // Each pass reloads day and overlay as a new render would. The flag must be set again every
  // time, while the message box waits for ReportOverlayAxis.
  for (int render = 0; render < 3; ++render) {
    trend.ClearOverlays();
    trend.LoadToday(own.data(), kDayRecords, attr);
    ASSERT_TRUE(trend.LoadOverlay(late.data(), 60, ChartTestEnv::Instrument(kForeign, 1), 0));
    trend.Layout(attr, 60, 50, 18, 30, 16);
    EXPECT_TRUE(trend.GetDay(0)->AxisTooLong());
    EXPECT_TRUE(env.Boxes().empty()) << "the render itself shows no box";
  }
  EXPECT_TRUE(trend.ReportOverlayAxis());
  trend.Layout(attr, 60, 50, 18, 30, 16);
  // Laying out the same overlays again does not bring the message back, so repeated renders cannot
  // flood the user with boxes.
  EXPECT_FALSE(trend.ReportOverlayAxis());
  EXPECT_EQ(env.Boxes(), std::vector<std::string>{"错误:叠加品种后时间轴大于1天，无法完成叠加。"});
}

TEST(MinuteData, RecordBufferFailureLeavesTheDayEmpty) {
  ChartTestEnv env;
  _TickData day;
  // Zero makes the very next allocation fail. The value -1 switches the failure off again and has
  // to follow at once, or later allocations would fail too.
  SetAllocationFailureAfter(0);
  EXPECT_FALSE(day.LoadDay(nullptr, 0, ChartTestEnv::Attr(kFutures, 0)));
  SetAllocationFailureAfter(-1);
  EXPECT_EQ(day.GetCount(), 0);
  EXPECT_EQ(env.Boxes(), std::vector<std::string>{"错误:内存不足，图形无法显示。"});
}
