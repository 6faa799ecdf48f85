/*
 * Checks the table of built-in formula functions as data: its order, argument counts, flags,
 * categories, help texts and evaluators, and the lookups by name. Records are reached in two ways,
 * by index from 0 to 92 and by name, and the tests use one to confirm the other. The number 93 is
 * repeated in several loops and totals, so adding or removing a function means changing those
 * together with the category lists.
 */
#include "formula/BuiltinFunctionTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "platform/text/GbkCodec.h"

namespace {

// Folds ASCII letters only, independent of the locale. In lower case the underscore (95) sorts
// before the letters (97 and up), whereas in upper case it would sort after them, so the choice of
// case is part of the order being checked.
std::string Lower(const char* s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

TEST(BuiltinFunctionTable, HoldsNinetyThreeRecordsSortedIgnoringCase) {
  ASSERT_EQ(BuiltinFunctionCount(), 93u);
  BuiltinFunction prev{}, f{};
  for (std::uint32_t i = 0; i < 93; ++i) {
    ASSERT_TRUE(GetBuiltinFunction(i, &f));
    // Fifteen characters is the longest name the lookups can find, since they refuse a length of
    // 16 or more.
    EXPECT_LE(std::strlen(f.name), 15u);
    EXPECT_NE(f.evaluator, nullptr) << f.name;
    // Strictly less, so two names that differ only in case would fail as duplicates.
    if (i > 0) EXPECT_LT(Lower(prev.name), Lower(f.name)) << i;
    prev = f;
  }
  EXPECT_TRUE(GetBuiltinFunction(92, &f));
  EXPECT_STREQ(f.name, "ZIG");
  EXPECT_FALSE(GetBuiltinFunction(93, &f));
}

TEST(BuiltinFunctionTable, ArgumentCountsAndFlags) {
  const struct {
    const char* name;
    int minArgs, maxArgs, flags;
  } rows[] = {
      {"MAX", 2, 16, 0},     {"MIN", 2, 16, 0},    {"BARSCOUNT", 0, 1, 0}, {"C", 0, 0, 0},
      {"IF", 3, 3, 0},       {"SMA", 3, 3, 0},     {"LONGCROSS", 3, 3, 0}, {"BACKSET", 2, 2, 3},
      {"REFX", 2, 2, 3},     {"ZIG", 2, 2, 3},     {"FILTER", 2, 2, 2},    {"SAR", 3, 3, 2},
      {"SAR_KALO", 3, 3, 2}, {"ISSTOCK", 1, 1, 0}, {"COLORRGB", 3, 3, 0},  {"REF", 2, 2, 0},
  };
  for (const auto& row : rows) {
    BuiltinFunction f{};
    ASSERT_TRUE(FindBuiltinFunction(row.name, &f)) << row.name;
    EXPECT_EQ(f.minArgs, row.minArgs) << row.name;
    EXPECT_EQ(f.maxArgs, row.maxArgs) << row.name;
    EXPECT_EQ(f.flags, row.flags) << row.name;
  }
  // Only those six carry flags; all others take exactly their count except MAX, MIN, BARSCOUNT.
  int flagged = 0, ranged = 0;
  for (std::uint32_t i = 0; i < 93; ++i) {
    BuiltinFunction f{};
    GetBuiltinFunction(i, &f);
    // The comparison adds 0 or 1. The six counted here are BACKSET, REFX and ZIG with flags 3, and
    // FILTER, SAR and SAR_KALO with flags 2.
    flagged += f.flags != 0;
    ranged += f.minArgs != f.maxArgs;
  }
  EXPECT_EQ(flagged, 6);
  EXPECT_EQ(ranged, 3);
}

// The key is the category number and the value a list of names split at blanks. No function is
// listed under category 9, so the numbers go from 8 to 10.
TEST(BuiltinFunctionTable, CategoriesAsTheFunctionDialogListsThem) {
  const std::map<int, const char*> members = {
      {1, "AMOUNT C CLOSE H HIGH L LOW O OPEN SETTLE V VOL"},
      {2, "ABS CEILING FLOOR FRACPART INTPART MAX MIN MOD REVERSE SGN"},
      {3, "ACOS ASIN ATAN COS EXP LN LOG POW SIN SQRT TAN"},
      {4, "COLORRGB"},
      {5,
       "BARPOS BARSTATUS CURRENTDATE CURRENTTIME DATE DAY HOUR MINUTE MONTH T0TOTIME TIME TIME0 TIMETOT0 "
       "WEEKDAY YEAR"},
      {6, "BETWEEN CROSS IF IFELSE ISDOWN ISEQUAL ISLASTBAR ISLASTPERIOD ISUP LONGCROSS NOT RANGE VALUEWHEN"},
      {7, "AVEDEV DEVSQ SAR SAR_KALO STD STDP VAR VARP ZIG"},
      {8,
       "BACKSET BARSCOUNT BARSLAST BARSSINCE COUNT DATACOUNT DMA EMA EMA2 FILTER HHV LLV MA REF REFX SMA SUM "
       "WMA"},
      {10, "DATAPERIOD ISCONTRACT ISSTOCK STKTYPE"},
  };
  int listed = 0;
  for (const auto& [category, names] : members) {
    std::istringstream in(names);
    for (std::string name; in >> name; ++listed) {
      BuiltinFunction f{};
      ASSERT_TRUE(FindBuiltinFunction(name.c_str(), &f)) << name;
      EXPECT_EQ(f.category, category) << name;
    }
  }
  // Together with the successful lookups above, this total ties the lists to the size of the
  // table: a function added to the lists or dropped from them shows up here.
  EXPECT_EQ(listed, 93);
}

TEST(BuiltinFunctionTable, HelpTextsFollowThePattern) {
  for (std::uint32_t i = 0; i < 93; ++i) {
    BuiltinFunction f{};
    GetBuiltinFunction(i, &f);
    const std::string help = f.help;
    const std::string firstLine = help.substr(0, help.find('\n'));
    // The full stop is one character but three bytes in UTF-8, hence the last three bytes of the
    // line.
    EXPECT_EQ(firstLine.substr(firstLine.size() - 3), "。") << f.name;
    EXPECT_NE(help.find("\n用法："), std::string::npos) << f.name;
    EXPECT_NE(help.find("\n参数："), std::string::npos) << f.name;
    // Shown in GBK: every character converts and the text fits the 259-byte GBK field.
    const std::string gbk = platform::Utf8ToGbk(f.help);
    // Converting to GBK and back must give the same bytes; a character that GBK lacks would not
    // survive the round trip.
    EXPECT_EQ(platform::GbkToUtf8(gbk), help) << f.name;
    // 258 bytes leave one byte of the 259-byte field for the terminator.
    EXPECT_LE(gbk.size(), 258u) << f.name;
    // The mask picks out one flag bit. The warning sentence must stand in the first line exactly
    // when that bit is set, so flag and text have to be changed together.
    const bool future = (f.flags & kBuiltinFutureMark) != 0;
    EXPECT_EQ(firstLine.find("注意：此函数为未来函数。") != std::string::npos, future) << f.name;
  }
  BuiltinFunction f{};
  FindBuiltinFunction("ABS", &f);
  EXPECT_STREQ(f.help, "求绝对值。\n用法：ABS(X)\n参数：X可为变量或常数。\n示例：ABS(-17)返回17。");
  FindBuiltinFunction("ISLASTPERIOD", &f);
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(std::string(f.help).rfind("当前周期是否最后一个周期，同ISLASTBAR。", 0), 0u);
}

TEST(BuiltinFunctionTable, NamesSharingOneEvaluator) {
  const std::pair<const char*, const char*> pairs[] = {{"C", "CLOSE"},
                                                       {"O", "OPEN"},
                                                       {"H", "HIGH"},
                                                       {"L", "LOW"},
                                                       {"V", "VOL"},
                                                       {"IF", "IFELSE"},
                                                       {"ISLASTBAR", "ISLASTPERIOD"},
                                                       {"ISCONTRACT", "ISSTOCK"}};
  for (const auto& [a, b] : pairs) {
    EXPECT_EQ(FindBuiltinEvaluator(a), FindBuiltinEvaluator(b)) << a;
  }
  // Guards against the pairs above being equal merely because the bar fields all share one
  // evaluator.
  EXPECT_NE(FindBuiltinEvaluator("C"), FindBuiltinEvaluator("O"));
}

TEST(BuiltinFunctionTable, LookupIgnoresCaseAndRefusesLongOrPartialNames) {
  const struct {
    const char* name;
    bool found;
  } rows[] = {
      {"CLOSE", true},    {"close", true},
      {"ClOsE", true},    {"CLOSEX", false},
      {"CLOS", false},    {"ABS", true},
      {"AAA", false},     {"ZIG", true},
      {"ZZZ", false},     {"SAR_KALO", true},
      {"T0TOTIME", true}, {"TIME0", true},
      {"", false},        {"ABCDEFGHIJKLMNOP", false},
  };
  for (const auto& row : rows) {
    BuiltinFunction f{};
    EXPECT_EQ(FindBuiltinFunction(row.name, &f), row.found) << row.name;
    EXPECT_EQ(FindBuiltinEvaluator(row.name) != nullptr, row.found) << row.name;
  }
  BuiltinFunction f{};
  // The length ends the name, not a terminator: five characters of "closed" are "close", and three
  // of "MAX(" are "MAX". This lets a name be looked up inside a longer text.
  EXPECT_TRUE(FindBuiltinFunctionN("closed", 5, &f));
  EXPECT_STREQ(f.name, "CLOSE");
  EXPECT_NE(FindBuiltinEvaluatorN("MAX(", 3), nullptr);
  // A length of 16 or more fails without reading the text.
  const char shortText[2] = {'C', 0};
  // The array has two bytes, so comparing 16 or 100 characters would read beyond it; the length
  // must be refused first.
  EXPECT_FALSE(FindBuiltinFunctionN(shortText, 16, &f));
  EXPECT_EQ(FindBuiltinEvaluatorN(shortText, 100), nullptr);
}

}  // namespace
