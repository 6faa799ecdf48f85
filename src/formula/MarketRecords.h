// The market-data records the formula engine reads: the instrument handle, the
// name-table record and the bar record. Layouts are the cache files' own, so
// they are packed and checked; the market folder takes these over when it lands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/PackedTime.h"

#pragma pack(push, 1)

// Instrument handle: market index, class, code index within the market's name table.
struct STKPTR {
  std::uint8_t market;
  std::uint8_t cls;
  std::uint16_t codeIndex;
};
static_assert(sizeof(STKPTR) == 4);

inline constexpr STKPTR kNoInstrument{255, 255, 0xFFFF};

// Two handles name the same instrument when market and code index agree; the
// class byte is derived and not compared.
inline bool SameInstrument(const STKPTR& a, const STKPTR& b) {
  return a.market == b.market && a.codeIndex == b.codeIndex;
}

// One 32-byte record of a market's name table.
struct STKNAME {
  std::uint8_t market;
  std::uint8_t cls;
  char code[7];  // NUL-terminated when shorter than 7
  char name[9];
  std::uint32_t priceDivisor;  // every raw price is divided by it
  std::uint32_t volumeUnit;
  std::uint8_t decimals;
  std::uint8_t reserved1;
  std::uint16_t codeIndex;
  std::uint8_t reserved2[2];
};
static_assert(sizeof(STKNAME) == 32);
static_assert(offsetof(STKNAME, code) == 2);
static_assert(offsetof(STKNAME, name) == 9);
static_assert(offsetof(STKNAME, priceDivisor) == 18);
static_assert(offsetof(STKNAME, volumeUnit) == 22);
static_assert(offsetof(STKNAME, decimals) == 26);
static_assert(offsetof(STKNAME, codeIndex) == 28);

// One 40-byte bar, in memory and in the bar files. Prices are raw integers.
struct KLineBar {
  std::uint32_t time;  // packed date-time
  std::uint32_t close;
  std::uint32_t open;
  std::uint32_t high;
  std::uint32_t low;
  float volume;
  float amount;  // open interest on futures markets
  std::uint32_t settle;
  std::uint8_t reserved[8];
};
static_assert(sizeof(KLineBar) == 40);
static_assert(offsetof(KLineBar, close) == 4);
static_assert(offsetof(KLineBar, low) == 16);
static_assert(offsetof(KLineBar, volume) == 20);
static_assert(offsetof(KLineBar, amount) == 24);
static_assert(offsetof(KLineBar, settle) == 28);

#pragma pack(pop)

// A handle passed as one 32-bit value: market in the low byte, then class, then code index.
inline constexpr std::uint32_t StkPtrToDword(STKPTR p) {
  return std::uint32_t(p.market) | (std::uint32_t(p.cls) << 8) | (std::uint32_t(p.codeIndex) << 16);
}
inline constexpr STKPTR StkPtrFromDword(std::uint32_t v) {
  return STKPTR{std::uint8_t(v & 0xFF), std::uint8_t((v >> 8) & 0xFF), std::uint16_t(v >> 16)};
}
