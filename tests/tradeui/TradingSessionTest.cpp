// The trading panel against the stand-in broker library: the login page
// driven as a trader drives it, the login sequence's pages, the lock, the
// close, and manual orders with their refusals, kept orders and trade log.
#include "TradingSessionFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace tradeui_testing;

TEST_F(TradingSessionTest, TheLoginPageWalksTheSequenceToTheLoggedInPanel) {
  EXPECT_GT(View().servers->count(), 0);
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "电信、联通用户请分别登录电信、联通站点。");
  pages_.clear();
  LogIn();
  std::vector<int> walked;
  for (int p : pages_) {
    if (p != 0) walked.push_back(p);
  }
  EXPECT_EQ(walked, (std::vector<int>{2, 7, 8, 1, 3, 4, 5, 12}));
  EXPECT_EQ(session_->Model().investorId, "80001");
  EXPECT_GT(View().entry->contract->count(), 5) << "the contract table fills the order panel";
  EXPECT_TRUE(View().entry->isVisible());
  EXPECT_TRUE(View().tree->isVisible());
  EXPECT_EQ(View().entry->price->text().toStdString(), "对手价");
  // The login is remembered for the next login page.
  char saved[32] = {};
  GetPrivateProfileString("SIM", "Account", "", saved, sizeof saved, session_->UserIni().c_str());
  char simpleUi[8] = {};
  GetPrivateProfileString("Script", "SimpleUI", "", simpleUi, sizeof simpleUi, session_->InstallIni().c_str());
  EXPECT_STREQ(simpleUi, "1");
}

TEST_F(TradingSessionTest, AWrongDrawnCodeIsRefusedBeforeAnythingIsSent) {
  FillLoginPage();
  const std::string drawn = View().Drawn().digits;
  View().code->setText(drawn == "0000" ? "1111" : "0000");
  session_->LoginClick();
  Pump();
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "请填入正确的验证码。");
  EXPECT_EQ(session_->Model().page, 0);
  EXPECT_TRUE(session_->Model().investorId.empty());
  EXPECT_TRUE(View().loginButton->isEnabled());
  // An account that cannot name a folder is refused the same way.
  FillLoginPage();
  View().account->setText("../x");
  session_->LoginClick();
  EXPECT_EQ(session_->Model().page, 0);
  EXPECT_FALSE(fs::exists(paths_.dataPrefix + "x"));
  EXPECT_NE(View().Text(TradeText::kStatusLine).find("客户号"), std::string::npos);
}

TEST_F(TradingSessionTest, LockUnlocksWithTheLastPasswordOnlyAndCloseAsksWhenLoggedIn) {
  session_->CloseClick(true);
  EXPECT_TRUE(driver_.Dialogs().Boxes().empty()) << "closing the login page asks nothing";
  LogIn();
  session_->LockClick();
  EXPECT_EQ(session_->Model().page, 0);
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "交易已锁定，请输入交易密码解锁。");
  EXPECT_EQ(View().loginButton->text().toStdString(), "解锁");
  View().password->setText("222222");
  session_->LoginClick();
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "交易密码错误。");
  EXPECT_EQ(session_->Model().page, 0);
  View().password->setText("111111");
  session_->LoginClick();
  EXPECT_EQ(session_->Model().page, 12);
  EXPECT_FALSE(session_->Locked());

  driver_.Dialogs().AnswerBox(IDNO);
  session_->CloseClick(true);
  ASSERT_EQ(driver_.Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].text, "关闭交易系统？  ");
  EXPECT_EQ(session_->Model().page, 12) << "no keeps the login";
  driver_.Dialogs().AnswerBox(IDYES);
  session_->CloseClick(true);
  Pump();
  EXPECT_EQ(session_->Model().page, 0);
  // The log-out wiped the unlock secret: a lock now opens with no password.
  session_->LockClick();
  View().password->setText("111111");
  session_->LoginClick();
  EXPECT_EQ(session_->Model().page, 0);
}

