/*
 * Packs a date and time into one 32-bit word and does calendar arithmetic through day numbers
 * counted from 1970-01-01. toDays() and fromDays() convert between the two forms, and the other
 * date calculations build on them.
 */
#include "quoteserver/PackedDate.h"

namespace quoteserver {

std::uint32_t PackedDate::make(int year, int month, int day, int hour, int minute) {
  // Minute takes bits 0-5, hour 6-10, day 11-15, month 16-19 and year the rest, so packed values
  // compare in time order.
  return static_cast<std::uint32_t>(year) << 20 | static_cast<std::uint32_t>(month) << 16 |
         static_cast<std::uint32_t>(day) << 11 | static_cast<std::uint32_t>(hour) << 6 |
         static_cast<std::uint32_t>(minute);
}

// Civil-date day counting (proleptic Gregorian).
std::int64_t PackedDate::toDays(std::uint32_t v) {
  std::int64_t y = year(v);
  const int m = month(v);
  const int d = day(v);
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::uint32_t PackedDate::fromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return make(y, m, d);
}

// The low 11 bits are the hour and minute, which fromDays() leaves at 0, so they are carried over
// unchanged.
std::uint32_t PackedDate::addDays(std::uint32_t v, int n) { return fromDays(toDays(v) + n) | (v & 0x7FF); }

int PackedDate::weekday(std::uint32_t v) {
  const std::int64_t d = toDays(v);
  // Sunday is 0. Adding 11 keeps the sum positive before 1970: day -1 gives 10 % 7 = 3, a
  // Wednesday.
  return static_cast<int>(((d % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

std::uint32_t PackedDate::fromUnix(std::int64_t seconds, int hourOffset) {
  seconds += static_cast<std::int64_t>(hourOffset) * 3600;
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division rounds towards zero, so second -1 first gives day 0 and rest -1; this turns it into
  // 23:59 on day -1.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  return fromDays(days) | static_cast<std::uint32_t>(rest / 3600) << 6 | static_cast<std::uint32_t>(rest % 3600 / 60);
}

}  // namespace quoteserver
