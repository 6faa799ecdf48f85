/*
 * Checks a date and time packed into one integer: stepping by days, weekdays and weeks, period
 * tests and comparisons. NextDay and PrevDay change their argument in place and leave an invalid
 * one as it is, while NextDayValue returns a result without asking for validity. The long calendar
 * walk plays these against each other and against a separately counted weekday. Tick arithmetic
 * across the 32-bit wrap is checked at the end.
 */
#include "core/PackedTime.h"

#include <gtest/gtest.h>

namespace {

constexpr PackedTime T(unsigned y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0) {
  return MakePackedTime(y, mo, d, h, mi);
}

struct StepCase {
  const char* name;
  PackedTime from;
  PackedTime to;
};

}  // namespace

TEST(PackedTime, FieldsRunFromMinuteToYear) {
  // The minute takes 6 bits, the hour 5, the day 5 and the month 4, with the year above them from
  // bit 20. As the larger units sit higher, comparing the plain integers puts times in order.
  EXPECT_EQ(T(2013, 8, 9, 14, 35), (2013u << 20) | (8u << 16) | (9u << 11) | (14u << 6) | 35u);
  EXPECT_LT(T(2013, 8, 9, 23, 59), T(2013, 8, 10));
}

TEST(PackedTime, NextDay) {
  // The time of day is carried over unchanged. The bit fields have room for values such as month
  // 13, hour 24 or minute 60, so invalid times can be built, and the step must return them
  // untouched.
  const StepCase cases[] = {
      {"within a month", T(2013, 8, 9, 14, 35), T(2013, 8, 10, 14, 35)},
      {"leap February", T(2012, 2, 28, 10, 15), T(2012, 2, 29, 10, 15)},
      {"leap February end", T(2012, 2, 29), T(2012, 3, 1)},
      {"common February", T(2013, 2, 28), T(2013, 3, 1)},
      {"century not leap", T(1900, 2, 28), T(1900, 3, 1)},
      {"fourth century leap", T(2000, 2, 28), T(2000, 2, 29)},
      {"30-day month", T(2013, 4, 30, 9, 0), T(2013, 5, 1, 9, 0)},
      {"year end", T(2013, 12, 31, 23, 59), T(2014, 1, 1, 23, 59)},
      {"month 0 is refused", T(2013, 0, 5), T(2013, 0, 5)},
      {"month 13 is refused", T(2013, 13, 5), T(2013, 13, 5)},
      {"day 0 is refused", T(2013, 5, 0), T(2013, 5, 0)},
      {"hour 24 is refused", T(2013, 5, 5, 24), T(2013, 5, 5, 24)},
      {"minute 60 is refused", T(2013, 5, 5, 1, 60), T(2013, 5, 5, 1, 60)},
      {"no time stays no time", 0, 0},
  };
  for (const auto& c : cases) {
    PackedTime t = c.from;
    NextDay(&t);
    EXPECT_EQ(t, c.to) << c.name;
  }
}

TEST(PackedTime, PrevDay) {
  // Going back over a month's start needs the length of the month before: 1 March gives 29
  // February in 2012 but 28 in 1900, which is no leap year.
  const StepCase cases[] = {
      {"within a month", T(2013, 8, 9, 14, 35), T(2013, 8, 8, 14, 35)},
      {"into common February", T(2013, 3, 1), T(2013, 2, 28)},
      {"into leap February", T(2012, 3, 1, 8, 0), T(2012, 2, 29, 8, 0)},
      {"into century February", T(1900, 3, 1), T(1900, 2, 28)},
      {"into a 30-day month", T(2013, 5, 1), T(2013, 4, 30)},
      {"year start", T(2014, 1, 1, 6, 7), T(2013, 12, 31, 6, 7)},
      {"month 0 is refused", T(2013, 0, 1), T(2013, 0, 1)},
      {"month 13 is refused", T(2013, 13, 1), T(2013, 13, 1)},
      {"day 0 is refused", T(2013, 5, 0), T(2013, 5, 0)},
      {"hour 24 is refused", T(2013, 5, 5, 24), T(2013, 5, 5, 24)},
      {"minute 60 is refused", T(2013, 5, 5, 1, 60), T(2013, 5, 5, 1, 60)},
      {"no time stays no time", 0, 0},
  };
  for (const auto& c : cases) {
    PackedTime t = c.from;
    PrevDay(&t);
    EXPECT_EQ(t, c.to) << c.name;
  }
}

TEST(PackedTime, StepsMatchAnIndependentCalendarOverFourCenturies) {
  // Every day from 1800 to 2200 against weekday arithmetic counted separately.
  PackedTime t = T(1800, 1, 1, 12, 30);  // a Wednesday
  // Weekdays count from Sunday as 0, so Wednesday is 3.
  int weekday = 3;
  while (PackedYear(t) < 2200) {
    // This also ends the loop if a step ever fails to advance: the counted weekday moves on while
    // the date stays.
    ASSERT_EQ(PackedDayOfWeek(t), weekday) << std::hex << t;
    PackedTime next = t;
    NextDay(&next);
    ASSERT_EQ(NextDayValue(t), next) << std::hex << t;
    PackedTime back = next;
    // Stepping back from each new day has to restore the old value exactly, across month, year and
    // leap day borders too.
    PrevDay(&back);
    ASSERT_EQ(back, t) << std::hex << t;
    t = next;
    weekday = (weekday + 1) % 7;
  }
  // The 12:30 from the start must have survived all the steps.
  EXPECT_EQ(t, T(2200, 1, 1, 12, 30));
}

