// What the keyboard wizard offers for a typed text: the pinyin-initial test,
// the futures shorthand, and the match list over commands, indicators, pages
// and instruments in their order.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "app/keys/HotKeyTable.h"
#include "app/pagebar/PageFiles.h"
#include "app/pagebar/PageTable.h"
#include "app/wizard/WizardMatcher.h"
#include "formula/VxIndexManager.h"
#include "market/MarketTestEnv.h"
#include "market/PinyinInitials.h"
#include "platform/text/GbkCodec.h"

using app::WizardKind;
using app::WizardMatch;
using platform::GBK;

namespace {

// The record starts zeroed and both copies stop one byte short of their field, so code and name
// stay terminated. The name's limit is counted in GBK bytes, not characters. The market must be
// the record's position in FakeInstruments, because ShortCode looks the market up by it.
STKNAME Name(int market, const char* code, const char* nameUtf8, int index) {
  STKNAME n{};
  n.market = static_cast<std::uint8_t>(market);
  std::strncpy(n.code, code, sizeof n.code - 1);
  const std::string g = GBK(nameUtf8);
  std::memcpy(n.name, g.data(), std::min<std::size_t>(g.size(), sizeof n.name - 1));
  n.codeIndex = static_cast<std::uint16_t>(index);
  return n;
}

// shortCodes is looked up by an instrument's codeIndex and may be shorter than names.
struct FakeMarket {
  int type;
  std::vector<STKNAME> names;
  std::vector<std::string> shortCodes;
};

// Serves instruments from plain vectors the tests fill. Member and Find return pointers into those
// vectors, so a pointer is good only until its names or markets vector grows.
class FakeInstruments : public app::WizardInstruments {
 public:
  std::vector<FakeMarket> markets;
  int MarketCount() const override { return static_cast<int>(markets.size()); }
  int MarketType(int m) const override { return markets[m].type; }
  int MemberCount(int m) const override { return static_cast<int>(markets[m].names.size()); }
  const STKNAME* Member(int m, int i) const override { return &markets[m].names[i]; }
  // A missing or empty short code gives null: with three short codes, an instrument of index 3 has
  // none.
  const char* ShortCode(const STKNAME& s) const override {
    const auto& m = markets[s.market];
    return s.codeIndex < m.shortCodes.size() && !m.shortCodes[s.codeIndex].empty() ? m.shortCodes[s.codeIndex].c_str()
                                                                                   : nullptr;
  }
  // Compares whole codes, case included, and returns the first of any duplicates. A market past
  // the end gives null.
  const STKNAME* Find(const char* code, int market) const override {
    if (market >= MarketCount()) return nullptr;
    for (const STKNAME& n : markets[market].names)
      if (std::strcmp(n.code, code) == 0) return &n;
    return nullptr;
  }
};

// Keeps the matcher's order, since the tests compare positions as well as contents.
std::vector<std::string> Codes(const app::WizardMatcher& m) {
  std::vector<std::string> out;
  for (const STKNAME& n : m.Instruments()) out.emplace_back(n.code);
  return out;
}

}  // namespace

