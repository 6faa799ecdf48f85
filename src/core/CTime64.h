// A packed date-time (see PackedTime.h) with a second field: the high word is
// the packed value, the low word holds the second in bits 26-31 and zeros
// below. Ordered by the high word, then the low word.
#pragma once

#include <compare>
#include <cstdint>

#include "core/PackedTime.h"
#include "platform/windows/WinTypes.h"

class CTime64 {
 public:
  CTime64() = default;
  // That date at 00:00:00.
  CTime64(unsigned year, unsigned month, unsigned day) : high_(MakePackedTime(year, month, day)) {}

  // Year to minute into the packed word, the second into the low word.
  void FromSystemTime(const SYSTEMTIME& st);
  // One day forward on the packed word (month and year roll over). No validity test.
  void NextDay();

  PackedTime GetTime() const { return high_; }
  unsigned GetSecond() const { return low_ >> 26; }

  friend bool operator==(const CTime64& a, const CTime64& b) = default;
  friend std::strong_ordering operator<=>(const CTime64& a, const CTime64& b) {
    if (auto order = a.high_ <=> b.high_; order != 0) return order;
    return a.low_ <=> b.low_;
  }

 private:
  std::uint32_t low_ = 0;
  PackedTime high_ = 0;
};
static_assert(sizeof(CTime64) == 8);
