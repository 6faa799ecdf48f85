// Several trading days in one chart: the live day's date, the day rectangles,
// the common scale and grid, the reference price, the cursor and past days.
#include <gtest/gtest.h>

#include "ChartTestEnv.h"
#include "charts/HistoryDay.h"
#include "charts/MultiTrend.h"
#include "core/MemAlloc.h"
#include "market/TradingCalendar.h"

using namespace charttest;
using fixtures::Packed;

namespace {

std::vector<MinuteRecord> Flat(int n, std::uint32_t price) { return Minutes(std::vector<std::uint32_t>(n, price)); }

// A traded day contract settled at 3000, its live day loaded into a 900 x 500 chart.
void LoadLiveDay(CMultiTrend& trend, const std::vector<MinuteRecord>& records) {
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  // LoadToday ignores the records while the last price is zero, so the quote is filled before the
  // load.
  ChartTestEnv::Quote(kFutures, kDayContract).last = 3000;
  ChartTestEnv::Quote(kFutures, kDayContract).prevSettle = 3000;
  trend.SetRect({0, 0, 900, 500});
  trend.LoadToday(records.data(), static_cast<int>(records.size()), attr);
}

}  // namespace

TEST(MultiTrend, TodayStepsBackOverWeekendsAndHolidays) {
  ChartTestEnv env;
  // The file has to exist before LoadHolidays reads it. The two dates are the Friday and the
  // Monday around a weekend, so stepping back from that Monday passes four closed days in a row.
  fixtures::WriteHolidays(env.cfg("hldy.ini"), {20261211, 20261214});
  LoadHolidays();
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  TMarketData* m = TDataIO::Market(kFutures);
  struct Row {
    std::uint32_t now, classDate, expected;
  } rows[] = {
      {Packed(2026, 12, 15, 10, 0), Packed(2026, 12, 15), Packed(2026, 12, 15)},  // a trading Tuesday
      {Packed(2026, 12, 15, 8, 0), Packed(2026, 12, 14),
       Packed(2026, 12, 10)},  // before the day: Monday off, weekend, Friday off
      {Packed(2026, 12, 14, 10, 0), Packed(2026, 12, 10), Packed(2026, 12, 10)},  // a holiday Monday
      {Packed(2026, 12, 13, 10, 0), Packed(2026, 12, 10), Packed(2026, 12, 10)},  // Sunday
  };
  for (const Row& r : rows) {
    // Clock and class date are both set before LoadToday, since the live day's date is worked out
    // during that call.
    m->SetMarketTime(r.now);
    m->SetTradingDate(0, r.classDate);
    CMultiTrend trend;
    // Even without records a live day is created and dated.
    trend.LoadToday(nullptr, 0, attr);
    ASSERT_EQ(trend.GetDayCount(), 1);
    EXPECT_EQ(trend.GetDay(0)->TradingDate, r.expected) << std::hex << r.now;
  }
}

// The same chart is loaded repeatedly, so each step also shows what a later load leaves in place.
TEST(MultiTrend, RecordsLoadOnlyOnceTheQuoteHasTraded) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  auto records = Flat(10, 3000);
  CMultiTrend trend;
  trend.LoadToday(records.data(), 10, attr);
  EXPECT_EQ(trend.GetDay(0)->GetCount(), 0);
  ChartTestEnv::Quote(kFutures, kDayContract).last = 3000;
  trend.LoadToday(records.data(), 10, attr);
  EXPECT_EQ(trend.GetDay(0)->GetCount(), 10);
  // A chosen past date: live loads only follow the instrument.
  trend.GetDay(0)->IsHistoryDay = 1;
  // Three records are offered, but the ten of the past day must stay; only the instrument changes
  // to the new contract.
  trend.LoadToday(records.data(), 3, ChartTestEnv::Attr(kFutures, kEveningContract));
  EXPECT_EQ(trend.GetDay(0)->GetCount(), 10);
  EXPECT_EQ(trend.GetDay(0)->Instrument.index, kEveningContract);
  EXPECT_FALSE(trend.LoadOverlay(records.data(), 3, ChartTestEnv::Instrument(kForeign, 0), 2));
  // Although the overlay is refused, its slot is counted: slot 2 makes the count 3.
  EXPECT_EQ(trend.GetDay(0)->OverlayCount, 3);
}

