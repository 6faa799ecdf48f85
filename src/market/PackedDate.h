// Calendar steps on the packed 32-bit date-time (minute in bits 0-5, hour 6-10,
// day 11-15, month 16-19, year 20-31) as the market code needs them.
// Local to the market folder until the general library's packed-time module
// is available; the names follow it so the switch is a change of include.
#pragma once

#include <cstdint>

namespace mkt {

constexpr std::uint32_t PackedYear(std::uint32_t t) { return t >> 20; }
constexpr std::uint32_t PackedMonth(std::uint32_t t) { return (t >> 16) & 0xF; }
constexpr std::uint32_t PackedDay(std::uint32_t t) { return (t >> 11) & 0x1F; }
constexpr std::uint32_t PackedHour(std::uint32_t t) { return (t >> 6) & 0x1F; }
constexpr std::uint32_t PackedMinute(std::uint32_t t) { return t & 0x3F; }
constexpr std::uint32_t PackedDate(std::uint32_t t) { return t & ~0x7FFu; }
constexpr std::uint32_t MakePacked(std::uint32_t y, std::uint32_t mo, std::uint32_t d, std::uint32_t h = 0,
                                   std::uint32_t mi = 0) {
  return (y << 20) | (mo << 16) | (d << 11) | (h << 6) | mi;
}
constexpr std::uint32_t WithHour(std::uint32_t t, std::uint32_t h) { return (t & ~(0x1Fu << 6)) | (h << 6); }
constexpr std::uint32_t WithMinuteOfDay(std::uint32_t t, std::uint32_t m) {
  return PackedDate(t) | ((m / 60) << 6) | (m % 60);
}
// yyyymmdd of the value's date.
constexpr std::uint32_t PackedYmd(std::uint32_t t) {
  return PackedYear(t) * 10000 + PackedMonth(t) * 100 + PackedDay(t);
}

int MonthLength(std::uint32_t year, std::uint32_t month);
// month 1-12, day 1-31, hour <= 23, minute <= 59.
bool IsValidPacked(std::uint32_t t);
// Valid and the day within the month's length.
bool IsValidPackedDate(std::uint32_t t);
void NextDay(std::uint32_t* t);
void PrevDay(std::uint32_t* t);
int PackedDayOfWeek(std::uint32_t t);  // 0 Sunday
bool SameDay(std::uint32_t a, std::uint32_t b);
bool SameWeek(std::uint32_t a, std::uint32_t b);
bool SameMonth(std::uint32_t a, std::uint32_t b);
bool SameQuarter(std::uint32_t a, std::uint32_t b);
// Shifts by whole hours (may cross days either way).
std::uint32_t ShiftHours(std::uint32_t t, int hours);
// Packed date-time (year to minute) of a UTC instant in milliseconds.
std::uint32_t PackedFromUtcMs(std::int64_t utcMs);

}  // namespace mkt