TEST_F(TradingSessionTest, ABuyFilledShowsThePositionAndIsLoggedBeforeAndAfter) {
  LogIn();
  const int positionsBefore = View().lists->parts[0]->count();
  Order("rb2310", "对手价", "1");
  EXPECT_EQ(market_.orderContract, market_.items["rb2310"]) << "the quote handler watches the order contract";
  EXPECT_EQ(View().entry->BuyHint(), "^3721.0");
  EXPECT_EQ(View().entry->SellHint(), "^3719.0");
  // A new quote moves the hints.
  market_.Set("rb2310", 3722, 3721, 3723);
  session_->RefreshOrderPrice(market_.items["rb2310"], market_.LiveQuote(market_.items["rb2310"]));
  EXPECT_EQ(View().entry->BuyHint(), "^3723.0");
  // A quote of another instrument changes nothing.
  market_.Set("cu2309", 1, 1, 1);
  session_->RefreshOrderPrice(market_.items["cu2309"], market_.LiveQuote(market_.items["cu2309"]));
  EXPECT_EQ(View().entry->BuyHint(), "^3723.0");

  driver_.Dialogs().AnswerBox(IDYES);
  EXPECT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  ASSERT_EQ(driver_.Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].text, "rb2310 买入 开仓 1手 价格: 3723.000，投机，确认吗？  ");
  bool shown = false;
  for (int i = 0; i < View().lists->parts[0]->count(); ++i)
    shown |= View().lists->parts[0]->item(i)->text().startsWith("rb2310");
  EXPECT_TRUE(shown) << "the position of the fill is in the positions list";
  EXPECT_GE(View().lists->parts[0]->count(), positionsBefore);
  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3011|rb2310|0|0|1|3723.000|1|手动"), 1);
  EXPECT_EQ(Count(lines, "3012|0|"), 1);
}

TEST_F(TradingSessionTest, RefusalsExplainAndAClosedMarketKeepsTheOrderForTheOpen) {
  LogIn();
  Script("refuse.OrderInsert=7|超过可平仓数量");
  driver_.Dialogs().AnswerBox(IDYES);
  session_->CloseClick(true);  // the script holds from the next login on
  Pump();
  driver_.Dialogs().Clear();
  LogIn();
  Order("cu2309", "68510", "1");
  driver_.Dialogs().AnswerBox(IDYES);  // confirmation
  driver_.Dialogs().AnswerBox(IDOK);   // the refusal
  EXPECT_EQ(session_->PlaceManualOrder(false, '1'), 0);
  auto boxes = BoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("超过可平仓数量"), std::string::npos);
  EXPECT_NE(boxes.back().find("解决方法："), std::string::npos);
  driver_.Dialogs().AnswerBox(IDYES);
  driver_.Dialogs().AnswerBox(IDOK);
  EXPECT_EQ(session_->PlaceManualOrder(false, '0'), 0);
  EXPECT_EQ(BoxTexts().back().find("解决方法："), std::string::npos) << "no advice for an open";
  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3012|1||超过可平仓数量"), 2);
}

TEST_F(TradingSessionTest, AClosedMarketKeepsTheOrderAsAnOpeningTriggerOrder) {
  Script("closed=SHFE");
  LogIn();
  Order("rb2310", "3720", "2");
  const std::size_t before = session_->Model().orders.size();
  driver_.Dialogs().AnswerBox(IDYES);  // confirmation
  driver_.Dialogs().AnswerBox(IDYES);  // keep it for the open
  EXPECT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  const auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("是否将该委托保存，待开盘后自动发出？"), std::string::npos);
  ASSERT_EQ(session_->Model().orders.size(), before + 1);
  const CKaloOrderField* kept = nullptr;
  for (const auto& o : session_->Model().orders) {
    if (std::string(o.OrderRef) == "10000001") kept = &o;
  }
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Status, 'p');
  EXPECT_EQ(kept->Volume, 2);
  EXPECT_EQ(kept->PriceKind, '2');
  EXPECT_TRUE(fs::exists(paths_.dataPrefix + "80001/Pending.dat"));
  EXPECT_EQ(GetPrivateProfileInt("Config", "Pending", 0, session_->PerAccountIni().c_str()), 10000002u);
  EXPECT_EQ(Count(LogLines(), "3008|0|手动|10000001|rb2310|3720.000|0|0|1|2"), 1);
}

TEST_F(TradingSessionTest, TheAutomaticOffsetClosesTodayThenOlderThenOpens) {
  LogIn();
  Order("cu2309", "68490", "5");
  for (int i = 0; i < 3; ++i) driver_.Dialogs().AnswerBox(IDYES);
  session_->Manual().PlaceAutoOffsetOrder(false, session_->Desk().Book().Entries());
  Pump();
  const auto lines = LogLines();
  // cu2309 holds 1 long lot of today and 2 of before.
  EXPECT_EQ(Count(lines, "3011|cu2309|1|3|1|68490.000|1|"), 1);
  EXPECT_EQ(Count(lines, "3011|cu2309|1|1|1|68490.000|2|"), 1);
  EXPECT_EQ(Count(lines, "3011|cu2309|1|0|1|68490.000|2|"), 1);
}

