// A date-time to the second in one 32-bit word (the trade side's time stamps):
//   bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day, 22-25 month,
//   26-31 year - 2000.
#pragma once

#include <cstdint>

#include "platform/windows/WinTypes.h"

class CTime32 {
 public:
  CTime32() = default;
  explicit CTime32(const SYSTEMTIME& st) { FromSystemTime(st); }

  // Year to second of `st`; milliseconds and weekday are dropped.
  void FromSystemTime(const SYSTEMTIME& st);

  std::uint32_t GetValue() const { return value_; }

 private:
  void Set(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second);

  std::uint32_t value_ = 0;
};
static_assert(sizeof(CTime32) == 4);
