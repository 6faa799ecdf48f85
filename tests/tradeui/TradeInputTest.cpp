// The order panels under the trader's own keys and mouse: typed codes,
// prices and volumes, double clicks, held keys, Enter on a button and idle
// time on the fake clock. The panels' widgets are Qt widgets, so the input
// goes in as Qt's key and mouse events to the focus widget, through the
// application's filters as real input does; what was ordered is what the
// stand-in broker library took (its order returns in the book).
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <string>
#include <vector>

#include "TradingSessionFixture.h"
#include "platform/clock/Clock.h"
#include "platform/qt/KeyRepeat.h"
#include "platform/windows/MouseState.h"

namespace tradeui_testing {
namespace {

class TradeInputTest : public TradingSessionTest {
 protected:
  // One-click orders on (no confirmation), as the account's option.
  void ExpressOrders() {
    fs::create_directories(paths_.dataPrefix + "80001");
    const std::string ini = paths_.dataPrefix + "80001/Consign.ini";
    ASSERT_TRUE(WritePrivateProfileString("Config", "ExpressOrder", "1", ini.c_str()));
  }
  // The trader clicks into the field: the main window is active and the
  // field has the focus.
  void Focus(QWidget* w) {
    frameWidget_->activateWindow();
    QApplication::setActiveWindow(frameWidget_.get());
    w->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w);
  }
  static QWidget* Focused() { return QApplication::focusWidget(); }
  // One key-down to the focus widget (auto-repeat: a held key's next one).
  static void Down(int key, const QString& text, bool repeat = false) {
    QWidget* target = Focused();
    ASSERT_NE(target, nullptr);
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    QApplication::sendEvent(target, &e);
  }
  static void Up(int key, const QString& text) {
    if (QWidget* target = Focused()) {
      QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier, text);
      QApplication::sendEvent(target, &e);
    }
  }
  static int KeyOf(char c) {
    if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    if (c == '.') return Qt::Key_Period;
    if (c == '-') return Qt::Key_Minus;
    return Qt::Key_unknown;
  }
  void Type(const std::string& text) {
    for (char c : text) {
      Down(KeyOf(c), QString(QChar(c)));
      Up(KeyOf(c), QString(QChar(c)));
      driver_.ProcessPending();
    }
  }
  void Enter(int repeats = 0) {
    Down(Qt::Key_Return, "\r");
    for (int i = 0; i < repeats; ++i) Down(Qt::Key_Return, "\r", true);
    Up(Qt::Key_Return, "\r");
    Pump();
  }
  // A digit held down: one press, then `repeats` key-downs without a key-up.
  void HoldDigit(char digit, int repeats) {
    Down(KeyOf(digit), QString(QChar(digit)));
    for (int i = 0; i < repeats; ++i) Down(KeyOf(digit), QString(QChar(digit)), true);
    Up(KeyOf(digit), QString(QChar(digit)));
    Pump();
  }
  // A key held on the focus widget as X delivers it when the toolkit's
  // look-ahead misses: a press, then each repeat as an unmarked release and
  // press at one moment, then the release. `at` is the time of the press.
  void HoldAsX(int key, const QString& text, unsigned long at = 1000) {
    const auto send = [&](QEvent::Type type, unsigned long when) {
      QKeyEvent e(type, key, Qt::NoModifier, text);
      e.setTimestamp(when);
      if (QWidget* target = Focused()) QApplication::sendEvent(target, &e);
    };
    send(QEvent::KeyPress, at);
    for (unsigned long t = at + 500; t < at + 700; t += 40) {
      send(QEvent::KeyRelease, t);
      send(QEvent::KeyPress, t);
    }
    send(QEvent::KeyRelease, at + 730);
    // The last release waits a moment for a repeat's press before it counts.
    platform::HandOnHeldKeyReleases();
    Pump();
  }
  static void MouseTo(QWidget* w, QEvent::Type type, Qt::MouseButtons held) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  void Click(QWidget* w) {
    MouseTo(w, QEvent::MouseButtonPress, Qt::LeftButton);
    MouseTo(w, QEvent::MouseButtonRelease, Qt::NoButton);
    Pump();
  }
  // The fast-order mode, its row switched out of the one-click layout it
  // starts in, so its send button shows.
  void LogInFastRow() {
    LogIn(2);
    Click(View().fast->oneClick);
    ASSERT_FALSE(View().fast->send->isHidden());
  }
  // A double click as the window system sends it: down, up, double, up.
  void DoubleClick(QWidget* w) {
    MouseTo(w, QEvent::MouseButtonPress, Qt::LeftButton);
    MouseTo(w, QEvent::MouseButtonRelease, Qt::NoButton);
    MouseTo(w, QEvent::MouseButtonDblClick, Qt::LeftButton);
    MouseTo(w, QEvent::MouseButtonRelease, Qt::NoButton);
    Pump();
  }
  // The main window's second timer as it drives the keyboard panel's idle
  // focus step: idle time from the platform's last input.
  void FrameSecondTick() {
    LASTINPUTINFO input{};
    input.cbSize = sizeof input;
    GetLastInputInfo(&input);
    session_->FocusKeyboardOrderWhenIdle(GetTickCount() - input.dwTime, true);
  }
  std::size_t Orders() {
    Pump();
    return session_->Model().orders.size();
  }
  // A contract typed into a panel's contract box and left with Enter... or
  // set as the program does; the order contract follows.
  void PickContract(ContractCombo* combo, const char* code) {
    combo->setCurrentText(code);
    Pump();
    ASSERT_EQ(session_->OrderContract(), market_.items[code]);
  }
};

