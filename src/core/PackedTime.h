// The packed 32-bit date-time of all market data, to the minute:
//   bits 0-5 minute, 6-10 hour, 11-15 day, 16-19 month, 20-31 year.
// Fields run from least to most significant, so unsigned comparison orders
// values in time. A day value has the low 11 bits clear; 0 means no time.
// Calendar steps are Gregorian on the fields themselves, never through a
// linear day count.
#pragma once

#include <cstdint>

using PackedTime = std::uint32_t;

inline constexpr PackedTime kPackedDateMask = ~PackedTime{0x7FF};

constexpr unsigned PackedMinute(PackedTime t) { return t & 0x3F; }
constexpr unsigned PackedHour(PackedTime t) { return (t >> 6) & 0x1F; }
constexpr unsigned PackedDay(PackedTime t) { return (t >> 11) & 0x1F; }
constexpr unsigned PackedMonth(PackedTime t) { return (t >> 16) & 0x0F; }
constexpr unsigned PackedYear(PackedTime t) { return t >> 20; }
constexpr PackedTime MakePackedTime(unsigned year, unsigned month, unsigned day, unsigned hour = 0,
                                    unsigned minute = 0) {
  return (PackedTime{year} << 20) | ((month & 0x0F) << 16) | ((day & 0x1F) << 11) | ((hour & 0x1F) << 6) |
         (minute & 0x3F);
}

bool IsLeapYear(unsigned year);
// Days in the month; 31 for a month outside 1-12, so a damaged value never
// reads outside the month table.
unsigned MonthLength(unsigned year, unsigned month);
// One Gregorian day back on separate fields, with no validity test (shared by
// the packed value and CTime32).
void StepDayBack(unsigned* year, unsigned* month, unsigned* day);

// One day forward / back in place, hour and minute kept. A value that is not
// valid (month 1-12, day 1-31, hour <= 23, minute <= 59) is left unchanged.
void NextDay(PackedTime* t);
void PrevDay(PackedTime* t);
// One day forward without the validity test.
PackedTime NextDayValue(PackedTime t);
// 0 Sunday .. 6 Saturday.
int PackedDayOfWeek(PackedTime t);
// The Saturday of the value's week (weeks run Sunday to Saturday).
PackedTime EndOfWeek(PackedTime t);

bool SameWeek(PackedTime a, PackedTime b);
bool SameMonth(PackedTime a, PackedTime b);
bool SameQuarter(PackedTime a, PackedTime b);
bool SameDay(PackedTime a, PackedTime b);
// Compares the dates only: 1 when a's date is later, -1 when earlier, 0 on the same day.
int CompareDates(PackedTime a, PackedTime b);
int CompareUInt32(std::uint32_t a, std::uint32_t b);

// True when at least `interval` milliseconds passed from `start` to `now` on the
// 32-bit tick counter; unsigned arithmetic keeps it right across the wrap.
bool TicksElapsed(std::uint32_t start, std::uint32_t now, std::uint32_t interval);