TEST_F(TradingSessionTest, FunctionKeysSwitchTheLoggedInPagesThroughTheGuard) {
  EXPECT_FALSE(session_->FunctionKey(2)) << "not before the login";
  LogIn();
  struct Case {
    int key, page;
  };
  for (const Case& c : {Case{2, 13}, Case{3, 14}, Case{4, 15}, Case{6, 16}, Case{9, 19}, Case{7, 19}, Case{1, 12}}) {
    EXPECT_TRUE(session_->FunctionKey(c.key));
    EXPECT_EQ(session_->Model().page, c.page) << "F" << c.key;
  }
  // Condition orders need their right; the refusal keeps the page.
  market_.rights = 0;
  EXPECT_TRUE(session_->FunctionKey(5));
  EXPECT_EQ(session_->Model().page, 12);
  EXPECT_EQ(BoxTexts().back(), "您没有使用条件单的权限。  ");
  // The tree's own click goes through the same guard.
  View().tree->setCurrentRow(4);
  EXPECT_EQ(session_->Model().page, 12);
  EXPECT_EQ(View().tree->currentRow(), 0);
  View().tree->setCurrentRow(3);
  EXPECT_EQ(session_->Model().page, 15);
}

TEST_F(TradingSessionTest, AnAccountThatWorksFloatingFloatsAtTheEndOfTheLogin) {
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string ini = paths_.dataPrefix + "80001/Consign.ini";
  ASSERT_TRUE(WritePrivateProfileString("Script", "FloatUI", "1", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Config", "ExpressOrder", "1", ini.c_str()));
  LogIn();
  EXPECT_FALSE(View().Docked());
  EXPECT_TRUE(View().tabs->isVisible());
  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3004|1|1|0|1|0|0|0|0|0|1|0|0|5|1|0|0|2|0|0|5|1|0|1|1|0|0|5|1|0|1|0|0|0|0|"), 1);
}

TEST_F(TradingSessionTest, SplitterDragsKeepThePositionsShare) {
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string ini = paths_.dataPrefix + "80001/Consign.ini";
  ASSERT_TRUE(WritePrivateProfileString("UI", "Left", "1", ini.c_str()));
  LogIn();
  ListsArea& lists = *View().lists;
  const int area = lists.width();
  ASSERT_GT(area, 500);
  // Side by side, positions first: a drag to 40% keeps the smallest share.
  lists.SplitterDragged(area * 4 / 10 - lists.parts[0]->width());
  EXPECT_EQ(session_->Options().pPercentWidth, 465000);
  // To 70%: stored as is, and the next layout gives the first part the
  // complement, raised to 460 pixels.
  lists.SplitterDragged(area * 7 / 10 - lists.parts[0]->width());
  EXPECT_NEAR(session_->Options().pPercentWidth, 700000, 2000);
  EXPECT_EQ(lists.parts[0]->width(), std::max(460, area - area * session_->Options().pPercentWidth / 1000000 - 3));
}

TEST_F(TradingSessionTest, PanelFloatsAndDocksKeepingItsRectangle) {
  LogIn();
  EXPECT_TRUE(View().Docked());
  EXPECT_GT(session_->DockedHeight(), 0);
  session_->FloatClick(true);
  EXPECT_FALSE(View().Docked());
  EXPECT_EQ(session_->DockedHeight(), 0);
  EXPECT_EQ(View().width(), 800) << "no stored rectangle: the centred default";
  EXPECT_TRUE(View().tabs->isVisible());
  EXPECT_FALSE(View().tree->isVisible());
  View().setGeometry(40, 50, 600, 400);
  session_->FloatClick(true);
  EXPECT_TRUE(View().Docked());
  char pos[64] = {};
  GetPrivateProfileString("UI", "FloatPos", "", pos, sizeof pos, session_->PerAccountIni().c_str());
  EXPECT_STREQ(pos, "40,50,600,400");
  EXPECT_EQ(GetPrivateProfileInt("Script", "FloatUI", 9, session_->PerAccountIni().c_str()), 0u);
  // The docked height is kept for the next start, never below the minimum.
  EXPECT_EQ(GetPrivateProfileInt("UI", "WndHeight", 0, session_->UserIni().c_str()), 218u);
  ASSERT_TRUE(WritePrivateProfileString("UI", "WndHeight", "300", session_->UserIni().c_str()));
  TradingSession next(frameWidget_.get(), window_.Handle(), market_, paths_);
  next.Create();
  next.ToggleTradingPanel();
  EXPECT_EQ(next.DockedHeight(), 300);
}

}  // namespace