// Typing a code moves the focus to the volume once the code is whole; the
// rest of the code never lands in the volume, and a digit typed then
// replaces the volume instead of being appended to it.
TEST_F(TradeInputTest, TypingACodeNeverWritesIntoTheVolume) {
  ExpressOrders();
  LogIn(0);
  StandardOrderPanel& e = *View().entry;
  // The trader picked rb2310 from the product's list before: its codes are
  // the combo's items.
  const auto& m = session_->Model();
  int product = -1, row = -1;
  for (std::size_t p = 0; p < m.products.size() && product < 0; ++p)
    for (int i = m.products[p].First; i <= m.products[p].Last; ++i)
      if (std::string(m.contracts[static_cast<std::size_t>(i)].InstrumentID) == "rb2310") {
        product = static_cast<int>(p);
        row = i - m.products[p].First;
      }
  ASSERT_GE(product, 0);
  e.contract->showPopup();
  e.contract->setCurrentIndex(product);
  e.contract->setCurrentIndex(row);
  e.contract->hidePopup();
  Pump();
  ASSERT_EQ(e.contract->currentText().toStdString(), "rb2310");
  const std::string volume = e.volume->text().toStdString();

  // The same contract again: the volume stays; another contract: the panel
  // is reset to that contract's default volume.
  const CContractInfo* cu = FindContract(m.contracts, "cu2309");
  ASSERT_NE(cu, nullptr);
  const std::string cuVolume = std::to_string(std::clamp(cu->DefaultOpenVolume, 1, 32767));
  for (const auto& [code, expected] : {std::pair{"rb2310", volume}, std::pair{"cu2309", cuVolume}}) {
    SCOPED_TRACE(code);
    Focus(e.contract);
    e.contract->lineEdit()->selectAll();
    Type(code);
    Pump();
    EXPECT_EQ(e.contract->currentText().toStdString(), code);
    EXPECT_EQ(e.volume->text().toStdString(), expected) << "the code's digits stay out of the volume";
    EXPECT_EQ(Focused(), e.volume);
  }
  Type("3");
  EXPECT_EQ(e.volume->text().toStdString(), "3") << "the digit replaces the volume";
  const std::size_t before = Orders();
  e.price->setText("68500");
  Click(e.buy);
  ASSERT_EQ(Orders(), before + 1);
  EXPECT_EQ(session_->Model().orders.back().Volume, 3);
}

// A double click is one order, on the buttons that order at once.
TEST_F(TradeInputTest, ADoubleClickOnBuyIsOneOrder) {
  ExpressOrders();
  LogIn(0);
  PickContract(View().entry->contract, "rb2310");
  View().entry->price->setText("3721");
  const std::size_t before = Orders();
  DoubleClick(View().entry->buy);
  EXPECT_EQ(Orders(), before + 1);
}