// The letters may start anywhere in the name but must be adjacent: with T, J, Y, X, the text JY
// matches and TY does not. A full stop stands for any one character, and case does not matter.
TEST(PinyinInitials, LetterRangesAndTheTestOfAName) {
  // 天 (T) 津 (J) 银 (Y) 行 (X: placed by its xing reading); 铜 (T); 豆 (D) 粕 (P).
  struct Case {
    const char* name;
    const char* text;
    bool match;
  } cases[] = {
      {"天津银行", "TJ", true}, {"天津银行", "tjyx", true}, {"天津银行", "JY", true},
      {"天津银行", "T.", true}, {"天津银行", "..X", true},  {"天津银行", "TY", false},
      {"沪铜", "T", true},      {"豆粕2", "DP", true},      {"豆粕A", "DPA", false},  // the last byte is not examined
      {"豆粕A1", "DPA", true},  {"ＡＢ股", "AB", true},     {"天津", "天", false},    // Chinese text never matches
      {"天津", "", false},      {"", "T", false},           {"天津", "12", false},    // needs a letter
      {"1天津", "1T", true},    {"座", "Z", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PinyinInitialsMatch(GBK(c.name), GBK(c.text), nullptr), c.match) << c.name << " / " << c.text;
  // The argument is the two GBK bytes as one number, lead byte high, and the result counts letters
  // from A as 0.
  EXPECT_EQ(PinyinLetterOf(0xB0A1), 0);   // 啊
  EXPECT_EQ(PinyinLetterOf(0xBBF7), 9);   // 击: J, since I's range is empty
  EXPECT_EQ(PinyinLetterOf(0xCDDA), 22);  // 挖: W
  EXPECT_EQ(PinyinLetterOf(0xD8A1), -1);  // second level
}

TEST(PinyinInitials, ExtrasPlaceSecondLevelCharactersAndStopAtSixteen) {
  const std::string second = "\xD8\xA2";  // a second-level GB2312 character
  // Without the extras a second-level character has no letter. The same call succeeds further
  // down, where the loaded table is the only difference.
  EXPECT_FALSE(PinyinInitialsMatch(second + GBK("津"), "XJ", nullptr));
  PinyinExtras extras;
  // The loader is called with a letter and returns that letter's characters as a run of byte
  // pairs; an empty string adds none.
  extras.Load([&](char letter) -> std::string {
    if (letter == 'X') return second;
    // 40 characters for Y: only the first 16 fit, and a pair with a low byte is skipped.
    if (letter == 'Y') {
      std::string v = "ab";
      for (int i = 0; i < 40; ++i) v += second;
      return v;
    }
    return {};
  });
  EXPECT_TRUE(extras.loaded);
  EXPECT_TRUE(PinyinInitialsMatch(second + GBK("津"), "XJ", &extras));
  int filled = 0;
  // Row 24 is Y, counting from A as 0. Unused places stay zero, so counting the others tells how
  // many of the 40 characters were kept.
  for (auto c : extras.chars[24]) filled += c != 0;
  EXPECT_EQ(filled, PinyinExtras::kPerLetter);
}

// The tens digit of the year goes in front of one or three typed digits: 2013 turns cu305 into
// cu1305, and 2026 turns IF3 into IF23. An empty result means the text is not shorthand: no
// digits, a letter after them, or four or more digits.
TEST(WizardMatch, FuturesShorthandTakesTheDecadeOfTheYear) {
  EXPECT_EQ(app::FuturesPrefix("cu305", 2013), "cu1305");
  EXPECT_EQ(app::FuturesPrefix("IF3", 2013), "IF13");
  EXPECT_EQ(app::FuturesPrefix("IF3", 2026), "IF23");
  EXPECT_EQ(app::FuturesPrefix("cu", 2013), "");
  EXPECT_EQ(app::FuturesPrefix("cu3a", 2013), "");
  EXPECT_EQ(app::FuturesPrefix("cu30512", 2013), "");
  EXPECT_EQ(app::FuturesPrefix("c1305", 2013), "");
}

// Gives each test a fresh matcher over the real hot key table. The sources hold plain pointers, so
// whatever a test plugs in must live until its last Match call. A source left unset takes no part.
class WizardMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hotKeys.Load(HotKeyFile());
    sources.hotKeys = &hotKeys;
  }
  std::vector<int> CommandsOf(const std::vector<WizardMatch>& m) {
    // Matches carry an index from 0, while the expected lists use command numbers from 1, so index
    // 9 is command 10.
    std::vector<int> out;
    for (const WizardMatch& x : m)
      if (x.kind == WizardKind::kCommand) out.push_back(x.index + 1);
    return out;
  }
  MarketTestEnv env;
  HotKeyTable hotKeys;
  app::WizardSources sources;
  app::WizardMatcher matcher;
};

TEST_F(WizardMatchTest, TypedCodesFollowTheDisplayOrder) {
  ASSERT_TRUE(matcher.Match("6", sources));
  EXPECT_EQ(CommandsOf(matcher.Matches()), (std::vector<int>{10, 21, 22, 23, 24, 25, 26, 27}));
  ASSERT_TRUE(matcher.Match("1", sources));
  const std::vector<int> one = CommandsOf(matcher.Matches());
  // For this text the test compares places in the list, not the whole list, so further commands
  // may stand between the ones named.
  auto pos = [&](int c) { return std::find(one.begin(), one.end(), c) - one.begin(); };
  EXPECT_LT(pos(2), pos(16));
  EXPECT_LT(pos(16), pos(46));
  EXPECT_LT(pos(16), pos(49));
  // Match reports false both for an empty text and for one that nothing fits.
  EXPECT_FALSE(matcher.Match("", sources));
  EXPECT_FALSE(matcher.Match("zzz", sources));
}

TEST_F(WizardMatchTest, KindsComeInOrderCommandsIndicatorsPagesInstruments) {
  CVxIndexManager indicators;
  auto group = std::make_unique<CVxIndexGroup>("g");
  for (const char* n : {"MA", "MACD", "VOL"}) {
    auto d = std::make_unique<CVxIndex>();
    // The name has to be written before the move, which leaves d empty.
    std::strcpy(d->name, n);
    group->AddIndex(std::move(d));
  }
  indicators.AddGroup(std::move(group));
  sources.indicators = &indicators;
  FakeInstruments in;
  // Neither the code nor the pinyin initials SZ begin with M, so this instrument must not appear
  // after the indicators.
  in.markets.push_back({1, {Name(0, "600001", "上证", 0)}, {}});
  sources.instruments = &in;
  ASSERT_TRUE(matcher.Match("m", sources));
  std::vector<std::pair<WizardKind, int>> got;
  for (const WizardMatch& m : matcher.Matches()) got.emplace_back(m.kind, m.index);
  // Commands from the hot key table may come first, so the checks look at the last two entries.
  // This assertion keeps size() - 2 from wrapping below zero.
  ASSERT_GE(got.size(), 2u);
  // MA and MACD (ordinals 0, 1); then nothing else starts with M here.
  EXPECT_EQ(got[got.size() - 2], std::make_pair(WizardKind::kIndicator, 0));
  EXPECT_EQ(got.back(), std::make_pair(WizardKind::kIndicator, 1));
}

