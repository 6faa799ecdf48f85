// The ex-rights arithmetic, the bar adjustments and the weight file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../platform/TempFolder.h"
#include "KLineTestSupport.h"
#include "core/PackedTime.h"
#include "kline/ExRights.h"

using namespace kline_test;

namespace {

// Checks the ex-rights arithmetic from the inside out: single prices first, then bars adjusted in
// place by a date-ordered list of events, then the file the events are read from and a chart that
// loads it. Backward adjustment raises bars on or after an event to the older scale, and forward
// adjustment lowers the bars before it to the newer one. Results are whole numbers with fractions
// cut off, and they stop at the ends of the unsigned range instead of wrapping.
constexpr std::uint32_t kExDate = MakePackedTime(2013, 3, 1);

// Share counts are in 1/10000 share per 10 held, so 10000 is one share; the dividend is per 10
// shares, in price units. The parameters are not in the order of the record's fields, where the
// rights come before the dividend.
WeightRecord Event(std::uint32_t date, std::uint32_t bonus, std::uint32_t dividend = 0, std::uint32_t rights = 0,
                   std::uint32_t rightsPrice = 0, std::uint32_t conversion = 0) {
  WeightRecord w{};
  w.date = date;
  w.bonus = bonus;
  w.dividend = dividend;
  w.rights = rights;
  w.rightsPrice = rightsPrice;
  w.conversion = conversion;
  return w;
}

// The rights row traced: forward is (10 x 1000 + 3 x 800) / 13 = 953.8, cut to 953; backward is
// (13 x 1000 - 3 x 800) / 10 = 1060. The last row's backward result would pass 32 bits and stops
// at the maximum.
TEST(ExRights, PriceArithmetic) {
  struct Row {
    const char* name;
    WeightRecord event;
    std::uint32_t price, backward, forward;
  } rows[] = {
      {"one bonus share per 10", Event(kExDate, 10000), 1000, 1100, 909},
      {"back to the ex-rights scale", Event(kExDate, 10000), 1100, 1210, 1000},
      {"dividend of 5 per 10, truncated", Event(kExDate, 0, 5), 1000, 1000, 999},
      {"rights 3 per 10 at 800", Event(kExDate, 0, 0, 30000, 800), 1000, 1060, 953},
      {"conversion 5 per 10", Event(kExDate, 0, 0, 0, 0, 50000), 900, 1350, 600},
      {"no event terms: identity", Event(kExDate, 0), 4321, 4321, 4321},
      {"dividend above the price: clamped at 0", Event(kExDate, 0, 50000), 1000, 6000, 0},
      {"rights cost above the price: clamped at 0", Event(kExDate, 0, 0, 100000, 5000000), 10, 0, 2500005},
      {"top of the price field", Event(kExDate, 10000), 0xFFFFFFF0u, 0xFFFFFFFFu, 3904515709u},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(BackwardAdjustPrice(r.price, r.event), r.backward) << r.name;
    EXPECT_EQ(ForwardAdjustPrice(r.price, r.event), r.forward) << r.name;
  }
}

// Whole results stay whole: the doubles' rounding must not cut them by one.
TEST(ExRights, ExactResultsAreNotCutByOne) {
  int cases = 0;
  for (std::uint32_t k = 1; k <= 10; ++k) {  // 0.1 to 1 bonus shares per 10
    const WeightRecord event = Event(kExDate, k * 1000);
    for (std::uint32_t q = 1; q <= 5000; ++q) {
      // Keeps only pairs where the adjusted price is whole, so both directions have an exact
      // answer. With k = 3 and q = 1000, p is 1030.
      if (q * (100 + k) % 100 != 0) continue;
      const std::uint32_t p = q * (100 + k) / 100;
      EXPECT_EQ(ForwardAdjustPrice(p, event), q) << k << " per 100, " << p;
      EXPECT_EQ(BackwardAdjustPrice(q, event), p) << k << " per 100, " << q;
      ++cases;
    }
  }
  // Guards against a filter that skips nearly everything; the loops as written reach 1550 pairs.
  EXPECT_GT(cases, 300);
  EXPECT_EQ(ForwardAdjustPrice(1030, Event(kExDate, 3000)), 1000u);
}

TEST(ExRights, BarsOnTheExDateCountAsExRights) {
  const WeightRecord e = Event(kExDate, 10000);
  // The second bar carries an hour on the ex-date itself. It must still count as ex-rights, so the
  // comparison has to be by day and not by the full packed time.
  std::vector<KLineBar> bars = {Bar(MakePackedTime(2013, 2, 28, 15, 0), 1000), Bar(kExDate | (9 << 6), 1000),
                                Bar(MakePackedTime(2013, 3, 2), 1000)};
  auto back = bars;
  BackwardAdjustBars(back.data(), 3, &e, 1);
  EXPECT_EQ(back[0].close, 1000u);
  EXPECT_EQ(back[1].close, 1100u);
  EXPECT_EQ(back[2].close, 1100u);
  EXPECT_EQ(back[2].high, 1102u);  // (10 + 1) x 1002 x 0.1 truncated
  // Only prices are scaled; the volume stays as it was.
  EXPECT_EQ(back[2].volume, 100.0f);
  std::vector<KLineBar> higher = {Bar(MakePackedTime(2013, 2, 28), 1100), Bar(kExDate, 1100)};
  ForwardAdjustBars(higher.data(), 2, &e, 1);
  EXPECT_EQ(higher[0].close, 1000u);
  EXPECT_EQ(higher[1].close, 1100u);
}

// The events are listed oldest first, and each adjustment walks them in the direction it needs. A
// bar between the two dates shows the split: forward takes off 50 / 10 = 5, backward multiplies by
// 1.1.
TEST(ExRights, TwoEventsApplyInTheirOrder) {
  const WeightRecord events[] = {Event(MakePackedTime(2013, 1, 10), 10000), Event(MakePackedTime(2013, 2, 10), 0, 50)};
  // After both: newest first, so the dividend is added before the bonus.
  KLineBar after = Bar(MakePackedTime(2013, 3, 1), 1000);
  BackwardAdjustBars(&after, 1, events, 2);
  EXPECT_EQ(after.close, static_cast<std::uint32_t>(11 * 1005 * 0.1));  // (1000 + 5) then x 1.1 = 1105
  // Before both: oldest first, so the bonus divides before the dividend comes off.
  KLineBar before = Bar(MakePackedTime(2013, 1, 2), 1000);
  ForwardAdjustBars(&before, 1, events, 2);
  EXPECT_EQ(before.close, static_cast<std::uint32_t>((10 * 909 - 50) / 10.0));  // 909 then 904
  // Between them only the newer event moves a forward price, only the older a backward one.
  KLineBar between = Bar(MakePackedTime(2013, 1, 20), 1000);
  // The adjustments work in place, so forward gets its own copy and the backward call below still
  // starts from 1000.
  KLineBar forward = between;
  ForwardAdjustBars(&forward, 1, events, 2);
  EXPECT_EQ(forward.close, 995u);
  BackwardAdjustBars(&between, 1, events, 2);
  EXPECT_EQ(between.close, 1100u);
}

TEST(ExRights, LongHistoryWithManyDividendsNeverWraps) {
  // 5,000 cheap days and 200 dividends: the early prices are driven to zero
  // and must stay there instead of wrapping round to huge values.
  std::vector<KLineBar> bars;
  std::uint32_t d = MakePackedTime(1990, 1, 1);
  for (int i = 0; i < 5000; ++i, d = NextDayValue(d)) bars.push_back(Bar(d, 50 + i % 7));
  std::vector<WeightRecord> events;
  // Each event falls on an existing bar, from bar 10 to bar 4985, and takes 3 off a price. Bar 0
  // lies before all 200, so 600 would come off a price of 50.
  for (int i = 0; i < 200; ++i) events.push_back(Event(bars[static_cast<std::size_t>(i * 25 + 10)].time, 0, 30));
  auto forward = bars;
  ForwardAdjustBars(forward.data(), 5000, events.data(), 200);
  for (std::size_t i = 0; i < forward.size(); ++i) {
    // A wrapped unsigned price would be far above the original, so this bound catches it on any
    // day.
    ASSERT_LE(forward[i].close, bars[i].close) << i;
    ASSERT_LE(forward[i].high, bars[i].high) << i;
  }
  EXPECT_EQ(forward[0].close, 0u);
  EXPECT_EQ(forward[0].low, 0u);
  // The last event is on bar 4985, so no forward adjustment touches the final bar.
  EXPECT_EQ(forward[4999].close, bars[4999].close);
  auto backward = bars;
  BackwardAdjustBars(backward.data(), 5000, events.data(), 200);
  for (std::size_t i = 0; i < backward.size(); ++i) ASSERT_GE(backward[i].close, bars[i].close) << i;
}

TEST(ExRights, WeightFileIsReadAsWholeRecords) {
  platform::testing::TempFolder dir;
  const std::string path = dir.path() + "/x.wgt";
  // One record written out from the table by hand, then half of a second one.
  const std::uint8_t record[36] = {0x00, 0x08, 0xD3, 0x7D,  // date 2013-03-01: 0x7DD30800
                                   0x10, 0x27, 0,    0,     // bonus 10000
                                   0,    0,    0,    0,     // rights
                                   0,    0,    0,    0,     // rights price
                                   5,    0,    0,    0,     // dividend 5
                                   0x20, 0x4E, 0,    0,     // conversion 20000
                                   0x40, 0x42, 0x0F, 0,     // total shares 1000000
                                   0xA0, 0x86, 0x01, 0,     // traded shares 100000
                                   0xEE, 0xEE, 0xEE, 0xEE};
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(record), 36);
    out.write(reinterpret_cast<const char*>(record), 18);
  }
  std::vector<WeightRecord> w;
  ASSERT_TRUE(ReadWeightRecords(path, &w));
  // The file holds 54 bytes, one record of 36 and 18 left over; the incomplete tail is dropped
  // without failing the read.
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].date & kPackedDateMask, MakePackedTime(2013, 3, 1));
  EXPECT_EQ(w[0].bonus, 10000u);
  EXPECT_EQ(w[0].dividend, 5u);
  EXPECT_EQ(w[0].conversion, 20000u);
  EXPECT_EQ(w[0].totalShares, 1000000u);
  EXPECT_EQ(w[0].tradedShares, 100000u);
  // The vector still holds the record read above, so a failed read must also empty it.
  EXPECT_FALSE(ReadWeightRecords(dir.path() + "/missing.wgt", &w));
  EXPECT_TRUE(w.empty());
}

}  // namespace