TEST_F(TradeInputTest, ADoubleClickOnTheFastRowsSendIsOneOrder) {
  LogInFastRow();
  PickContract(View().fast->contract, "rb2310");
  View().fast->price->setText("3721");
  const std::size_t before = Orders();
  DoubleClick(View().fast->send);
  EXPECT_EQ(Orders(), before + 1);
}

// A digit held down in the keyboard panel's button block is one order.
TEST_F(TradeInputTest, AHeldDigitKeyIsOneOrder) {
  ExpressOrders();
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  PickContract(k.contract, "rb2310");
  k.price->setText("3721");
  Focus(k.query);
  const std::size_t before = Orders();
  HoldDigit('1', 3);
  ASSERT_EQ(Orders(), before + 1) << "one press and three repeats of 1 (买开仓)";
  EXPECT_EQ(session_->Model().orders.back().Direction, '0');
}

// 查可开 clicked again before the query interval is over shows the interval
// note; once it is closed the order block has the keys back, as a click on
// the block gives them, so the order key typed next is an order.
TEST_F(TradeInputTest, AfterTheQueryIntervalNoteTheOrderBlockHasTheKeys) {
  ExpressOrders();
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  PickContract(k.contract, "rb2310");
  k.price->setText("3721");
  // A click focuses the button and clicks it.
  const auto click = [&] {
    Focus(k.query);
    k.query->click();
    Pump();
  };
  driver_.RunFor(1000);
  click();
  driver_.Dialogs().Clear();
  driver_.RunFor(1000);  // within the interval
  click();
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back().rfind("为减轻对交易服务器的压力", 0), 0u) << BoxTexts().back();
  QWidget* focused = Focused();
  EXPECT_TRUE(focused != nullptr && k.block->isAncestorOf(focused))
      << "the keys went to " << (focused != nullptr ? focused->objectName().toStdString() : "nothing");
  const std::size_t before = Orders();
  Type("1");
  ASSERT_EQ(Orders(), before + 1) << "1 (买开仓) after the note";
  EXPECT_EQ(session_->Model().orders.back().Direction, '0');
}

// A click into a price field opens its list of price words, which lies over
// the order buttons below. Once the trader types a price or leaves the
// field the list goes, so the next click lands on the order button and the
// order goes out at the typed price, not at a word the click picked.
TEST_F(TradeInputTest, ThePriceWordListGoesOnceAPriceIsTypedOrTheFieldIsLeft) {
  ExpressOrders();
  LogIn(0);
  StandardOrderPanel& e = *View().entry;
  PickContract(e.contract, "rb2310");
  Focus(e.price);
  Click(e.price);
  ASSERT_TRUE(e.priceList->isVisible()) << "a click into the field shows its words";
  e.price->selectAll();
  Type("3630");
  EXPECT_FALSE(e.priceList->isVisible()) << "typing a price closes the words";
  EXPECT_EQ(e.price->text().toStdString(), "3630");
  const std::size_t before = Orders();
  Click(e.buy);
  ASSERT_EQ(Orders(), before + 1);
  EXPECT_DOUBLE_EQ(session_->Model().orders.back().Price, 3630);
  // Leaving the field for another closes them too.
  Click(e.price);
  ASSERT_TRUE(e.priceList->isVisible());
  Focus(e.volume);
  Pump();
  EXPECT_FALSE(e.priceList->isVisible()) << "leaving the field closes the words";
}

// Under X a held key's repeats reach the program as a release and a press
// with the same time; when the toolkit's look-ahead misses the press, they
// come unmarked. A press at the very moment of its own key's release is a
// repeat all the same: one order.
TEST_F(TradeInputTest, AHeldDigitKeyRepeatedAsReleaseAndPressIsOneOrder) {
  ExpressOrders();
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  PickContract(k.contract, "rb2310");
  k.price->setText("3721");
  Focus(k.query);
  const std::size_t before = Orders();
  const auto send = [](QEvent::Type type, unsigned long at) {
    QKeyEvent e(type, Qt::Key_1, Qt::NoModifier, "1");
    e.setTimestamp(at);
    QApplication::sendEvent(Focused(), &e);
  };
  send(QEvent::KeyPress, 1000);
  for (unsigned long at = 1500; at < 1700; at += 40) {
    send(QEvent::KeyRelease, at);
    send(QEvent::KeyPress, at);
  }
  send(QEvent::KeyRelease, 1730);
  Pump();
  EXPECT_EQ(Orders(), before + 1) << "one press and five repeats of 1 (买开仓)";
  // A second press of the trader's own, a moment after the release, is an order.
  send(QEvent::KeyPress, 1900);
  send(QEvent::KeyRelease, 1960);
  EXPECT_EQ(Orders(), before + 2);
}

