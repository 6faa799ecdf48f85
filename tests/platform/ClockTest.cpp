/*
 * Tests the Windows-style time calls against a fake clock. A test installs a clock source, sets or
 * advances it, and reads it back through GetTickCount, GetLocalTime or GetSystemTime. The source
 * is shared by the whole process, so guards remove it at the end of their scope.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

namespace {

struct ClockGuard {
  platform::FakeClock clock;
  explicit ClockGuard(std::int64_t utc) : clock(utc) { platform::SetClockSource(&clock); }
  // Runs before the clock member is destroyed, so the shared source is not left pointing at a dead
  // object.
  ~ClockGuard() { platform::SetClockSource(nullptr); }
};

TEST(Clock, TickCountWrapsAt32Bits) {
  ClockGuard g(0);
  g.clock.setMonotonicMs(0xFFFFFF00ull);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  // 0xFFFFFF00 + 0x200 is 0x100000100, and the low 32 bits are 0x100.
  g.clock.advance(0x200);
  EXPECT_EQ(GetTickCount(), 0x100u);
}

struct ZoneRow {
  const char* name;
  std::int64_t utcMs;
  WORD y, mo, d, dow, h, mi;  // expected market local time (UTC+8)
};

// Market time is computed from UTC, whatever zone the machine is in.
TEST(Clock, MarketLocalTimeIsUtcPlusEight) {
  const ZoneRow rows[] = {
      {"epoch", 0, 1970, 1, 1, 4, 8, 0},
      {"utc evening rolls market day", 1'703'980'800'000 + 17 * 3'600'000LL, 2024, 1, 1, 1, 1, 0},  // 2023-12-31 17:00Z
      {"leap day", 1'709'164'800'000 + 30 * 60'000, 2024, 2, 29, 4, 8, 30},                         // 2024-02-29 00:30Z
  };
  for (const auto& r : rows) {
    // Lives for one row, so the next row starts with its own clock. In the second row 17:00 plus 8
    // hours is 01:00 on the next day, which also changes the month and year.
    ClockGuard g(r.utcMs);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, r.y) << r.name;
    EXPECT_EQ(st.wMonth, r.mo) << r.name;
    EXPECT_EQ(st.wDay, r.d) << r.name;
    EXPECT_EQ(st.wDayOfWeek, r.dow) << r.name;
    EXPECT_EQ(st.wHour, r.h) << r.name;
    EXPECT_EQ(st.wMinute, r.mi) << r.name;
    EXPECT_EQ(platform::UtcMsFromSystemTime(st, platform::kMarketUtcOffsetHours), r.utcMs) << r.name;
  }
}

struct UtcRow {
  const char* name;
  std::int64_t utcMs;
  WORD y, mo, d, dow, h, mi, s, ms;
};

// UTC broken down and back: before the epoch, the 400-year leap day, a
// century that is no leap year.
TEST(Clock, SystemTimeConversionsRoundTrip) {
  const UtcRow rows[] = {
      {"last ms before the epoch", -1, 1969, 12, 31, 3, 23, 59, 59, 999},
      {"2000 is a leap year", 951'782'400'000, 2000, 2, 29, 2, 0, 0, 0, 0},
      {"2100 is not", 4'107'542'399'999, 2100, 2, 28, 0, 23, 59, 59, 999},
  };
  for (const auto& r : rows) {
    // Times before the epoch must round down: -1 belongs to the last millisecond of 1969-12-31,
    // not to day zero.
    const SYSTEMTIME st = platform::SystemTimeFromUtcMs(r.utcMs);
    const WORD got[] = {st.wYear, st.wMonth,  st.wDay,    st.wDayOfWeek,
                        st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    const WORD want[] = {r.y, r.mo, r.d, r.dow, r.h, r.mi, r.s, r.ms};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << r.name << " field " << i;
    EXPECT_EQ(platform::UtcMsFromSystemTime(st), r.utcMs) << r.name;
  }
}

TEST(Clock, ScopedFakeClockDrivesGetSystemTime) {
  {
    platform::ScopedFakeClock fake(951'782'400'000);
    fake.clock().advance(61'000);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_EQ(st.wMinute, 1);
    EXPECT_EQ(st.wSecond, 1);
    // The tick count starts from zero, apart from the UTC start value, so it shows just the 61
    // seconds advanced.
    EXPECT_EQ(GetTickCount(), 61'000u);
  }
  EXPECT_GT(platform::UtcNowMs(), 1'700'000'000'000) << "the real clock is back";
}

}  // namespace
