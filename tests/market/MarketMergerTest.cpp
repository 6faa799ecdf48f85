/*
 * Tests which market of a combo is in effect at a given minute, first on combos built in memory,
 * then on combos the merger singleton loads from MktMerge.ini. The loading tests set up the
 * environment and write the file before calling Load, and release the singleton at the end so that
 * its combos don't carry over into the next test.
 */
#include <gtest/gtest.h>

#include "MarketTestEnv.h"
#include "market/CMarketMerger.h"

namespace {

// Keeps the units in the order given, which decides between equal starts.
CMarketCombo Combo(std::vector<std::pair<int, unsigned>> units) {
  CMarketCombo c;
  for (auto [market, start] : units) {
    CMarketComboUnit u;
    u.market = market;
    u.startMinute = start;
    c.units.push_back(u);
  }
  return c;
}

}  // namespace

TEST(MarketMerger, MarketInEffect) {
  // The latest start already reached wins. At minute 100 neither 540 nor 1260 is reached, so the
  // latest start overall, 1260, gives market 2. Minutes wrap at 1440: 1500 becomes 60, which is
  // past a start of 50 but not one of 540.
  struct Row {
    const char* name;
    std::vector<std::pair<int, unsigned>> units;
    unsigned minute;
    int market;
  } rows[] = {
      {"day session", {{1, 540}, {2, 1260}}, 600, 1},
      {"day starts at its minute", {{1, 540}, {2, 1260}}, 540, 1},
      {"night session", {{1, 540}, {2, 1260}}, 1300, 2},
      {"after midnight: last night's market", {{1, 540}, {2, 1260}}, 100, 2},
      {"a UTC minute plus 480 past midnight", {{1, 540}, {2, 1260}}, 1500, 2},
      {"1500 is 60", {{1, 50}, {2, 1260}}, 1500, 1},
      {"start 0 only as the latest overall", {{1, 0}, {2, 600}}, 100, 2},
      {"start 0 never through today's starts", {{1, 0}, {2, 600}}, 700, 2},
      {"equal starts: the later unit", {{1, 0}, {2, 0}}, 700, 2},
      {"no units", {}, 700, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(Combo(r.units).MarketInEffect(r.minute), r.market) << r.name;
}

TEST(MarketMerger, LoadAndAsk) {
  MarketTestEnv env;
  fixtures::MarketDesc spot, futures, night;
  spot.type = 8, spot.folder = "spot";
  futures.type = 2, futures.folder = "fut";
  night.type = 8, night.folder = "night";
  // AU is listed in all three markets but AG only in market 0, which sets up the fallback cases
  // below.
  ASSERT_TRUE(env.Build({spot, futures, night},
                        {{{0, 0, "AU", "A"}, {0, 0, "AG", "G"}}, {{1, 0, "AU", "A"}}, {{2, 0, "AU", "A"}}}));
  fixtures::WriteText(env.cfg("MktMerge.ini"),
                      "[combo1]\r\nMarketNumber=3\r\nMarket1ID=0\r\nMarket1Time=540\r\nMarket2ID=2\r\n"
                      "Market2Time=1260\r\nMarket3ID=1\r\nMarket3Time=0\r\n"
                      "[Other]\r\nMarketNumber=2\r\n[Combo2]\r\nMarketNumber=0\r\n"
                      "[Combo3]\r\nMarketNumber=1\r\nMarket1ID=40\r\nMarket1Time=10\r\n");
  CMarketMerger* merger = CMarketMerger::Instance();
  merger->Load();
  // Section names match regardless of case, [Other] is skipped, and a combo with no markets still
  // takes a place. The assert stops the test before the indexing below could run out of range.
  ASSERT_EQ(merger->Combos().size(), 3u);
  EXPECT_EQ(merger->Combos()[0].units.size(), 3u);
  EXPECT_TRUE(merger->Combos()[1].units.empty());
  // Any member may be asked about: at 600 the latest start reached is 540, so market 1 yields
  // market 0.
  EXPECT_EQ(merger->FindMarketInEffect(1, 600), 0);
  EXPECT_EQ(merger->FindMarketInEffect(0, 1300), 2);
  EXPECT_EQ(merger->FindMarketInEffect(5, 1300), 5);   // in no combo
  EXPECT_EQ(merger->FindMarketInEffect(40, 600), 40);  // the combo names a market not loaded
  EXPECT_TRUE(merger->InSameCombo(0, 1));
  EXPECT_FALSE(merger->InSameCombo(0, 40));

  STKNAME* au = TDataIO::FindSecurityInMarket("AU", 0);
  STKNAME* ag = TDataIO::FindSecurityInMarket("AG", 0);
  EXPECT_EQ(merger->FindRecordInEffect(au, 1300), TDataIO::FindSecurityInMarket("AU", 2));
  EXPECT_EQ(merger->FindRecordInEffect(ag, 1300), ag);  // not traded at night: itself
  // Market 1 is found by its futures type, although its start of 0 keeps it from ever being in
  // effect here. A missing security gives null, not the record itself.
  EXPECT_EQ(merger->FindInFuturesMarket(au), TDataIO::FindSecurityInMarket("AU", 1));
  EXPECT_EQ(merger->FindInFuturesMarket(ag), nullptr);
  CMarketMerger::FreeInstance();
}

// A corrupt file claiming more markets than exist in one combo reads at most
// as many units as there are markets.
TEST(MarketMerger, MarketNumberIsCapped) {
  MarketTestEnv env;
  fixtures::WriteText(env.cfg("MktMerge.ini"), "[Combo1]\r\nMarketNumber=300000\r\nMarket1ID=3\r\n");
  CMarketMerger* merger = CMarketMerger::Instance();
  merger->Load();
  ASSERT_EQ(merger->Combos().size(), 1u);
  // Units without keys in the file still count, so the size reaches the cap with only Market1ID
  // given.
  EXPECT_EQ(merger->Combos()[0].units.size(), static_cast<std::size_t>(kMaxMarkets));
  EXPECT_EQ(merger->Combos()[0].units[0].market, 3);
  CMarketMerger::FreeInstance();
}