// A held Space on a focused order button, its repeats delivered as release
// and press pairs, is one order: the standard panel's 买入, the quick-deal
// bar's buttons, the fast row's 下单. Enter held the same way too.
TEST_F(TradeInputTest, AHeldSpaceOrEnterOnAnOrderButtonIsOneOrder) {
  ExpressOrders();
  LogIn(0);
  PickContract(View().entry->contract, "rb2310");
  View().entry->price->setText("3721");
  unsigned long at = 1000;
  for (const auto& [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Return, "\r"}}) {
    SCOPED_TRACE(text);
    std::size_t before = Orders();
    Focus(View().entry->buy);
    HoldAsX(key, text, at += 2000);
    EXPECT_EQ(Orders(), before + 1) << "买入";
  }
  session_->FloatClick(true);
  QuickDealBar& q = session_->QuickDeal();
  ASSERT_TRUE(q.isVisible());
  for (const auto& [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Return, "\r"}}) {
    SCOPED_TRACE(text);
    const std::size_t before = Orders();
    Focus(q.buttons[3]);  // 卖开仓
    HoldAsX(key, text, at += 2000);
    EXPECT_EQ(Orders(), before + 1) << "卖开仓 of the bar";
  }
}

TEST_F(TradeInputTest, AHeldSpaceOnTheFastRowsSendIsOneOrder) {
  LogInFastRow();
  PickContract(View().fast->contract, "rb2310");
  View().fast->price->setText("3721");
  const std::size_t before = Orders();
  Focus(View().fast->send);
  HoldAsX(Qt::Key_Space, " ");
  EXPECT_EQ(Orders(), before + 1);
}

// Digits typed into the keyboard panel's price field a second apart count
// as input: the idle step leaves the focus in the field, and the price goes
// out as typed.
TEST_F(TradeInputTest, TypingAPriceSlowlyIsInputTheIdleStepWaitsFor) {
  ExpressOrders();
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  PickContract(k.contract, "rb2310");
  Focus(k.price);
  k.price->selectAll();
  const std::size_t before = Orders();
  for (char digit : std::string("3721")) {
    Type(std::string(1, digit));
    driver_.RunFor(1000);
    FrameSecondTick();
  }
  EXPECT_EQ(Orders(), before) << "no digit pressed an order button";
  EXPECT_EQ(Focused(), k.price);
  EXPECT_EQ(k.price->text().toStdString(), "3721");
  Enter();
  EXPECT_EQ(Focused(), k.query) << "Enter finishes the price";
  HoldDigit('1', 0);
  ASSERT_EQ(Orders(), before + 1);
  EXPECT_DOUBLE_EQ(session_->Model().orders.back().Price, 3721);
}

// A pause of more than the idle time in the middle of a price leaves the
// focus in the field the trader is typing into: the next digits finish the
// price and place nothing. A field the trader only clicked into, or left,
// gives the focus to the block (查可开) after the idle time, as before.
TEST_F(TradeInputTest, APauseInTheMiddleOfAPriceKeepsTheFocusInThePrice) {
  ExpressOrders();
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  PickContract(k.contract, "rb2310");
  const auto idle = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      driver_.RunFor(1000);
      FrameSecondTick();
    }
  };
  const std::size_t before = Orders();
  for (QLineEdit* field : {k.price, k.volume}) {
    SCOPED_TRACE(field->objectName().toStdString());
    Focus(field);
    field->selectAll();
    Type("37");
    idle(5);
    EXPECT_EQ(Focused(), field) << "an unfinished entry keeps the focus";
    Type("21");
    EXPECT_EQ(Orders(), before) << "the digits finished the entry";
    EXPECT_EQ(field->text().toStdString(), "3721");
  }
  Focus(k.volume);
  k.volume->setText("1");
  Focus(k.price);  // clicked into, nothing typed
  idle(4);
  EXPECT_EQ(Focused(), k.query);
  HoldDigit('1', 0);
  ASSERT_EQ(Orders(), before + 1);
  EXPECT_DOUBLE_EQ(session_->Model().orders.back().Price, 3721);
}

