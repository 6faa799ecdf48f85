// A trader's walk through orders on the trading panel of the running
// program, with the stand-in broker library: an order that rests, modified
// from the orders list, then cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TraderWalkFixture.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"
#include "tradeui/BankTransferPage.h"
#include "tradeui/OrderLists.h"
#include "tradeui/OrderPanels.h"
#include "tradeui/QueryPage.h"
#include "tradeui/TradePanelPages.h"
#include "tradeui/reports/TTongJiDlg.h"

namespace {

using apptest::TraderWalkTradingTest;

// The book index of the newest order of a contract at a price, -1 none.
int OrderAt(tradeui::TradingSession& s, const std::string& code, double price) {
  const auto& orders = s.Model().orders;
  for (int i = static_cast<int>(orders.size()) - 1; i >= 0; --i) {
    const CKaloOrderField& o = orders[static_cast<std::size_t>(i)];
    if (std::string(o.InstrumentID, strnlen(o.InstrumentID, sizeof o.InstrumentID)) == code && o.Price == price)
      return i;
  }
  return -1;
}

// The list row showing a book index, -1 none.
int RowOf(tradeui::TradeListView& list, int index) {
  const auto& rows = list.Model()->Rows();
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].index == index) return static_cast<int>(r);
  return -1;
}

// A buy below the market rests; 改单 takes it back into the order entry
// (cancelled at the broker), a new price sends it again; 撤单 cancels that.
TEST_F(TraderWalkTradingTest, AnOrderRestsIsModifiedAndCancelled) {
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(LogIn());
  tradeui::TradingSession& s = *tradeSide.Session();
  tradeui::TradePanelView& panel = s.View();
  tradeui::TradeListView& orders = *panel.lists->orders->list;
  auto status = [&](int i) { return s.Model().orders[static_cast<std::size_t>(i)].Status; };
  // 买入 at a price, confirmed; the book index once the broker took it and
  // the list shows it (-1 when it does not).
  auto buyAt = [&](const char* price) {
    panel.entry->price->setText(price);
    env_.driver.Dialogs().AnswerBox(IDYES);
    panel.entry->buy->click();
    int at = -1;
    Pump([&] {
      at = OrderAt(s, "rb2310", std::atof(price));
      return at >= 0 && RowOf(orders, at) >= 0 && s.Model().orders[static_cast<std::size_t>(at)].OrderSysID[0] != 0;
    });
    return at >= 0 && RowOf(orders, at) >= 0 ? at : -1;
  };

  panel.entry->contract->setCurrentText("rb2310");
  panel.entry->volume->setText("1");
  const int first = buyAt("3600");
  ASSERT_GE(first, 0) << "the resting order is listed";
  EXPECT_EQ(s.Model().orders[static_cast<std::size_t>(first)].TradedVolume, 0) << "below the market: no fill";

  // 改单: the order is cancelled and its contract, side and volume come back
  // to the entry for a new price.
  orders.SelectRows({RowOf(orders, first)});
  env_.driver.Dialogs().AnswerBox(IDYES);
  panel.lists->orders->buttons[2]->click();
  env_.driver.ProcessPending();
  ASSERT_TRUE(Pump([&] { return status(first) == '5'; })) << "the modified order is cancelled at the broker";
  EXPECT_EQ(panel.entry->contract->currentText().toStdString(), "rb2310");
  EXPECT_EQ(panel.entry->volume->text().toStdString(), "1");
  const int second = buyAt("3650");
  ASSERT_GE(second, 0) << "sent again at the new price";
  const CKaloOrderField& again = s.Model().orders[static_cast<std::size_t>(second)];
  EXPECT_EQ(tradecode::DirectionOf(again.Direction), '0') << "still a buy";

  // 撤单 on the new order.
  orders.SelectRows({RowOf(orders, second)});
  env_.driver.Dialogs().AnswerBox(IDYES);
  panel.lists->orders->buttons[0]->click();
  ASSERT_TRUE(Pump([&] { return status(second) == '5'; })) << "撤单 cancels it";
  EXPECT_TRUE(env_.Boxes().empty() || env_.Boxes().back().find("失败") == std::string::npos) << env_.Boxes().back();
  Shoot("walk_orders_cancelled.png");
}

