// The block editor's search: code and name prefixes and pinyin initials over
// GBK names, with the second-level table read from the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text/GbkCodec.h"
#include "quotes/PinyinMatch.h"

namespace {

using platform::GBK;

TEST(PinyinMatchTest, InitialsOverGbkNames) {
  const PinyinTable none;
  struct Case {
    const char* name;  // UTF-8, converted
    const char* typed;
    bool match;
  };
  const Case cases[] = {
      {"沪铜2309", "HT", true},    // 沪 in H's range, 铜 in T's
      {"沪铜2309", "ht", true},    // typed case does not matter
      {"沪铜2309", "T2", true},    // a later position, digits compare as themselves
      {"沪铜2309", ".T", true},    // any first unit, the second in T's range
      {"沪铜2309", "TH", false},   //
      {"大豆1", "DD", true},       //
      {"大豆1", "DD1", false},     // the name's last byte is not examined
      {"大豆12", "DD1", true},     //
      {"沪铜", "HTX", false},      // longer than the name
      {"沪铜", "沪", false},       // Chinese text is never pinyin-matched
      {"沪铜", "..", false},       // no letter
      {"沪铜", "", false},         //
      {"", "H", false},            //
      {"ＡＢ股", "AB", true},      // full-width capitals match their letter
      {"IF1301", "F13", true},     // ASCII names: letters and digits as units
      {"IF1301", "F1301", false},  // the last 1 is dropped
      {"棉花", "MH", true},        //
      {"棉花", "MI", false},       // I's range is empty
  };
  for (const Case& c : cases)
    EXPECT_EQ(PinyinInitialsMatch(GBK(c.name), c.typed, none), c.match) << c.name << " / " << c.typed;
}

TEST(PinyinMatchTest, SecondLevelTableStopsAtSixteenALetterAndCandidatesUseAllThreeRules) {
  const auto file = std::filesystem::temp_directory_path() / "kalo_pinyin_test.ini";
  std::string a;
  for (int i = 0; i < 40; ++i) a += std::string{static_cast<char>(0xD8), static_cast<char>(0xA1 + i)};
  {
    std::ofstream out(file, std::ios::binary);
    out << "[PYLEVEL2]\r\nA=" << a << "\r\nB=x" << std::string{static_cast<char>(0xD8), static_cast<char>(0xF0)}
        << "\r\n";
  }
  const PinyinTable t = LoadPinyinTable(file.string());
  std::filesystem::remove(file);
  ASSERT_TRUE(t.loaded);
  const std::string sixteenth{static_cast<char>(0xD8), static_cast<char>(0xA1 + 15)};
  const std::string seventeenth{static_cast<char>(0xD8), static_cast<char>(0xA1 + 16)};
  EXPECT_TRUE(PinyinInitialsMatch(sixteenth + "1", "A", t));
  EXPECT_FALSE(PinyinInitialsMatch(seventeenth + "1", "A", t)) << "at most 16 characters a letter";
  EXPECT_FALSE(PinyinInitialsMatch(sixteenth + "1", "A", PinyinTable{})) << "second level only through the table";
  // "x" and the next byte make a pair that is not double-byte: skipped; the
  // pair after it is misaligned and kept only when both bytes qualify.
  EXPECT_EQ(t.level2[1][0], 0);

  const std::string name = GBK("沪铜2309");
  EXPECT_TRUE(CandidateMatches("cu2309", name, "CU23", t));
  EXPECT_TRUE(CandidateMatches("cu2309", name, GBK("沪铜"), t));
  EXPECT_TRUE(CandidateMatches("cu2309", name, "HT", t));
  EXPECT_FALSE(CandidateMatches("cu2309", name, "AL", t));
}

}  // namespace