TEST(MultiTrend, DayRectanglesShareTheWidthAndOnlyTheOuterDaysKeepMargins) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  auto records = Flat(271, 3000);
  CMultiTrend trend;
  LoadLiveDay(trend, records);
  trend.Layout(attr, 60, 50, 18, 30, 16);
  ASSERT_EQ(trend.GetDayRects().size(), 1u);
  const RECT one = trend.GetDayRects()[0];
  EXPECT_EQ(one.left, 1);
  EXPECT_EQ(one.right, 900);
  // The position tells a day which borders it has: 1 stands alone, 2 is the first of several, 3
  // the last and 4 one in between.
  EXPECT_EQ(trend.GetDay(0)->DayPosition, 1);
  for (int k = 0; k < trend.GetDay(0)->GetTimeGridCount(); ++k) EXPECT_TRUE(trend.GetDay(0)->GetTimeGrid()[k].shown);

  // Past days are inserted before the live day, which stays last. The second one has no records
  // and still takes its share of the width.
  ASSERT_TRUE(trend.AddHistoryDay(records.data(), 271, attr));
  ASSERT_TRUE(trend.AddHistoryDay(nullptr, 0, attr));
  trend.Layout(attr, 60, 50, 18, 30, 16);
  // W = 900 - 60 - 50 = 790, a third is 263.
  const RECT expected[] = {{1, 0, 323, 500}, {324, 0, 586, 500}, {587, 0, 900, 500}};
  // The first day ends at 60 + 263 = 323 and the second at 323 + 263 = 586, each next one starting
  // a pixel further. The last takes what remains up to 900, with the right margin and the rounding
  // remainder.
  const int margins[][2] = {{60, 0}, {0, 0}, {0, 50}};
  const int positions[] = {2, 4, 3};
  ASSERT_EQ(trend.GetDayRects().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const RECT r = trend.GetDayRects()[i];
    EXPECT_EQ(r.left, expected[i].left) << i;
    EXPECT_EQ(r.right, expected[i].right) << i;
    EXPECT_EQ(r.bottom, 500);
    const _TickData& d = *trend.GetDay(i);
    EXPECT_EQ(d.LeftMargin, margins[i][0]) << i;
    EXPECT_EQ(d.RightMargin, margins[i][1]) << i;
    EXPECT_EQ(d.DayPosition, positions[i]);
    const int lines = d.GetTimeGridCount();
    ASSERT_GT(lines, 2);
    // With several days side by side only the first and last time line of each are shown; a single
    // day shows all of them.
    for (int k = 0; k < lines; ++k) EXPECT_EQ(d.GetTimeGrid()[k].shown, k == 0 || k == lines - 1) << i << " " << k;
  }
  EXPECT_TRUE(trend.GetDay(0)->IsHistoryDay);
  EXPECT_FALSE(trend.GetDay(2)->IsHistoryDay);
  // Removal starts at the front, where the oldest day stands, so the live day survives both calls.
  trend.RemoveOldestDay();
  EXPECT_EQ(trend.GetDayCount(), 2);
  trend.KeepLastDay();
  ASSERT_EQ(trend.GetDayCount(), 1);
  EXPECT_FALSE(trend.GetDay(0)->IsHistoryDay);
}

