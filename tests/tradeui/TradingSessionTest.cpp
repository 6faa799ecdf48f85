// The trading panel against the stand-in broker library: the login page
// driven as a trader drives it, the login sequence's pages, the lock, the
// close, and manual orders with their refusals, kept orders and trade log.
#include "TradingSessionFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTextBrowser>

#include "controls/XPTabControl.h"
#include "controls/XPTreeView.h"
#include "tradeui/MarginCentreForm.h"
#include "tradeui/TradePanelPages.h"

namespace {

using namespace tradeui_testing;

// The margin centre's form among the program's windows (none: null).
MarginCentreForm* OpenMarginForm() {
  MarginCentreForm* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<MarginCentreForm*>(w)) {
      EXPECT_EQ(found, nullptr) << "one form at a time";
      found = form;
    }
  return found;
}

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

// The margin centre's form, asked for at the day's first login, opens beside
// the panel: the login goes on to the end without it being closed. Without a
// configured address it sends nothing, says so once and closes by its button.
TEST_F(TradingSessionTest, TheMarginCentreFormIsModalAndReachesOutNowhereWithoutAnAddress) {
  bool shown = false;
  driver_.Dialogs().AnswerDialog("TQueryCFMMCForm", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    shown = true;
    auto* form = dynamic_cast<MarginCentreForm*>(static_cast<QDialog*>(call.dialog));
    ASSERT_NE(form, nullptr);
    form->show();
    EXPECT_TRUE(form->Finished());
    EXPECT_EQ(form->Browser()->toPlainText().toStdString(), "未设置保证金监控中心的地址，无法查询。");
    EXPECT_EQ(form->CloseButton()->text().toStdString(), "关闭");
    form->CloseButton()->click();
  });
  LogIn();
  EXPECT_TRUE(shown);
  EXPECT_EQ(OpenMarginForm(), nullptr) << "freed once closed";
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
  EXPECT_EQ(View().Page(), 0) << "the lock shows the login page";
  EXPECT_EQ(session_->Model().page, 12) << "over the session, which goes on";
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "交易已锁定，请输入交易密码解锁。");
  EXPECT_EQ(View().loginButton->text().toStdString(), "解锁");
  View().password->setText("222222");
  session_->LoginClick();
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "交易密码错误。");
  EXPECT_EQ(View().Page(), 0);
  EXPECT_TRUE(session_->Locked());
  View().password->setText("111111");
  session_->LoginClick();
  EXPECT_EQ(session_->Model().page, 12);
  EXPECT_EQ(View().Page(), 12);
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
  const int positionsBefore = View().lists->positions->list->RowCount();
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
  for (int i = 0; i < View().lists->positions->list->RowCount(); ++i)
    shown |= View().lists->positions->list->CellText(i, 0) == "rb2310";
  EXPECT_TRUE(shown) << "the position of the fill is in the positions list";
  EXPECT_GE(View().lists->positions->list->RowCount(), positionsBefore);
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
  View().entry->autoOffset->setChecked(true);
  session_->StdOrder(false);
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
  View().SelectTreeRow(4);
  EXPECT_EQ(session_->Model().page, 12);
  EXPECT_EQ(View().TreeRow(), 0);
  View().SelectTreeRow(3);
  EXPECT_EQ(session_->Model().page, 15);
}

