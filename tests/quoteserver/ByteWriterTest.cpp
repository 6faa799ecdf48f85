/*
 * Pins the exact bytes the writer appends: numbers least significant byte first, text as GBK
 * filled with NULs to a fixed width.
 */
#include "quoteserver/ByteWriter.h"

#include <gtest/gtest.h>

namespace quoteserver {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ByteWriterTest, WritesLittleEndianFields) {
  ByteWriter w;
  // 1.0f has the bit pattern 0x3F800000, so its four bytes come out as 00 00 80 3F.
  w.u8(0x40).u16(0x1234).u32(0xA1B2C3D4).f32(1.0f);
  EXPECT_EQ(w.data(), (Bytes{0x40, 0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0x00, 0x00, 0x80, 0x3F}));
}

TEST(ByteWriterTest, FixedGbkFieldsEndInNulAndNeverCutACharacter) {
  ByteWriter w;
  w.fixedText("白糖309", 9);  // B0 D7 CC C7 33 30 39
  EXPECT_EQ(w.data(), (Bytes{0xB0, 0xD7, 0xCC, 0xC7, 0x33, 0x30, 0x39, 0x00, 0x00}));
  ByteWriter cut;
  cut.fixedText("浦发银行", 6);  // room for 5 bytes: two characters, then NULs
  EXPECT_EQ(cut.data(), (Bytes{0xC6, 0xD6, 0xB7, 0xA2, 0x00, 0x00}));
  ByteWriter code;
  code.fixedGbk("SR2309", 7);
  EXPECT_EQ(code.data(), (Bytes{'S', 'R', '2', '3', '0', '9', 0}));
}

}  // namespace
}  // namespace quoteserver
