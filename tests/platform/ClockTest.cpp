#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

struct ClockGuard {
  platform::FakeClock clock;
  explicit ClockGuard(std::int64_t utc) : clock(utc) { platform::SetClockSource(&clock); }
  ~ClockGuard() { platform::SetClockSource(nullptr); }
};

TEST(Clock, TickCountWrapsAt32Bits) {
  ClockGuard g(0);
  g.clock.setMonotonicMs(0xFFFFFF00ull);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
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

}  // namespace
