/*
 * Steps and compares calendar dates held in one packed 32-bit value. A day step unpacks year,
 * month and day, carries or borrows between them, and WithDate packs them back beside the
 * untouched low 11 bits of hour and minute. SameDay, SameMonth and CompareDates shift or mask away
 * the finer fields, and the week functions rest on PackedDayOfWeek and NextDayValue.
 */
#include "core/PackedTime.h"

namespace {

constexpr unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsValid(PackedTime t) {
  const unsigned month = PackedMonth(t);
  const unsigned day = PackedDay(t);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && PackedHour(t) <= 23 && PackedMinute(t) <= 59;
}

PackedTime WithDate(PackedTime t, unsigned year, unsigned month, unsigned day) {
  return MakePackedTime(year, month, day) | (t & 0x7FF);
}

}  // namespace

bool IsLeapYear(unsigned year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

unsigned MonthLength(unsigned year, unsigned month) {
  if (month < 1 || month > 12) return 31;
  return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

void NextDay(PackedTime* t) {
  if (!IsValid(*t)) return;
  unsigned year = PackedYear(*t), month = PackedMonth(*t), day = PackedDay(*t);
  if (day < MonthLength(year, month)) {
    ++day;
  } else {
    day = 1;
    if (month == 12) {
      month = 1;
      ++year;
    } else {
      ++month;
    }
  }
  *t = WithDate(*t, year, month, day);
}

void StepDayBack(unsigned* year, unsigned* month, unsigned* day) {
  if (*day != 1) {
    --*day;
  } else if (*month == 1) {
    --*year;
    *month = 12;
    *day = 31;
  } else {
    --*month;
    *day = MonthLength(*year, *month);
  }
}

void PrevDay(PackedTime* t) {
  if (!IsValid(*t)) return;
  unsigned year = PackedYear(*t), month = PackedMonth(*t), day = PackedDay(*t);
  StepDayBack(&year, &month, &day);
  *t = WithDate(*t, year, month, day);
}

PackedTime NextDayValue(PackedTime t) {
  unsigned year = PackedYear(t), month = PackedMonth(t);
  // Day 31 becomes 32 % 32 = 0, which the next test sends to the first of the following month,
  // like a day past the month's end.
  unsigned day = (PackedDay(t) + 1) % 32;
  if (day == 0 || day > MonthLength(year, month)) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return WithDate(t, year, month, day);
}

int PackedDayOfWeek(PackedTime t) {
  int month = static_cast<int>(PackedMonth(t));
  int year = static_cast<int>(PackedYear(t));
  // January and February count as months 13 and 14 of the year before, so a leap day ends the
  // counted year. 1 January 2024 becomes month 13 of 2023: 1 + 28 + 23 + 5 + 5 - 40 = 22, and 22 %
  // 7 = 1, Monday.
  if (month < 3) {
    month += 12;
    --year;
  }
  const int century = year / 100;
  const int rest = year % 100;
  const int day = static_cast<int>(PackedDay(t));
  const int sum = day + (13 * (month - 2) - 1) / 5 + rest + rest / 4 + century / 4 - 2 * century;
  // The sum can be negative, and % then gives a negative remainder; adding 7 brings it into 0-6.
  return (sum % 7 + 7) % 7;
}

PackedTime EndOfWeek(PackedTime t) {
  for (int i = PackedDayOfWeek(t); i < 6; ++i) t = NextDayValue(t);
  return t;
}

// Two days share a week when they reach the same Saturday, which also holds across a month or year
// end.
bool SameWeek(PackedTime a, PackedTime b) { return SameDay(EndOfWeek(a), EndOfWeek(b)); }

bool SameMonth(PackedTime a, PackedTime b) { return (a >> 16) == (b >> 16); }

bool SameQuarter(PackedTime a, PackedTime b) {
  return PackedYear(a) == PackedYear(b) && (PackedMonth(a) + 2) / 3 == (PackedMonth(b) + 2) / 3;
}

bool SameDay(PackedTime a, PackedTime b) { return (a >> 11) == (b >> 11); }

int CompareDates(PackedTime a, PackedTime b) { return CompareUInt32(a & kPackedDateMask, b & kPackedDateMask); }

int CompareUInt32(std::uint32_t a, std::uint32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

bool TicksElapsed(std::uint32_t start, std::uint32_t now, std::uint32_t interval) {
  // From 0xFFFFFFF0 to 0x10 the difference is 32, although `now` is the smaller number.
  return static_cast<std::uint32_t>(now - start) >= interval;
}