// A volume the up-down cannot hold is refused with the range, in the
// standard panel as in the fast one; nothing reaches the library.
TEST_F(TradeInputTest, AVolumeOutOfRangeIsRefusedNotChanged) {
  LogIn(0);
  StandardOrderPanel& e = *View().entry;
  PickContract(e.contract, "rb2310");
  e.price->setText("3721");
  const std::size_t before = Orders();
  for (const char* volume : {"0", "", "99999"}) {
    SCOPED_TRACE(volume);
    e.volume->setText(volume);
    driver_.Dialogs().AnswerBox(IDYES);  // a confirmation, were there one
    Click(e.buy);
    ASSERT_FALSE(driver_.Dialogs().Boxes().empty());
    EXPECT_EQ(driver_.Dialogs().Boxes().back().text, "下单数量应在 1 到 32767 手之间。  ");
    EXPECT_EQ(e.volume->text().toStdString(), volume) << "the field keeps what was typed";
  }
  EXPECT_EQ(Orders(), before);
  e.volume->setText("32767");
  driver_.Dialogs().AnswerBox(IDNO);
  Click(e.buy);
  EXPECT_EQ(driver_.Dialogs().Boxes().back().text, "rb2310 买入 开仓 32767手 价格: 3721.000，投机，确认吗？  ");
}

// The fast row keeps the price the trader typed when the next quote comes.
TEST_F(TradeInputTest, TheFastRowKeepsATypedPriceOverNewQuotes) {
  LogInFastRow();
  FastOrderPanel& f = *View().fast;
  PickContract(f.contract, "rb2310");
  EXPECT_EQ(f.price->text().toStdString(), "3721.0") << "the ask until the trader types";
  Focus(f.price);
  f.price->selectAll();
  Type("3716");
  market_.Set("rb2310", 3722, 3722, 3723);
  session_->RefreshOrderPrice(market_.items["rb2310"], market_.LiveQuote(market_.items["rb2310"]));
  EXPECT_EQ(f.price->text().toStdString(), "3716");
  const std::size_t before = Orders();
  Click(f.send);
  ASSERT_EQ(Orders(), before + 1);
  EXPECT_DOUBLE_EQ(session_->Model().orders.back().Price, 3716);
}

// A quote does not rewrite a price the trader has selected or is typing in:
// what he types then replaces his selection, it does not join a new price.
TEST_F(TradeInputTest, AQuoteLeavesTheFastPriceTheTraderSelectedAlone) {
  LogInFastRow();
  FastOrderPanel& f = *View().fast;
  PickContract(f.contract, "rb2310");
  Focus(f.price);
  f.price->selectAll();
  market_.Set("rb2310", 3724, 3724, 3725);
  session_->RefreshOrderPrice(market_.items["rb2310"], market_.LiveQuote(market_.items["rb2310"]));
  Type("3650");
  EXPECT_EQ(f.price->text().toStdString(), "3650");
}

TEST_F(TradeInputTest, AQuoteLeavesTheStandardPriceTheTraderEmptiedAlone) {
  LogIn(0);
  StandardOrderPanel& e = *View().entry;
  PickContract(e.contract, "rb2310");
  Focus(e.price);
  e.price->selectAll();
  Down(Qt::Key_Backspace, "\b");
  Up(Qt::Key_Backspace, "\b");
  ASSERT_TRUE(e.price->text().isEmpty());
  market_.Set("rb2310", 3724, 3724, 3725);
  session_->RefreshOrderPrice(market_.items["rb2310"], market_.LiveQuote(market_.items["rb2310"]));
  Type("3650");
  EXPECT_EQ(e.price->text().toStdString(), "3650");
}

