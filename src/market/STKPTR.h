// The instrument handle and its packed list form.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Instrument handle (4 bytes): market index, class, code index. The class is
// never taken from the caller: every constructor derives it from the market's
// current name table, so a handle always carries the class the table gives.
// As one 32-bit value the market is the low byte and the index the high 16 bits.
struct STKPTR {
  std::uint8_t market = 0;
  std::uint8_t cls = 255;
  std::uint16_t index = 0xFFFF;

  STKPTR() = default;
  STKPTR(std::uint8_t marketIndex, std::uint8_t ignoredClass, std::uint16_t codeIndex);
  STKPTR(const STKPTR& other);
  STKPTR& operator=(const STKPTR& other);
  ~STKPTR() = default;

  static STKPTR FromValue(std::uint32_t value);
  std::uint32_t Value() const;
  bool IsNone() const { return index == 0xFFFF; }
};
static_assert(sizeof(STKPTR) == 4);
static_assert(offsetof(STKPTR, index) == 2);

// Packed list entry (3 bytes): market index, code index. No class, no constructor.
struct STKMS {
  std::uint8_t market;
  std::uint16_t index;
};
static_assert(sizeof(STKMS) == 3);

#pragma pack(pop)
