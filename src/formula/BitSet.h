// Sets of bars as one bit per bar: bit i & 7 of byte i >> 3 belongs to bar i
// (the drawing statements' condition bits, the whole-series functions).
#pragma once

#include <cstdint>

inline bool TestBit(const unsigned char* bits, std::uint32_t i) { return (bits[i >> 3] >> (i & 7)) & 1u; }

inline void SetBit(unsigned char* bits, std::uint32_t i, bool on) {
  const auto mask = static_cast<unsigned char>(1u << (i & 7));
  bits[i >> 3] =
      on ? static_cast<unsigned char>(bits[i >> 3] | mask) : static_cast<unsigned char>(bits[i >> 3] & ~mask);
}

// Clears the bits of bars from .. to - 1.
inline void ClearBits(unsigned char* bits, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t i = from; i < to; ++i) SetBit(bits, i, false);
}