// The distance from the reference to the scale's end is split into equal whole steps. If no
// allowed number of half lines divides it, the half lines and the step are both 0, and the grid
// loop below is skipped.
TEST(MultiTrend, HalfLinesDivideTheDistanceToTheBottomWhenTheyCan) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  STKREAL& q = ChartTestEnv::Quote(kFutures, kDayContract);
  q.last = 3000;
  q.prevSettle = 3000;
  // A 500-pixel chart: price pane 313 pixels, 3 to 4 half lines.
  struct Row {
    std::uint32_t low, high;
    std::uint32_t top, bottom;
    int half, step;
  } rows[] = {
      {2950, 3080, 3080, 2920, 4, 20},  // G = 80: 4 divides it
      {2950, 3079, 3079, 2921, 0, 0},   // G = 79: nothing between 3 and 4 divides it
      {2999, 3002, 3002, 2998, 4, 1},   // G = 2, below the preferred count: steps of one unit
  };
  for (const Row& r : rows) {
    // Quote and records get the same extremes, so the range is the same whichever of them supplies
    // it.
    q.low = r.low;
    q.high = r.high;
    auto records = Flat(271, 3000);
    records[10].price = r.low;
    records[20].price = r.high;
    CMultiTrend trend;
    trend.SetRect({0, 0, 900, 500});
    trend.LoadToday(records.data(), 271, attr);
    trend.Layout(attr, 60, 50, 18, 30, 16);
    EXPECT_EQ(trend.ReferencePrice, 3000u);
    EXPECT_EQ(trend.GetMaxPrice(), r.top) << r.low;
    // The larger distance from 3000 counts for both sides: the high is 80 above and the low 50
    // below, so the bottom is 3000 - 80 = 2920, not 2950.
    EXPECT_EQ(trend.GetMinPrice(), r.bottom) << r.low;
    EXPECT_EQ(trend.GetHalfLines(), r.half) << r.low;
    EXPECT_EQ(trend.GetGridStep(), r.step) << r.low;
    const _TickData& d = *trend.GetDay(0);
    if (r.half) {
      ASSERT_EQ(d.GetPriceGridCount(), 2 * r.half + 1);
      for (int k = 0; k < d.GetPriceGridCount(); ++k) {
        EXPECT_EQ(d.GetPriceGrid()[k].value, 3000.0f + (r.half - k) * r.step) << r.low << " " << k;
      }
    }
  }
}

TEST(MultiTrend, ReferencePriceAndItsSymmetricRange) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  STKREAL& q = ChartTestEnv::Quote(kFutures, kDayContract);
  // Equal prices are spread by a tenth of the reference, 3000 +/- 300. The tiny span, at most 10
  // from 300000, is widened to 30 on each side. A reference of 5000 above a low of 1000 is 4000
  // away, so the top becomes 9000. Without a settlement the middle of the range serves as the
  // reference.
  struct Row {
    const char* what;
    std::uint32_t settle, maxP, minP;
    std::uint32_t ref, top, bottom;
  } rows[] = {
      {"all zero", 0, 0, 0, 10000, 11000, 9000},
      {"equal", 3000, 3000, 3000, 3000, 3300, 2700},
      {"tiny span", 300000, 300010, 299995, 300000, 300030, 299970},
      {"nearer side mirrored", 3000, 3080, 2950, 3000, 3080, 2920},
      {"reference above both", 5000, 3000, 1000, 5000, 9000, 1000},
      {"more than double", 1000, 5000, 3000, 1000, 5000, 0},  // 2 x 1000 - 5000 is below zero
      {"no settlement", 0, 3100, 2900, 3000, 3100, 2900},
  };
  for (const Row& r : rows) {
    q.prevSettle = r.settle;
    CMultiTrend trend;
    trend.MaxPrice = r.maxP;
    trend.MinPrice = r.minP;
    // ComputeReference returns the reference and also rewrites MaxPrice and MinPrice in place, so
    // both must hold the raw extremes before each call.
    EXPECT_EQ(trend.ComputeReference(attr), r.ref) << r.what;
    EXPECT_EQ(trend.MaxPrice, r.top) << r.what;
    EXPECT_EQ(trend.MinPrice, r.bottom) << r.what;
  }
  // Not centred on the settlement: the middle of the range.
  q.prevSettle = 3000;
  CMultiTrend trend;
  trend.MaxPrice = 3300;
  trend.MinPrice = 3100;
  EXPECT_EQ(trend.ComputeReference(ChartTestEnv::Attr(kFutures, kDayContract, kPropertyNotCentred)), 3200u);
}

