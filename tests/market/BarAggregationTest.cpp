// Bars of every chart period: aggregation tables, minute trend to bars and
// the choice of source file per period.
#include <gtest/gtest.h>

#include "MarketTestEnv.h"
#include "core/PackedTime.h"

using fixtures::Packed;

namespace {

// settle and extra[0] are markers. As settle is close + 1 and extra[0] is the bar's own time, a
// merged bar shows which source bar each of these fields was taken from.
KLineBar Bar(std::uint32_t time, std::uint32_t open, std::uint32_t high, std::uint32_t low, std::uint32_t close,
             float volume, float amount) {
  KLineBar b{};
  b.time = time;
  b.open = open;
  b.high = high;
  b.low = low;
  b.close = close;
  b.volume = volume;
  b.amount = amount;
  b.settle = close + 1;
  b.extra[0] = time;
  return b;
}

struct Result {
  std::vector<KLineBar> bars;
  int complete;
};

// capacity is the room offered to the aggregation, in bars. Both outputs start at -1 so that a
// value that was not written shows up; a count left at -1 would make the resize below throw.
Result Aggregate(int period, int n, const std::vector<KLineBar>& src, int type, int capacity = 100) {
  Result r{std::vector<KLineBar>(static_cast<std::size_t>(capacity)), -1};
  int count = -1;
  TDataIO::AggregateBars(period, n, src.data(), static_cast<int>(src.size()), r.bars.data(), capacity, &count, type,
                         &r.complete);
  r.bars.resize(static_cast<std::size_t>(count));
  return r;
}

// The dates run over every calendar day, weekends included, so 20 bars from July 20 end on August
// 8. Day i closes at 105 + i, which lets a test name the last day of a group from its close.
std::vector<KLineBar> Days(int firstDay, int count, int month = 7) {
  std::vector<KLineBar> out;
  std::uint32_t t = Packed(2013, month, firstDay);
  for (int i = 0; i < count; ++i) {
    out.push_back(Bar(t, 100 + i, 110 + i, 90 + i, 105 + i, 10, 1000 + i));
    NextDay(&t);
  }
  return out;
}

}  // namespace

TEST(BarAggregation, WeekOfDayBarsForFuturesAndStocks) {
  // Monday 2013-08-05 to Friday 08-09, then Monday 08-12.
  std::vector<KLineBar> src;
  for (int d : {5, 6, 7, 8, 9, 12}) src.push_back(Bar(Packed(2013, 8, d), 100 + d, 120 + d, 80 + d, 110 + d, 2, d));
  // The week's extremes are put on Wednesday and Thursday, so they are found only if every day of
  // the group is looked at and not just its first and last.
  src[2].high = 500;
  src[3].low = 3;
  // Type 2 is the futures market and type 1 one whose amounts add up. Apart from the amount, both
  // must give the same week.
  for (int type : {2, 1}) {
    Result r = Aggregate(9, 1, src, type);
    ASSERT_EQ(r.bars.size(), 2u);
    const KLineBar& w = r.bars[0];
    EXPECT_EQ(w.time, Packed(2013, 8, 9));
    EXPECT_EQ(w.close, 119u);
    EXPECT_EQ(w.open, 105u);
    EXPECT_EQ(w.high, 500u);
    EXPECT_EQ(w.low, 3u);
    // Five days of volume 2; the sixth bar, Monday the 12th, opens the second week.
    EXPECT_EQ(w.volume, 10.0f);
    EXPECT_EQ(w.amount, type == 2 ? 9.0f : 5 + 6 + 7 + 8 + 9.0f);  // open interest or summed amount
    EXPECT_EQ(w.settle, 120u);
    EXPECT_EQ(w.extra[0], Packed(2013, 8, 5));  // the last words stay the first bar's
    EXPECT_EQ(r.bars[1].time, Packed(2013, 8, 12));
    EXPECT_EQ(r.complete, 1);
  }
}