// The page tree and the tab strip are the control set's: a pick in the tree
// and a click on a tab switch the page through the guard, and a refused
// change keeps both the page and the selection.
TEST_F(TradingSessionTest, ThePageTreeAndTheTabStripSwitchPagesByTheMouse) {
  LogIn();
  auto* tree = dynamic_cast<controls::TXPTreeView*>(View().findChild<QWidget*>("XPTreeView1"));
  auto* tabs = dynamic_cast<controls::TXPTabControl*>(View().findChild<QWidget*>("XPTabControl1"));
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(tabs, nullptr);
  const char* items[] = {"交易", "当日委托", "当日成交",   "持仓",     "条件单",
                         "查询", "参数设置", "帮助及说明", "银期转帐", "交易统计"};
  ASSERT_EQ(tree->topLevelItemCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tree->topLevelItem(i)->text(0).toStdString(), items[i]);
  const char* captions[] = {"F1 交易", "F2 当日委托", "F3 当日成交",   "F4 持仓",    "F5 条件单",
                            "F6 查询", "F8 参数设置", "F9 帮助及说明", "￥ 银期转帐"};
  ASSERT_EQ(tabs->count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(tabs->tabText(i).toStdString(), captions[i]);
  auto click = [&](HWND window, QPoint at) {
    driver_.Mouse(WM_LBUTTONDOWN, window, at.x(), at.y());
    driver_.Mouse(WM_LBUTTONUP, window, at.x(), at.y());
    driver_.ProcessPending();
  };
  auto pick = [&](int row) {
    const QRect r = tree->visualItemRect(tree->topLevelItem(row));
    click(tree->Handle(), tree->viewport()->mapTo(tree, r.center()));
  };
  auto press = [&](int tab) {
    const RECT r = tabs->TabRect(tab);
    click(tabs->Handle(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  };
  // Docked: the tree.
  EXPECT_EQ(View().TreeRow(), 0);
  pick(3);
  EXPECT_EQ(session_->Model().page, 15);
  EXPECT_EQ(View().TreeRow(), 3);
  // A function key pressed in the tree picks the page as a click does.
  EXPECT_TRUE(session_->OrderPanelKey(tree, Qt::Key_F3, false));
  EXPECT_EQ(session_->Model().page, 14);
  EXPECT_EQ(View().TreeRow(), 2);
  pick(3);
  market_.rights = 0;
  pick(4);
  EXPECT_EQ(session_->Model().page, 15) << "no right to condition orders";
  EXPECT_EQ(View().TreeRow(), 3);
  EXPECT_EQ(BoxTexts().back(), "您没有使用条件单的权限。  ");
  // Floating: the tabs.
  session_->FloatClick(true);
  ASSERT_TRUE(tabs->isVisible());
  EXPECT_EQ(tabs->currentIndex(), 3);
  for (int i = 0; i < 9; ++i) {
    // Every caption fits its tab (drawn 5 in from its left), every tab lies on the strip.
    const RECT r = tabs->TabRect(i);
    EXPECT_LE(tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 5, r.right - r.left) << i;
    EXPECT_LE(r.right, tabs->width()) << i;
  }
  press(1);
  EXPECT_EQ(session_->Model().page, 13);
  EXPECT_EQ(tabs->TabClicking(), 1);
  const std::size_t boxes = BoxTexts().size();
  press(4);
  EXPECT_EQ(session_->Model().page, 13);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(BoxTexts().size(), boxes + 1);
  press(2);
  EXPECT_EQ(session_->Model().page, 14);
  EXPECT_EQ(View().TreeRow(), 2) << "the tree follows the page";
  EXPECT_TRUE(session_->OrderPanelKey(tabs, Qt::Key_F1, false));
  EXPECT_EQ(session_->Model().page, 12);
  EXPECT_EQ(tabs->currentIndex(), 0);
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

// The layout kept when the panel is hidden or the program ends: the
// floating rectangle while it floats, the docked height (also for the next
// account) while docked.
TEST_F(TradingSessionTest, HidingThePanelOrEndingTheProgramKeepsItsPlace) {
  struct Case {
    const char* how;
    bool floating;
  } cases[] = {{"hidden", true}, {"program ended", true}, {"hidden", false}, {"program ended", false}};
  LogIn();
  for (const Case& c : cases) {
    const std::string ini = session_->PerAccountIni();
    WritePrivateProfileString("UI", "FloatPos", "0,0,0,0", ini.c_str());
    WritePrivateProfileString("UI", "WndHeight", "218", ini.c_str());
    WritePrivateProfileString("UI", "WndHeight", "218", session_->UserIni().c_str());
    if (c.floating) {
      session_->FloatClick(true);
      ASSERT_FALSE(View().Docked());
      View().setGeometry(40, 50, 600, 400);
    } else {
      session_->SetDockedHeight(260);
      ASSERT_GE(session_->DockedHeight(), 260) << c.how;  // the banner comes on top
    }
    if (std::string(c.how) == "hidden")
      session_->ToggleTradingPanel();
    else
      session_->StoreLayoutAtExit(session_->Model().investorId);
    char pos[64] = {};
    GetPrivateProfileString("UI", "FloatPos", "", pos, sizeof pos, ini.c_str());
    if (c.floating) {
      EXPECT_STREQ(pos, "40,50,600,400") << c.how;
    } else {
      EXPECT_EQ(GetPrivateProfileInt("UI", "WndHeight", 0, ini.c_str()), 260u) << c.how;
      EXPECT_EQ(GetPrivateProfileInt("UI", "WndHeight", 0, session_->UserIni().c_str()), 260u) << c.how;
    }
    if (c.floating) session_->FloatClick(true);
    if (std::string(c.how) == "hidden") session_->ToggleTradingPanel();
  }
}

// Dragging a floating panel's left or top edge past the minimum size stops
// that edge; the opposite edge never moves. The right and bottom edges stop
// the same way from their side.
TEST_F(TradingSessionTest, AnEdgeDraggedPastTheMinimumLeavesTheOppositeEdge) {
  LogIn();
  session_->FloatClick(true);
  ASSERT_FALSE(View().Docked());
  struct Drag {
    const char* edge;
    QPoint at;  // in the panel, 600 x 400 at (40, 50)
    QPoint by;
    QRect expected;
  };
  const Drag drags[] = {
      {"left", {1, 200}, {500, 0}, QRect(QPoint(320, 50), QPoint(639, 449))},
      {"top", {300, 1}, {0, 300}, QRect(QPoint(40, 185), QPoint(639, 449))},
      {"top-left", {1, 1}, {500, 300}, QRect(QPoint(320, 185), QPoint(639, 449))},
      {"right", {598, 200}, {-500, 0}, QRect(40, 50, 320, 400)},
      {"bottom", {300, 398}, {0, -300}, QRect(40, 50, 600, 265)},
  };
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.edge);
    View().setGeometry(40, 50, 600, 400);
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons held) {
      const QPointF global = QPointF(View().geometry().topLeft() + local);
      QMouseEvent e(type, QPointF(local), global, Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(&View(), &e);
    };
    send(QEvent::MouseButtonPress, d.at, Qt::LeftButton);
    // The move is reported against where the press was.
    const QPointF global = QPointF(QPoint(40, 50) + d.at + d.by);
    QMouseEvent move(QEvent::MouseMove, QPointF(d.at + d.by), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &move);
    EXPECT_EQ(View().geometry(), d.expected);
    send(QEvent::MouseButtonRelease, d.at + d.by, Qt::NoButton);
  }
}

// In the arbitrage mode an order from the standard entries first brings the
// holdings (持仓) into the positions list, then goes out.
TEST_F(TradingSessionTest, AnArbitrageModeOrderShowsTheHoldingsFirst) {
  LogIn(3);
  PositionsPart& positions = *View().lists->positions;
  positions.arbitrage->setChecked(true);
  ASSERT_FALSE(positions.Holdings());
  Order("rb2310", "3721", "1");
  const std::size_t before = session_->Model().orders.size();
  driver_.Dialogs().AnswerBox(IDYES);
  session_->StdOrder(true);
  Pump();
  EXPECT_TRUE(positions.Holdings());
  EXPECT_EQ(session_->Model().orders.size(), before + 1);
}

// The last order of the book that is not a kept one.
const CKaloOrderField* LastOrder(const TradeSessionModel& m) { return m.orders.empty() ? nullptr : &m.orders.back(); }

TEST_F(TradingSessionTest, KeyboardPanelDigitKeysPlaceTheirButtonsOrders) {
  LogIn(1);
  ASSERT_TRUE(View().keyboard->isVisible());
  EXPECT_FALSE(View().entry->isVisible());
  KeyboardOrderPanel& k = *View().keyboard;
  k.contract->setCurrentText("rb2310");
  Pump();
  EXPECT_EQ(session_->OrderContract(), market_.items["rb2310"]);
  EXPECT_EQ(k.bid->text().toStdString(), "3719.0");
  EXPECT_EQ(k.ask->text().toStdString(), "3721.0");
  EXPECT_FALSE(k.openable->text().isEmpty()) << "the openable volume was asked for the new contract";
  k.price->setText("3718");
  k.volume->setText("3");
  // The digit 4 on 买开仓 presses 卖开仓, the button whose key it is.
  driver_.Dialogs().AnswerBox(IDYES);
  EXPECT_TRUE(session_->OrderPanelKey(k.orders[3], Qt::Key_4, false));
  Pump();
  ASSERT_EQ(driver_.Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].text, "rb2310 卖出 开仓 3手 价格: 3718.000，投机，确认吗？  ");
  const CKaloOrderField* o = LastOrder(session_->Model());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::string(o->InstrumentID), "rb2310");
  EXPECT_EQ(o->Direction, '1');
  EXPECT_EQ(o->OffsetFlag, '0');
  EXPECT_DOUBLE_EQ(o->Price, 3718);
  EXPECT_EQ(o->Volume, 3);
  // Enter walks the fields; a market order skips the price field.
  k.kind->setCurrentIndex(1);
  EXPECT_FALSE(k.price->isEnabled());
  EXPECT_EQ(k.price->text().toStdString(), "市价");
  EXPECT_TRUE(session_->OrderPanelKey(k.volume, Qt::Key_Return, false));
  EXPECT_TRUE(session_->OrderPanelKey(k.volume, Qt::Key_Right, false));
  EXPECT_EQ(k.volume->text().toStdString(), "4");
  // Enter on a button presses it: 买开仓 at the market asks for its confirmation.
  driver_.Dialogs().AnswerBox(IDNO);
  EXPECT_TRUE(session_->OrderPanelKey(k.orders[3], Qt::Key_Return, false));
  EXPECT_EQ(driver_.Dialogs().Boxes().back().text, "rb2310 买入 开仓 4手 价格: 市价（任意价），投机，确认吗？  ");
}