// Enter on a focused order button presses it, once however long it is held:
// the standard panel's 买入, the quick-deal bar's buttons, the fast row's 下单.
TEST_F(TradeInputTest, EnterOnAFocusedOrderButtonPressesItOnce) {
  ExpressOrders();
  LogIn(0);
  PickContract(View().entry->contract, "rb2310");
  View().entry->price->setText("3721");
  std::size_t before = Orders();
  Focus(View().entry->buy);
  Enter(2);
  EXPECT_EQ(Orders(), before + 1) << "买入";

  session_->FloatClick(true);
  QuickDealBar& q = session_->QuickDeal();
  ASSERT_TRUE(q.isVisible());
  before = Orders();
  Focus(q.buttons[3]);  // 卖开仓
  Enter(2);
  ASSERT_EQ(Orders(), before + 1) << "卖开仓 of the bar";
  EXPECT_EQ(session_->Model().orders.back().Direction, '1');
}

// The lock holds for the quick-deal bar's buttons clicked with the mouse
// as for its keys: a locked panel sends nothing.
TEST_F(TradeInputTest, ALockedPanelPlacesNoOrderFromAQuickDealButtonClicked) {
  ExpressOrders();
  LogIn(0);
  PickContract(View().entry->contract, "rb2310");
  View().entry->price->setText("3721");
  session_->FloatClick(true);
  QuickDealBar& q = session_->QuickDeal();
  ASSERT_TRUE(q.isVisible());
  std::size_t before = Orders();
  Click(q.buttons[0]);
  ASSERT_EQ(Orders(), before + 1) << "unlocked, the bar orders";
  session_->LockClick();
  ASSERT_TRUE(session_->Locked());
  before = Orders();
  for (QPushButton* b : q.buttons) Click(b);
  EXPECT_EQ(Orders(), before);
}

TEST_F(TradeInputTest, EnterOnTheFastRowsSendPressesItOnce) {
  LogInFastRow();
  PickContract(View().fast->contract, "rb2310");
  View().fast->price->setText("3721");
  const std::size_t before = Orders();
  Focus(View().fast->send);
  Enter(2);
  EXPECT_EQ(Orders(), before + 1);
}

// A digit places nothing through a disabled keyboard button (after a
// position's double click only the closing button is enabled).
TEST_F(TradeInputTest, ADigitDoesNotPressADisabledKeyboardButton) {
  ExpressOrders();
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  PickContract(k.contract, "rb2310");
  k.price->setText("3721");
  k.orders[3]->setEnabled(false);  // 买开仓, key 1
  Focus(k.query);
  const std::size_t before = Orders();
  HoldDigit('1', 0);
  EXPECT_EQ(Orders(), before);
  HoldDigit('4', 0);  // 卖开仓, enabled
  EXPECT_EQ(Orders(), before + 1);
}

// A locked panel places no order from a chart's double click (grab-price
// mode 1 with "4.买开" chosen orders from the chart).
TEST_F(TradeInputTest, ALockedPanelPlacesNoOrderFromAChart) {
  ExpressOrders();
  ASSERT_TRUE(WritePrivateProfileString("Option", "GrapPriceMode", "1", (paths_.cfgFolder + "Trading.ini").c_str()));
  LogIn(0);
  PickContract(View().entry->contract, "rb2310");
  ASSERT_TRUE(session_->SetOrderPriceFromView(market_.items["rb2310"], 3721));
  View().entry->offset->setCurrentIndex(3);
  std::size_t before = Orders();
  session_->OrderFromChart();
  ASSERT_EQ(Orders(), before + 1) << "unlocked, the chart orders";
  View().entry->offset->setCurrentIndex(3);  // the order set the choice back to "1.开仓"
  before = Orders();
  session_->LockClick();
  ASSERT_TRUE(session_->Locked());
  session_->OrderFromChart();
  EXPECT_EQ(Orders(), before);
}