// 账户报表 on the panel's page tree: the report dialog over the logged-in
// account; last week's statements come from the broker library through the
// trading side and make the report.
TEST_F(TraderWalkTradingTest, TheAccountReportFromThePanelsPageTree) {
  // The broker's trading day after the test clock's last week, so that its
  // statements are out.
  const std::string script = env_.user("bridge.txt");
  std::ofstream(script, std::ios::binary) << "trading_date=20231115\n";
  setenv("KALO_TRADEBRIDGE_SCRIPT", script.c_str(), 1);
  ASSERT_NE(Start(), nullptr);
  const bool in = LogIn();
  unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  ASSERT_TRUE(in);
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  bool shown = false, over = false;
  std::string report, account;
  env_.driver.Dialogs().AnswerDialog("TTongJiDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<tradeui::TTongJiDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    shown = true;
    dialog->XPRadioButton2->click();  // 上周
    dialog->XPButton1Click();
    over = Pump([&] { return dialog->XPButton1->isEnabled() && !dialog->Walk().Running(); });
    account = std::string(dialog->Account().Id, strnlen(dialog->Account().Id, sizeof dialog->Account().Id));
    std::ifstream in(platform::ResolvePath(dialog->ReportFile()), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    report = all.str();
  });
  const int page = tradeSide.Session()->Model().page;
  panel.SelectTreeRow(9);
  env_.driver.ProcessPending();
  ASSERT_TRUE(shown) << "the report dialog opens from the page tree";
  EXPECT_TRUE(over) << "the statement walk ends";
  EXPECT_EQ(account, "80001");
  EXPECT_NE(report.find(platform::GBK("期末持仓")), std::string::npos) << "the report is made";
  EXPECT_EQ(tradeSide.Session()->Model().page, page) << "the panel stays on its page";
  for (const std::string& b : env_.Boxes()) ADD_FAILURE() << b;
}

// A key as the trader sends it to the focus widget: down (a held key repeats
// its down) and up.
void KeyToFocus(char c, bool repeat, bool down = true) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)),
              repeat);
  QApplication::sendEvent(target, &e);
}

// The keyboard panel with one-click orders under the trader's keys: a price
// typed a digit a second while the main window's idle step runs goes out as
// typed, and a held digit key is one order.
TEST_F(TraderWalkTradingTest, KeyboardPanelTypedPriceAndHeldKeyAreOneOrder) {
  std::filesystem::create_directories(env_.user("80001"));
  std::ofstream(env_.user("80001/Consign.ini"), std::ios::binary) << "[Config]\r\nExpressOrder=1\r\n";
  ASSERT_NE(Start(), nullptr);
  tradeui::TradingSession& s = *tradeSide.Session();
  tradeui::TradePanelView& panel = s.View();
  panel.uiButtons[1]->setChecked(true);
  ASSERT_TRUE(LogIn());
  tradeui::KeyboardOrderPanel& k = *panel.keyboard;
  k.contract->setCurrentText("rb2310");
  env_.driver.ProcessPending();
  SetActiveWindow(frame_->Handle());
  k.window()->activateWindow();
  QApplication::setActiveWindow(k.window());
  k.price->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), k.price);
  const std::size_t before = s.Model().orders.size();
  for (char digit : std::string("3721")) {
    KeyToFocus(digit, false);
    KeyToFocus(digit, false, false);
    env_.driver.RunFor(1000);
  }
  EXPECT_EQ(QApplication::focusWidget(), k.price) << "typing is input: the idle step waits";
  EXPECT_EQ(k.price->text().toStdString(), "3721");
  EXPECT_EQ(s.Model().orders.size(), before);

  k.query->setFocus();
  KeyToFocus('1', false);
  for (int i = 0; i < 3; ++i) KeyToFocus('1', true);
  KeyToFocus('1', false, false);
  ASSERT_TRUE(Pump([&] { return s.Model().orders.size() > before; }));
  env_.driver.RunFor(500);
  ASSERT_EQ(s.Model().orders.size(), before + 1) << "one press and three repeats: one order";
  EXPECT_DOUBLE_EQ(s.Model().orders.back().Price, 3721);
  EXPECT_EQ(s.Model().orders.back().Direction, '0');
}

// Keys typed into the order panel's price field stay in the panel: a quote
// hot key there (Ctrl+P full screen, keypad minus quote cycling) runs
// nothing and a letter opens no keyboard wizard; a function key still goes
// to the main window. The wheel with the focus on the price steps it by the
// tick, wherever the mouse is, and only it.
TEST_F(TraderWalkTradingTest, KeysAndTheWheelOnThePanelsPriceStayInThePanel) {
  ASSERT_NE(Start(), nullptr);
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  ASSERT_TRUE(LogIn());
  QLineEdit* price = panel.entry->price;
  panel.entry->contract->setCurrentText("rb2310");
  env_.driver.ProcessPending();
  SetActiveWindow(frame_->Handle());
  price->window()->activateWindow();
  QApplication::setActiveWindow(price->window());
  price->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), price);
  price->setText("3700");
  ExpectHotKeysStayIn(price);
  EXPECT_EQ(QApplication::focusWidget(), price);

  const auto wheel = [&](QWidget* over, int delta) {
    QWheelEvent e(QPointF(2, 2), over->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &e);
    env_.driver.ProcessPending();
  };
  price->setText("3700");
  wheel(price, 120);
  EXPECT_EQ(price->text().toStdString(), "3701.00");
  wheel(frame_.get(), -240);
  EXPECT_EQ(price->text().toStdString(), "3700.00") << "one step a turn, the mouse over the main window";

  // A function key still reaches the main window: F12 puts the panel away.
  ASSERT_TRUE(tradeSide.Session()->PanelShown());
  SendKey(price, Qt::Key_F12, Qt::NoModifier, QString());
  EXPECT_FALSE(tradeSide.Session()->PanelShown());
}

