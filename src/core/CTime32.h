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

  // One minute / hour / day back, borrowing from the larger fields. No validity test.
  void PrevMinute();
  void PrevHour();
  void PrevDay();

  std::uint32_t GetValue() const { return value_; }
  unsigned GetSecond() const { return value_ & 0x3F; }
  unsigned GetMinute() const { return (value_ >> 6) & 0x3F; }
  unsigned GetHour() const { return (value_ >> 12) & 0x1F; }
  unsigned GetDay() const { return (value_ >> 17) & 0x1F; }
  unsigned GetMonth() const { return (value_ >> 22) & 0x0F; }
  unsigned GetYear() const { return 2000 + (value_ >> 26); }

  friend bool operator==(CTime32 a, CTime32 b) { return a.value_ == b.value_; }

 private:
  void Set(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second);

  std::uint32_t value_ = 0;
};
static_assert(sizeof(CTime32) == 4);
