/*
 * Appends values to one byte buffer, low byte first; the wider writes are built from the narrower
 * ones, so the byte order is settled in u16, u32 and f64. The appending calls return the writer so
 * that they chain, while the patch calls overwrite bytes already written.
 */
#include "quoteserver/ByteWriter.h"

#include <cstring>

#include "quoteserver/GbkText.h"

namespace quoteserver {

ByteWriter& ByteWriter::u8(std::uint32_t v) {
  buf_.push_back(static_cast<std::uint8_t>(v));
  return *this;
}

ByteWriter& ByteWriter::u16(std::uint32_t v) {
  u8(v & 0xFF);
  return u8((v >> 8) & 0xFF);
}

ByteWriter& ByteWriter::u32(std::uint32_t v) {
  u16(v & 0xFFFF);
  return u16(v >> 16);
}

ByteWriter& ByteWriter::f32(float v) {
  std::uint32_t bits;
  // Copies the bit pattern, since a cast would convert the value: 1.0f goes out as 00 00 80 3F.
  std::memcpy(&bits, &v, 4);
  return u32(bits);
}

ByteWriter& ByteWriter::f64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
}

ByteWriter& ByteWriter::zeros(std::size_t n) {
  buf_.insert(buf_.end(), n, 0);
  return *this;
}

ByteWriter& ByteWriter::bytes(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  buf_.insert(buf_.end(), p, p + n);
  return *this;
}

ByteWriter& ByteWriter::fixedGbk(std::string_view gbk, std::size_t width) {
  if (width == 0) return *this;
  // Cut at a character boundary, never through a two-byte character.
  std::size_t n = 0;
  while (n < gbk.size()) {
    std::size_t w = (static_cast<std::uint8_t>(gbk[n]) >= 0x81 && n + 1 < gbk.size()) ? 2 : 1;
    // One byte stays free for the NUL: at width 6, three two-byte characters are cut to two,
    // giving four bytes and two zeros.
    if (n + w > width - 1) break;
    n += w;
  }
  bytes(gbk.data(), n);
  return zeros(width - n);
}

ByteWriter& ByteWriter::fixedText(std::string_view utf8, std::size_t width) { return fixedGbk(toGbk(utf8), width); }

// Both bytes must already exist: at() throws std::out_of_range instead of growing the buffer.
void ByteWriter::patchU16(std::size_t at, std::uint32_t v) {
  buf_.at(at) = v & 0xFF;
  buf_.at(at + 1) = (v >> 8) & 0xFF;
}

void ByteWriter::patchU32(std::size_t at, std::uint32_t v) {
  patchU16(at, v & 0xFFFF);
  patchU16(at + 2, v >> 16);
}

}  // namespace quoteserver