namespace {

TEST(WeightFile, ServerNamesNeverLeaveTheCacheFolder) {
  MarketTestEnv env;
  fixtures::MarketDesc stocks;
  stocks.type = 1;
  stocks.folder = "stk";
  stocks.ext = "st";
  ASSERT_TRUE(env.Build({stocks}, {{{0, 0, "600036", "A", 100, 100, 2, 0}, {0, 0, "..\\..\\X", "B", 100, 100, 2, 1}}}));
  const WeightRecord event{MakePackedTime(2013, 3, 1), 10000};
  const std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(&event),
                                        reinterpret_cast<const std::uint8_t*>(&event + 1));
  fixtures::WriteBytes(env.data("stk", "weight/600036.wgt"), bytes);
  // Both files hold the same valid record. Had the second name been followed, its chart would show
  // one weight instead of none.
  fixtures::WriteBytes(env.tree.path("data/X.wgt"), bytes);  // where the second name would lead
  RecordingWindow window;
  for (std::uint16_t index : {0, 1}) {
    KLineViewState v;
    v.instrument = STKPTR(0, 0, index).Value();
    KLineModel chart(v, Panes({"K"}), window.Handle(), nullptr);
    // True for both instruments, even the one left without records, so the result does not tell
    // whether weights were found; Weights.size() does.
    EXPECT_TRUE(chart.LoadWeightFile());
    EXPECT_EQ(chart.Weights.size(), index == 0 ? 1u : 0u) << index;
  }
  KLineViewState none;
  KLineModel chart(none, Panes({"K"}), window.Handle(), nullptr);
  EXPECT_FALSE(chart.LoadWeightFile());  // no instrument: no weights
}

}  // namespace
