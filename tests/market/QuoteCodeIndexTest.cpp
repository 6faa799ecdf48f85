#include "market/QuoteCodeIndex.h"

#include <gtest/gtest.h>

#include <cstring>

#include "MarketTestEnv.h"

namespace {

TEST(QuoteCodeIndexTest, AnswersAsTheTableDoesAndFollowsItsChanges) {
  MarketTestEnv env;
  ASSERT_TRUE(env.Build({fixtures::MarketDesc{}}, {{{0, 0, "ab1", "x", 1, 1, 0, 0},
                                                    {0, 0, "CD2", "y", 1, 1, 0, 1},
                                                    {0, 0, "AB1", "z", 1, 1, 0, 2},
                                                    {0, 0, "1234567", "w", 1, 1, 0, 3}}}));
  TMarketData& market = *TDataIO::Market(0);
  QuoteCodeIndex index;
  const struct {
    const char* code;
    int row;
  } rows[] = {
      {"ab1", 0},                                    // the first of two rows with the code
      {"AB1", 0},                                    // letters in any case
      {"cd2", 1}, {"1234567", 3}, {"12345678", -1},  // longer than any name record
      {"zz", -1}, {"", -1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(index.Find(market, row.code), row.row) << row.code;
    EXPECT_EQ(index.Find(market, row.code), market.FindCodeIndex(row.code)) << row.code;
  }
  // The table rewritten in place: the index never answers with the old rows.
  std::memcpy(market.Names()[0].code, "NEW\0\0\0", 7);
  EXPECT_EQ(index.Find(market, "new"), 0);
  EXPECT_EQ(index.Find(market, "ab1"), 2);
  market.SetCount(2);
  EXPECT_EQ(index.Find(market, "ab1"), -1);
}

// A code of 7 characters fills its field with the name right behind it; it
// is indexed like a short one. An indexed code keeps its row when a row
// before it takes the same code in place (the table's walk would answer the
// earlier row): that is how the index shows it answered without the walk.
TEST(QuoteCodeIndexTest, SevenCharacterCodesAreIndexed) {
  MarketTestEnv env;
  ASSERT_TRUE(env.Build({fixtures::MarketDesc{}}, {{{0, 0, "x1", "a", 1, 1, 0, 0},
                                                    {0, 0, "x2", "b", 1, 1, 0, 1},
                                                    {0, 0, "SR12345", "Sugar", 1, 1, 0, 2},
                                                    {0, 0, "cu", "Copper", 1, 1, 0, 3}}}));
  TMarketData& market = *TDataIO::Market(0);
  QuoteCodeIndex index;
  ASSERT_EQ(index.Find(market, "SR12345"), 2);
  ASSERT_EQ(index.Find(market, "cu"), 3);
  std::memcpy(market.Names()[0].code, "SR12345", 7);
  std::memcpy(market.Names()[1].code, "cu\0\0\0\0", 7);
  EXPECT_EQ(index.Find(market, "cu"), 3);
  EXPECT_EQ(index.Find(market, "sr12345"), 2);
}

}  // namespace