TEST_F(TradingSessionTest, FastOrderSendsInOneClickButChecksAndLogs) {
  LogIn(2);
  FastOrderPanel& f = *View().fast;
  ASSERT_TRUE(f.isVisible());
  EXPECT_EQ(f.direction->itemText(0).toStdString(), "1.买入") << "the items carry the keys of the slots";
  f.contract->setCurrentText("rb2310");
  Pump();
  EXPECT_EQ(f.price->text().toStdString(), "3721.0") << "a buy shows the ask";
  f.volume->setText("0");
  driver_.Dialogs().AnswerBox(IDOK);
  EXPECT_EQ(session_->FastSend(), 0) << "volume 0 is refused";
  ASSERT_EQ(driver_.Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].text, "下单数量应在 1 到 100 手之间。  ");
  f.volume->setText("2");
  f.price->setText("3721.5");
  driver_.Dialogs().AnswerBox(IDOK);
  EXPECT_EQ(session_->FastSend(), 0) << "a price off the tick is refused";
  EXPECT_NE(driver_.Dialogs().Boxes().back().text.find("的倍数"), std::string::npos);
  const std::size_t before = session_->Model().orders.size();
  f.price->setText("3722");
  f.offset->setCurrentIndex(0);
  EXPECT_EQ(session_->FastSend(), 1);
  Pump();
  EXPECT_EQ(driver_.Dialogs().Boxes().size(), 2u) << "no confirmation";
  ASSERT_GT(session_->Model().orders.size(), before);
  const CKaloOrderField* o = LastOrder(session_->Model());
  EXPECT_EQ(o->Direction, '0');
  EXPECT_EQ(o->OffsetFlag, '0');
  EXPECT_EQ(o->Volume, 2);
  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3011|rb2310|0|0|1|3722.000|2|手动"), 1);
  EXPECT_EQ(Count(lines, "3012|0|"), 1);
  EXPECT_EQ(Count(lines, "3011|rb2310|0|0|1|3721.500"), 0) << "a refused order is not sent";
}