// The price fields take only what belongs to a decimal number; a pasted
// hexadecimal or exponent text is no price.
TEST_F(TradeInputTest, PriceFieldsTakeOnlyPlainDecimals) {
  LogIn(0);
  StandardOrderPanel& e = *View().entry;
  PickContract(e.contract, "rb2310");
  Focus(e.price);
  struct Row {
    const char* typed;
    const char* shown;
  };
  for (const Row r : {Row{"0x1A", "01"}, Row{"1e3", "13"}, Row{"37.2.1", "37.21"}, Row{"3-7", "37"}, Row{"-1", "-1"}}) {
    SCOPED_TRACE(r.typed);
    e.price->clear();
    Type(r.typed);
    EXPECT_EQ(e.price->text().toStdString(), r.shown);
  }
  const std::size_t before = Orders();
  for (const char* pasted : {"0x1A", "1e3", " 3721"}) {
    SCOPED_TRACE(pasted);
    e.price->setText(pasted);
    driver_.Dialogs().AnswerBox(IDYES);
    Click(e.buy);
    ASSERT_FALSE(driver_.Dialogs().Boxes().empty());
    EXPECT_EQ(driver_.Dialogs().Boxes().back().text, "请填入正确的下单价格。  ");
  }
  EXPECT_EQ(Orders(), before);
}

// A trader who empties the keyboard panel's price field and types a price
// gets that price; the field takes its price word back only when it is
// left empty.
TEST_F(TradeInputTest, AnEmptiedKeyboardPriceTakesATypedPrice) {
  ExpressOrders();
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  PickContract(k.contract, "rb2310");
  Focus(k.price);
  ASSERT_EQ(k.price->text().toStdString(), "对手价");
  k.price->selectAll();
  Down(Qt::Key_Backspace, "\b");
  Up(Qt::Key_Backspace, "\b");
  Pump();
  EXPECT_EQ(k.price->text().toStdString(), "") << "the emptied field stays empty while the trader types";
  Type("3650");
  EXPECT_EQ(k.price->text().toStdString(), "3650");
  Focus(k.query);
  Pump();
  EXPECT_EQ(k.price->text().toStdString(), "3650");
  const std::size_t before = Orders();
  HoldDigit('1', 0);
  ASSERT_EQ(Orders(), before + 1);
  EXPECT_DOUBLE_EQ(session_->Model().orders.back().Price, 3650);
  // Emptied and left, the field shows its price word again.
  Focus(k.price);
  k.price->selectAll();
  Down(Qt::Key_Backspace, "\b");
  Up(Qt::Key_Backspace, "\b");
  Focus(k.volume);
  Pump();
  EXPECT_EQ(k.price->text().toStdString(), "对手价");
}

// A quote pushed while the trader has the price selected to type over it
// leaves his selection: what he types replaces the price word (a quote that
// dropped the selection left "对手价3", which the panel put back to 对手价, and
// the order went at the opposite price). The standard and keyboard panels'
// prices and the quick-deal bar's, which follows the panel on each quote.
struct SelectedPrice {
  int mode;
  bool bar;
};
class SelectedPriceTest : public TradeInputTest, public ::testing::WithParamInterface<SelectedPrice> {};

TEST_P(SelectedPriceTest, AQuotePushedWhileThePriceIsSelectedKeepsTheSelection) {
  const SelectedPrice c = GetParam();
  LogIn(c.mode);
  const bool standard = c.mode == 0;
  PickContract(standard ? View().entry->contract : View().keyboard->contract, "rb2310");
  if (c.bar) {
    session_->FloatClick(true);
    ASSERT_TRUE(session_->QuickDeal().isVisible());
  }
  QLineEdit* price = c.bar ? session_->QuickDeal().price : standard ? View().entry->price : View().keyboard->price;
  Focus(price);
  ASSERT_EQ(price->text().toStdString(), "对手价");
  price->selectAll();
  market_.Set("rb2310", 3722, 3722, 3723);
  session_->RefreshOrderPrice(market_.items["rb2310"], market_.LiveQuote(market_.items["rb2310"]));
  EXPECT_EQ(price->selectedText().toStdString(), "对手价");
  Type("3650");
  EXPECT_EQ(price->text().toStdString(), "3650");
}

INSTANTIATE_TEST_SUITE_P(PanelsAndBar, SelectedPriceTest,
                         ::testing::Values(SelectedPrice{0, false}, SelectedPrice{1, false}, SelectedPrice{0, true},
                                           SelectedPrice{1, true}),
                         [](const ::testing::TestParamInfo<SelectedPrice>& i) {
                           return std::string(i.param.mode == 0 ? "Standard" : "Keyboard") +
                                  (i.param.bar ? "Bar" : "Panel");
                         });

