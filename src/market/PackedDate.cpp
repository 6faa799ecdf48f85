/*
 * Checks, shifts and builds packed date-times on top of the core calendar helpers.
 */
#include "market/PackedDate.h"

#include "platform/clock/Clock.h"

namespace mkt {

bool IsValidPackedDate(std::uint32_t t) {
  unsigned mo = PackedMonth(t), d = PackedDay(t);
  return mo >= 1 && mo <= 12 && d >= 1 && d <= MonthLength(PackedYear(t), mo) && PackedHour(t) <= 23 &&
         PackedMinute(t) <= 59;
}

std::uint32_t ShiftHours(std::uint32_t t, int hours) {
  // Hour 22 plus 5 gives 27, so one NextDay and hour 3; hour 1 minus 3 gives -2, so one PrevDay
  // and hour 22.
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
