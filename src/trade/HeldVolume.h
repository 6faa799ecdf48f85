// Volumes of the broker library's records worked out in 64 bits. Any thread.
#pragma once

#include <cstdint>

// A volume worked out in 64 bits, held to what a record's 32-bit field keeps:
// the library's volumes are added up and taken apart, and a damaged one must
// not wrap the result.
inline constexpr std::int32_t HeldVolume(std::int64_t volume) {
  return volume > INT32_MAX ? INT32_MAX : volume < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(volume);
}