// The wheel steps the price that has the focus by the tick, once a turn,
// wherever the mouse is: the standard panel's and the keyboard panel's. With
// the focus elsewhere in the panel it steps nothing.
class PanelPriceWheelTest : public TradeInputTest, public ::testing::WithParamInterface<int> {};

TEST_P(PanelPriceWheelTest, TheWheelStepsTheFocusedPrice) {
  QWidget elsewhere(frameWidget_.get());
  elsewhere.setGeometry(0, 0, 50, 50);
  elsewhere.show();
  const auto wheel = [&](QWidget* over, int delta) {
    QWheelEvent e(QPointF(2, 2), over->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &e);
    Pump();
  };
  const bool standard = GetParam() == 0;
  LogIn(GetParam());
  PickContract(standard ? View().entry->contract : View().keyboard->contract, "rb2310");
  QLineEdit* price = standard ? View().entry->price : View().keyboard->price;
  Focus(price);
  price->setText("3700");
  wheel(price, 120);
  EXPECT_EQ(price->text().toStdString(), "3701.00");
  wheel(&elsewhere, -240);
  wheel(&elsewhere, -120);
  EXPECT_EQ(price->text().toStdString(), "3699.00");
  Focus(standard ? View().entry->volume : View().keyboard->volume);
  wheel(price, 120);
  EXPECT_EQ(price->text().toStdString(), "3699.00") << "the focus on the volume";
}

INSTANTIATE_TEST_SUITE_P(StandardAndKeyboard, PanelPriceWheelTest, ::testing::Values(0, 1));

// Floating, with the account's FloatUIAutoHide on (its default), a press on
// another window of the main window puts the panel away; a press on the
// panel or its quick-deal bar does not, nor any press with the option off or
// the panel docked.
TEST_F(TradeInputTest, APressElsewhereOnTheMainWindowPutsTheFloatingPanelAway) {
  QWidget elsewhere(frameWidget_.get());
  elsewhere.setGeometry(0, 0, 50, 50);
  elsewhere.show();
  LogIn(0);
  ASSERT_TRUE(session_->PanelShown());
  Click(&elsewhere);
  EXPECT_TRUE(session_->PanelShown()) << "docked, the panel stays";

  session_->FloatClick(true);
  ASSERT_TRUE(View().isVisible());
  Click(View().entry->volume);
  Click(session_->QuickDeal().volume);
  EXPECT_TRUE(session_->PanelShown()) << "a press on the panel or its bar keeps it";
  Click(&elsewhere);
  EXPECT_FALSE(session_->PanelShown());
  EXPECT_FALSE(View().isVisible());
}

TEST_F(TradeInputTest, WithoutAutoHideTheFloatingPanelStaysAtAPressElsewhere) {
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string ini = paths_.dataPrefix + "80001/Consign.ini";
  ASSERT_TRUE(WritePrivateProfileString("Script", "FloatUIAutoHide", "0", ini.c_str()));
  QWidget elsewhere(frameWidget_.get());
  elsewhere.setGeometry(0, 0, 50, 50);
  elsewhere.show();
  LogIn(0);
  session_->FloatClick(true);
  Click(&elsewhere);
  EXPECT_TRUE(session_->PanelShown());
  EXPECT_TRUE(View().isVisible());
}

// The trade button showing the panel in keyboard order gives the keyboard
// block the focus; not in another order mode, nor with the order area
// collapsed.
TEST_F(TradeInputTest, TheTradeButtonGivesTheKeyboardBlockTheFocus) {
  LogIn(1);
  KeyboardOrderPanel& k = *View().keyboard;
  Focus(k.price);
  session_->FocusKeyboardOrderButtons();
  EXPECT_EQ(Focused(), k.query);

  Focus(k.price);
  session_->CollapseClick(false);
  session_->FocusKeyboardOrderButtons();
  EXPECT_NE(Focused(), k.query) << "collapsed";
}

TEST_F(TradeInputTest, TheTradeButtonLeavesTheFocusOfTheStandardPanel) {
  LogIn(0);
  Focus(View().entry->price);
  session_->FocusKeyboardOrderButtons();
  EXPECT_EQ(Focused(), View().entry->price);
}

}  // namespace
}  // namespace tradeui_testing
