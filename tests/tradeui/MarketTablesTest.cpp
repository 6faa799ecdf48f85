// The process's market tables as the trading side reads them.
#include <gtest/gtest.h>

#include "market/MarketTestEnv.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "tradeui/TradingSession.h"

namespace {

// Stops and price conditions confirm a trigger over the quotes before the
// newest (the dialog's default is two in a row): the tables hand the
// automation the instrument's recent trades, as the live-quote client keeps
// them, or no trigger of two quotes or more ever holds.
TEST(MarketTablesTest, TheQuoteHistoryIsTheInstrumentsRecentTrades) {
  MarketTestEnv env;
  fixtures::MarketDesc futures;
  futures.type = kMarketFutures;
  futures.folder = "f";
  ASSERT_TRUE(env.Build({futures}, {{{0, 0, "A", "A"}, {0, 0, "B", "B"}}}));
  TMarketData* m = TDataIO::Market(0);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->Snapshots(), nullptr);
  m->Snapshots()[1].lastPrices[0] = 3700;
  m->Snapshots()[1].bid1Prices[0] = 3699;

  tradeui::MarketTables tables;
  const STKSNAP* history = tables.QuoteHistory(STKPTR(0, 0, 1).Value());
  ASSERT_NE(history, nullptr) << "the automation sees no recent trades";
  EXPECT_EQ(history, &m->Snapshots()[1]);
  EXPECT_EQ(history->bid1Prices[0], 3699u);
  EXPECT_EQ(tables.QuoteHistory(STKPTR(0, 0, 2).Value()), nullptr) << "past the market's last instrument";
  EXPECT_EQ(tables.QuoteHistory(STKPTR(9, 0, 0).Value()), nullptr) << "a market that is not there";
}

}  // namespace
