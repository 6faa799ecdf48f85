// The test quote service's LZW encoder for packet bodies: "WMC15", then
// variable-width codes written most significant bit first.
//
// Written apart from the terminal's decoder (it shares no code with it), so a
// round trip checks each against the other. It widens the code (257) only when
// the next code does not fit the current width and clears the dictionary (258)
// before a code would need more than 15 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace quoteserver {

class LzwEncoder {
 public:
  static constexpr std::uint32_t kEndCode = 256;
  static constexpr std::uint32_t kWidenCode = 257;
  static constexpr std::uint32_t kResetCode = 258;
  static constexpr std::uint32_t kFirstCode = 259;
  static constexpr int kStartWidth = 9;
  static constexpr int kMaxWidth = 15;

  // Every code of the dictionary may be used: the first free code is at most
  // this bound when a reset is due. Tests lower it to force resets on small input.
  explicit LzwEncoder(std::uint32_t codeLimit = 1u << kMaxWidth);

  std::vector<std::uint8_t> encode(const std::uint8_t* data, std::size_t size);
  std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& data) { return encode(data.data(), data.size()); }

  // How many 257 and 258 codes the last encode wrote.
  int widenCount() const { return widenCount_; }
  int resetCount() const { return resetCount_; }

 private:
  std::uint32_t codeLimit_;
  int widenCount_ = 0;
  int resetCount_ = 0;
};

}  // namespace quoteserver