TEST_F(TradingSessionTest, FastOrderTickCountsAndOneClickLayout) {
  LogIn(2);
  FastOrderPanel& f = *View().fast;
  const std::string file = paths_.dataPrefix + "80001/OptionShortcut.dat";
  auto numberOf = [&](int slot) {
    std::ifstream in(file, std::ios::binary);
    OptionShortcut r{};
    while (in.read(reinterpret_cast<char*>(&r), sizeof r))
      if (r.Slot == slot) return r.Number;
    return -1;
  };
  EXPECT_EQ(f.ticks[0]->text().toStdString(), "0");
  session_->FastSpin(1, 1);
  EXPECT_EQ(f.ticks[0]->text().toStdString(), "1");
  EXPECT_EQ(numberOf(5), 1);
  EXPECT_EQ(numberOf(7), 1) << "the top row's two keys move together";
  EXPECT_EQ(numberOf(6), 0);
  session_->FastTickZero(0);
  EXPECT_EQ(numberOf(5), 0);
  EXPECT_EQ(numberOf(7), 0);
  session_->FastSpin(0, -1);
  EXPECT_EQ(f.volume->text().toStdString(), "1") << "the volume spin stays at 1";

  // The fast-order mode mirrors nothing into the quick-deal bar.
  f.contract->setCurrentText("cu2309");
  session_->SyncQuickDealFromPanel(true, true, true);
  EXPECT_TRUE(session_->QuickDeal().contract->currentText().isEmpty());
  Pump();

  session_->activeInstrument = [this] { return market_.items["rb2310"]; };
  session_->FastOneClick(true);
  EXPECT_TRUE(f.keys->isVisible());
  EXPECT_FALSE(f.send->isVisible());
  EXPECT_FALSE(f.price->isEnabled());
  EXPECT_EQ(f.contract->currentText().toStdString(), "rb2310") << "the active chart's contract";
  EXPECT_EQ(f.price->text().toStdString(), "3721.0");
  EXPECT_EQ(f.keyLabels[0]->text().toStdString(), "1");
  session_->FastOneClick(false);
  EXPECT_FALSE(f.keys->isVisible());
  EXPECT_TRUE(f.send->isVisible());
  EXPECT_TRUE(f.price->isEnabled());
  EXPECT_EQ(f.contract->currentText().toStdString(), "rb2310") << "the values stay";
}

