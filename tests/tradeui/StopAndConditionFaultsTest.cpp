// Stops and condition orders against a broker that loses, refuses and cannot
// price their orders: a fired stop or condition whose order never reached the
// exchange comes back, a stop at a locked limit waits for its side to be
// quoted, and the position's books and stops stay what the broker holds.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "FuturesAccountFixture.h"
#include "trade/AutoOrderText.h"
#include "trade/ConditionOrderFile.h"
#include "trade/PositionStops.h"
#include "tradeui/TradePanelView.h"

namespace {

using namespace tradeui_testing;

class StopAndConditionFaultsTest : public FuturesAccountTest {
 protected:
  int Entry(const char* code) {
    const auto& entries = session_->Desk().Book().Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (std::string(entries[i].contract) == code) return static_cast<int>(i);
    return -1;
  }
  // Units the position's stop list covers: (with a stop-loss, with a take-profit).
  std::pair<int, int> Covered(const char* code) {
    const int i = Entry(code);
    if (i < 0) return {0, 0};
    const StopOrderPointer* stops = session_->Desk().Book().Entries()[std::size_t(i)].stops;
    if (stops == nullptr) return {0, 0};
    return {stops->GetStopVolume(), stops->GetTakeProfitVolume()};
  }
  std::string TaskPage() { return View().notice->toPlainText().toStdString(); }
  // A long of `units` rb2310 bought at the market.
  void HoldRb(int units) {
    Order("rb2310", "对手价", std::to_string(units).c_str());
    driver_.Dialogs().AnswerBox(IDYES);
    ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
    Pump();
    ASSERT_EQ(HeldVolume("rb2310"), units);
  }
};

// The stop's close order is accepted by the library and lost with the
// connection: the order list of the reconnect does not hold it, so the stop
// comes back and closes the position at its next firing.
TEST_F(StopAndConditionFaultsTest, AStopWhoseCloseNeverReachedTheBrokerComesBack) {
  LogIn();
  HoldRb(2);
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(Entry("rb2310"), 2, 3700, 0, 0, 0, 0));
  const int before = OrderRequests();
  TradeEventSink::Command("fault=drop on=OrderInsert");
  Walk("rb2310", 3699, 3698, 3700);
  RunTimer(3);
  ASSERT_EQ(OrderRequests(), before + 1) << "the close was sent once";
  EXPECT_EQ(HeldVolume("rb2310"), 2) << "it never reached the exchange";
  EXPECT_EQ(Covered("rb2310"), std::make_pair(2, 0)) << "the stop is back";
  EXPECT_TRUE(session_->Desk().Book().PendingStops().empty());
  EXPECT_EQ(ReadStopFile(Account("stoporder/rb231021.sto"), 0).size(), 1u) << "and saved";
  EXPECT_EQ(session_->Desk().Book().Entries()[std::size_t(Entry("rb2310"))].stopOrderedVolume, 0);

  // The connection holds now: the stop fires again and closes the position.
  Walk("rb2310", 3698, 3697, 3699);
  RunTimer(3);
  EXPECT_EQ(OrderRequests(), before + 2);
  EXPECT_EQ(HeldVolume("rb2310"), 0);
}

