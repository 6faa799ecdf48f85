/*
 * Writes the header out as ten bytes and reads it back, low byte first for the 16-bit fields, so
 * neither the host's byte order nor struct padding reaches the wire.
 */
#include "quoteserver/PacketHeader.h"

namespace quoteserver {

void PacketHeader::appendTo(std::vector<std::uint8_t>& out) const {
  const std::uint8_t b[kSize] = {magic,
                                 type,
                                 static_cast<std::uint8_t>(count & 0xFF),
                                 static_cast<std::uint8_t>(count >> 8),
                                 static_cast<std::uint8_t>(index & 0xFF),
                                 static_cast<std::uint8_t>(index >> 8),
                                 static_cast<std::uint8_t>(length & 0xFF),
                                 static_cast<std::uint8_t>(length >> 8),
                                 compressed,
                                 0};
  out.insert(out.end(), b, b + kSize);
}

// The tenth byte, which appendTo writes as 0, is not read.
PacketHeader PacketHeader::parse(const std::uint8_t* p) {
  PacketHeader h;
  h.magic = p[0];
  h.type = p[1];
  // The shift binds tighter than the or: bytes 0x34 0x12 give 0x34 | 0x1200 = 0x1234.
  h.count = static_cast<std::uint16_t>(p[2] | p[3] << 8);
  h.index = static_cast<std::uint16_t>(p[4] | p[5] << 8);
  h.length = static_cast<std::uint16_t>(p[6] | p[7] << 8);
  h.compressed = p[8];
  return h;
}

}  // namespace quoteserver