// The instruments are laid out so that each way of matching gives a different answer. Every Match
// call replaces the result of the one before, so the steps can share one matcher.
TEST_F(WizardMatchTest, InstrumentsByCompletionCodeNameShortCodeAndPinyin) {
  FakeInstruments in;
  // A futures market, a second futures market that is not scanned, and two stock markets.
  in.markets.push_back(
      {2,
       {Name(0, "cu1304", "沪铜1304", 0), Name(0, "cu1305", "沪铜1305", 1), Name(0, "IF1306", "股指", 2)},
       {"cu1304", "cu1305", "IF1306"}});
  in.markets.push_back({2, {Name(1, "cu1309", "沪铜", 0)}, {}});
  in.markets.push_back({1, {Name(2, "600123", "天津港", 0), Name(2, "123456", "x", 1)}, {}});
  in.markets.push_back({1, {Name(3, "000123", "甲", 0)}, {}});
  sources.instruments = &in;
  sources.year = 2013;

  // Completion looks in markets 0 and 1 only.
  in.markets[0].names.push_back(Name(0, "600123", "a", 3));
  in.markets[1].names.push_back(Name(1, "000123", "b", 1));
  // The text is the tail of 600123 and 000123 and the head of 123456. Completed codes come first,
  // in market order, and the code found by its beginning comes last.
  matcher.Match("123", sources);
  std::vector<std::string> codes = Codes(matcher);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], "600123");
  EXPECT_EQ(codes[1], "000123");
  EXPECT_EQ(codes.back(), "123456");

  // The exact code goes to the front even though cu1304 came first in the scan.
  matcher.Match("cu1305", sources);
  EXPECT_EQ(Codes(matcher).front(), "cu1305");
  matcher.Match("cu305", sources);  // shorthand 2013 -> cu1305
  // The result is the expanded code alone; cu1304 does not fit it.
  EXPECT_EQ(Codes(matcher), (std::vector<std::string>{"cu1305"}));
  matcher.Match("cu", sources);  // the second futures market is not scanned
  EXPECT_EQ(Codes(matcher), (std::vector<std::string>{"cu1304", "cu1305"}));
  matcher.Match("TJ", sources);  // pinyin of 天津港
  // Market 0 also holds a 600123, but it is named "a", so the single result is the stock in market
  // 2.
  EXPECT_EQ(Codes(matcher), (std::vector<std::string>{"600123"}));
  matcher.Match(GBK("沪铜"), sources);  // by name, never by pinyin
  EXPECT_EQ(Codes(matcher), (std::vector<std::string>{"cu1304", "cu1305"}));
}

// The 700 codes A1000 to A1699 all begin with the typed letter, so the limit alone decides how
// many are kept.
TEST_F(WizardMatchTest, InstrumentMatchesStopAt512) {
  FakeInstruments in;
  FakeMarket m{1, {}, {}};
  for (int i = 0; i < 700; ++i) m.names.push_back(Name(0, ("A" + std::to_string(1000 + i)).c_str(), "n", i));
  in.markets.push_back(m);
  sources.instruments = &in;
  matcher.Match("A", sources);
  EXPECT_EQ(matcher.Instruments().size(), 512u);
}

TEST_F(WizardMatchTest, PagesByTheirIndexAfterAFullStop) {
  // The files must exist before LoadPageIndex reads the folder; the count check below confirms
  // that all twenty were found.
  for (int d = 0; d < 20; ++d) WritePageFile(env.user("vxpage" + std::to_string(d) + ".ppg"), "p" + std::to_string(d));
  PageTable pages(Settings().userFolder);
  pages.LoadPageIndex();
  ASSERT_EQ(pages.Count(), 20);
  sources.pages = &pages;
  // Reads the matcher when called, so it reports on the latest Match.
  auto pageIndexes = [&] {
    std::vector<int> out;
    for (const WizardMatch& m : matcher.Matches())
      if (m.kind == WizardKind::kPage) out.push_back(m.index);
    return out;
  };
  matcher.Match(".", sources);
  EXPECT_EQ(pageIndexes().size(), 20u);
  matcher.Match(".1", sources);
  // The index is compared as text from its first digit, so .1 finds 1 and 10 to 19 but not 0 or 2.
  EXPECT_EQ(pageIndexes(), (std::vector<int>{1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}