TEST(BarAggregation, PeriodTable) {
  // Three bars on the first day and two on the next. Groups do not cross the day: 120 minutes
  // gives 2 + 1 + 2, three bars, and 240 minutes gives 3 + 2, two bars.
  std::vector<KLineBar> hours = {
      Bar(Packed(2013, 8, 5, 10, 30), 1, 5, 1, 2, 1, 1), Bar(Packed(2013, 8, 5, 11, 30), 2, 6, 2, 3, 1, 1),
      Bar(Packed(2013, 8, 5, 14, 0), 3, 7, 3, 4, 1, 1),  Bar(Packed(2013, 8, 6, 10, 30), 4, 8, 4, 5, 1, 1),
      Bar(Packed(2013, 8, 6, 11, 30), 5, 9, 5, 6, 1, 1),
  };
  auto months = Days(20, 20);      // 2013-07-20 .. 08-08
  auto quarter = Days(25, 12, 9);  // 2013-09-25 .. 10-06
  // firstClose shows where the first group ends. July 20 to 31 is 12 bars, so the month closes at
  // 105 + 11 = 116; September 25 to 30 is 6 bars, so the quarter closes at 110. The row of 12 bars
  // in groups of 5 is the one with complete 0, because its last group holds just 2 days.
  struct Row {
    const char* name;
    int period, n;
    const std::vector<KLineBar>* src;
    std::size_t bars;
    int complete;
    std::uint32_t firstClose;
  } rows[] = {
      {"day copied", 8, 1, &months, 20, 1, 105},     {"N days of 1 copied", 12, 1, &months, 20, 1, 105},
      {"5 days over 20", 12, 5, &months, 4, 1, 109}, {"5 days over 12", 12, 5, &quarter, 3, 0, 109},
      {"5 days over 10", 12, 5, &months, 4, 1, 109}, {"month", 10, 1, &months, 2, 1, 116},
      {"quarter", 11, 1, &quarter, 2, 1, 110},       {"120 minutes: 2 + 1, then a new day", 13, 120, &hours, 3, 1, 3},
      {"240 minutes", 14, 240, &hours, 2, 1, 4},     {"N minutes of 60 copied", 3, 60, &hours, 5, 1, 2},
      {"180 minutes as N", 3, 180, &hours, 2, 1, 4},
  };
  for (const Row& r : rows) {
    Result res = Aggregate(r.period, r.n, *r.src, 2);
    ASSERT_EQ(res.bars.size(), r.bars) << r.name;
    EXPECT_EQ(res.complete, r.complete) << r.name;
    EXPECT_EQ(res.bars[0].close, r.firstClose) << r.name;
  }
  // Ten bars fill two groups of five exactly, so nothing is left over and complete is 1.
  std::vector<KLineBar> ten(months.begin(), months.begin() + 10);
  EXPECT_EQ(Aggregate(12, 5, ten, 2).bars.size(), 2u);
  EXPECT_EQ(Aggregate(12, 5, ten, 2).complete, 1);
}

TEST(BarAggregation, TargetIsNeverOverrun) {
  auto days = Days(1, 30);
  for (int period : {8, 9, 10, 12, 13}) {
    // 30 days would give more than one bar in each of these periods, while the target has room for
    // one.
    Result r = Aggregate(period, 2, days, 2, 1);
    EXPECT_LE(r.bars.size(), 1u) << period;
  }
  int count = -1, complete = -1;
  // With a null source and no room in the target, a source length of 3 must not lead to a read.
  // Both outputs are still set.
  TDataIO::AggregateBars(9, 1, nullptr, 3, nullptr, 0, &count, 2, &complete);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(complete, 1);
}

// A chart's buffer smaller than the bars: the newest bars stay, in time order.
TEST(BarAggregation, SmallTargetKeepsTheNewestBars) {
  auto days = Days(1, 30);  // July 2013, 1st to 30th
  struct Row {
    int period, n;
  } rows[] = {{8, 1} /* copied */, {12, 3} /* 3-day groups */, {9, 1} /* weeks */, {13, 1} /* 120-minute groups */};
  for (const Row& r : rows) {
    Result all = Aggregate(r.period, r.n, days, 2);
    // The same source is aggregated into room for three bars. extra[0] is the time of a group's
    // first day, so comparing it proves that the small target gets the same groups as the large
    // one, not groups counted from a later day.
    Result few = Aggregate(r.period, r.n, days, 2, 3);
    ASSERT_EQ(few.bars.size(), 3u) << r.period;
    ASSERT_GE(all.bars.size(), 3u) << r.period;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(few.bars[i].extra[0], all.bars[all.bars.size() - 3 + i].extra[0]) << r.period << " bar " << i;
      EXPECT_EQ(few.bars[i].close, all.bars[all.bars.size() - 3 + i].close) << r.period << " bar " << i;
    }
  }
  std::vector<KLineBar> out(2);
  int count = -1;
  // The period that copies bars one to one follows the same rule: of 30 bars the last two remain.
  TDataIO::AggregateMinuteBars(1, 1, days.data(), 30, out.data(), 2, &count, 2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(out[1].time, Packed(2013, 7, 30));
}

