#include "net/LCompressLite.h"

#include <algorithm>
#include <array>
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
// Every byte value at its own offset, and room behind the last for a
// 16-byte copy: the source of a literal code's one byte.
constexpr auto kLiterals = [] {
  std::array<BYTE, 256 + 16> bytes{};
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<BYTE>(i);
  return bytes;
}();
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
    if (width <= 24) return take24(width);  // every width a well-formed body uses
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
  std::memset(spans_, 0, sizeof spans_);
}

int LCompressLite::decodeString(std::uint32_t c, int start, std::uint32_t next) {
  if (c >= kCodeLimit) return -1;
  int length = start;
  while (c > 255) {
    // An entry the block has not defined yet reads as a cleared one.
    const Entry e = c < next ? dictionary_[c] : Entry{0, 0};
    stack_[length++] = static_cast<BYTE>(e.last);
    if (length >= kStackLimit) return -1;
    c = e.prefix;
    if (c > kMaxPrefix) return -1;
  }
  stack_[length++] = static_cast<BYTE>(c);
  return length;
}

int LCompressLite::Decode(const BYTE* input, int inputLength, BYTE* output, int outputCapacity, int* outLength) {
  if (inputLength < kSignatureSize || std::memcmp(input, kSignature, kSignatureSize) != 0) return kBadSignature;
  BitReader reader(input, inputLength);
  int count = 0;
  // The next string code of the block, the control codes between acted on:
  // a widening code widens, a reset or the input's end ends the block, the
  // end code ends the decoding.
  enum class Read { kString, kBlockEnd, kFinished, kFull };
  const auto readString = [&](int& width, std::uint32_t& code, bool& reset) {
    while (reader.position() < inputLength) {
      if (outputCapacity - kOutputMargin < count) return Read::kFull;
      code = reader.read(width);
      if (code == kEndCode) return Read::kFinished;
      if (code == kResetCode) {
        reset = true;
        return Read::kBlockEnd;
      }
      if (code != kWidenCode) return Read::kString;
      ++width;
    }
    return Read::kBlockEnd;
  };
  const auto finish = [&](Read read) {
    if (read == Read::kFull) return kOutputFull;
    *outLength = count;
    return kOk;
  };

  while (reader.position() < inputLength) {  // one block per dictionary
    // The block's dictionary is the entries below `next`: nothing above it is
    // read, so what earlier blocks left there needs no clearing.
    int width = kStartWidth;
    std::uint32_t next = kFirstEntry;
    const std::uint32_t first = reader.read(width);
    if (first == kEndCode) break;
    // A block opens with a literal; a control or dictionary code here has no meaning.
    if (first > 255) return kBadCode;
    if (count >= outputCapacity) return kOutputFull;
    output[count++] = static_cast<BYTE>(first);
    std::uint32_t previous = first;
    // Where the previous string lies in the output (while the block is well formed).
    std::uint32_t previousStart = static_cast<std::uint32_t>(count - 1);
    std::uint32_t previousLength = 1;

    bool reset = false;
    std::uint32_t code = 0;
    bool walk = false;  // a code beyond the next free one came: strings are walked from here on
    for (;;) {
      const Read read = readString(width, code, reset);
      if (read == Read::kBlockEnd) break;
      if (read != Read::kString) return finish(read);
      if (code > next) {
        walk = true;
        break;
      }
      // The string is a stretch of earlier output (for the next free code:
      // the previous string, then its own first character).
      const bool repeat = code == next;
      const std::uint32_t walked = repeat ? previous : code;
      if (walked >= kCodeLimit) return kBadCode;
      // A literal is copied from the table of bytes, a string from the
      // output, chosen without a branch (which literals and strings, mixed,
      // would mispredict); a literal's span below 259 is never written, so
      // it passes the checks.
      const bool literal = walked <= 255;
      const Span span = spans_[walked];
      // The walk fails on a bad link, or when its stack would reach its bound.
      if ((span.length & kBadWalk) != 0 || span.length + (repeat ? 1u : 0u) > static_cast<std::uint32_t>(kStackLimit))
        return kBadCode;
      const std::uint32_t length = literal ? 1 : span.length;
      const BYTE* from = literal ? kLiterals.data() + walked : output + span.start;
      const std::uint32_t total = length + (repeat ? 1 : 0);
      if (total > static_cast<std::uint32_t>(outputCapacity - count)) return kOutputFull;
      BYTE* to = output + count;
      if (length <= 16 && outputCapacity - count >= 16) {
        // A string's stretch lies wholly before `to`; a fixed 16-byte copy
        // through registers may carry bytes past the string, inside the
        // buffer, that later strings overwrite.
        BYTE chunk[16];
        std::memcpy(chunk, from, 16);
        std::memcpy(to, chunk, 16);
      } else {
        std::memcpy(to, from, length);
      }
      if (repeat) to[length] = to[0];
      if (next >= static_cast<std::uint32_t>(kDictionarySize)) return kBadCode;
      dictionary_[next] = Entry{previous, to[0]};
      const bool bad = previous > kMaxPrefix || (previous > 255 && (spans_[previous].length & kBadWalk) != 0);
      spans_[next] = Span{previousStart, (previousLength + 1) | (bad ? kBadWalk : 0u)};
      ++next;
      previous = code;
      previousStart = static_cast<std::uint32_t>(count);
      previousLength = total;
      count += static_cast<int>(total);
    }
    BYTE previousFirst = output[previousStart];  // the previous string's first character
    // The rest of a damaged block (from the code that made it so): every
    // string walked through the dictionary.
    while (walk) {
      int length;
      if (code >= next) {  // not defined yet: the previous string plus its own first character
        stack_[0] = previousFirst;
        length = decodeString(previous, 1, next);
      } else {
        length = decodeString(code, 0, next);
      }
      if (length < 0) return kBadCode;
      if (length > outputCapacity - count) return kOutputFull;
      const BYTE stringFirst = stack_[length - 1];
      for (int i = length - 1; i >= 0; --i) output[count++] = stack_[i];

      if (next >= static_cast<std::uint32_t>(kDictionarySize)) return kBadCode;
      dictionary_[next] = Entry{previous, stringFirst};
      ++next;
      previous = code;
      previousFirst = stringFirst;

      const Read read = readString(width, code, reset);
      if (read == Read::kFinished || read == Read::kFull) return finish(read);
      walk = read == Read::kString;
    }
    if (!reset) break;
  }
  *outLength = count;
  return kOk;
}
