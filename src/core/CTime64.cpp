/*
 * Fills both words from a system time and rolls the date forward.
 */
#include "core/CTime64.h"

void CTime64::FromSystemTime(const SYSTEMTIME& st) {
  high_ = MakePackedTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
  low_ = std::uint32_t{st.wSecond & 0x3Fu} << 26;
}

void CTime64::NextDay() {
  unsigned year = PackedYear(high_), month = PackedMonth(high_), day = PackedDay(high_);
  if (day == MonthLength(year, month)) {
    day = 1;
    if (month == 12) {
      month = 1;
      ++year;
    } else {
      ++month;
    }
  } else {
    ++day;
  }
  // The low 11 bits hold hour and minute, so the time of day survives.
  high_ = MakePackedTime(year, month, day) | (high_ & 0x7FF);
}
