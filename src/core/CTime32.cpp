#include "core/CTime32.h"

void CTime32::Set(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  value_ = ((year - 2000) << 26) | ((month & 0x0F) << 22) | ((day & 0x1F) << 17) | ((hour & 0x1F) << 12) |
           ((minute & 0x3F) << 6) | (second & 0x3F);
}

void CTime32::FromSystemTime(const SYSTEMTIME& st) {
  Set(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}