TEST_F(TradingSessionTest, QuickDealBarMirrorsThePanelAndOrdersThroughIt) {
  LogIn(0);
  session_->FloatClick(true);
  QuickDealBar& q = session_->QuickDeal();
  ASSERT_TRUE(q.isVisible()) << "the bar shows while the panel floats";
  View().entry->contract->setCurrentText("rb2310");
  Pump();
  EXPECT_EQ(q.contract->currentText().toStdString(), "rb2310");
  View().entry->kind->setCurrentIndex(1);
  EXPECT_FALSE(q.price->isEnabled()) << "the market choice carried";
  EXPECT_EQ(q.price->text().toStdString(), "市价");
  View().entry->kind->setCurrentIndex(0);
  EXPECT_TRUE(q.price->isEnabled());
  // A bar button with the bar's price disabled sets the panel to market.
  q.volume->setText("2");
  EXPECT_EQ(View().entry->volume->text().toStdString(), "2");
  q.price->setEnabled(false);
  driver_.Dialogs().AnswerBox(IDYES);
  session_->QdOrder(3);  // 卖开仓
  Pump();
  EXPECT_EQ(View().entry->kind->currentIndex(), 1);
  ASSERT_FALSE(driver_.Dialogs().Boxes().empty());
  EXPECT_EQ(driver_.Dialogs().Boxes().back().text, "rb2310 卖出 开仓 2手 价格: 市价（任意价），投机，确认吗？  ");
  const CKaloOrderField* o = LastOrder(session_->Model());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Direction, '1');
  EXPECT_EQ(o->OffsetFlag, '0');
  EXPECT_EQ(o->Volume, 2);
  // The digit 5 on 买开仓 moves to 买平今 and places nothing.
  const std::size_t orders = session_->Model().orders.size();
  EXPECT_TRUE(session_->OrderPanelKey(q.buttons[0], Qt::Key_5, false));
  EXPECT_EQ(session_->Model().orders.size(), orders);
}

TEST_F(TradingSessionTest, StandardPanelHedgeDropDownQueryThrottleAndResetAfterAClose) {
  LogIn(0);
  StandardOrderPanel& e = *View().entry;
  e.contract->setCurrentText("IF2309");
  Pump();
  EXPECT_EQ(e.hedge->count(), 3);
  EXPECT_EQ(View().keyboard->hedge->count(), 3);
  e.hedge->setCurrentIndex(2);
  e.contract->setCurrentText("cu2309");
  Pump();
  EXPECT_EQ(e.hedge->count(), 2);
  EXPECT_EQ(e.hedge->currentIndex(), 0);
  EXPECT_EQ(session_->Options().hedgeFlag, '1');

  // The drop-down lists the products, then the contracts of the one picked.
  e.contract->showPopup();
  const auto& products = session_->Model().products;
  ASSERT_FALSE(products.empty());
  EXPECT_EQ(e.contract->count(), static_cast<int>(products.size()));
  e.contract->setCurrentIndex(0);
  EXPECT_EQ(e.contract->stage, 2);
  EXPECT_EQ(e.contract->count(), products[0].Last - products[0].First + 1);
  e.contract->hidePopup();

  // The query: once per contract within the interval.
  driver_.Clock().advance(60'000);
  e.contract->setCurrentText("rb2310");
  Pump();
  EXPECT_EQ(View().Text(TradeText::kOrderHint).rfind("可开: ", 0), 0u) << View().Text(TradeText::kOrderHint);
  session_->StdQuery(true);
  EXPECT_EQ(e.note->text().toStdString(), "两次查询之间应间隔 10 秒。");

  // Buy 1, close it today: the panel goes back to "1.开仓" with the default volume.
  Order("rb2310", "3722", "1");
  driver_.Dialogs().AnswerBox(IDYES);
  session_->StdOrder(true);
  Pump();
  e.offset->setCurrentIndex(1);
  EXPECT_FALSE(e.query->isVisible());
  e.price->setText("3719");
  e.volume->setText("1");
  driver_.Dialogs().AnswerBox(IDYES);
  session_->StdOrder(false);
  Pump();
  const CKaloOrderField* o = LastOrder(session_->Model());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Direction, '1');
  EXPECT_EQ(o->OffsetFlag, '3');
  EXPECT_EQ(e.offset->currentIndex(), 0);
  EXPECT_EQ(e.volume->text().toStdString(), "1");
}