// A condition order fired and moved to the history, its order lost with the
// connection: the condition is active again and fires once more.
TEST_F(StopAndConditionFaultsTest, AConditionWhoseOrderNeverReachedTheBrokerComesBack) {
  ConditionOrder o{};
  autoorder::SetField(o.InstrumentID, "rb2310");
  o.Direction = '1';  // a sell to open: at the bid the stand-in quotes, it fills
  o.OffsetFlag = '0';
  o.HedgeFlag = '1';
  o.TriggerKind = conditiontrigger::kPriceAtOrBelow;
  o.TickCount = 1;
  o.PriceKind = conditionprice::kOpponent;
  o.Volume = 1;
  o.Level = 3700;
  o.CancelAfter = -1;
  ASSERT_EQ(WriteConditionList(Account("DEALLIST.SET"), {o}), ConditionSaveResult::kOk);
  // The kept condition shows the after-login check: confirmed as it stands.
  FillLoginPage();
  session_->LoginClick();
  for (int i = 0; i < 20 && session_->Model().page != 12; ++i) {
    Pump();
    const int page = session_->Model().page;
    if (page == 1 || page == 2 || page == 7 || page == 8) session_->ConfirmClick();
    if (page == 9) session_->Handler().CheckListConfirmed();
  }
  Pump();
  ASSERT_EQ(session_->Model().page, 12);
  ASSERT_TRUE(session_->Model().automationActive);
  auto& conditions = session_->Desk().Automation().Conditions();
  ASSERT_EQ(conditions.Orders().size(), 1u);
  const int before = OrderRequests();
  TradeEventSink::Command("fault=drop on=OrderInsert");
  Walk("rb2310", 3710, 3709, 3711);
  Walk("rb2310", 3699, 3698, 3700);
  RunTimer(3);
  ASSERT_EQ(OrderRequests(), before + 1);
  EXPECT_EQ(HeldVolume("rb2310"), 0);
  ASSERT_EQ(conditions.Orders().size(), 1u) << "the condition is back";
  EXPECT_EQ(conditions.OrdersOnTheirWay(), 0u);
  EXPECT_EQ(ReadConditionList(Account("DEALLIST.SET")).records.size(), 1u) << "and saved";
  EXPECT_NE(TaskPage().find("未到达交易所"), std::string::npos) << TaskPage();

  Walk("rb2310", 3698, 3697, 3699);
  RunTimer(3);
  EXPECT_EQ(OrderRequests(), before + 2);
  EXPECT_TRUE(conditions.Orders().empty());
  EXPECT_EQ(HeldVolume("rb2310"), 1) << "filled this time";
}

// Locked at the limit-down, no bid for three quotes: a sell could not even be
// priced, so nothing is sent, nothing counts as refused and no stop is
// deleted. When bids come back under the stop, the stop-loss fires once.
TEST_F(StopAndConditionFaultsTest, AStopAtALockedLimitWaitsForABidAndFiresOnce) {
  LogIn();
  HoldRb(2);
  const int e = Entry("rb2310");
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(e, 2, 3700, 0, 0, 0, 0));
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(e, 2, 0, 0, 3800, 0, 0));
  const int before = OrderRequests();
  for (int k = 0; k < 3; ++k) {
    Walk("rb2310", 3650, 0, 3650);
    RunTimer(1);
  }
  EXPECT_EQ(OrderRequests(), before) << "nothing could be priced";
  EXPECT_EQ(Covered("rb2310"), std::make_pair(2, 2)) << "every stop stays";
  EXPECT_EQ(TaskPage().find("被拒绝"), std::string::npos) << TaskPage();

  Walk("rb2310", 3660, 3659, 3661);
  RunTimer(3);
  Walk("rb2310", 3660, 3659, 3661);
  RunTimer(1);
  EXPECT_EQ(OrderRequests(), before + 1) << "the stop-loss fired once";
  EXPECT_EQ(HeldVolume("rb2310"), 0);
}

// The exchange cancels a stop's close by itself after it queued, then trades
// one lot of the next and cancels the rest: each time the stop comes back for
// what did not trade, and the third firing closes what is left.
TEST_F(StopAndConditionFaultsTest, TheExchangesOwnCancelsOfAStopsCloseGiveTheUntradedUnitsBack) {
  LogIn();
  HoldRb(2);
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(Entry("rb2310"), 2, 3700, 0, 0, 0, 0));
  struct Step {
    const char* fault;
    double last;
    int held, covered;
  } steps[] = {
      {"fault=exchange-cancel", 3699, 2, 2},
      {"fault=partial-cancel fill=1", 3698, 1, 1},
      {nullptr, 3697, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.fault != nullptr ? step.fault : "no fault");
    if (step.fault != nullptr) TradeEventSink::Command(step.fault);
    Walk("rb2310", step.last, step.last - 1, step.last + 1);
    RunTimer(2);
    EXPECT_EQ(HeldVolume("rb2310"), step.held);
    EXPECT_EQ(Covered("rb2310").first, step.covered);
    EXPECT_TRUE(session_->Desk().Book().PendingStops().empty());
  }
}

