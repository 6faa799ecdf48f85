#include "net/LCompressLite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quoteserver/LzwEncoder.h"

namespace {

using Bytes = std::vector<BYTE>;

// Code streams written out by hand: codes most significant bit first behind "WMC15".
struct Code {
  std::uint32_t value;
  int width;
};

Bytes Stream(std::initializer_list<Code> codes) {
  Bytes out = {'W', 'M', 'C', '1', '5'};
  int used = 0;
  for (const Code& c : codes) {
    for (int bit = c.width - 1; bit >= 0; --bit) {
      if (used == 0) out.push_back(0);
      if ((c.value >> bit) & 1) out.back() |= BYTE(0x80 >> used);
      used = (used + 1) & 7;
    }
  }
  return out;
}

// The format's decoding written as plainly as possible: bit by bit, every string
// walked through the dictionary onto a stack. The decoder must give the same
// result and bytes on any input.
int ReferenceDecode(const Bytes& in, int capacity, std::string* out) {
  if (in.size() < 5 || std::memcmp(in.data(), "WMC15", 5) != 0) return 203;
  // Kept between calls; `used` bounds what any call wrote.
  static std::vector<std::uint32_t> prefix(35072), last(35072);
  static std::vector<BYTE> stack(35024);
  static std::size_t used = 0;
  std::size_t pos = 5;
  int mask = 128, current = 0;
  auto read = [&](int width) {
    std::uint32_t code = 0;
    for (int i = 0; i < width; ++i) {
      if (mask == 128) current = pos < in.size() ? in[pos] : 0, ++pos;
      code = (code << 1) | ((current & mask) ? 1 : 0);
      mask = mask == 1 ? 128 : mask >> 1;
    }
    return code;
  };
  auto decode = [&](std::uint32_t c, int s) {
    if (c >= 35023) return -1;
    while (c > 255) {
      stack[s++] = BYTE(last[c]);
      if (s >= 35023) return -1;
      c = prefix[c];
      if (c > 32767) return -1;
    }
    stack[s++] = BYTE(c);
    return s;
  };
  out->clear();
  while (pos < in.size()) {
    std::fill(prefix.begin(), prefix.begin() + used, 0);  // nothing above `used` was written
    std::fill(last.begin(), last.begin() + used, 0);
    int width = 9;
    std::uint32_t next = 259;
    const std::uint32_t p = read(width);
    if (p == 256) return 0;
    if (p > 255) return 206;
    if (int(out->size()) >= capacity) return 201;
    *out += char(p);
    std::uint32_t previous = p;
    BYTE previousFirst = BYTE(p);
    bool reset = false;
    while (!reset && pos < in.size()) {
      if (capacity - 5 < int(out->size())) return 201;
      const std::uint32_t n = read(width);
      if (n == 256) return 0;
      if (n == 258) reset = true;
      if (n == 257) ++width;
      if (n == 257 || n == 258) continue;
      int len;
      if (n >= next) {
        stack[0] = previousFirst;
        len = decode(previous, 1);
      } else {
        len = decode(n, 0);
      }
      if (len < 0) return 206;
      if (len > capacity - int(out->size())) return 201;
      for (int i = len - 1; i >= 0; --i) *out += char(stack[i]);
      if (next >= 35072) return 206;
      prefix[next] = previous;
      last[next] = stack[len - 1];
      ++next;
      used = std::max<std::size_t>(used, next);
      previous = n;
      previousFirst = stack[len - 1];
    }
    if (!reset) return 0;
  }
  return 0;
}

struct Decoded {
  int result;
  std::string text;
};

// Input and output live in heap blocks of exactly their size, so any access past
// either end is caught by AddressSanitizer.
Decoded DecodeExact(LCompressLite& lzw, const Bytes& in, int capacity) {
  auto input = std::make_unique<BYTE[]>(in.size());
  if (!in.empty()) std::memcpy(input.get(), in.data(), in.size());
  auto output = std::make_unique<BYTE[]>(capacity > 0 ? capacity : 0);
  int length = -1;
  const int result = lzw.Decode(input.get(), static_cast<int>(in.size()), output.get(), capacity, &length);
  Decoded d{result, {}};
  if (result == LCompressLite::kOk) {
    EXPECT_GE(length, 0);
    EXPECT_LE(length, capacity);
    d.text.assign(reinterpret_cast<const char*>(output.get()), length);
  }
  return d;
}

// The "WMC15" prefix with one 9-bit code 256 (1 0000 0000, then 7 zero pad bits).
TEST(LCompressLite, EndCodeAloneIsEmptyOutput) {
  const Bytes bytes = {'W', 'M', 'C', '1', '5', 0x80, 0x00};
  LCompressLite lzw;
  EXPECT_EQ(Stream({{256, 9}}), bytes);
  const Decoded d = DecodeExact(lzw, bytes, 16);
  EXPECT_EQ(d.result, LCompressLite::kOk);
  EXPECT_EQ(d.text, "");
}

struct StreamRow {
  const char* name;
  Bytes input;
  int capacity;
  int result;
  std::string text;  // when the result is kOk
};

TEST(LCompressLite, HandWrittenStreams) {
  const std::string aaa6(21, 'a');
  const StreamRow rows[] = {
      {"literals", Stream({{'a', 9}, {'b', 9}, {'c', 9}, {256, 9}}), 64, 0, "abc"},
      {"dictionary entry", Stream({{'a', 9}, {'b', 9}, {259, 9}, {256, 9}}), 64, 0, "abab"},
      {"code equal to next free code", Stream({{'a', 9}, {259, 9}, {256, 9}}), 64, 0, "aaa"},
      {"code past the next free one reads as the same case", Stream({{'a', 9}, {300, 9}, {256, 9}}), 64, 0, "aaa"},
      {"257 widens to 10 bits", Stream({{'a', 9}, {257, 9}, {'b', 10}, {259, 10}, {256, 10}}), 64, 0, "abab"},
      {"two widenings", Stream({{'a', 9}, {257, 9}, {257, 10}, {'b', 11}, {256, 11}}), 64, 0, "ab"},
      // After 258 the first code is a literal and 259 is undefined again (was "ab").
      {"258 resets dictionary and width",
       Stream({{'a', 9}, {257, 9}, {'b', 10}, {258, 10}, {'c', 9}, {259, 9}, {256, 9}}), 64, 0, "abccc"},
      {"input ends without end code", Stream({{'x', 9}, {'y', 9}}), 64, 0, "xy"},
      // 0x30 holds the first 8 bits of a 9-bit code; the ninth is missing and reads as 0.
      {"missing bits read as zero", {'W', 'M', 'C', '1', '5', 0x30}, 64, 0, "`"},
      {"signature only", {'W', 'M', 'C', '1', '5'}, 64, 0, ""},
      {"bad signature", {'W', 'M', 'C', '1', '6', 0x80, 0x00}, 64, 203, ""},
      {"short signature", {'W', 'M', 'C'}, 64, 203, ""},
      {"empty input", {}, 64, 203, ""},
      // capacity 8: after 4 bytes only 4 < 5 are left, so the end code is not even read.
      {"margin of five bytes", Stream({{'a', 9}, {'b', 9}, {'c', 9}, {'d', 9}, {256, 9}}), 8, 201, ""},
      {"margin just kept", Stream({{'a', 9}, {'b', 9}, {'c', 9}, {256, 9}}), 8, 0, "abc"},
      // Strings of 1, 2, ..., 6 'a': 21 bytes; the last string does not fit into 20.
      {"string longer than the room left",
       Stream({{'a', 9}, {259, 9}, {260, 9}, {261, 9}, {262, 9}, {263, 9}, {256, 9}}), 20, 201, ""},
      {"string filling the room exactly", Stream({{'a', 9}, {259, 9}, {260, 9}, {261, 9}, {262, 9}, {263, 9}}), 21, 0,
       aaa6},
      {"no room for the first literal", Stream({{'a', 9}, {256, 9}}), 0, 201, ""},
      {"block opening with a dictionary code", Stream({{300, 9}, {256, 9}}), 64, 206, ""},
      // 7 widenings make 16-bit codes; two undefined codes in a row decode the code 40000.
      {"code beyond the dictionary",
       Stream({{'a', 9},
               {257, 9},
               {257, 10},
               {257, 11},
               {257, 12},
               {257, 13},
               {257, 14},
               {257, 15},
               {40000, 16},
               {50000, 16}}),
       64, 206, ""},
      {"prefix link beyond 32767",
       Stream({{'a', 9},
               {257, 9},
               {257, 10},
               {257, 11},
               {257, 12},
               {257, 13},
               {257, 14},
               {257, 15},
               {40000, 16},
               {'b', 16},
               {260, 16}}),
       64, 206, ""},
      // Entries 260 and 261 end up naming each other as prefix; decoding 260 never reaches a literal.
      {"prefix cycle", Stream({{'a', 9}, {261, 9}, {260, 9}, {262, 9}, {260, 9}}), 64, 206, ""},
  };
  LCompressLite lzw;  // one decoder for all rows: each body starts from a clean dictionary
  for (const StreamRow& r : rows) {
    const Decoded d = DecodeExact(lzw, r.input, r.capacity);
    EXPECT_EQ(d.result, r.result) << r.name;
    if (r.result == LCompressLite::kOk) {
      EXPECT_EQ(d.text, r.text) << r.name;
    }
  }
}

// Round trips through the test quote service's encoder. The decoder needs 5
// bytes of room beyond the plain body.
struct RoundTrip {
  const char* name;
  Bytes plain;
};

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<BYTE>(rng());
  return b;
}

