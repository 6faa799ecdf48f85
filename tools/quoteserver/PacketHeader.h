// The 10-byte packet header of both quote-service connections, encoded and
// parsed field by field (little-endian).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quoteserver {

struct PacketHeader {
  static constexpr std::size_t kSize = 10;
  static constexpr std::uint32_t kMaxBody = 8192;
  static constexpr std::uint8_t kMagic = 0x40;      // '@'
  static constexpr std::uint8_t kSlowMagic = 0x23;  // '#': the slow-network notice

  std::uint8_t magic = kMagic;
  std::uint8_t type = 0;
  std::uint16_t count = 1;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
  std::uint8_t compressed = 0;

  void appendTo(std::vector<std::uint8_t>& out) const;
  // Reads the 10 bytes at `p`; no validity check.
  static PacketHeader parse(const std::uint8_t* p);
  // What a peer accepts: a known magic, a body of at most 8192 bytes and an index below the count.
  bool valid() const { return (magic == kMagic || magic == kSlowMagic) && length <= kMaxBody && index < count; }
};

}  // namespace quoteserver
