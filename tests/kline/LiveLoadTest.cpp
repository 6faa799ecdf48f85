// A live update copies and adjusts only the newest bars; what it shows must be
// what a complete load of the same agent data shows, also when the agent's
// data moved under it (more history arrived) and the shortcut must not apply.
#include <gtest/gtest.h>

#include <cstring>

#include "KLineTestSupport.h"
#include "core/MemAlloc.h"

using namespace kline_test;

namespace {

class LiveLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(market.ok);
    market.WriteDays("CU", ChartMarket::Days(50, 3000, 7));
    market.WriteDays("AL", ChartMarket::Days(50, 2000, 3, 5));
    chart = market.Chart(Panes({"K"}));
    ASSERT_TRUE(chart->AddOverlay(ChartMarket::Stock(1), true, true));
    // Events after the first bars, so the forward adjustment moves them.
    chart->Weights = {WeightRecord{ChartMarket::Days(50, 0)[10].first, 10000},
                      WeightRecord{ChartMarket::Days(50, 0)[30].first, 0, 0, 0, 500}};
    chart->Adjust = ExRightsMode::kForward;
    ASSERT_TRUE(chart->LoadBars(false, false, kHistoryNone));
  }
  CDataAgent& Agent() { return *CDataAgent::At(chart->BarAgent); }
  KLineBar* AgentBars() { return static_cast<KLineBar*>(Agent().data); }
  // The shown bars and axis after a live update, then after a complete load.
  void ExpectLiveEqualsComplete(const char* what) {
    chart->OnBarData(chart->BarAgent, 0);
    const std::vector<KLineBar> live(chart->Bars, chart->Bars + chart->BarCount);
    const std::vector<std::uint32_t> liveAxis(chart->Axis.Data(), chart->Axis.Data() + chart->Axis.Count());
    ASSERT_TRUE(chart->LoadBars(false, false, kHistoryNone));
    ASSERT_EQ(live.size(), chart->BarCount) << what;
    EXPECT_EQ(std::memcmp(live.data(), chart->Bars, live.size() * sizeof(KLineBar)), 0) << what;
    EXPECT_EQ(liveAxis, std::vector<std::uint32_t>(chart->Axis.Data(), chart->Axis.Data() + chart->Axis.Count()))
        << what;
  }

  ChartMarket market;
  std::unique_ptr<KLineModel> chart;
};

TEST_F(LiveLoad, NewestBarsTickAndGrow) {
  ASSERT_GT(Agent().capacity, Agent().count + 2);
  AgentBars()[Agent().count - 1].close += 9;
  ExpectLiveEqualsComplete("the newest bar ticks");
  KLineBar next = AgentBars()[Agent().count - 1];
  std::uint32_t t = next.time;
  NextDay(&t);
  next.time = t;
  AgentBars()[Agent().count++] = next;
  ExpectLiveEqualsComplete("a new bar");
  EXPECT_EQ(chart->Axis.Count(), 55u);  // days 0 .. 50 of the chart, AL reaching on to day 54
}

TEST_F(LiveLoad, HistoryArrivingUnderTheUpdateIsLoadedCompletely) {
  // Older bars put in front: every index moved.
  std::memmove(AgentBars() + 2, AgentBars(), static_cast<std::size_t>(Agent().count) * sizeof(KLineBar));
  Agent().count += 2;
  AgentBars()[0].time = ChartMarket::Days(1, 0)[0].first - 2 * 65536;  // earlier months
  AgentBars()[1].time = ChartMarket::Days(1, 0)[0].first - 65536;
  ExpectLiveEqualsComplete("history in front");
  EXPECT_EQ(chart->Bars[2].close, ForwardAdjustPrice(ForwardAdjustPrice(3000, chart->Weights[0]), chart->Weights[1]));
}

}  // namespace

namespace {

TEST(LoadBarsMemory, NoRoomForTheBarsLeavesAnEmptyChartAndSaysSo) {
  ChartMarket market;
  ASSERT_TRUE(market.ok);
  market.WriteDays("CU", ChartMarket::Days(10, 3000));
  KLineViewState v;
  v.instrument = ChartMarket::Stock(0).Value();
  KLineModel chart(v, Panes({"K"}), market.window.Handle(), &market.host);
  chart.SubscribeChartData(0, false);
  chart.ScrollStart = 3;
  SetAllocationFailureAfter(0);
  const bool loaded = chart.LoadBars(false, true, kHistoryNone);
  SetAllocationFailureAfter(-1);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(chart.BarCount, 0u);
  EXPECT_EQ(chart.ScrollStart, -1);
  EXPECT_EQ(market.env.Boxes(), (std::vector<std::string>{"错误:内存不足，无法显示指标。  "}));
  EXPECT_TRUE(chart.LoadBars(false, true, kHistoryNone));
  EXPECT_EQ(chart.BarCount, 10u);
}

}  // namespace