// 120-byte live-quote-like records: small integer prices walking, float volumes.
Bytes QuoteBodies(int records, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  std::uint32_t price = 356'200;
  float volume = 1200.0f;
  for (int i = 0; i < records; ++i) {
    BYTE rec[120] = {};
    rec[0] = 1;
    rec[1] = static_cast<BYTE>(i % 7);
    const std::uint16_t code = static_cast<std::uint16_t>(i);
    std::memcpy(rec + 2, &code, 2);
    for (int k = 0; k < 20; ++k) {
      price += static_cast<std::uint32_t>(rng() % 5) * 10;
      price -= 20;
      std::memcpy(rec + 4 + 4 * k, &price, 4);
    }
    volume += static_cast<float>(rng() % 30);
    for (int k = 0; k < 5; ++k) std::memcpy(rec + 84 + 4 * k, &volume, 4);
    out.insert(out.end(), rec, rec + sizeof rec);
  }
  return out;
}

void ExpectRoundTrip(LCompressLite& lzw, quoteserver::LzwEncoder& encoder, const Bytes& plain, const char* name) {
  const Bytes packed = encoder.encode(plain);
  const Decoded d = DecodeExact(lzw, packed, static_cast<int>(plain.size()) + 5);
  ASSERT_EQ(d.result, LCompressLite::kOk) << name;
  EXPECT_TRUE(d.text == std::string(plain.begin(), plain.end())) << name;
}

