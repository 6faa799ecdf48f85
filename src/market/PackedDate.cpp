#include "market/PackedDate.h"

#include "platform/Clock.h"

namespace mkt {

namespace {

bool IsLeap(std::uint32_t y) { return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0); }

std::uint32_t EndOfWeek(std::uint32_t t) {
  int steps = 6 - PackedDayOfWeek(t);
  for (int i = 0; i < steps; ++i) {
    std::uint32_t y = PackedYear(t), mo = PackedMonth(t), d = PackedDay(t) + 1;
    if (d > static_cast<std::uint32_t>(MonthLength(y, mo))) {
      d = 1;
      if (++mo > 12) {
        mo = 1;
        ++y;
      }
    }
    t = MakePacked(y, mo, d, PackedHour(t), PackedMinute(t));
  }
  return t;
}

}  // namespace

int MonthLength(std::uint32_t year, std::uint32_t month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return (month == 2 && IsLeap(year)) ? 29 : kDays[month - 1];
}

bool IsValidPacked(std::uint32_t t) {
  std::uint32_t mo = PackedMonth(t), d = PackedDay(t);
  return mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && PackedHour(t) <= 23 && PackedMinute(t) <= 59;
}

bool IsValidPackedDate(std::uint32_t t) {
  return IsValidPacked(t) && PackedDay(t) <= static_cast<std::uint32_t>(MonthLength(PackedYear(t), PackedMonth(t)));
}

void NextDay(std::uint32_t* t) {
  if (!IsValidPacked(*t)) return;
  std::uint32_t y = PackedYear(*t), mo = PackedMonth(*t), d = PackedDay(*t);
  if (d < static_cast<std::uint32_t>(MonthLength(y, mo))) {
    ++d;
  } else {
    d = 1;
    if (mo == 12) {
      mo = 1;
      ++y;
    } else {
      ++mo;
    }
  }
  *t = MakePacked(y, mo, d, PackedHour(*t), PackedMinute(*t));
}

void PrevDay(std::uint32_t* t) {
  if (!IsValidPacked(*t)) return;
  std::uint32_t y = PackedYear(*t), mo = PackedMonth(*t), d = PackedDay(*t);
  if (d != 1) {
    --d;
  } else if (mo == 1) {
    --y;
    mo = 12;
    d = 31;
  } else {
    --mo;
    d = MonthLength(y, mo);
  }
  *t = MakePacked(y, mo, d, PackedHour(*t), PackedMinute(*t));
}

int PackedDayOfWeek(std::uint32_t t) {
  int m = static_cast<int>(PackedMonth(t)), y = static_cast<int>(PackedYear(t)), d = static_cast<int>(PackedDay(t));
  if (m < 3) {
    m += 12;
    --y;
  }
  int c = y / 100, r = y % 100;
  return ((d + (13 * (m - 2) - 1) / 5 + r + r / 4 + c / 4 - 2 * c) % 7 + 7) % 7;
}

bool SameDay(std::uint32_t a, std::uint32_t b) { return PackedDate(a) == PackedDate(b); }
bool SameWeek(std::uint32_t a, std::uint32_t b) { return PackedDate(EndOfWeek(a)) == PackedDate(EndOfWeek(b)); }
bool SameMonth(std::uint32_t a, std::uint32_t b) { return (a >> 16) == (b >> 16); }
bool SameQuarter(std::uint32_t a, std::uint32_t b) {
  return PackedYear(a) == PackedYear(b) && (PackedMonth(a) + 2) / 3 == (PackedMonth(b) + 2) / 3;
}

std::uint32_t ShiftHours(std::uint32_t t, int hours) {
  int h = static_cast<int>(PackedHour(t)) + hours;
  while (h >= 24) {
    NextDay(&t);
    h -= 24;
  }
  while (h < 0) {
    PrevDay(&t);
    h += 24;
  }
  return WithHour(t, static_cast<std::uint32_t>(h));
}

std::uint32_t PackedFromUtcMs(std::int64_t utcMs) {
  SYSTEMTIME st = platform::SystemTimeFromUtcMs(utcMs, 0);
  return MakePacked(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
}

}  // namespace mkt