TEST_F(TradingSessionTest, DockedBannerHelpPageAndDisclaimer) {
  EXPECT_EQ(View().disclaimer->text().toStdString(), "免责条款");
  int disclaimers = 0;
  session_->onDisclaimer = [&] { ++disclaimers; };
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(View().disclaimer, &release);
  EXPECT_EQ(disclaimers, 1);
  LogIn();
  // A lost connection: the strip over the docked panel grows and says so in red.
  const int docked = session_->DockedHeight();
  session_->Model().connectionState = -1;
  session_->Model().bannerHeight = 22;
  View().ShowPage(12);
  ASSERT_TRUE(View().banner->isVisible());
  EXPECT_EQ(View().banner->height(), 22);
  EXPECT_EQ(View().banner->geometry().bottom(), View().geometry().top() - 1);
  EXPECT_EQ(session_->DockedHeight(), docked + 12) << "the page area leaves the strip its room";
  const QImage strip = View().banner->grab().toImage();
  int red = 0;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x) red += strip.pixelColor(x, y) == QColor(255, 0, 0);
  EXPECT_GT(red, 20);
  // The help page: its lines; an address that is not set is not shown.
  session_->ShowTradePage(7);
  EXPECT_EQ(session_->Model().page, 19);
  EXPECT_TRUE(View().helpPage->isVisible());
  EXPECT_FALSE(View().webLink->isVisible());
  EXPECT_FALSE(View().pageStandIn->isVisible());
}

// Dragging the strip over the docked panel sizes the panel: up makes it
// taller, within the order panels' height and the frame's page area.
TEST_F(TradingSessionTest, DraggingTheStripOverTheDockedPanelSizesIt) {
  LogIn();
  session_->PlaceInFrame(0, 0, 1000, 700);
  View().ShowPage(12);
  ASSERT_TRUE(View().banner->isVisible());
  const int start = View().height();
  auto drag = [&](int dy) {
    QWidget* strip = View().banner;
    const QPointF at(20, 4), global = strip->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &press);
    QMouseEvent move(QEvent::MouseMove, at + QPointF(0, dy), global + QPointF(0, dy), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at + QPointF(0, dy), global + QPointF(0, dy), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &release);
    return View().height();
  };
  EXPECT_EQ(drag(-60), start + 60);
  EXPECT_EQ(View().geometry().bottom(), 699) << "still docked at the bottom";
  EXPECT_EQ(View().banner->geometry().bottom(), View().geometry().top() - 1) << "the strip moves with it";
  EXPECT_EQ(drag(400), 218) << "never lower than the order panels";
  EXPECT_EQ(drag(-2000), 700 - View().banner->height() - 30) << "the pages keep a strip";
  EXPECT_EQ(session_->DockedHeight(), 700 - 30);
}

}  // namespace