TEST(LCompressLite, RoundTrips) {
  const RoundTrip rows[] = {
      {"empty", {}},
      {"one byte", {0x7F}},
      {"16384 bytes of one value", Bytes(16384, 'K')},
      {"text", Bytes{'T', 'O', 'B', 'E', 'O', 'R', 'N', 'O', 'T', 'T', 'O', 'B', 'E', 'O', 'R', 'T', 'O', 'B'}},
      {"quote records", QuoteBodies(68, 7)},
      {"random 8 KB", RandomBytes(8192, 1)},
  };
  LCompressLite lzw;
  quoteserver::LzwEncoder encoder;
  for (const RoundTrip& r : rows) ExpectRoundTrip(lzw, encoder, r.plain, r.name);
}

TEST(LCompressLite, RoundTripThroughWidenAndReset) {
  LCompressLite lzw;
  quoteserver::LzwEncoder encoder;
  // Random bytes fill the 15-bit dictionary after some 36 KB.
  const Bytes plain = RandomBytes(96 * 1024, 2);
  ExpectRoundTrip(lzw, encoder, plain, "random 96 KB");
  EXPECT_EQ(encoder.widenCount(), 6 * (encoder.resetCount() + 1));
  EXPECT_GE(encoder.resetCount(), 2);

  // A small dictionary resets every few codes, also inside repeated runs.
  quoteserver::LzwEncoder small(300);
  ExpectRoundTrip(lzw, small, QuoteBodies(136, 3), "quote records, small dictionary");
  EXPECT_GT(small.resetCount(), 10);
  ExpectRoundTrip(lzw, small, Bytes(16000, 0), "zeros, small dictionary");
}

