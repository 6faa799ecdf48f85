/*
 * Packs calendar fields into the word and steps them back; each change reads the fields through
 * the getters and rebuilds the whole value in Set.
 */
#include "core/CTime32.h"

#include "core/PackedTime.h"

void CTime32::Set(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  value_ = ((year - 2000) << 26) | ((month & 0x0F) << 22) | ((day & 0x1F) << 17) | ((hour & 0x1F) << 12) |
           ((minute & 0x3F) << 6) | (second & 0x3F);
}

void CTime32::FromSystemTime(const SYSTEMTIME& st) {
  Set(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

void CTime32::PrevMinute() {
  if (GetMinute() != 0) {
    Set(GetYear(), GetMonth(), GetDay(), GetHour(), GetMinute() - 1, GetSecond());
    return;
  }
  // PrevHour has already stored its own borrow, so the getters below read updated fields: 00:00
  // becomes 23:00 of the previous day, then 23:59.
  PrevHour();
  Set(GetYear(), GetMonth(), GetDay(), GetHour(), 59, GetSecond());
}

void CTime32::PrevHour() {
  if (GetHour() != 0) {
    Set(GetYear(), GetMonth(), GetDay(), GetHour() - 1, GetMinute(), GetSecond());
    return;
  }
  PrevDay();
  Set(GetYear(), GetMonth(), GetDay(), 23, GetMinute(), GetSecond());
}

void CTime32::PrevDay() {
  unsigned year = GetYear(), month = GetMonth(), day = GetDay();
  StepDayBack(&year, &month, &day);
  Set(year, month, day, GetHour(), GetMinute(), GetSecond());
}