TEST(MultiTrend, CursorWalksAcrossDayBordersAndStopsAtTheEnds) {
  ChartTestEnv env;
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  auto records = Flat(271, 3000);
  CMultiTrend trend;
  LoadLiveDay(trend, records);
  // The past day goes to index 0 and the live day to index 1, which is the order the cursor walks.
  ASSERT_TRUE(trend.AddHistoryDay(records.data(), 271, attr));
  trend.Layout(attr, 60, 50, 18, 30, 16);
  const _TickData& first = *trend.GetDay(0);
  const _TickData& second = *trend.GetDay(1);
  bool history = false;
  // One pixel left of the first point there is nothing to show, and the result is null.
  EXPECT_EQ(trend.GetPointAtX(first.GetPriceCurve()[0].x - 1, &history), nullptr);
  const CurvePoint* p = trend.GetPointAtX(first.GetPriceCurve()[5].x, &history);
  ASSERT_NE(p, nullptr);
  // The result is the curve's own entry, not a copy, so the addresses can be compared.
  EXPECT_EQ(p, &first.GetPriceCurve()[5]);
  EXPECT_TRUE(history);
  // Point 0 of the second day: back to the last point of the first.
  trend.SetCursorAtX(second.GetPriceCurve()[0].x);
  EXPECT_EQ(trend.CursorDay, 1);
  EXPECT_EQ(trend.CursorPoint, 0);
  int x = 0;
  // Each step returns the new point and writes its x to the argument, while CursorDay and
  // CursorPoint change together.
  p = trend.CursorPrev(&x);
  EXPECT_EQ(trend.CursorDay, 0);
  EXPECT_EQ(trend.CursorPoint, 270);
  EXPECT_EQ(x, first.GetPriceCurve()[270].x);
  p = trend.CursorNext(&x);
  EXPECT_EQ(trend.CursorDay, 1);
  EXPECT_EQ(trend.CursorPoint, 0);
  // The very last point does not move.
  trend.SetCursorAtX(second.GetPriceCurve()[270].x);
  EXPECT_EQ(trend.CursorPoint, 270);
  // At the end of the last day the step still returns a point, the same one, so a null result does
  // not signal the end.
  p = trend.CursorNext(&x);
  EXPECT_EQ(trend.CursorDay, 1);
  EXPECT_EQ(trend.CursorPoint, 270);
  EXPECT_EQ(p, &second.GetPriceCurve()[270]);
  // All prices are 3000, so the average is 3000 at any point.
  EXPECT_FLOAT_EQ(trend.GetAveragePriceAtX(second.GetPriceCurve()[100].x), 3000);
}

TEST(HistoryDays, MissingDaysAndMemoryShortageHaveTheirOwnResults) {
  ChartTestEnv env;
  // The recorded calls are cleared first, so the single request counted below comes from this
  // test.
  env.requests.calls.clear();
  SetInfoClient(&env.requests);
  const ChartViewAttr attr = ChartTestEnv::Attr(kFutures, kDayContract);
  _TickData day;
  day.Instrument = attr.instrument;
  day.TradingDate = Packed(2026, 12, 10);
  SetAllocationFailureAfter(0);
  // The buffer is allocated before the server is asked, so a shortage ends the load without a
  // request.
  EXPECT_EQ(LoadHistoryDay(day, 77), kHistoryNoMemory);
  SetAllocationFailureAfter(-1);
  EXPECT_TRUE(env.requests.calls.empty()) << "nothing is requested without a buffer";
  EXPECT_EQ(LoadHistoryDay(day, 77), kHistoryMissing);
  // The missing result is also stored as the day's count, so a count has to be compared with it
  // before it is used as a size.
  EXPECT_EQ(day.GetCount(), kHistoryMissing);
  ASSERT_EQ(env.requests.calls.size(), 1u);
  EXPECT_EQ(env.requests.calls[0].kind, "trendday");
}

