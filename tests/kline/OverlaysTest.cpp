// Overlaid instruments and arbitrage spreads over real day-bar agents.
#include <gtest/gtest.h>

#include "KLineTestSupport.h"
#include "platform/text/GbkCodec.h"

using namespace kline_test;

namespace {

// Follows the first pane's variable list `line` steps, so 0 is the first line. A step past the end
// gives an empty vector, which is why the tests check the size before they index.
std::vector<double> Line(const KLineModel& chart, int line) {
  const CVxIndexVariable* v = chart.PaneIndex[0]->variables.get();
  for (int i = 0; i < line && v; ++i) v = v->next.get();
  std::vector<double> out;
  for (std::uint32_t i = 0; v && i < chart.PaneIndex[0]->barsComputed; ++i) out.push_back(v->GetValue(i));
  return out;
}

class Overlays : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(market.ok);
    // Flat prices keep every expected value simple: on each day CU and AL share, the difference is
    // 3500 - 3450 = 50.
    market.WriteDays("CU", ChartMarket::Days(30, 3500, 0));
    market.WriteDays("AL", ChartMarket::Days(30, 3450, 0, 10));  // from day 10 to day 39
    // A price of 0 makes ZN the zero divisor of the ratio test.
    market.WriteDays("ZN", ChartMarket::Days(30, 0, 0));
  }
  ChartMarket market;
  RecordingCalculator calc;
};

TEST_F(Overlays, AddingMergesTheAxisAndRefusesADuplicate) {
  auto chart = market.Chart(Panes({"K", "VOL"}));
  ASSERT_EQ(chart->Axis.Count(), 30u);
  // Taken after the chart is built, so that only the overlay's own resubscription is counted
  // below.
  const int resubscribes = market.host.resubscribes;
  EXPECT_TRUE(chart->AddOverlay(ChartMarket::Stock(1), true, true));
  EXPECT_EQ(chart->Axis.Count(), 40u);  // 20 shared days take one position each; 10 more at the end
  EXPECT_EQ(chart->Axis.Data()[39], ChartMarket::Days(40, 0).back().first);
  EXPECT_EQ(market.host.resubscribes, resubscribes + 1);
  // The second call asks for the other mode; the refusal must leave the count at 1 and the mode
  // relative.
  EXPECT_FALSE(chart->AddOverlay(ChartMarket::Stock(1), false, true));
  EXPECT_EQ(chart->OverlayCount(), 1);
  EXPECT_EQ(chart->Overlays->Mode, kOverlayRelative);
  EXPECT_STREQ(chart->Overlays->Code, "AL");
  EXPECT_NE(chart->Overlays->Agent, -1);
}

TEST_F(Overlays, ATheThirdAbsoluteOverlaySwitchesThemAll) {
  auto chart = market.Chart(Panes({"K"}));
  chart->AddOverlay(ChartMarket::Stock(1), true, false);
  chart->AddOverlay(ChartMarket::Stock(2), true, false);
  // The first two went in as relative; the loop finds no node that kept that mode, so the list
  // shares one mode.
  chart->AddOverlay(ChartMarket::Stock(3), false, false);
  for (const COverlappedStock* n = chart->Overlays.get(); n; n = n->Next.get()) EXPECT_EQ(n->Mode, kOverlayAbsolute);
  EXPECT_EQ(chart->OverlayCount(), 3);
  const std::int32_t scroll = chart->ClearOverlays();
  EXPECT_EQ(scroll, chart->ScrollStart);
  EXPECT_EQ(chart->Overlays, nullptr);
  EXPECT_EQ(chart->Axis.Count(), 30u);
}

