// Decoder of the quote service's LZW-compressed packet bodies.
//
// Body format: the 5 bytes "WMC15", then codes read most significant bit first,
// starting at 9 bits wide. 0-255 are literal bytes, 256 ends the data, 257 widens
// the code by one bit, 258 clears the dictionary and goes back to 9 bits, and
// 259 upwards are dictionary entries assigned in order.
//
// Owns all its work space (about 590 KB), so one object per client decodes every
// body without allocating. Not thread-safe: one caller at a time.
//
// Every string a well-formed block defines is a stretch of the output already
// written (the previous string and the first character of the next), so the
// decoder keeps where each entry's string starts and how long it is and copies
// it from there instead of walking the dictionary. A code beyond the next free
// one, which only a damaged body holds, sends the rest of its block down the
// dictionary walk, which keeps the format's exact results for any input.
#pragma once

#include <cstdint>

#include "platform/windows/WinTypes.h"

class LCompressLite {
 public:
  // Results of Decode.
  static constexpr int kOk = 0;
  static constexpr int kOutputFull = 201;    // the output capacity is used up
  static constexpr int kBadSignature = 203;  // the input does not start with "WMC15"
  static constexpr int kBadCode = 206;       // a code cannot be decoded

  static constexpr int kStackSize = 35024;
  static constexpr int kDictionarySize = 35072;

  LCompressLite();
  LCompressLite(const LCompressLite&) = delete;
  LCompressLite& operator=(const LCompressLite&) = delete;

  // Decodes input[0, inputLength) into output[0, outputCapacity). On kOk,
  // *outLength is the number of bytes written. Never reads input past
  // inputLength (missing bits of a last code read as zero) and never writes
  // output past outputCapacity. The decoding stops with kOutputFull as soon as
  // fewer than 5 bytes of room are left before a further code.
  int Decode(const BYTE* input, int inputLength, BYTE* output, int outputCapacity, int* outLength);

 private:
  struct Entry {
    std::uint32_t prefix;  // code of the string without its last character
    std::uint32_t last;    // last character (low byte used)
  };
  static_assert(sizeof(Entry) == 8);

  class BitReader;

  // Where an entry's string lies in the output, its length, and whether
  // walking it fails (a prefix link beyond the walk's bound on its way).
  struct Span {
    std::uint32_t start;
    std::uint32_t length;  // kBadWalk set: the walk fails
  };
  static constexpr std::uint32_t kBadWalk = 0x80000000u;

  // Pushes the characters of code c onto the stack from position start, last
  // character first. Returns the new stack length, or -1 when c cannot be decoded.
  // Entries from `next` on are not the block's and read as cleared ones.
  int decodeString(std::uint32_t c, int start, std::uint32_t next);

  BYTE stack_[kStackSize];
  // Entries below 259 are never written; from 259, those below the block's
  // next free code are the block's, the rest left by earlier blocks.
  Entry dictionary_[kDictionarySize];
  Span spans_[kDictionarySize];
};
