// The packed minute date-time of the market data (minute in bits 0-5, hour
// 6-10, day 11-15, month 16-19, year 20-31) and the calendar steps the
// synthetic market needs, computed from a day count.
#pragma once

#include <cstdint>

namespace quoteserver {

struct PackedDate {
  static std::uint32_t make(int year, int month, int day, int hour = 0, int minute = 0);
  static int year(std::uint32_t v) { return static_cast<int>(v >> 20); }
  static int month(std::uint32_t v) { return static_cast<int>((v >> 16) & 0xF); }
  static int day(std::uint32_t v) { return static_cast<int>((v >> 11) & 0x1F); }
  static int hour(std::uint32_t v) { return static_cast<int>((v >> 6) & 0x1F); }
  static int minute(std::uint32_t v) { return static_cast<int>(v & 0x3F); }
  static std::uint32_t dateOf(std::uint32_t v) { return v & ~0x7FFu; }
  static int minuteOfDay(std::uint32_t v) { return hour(v) * 60 + minute(v); }
  static std::uint32_t yyyymmdd(std::uint32_t v) {
    return static_cast<std::uint32_t>(year(v) * 10000 + month(v) * 100 + day(v));
  }

  // Days since 1970-01-01 and back.
  static std::int64_t toDays(std::uint32_t v);
  static std::uint32_t fromDays(std::int64_t days);
  static std::uint32_t addDays(std::uint32_t v, int n);
  // 0 Sunday .. 6 Saturday.
  static int weekday(std::uint32_t v);
  // UTC seconds since the epoch, shifted by `hourOffset`, as a packed value.
  static std::uint32_t fromUnix(std::int64_t seconds, int hourOffset);
};

}  // namespace quoteserver