// Codes picked around the decoder's next free code (defined, equal, beyond),
// with widenings and resets: the paths where strings are not plain copies.
Bytes RandomCodeStream(std::mt19937& rng) {
  Bytes out = {'W', 'M', 'C', '1', '5'};
  int used = 0;
  auto put = [&](std::uint32_t value, int width) {
    for (int bit = width - 1; bit >= 0; --bit) {
      if (used == 0) out.push_back(0);
      if ((value >> bit) & 1) out.back() |= BYTE(0x80 >> used);
      used = (used + 1) & 7;
    }
  };
  int width = 9;
  std::uint32_t next = 259;
  bool blockStart = true;
  for (int k = 0, n = 1 + rng() % 300; k < n; ++k) {
    const unsigned pick = rng() % 100;
    std::uint32_t code;
    if (blockStart || pick < 30) {
      code = rng() % 4;  // few distinct literals make repeats likely
    } else if (pick < 80) {
      code = next - 1 - rng() % std::min<std::uint32_t>(next - 258, 8);
      if (code < 259) code = rng() % 4;
    } else if (pick < 92) {
      code = next + rng() % 3;
    } else if (pick < 96 && width < 16) {
      put(257, width++);
      continue;
    } else {
      put(258, width);
      width = 9;
      next = 259;
      blockStart = true;
      continue;
    }
    if (code >= (1u << width)) code = rng() % 4;
    put(code, width);
    if (!blockStart) ++next;
    blockStart = false;
  }
  if (rng() % 2) put(256, width);
  return out;
}

// Random and mutated inputs never make the decoder read or write out of bounds
// (exact-size buffers under AddressSanitizer), and it agrees with the plain
// reading of the format on every one of them.
TEST(LCompressLite, RandomInputStaysInBoundsAndMatchesReference) {
  LCompressLite lzw;
  quoteserver::LzwEncoder encoder;
  quoteserver::LzwEncoder smallDictionary(400);
  std::mt19937 rng(12345);
  const Bytes valid[] = {encoder.encode(QuoteBodies(40, 9)), smallDictionary.encode(QuoteBodies(20, 4)),
                         encoder.encode(Bytes(3000, 'k'))};
  int results[256] = {};
  for (int i = 0; i < 2000; ++i) {
    Bytes in;
    if (i % 3 == 0 && i % 2 == 0) {
      in = {'W', 'M', 'C', '1', '5'};
      const std::size_t n = rng() % 600;
      for (std::size_t k = 0; k < n; ++k) in.push_back(static_cast<BYTE>(rng()));
    } else if (i % 3 == 0) {
      in = RandomCodeStream(rng);
    } else {
      in = valid[i % 3 == 1 ? 0 : rng() % 3];
      for (int k = 0, flips = 1 + rng() % 8; k < flips; ++k) in[5 + rng() % (in.size() - 5)] ^= BYTE(1 << (rng() % 8));
      if (rng() % 2) in.resize(5 + rng() % (in.size() - 4));
    }
    const int capacity = static_cast<int>(rng() % 20000);
    const Decoded d = DecodeExact(lzw, in, capacity);
    std::string expected;
    ASSERT_EQ(d.result, ReferenceDecode(in, capacity, &expected)) << "input " << i;
    if (d.result == 0) {
      ASSERT_EQ(d.text, expected) << "input " << i;
    }
    ++results[d.result & 0xFF];
  }
  // The inputs reach every outcome.
  EXPECT_GT(results[0], 0);
  EXPECT_GT(results[201], 0);
  EXPECT_GT(results[206], 0);
}

TEST(LCompressLite, HandWrittenStreamsMatchReference) {
  // Spot check that the reference reads the same streams the same way.
  std::string out;
  EXPECT_EQ(ReferenceDecode(Stream({{'a', 9}, {259, 9}, {256, 9}}), 64, &out), 0);
  EXPECT_EQ(out, "aaa");
  EXPECT_EQ(ReferenceDecode(Stream({{'a', 9}, {261, 9}, {260, 9}, {262, 9}, {260, 9}}), 64, &out), 206);
}

}  // namespace
