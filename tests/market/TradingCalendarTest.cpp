/*
 * Checks how the trading calendar reads its two ini files and decides whether a market trades on a
 * date. Each test writes its files through MarketTestEnv and then calls LoadHolidays, which has to
 * come after the writing because the lists and IsNonTradingDay work from what it loaded.
 */
#include <gtest/gtest.h>

#include "MarketTestEnv.h"

using fixtures::Packed;

TEST(TradingCalendar, HolidaysAndWeekendTradingPerMarketNumber) {
  MarketTestEnv env;
  fixtures::WriteHolidays(env.cfg("hldy.ini"), {20131001, 20131002});
  fixtures::WriteWeekendTrading(env.cfg("hldyex.ini"), {{20130928, 1}});
  LoadHolidays();
  struct Row {
    std::uint32_t date;
    std::uint32_t market;
    int nonTrading;
  } rows[] = {
      {Packed(2013, 10, 1), 1, 1},                                // Tuesday holiday, market keeps the holiday list
      {Packed(2013, 10, 1), 15, 1}, {Packed(2013, 10, 1), 2, 0},  // other markets trade every weekday
      {Packed(2013, 10, 3), 1, 0},  {Packed(2013, 9, 28), 1, 0},  // Saturday opened for market 1 only
      {Packed(2013, 9, 28), 2, 1},  {Packed(2013, 9, 29), 1, 1},  // Sunday
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IsNonTradingDay(r.date, r.market), r.nonTrading) << std::hex << r.date << " market " << r.market;
  }
}

TEST(TradingCalendar, ListsEndAtTheFirstGapOrBadValue) {
  MarketTestEnv env;
  // Key 3 is absent, so reading stops after key 2 and 20131001 is not loaded; that Tuesday then
  // counts as a trading day.
  fixtures::WriteText(env.cfg("hldy.ini"), "[JJR]\r\n1=20130101\r\n2=20130102\r\n4=20131001\r\n");
  // Entry 2 lacks its second value, which also hides the complete entry 3, so Sunday 13 October
  // stays closed.
  fixtures::WriteText(env.cfg("hldyex.ini"), "[WKND]\r\n1=20130928,1\r\n2=20131012\r\n3=20131013,1\r\n");
  LoadHolidays();
  EXPECT_EQ(HolidayList()[0], 20130101u);
  EXPECT_EQ(HolidayList()[1], 20130102u);
  EXPECT_EQ(HolidayList()[2], 0u);
  EXPECT_EQ(IsNonTradingDay(Packed(2013, 10, 1), 1), 0);
  EXPECT_EQ(WeekendTradingList()[0].date, 20130928u);
  EXPECT_EQ(WeekendTradingList()[1].date, 0u);
  EXPECT_EQ(IsNonTradingDay(Packed(2013, 10, 13), 1), 1);
}

TEST(TradingCalendar, FullHolidayFileStaysWithinItsSlots) {
  MarketTestEnv env;
  std::vector<std::uint32_t> many;
  for (int i = 0; i < 100; ++i) many.push_back(20130101 + i);
  fixtures::WriteHolidays(env.cfg("hldy.ini"), many);
  LoadHolidays();
  // Slot 62 holds the 63rd number, 20130101 + 62; slot 63 stays 0 and ends the list.
  EXPECT_EQ(HolidayList()[62], 20130163u);
  EXPECT_EQ(HolidayList()[63], 0u);
}
