// Bytes written out by hand, as hex text: "01 02 ff".
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
  return out;
}

// A zero buffer of `size` bytes with hand-placed bytes at given offsets.
struct Patch {
  std::size_t offset;
  std::string hex;
};
inline std::vector<std::uint8_t> Patched(std::size_t size, std::initializer_list<Patch> patches) {
  std::vector<std::uint8_t> out(size, 0);
  for (const Patch& p : patches) {
    std::vector<std::uint8_t> b = Hex(p.hex);
    for (std::size_t i = 0; i < b.size(); ++i) out.at(p.offset + i) = b[i];
  }
  return out;
}
