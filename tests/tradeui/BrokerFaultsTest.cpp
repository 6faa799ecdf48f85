// The trading panel against a broker that drops and restores the connection,
// pushes fills while a list is asked for, and loses pushes: the books and
// lists stay what the broker holds.
#include <gtest/gtest.h>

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
  std::string requests_ = folder_.path("requests.log");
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

TEST_F(BrokerFaultsTest, AFillPushedWhileThePositionListArrivesIsBookedOnce) {
  LogIn();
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
  session_->Handler().RefreshPositions(true);
  Pump();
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