TEST(PackedTime, NextDayValueNeedsNoValidity) {
  EXPECT_EQ(NextDayValue(T(2013, 12, 31)), T(2014, 1, 1));
  EXPECT_EQ(NextDayValue(T(2013, 2, 31)), T(2013, 3, 1));   // a day past the month's end rolls over
  EXPECT_EQ(NextDayValue(T(2013, 13, 31)), T(2014, 1, 1));  // no read outside the month table
  EXPECT_EQ(NextDayValue(T(2013, 0, 5)), T(2013, 0, 6));
}

TEST(PackedTime, Weeks) {
  EXPECT_EQ(PackedDayOfWeek(T(2013, 8, 9)), 5);
  EXPECT_EQ(PackedDayOfWeek(T(2013, 8, 4)), 0);
  EXPECT_EQ(PackedDayOfWeek(T(2000, 2, 29)), 2);
  // The week ends on Saturday and the time of day is kept. 9 August 2013 is a Friday, so one day
  // is added; 29 December is a Sunday, so six days lead into the next year.
  EXPECT_EQ(EndOfWeek(T(2013, 8, 9, 10, 5)), T(2013, 8, 10, 10, 5));
  EXPECT_EQ(EndOfWeek(T(2013, 12, 29)), T(2014, 1, 4));
  struct {
    PackedTime a, b;
    bool same;
  } cases[] = {
      {T(2013, 8, 4), T(2013, 8, 10, 15, 0), true},  // Sunday and Saturday
      {T(2013, 8, 10), T(2013, 8, 11), false},       // Saturday and the next Sunday
      {T(2013, 12, 31), T(2014, 1, 3), true},        // across the year
      {T(2013, 8, 9), T(2012, 8, 9), false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameWeek(c.a, c.b), c.same) << std::hex << c.a << " " << c.b;
}

TEST(PackedTime, PeriodTests) {
  // The year counts in each test: 5 June 2013 and 5 June 2012 share day, month and quarter numbers
  // and still differ in all three. The first pair is only a minute apart but crosses a quarter
  // border.
  struct {
    PackedTime a, b;
    bool day, month, quarter;
  } cases[] = {
      {T(2013, 3, 31, 23, 59), T(2013, 4, 1), false, false, false},
      {T(2013, 4, 1), T(2013, 6, 30), false, false, true},
      {T(2013, 6, 5, 9, 0), T(2013, 6, 5, 15, 0), true, true, true},
      {T(2013, 6, 5), T(2012, 6, 5), false, false, false},
      {T(2013, 10, 1), T(2013, 12, 31), false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameDay(c.a, c.b), c.day) << std::hex << c.a;
    EXPECT_EQ(SameMonth(c.a, c.b), c.month) << std::hex << c.a;
    EXPECT_EQ(SameQuarter(c.a, c.b), c.quarter) << std::hex << c.a;
  }
}

TEST(PackedTime, Comparisons) {
  // The time of day is left out, so 23:59 and 0:00 of one date are equal.
  EXPECT_EQ(CompareDates(T(2013, 8, 9, 23, 59), T(2013, 8, 9)), 0);
  EXPECT_EQ(CompareDates(T(2013, 8, 10), T(2013, 8, 9, 23, 59)), 1);
  EXPECT_EQ(CompareDates(T(2012, 12, 31, 23, 59), T(2013, 1, 1)), -1);
  // Must compare as unsigned: a difference taken as a signed 32-bit number would be -1 here and
  // turn the order round.
  EXPECT_EQ(CompareUInt32(0xFFFFFFFFu, 0), 1);
  EXPECT_EQ(CompareUInt32(0, 1), -1);
  EXPECT_EQ(CompareUInt32(7, 7), 0);
}

TEST(PackedTime, TicksElapsedAcrossTheWrap) {
  // Unsigned subtraction survives the wrap: 256 - 4294967040 is 512 modulo 2^32, and with 255 it
  // is 511, one short. Reaching the interval exactly counts as elapsed, so an interval of 0 has
  // elapsed at once.
  struct {
    std::uint32_t start, now, interval;
    bool elapsed;
  } cases[] = {
      {4294967040u, 256u, 512u, true},  // 512 ticks across the wrap
      {4294967040u, 255u, 512u, false}, {1000u, 1500u, 500u, true}, {1000u, 1499u, 500u, false}, {5u, 5u, 0u, true},
  };
  for (const auto& c : cases) EXPECT_EQ(TicksElapsed(c.start, c.now, c.interval), c.elapsed) << c.start << " " << c.now;
}