TEST(HistoryDays, ACacheDayLongerThanADayIsCutToTheBuffer) {
  ChartTestEnv env;
  // A market record whose class claims more minutes than a day has.
  TDataIO::Market(kFutures)->MutableInfo().classes[0].totalMinutes = 2000;
  fixtures::TrendDayDesc stored;
  stored.date = Packed(2026, 12, 10);
  // 2001 records are the 2000 claimed minutes and one closing point. The price repeats every seven
  // records, so record 8 holds 3000 + 8 % 7 = 3001.
  for (int i = 0; i < 2001; ++i) stored.records.push_back({3000u + i % 7, 5, 900, 12});
  fixtures::WriteMultiDayTrend(env.data("fut", "trend/IF01.ot3"), 2001, false, {stored});
  _TickData day;
  day.Instrument = ChartTestEnv::Instrument(kFutures, kDayContract);
  day.TradingDate = stored.date;
  // The return value is the number of records kept, already cut to the buffer, not the number in
  // the file.
  EXPECT_EQ(LoadHistoryDay(day, 0), kDayRecords);
  EXPECT_EQ(day.GetRecords()[8].price, 3001u);
  EXPECT_EQ(day.GetRecords()[8].value3, 12u);
  // An overlay of a past day has a buffer of its own and must be cut in the same way.
  EXPECT_EQ(LoadHistoryOverlay(day, 0, ChartTestEnv::Instrument(kFutures, kDayContract), 2), kDayRecords);
  EXPECT_EQ(day.GetOverlayRecordCount(2), kDayRecords);
}

TEST(MultiTrend, TheLeadingIndexLineFallsBelowItsReferenceInsideTheScale) {
  ChartTestEnv env;
  // The broad index, a main index code: its average line is the leading index.
  const ChartViewAttr attr = ChartTestEnv::Attr(kStocks, 1);
  STKREAL& q = ChartTestEnv::Quote(kStocks, 1);
  q.prevClose = 300000;
  q.last = 299000;
  auto records = Minutes(std::vector<std::uint32_t>(241, 299000));
  for (int i = 0; i < 241; ++i)
    records[i].value3 = static_cast<std::uint32_t>(-150 + i % 3);  // about 1.5 % below the reference
  // A past day whose file carried no reference takes the quote's, in the scale as in the line.
  for (bool past : {false, true}) {
    CMultiTrend trend;
    trend.SetRect({0, 0, 900, 500});
    trend.LoadToday(records.data(), 241, attr);
    if (past) {
      trend.GetDay(0)->IsHistoryDay = 1;
      // A stored reference of 0 means the file had none. If scale and line did not fall back to
      // the same quote value, the line could leave the pane.
      trend.GetDay(0)->HistoryReference = 0;
    }
    trend.Layout(attr, 60, 50, 18, 30, 16);
    const _TickData& d = *trend.GetDay(0);
    const CurvePoint* lead = d.GetAverageCurve();
    ASSERT_NE(lead, nullptr) << past;
    EXPECT_LE(d.TopPrice, 310000u) << past << ": the scale keeps to the prices";
    // The lowest leading value is 300000 * (1 - 0.0150) = 295500, well under the prices at 299000,
    // so a scale built from the prices alone could miss it.
    EXPECT_LE(d.BottomPrice, 295500u) << past << ": and holds the leading line";
    // The lower limit catches a scale blown up by the negative values, which are stored in an
    // unsigned field.
    EXPECT_GE(d.BottomPrice, 290000u) << past;
    const CurvePoint* price = d.GetPriceCurve();
    for (int k = 1; k < 241; k += 40) {
      // The stored number counts ten-thousandths of the reference: at k = 1 it is -149, so the
      // line stands at 300000 * (1 - 0.0149) = 295530. A tolerance of 1 allows for rounding.
      EXPECT_NEAR(lead[k].value, 300000 * (1 - (150 - k % 3) * 0.0001), 1) << past << " " << k;
      // Heights grow downwards, so a larger y means a lower place on the screen.
      EXPECT_GT(lead[k].y, price[k].y) << past << " " << k << ": below the prices, 1.5 % under the reference";
      EXPECT_LT(lead[k].y, d.PricePane.bottom) << past << " " << k << ": inside the pane";
    }
  }
}
