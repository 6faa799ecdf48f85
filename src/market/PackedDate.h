// Market-side helpers on the packed date-time of the general library.
#pragma once

#include <cstdint>

#include "core/PackedTime.h"

namespace mkt {

using ::MonthLength;
using ::NextDay;
using ::PackedDay;
using ::PackedDayOfWeek;
using ::PackedHour;
using ::PackedMinute;
using ::PackedMonth;
using ::PackedYear;
using ::PrevDay;
using ::SameDay;
using ::SameMonth;
using ::SameQuarter;
using ::SameWeek;

constexpr std::uint32_t PackedDate(std::uint32_t t) { return t & kPackedDateMask; }
constexpr std::uint32_t MakePacked(unsigned y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0) {
  return MakePackedTime(y, mo, d, h, mi);
}
constexpr std::uint32_t WithHour(std::uint32_t t, std::uint32_t h) { return (t & ~(0x1Fu << 6)) | (h << 6); }
constexpr std::uint32_t WithMinuteOfDay(std::uint32_t t, std::uint32_t m) {
  return PackedDate(t) | ((m / 60) << 6) | (m % 60);
}
// yyyymmdd of the value's date, as the holiday files write it.
constexpr std::uint32_t PackedYmd(std::uint32_t t) {
  return PackedYear(t) * 10000 + PackedMonth(t) * 100 + PackedDay(t);
}

// Month 1-12, day 1 to the month's length, hour <= 23, minute <= 59.
bool IsValidPackedDate(std::uint32_t t);
// Shifts by whole hours, crossing days either way.
std::uint32_t ShiftHours(std::uint32_t t, int hours);
// Packed date-time (year to minute) of a UTC instant in milliseconds.
std::uint32_t PackedFromUtcMs(std::int64_t utcMs);

}  // namespace mkt