TEST_F(Overlays, SpreadAndRatioOfTheDataItem) {
  auto chart = market.Chart(Panes({"K", "VOL"}));
  chart->SetArbitrage(ChartMarket::Stock(1), 3, kSpreadDifference, true);
  ASSERT_TRUE(chart->ShowsArbitrage());
  EXPECT_EQ(std::string(chart->PaneIndex[0]->name), platform::GBK("套利分析"));
  EXPECT_EQ(chart->Axis.Count(), 30u);  // the pair's axis holds the main bars only
  const std::vector<double> spread = Line(*chart, 0);
  ASSERT_EQ(spread.size(), 30u);
  // AL starts on day 10: its days 10..29 meet CU bars, days 30..39 do not.
  for (int i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(spread[i], 50.0) << i;
  // With AL's bar i on day 10 + i, i = 20 is day 30, one past CU's last day 29.
  for (int i = 20; i < 30; ++i) EXPECT_EQ(chart->SpreadMissing[i], 1) << i;
  EXPECT_GE(market.host.valueAxis, 1);

  chart->SetArbitrage(ChartMarket::Stock(1), 3, kSpreadRatio, true);
  // The main price is divided by the second contract's, about 1.0145 here.
  EXPECT_DOUBLE_EQ(Line(*chart, 0)[0], 3500.0 / 3450.0);
  chart->SetArbitrage(ChartMarket::Stock(2), 3, kSpreadRatio, true);  // second contract at 0
  // A zero divisor yields 0, not infinity, which would spoil the value axis.
  EXPECT_DOUBLE_EQ(Line(*chart, 0)[0], 0.0);
  // Each new pair replaces the one before, so three calls leave a single node.
  EXPECT_EQ(chart->OverlayCount(), 1);
}

TEST_F(Overlays, EqualSpreadsAreWidenedAndMissingBarsStayOutOfTheRange) {
  // Written before the chart is made, so that it loads these prices: 3460 - 3450 = 10 on every
  // shared day.
  market.WriteDays("CU", ChartMarket::Days(30, 3460, 0));
  market.WriteDays("AL", ChartMarket::Days(30, 3450, 0, 10));
  auto chart = market.Chart(Panes({"K"}));
  chart->SetArbitrage(ChartMarket::Stock(1), 3, kSpreadBoth, true);
  // A missing bar counted as 0 would pull this minimum down to 0. The maximum is raised by 0.0001
  // so that the range has a height.
  EXPECT_DOUBLE_EQ(chart->SpreadMin, 10.0);
  EXPECT_DOUBLE_EQ(chart->SpreadMax, 10.0001);
  EXPECT_DOUBLE_EQ(chart->RatioMin, 3460.0 / 3450.0);
  EXPECT_DOUBLE_EQ(chart->RatioMax, 3460.0 / 3450.0 + 0.0001);
  // The ratio itself is about 1.0029, so values between 10 and 10.0001 show that the second line
  // is scaled into the spread's range.
  const std::vector<double> ratio = Line(*chart, 1);
  ASSERT_EQ(ratio.size(), 30u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_GE(ratio[i], 10.0);
    EXPECT_LE(ratio[i], 10.0001);
  }
}

TEST_F(Overlays, AnOverlayWhileInArbitrageRestoresTheMainIndicator) {
  auto chart = market.Chart(Panes({"K", "VOL"}));
  chart->SetArbitrage(ChartMarket::Stock(1), 3, kSpreadDifference, true);
  EXPECT_EQ(SubscriptionsOf(ChartMarket::Stock(1), market.window.Handle()), 1);
  EXPECT_TRUE(chart->AddOverlay(ChartMarket::Stock(2), true, true));
  EXPECT_TRUE(chart->ShowsOverlays());
  EXPECT_EQ(chart->OverlayCount(), 1);
  EXPECT_STREQ(chart->PaneIndex[0]->name, "K");
  ASSERT_NE(chart->PaneIndex[0]->next, nullptr);
  EXPECT_STREQ(chart->PaneIndex[0]->next->name, "MA");
  EXPECT_STREQ(chart->Overlays->Code, "ZN");
  EXPECT_EQ(SubscriptionsOf(ChartMarket::Stock(1), market.window.Handle()), 0);  // the pair's agent released

  // Going back to the pair drops the ZN overlay, and clearing the pair does not bring it back: the
  // list ends empty and the main indicator is computed again.
  chart->SetArbitrage(ChartMarket::Stock(1), 3, kSpreadDifference, true);
  chart->ClearArbitrage();
  EXPECT_EQ(chart->Overlays, nullptr);
  EXPECT_STREQ(chart->PaneIndex[0]->name, "K");
  EXPECT_EQ(calc.calls().back().name, "K");
}

TEST_F(Overlays, SavedOverlaysAndPairsAreRestoredWithoutComputing) {
  KLinePaneState saved = Panes({"K"});
  saved.overlays[0] = StoredStock{0, 1};
  saved.overlays[1] = StoredStock{0, 77};  // gone from the name table: skipped
  saved.overlays[2] = StoredStock{0, 2};
  saved.overlayCount = 3;
  saved.mode = 0;
  auto chart = market.Chart(saved);
  EXPECT_EQ(chart->OverlayCount(), 2);
  EXPECT_EQ(chart->Overlays->Mode, kOverlayAbsolute);

  // The same table and mode field now describe a pair, because the arbitrage flag is set; above,
  // mode 0 meant absolute overlays.
  KLinePaneState pair = Panes({"K"});
  pair.overlays[0] = StoredStock{0, 1};
  pair.overlayCount = 1;
  pair.arbitrage = true;
  pair.mode = kSpreadBoth;
  pair.dataItem = 0;
  auto spread = market.Chart(pair);
  ASSERT_TRUE(spread->ShowsArbitrage());
  EXPECT_EQ(spread->Overlays->DataItem, 0);
  // Showing both takes two variables, the spread and the ratio.
  EXPECT_EQ(spread->PaneIndex[0]->VariableCount(), 2);
}

TEST_F(Overlays, ChooserAnswersReachTheCommands) {
  auto chart = market.Chart(Panes({"K"}));
  InstrumentChoice choice;
  choice.instrument = ChartMarket::Stock(1).Value();
  choice.relative = false;
  EXPECT_TRUE(chart->ApplyChoice(1, choice));
  EXPECT_EQ(chart->Overlays->Mode, kOverlayAbsolute);
  choice.spreadMode = SpreadModeOf(false, true);
  choice.dataItem = DataItemOf(false, false, true);
  // AL is already overlaid, yet it is accepted as the second contract; the duplicate rule applies
  // to overlays.
  EXPECT_TRUE(chart->ApplyChoice(2, choice));
  EXPECT_EQ(chart->Overlays->Mode, kSpreadBoth);
  EXPECT_EQ(chart->Overlays->DataItem, 1);
  EXPECT_FALSE(chart->ApplyChoice(1, InstrumentChoice{}));  // cancelled
}

}  // namespace