// The exchange's limit-down sits above the market, so it cancels every close
// the stop sends (the reason in the order's note): the stop comes back after
// each refusal and fires again at the next quote past it, and after the third
// it is removed and the trader told why. The position stays held.
TEST_F(StopAndConditionFaultsTest, AStopWhoseClosesTheExchangeRefusesAtItsLimitsIsGivenUpAfterThree) {
  LogIn();
  HoldRb(2);
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(Entry("rb2310"), 2, 3700, 0, 0, 0, 0));
  const int before = OrderRequests();
  TradeEventSink::Command("limits=rb2310,5000,6000");
  for (int k = 0; k < 8; ++k) {
    Walk("rb2310", 3699 - k, 3698 - k, 3700 - k);
    RunTimer(1);
    EXPECT_EQ(OrderRequests() - before, std::min(k + 1, kStopRefusalLimit)) << "quote " << k;
  }
  EXPECT_EQ(HeldVolume("rb2310"), 2);
  EXPECT_EQ(Covered("rb2310"), std::make_pair(0, 0)) << "the stop is given up";
  EXPECT_TRUE(session_->Desk().Book().PendingStops().empty());
  EXPECT_NE(TaskPage().find("连续 3 次被拒绝"), std::string::npos) << TaskPage();
  EXPECT_NE(TaskPage().find("超出涨跌停板"), std::string::npos) << TaskPage();
  TradeEventSink::Command("limits=rb2310,");
}

// Pushes the broker sends twice, an order's and a trade's: the books count
// each once, and the stop closes the position once.
TEST_F(StopAndConditionFaultsTest, PushesSentTwiceAreBookedOnce) {
  LogIn();
  const std::size_t trades = session_->Model().trades.size();
  TradeEventSink::Command("fault=twice event=21");
  TradeEventSink::Command("fault=twice event=22");
  HoldRb(2);
  EXPECT_EQ(session_->Model().trades.size(), trades + 1);
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(Entry("rb2310"), 2, 3700, 0, 0, 0, 0));
  TradeEventSink::Command("fault=twice event=21 at=2");
  TradeEventSink::Command("fault=twice event=22");
  Walk("rb2310", 3699, 3698, 3700);
  RunTimer(2);
  EXPECT_EQ(HeldVolume("rb2310"), 0);
  EXPECT_EQ(Entry("rb2310"), -1);
  EXPECT_EQ(session_->Model().trades.size(), trades + 2);
  EXPECT_TRUE(session_->Desk().Book().PendingStops().empty());
}

// A front end that limits its query rate refuses the refresh's later
// queries at once: the books and the stops stay what they were, and the next
// refresh, a while later, brings the lists whole.
TEST_F(StopAndConditionFaultsTest, QueriesRefusedForTheirRateLeaveTheBooksAsTheyWere) {
  LogIn();
  HoldRb(2);
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(Entry("rb2310"), 2, 3700, 0, 0, 0, 0));
  ASSERT_FALSE(session_->Desk().Book().Stops().SavePositionStops(Entry("rb2310"), false));
  const std::size_t orders = session_->Model().orders.size(), trades = session_->Model().trades.size();
  const std::size_t positions = session_->Desk().Book().Entries().size();
  // One query an hour: the refusals do not hang on where a second turns.
  TradeEventSink::Command("fault=rate per=1 window=3600");
  ASSERT_EQ(TraderDll().QueryTradingAccount("", 1), 0);  // the one query of the window
  driver_.Dialogs().AnswerBox(IDOK);
  driver_.Dialogs().AnswerBox(IDOK);
  session_->Handler().RefreshTrades(true);
  session_->Handler().RefreshPositions(true);
  Pump();
  EXPECT_EQ(Count(BoxTexts(), "查询当日成交失败 (-3)"), 1);
  EXPECT_EQ(Count(BoxTexts(), "查询持仓失败 (-3)"), 1);
  EXPECT_EQ(session_->Model().orders.size(), orders);
  EXPECT_EQ(session_->Model().trades.size(), trades) << "the refused trades query emptied nothing";
  EXPECT_EQ(session_->Desk().Book().Entries().size(), positions);
  EXPECT_EQ(HeldVolume("rb2310"), 2);
  EXPECT_EQ(Covered("rb2310"), std::make_pair(2, 0)) << "the stops stay";
  TradeEventSink::Command("fault=");
  session_->Handler().RefreshOrders(true);
  Pump();
  EXPECT_EQ(session_->Model().trades.size(), trades);
  EXPECT_EQ(HeldVolume("rb2310"), 2);
  EXPECT_EQ(Covered("rb2310"), std::make_pair(2, 0));
}

}  // namespace
