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

}  // namespace