TEST(BarAggregation, MinuteBarsIntoLongerOnes) {
  std::vector<KLineBar> src;
  for (int m = 0; m < 7; ++m)
    src.push_back(Bar(Packed(2013, 8, 5, 14, 54 + (m < 6 ? m : 0)), 10 + m, 20, 5, 11 + m, 1, 2));
  // The seventh bar was built at 14:54 and is moved to the next morning, so it must start a group
  // of its own however short the group before it is.
  src[6].time = Packed(2013, 8, 6, 9, 1);  // next day
  // Groups are counted from the first bar of the day. Six bars on one day and one on the next make
  // 5 + 1 + 1 for period 4, 3 + 3 + 1 for period 2, 4 + 2 + 1 for N = 4 and 6 + 1 for period 5.
  // The unknown period 99 copies the bars.
  struct Row {
    int period, n;
    std::size_t bars;
  } rows[] = {{1, 1, 7}, {3, 1, 7}, {4, 1, 3}, {2, 1, 3}, {3, 4, 3}, {5, 1, 2}, {99, 1, 7}};
  for (const Row& r : rows) {
    std::vector<KLineBar> out(10);
    int count = -1;
    TDataIO::AggregateMinuteBars(r.period, r.n, src.data(), 7, out.data(), 10, &count, 1);
    EXPECT_EQ(count, static_cast<int>(r.bars)) << r.period << "/" << r.n;
  }
  std::vector<KLineBar> out(10);
  int count = 0;
  TDataIO::AggregateMinuteBars(4, 1, src.data(), 7, out.data(), 10, &count, 1);
  EXPECT_EQ(out[0].volume, 5.0f);
  EXPECT_EQ(out[0].amount, 10.0f);  // stock market: summed
  // The second group holds only the sixth bar, whose close is 11 + 5 = 16.
  EXPECT_EQ(out[1].close, 16u);
}

TEST(BarAggregation, TrendToMinuteBarsDatesByTheMarketNumber) {
  MarketTestEnv env;
  fixtures::WriteHolidays(env.cfg("hldy.ini"), {20130808});
  LoadHolidays();
  Settings().currentTime = Packed(2013, 8, 9, 0, 0);  // Friday 08:00 market time, before the 09:00 day start
  fixtures::MarketDesc other;
  other.folder = "o";
  // The market's index and its number differ on purpose: a holiday lookup by index 2 would miss
  // the list and date the bars to Thursday.
  fixtures::MarketDesc m;  // at index 2, numbered 1: it keeps the holiday list
  m.number = 1;
  m.type = 2;
  m.folder = "f";
  // The session runs from minute 570 to 574, 09:30 to 09:34, which makes four bars. The day itself
  // begins at 540, 09:00.
  m.classes = {fixtures::ClassDesc{"C", false, {{570, 574}}, 540, 600}};
  ASSERT_TRUE(env.Build({other, other, m}, {{}, {}, {{2, 0, "CU", "C"}}}));
  std::vector<TrendMinuteRecord> recs(3);
  for (int k = 0; k < 3; ++k) {
    recs[k].price = 100 + k;
    recs[k].open = 99 + k;
    recs[k].high = 110 + k;
    recs[k].low = 90 + k;
    recs[k].volume = 10.0f * (k + 1);
    recs[k].amount = 500.0f + k;
  }
  std::vector<KLineBar> bars(10);
  int n = TDataIO::TrendToMinuteBars(STKPTR(2, 0, 0).Value(), recs.data(), 3, bars.data(), 10);
  ASSERT_EQ(n, 4);  // the whole day: today's session has not begun
  // Thursday 08-08 is a holiday of market number 1: the bars belong to Wednesday.
  EXPECT_EQ(bars[0].time, Packed(2013, 8, 7, 9, 31));
  EXPECT_EQ(bars[3].time, Packed(2013, 8, 7, 9, 34));
  // Records 0 and 1 together form the first bar: open 99 and low 90 come from record 0, close 101
  // and high 111 from record 1. Its volume is record 1's cumulative 20.
  EXPECT_EQ(bars[0].close, 101u);
  EXPECT_EQ(bars[0].open, 99u);
  EXPECT_EQ(bars[0].high, 111u);
  EXPECT_EQ(bars[0].low, 90u);
  EXPECT_EQ(bars[0].volume, 20.0f);
  EXPECT_EQ(bars[1].close, 102u);
  EXPECT_EQ(bars[1].volume, 10.0f);  // cumulative volumes turned into per-minute ones
  EXPECT_EQ(bars[2].close, 102u);    // after the last record the close repeats
  EXPECT_EQ(bars[2].volume, 0.0f);
  EXPECT_EQ(bars[2].amount, 502.0f);  // futures: open interest, not differenced
  // A short target limits the number of bars, and without records there are none to make, even
  // though the session is known.
  EXPECT_EQ(TDataIO::TrendToMinuteBars(STKPTR(2, 0, 0).Value(), recs.data(), 3, bars.data(), 2), 2);
  EXPECT_EQ(TDataIO::TrendToMinuteBars(STKPTR(2, 0, 0).Value(), recs.data(), 0, bars.data(), 10), 0);
}

