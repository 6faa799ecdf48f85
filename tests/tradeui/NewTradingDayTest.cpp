// The broker moves on to the next trading day while the trader stays logged
// in: what the login sets up for one trading day (the day's condition orders,
// the task notes and insert times, the day's trade log file) moves on with it,
// as the next login would have it.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "TradingSessionFixture.h"
#include "market/MarketTestEnv.h"
#include "trade/AutoOrderText.h"
#include "trade/ConditionOrderFile.h"
#include "trade/PositionStops.h"

namespace {

using namespace tradeui_testing;

class NewTradingDayTest : public TradingSessionTest {
 protected:
  void SetUp() override {
    fixtures::MarketDesc futures;
    futures.type = kMarketFutures;
    futures.folder = "f";
    ASSERT_TRUE(env_.Build({futures}, {}));
    platform::SetDialogHost(&driver_.Dialogs());
    TradingSessionTest::SetUp();
    fs::create_directories(Account(""));
    WritePrivateProfileString("Script", "StopTrigger", "1", Account("Consign.ini").c_str());
    Script("request_log=" + requests_);
  }
  std::string Account(const std::string& name) { return paths_.dataPrefix + "80001/" + name; }
  // Logs in, confirming the after-login check page when kept orders show it.
  void LogInAndConfirm() {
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
  }
  // The broker's day moves on; the main timer notices it.
  void NextDay() {
    ASSERT_EQ(session_->Model().tradingDay, "20230901");
    TradeEventSink::Command("fault=next-day");
    driver_.RunFor(1000);
    session_->TradePeriodicWork();
    Pump();
    ASSERT_EQ(session_->Model().tradingDay, "20230904") << "the next weekday after Friday 1 September";
  }
  // The lines "code|text" (UTF-8) of one day's trade log file.
  std::vector<std::string> DayLog(const char* day) {
    std::vector<std::string> lines;
    std::ifstream in(Account(std::string("tradelog/") + day + ".phl"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(platform::GbkToUtf8(line.substr(line.find('|') + 1)));
    return lines;
  }
  // A quote of the fake market handed to the automation as the frame hands it.
  void Walk(const char* code, double last, double bid, double ask) {
    market_.Set(code, last, bid, ask);
    const std::uint32_t item = market_.items[code];
    session_->Desk().CheckStopsOnTick(item, *market_.LiveQuote(item));
    Pump();
  }
  int HeldVolume(const char* code) {
    int v = 0;
    for (const auto& e : session_->Desk().Book().Entries()) v += std::string(e.contract) == code ? e.volume : 0;
    return v;
  }
  int Entry(const char* code) {
    const auto& entries = session_->Desk().Book().Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (std::string(entries[i].contract) == code && entries[i].volume > 0) return static_cast<int>(i);
    return -1;
  }
  // The order requests that reached the library, from its request log.
  int OrderRequests() {
    std::ifstream in(requests_);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("OrderInsert ", 0) == 0;
    return n;
  }
  void RunTimer(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      driver_.RunFor(1000);
      session_->TradePeriodicWork();
      Pump();
    }
  }
  static ConditionOrder Condition(const char* contract, double level, std::int32_t validDate) {
    ConditionOrder o{};
    autoorder::SetField(o.InstrumentID, contract);
    o.Direction = '0';
    o.OffsetFlag = '0';
    o.HedgeFlag = '1';
    o.TriggerKind = conditiontrigger::kPriceAtOrAbove;
    o.TickCount = 1;
    o.PriceKind = conditionprice::kOpponent;
    o.Volume = 1;
    o.Level = level;
    o.CancelAfter = -1;
    o.ValidDate = validDate;
    return o;
  }

  MarketTestEnv env_;
  std::string requests_ = folder_.path("requests.log");
};

// A condition order valid for its day only ends when the day moves on under
// the session, as the next login's load would drop it; a permanent one stays.
// The list file and the new day's log say so.
TEST_F(NewTradingDayTest, ADayConditionOrderEndsWithItsTradingDay) {
  ASSERT_EQ(
      WriteConditionList(Account("DEALLIST.SET"), {Condition("rb2310", 3900, 20230901), Condition("cu2309", 69900, 0)}),
      ConditionSaveResult::kOk);
  LogInAndConfirm();
  auto& conditions = session_->Desk().Automation().Conditions();
  ASSERT_EQ(conditions.Orders().size(), 2u);

  NextDay();
  ASSERT_EQ(conditions.Orders().size(), 1u) << "the day order outlived its day";
  EXPECT_EQ(std::string(conditions.Orders()[0].InstrumentID), "cu2309");
  const ConditionListFile file = ReadConditionList(Account("DEALLIST.SET"));
  ASSERT_EQ(file.records.size(), 1u);
  EXPECT_EQ(std::string(file.records[0].InstrumentID), "cu2309");
  // The saved list's snapshot goes to the new day's log.
  const auto lines = DayLog("20230904");
  EXPECT_EQ(Count(lines, "3007|cu2309|"), 1);
  EXPECT_EQ(Count(lines, "3007|rb2310|"), 0);

  // A relogin on the new day finds what the session holds.
  session_->Handler().LogOut();
  Pump();
  LogInAndConfirm();
  EXPECT_EQ(conditions.Orders().size(), 1u);
}

// A condition fired on the old day whose order the library took, its pushes
// lost: the new day's order list cannot show an old day's order, so its
// absence there neither brings the condition back to fire a second time nor
// fails its task as an order that never reached the exchange.
TEST_F(NewTradingDayTest, AConditionFiredOnTheOldDayDoesNotComeBackOnTheNew) {
  ConditionOrder o = Condition("rb2310", 3700, 0);
  o.Direction = '1';  // a sell to open at or under 3700: it fills at the bid
  o.TriggerKind = conditiontrigger::kPriceAtOrBelow;
  o.CancelAfter = 30;  // its task waits for the fill
  ASSERT_EQ(WriteConditionList(Account("DEALLIST.SET"), {o}), ConditionSaveResult::kOk);
  LogInAndConfirm();
  ASSERT_TRUE(session_->Model().automationActive);
  auto& conditions = session_->Desk().Automation().Conditions();
  ASSERT_EQ(conditions.Orders().size(), 1u);
  TradeEventSink::Command("fault=lose event=21 count=10");
  TradeEventSink::Command("fault=lose event=22 count=10");
  Walk("rb2310", 3699, 3698, 3700);
  ASSERT_TRUE(conditions.Orders().empty()) << "it fired";

  NextDay();
  for (int i = 0; i < 3; ++i) {
    driver_.RunFor(1000);
    session_->TradePeriodicWork();
    Pump();
  }
  EXPECT_TRUE(conditions.Orders().empty()) << "the condition came back on the new day";
  EXPECT_EQ(conditions.OrdersOnTheirWay(), 0u);
  EXPECT_TRUE(ReadConditionList(Account("DEALLIST.SET")).records.empty());
  EXPECT_EQ(session_->Desk().Automation().Tasks().GetCount(), 0) << "it waits for an order no list will show";
  // Neither lost nor failed to cancel: the old day's order is past both.
  const std::string page = View().notice->toPlainText().toStdString();
  EXPECT_EQ(page.find("未到达交易所"), std::string::npos) << page;
  EXPECT_EQ(page.find("无法完成"), std::string::npos) << page;
}

// A stop fired on the old day closes its unit, the close's pushes lost: the
// new day's order list cannot show the old day's close, so the stop does not
// come back to close a second unit.
TEST_F(NewTradingDayTest, AStopFiredOnTheOldDayDoesNotComeBackOnTheNew) {
  LogIn();
  Order("rb2310", "对手价", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  ASSERT_EQ(HeldVolume("rb2310"), 2);
  auto& book = session_->Desk().Book();
  ASSERT_TRUE(book.Stops().AddPositionStop(Entry("rb2310"), 1, 3700, 0, 0, 0, 0));
  ASSERT_FALSE(book.Stops().SavePositionStops(Entry("rb2310"), false));
  const int before = OrderRequests();
  TradeEventSink::Command("fault=lose event=21 count=10");
  TradeEventSink::Command("fault=lose event=22 count=10");
  Walk("rb2310", 3699, 3698, 3700);
  ASSERT_EQ(OrderRequests(), before + 1) << "the stop fired";

  NextDay();
  RunTimer(3);
  EXPECT_EQ(HeldVolume("rb2310"), 1) << "the new day's positions hold the close";
  Walk("rb2310", 3698, 3697, 3699);
  RunTimer(3);
  EXPECT_EQ(OrderRequests(), before + 1) << "the stop came back and closed a second unit";
  EXPECT_EQ(HeldVolume("rb2310"), 1);
  EXPECT_EQ(View().notice->toPlainText().toStdString().find("未到达交易所"), std::string::npos)
      << View().notice->toPlainText().toStdString();
}

// Insert times and the task notes of opening orders live for one trading day:
// a day change under the session starts both files afresh, as a login does.
TEST_F(NewTradingDayTest, TheDaysInsertTimesAndTaskNotesStartAfreshOnANewDay) {
  LogIn();
  const std::string times = Account("ordrtime.ini"), notes = Account("scriptorder.ini");
  WritePrivateProfileString("Insert", "7", "09:01:02", times.c_str());
  WritePrivateProfileString("Order", "7", "3600.000,0.000,0.000", notes.c_str());

  NextDay();
  for (const std::string& path : {times, notes}) {
    char value[32] = {};
    GetPrivateProfileString("General", "Date", "", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "20230904") << path;
  }
  char value[32] = {};
  GetPrivateProfileString("Insert", "7", "", value, sizeof value, times.c_str());
  EXPECT_STREQ(value, "") << "an old day's insert time would go to the new day's order 7";
  GetPrivateProfileString("Order", "7", "", value, sizeof value, notes.c_str());
  EXPECT_STREQ(value, "") << "an old day's stop note would go to the new day's order 7";
}

// The events after a day change go to the new day's log file, and the logs
// that are now more than 30 days old go as at a login on that day.
TEST_F(NewTradingDayTest, TheEventsOfTheNewDayGoToItsLogFile) {
  fs::create_directories(Account("tradelog"));
  std::ofstream(Account("tradelog/20230804.phl")) << "old\n";  // 28 days before the login's day
  std::ofstream(Account("tradelog/20230805.phl")) << "old\n";
  LogIn();
  ASSERT_TRUE(fs::exists(Account("tradelog/20230804.phl")));
  const auto before = DayLog("20230901");

  NextDay();
  Order("cu2309", "68000", "1");
  driver_.Dialogs().AnswerBox(IDYES);
  EXPECT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  session_->Handler().Log().CloseTradeLog();
  EXPECT_EQ(Count(DayLog("20230904"), "3011|cu2309|"), 1) << "the order is the new day's event";
  EXPECT_EQ(Count(DayLog("20230901"), "3011|"), Count(before, "3011|"));
  EXPECT_FALSE(fs::exists(Account("tradelog/20230804.phl"))) << "31 days before the new day";
  EXPECT_TRUE(fs::exists(Account("tradelog/20230805.phl")));
}

// The new day's file cannot be opened: the trader is told as at a login, and
// the events go on to the old day's file rather than nowhere.
TEST_F(NewTradingDayTest, ANewDaysLogThatCannotBeOpenedLeavesTheOldOneWritten) {
  fs::create_directories(Account("tradelog/20230904.phl"));  // a folder where the file would be
  LogIn();
  NextDay();
  bool told = false;
  for (const auto& text : BoxTexts()) told = told || text.rfind("无法创建日志，", 0) == 0;
  EXPECT_TRUE(told);
  Order("cu2309", "68000", "1");
  driver_.Dialogs().AnswerBox(IDYES);
  EXPECT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  session_->Handler().Log().CloseTradeLog();
  EXPECT_EQ(Count(DayLog("20230901"), "3011|cu2309|"), 1);
}

}  // namespace
