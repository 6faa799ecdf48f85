#include "net/LCompressLite.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kSignature[5] = {'W', 'M', 'C', '1', '5'};
constexpr int kSignatureSize = 5;
constexpr std::uint32_t kEndCode = 256;
constexpr std::uint32_t kWidenCode = 257;
constexpr std::uint32_t kResetCode = 258;
constexpr std::uint32_t kFirstEntry = 259;
constexpr int kStartWidth = 9;
// Room that must be left in the output before another code is read.
constexpr int kOutputMargin = 5;
// Bounds of a string's decoding: its code, the stack length, a prefix link.
constexpr std::uint32_t kCodeLimit = 35023;
constexpr int kStackLimit = 35023;
constexpr std::uint32_t kMaxPrefix = 32767;

}  // namespace

// Reads codes most significant bit first from the code stream behind the
// signature. Bits past the end of the input read as zero and are never fetched.
// position() is the read position in whole input bytes, counting a byte as read
// as soon as its first bit is taken.
class LCompressLite::BitReader {
 public:
  BitReader(const BYTE* input, int length) : input_(input), length_(length) {}

  std::uint32_t read(int width) {
    std::uint32_t code = 0;
    while (width > 0) {
      const int take = std::min(width, 24);
      code = (code << take) | take24(take);
      width -= take;
    }
    return code;
  }

  int position() const { return kSignatureSize + static_cast<int>((bitPos_ + 7) >> 3); }

 private:
  // take <= 24 bits: at most 4 bytes, from the byte holding the next bit.
  std::uint32_t take24(int take) {
    const std::uint64_t byte = kSignatureSize + (bitPos_ >> 3);
    std::uint32_t word;
    if (byte + 4 <= static_cast<std::uint64_t>(length_)) {
      const BYTE* p = input_ + byte;
      word = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    } else {
      word = 0;
      for (int i = 0; i < 4; ++i) {
        const std::uint64_t at = byte + i;
        const std::uint32_t b = at < static_cast<std::uint64_t>(length_) ? input_[at] : 0;
        word |= b << (24 - 8 * i);
      }
    }
    const std::uint32_t bits = (word << (bitPos_ & 7)) >> (32 - take);
    bitPos_ += take;
    return bits;
  }

  const BYTE* input_;
  int length_;
  std::uint64_t bitPos_ = 0;  // bits taken from the code stream
};

LCompressLite::LCompressLite() {
  std::memset(stack_, 0, sizeof stack_);
  std::memset(dictionary_, 0, sizeof dictionary_);
}

void LCompressLite::clearDictionary() {
  // Same effect as clearing the whole table: nothing above dirtyEnd_ was written.
  if (dirtyEnd_ > static_cast<int>(kFirstEntry)) {
    std::memset(dictionary_ + kFirstEntry, 0, (dirtyEnd_ - kFirstEntry) * sizeof(Entry));
  }
  dirtyEnd_ = 0;
}

int LCompressLite::decodeString(std::uint32_t c, int start) {
  if (c >= kCodeLimit) return -1;
  int length = start;
  while (c > 255) {
    stack_[length++] = static_cast<BYTE>(dictionary_[c].last);
    if (length >= kStackLimit) return -1;
    c = dictionary_[c].prefix;
    if (c > kMaxPrefix) return -1;
  }
  stack_[length++] = static_cast<BYTE>(c);
  return length;
}

int LCompressLite::Decode(const BYTE* input, int inputLength, BYTE* output, int outputCapacity, int* outLength) {
  if (inputLength < kSignatureSize || std::memcmp(input, kSignature, kSignatureSize) != 0) return kBadSignature;
  BitReader reader(input, inputLength);
  int count = 0;

  while (reader.position() < inputLength) {  // one block per dictionary
    clearDictionary();
    int width = kStartWidth;
    std::uint32_t next = kFirstEntry;
    const std::uint32_t first = reader.read(width);
    if (first == kEndCode) break;
    // A block opens with a literal; a control or dictionary code here has no meaning.
    if (first > 255) return kBadCode;
    if (count >= outputCapacity) return kOutputFull;
    output[count++] = static_cast<BYTE>(first);
    std::uint32_t previous = first;
    BYTE previousFirst = static_cast<BYTE>(first);

    bool reset = false;
    while (!reset && reader.position() < inputLength) {
      if (outputCapacity - kOutputMargin < count) return kOutputFull;
      const std::uint32_t code = reader.read(width);
      if (code == kEndCode) {
        *outLength = count;
        return kOk;
      }
      if (code == kResetCode) {
        reset = true;
        continue;
      }
      if (code == kWidenCode) {
        ++width;
        continue;
      }
      int length;
      if (code >= next) {  // not defined yet: the previous string plus its own first character
        stack_[0] = previousFirst;
        length = decodeString(previous, 1);
      } else {
        length = decodeString(code, 0);
      }
      if (length < 0) return kBadCode;
      if (length > outputCapacity - count) return kOutputFull;
      const BYTE stringFirst = stack_[length - 1];
      for (int i = length - 1; i >= 0; --i) output[count++] = stack_[i];

      if (next >= static_cast<std::uint32_t>(kDictionarySize)) return kBadCode;
      dictionary_[next] = Entry{previous, stringFirst};
      ++next;
      dirtyEnd_ = std::max(dirtyEnd_, static_cast<int>(next));
      previous = code;
      previousFirst = stringFirst;
    }
    if (!reset) break;
  }
  *outLength = count;
  return kOk;
}
