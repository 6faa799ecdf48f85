#include "quoteserver/LzwEncoder.h"

#include <unordered_map>

namespace quoteserver {
namespace {

// Appends codes most significant bit first; the last byte is padded with zeros.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void put(std::uint32_t code, int width) {
    for (int bit = width - 1; bit >= 0; --bit) {
      if (used_ == 0) out_.push_back(0);
      if ((code >> bit) & 1) out_.back() |= static_cast<std::uint8_t>(0x80 >> used_);
      used_ = (used_ + 1) & 7;
    }
  }

 private:
  std::vector<std::uint8_t>& out_;
  int used_ = 0;  // bits used in the last byte
};

}  // namespace

LzwEncoder::LzwEncoder(std::uint32_t codeLimit) : codeLimit_(codeLimit) {}

std::vector<std::uint8_t> LzwEncoder::encode(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out = {'W', 'M', 'C', '1', '5'};
  BitWriter writer(out);
  widenCount_ = 0;
  resetCount_ = 0;

  int width = kStartWidth;
  auto emit = [&](std::uint32_t code) {
    while (code >= (1u << width)) {
      writer.put(kWidenCode, width);
      ++width;
      ++widenCount_;
    }
    writer.put(code, width);
  };

  // (string code << 8 | next byte) -> code of the longer string
  std::unordered_map<std::uint32_t, std::uint32_t> strings;
  std::uint32_t nextCode = kFirstCode;
  if (size > 0) {
    std::uint32_t current = data[0];
    for (std::size_t i = 1; i < size; ++i) {
      const std::uint32_t key = (current << 8) | data[i];
      if (auto it = strings.find(key); it != strings.end()) {
        current = it->second;
        continue;
      }
      emit(current);
      if (nextCode < codeLimit_) {
        strings.emplace(key, nextCode++);
      } else {
        // The reader adds its last entry while decoding the code just written,
        // so after this reset both sides start over from the same state.
        emit(kResetCode);
        ++resetCount_;
        strings.clear();
        nextCode = kFirstCode;
        width = kStartWidth;
      }
      current = data[i];
    }
    emit(current);
  }
  emit(kEndCode);
  return out;
}

}  // namespace quoteserver
