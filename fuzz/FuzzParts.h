// Inputs of the fuzz targets that carry several files: each part is
// [length u16][bytes].
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzing {

// The next part from `at` on, which moves past it; a length beyond the input
// gives what is left, and an input that has run out gives empty parts.
inline std::string_view TakePart(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (at + 2 > size) {
    at = size;
    return {};
  }
  std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
  at += 2;
  if (length > size - at) length = size - at;
  const std::string_view part(reinterpret_cast<const char*>(data + at), length);
  at += length;
  return part;
}

}  // namespace fuzzing
