/*
 * Checks conversion between GBK bytes, UTF-8 and QString, and the helpers that walk GBK text
 * without splitting a character. Good text must survive the round trip unchanged, while bad input
 * turns into a replacement mark. A GBK trail byte can have the value of an ASCII letter or a
 * backslash, so several rows use such pairs.
 */
#include <gtest/gtest.h>

#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"

namespace {

using namespace platform;

struct CodecRow {
  const char* name;
  std::string gbk;
  std::string utf8;
};

std::string AllAscii() {
  std::string s;
  // Starts at NUL, so the text must travel as std::string with its length; a plain C string would
  // end at once.
  for (int c = 0; c < 0x80; ++c) s += static_cast<char>(c);
  return s;
}

TEST(GbkCodec, RoundTripsTheSystemsTexts) {
  const CodecRow rows[] = {
      {"every byte below 0x80, NUL and controls too", AllAscii(), AllAscii()},
      {"ascii before the euro", "1.5\x80", "1.5€"},
      {"ascii", "COLOR01=255", "COLOR01=255"},
      {"caption", "\xB4\xED\xCE\xF3", "错误"},
      {"mixed", "[\xCE\xD2\xB5\xC4\xB0\xE5\xBF\xE9]\r\n", "[我的板块]\r\n"},
      {"5C trail byte", "\xB1\x5C", "盶"},
      {"euro at 0x80", "\x80", "€"},
      {"empty", "", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(GbkToUtf8(r.gbk), r.utf8) << r.name;
    EXPECT_EQ(Utf8ToGbk(r.utf8), r.gbk) << r.name;
    EXPECT_EQ(GbkFromQString(QStringFromGbk(r.gbk)), r.gbk) << r.name;
  }
  EXPECT_EQ(QStringFromGbk("\xB4\xED\xCE\xF3"), QString::fromUtf8("错误"));
}

TEST(GbkCodec, BadInputIsReplacedNeverDropped) {
  const CodecRow rows[] = {
      {"lead byte at the end", "ab\xB4", "ab\xEF\xBF\xBD"},
      {"0xFF is no character",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  // Compared in one direction only, as the replaced byte cannot be recovered from the mark.
  for (const auto& r : rows) EXPECT_EQ(GbkToUtf8(r.gbk), r.utf8) << r.name;
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b") << "no such character in GBK";
  // 0xE9 announces a three-byte sequence, but b is no continuation byte, so only 0xE9 is replaced.
  EXPECT_EQ(Utf8ToGbk("a\xE9"
                      "b"),
            "a?b")
      << "cut-short UTF-8 keeps the next character";
}

TEST(GbkText, CharacterBoundaries) {
  const std::string text =
      "A\xB4\xED"
      "B\xB1\x5C";  // A 错 B 盶
  // Six bytes: A at 0, a pair at 1 and 2, B at 3, a pair at 4 and 5.
  EXPECT_EQ(GbkCharCount(text), 4u);
  EXPECT_EQ(GbkCharLength(text, 1), 2u);
  EXPECT_FALSE(IsGbkTrailPosition(text, 1));
  EXPECT_TRUE(IsGbkTrailPosition(text, 2));
  EXPECT_TRUE(IsGbkTrailPosition(text, 5)) << "0x5C here is half a character, not a backslash";
  EXPECT_EQ(GbkCharLength("\xB4", 0), 1u) << "a lead byte at the end stands alone";
}

TEST(GbkText, TruncationNeverSplitsACharacter) {
  const std::string text =
      "A\xB4\xED"
      "B";
  struct Row {
    std::size_t maxBytes;
    std::string expected;
  } const rows[] = {{0, ""}, {1, "A"}, {2, "A"}, {3, "A\xB4\xED"}, {4, text}, {9, text}};
  // With a limit of 2 the cut would fall between B4 and ED, so the result backs up to 1 byte.
  for (const auto& r : rows) EXPECT_EQ(GbkTruncate(text, r.maxBytes), r.expected) << r.maxBytes;

  char field[3] = {'x', 'x', 'x'};
  EXPECT_EQ(GbkCopyToField(text, field, sizeof field), 1u);  // "A" + NUL: half of 错 would not fit
  EXPECT_STREQ(field, "A");
  // A field of size 0 has no room even for the NUL.
  EXPECT_EQ(GbkCopyToField(text, field, 0), 0u);
}

TEST(GbkText, CaseFoldingLeavesDoubleByteCharactersAlone) {
  EXPECT_TRUE(GbkEqualsNoCase("Setting.INI", "setting.ini"));
  EXPECT_FALSE(GbkEqualsNoCase("\xB1\x41", "\xB1\x61")) << "two different characters";
  EXPECT_EQ(GbkFoldCase("AB\xB1\x41"), "ab\xB1\x41");
}

}  // namespace
