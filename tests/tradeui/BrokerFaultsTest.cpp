// The trading panel against a broker that drops and restores the connection,
// pushes fills while a list is asked for, and loses pushes: the books and
// lists stay what the broker holds.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include "TradingSessionFixture.h"
#include "trade/TradeEventSink.h"

namespace {

using namespace tradeui_testing;

class BrokerFaultsTest : public TradingSessionTest {
 protected:
  // Volume by "contract direction kind" in the position book; a second entry
  // of one position shows as a doubled count.
  std::map<std::string, std::pair<int, int>> Book() {
    std::map<std::string, std::pair<int, int>> out;
    for (const auto& e : session_->Desk().Book().Entries()) {
      auto& [entries, volume] = out[std::string(e.contract) + " " + e.direction + " " + std::to_string(e.kind)];
      ++entries;
      volume += e.volume;
    }
    return out;
  }
  // Requests of the entry in the library's request log.
  int Requests(const std::string& entry) {
    std::ifstream in(requests_);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line == entry || line.rfind(entry + " ", 0) == 0;
    return n;
  }
  // The contracts of the positions list's rows, in order.
  std::vector<std::string> ListedPositions() {
    std::vector<std::string> rows;
    auto* list = View().lists->positions->list;
    for (int i = 0; i < list->RowCount(); ++i) rows.push_back(list->CellText(i, 0));
    return rows;
  }
  // Automatic stops of cu2309 for buys: a stop-loss `ticks` ticks under the fill.
  void AutomaticStops(int ticks) {
    for (auto& c : session_->Model().contracts) {
      if (std::string(c.InstrumentID) != "cu2309") continue;
      c.StopLossTicks[0] = ticks;
      tick_ = c.PriceTick;
    }
    ASSERT_GT(tick_, 0);
  }
  // Units of the long position's stop-losses at the price.
  int StopUnits(const std::string& contract, double price) {
    for (const auto& e : session_->Desk().Book().Entries()) {
      if (std::string(e.contract) != contract || e.direction != '2' || e.stops == nullptr) continue;
      int units = 0;
      for (const StopNode& n : e.stops->Nodes())
        if (std::abs(n.order.stopPrice - price) < 1e-6) units += n.order.volume;
      return units;
    }
    return 0;
  }
  std::string requests_ = folder_.path("requests.log");
  double tick_ = 0;
};

TEST_F(BrokerFaultsTest, PositionsAreBookedOnceAcrossReconnectsThatOverlapARefresh) {
  LogIn();
  const auto before = Book();
  const auto listed = ListedPositions();
  ASSERT_FALSE(before.empty());
  for (const auto& [key, counts] : before) ASSERT_EQ(counts.first, 1) << key;
  // Two drops and reconnects handled in one go: the second comes while the
  // refresh of the first is on its way.
  for (const char* c : {"drop", "reconnect", "drop", "reconnect"}) TradeEventSink::Command(c);
  Pump();
  EXPECT_EQ(Book(), before);
  EXPECT_EQ(ListedPositions(), listed);
  EXPECT_FALSE(session_->Model().refreshMark) << "the refreshes came to an end";
}

// Two position lists asked for before either arrived: each replaces the
// book. A refresh whose answer was lost with the connection starts again
// after its time-out instead of holding every later refresh back.
TEST_F(BrokerFaultsTest, EachPositionListReplacesTheBookAndALostRefreshStartsAgain) {
  Script("request_log=" + requests_);
  LogIn();
  const auto before = Book();
  session_->Handler().RefreshPositions(true);
  session_->Handler().RefreshPositions(true);
  Pump();
  EXPECT_EQ(Book(), before);

  TradeEventSink::Command("fault=drop on=QueryTrade");
  session_->Handler().RefreshOrders(true);
  Pump();
  ASSERT_TRUE(session_->Model().refreshMark) << "the trades list was lost with the connection";
  const int positions = Requests("QueryInvestorPosition");
  driver_.RunFor(16000);
  session_->TradePeriodicWork();
  Pump();
  EXPECT_FALSE(session_->Model().refreshMark);
  EXPECT_EQ(Requests("QueryInvestorPosition"), positions + 1);
  EXPECT_EQ(Book(), before);
}

TEST_F(BrokerFaultsTest, AFillPushedWhileThePositionListArrivesIsBookedOnceAndGetsItsStop) {
  Script("request_log=" + requests_);
  LogIn();
  AutomaticStops(10);
  auto before = Book();
  // A buy of 2 cu2309 resting under the market.
  Order("cu2309", "68000", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  EXPECT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  EXPECT_EQ(Book(), before);
  // It fills as the positions are asked for again: its trade arrives before
  // the list, which already holds it.
  TradeEventSink::Command("fault=fill-during QueryInvestorPosition");
  const int asked = Requests("QueryInvestorPosition");
  session_->Handler().RefreshPositions(true);
  Pump();
  // The list may predate the fill: the positions are asked for once more.
  EXPECT_EQ(Requests("QueryInvestorPosition"), asked + 2);
  const auto after = Book();
  int volume = 0;
  for (const auto& [key, counts] : after) {
    EXPECT_EQ(counts.first, 1) << key;
    if (key.rfind("cu2309 2", 0) == 0) volume += counts.second;
  }
  int held = 0;
  for (const auto& [key, counts] : before)
    if (key.rfind("cu2309 2", 0) == 0) held += counts.second;
  EXPECT_EQ(volume, held + 2);
  // The opened units get the contract's automatic stop all the same.
  EXPECT_EQ(StopUnits("cu2309", 68000 - 10 * tick_), 2);
}

// A fill made after the broker took the position list, pushed before the
// list ends: the list does not hold it, so the positions are asked for again.
TEST_F(BrokerFaultsTest, FillsMadeAfterThePositionListWasTakenAreNotLost) {
  Script("request_log=" + requests_);
  LogIn();
  ASSERT_EQ(Book()["cu2309 2 1"].second, 2);
  ASSERT_EQ(Book()["cu2309 2 2"].second, 1);
  struct Step {
    const char* price;
    const char* volume;
    bool buy;
    char offset;
    int yesterday, today;
  } steps[] = {{"68510", "2", true, '0', 2, 3}, {"68490", "1", false, '1', 1, 3}};
  for (const Step& s : steps) {
    Order("cu2309", s.price, s.volume);
    const int asked = Requests("QueryInvestorPosition");
    // Three records, then the end of the list arrives late.
    TradeEventSink::Command("fault=delay event=11 at=4 ms=300");
    session_->Handler().RefreshPositions(true);
    driver_.Dialogs().AnswerBox(IDYES);
    ASSERT_EQ(session_->PlaceManualOrder(s.buy, s.offset), 1);
    Pump();
    auto book = Book();
    EXPECT_EQ(book["cu2309 2 1"].second, s.yesterday) << s.price;
    EXPECT_EQ(book["cu2309 2 2"].second, s.today) << s.price;
    EXPECT_EQ(Requests("QueryInvestorPosition"), asked + 2);
  }
}

// A position query refused at once, or answered with an error, leaves the
// book and its stops in place, fills go on being booked, and the positions
// are asked for again.
TEST_F(BrokerFaultsTest, ARefusedOrFailedPositionListKeepsTheBookAndIsAskedAgain) {
  Script("request_log=" + requests_);
  LogIn();
  AutomaticStops(10);
  int today = Book()["cu2309 2 2"].second;
  for (const char* fault : {"refuse.QueryInvestorPosition=7", "fail.QueryInvestorPosition=查询过于频繁"}) {
    SCOPED_TRACE(fault);
    const int stops = StopUnits("cu2309", 68510 - 10 * tick_);
    const auto before = Book();
    TradeEventSink::Command(fault);
    driver_.Dialogs().AnswerBox(IDOK);
    session_->Handler().RefreshPositions(true);
    Pump();
    EXPECT_EQ(Book(), before);
    EXPECT_EQ(StopUnits("cu2309", 68510 - 10 * tick_), stops);
    // A fill after the failure: booked, with its stop.
    Order("cu2309", "68510", "1");
    driver_.Dialogs().AnswerBox(IDYES);
    ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
    Pump();
    EXPECT_EQ(Book()["cu2309 2 2"].second, ++today);
    EXPECT_EQ(StopUnits("cu2309", 68510 - 10 * tick_), stops + 1);
    // Asked again a little later, quietly, and the list comes.
    std::string cleared(fault);
    TradeEventSink::Command(cleared.substr(0, cleared.find('=') + 1).c_str());
    const int asked = Requests("QueryInvestorPosition");
    const std::size_t boxes = driver_.Dialogs().Boxes().size();
    driver_.RunFor(3500);
    session_->TradePeriodicWork();
    Pump();
    EXPECT_EQ(Requests("QueryInvestorPosition"), asked + 1);
    EXPECT_EQ(Book()["cu2309 2 2"].second, today);
    EXPECT_EQ(StopUnits("cu2309", 68510 - 10 * tick_), stops + 1);
    EXPECT_EQ(driver_.Dialogs().Boxes().size(), boxes);
    driver_.RunFor(60000);
    session_->TradePeriodicWork();
    Pump();
    EXPECT_EQ(Requests("QueryInvestorPosition"), asked + 1) << "owed no more";
  }
}

// A single-position reply that never fits the book is not asked for the
// whole session.
TEST_F(BrokerFaultsTest, AFlaggedPositionWhoseReplyNeverFitsIsAskedAFewTimesOnly) {
  Script("request_log=" + requests_);
  LogIn();
  auto& entries = session_->Desk().Book().Entries();
  ASSERT_FALSE(entries.empty());
  entries[0].refreshFlag = 1;
  entries[0].volume += 1;  // a fill the book took that the broker does not hold
  for (int i = 0; i < 30; ++i) {
    driver_.RunFor(1000);
    session_->TradePeriodicWork();
    Pump();
  }
  EXPECT_EQ(Requests("QuerySinglePosition"), 3);
  EXPECT_EQ(entries[0].refreshFlag, 0);
}

// An openable-volume query lost with the connection: the note does not go
// on waiting for an answer that never comes.
TEST_F(BrokerFaultsTest, AnOpenableVolumeQueryLostInADropLeavesNoWaitingNote) {
  LogIn();
  TradeEventSink::Command("fault=drop on=QueryMaxOrderVolume");
  Order("cu2309", "68510", "1");
  EXPECT_EQ(View().entry->note->text().toStdString(), "");
}

// Locked, the session goes on behind the login page the lock shows: a
// reconnect refreshes, a late statement answer opens no page, a refused query
// of a refresh logs nothing out, and the server's re-login request is followed
// with the panel still locked.
TEST_F(BrokerFaultsTest, ALockedPanelStaysLoggedInForTheBroker) {
  Script("request_log=" + requests_);
  LogIn();
  session_->LockClick();
  ASSERT_EQ(View().Page(), 0);
  const int orders = Requests("QueryOrder"), positions = Requests("QueryInvestorPosition");
  for (const char* c : {"drop", "reconnect"}) TradeEventSink::Command(c);
  Pump();
  EXPECT_EQ(Requests("QueryOrder"), orders + 1);
  EXPECT_EQ(Requests("QueryInvestorPosition"), positions + 1);

  pages_.clear();
  const std::size_t contracts = session_->Model().contracts.size();
  ASSERT_EQ(TraderDll().QuerySettlementInfo("", 1, 0), 0);
  Pump();
  for (int page : pages_) EXPECT_EQ(page, 0) << "a page shown over the lock";
  EXPECT_EQ(session_->Model().contracts.size(), contracts);

  TradeEventSink::Command("refuse.QueryTrade=7");
  driver_.Dialogs().AnswerBox(IDOK);
  session_->Handler().RefreshOrders(true);
  Pump();
  TradeEventSink::Command("refuse.QueryTrade=");
  EXPECT_TRUE(session_->Locked());
  EXPECT_EQ(TraderDll().QueryOrder(0), 0) << "still logged in at the library";
  Pump();

  TradeEventSink::Command("relogin");
  Pump();
  EXPECT_EQ(Count(LogLines(), "3016|0|"), 1);
  EXPECT_EQ(session_->Model().page, 12) << "logged in again";
  EXPECT_TRUE(session_->Locked());
  EXPECT_EQ(View().Page(), 0);
  EXPECT_EQ(View().loginButton->text().toStdString(), "解锁");
}

}  // namespace
