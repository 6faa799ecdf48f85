// Indicator panes: the constructor's pane set-up and what is recomputed on a
// live tick, on the per-second tick and after definitions or parameters
// changed, seen through a recording stand-in for the calculation.
#include <gtest/gtest.h>

#include "KLineTestSupport.h"
#include "net/LoginState.h"

using namespace kline_test;

namespace {

using Calls = std::vector<std::string>;

// Lists the indicator names of one pane in chain order, from the head through each next link; a
// null head gives an empty list.
std::vector<std::string> Chain(const CVxIndex* head) {
  std::vector<std::string> names;
  for (; head; head = head->next.get()) names.push_back(head->name);
  return names;
}

class IndicatorPanes : public ::testing::Test {
 protected:
  // CU is instrument 0, which the charts show, and AL is instrument 1, used as an overlay. Each
  // gets 60 day bars; ZN and RB get no file. The login state is shared by the whole process, so it
  // is reset here and again in TearDown, or a right granted in one test would leak into the next.
  void SetUp() override {
    ASSERT_TRUE(market.ok);
    market.WriteDays("CU", ChartMarket::Days(60, 3000, 3));
    market.WriteDays("AL", ChartMarket::Days(60, 1500, -2));
    CurrentLogin() = LoginState{};
  }
  void TearDown() override { CurrentLogin() = LoginState{}; }
  ChartMarket market;
  // Declared after the market, so it is destroyed first and the recorder is uninstalled before the
  // market releases its agents and definitions.
  RecordingCalculator calc;
};

TEST_F(IndicatorPanes, SetUpFallsBackAndChainsMaOverK) {
  // Pane 0 asks for a sub-pane indicator and gets K instead; an unknown name and one the login has
  // no right to both become VOL. MA is not among the stored overlays: the maOnK setting appends it
  // after BOLL.
  KLinePaneState panes = Panes({"JZGZ", "NOSUCH", "JZGZ", "MACD"});
  SetName(panes.overlayNames[0], "BOLL");
  auto chart = market.Chart(panes);
  EXPECT_STREQ(chart->PaneNames[0], "K");
  EXPECT_STREQ(chart->PaneNames[1], "VOL");
  EXPECT_STREQ(chart->PaneNames[2], "VOL");  // the restricted indicator without the right
  EXPECT_STREQ(chart->PaneNames[3], "MACD");
  EXPECT_EQ(Chain(chart->PaneIndex[0].get()), (std::vector<std::string>{"K", "BOLL", "MA"}));
  EXPECT_EQ(chart->ActivePane, 3);
  EXPECT_NEAR(chart->PaneRatios[3], 0.16, 1e-9);
  EXPECT_TRUE(calc.Take().empty());  // nothing is computed before the first load

  // This bit grants the right to JZGZ, so the pane keeps it this time. With maOnK off, the main
  // chain is K alone.
  CurrentLogin().rightsArea[2] = 0x08;
  KLineSettingsRef().maOnK = false;
  auto entitled = market.Chart(Panes({"K", "JZGZ"}));
  EXPECT_STREQ(entitled->PaneNames[1], "JZGZ");
  EXPECT_EQ(Chain(entitled->PaneIndex[0].get()), (std::vector<std::string>{"K"}));
}

TEST_F(IndicatorPanes, LiveTickComputesTheMainIndicatorNowAndTheRestEachSecond) {
  auto chart = market.Chart(Panes({"K", "VOL"}));
  // Brings all indicators up to date, so the ticks below start with nothing left over. The main
  // pane is computed link by link, the sub-pane as a whole chain.
  chart->RecomputeIndicators(nullptr, false);
  EXPECT_EQ(calc.Take(), (Calls{"K/full", "MA/full", "VOL/chain/full"}));

  chart->OnBarData(chart->BarAgent, 0);
  // Two ticks update K twice, but MA and VOL are just marked as pending. The next second tick
  // computes them once for both ticks and renders once; a further one finds nothing to do and
  // returns false.
  chart->OnBarData(chart->BarAgent, 0);
  EXPECT_EQ(calc.Take(), (Calls{"K/inc", "K/inc"}));
  const int renders = market.host.renders;
  EXPECT_TRUE(chart->OnSecondTick());
  EXPECT_EQ(calc.Take(), (Calls{"MA/inc", "VOL/chain/inc"}));
  EXPECT_EQ(market.host.renders, renders + 1);
  EXPECT_FALSE(chart->OnSecondTick());
  EXPECT_TRUE(calc.Take().empty());

  // A complete reload computes everything at once and leaves nothing pending.
  chart->OnBarData(chart->BarAgent, 100);
  EXPECT_EQ(calc.Take(), (Calls{"K/full", "MA/full", "VOL/chain/full"}));
  EXPECT_FALSE(chart->OnSecondTick());
  chart->OnBarData(12345, 0);  // an agent the chart does not hold
  EXPECT_TRUE(calc.Take().empty());
}

TEST_F(IndicatorPanes, LookAheadIndicatorsAreComputedInFullOncePerSecond) {
  auto chart = market.Chart(Panes({"K", "ZIGI"}));
  chart->RecomputeIndicators(nullptr, false);
  calc.Take();
  const CVxIndex* zig = chart->PaneIndex[1].get();
  // The test definition passes no look-ahead flag itself, so this makes sure the indicator has it
  // before the test relies on it.
  ASSERT_NE(zig->flags & kIndexLookAhead, 0u);
  for (int i = 0; i < 5; ++i) chart->OnBarData(chart->BarAgent, 0);
  EXPECT_EQ(calc.Take(), Calls(5, "K/inc"));
  chart->OnSecondTick();
  // A look-ahead result can change on earlier bars when a new one arrives, so the incremental step
  // is followed by a full one. Five ticks still cost a single full run.
  EXPECT_EQ(calc.Take(), (Calls{"MA/inc", "ZIGI/chain/inc", "ZIGI/full"}));
  EXPECT_EQ(zig->barsComputed, chart->BarCount);
}

TEST_F(IndicatorPanes, ParameterChangesApplyToTheirPeriodOnly) {
  auto chart = market.Chart(Panes({"K", "VOL"}));
  // The test chart has period 8, so a change for period 4 must not touch it, while 8 and 0
  // recompute both panes with their chains.
  chart->OnIndicatorParamsChanged(4);  // a 5-minute chart's change
  EXPECT_TRUE(calc.Take().empty());
  chart->OnIndicatorParamsChanged(8);
  EXPECT_EQ(calc.Take(), (Calls{"K/chain/full", "VOL/chain/full"}));
  chart->OnIndicatorParamsChanged(0);  // all periods
  EXPECT_EQ(calc.Take().size(), 2u);
  // Once the chart shows an arbitrage, even a change for all periods computes nothing.
  chart->SetArbitrage(ChartMarket::Stock(1), 3, 1, false);
  chart->OnIndicatorParamsChanged(0);
  EXPECT_TRUE(calc.Take().empty());
}

TEST_F(IndicatorPanes, ChangedDefinitionsAreCopiedAgainAndADeletedOneDropsItsTail) {
  KLinePaneState panes = Panes({"K", "MA"});
  SetName(panes.overlayNames[0], "MA");
  SetName(panes.overlayNames[1], "BOLL");
  auto chart = market.Chart(panes);
  // MA stands in the chain once although maOnK is on, since the stored overlays already name it.
  ASSERT_EQ(Chain(chart->PaneIndex[0].get()), (std::vector<std::string>{"K", "MA", "BOLL"}));
  chart->AddOverlay(ChartMarket::Stock(1), true, false);
  calc.Take();

  // Edited: wherever it is used, computed again with what follows it.
  const int renders = market.host.renders;
  chart->ReloadChangedIndicator("ma");
  // The name matches without regard to case. One call is for MA in the main chain, which takes
  // BOLL along but leaves K before it alone; the other is for pane 1. Both share one render.
  EXPECT_EQ(calc.Take(), (Calls{"MA/chain/full", "MA/chain/full"}));
  EXPECT_EQ(market.host.renders, renders + 1);

  // Deleted: the one in the middle of the chain stays with its error, the tail goes.
  DefineIndicators("MA");
  chart->ReloadChangedIndicator("MA");
  // BOLL is still defined, yet it goes because it followed the deleted MA.
  EXPECT_EQ(Chain(chart->PaneIndex[0].get()), (std::vector<std::string>{"K", "MA"}));
  EXPECT_EQ(Chain(chart->PaneIndex[1].get()), (std::vector<std::string>{"MA"}));
  EXPECT_TRUE(calc.Take().empty());
  chart->ReloadChangedIndicator("NOTUSED");
  EXPECT_EQ(market.host.renders, renders + 2);
}

TEST_F(IndicatorPanes, OverlayIndicatorsFollowTheirOwnDataAndColours) {
  auto chart = market.Chart(Panes({"K", "VOL"}));
  ASSERT_TRUE(chart->AddOverlay(ChartMarket::Stock(1), true, true));
  ASSERT_TRUE(chart->AddOverlay(ChartMarket::Stock(2), true, true));
  calc.calls().clear();
  const STKPTR al = ChartMarket::Stock(1);
  // Limited to one instrument: just the AL overlay is computed, on its own 60 bars. The calls are
  // read directly because Take drops the code and the bar count.
  chart->RecomputeIndicators(&al, true);
  ASSERT_EQ(calc.calls().size(), 1u);
  EXPECT_EQ(calc.calls()[0].code, "AL");
  EXPECT_EQ(calc.calls()[0].barCount, 60u);
  calc.calls().clear();
  chart->RecomputeIndicators(nullptr, false);  // overlays shown: the main chain's tail waits
  // The three K calls are the chart's instrument and its two overlays; MA is missing because it
  // waits while overlays are shown.
  EXPECT_EQ(calc.Take(), (Calls{"K/full", "K/full", "K/full", "VOL/chain/full"}));
  int k = 0;
  for (const COverlappedStock* node = chart->Overlays.get(); node; node = node->Next.get(), ++k) {
    for (const CVxIndexVariable* v = node->Index->variables.get(); v; v = v->next.get()) {
      EXPECT_NE(v->flags & kVarColourGiven, 0u);
      // ChartMarket gives each colour slot its own value, so a wrong slot cannot pass: the first
      // overlay must have 0x040404 and the second 0x050505.
      EXPECT_EQ(v->colour, Settings().colors[4 + k]);
    }
  }
  // Guards against an empty overlay list, with which the loop above would check nothing.
  EXPECT_EQ(k, 2);
}

}  // namespace