// The quick-deal bar of a floating panel sits in the main window itself: the
// keys its fields leave stay in the bar all the same.
TEST_F(TraderWalkTradingTest, KeysOnTheQuickDealBarStayInTheBar) {
  ASSERT_NE(Start(), nullptr);
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  ASSERT_TRUE(LogIn());
  panel.entry->contract->setCurrentText("rb2310");
  panel.commandButtons[1]->click();
  env_.driver.ProcessPending();
  tradeui::QuickDealBar& bar = tradeSide.Session()->QuickDeal();
  ASSERT_TRUE(bar.isVisible());
  for (QWidget* field : std::initializer_list<QWidget*>{bar.price, bar.volume, bar.contract}) {
    SCOPED_TRACE(field->objectName().toStdString());
    SetActiveWindow(frame_->Handle());
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    ExpectHotKeysStayIn(field == bar.contract ? bar.contract->lineEdit() : field);
  }
}

// The fields of the panel's own pages keep what is typed into them: a quote
// hot key runs nothing and a letter opens no keyboard wizard.
TEST_F(TraderWalkTradingTest, KeysTypedIntoThePanelsPagesStayInTheirFields) {
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(LogIn());
  tradeui::TradingSession& s = *tradeSide.Session();
  s.ShowTradePage(5);
  env_.driver.ProcessPending();
  tradeui::QueryPage& queries = *s.Pages().Queries();
  // The field keeps what it takes: a letter, or for the amount only the minus.
  const auto typedInto = [&](QLineEdit* field, const char* kept) {
    SCOPED_TRACE(field->objectName().toStdString());
    env_.driver.ProcessPending();
    SetActiveWindow(frame_->Handle());
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->clear();
    ExpectHotKeysStayIn(field);
    EXPECT_EQ(field->text().toStdString(), kept);
    field->clear();
  };
  queries.SelectTab(0);
  typedInto(queries.firstDate, "-a");
  queries.SelectTab(6);
  typedInto(queries.currentPassword, "-a");
  s.ShowTradePage(8);
  tradeui::BankTransferPage& bank = *s.Pages().BankPage();
  typedInto(bank.fundPassword, "-a");
  typedInto(bank.amount, "-");
  // A button of the panel's pages with the focus: the keys are the panel's too.
  s.ShowTradePage(5);
  queries.SelectTab(0);
  env_.driver.ProcessPending();
  SetActiveWindow(frame_->Handle());
  QApplication::setActiveWindow(queries.query->window());
  queries.query->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), queries.query);
  ExpectHotKeysStayIn(queries.query);
}

// With one-click orders a double click on 买入, as the window system sends
// it (down, up, double, up), is one order at the typed price.
TEST_F(TraderWalkTradingTest, ADoubleClickOnBuyWithOneClickOrdersIsOneOrder) {
  std::filesystem::create_directories(env_.user("80001"));
  std::ofstream(env_.user("80001/Consign.ini"), std::ios::binary) << "[Config]\r\nExpressOrder=1\r\n";
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(LogIn());
  tradeui::TradingSession& s = *tradeSide.Session();
  tradeui::StandardOrderPanel& e = *s.View().entry;
  e.contract->setCurrentText("rb2310");
  env_.driver.ProcessPending();
  e.price->setText("3721");
  const std::size_t before = s.Model().orders.size();
  const QPointF at(e.buy->width() / 2.0, e.buy->height() / 2.0);
  auto mouse = [&](QEvent::Type type, Qt::MouseButtons held) {
    QMouseEvent m(type, at, e.buy->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(e.buy, &m);
  };
  mouse(QEvent::MouseButtonPress, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  ASSERT_TRUE(Pump([&] { return s.Model().orders.size() > before; }));
  env_.driver.RunFor(500);
  ASSERT_EQ(s.Model().orders.size(), before + 1);
  EXPECT_DOUBLE_EQ(s.Model().orders.back().Price, 3721);
}

}  // namespace
