/*
 * Checks two packed time types: how their fields are laid out in bits, how they compare, and how
 * they step across minute, day, month and year ends. Expected values are built either from shifts
 * written out by hand or from the same type made from the target date.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/CTime32.h"
#include "core/CTime64.h"

namespace {
// Builds a SYSTEMTIME from its parts. The weekday is the same for every date, so no expected value
// here may depend on it.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  st.wDayOfWeek = 3;
  return st;
}
}  // namespace

TEST(CTime32, BitLayout) {
  const CTime32 t(St(2013, 8, 9, 14, 35, 27, 999));
  // The year is stored as its distance from 2000, hence 13, followed by month, day, hour, minute
  // and second. The 999 milliseconds leave no trace.
  EXPECT_EQ(t.GetValue(), (13u << 26) | (8u << 22) | (9u << 17) | (14u << 12) | (35u << 6) | 27u);
  EXPECT_EQ(t.GetYear(), 2013u);
  EXPECT_EQ(CTime32().GetValue(), 0u);
}

TEST(CTime32, StepsBack) {
  struct {
    const char* name;
    SYSTEMTIME from;
    void (CTime32::*step)();
    SYSTEMTIME to;
  } cases[] = {
      {"minute across the year", St(2013, 1, 1, 0, 0, 30), &CTime32::PrevMinute, St(2012, 12, 31, 23, 59, 30)},
      {"minute within the hour", St(2013, 1, 1, 5, 7, 1), &CTime32::PrevMinute, St(2013, 1, 1, 5, 6, 1)},
      {"hour across the day", St(2012, 3, 1, 0, 15, 0), &CTime32::PrevHour, St(2012, 2, 29, 23, 15, 0)},
      {"day into a common February", St(2013, 3, 1, 8, 0, 0), &CTime32::PrevDay, St(2013, 2, 28, 8, 0, 0)},
      {"day into a 30-day month", St(2013, 5, 1, 8, 0, 0), &CTime32::PrevDay, St(2013, 4, 30, 8, 0, 0)},
  };
  for (const auto& c : cases) {
    CTime32 t(c.from);
    (t.*c.step)();
    EXPECT_EQ(t, CTime32(c.to)) << c.name;
  }
}

TEST(CTime64, LayoutAndOrder) {
  CTime64 t;
  t.FromSystemTime(St(2013, 8, 9, 14, 35, 27));
  EXPECT_EQ(t.GetTime(), MakePackedTime(2013, 8, 9, 14, 35));
  EXPECT_EQ(t.GetSecond(), 27u);
  std::uint32_t words[2];
  std::memcpy(words, &t, sizeof(words));
  // The seconds fill the top six bits of the first word and the packed minute the second. Order
  // must follow the minute first, so 14:36:00 comes after 14:35:27.
  EXPECT_EQ(words[0], 27u << 26);
  EXPECT_EQ(words[1], MakePackedTime(2013, 8, 9, 14, 35));

  CTime64 earlierSecond;
  earlierSecond.FromSystemTime(St(2013, 8, 9, 14, 35, 26));
  CTime64 laterMinute;
  laterMinute.FromSystemTime(St(2013, 8, 9, 14, 36, 0));
  EXPECT_LT(earlierSecond, t);
  EXPECT_LT(t, laterMinute);
  EXPECT_EQ(CTime64(2013, 8, 9).GetTime(), MakePackedTime(2013, 8, 9));
}

TEST(CTime64, NextDayAndTheThirtyDayKeep) {
  struct {
    CTime64 from, to;
  } cases[] = {
      {CTime64(2013, 2, 28), CTime64(2013, 3, 1)},
      {CTime64(2012, 2, 28), CTime64(2012, 2, 29)},
      {CTime64(2013, 12, 31), CTime64(2014, 1, 1)},
      {CTime64(2013, 4, 30), CTime64(2013, 5, 1)},
  };
  for (const auto& c : cases) {
    CTime64 t = c.from;
    t.NextDay();
    EXPECT_EQ(t, c.to) << std::hex << c.from.GetTime();
  }
  // A file stamped 2013-12-20 is kept through 2014-01-19 and goes on 2014-01-20.
  CTime64 keep(2013, 12, 20);
  // Eleven steps reach 31 December and nineteen more reach 19 January. The comparison is strict,
  // so the file is still kept on that day itself.
  for (int i = 0; i < 30; ++i) keep.NextDay();
  EXPECT_EQ(keep, CTime64(2014, 1, 19));
  EXPECT_FALSE(keep < CTime64(2014, 1, 19));
  EXPECT_TRUE(keep < CTime64(2014, 1, 20));
}
