// Little-endian writer of the service's fixed records. Every wire and file
// layout the server produces is spelt out field by field with this class, so
// nothing depends on the terminal's structs or on the compiler's packing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quoteserver {

class ByteWriter {
 public:
  ByteWriter& u8(std::uint32_t v);
  ByteWriter& u16(std::uint32_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ByteWriter& f32(float v);
  ByteWriter& f64(double v);
  ByteWriter& zeros(std::size_t n);
  ByteWriter& bytes(const void* data, std::size_t n);
  ByteWriter& bytes(const std::vector<std::uint8_t>& data) { return bytes(data.data(), data.size()); }
  // A fixed field of `width` bytes holding GBK bytes already converted; cut to
  // width - 1 so the field always ends in a NUL, zero-filled behind.
  ByteWriter& fixedGbk(std::string_view gbk, std::size_t width);
  // The same for a UTF-8 text, converted to GBK first.
  ByteWriter& fixedText(std::string_view utf8, std::size_t width);

  void patchU16(std::size_t at, std::uint32_t v);
  void patchU32(std::size_t at, std::uint32_t v);

  std::size_t size() const { return buf_.size(); }
  const std::vector<std::uint8_t>& data() const { return buf_; }
  std::vector<std::uint8_t> take() { return std::move(buf_); }

 private:
  std::vector<std::uint8_t> buf_;
};

}  // namespace quoteserver