namespace {

// The automatic stop distances of a product are read once, each held between
// none and a bound: a negative distance is no stop, never a stop on the wrong
// side of the fill.
TEST_F(TradingSessionTest, AutomaticStopDistancesAreReadOnceAndHeldInRange) {
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string ini = paths_.dataPrefix + "80001/Consign.ini";
  ASSERT_TRUE(WritePrivateProfileString("AutoBuyStop", "rb", "-10,0,0", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("AutoSellStop", "rb", "99999999999,-3,4", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("AutoBuyStop", "cu", "5,7,2", ini.c_str()));
  LogIn();
  const CContractInfo* rb = nullptr;
  const CContractInfo* cu = nullptr;
  for (const auto& c : session_->Model().contracts) {
    if (std::string(c.InstrumentID) == "rb2310") rb = &c;
    if (std::string(c.InstrumentID) == "cu2309") cu = &c;
  }
  ASSERT_NE(rb, nullptr);
  ASSERT_NE(cu, nullptr);
  EXPECT_EQ(rb->StopLossTicks[0], 0) << "a negative distance is none";
  EXPECT_EQ(rb->TakeProfitTicks[0], 0);
  EXPECT_EQ(rb->StopLossTicks[1], 1000000) << "held at the bound";
  EXPECT_EQ(rb->TakeProfitTicks[1], 0);
  EXPECT_EQ(rb->TrailTicks[1], 4);
  EXPECT_EQ(cu->StopLossTicks[0], 5);
  EXPECT_EQ(cu->TakeProfitTicks[0], 7);
  EXPECT_EQ(cu->TrailTicks[0], 2);
}

// The panel's widgets made before the session, as the main window makes them
// while its login's round trips are in flight: they stay hidden with the
// frame shown, and the session wires those same widgets, so the login, an
// order and the quick-deal bar work as with widgets the session made itself.
class TradingSessionMadeAheadTest : public TradingSessionTest {
 protected:
  TradingSessionMadeAheadTest() { madeAhead_ = true; }
};

TEST_F(TradingSessionMadeAheadTest, TheSessionTakesTheWidgetsMadeBeforeItAndTradesThroughThem) {
  EXPECT_FALSE(madeShownEarly_) << "made hidden: nothing shows before the session shows it";
  EXPECT_EQ(&View(), madeView_);
  EXPECT_EQ(&session_->QuickDeal(), madeBar_);
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "电信、联通用户请分别登录电信、联通站点。");
  pages_.clear();
  LogIn(0);
  std::vector<int> walked;
  for (int p : pages_) {
    if (p != 0) walked.push_back(p);
  }
  EXPECT_EQ(walked, (std::vector<int>{2, 7, 8, 1, 3, 4, 5, 12}));
  EXPECT_GT(View().entry->contract->count(), 5) << "the contract table fills the order panel";
  EXPECT_TRUE(View().entry->isVisible());

  Order("rb2310", "对手价", "1");
  EXPECT_EQ(View().entry->BuyHint(), "^3721.0");
  driver_.Dialogs().AnswerBox(IDYES);
  EXPECT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  bool shown = false;
  for (int i = 0; i < View().lists->positions->list->RowCount(); ++i)
    shown |= View().lists->positions->list->CellText(i, 0) == "rb2310";
  EXPECT_TRUE(shown) << "the position of the fill is in the positions list";

  session_->FloatClick(true);
  QuickDealBar& q = session_->QuickDeal();
  ASSERT_TRUE(q.isVisible()) << "the bar shows while the panel floats";
  View().entry->contract->setCurrentText("cu2309");
  Pump();
  EXPECT_EQ(q.contract->currentText().toStdString(), "cu2309");
  q.volume->setText("2");
  EXPECT_EQ(View().entry->volume->text().toStdString(), "2");
}

// Widgets no session took (a login given up, or made in another window) go
// with their maker; the session then makes its own.
TEST(PanelWidgetsTest, WidgetsNoSessionTookGoWithTheirMaker) {
  platform::EnsureQtApplication();
  QWidget frame;
  QPointer<QWidget> view, bar;
  {
    PanelWidgets made(&frame);
    view = made.View();
    bar = made.Bar();
    ASSERT_TRUE(view && bar);
    EXPECT_EQ(view->parentWidget(), &frame);
  }
  EXPECT_TRUE(view.isNull());
  EXPECT_TRUE(bar.isNull());
  QWidget other;
  auto made = std::make_unique<PanelWidgets>(&other);
  view = made->View();
  FakeMarket market;
  platform::testing::TempFolder folder;
  TradingSession session(&frame, 0, market,
                         TradeSessionPaths{folder.path("data") + "/", folder.path("cfg") + "/",
                                           folder.path("prog") + "/", "../svcclient/svcclient", "../svcclient/"},
                         std::move(made));
  EXPECT_NE(&session.View(), view.data());
  EXPECT_EQ(session.View().parentWidget(), &frame);
  EXPECT_TRUE(view.isNull()) << "the widget made in the other window went with its maker";
}

}  // namespace
