// Interval statistics on a small fixture of bars: where a range that starts
// or ends between bars lands, the base price of a futures day chart, the
// amount units, the open-interest change, turnover, and the arrows' limits.
#include <gtest/gtest.h>

#include <vector>

#include "core/PackedTime.h"
#include "kline/TZoneStatDlg.h"
#include "platform/qt/QtApplication.h"

namespace {

// Fields without a parameter start at zero. Prices are integers that the instrument's divisor
// scales for display: with divisor 10, a close of 1050 reads "105.0". Leaving out settle gives a
// bar with settlement 0.
KLineBar Bar(std::uint32_t time, std::uint32_t open, std::uint32_t high, std::uint32_t low, std::uint32_t close,
             float volume, float amount, std::uint32_t settle = 0) {
  KLineBar b{};
  b.time = time;
  b.open = open;
  b.high = high;
  b.low = low;
  b.close = close;
  b.volume = volume;
  b.amount = amount;
  b.settle = settle;
  return b;
}

// Minute bars at 09:00, 09:01, 09:02, 09:05, 09:06: nothing trades at 09:03 and 09:04.
std::vector<KLineBar> MinuteBars() {
  // Bar i opens at 1000 + 10 * i and closes 10 higher, so the bar of 09:05 has index 3, open 1030,
  // close 1040 and volume 40. The gap lies between indexes 2 and 3, which is where the expected
  // indexes of the range test come from.
  std::vector<KLineBar> bars;
  const int minutes[] = {0, 1, 2, 5, 6};
  for (int i = 0; i < 5; ++i)
    bars.push_back(Bar(MakePackedTime(2024, 3, 4, 9, minutes[i]), 1000 + i * 10, 1050 + i * 10, 990 + i * 10,
                       1010 + i * 10, 10.0f * (i + 1), 1000.0f * (i + 1)));
  return bars;
}

ZoneStatInstrument Futures() {
  ZoneStatInstrument in;
  in.market = 1;
  in.marketType = kMarketFutures;
  in.divisor = 10;
  in.decimals = 1;
  return in;
}

TEST(ZoneStats, ARangeBetweenBarsMovesInwardToTheBarsThatExist) {
  const auto bars = MinuteBars();
  // 09:03 .. 09:04 and the ends around the gap.
  const ZoneStatResult r = ComputeZoneStats(bars.data(), 5, 6, Futures(), MakePackedTime(2024, 3, 4, 9, 3),
                                            MakePackedTime(2024, 3, 4, 9, 6));
  // The start 09:03 has no bar and moves forward to 09:05, index 3. The end 09:06 has one and
  // stays.
  EXPECT_EQ(r.first, 3);
  EXPECT_EQ(r.last, 4);
  EXPECT_EQ(r.foundStart, MakePackedTime(2024, 3, 4, 9, 5));
  EXPECT_EQ(r.count, "共2个");
  const ZoneStatResult back = ComputeZoneStats(bars.data(), 5, 6, Futures(), MakePackedTime(2024, 3, 4, 8, 59),
                                               MakePackedTime(2024, 3, 4, 9, 4));
  EXPECT_EQ(back.first, 0) << "08:59 steps over the hour to 09:00";
  EXPECT_EQ(back.last, 2);
  EXPECT_EQ(back.foundEnd, MakePackedTime(2024, 3, 4, 9, 2));
  // Nothing between the ends: 共0个 and empty fields.
  const ZoneStatResult none = ComputeZoneStats(bars.data(), 5, 6, Futures(), MakePackedTime(2024, 3, 4, 9, 3),
                                               MakePackedTime(2024, 3, 4, 9, 4));
  // Here the start moves forward to index 3 and the end back to index 2. The ends have crossed, so
  // no bar is left and first is -1.
  EXPECT_EQ(none.first, -1);
  EXPECT_EQ(none.count, "共0个");
  for (const std::string& f : none.fields) EXPECT_TRUE(f.empty());
}

TEST(ZoneStats, FuturesFieldsAndTheSettlementBaseOfTheDayChart) {
  std::vector<KLineBar> days = {Bar(MakePackedTime(2024, 3, 4), 1000, 1100, 900, 1050, 100, 5000, 800),
                                Bar(MakePackedTime(2024, 3, 5), 1050, 1200, 1000, 1200, 200, 5600, 1150)};
  // Only the period argument differs between this call and the minute call below: 7 takes the
  // first bar's settlement 800 as the base price, 6 takes its close 1050.
  const ZoneStatResult day = ComputeZoneStats(days.data(), 2, 7, Futures(), days[0].time, days[1].time);
  EXPECT_EQ(day.fields[0], "100.0");  // 期初价
  EXPECT_EQ(day.fields[1], "120.0");
  EXPECT_EQ(day.fields[2], "90.0");
  EXPECT_EQ(day.fields[3], "120.0");
  EXPECT_EQ(day.fields[4], "300");
  EXPECT_EQ(day.amountLabel, "仓差");
  EXPECT_EQ(day.fields[5], "600") << "open interest at the end less at the start";
  EXPECT_EQ(day.fields[6], "115.0");  // (105 * 100 + 120 * 200) / 300
  EXPECT_EQ(day.fields[7], "+50.00%") << "against the first bar's settlement 800";
  // The swing is measured against the same base as the change: (1200 - 900) / 800 = 37.5%.
  EXPECT_EQ(day.fields[8], "37.50%");
  EXPECT_FALSE(day.turnoverSet);
  // The same bars read as minute bars measure from the first close.
  const ZoneStatResult minute = ComputeZoneStats(days.data(), 2, 6, Futures(), days[0].time, days[1].time);
  // (1200 - 1050) / 1050 = 14.29%; the settlement 800 plays no part here.
  EXPECT_EQ(minute.fields[7], "+14.29%");
}

TEST(ZoneStats, AmountUnitsTurnoverAndTheMarketWithoutVolume) {
  // Each amount falls into another unit: 123456789 over 10^8 shows as 1.23亿 and 2.5e12 over 10^12
  // as 2.50万亿. 1234 is below 10^4, so it gets no unit and is padded with a leading space.
  struct Case {
    float amount;
    const char* shown;
  } cases[] = {{123456789.0f, "1.23亿"}, {12300.0f, "1.23万"}, {1234.0f, " 1234.00"}, {2.5e12f, "2.50万亿"}};
  ZoneStatInstrument stock;
  stock.market = 0;
  stock.marketType = kMarketStocks;
  stock.divisor = 100;
  stock.decimals = 2;
  stock.hasFinance = true;
  stock.tradableShares = 200;
  for (const Case& c : cases) {
    const KLineBar b = Bar(MakePackedTime(2024, 3, 4), 1000, 1000, 1000, 1000, 50, c.amount);
    const ZoneStatResult r = ComputeZoneStats(&b, 1, 7, stock, b.time, b.time);
    EXPECT_EQ(r.amountLabel, "成交额");
    EXPECT_EQ(r.fields[5], c.shown) << c.amount;
    // Volume 50 over 200 tradable shares is 0.25, and that quotient stands before the percent sign
    // with no further factor of 100.
    EXPECT_EQ(r.fields[9], "0.25%");
    EXPECT_EQ(r.fields[7], "+0.00%");
  }
  const KLineBar b = Bar(MakePackedTime(2024, 3, 4), 1000, 1000, 1000, 1000, 50, 1234);
  stock.tradableShares = 0;
  EXPECT_FALSE(ComputeZoneStats(&b, 1, 7, stock, b.time, b.time).turnoverSet) << "no share capital, no turnover";
  // The market number is all that changes from the call above, so it alone blanks volume, amount
  // and average price. Prices still show: 1000 / 100 is "10.00".
  stock.market = 4;
  const ZoneStatResult quiet = ComputeZoneStats(&b, 1, 7, stock, b.time, b.time);
  EXPECT_TRUE(quiet.fields[4].empty());
  EXPECT_TRUE(quiet.fields[5].empty());
  EXPECT_TRUE(quiet.fields[6].empty());
  EXPECT_EQ(quiet.fields[0], "10.00");
}

TEST(ZoneStatDialog, TheArrowsKeepTwoBarsAndStopAtTheNewest) {
  // Qt needs its application object before the first widget is built.
  platform::EnsureQtApplication();
  auto bars = MinuteBars();
  std::vector<std::uint32_t> axis;
  for (const KLineBar& b : bars) axis.push_back(b.time);
  // The two ends are passed later one first, and the dialog puts them in order: first 1, last 2.
  // It gets raw pointers into bars and axis, which are declared before it and so outlive it.
  TZoneStatDlg dialog(nullptr, 0, 5, axis[2], axis[1], bars.data(), axis.data(), 6, STKPTR());
  ASSERT_EQ(dialog.Result().first, 1);
  ASSERT_EQ(dialog.Result().last, 2);
  EXPECT_TRUE(TZoneStatDlg::IsOpen());
  dialog.XPUpDown1ChangingEx(1);
  EXPECT_EQ(dialog.Result().first, 1) << "the first bar stays before the last";
  dialog.XPUpDown2ChangingEx(-1);
  EXPECT_EQ(dialog.Result().last, 2) << "the last bar stays after the first";
  // From index 2 only two of these five steps can take effect, because the newest bar has index 4.
  for (int i = 0; i < 5; ++i) dialog.XPUpDown2ChangingEx(1);
  EXPECT_EQ(dialog.Result().last, 4) << "not past the newest bar";
  for (int i = 0; i < 5; ++i) dialog.XPUpDown1ChangingEx(-1);
  EXPECT_EQ(dialog.Result().first, 0);
  EXPECT_EQ(dialog.Label14->text(), QString::fromUtf8("共5个"));
  EXPECT_EQ(dialog.XPEdit1->text(), "2024-03-04 09:00");
  EXPECT_EQ(dialog.XPUpDown1->Position(), 0);
  EXPECT_TRUE(dialog.XPPriceEdit[9]->isHidden()) << "no finance table, no turnover";
}

}  // namespace