TEST(BarAggregation, LoadCycleBarsReadsTheRightFileAndAsksForTheRest) {
  MarketTestEnv env;
  Settings().maxDataRecords = 200;
  fixtures::MarketDesc m;
  m.type = 2;
  m.folder = "f";
  m.classes = {fixtures::ClassDesc{"C", false, {{570, 690}}, 540, 700}};  // 120 minutes a day
  ASSERT_TRUE(env.Build({m}, {{{0, 0, "ZZ", "Z"}, {0, 0, "CU", "C"}}}));
  SetInfoClient(&env.requests);
  // Every bar of a file carries one flat price that differs from file to file, so the close of a
  // loaded bar tells which file was read.
  auto write = [&](const std::string& rel, std::uint32_t close, int count, int minutesApart) {
    std::vector<fixtures::BarDesc> bars;
    std::uint32_t t = Packed(2013, 8, 5, 9, 30);
    for (int i = 0; i < count; ++i) {
      bars.push_back({t, close, close, close, close, 1, 1});
      t += static_cast<std::uint32_t>(minutesApart);  // stays within the minute field for these counts
    }
    fixtures::WriteBars(env.data("f", rel), bars);
  };
  // With 0 minutes apart all six day bars share one date. They make one week, and two groups of
  // three days.
  write("day/CU.da1", 8, 6, 0);
  write("MIN60/CU.hr1", 60, 4, 0);
  write("min/CU.mi1", 5, 9, 1);
  write("min1/CU.m11", 1, 9, 1);
  // For N minutes the file is chosen by divisibility: 120 is read from the hour bars, 10 from the
  // 5-minute bars and 7 from the 1-minute bars. Nine 5-minute bars taken in pairs give five bars
  // for N = 10, the last one short.
  struct Row {
    int period, n;
    std::uint32_t close;
    int count;
  } rows[] = {{8, 1, 8, 6}, {9, 1, 8, 1},  {12, 3, 8, 2}, {7, 1, 60, 4}, {13, 120, 60, 2}, {3, 120, 60, 2},
              {5, 1, 5, 3}, {3, 10, 5, 5}, {1, 1, 1, 9},  {2, 1, 1, 3},  {3, 7, 1, 2}};
  for (const Row& r : rows) {
    std::vector<KLineBar> buffer;
    int count = -1, complete = -1;
    ASSERT_EQ(TDataIO::LoadCycleBars(buffer, 0, "CU", &count, r.period, r.n, 300, 1, 17, &complete), 1) << r.period;
    EXPECT_EQ(count, r.count) << r.period << "/" << r.n;
    EXPECT_EQ(buffer[0].close, r.close) << r.period;
    // The loader sizes an empty buffer itself: 216 bars with maxDataRecords at 200.
    EXPECT_EQ(buffer.size(), 216u);
    // The request packs period and n into one number, so 12 and 3 become 12003, and carries the
    // caller's tag 17. It goes out although the file was found.
    EXPECT_EQ(env.requests.calls.back(),
              (RecordingRequests::Call{"bars", 0, 1, static_cast<std::uint32_t>(r.period * 1000 + r.n), 17}));
  }
  std::vector<KLineBar> buffer;
  int count = -1, complete = -1;
  std::size_t calls = env.requests.calls.size();
  // Tag 0 means that nothing is requested; the call below differs only in its tag and asks once.
  // Both return 0, as there is nothing to show yet.
  EXPECT_EQ(TDataIO::LoadCycleBars(buffer, 0, "ZZ", &count, 8, 1, 300, 1, 0, &complete), 0);  // no file, no tag
  EXPECT_EQ(env.requests.calls.size(), calls);
  EXPECT_EQ(TDataIO::LoadCycleBars(buffer, 0, "ZZ", &count, 8, 1, 300, 1, 5, &complete), 0);  // no file: asked for
  EXPECT_EQ(env.requests.calls.size(), calls + 1);
  // An unknown period and a market index that does not exist both fail with 0.
  EXPECT_EQ(TDataIO::LoadCycleBars(buffer, 0, "CU", &count, 99, 1, 300, 1, 0, &complete), 0);
  EXPECT_EQ(TDataIO::LoadCycleBars(buffer, 3, "CU", &count, 8, 1, 300, 1, 0, &complete), 0);
  std::vector<KLineBar> small(2);  // a caller's buffer is filled up to its size only
  ASSERT_EQ(TDataIO::LoadCycleBars(small, 0, "CU", &count, 1, 1, 300, 1, 0, &complete), 1);
  EXPECT_EQ(count, 2);
}
