// Little-endian reads of request bodies; reading past the end gives zeros and
// marks the reader short, so a truncated request is answered, never overrun.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quoteserver {

class ByteReader {
 public:
  explicit ByteReader(const std::vector<std::uint8_t>& data, std::size_t at = 0) : data_(data), at_(at) {}

  std::uint32_t u8() { return take(1); }
  std::uint32_t u16() { return take(2); }
  std::uint32_t u32() { return take(4); }
  // A fixed field: the text up to the first NUL, the whole field consumed.
  std::string text(std::size_t width) {
    std::string s;
    for (std::size_t i = 0; i < width; ++i) {
      const std::uint8_t c = at_ + i < data_.size() ? data_[at_ + i] : 0;
      if (at_ + i >= data_.size()) short_ = true;
      if (c == 0) {
        at_ += width;
        return s;
      }
      s.push_back(static_cast<char>(c));
    }
    at_ += width;
    return s;
  }
  void skip(std::size_t n) { at_ += n; }
  bool isShort() const { return short_ || at_ > data_.size(); }

 private:
  std::uint32_t take(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const std::size_t p = at_ + static_cast<std::size_t>(i);
      if (p >= data_.size()) {
        short_ = true;
        continue;
      }
      v |= static_cast<std::uint32_t>(data_[p]) << (8 * i);
    }
    at_ += static_cast<std::size_t>(n);
    return v;
  }

  const std::vector<std::uint8_t>& data_;
  std::size_t at_;
  bool short_ = false;
};

}  // namespace quoteserver
