// The trading side as a trader drives it: the panel's login with the demo
// account and the statement confirmed, then orders by keys and mouse. What
// the terminal sent is read from the stand-in broker's request log
// (bin/tradebridge-requests.log of the install), never from the program.
// One-click orders are on for the account (its settings file, as an earlier
// session of the trader left it), so an order goes out without a question.
// An order is counted once the panel is idle and the stand-in has answered
// every request it got (bin/tradebridge-answers.log), so a late second order
// is seen. Each scenario logs the trade side in with the panel it needs.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TradeSide.h"

namespace walk {
namespace {

namespace fs = std::filesystem;

using P = TradePanelLayout;

class TradeWalk : public TradeSideTest {
 protected:
  static void SetUpTestSuite() {
    // A busy market: cu2309 trades every two seconds or so, so a stop two
    // steps under the market meets a fall to it within a minute (at the
    // service's own rate it can go half a minute without a trade and hold
    // near its high for minutes). Stops watch the bid and fire on the first
    // price at or past them.
    OpenTradeSession("trade", "[Config]\r\nExpressOrder=1\r\n[Script]\r\nStopTrigger=1\r\nStopTriggerMethodL=1\r\n");
  }
  static void TearDownTestSuite() { CloseSession(); }

  // The keyboard panel's price field, its text.
  static constexpr QRect kKeyPriceField{1021, 867, 80, 13};
};

// The login page's soft keypad: its picture opens it, a key of it keeps it
// open, and a click into another field closes it.
TEST_F(TradeWalk, TheLoginPageKeypadOpensFromItsPictureAndClosesWhenTheFocusLeaves) {
  if (TradeLoggedIn()) ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
  S().FocusMain();
  if (!LoginPageShown()) {
    Keys("F12");
    ASSERT_TRUE(WaitFor(LoginPageShown, 8000)) << "F12 shows no login page";
  }
  // The keys show their digits in black; the closed keypad leaves the page's plain colour.
  const auto keypadShown = [] {
    const QImage pad = Look(P::kKeypad);
    int ink = 0;
    for (int y = 0; y < pad.height(); ++y)
      for (int x = 0; x < pad.width(); ++x) ink += qGray(pad.pixel(x, y)) < 100;
    return ink > 20;
  };
  Click(P::kPassword);
  Pause(300);
  EXPECT_FALSE(keypadShown()) << "closed until its picture is clicked";
  Click(P::kSoftKey);
  ASSERT_TRUE(WaitFor(keypadShown, 4000)) << "the picture opens the keypad";
  Click(P::kFirstKey);
  Pause(400);
  EXPECT_TRUE(keypadShown()) << "a key of the keypad keeps it open";
  Click(P::kKeyBackspace);  // the digit out again: the login below types the whole password
  Pause(300);
  Click(P::kPassword);
  Pause(400);
  EXPECT_TRUE(keypadShown()) << "back in the password it stays";
  Click(P::kAccount);
  EXPECT_TRUE(WaitFor([&] { return !keypadShown(); }, 4000)) << "the focus left the password: the keypad closes";
}

// The trade button's page: the account typed in, the statement confirmed;
// the window's title and the panel's side show the account's name.
TEST_F(TradeWalk, LogInFromThePanelConfirmsTheStatementAndShowsTheAccount) {
  // The day's first login shows the statement: a program that logged the
  // trade side in before (its stand-in knows the statement confirmed) is
  // started again.
  if (RequestCount() > 0) {
    Restart();
    programStart_ = RequestCount();
  }
  const std::size_t before = RequestCount();
  std::string why;
  ASSERT_TRUE(TradeLogIn(1, &why)) << why;
  const std::vector<std::string> all = Requests();
  const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  const auto at = [&](const char* what) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l == what; }) - lines.begin();
  };
  EXPECT_LT(at("QuerySettlementInfo"), at("SettlementInfoConfirm"))
      << "the statement was shown before it was confirmed";
  EXPECT_LT(at("SettlementInfoConfirm"), at("QueryOrder"));
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->title, "卡洛星盘 模拟账户");
  EXPECT_TRUE(OrdersOnceQuiet(before).empty()) << "no order at login";
}

// 条件单 of the keyboard panel opens the condition-order dialog for the
// contract typed into the keyboard panel, not the one the standard panel
// (hidden in this mode) holds from earlier: the dialog's summary line
// follows the keyboard panel from rb2310 to SR309 and back.
TEST_F(TradeWalk, KeyboardPanelConditionOrderOpensForItsOwnContract) {
  UsePanel(1);
  const std::size_t before = RequestCount();
  // The summary the dialog shows for the contract typed; empty when none opened.
  const auto summaryFor = [](const std::string& code) {
    PickKeyboardContract(code);
    TypeKeyboardPrice("3600");
    const std::optional<ShownWindow> dialog = OpenKeyboardCondition(code);
    if (!dialog) return QImage();
    const QImage summary = ConditionSummary(*dialog);
    S().Screen().CloseWindow(*dialog);
    EXPECT_TRUE(S().WaitWindowGone("条件单设置", 5000));
    return summary;
  };
  const QImage rb = summaryFor("rb2310");
  ASSERT_FALSE(rb.isNull()) << "条件单 opened no dialog for rb2310";
  const QImage sr = summaryFor("SR309");
  ASSERT_FALSE(sr.isNull()) << "条件单 opened no dialog for SR309";
  EXPECT_GT(Difference(rb, sr), 0.01) << "the dialog shows the same contract for rb2310 and SR309";
  const QImage again = summaryFor("rb2310");
  ASSERT_FALSE(again.isNull()) << "条件单 opened no dialog for rb2310 again";
  EXPECT_LT(Difference(again, rb), 0.001) << "rb2310 again shows another contract";
  // Closed without 确定, the dialog armed nothing and sent nothing.
  EXPECT_TRUE(OrdersOnceQuiet(before).empty()) << "条件单 closed placed an order";
}

// A condition price typed as traders write it, "3,850": the field takes no
// comma, so OK arms the condition at 3850 (rb2310 trades under it) or the
// dialog refuses the price; nothing is sent either way (a condition at 3
// would buy on the next rb2310 quote, so two quotes pushed after 确定 are
// waited for before nothing sent counts). The armed conditions are read from
// the account's DEALLIST.SET (the magic, then 104-byte records: the contract
// code first, the condition price a double at byte 32), and removed with the
// program closed so no later login finds one.
TEST_F(TradeWalk, KeyboardPanelAConditionPriceTypedWithACommaIsArmedAtItsWholeValue) {
  UsePanel(1);
  const std::string list = S().UserDir() + "/80001/DEALLIST.SET";
  const auto levels = [&] {
    std::vector<double> out;
    std::ifstream in(list, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = 6; at + 104 <= bytes.size(); at += 104) {
      if (std::string(bytes.data() + at, strnlen(bytes.data() + at, 8)) != "rb2310") continue;
      double level = 0;
      std::memcpy(&level, bytes.data() + at + 32, sizeof level);
      out.push_back(level);
    }
    return out;
  };
  // A condition armed before (a scenario that failed before its end) goes
  // with the program closed.
  if (!levels().empty()) FreshStart(1, [&] { fs::remove(list); });
  ASSERT_TRUE(levels().empty()) << "a condition armed before the scenario";
  PickKeyboardContract("rb2310");
  SelectKeyboardPrice();
  S().Screen().Type("3600");
  Pause(300);
  const std::size_t before = RequestCount();
  Click(P::kKeyCondition);
  const std::optional<ShownWindow> dialog = S().WaitWindow("条件单设置", 5000);
  ASSERT_TRUE(dialog) << "条件单 opened no dialog";
  // The simple view: the price condition, 最新价 >= the condition price;
  // 确定 is the default button, Return in the field presses it.
  S().Screen().Click(dialog->frame.topLeft() + QPoint(319, 55));
  Pause(300);
  Keys("ctrl+a");
  S().Screen().Type("3,850");
  Pause(300);
  Keys("Return");
  const bool refused = S().AnswerBox("提示", "Return", 1500);
  if (refused) {
    S().Screen().CloseWindow(*dialog);
    EXPECT_TRUE(S().WaitWindowGone("条件单设置", 5000));
  } else {
    EXPECT_TRUE(S().WaitWindowGone("条件单设置", 5000)) << "确定 left the dialog open";
    EXPECT_TRUE(WaitFor([&] { return !levels().empty(); }, 5000)) << "确定 armed no condition";
    const std::vector<double> armed = levels();
    EXPECT_EQ(armed, std::vector<double>{3850.0}) << "the condition price stored is " << (armed.empty() ? 0 : armed[0]);
  }
  const std::size_t pushed = PushedQuotes("RB2310").size();
  EXPECT_TRUE(WaitFor([&] { return PushedQuotes("RB2310").size() >= pushed + 2; }, 30000))
      << "no rb2310 quotes pushed after 确定";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  EXPECT_TRUE(orders.empty()) << "the condition fired: " << orders[0];
  // No armed condition for the scenarios after: its file goes with the program closed.
  Restart([&] { fs::remove(list); });
  programStart_ = RequestCount();
}

// The keyboard panel: a price typed a digit a second, with a pause longer
// than the idle step's three seconds in its middle, stays a price: the
// digits after the pause finish it and place nothing. Enter finishes the
// price (the focus goes to 查可开); the order goes out only on the trader's
// own order key, once, at that price.
TEST_F(TradeWalk, KeyboardPanelAPriceTypedSlowlyGoesOutOnceOnTheOrderKey) {
  UsePanel(1);
  PickKeyboardContract("rb2310");
  const std::size_t before = RequestCount();
  SelectKeyboardPrice();
  for (const char* digit : {"3", "6"}) {
    Keys(digit);
    Pause(1100);
  }
  Pause(4500);  // idle in the middle of the price
  for (const char* digit : {"5", "0"}) {
    Keys(digit);
    Pause(1100);
  }
  EXPECT_TRUE(OrdersSince(before).empty()) << "a digit of the price placed an order";
  Keys("Return");  // the price is finished: 查可开
  Pause(800);
  EXPECT_TRUE(OrdersSince(before).empty()) << "Enter placed an order";
  Keys("1");  // 买开仓
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the order key placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3650 volume=1");
}

// A digit key held down in the keyboard panel: the press and the server's
// repeats are one order. That the display server repeats a held key is
// seen first in the price field: one press there is one digit, the same
// hold fills it with digits.
TEST_F(TradeWalk, KeyboardPanelAHeldDigitKeyIsOneOrder) {
  UsePanel(1);
  PickKeyboardContract("rb2310", "Return");
  const auto priceColumns = [] {
    const QImage field = Settled(kKeyPriceField, 1000);
    int columns = 0;
    for (int x = 0; x < field.width(); ++x) {
      bool ink = false;
      for (int y = 0; y < field.height() && !ink; ++y) ink = qGray(field.pixel(x, y)) < 128;
      columns += ink ? 1 : 0;
    }
    return columns;
  };
  SelectKeyboardPrice();
  S().Screen().Type("7");
  const int oneDigit = priceColumns();
  ASSERT_GT(oneDigit, 0) << "the price field shows the digit typed";
  SelectKeyboardPrice();
  S().Screen().KeyDown("7");
  Pause(1500);
  S().Screen().KeyUp("7");
  const int held = priceColumns();
  ASSERT_GE(held, 4 * oneDigit) << "a held key is not repeated: " << held << " columns of ink, one digit " << oneDigit;
  SelectKeyboardPrice();
  S().Screen().Type("3640");
  Keys("Return");  // the price is finished: the order block has the keys
  Pause(800);
  const std::size_t before = RequestCount();
  // Held for a second and a half: the display server repeats it after its
  // delay, some twenty times, as a keyboard's own repeat does.
  S().Screen().KeyDown("1");
  Pause(1500);
  S().Screen().KeyUp("1");
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the held key placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3640 volume=1");
}

// The standard panel with one-click orders: the contract code typed into
// its box leaves 数量 as it was, and a double click on 买入 is one order at
// the typed price.
TEST_F(TradeWalk, StandardPanelADoubleClickOnBuyIsOneOrderAtTheTypedPriceAndVolume) {
  UsePanel(0);
  S().FocusMain();
  Click(P::kStdContract);
  Keys("ctrl+a");
  S().Screen().Type("rb2310");
  Keys("Tab");
  Pause(2000);
  Click(P::kStdPrice);
  Pause(400);
  Keys("End shift+Home");
  S().Screen().Type("3630");
  Pause(300);
  const std::size_t before = RequestCount();
  DoubleClick(P::kStdBuy);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the double click placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3630 volume=1");
}

// Delete in the standard panel's price, as X delivers it (with a text of its
// own), takes out the digit after the caret: 3650 with the 5 deleted and a 6
// typed in its place is an order at 3660. Left and Right in this field step
// the price by a tick, so the caret is put after the 36 as a trader does it
// there: the 50 typed first, then Home and the 36.
TEST_F(TradeWalk, StandardPanelDeleteInThePriceTakesOutTheDigitAfterTheCaret) {
  UsePanel(0);
  S().FocusMain();
  Click(P::kStdContract);
  Keys("ctrl+a");
  S().Screen().Type("rb2310");
  Keys("Tab");
  Pause(2000);
  Click(P::kStdPrice);
  Pause(400);
  Keys("End shift+Home");
  S().Screen().Type("50");
  Keys("Home");
  S().Screen().Type("36");
  Keys("Delete");
  S().Screen().Type("6");
  Pause(300);
  const std::size_t before = RequestCount();
  DoubleClick(P::kStdBuy);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the double click placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3660 volume=1");
}

// The standard panel: Enter from the price goes to 买入, and a Space held on
// it (the display server repeating it some twenty times) is one order.
TEST_F(TradeWalk, StandardPanelAHeldSpaceOnBuyIsOneOrder) {
  UsePanel(0);
  PickStandardContract("rb2310");
  Click(P::kStdPrice);
  Pause(400);
  Keys("End shift+Home");
  S().Screen().Type("3625");
  Keys("Return");  // 买入 has the focus
  Pause(500);
  const std::size_t before = RequestCount();
  S().Screen().KeyDown("space");
  Pause(1500);
  S().Screen().KeyUp("space");
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the held Space placed no order";
  Pause(1500);
  const std::vector<std::string> orders = OrdersSince(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3625 volume=1");
}

// A resting order cancelled from the orders list: one cancel of that order
// reaches the broker, and its row leaves the list.
TEST_F(TradeWalk, CancellingARestingOrderSendsOneCancelAndItsRowGoes) {
  UsePanel(0);
  // An order under the market that rests.
  S().FocusMain();
  Click(P::kStdContract);
  Keys("ctrl+a");
  S().Screen().Type("rb2310");
  Keys("Tab");
  Pause(2000);
  Click(P::kStdPrice);
  Pause(400);
  Keys("End shift+Home");
  S().Screen().Type("3520");  // well under rb2310's market, inside its limits
  Pause(300);
  const std::size_t placed = RequestCount();
  Click(P::kStdBuy);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(placed).empty(); }, 5000)) << "买入 placed no order to cancel";
  ASSERT_EQ(OrdersOnceQuiet(placed).size(), 1u);
  Click(P::kFirstOrder);
  const QImage rows = Settled(P::kOrderRows, 2000);
  const std::size_t before = RequestCount();
  Click(P::kCancel);
  S().AnswerBox("确认", "alt+y", 2000);  // asked unless cancels go without a question
  ASSERT_TRUE(WaitFor([&] { return Requested("OrderAction", before); }, 5000)) << "no cancel reached the broker";
  EXPECT_TRUE(Quiet()) << "the stand-in left requests unanswered";
  int cancels = 0;
  const std::vector<std::string> lines = Requests();
  for (std::size_t i = before; i < lines.size(); ++i) cancels += lines[i].rfind("OrderAction ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(Requested("OrderAction contract=rb2310", before));
  EXPECT_TRUE(WaitChange(P::kOrderRows, rows, 0.02, 5000)) << "the cancelled order's row stays";
}

// The quick-deal bar shows while the panel floats: floated from the command
// strip, the bar's contract, price and 买开仓 make one order; docked again,
// the bar goes.
TEST_F(TradeWalk, TheQuickDealBarOfAFloatingPanelSendsOneOrder) {
  UsePanel(0);
  S().FocusMain();
  const QImage top = Look(P::kQuickDeal);
  Click(P::kFloatPanel);
  ASSERT_TRUE(WaitChange(P::kQuickDeal, top, 0.2, 5000)) << "floating, the panel shows no quick-deal bar";
  Settled(P::kQuickDeal, 2000);
  Click(P::kDealContract);
  Keys("ctrl+a");
  S().Screen().Type("rb2310");
  Keys("Tab");
  Pause(1500);
  Click(P::kDealPrice);
  Pause(300);
  Keys("End shift+Home");
  S().Screen().Type("3620");
  Pause(300);
  const std::size_t before = RequestCount();
  Click(P::kDealBuyOpen);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "买开仓 of the bar placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3620 volume=1");
  // Docked from the floating panel's own strip: the bar goes with it.
  Click(P::kDockPanel);
  EXPECT_TRUE(WaitFor([&] { return Difference(Look(P::kQuickDeal), top) < 0.05; }, 5000))
      << "docked, the quick-deal bar stays";
}

// A market order that fills shows as a trade and a position (hc2310, which
// no other scenario trades, is a position beside those the account held),
// and the orders list shows every order sent since the start. The rows are
// counted on screen, so the scenario starts afresh: the day's orders and
// fills of the scenarios before it would fill the lists past what their
// pages show (a row more could not be seen), and what they left resting
// could fill meanwhile.
TEST_F(TradeWalk, AFilledOrderShowsInTheTradesAndPositionsListsAndTheRestingOnesInTheOrders) {
  FreshStart(0);
  ASSERT_FALSE(HasFatalFailure());
  S().FocusMain();
  Click(P::kTradesPage);
  const int tradesBefore = ListRows(P::kTradesColumn);
  Click(P::kPositionsPage);
  const int positionsBefore = ListRows(P::kPositionsColumn);
  Click(P::kTradePage);
  Pause(800);
  Click(P::kStdContract);
  Keys("ctrl+a");
  S().Screen().Type("hc2310");
  Keys("Tab");
  Pause(1500);
  // 报价: 3.市价, the second of the list.
  Click(P::kStdPriceKind);
  Pause(500);
  Keys("Down Return");
  Pause(500);
  const std::size_t before = RequestCount();
  DoubleClick(P::kStdBuy);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the market order was not placed";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0].rfind("OrderInsert contract=hc2310 exchange=SHFE direction=0 offset=0 hedge=1 price=-", 0), 0u)
      << orders[0];
  // Back to 1.限价 for the scenarios after.
  Click(P::kStdPriceKind);
  Pause(500);
  Keys("Up Return");
  Pause(500);

  Click(P::kTradesPage);
  EXPECT_TRUE(WaitFor([&] { return ListRows(P::kTradesColumn) == tradesBefore + 1; }, 8000))
      << "trades listed: " << ListRows(P::kTradesColumn) << ", before " << tradesBefore;
  Click(P::kPositionsPage);
  EXPECT_TRUE(WaitFor([&] { return ListRows(P::kPositionsColumn) == positionsBefore + 1; }, 8000))
      << "positions listed: " << ListRows(P::kPositionsColumn) << ", before " << positionsBefore;
  Click(P::kOrdersPage);
  const int sent = static_cast<int>(OrdersSince(programStart_).size());
  EXPECT_TRUE(WaitFor([&] { return ListRows(P::kOrdersColumn) == sent + 1; }, 8000))
      << "orders listed: " << ListRows(P::kOrdersColumn) << " for " << sent << " sent and the day's first";
  Click(P::kTradePage);
  Pause(800);
}

// A stop typed on the wrong side of the market (above it, for the long
// cu2309) and confirmed with Return: the warning shows and the dialog stays
// open; nothing of it reaches the position.
TEST_F(TradeWalk, AStopOnTheWrongSideConfirmedWithReturnIsWarnedAndTheDialogStays) {
  using D = StopDialogLayout;
  UsePanel(0);
  S().FocusMain();
  Click(P::kTradePage);
  Pause(800);
  Click(P::kFirstPosition);
  Pause(500);
  Click(P::kStopButton);
  const std::optional<ShownWindow> dialog = S().WaitWindow("止损止盈设置", 5000);
  ASSERT_TRUE(dialog) << "止损止盈 opened no dialog";
  int last = 0;
  ASSERT_TRUE(WaitFor([&] { return (last = static_cast<int>(LastPushed("CU2309").last)) > 0; }, 20000))
      << "no cu2309 price pushed";
  S().Screen().Click(dialog->frame.topLeft() + D::kStop);
  Pause(400);
  Keys("End shift+Home");
  S().Screen().Type(std::to_string(last + 1000));
  Keys("Return");
  EXPECT_TRUE(S().AnswerBox("警告", "Return", 3000)) << "no warning for a stop above the market";
  Pause(400);
  EXPECT_TRUE(S().Window("止损止盈设置")) << "Return closed the dialog as saved";
  if (const std::optional<ShownWindow> still = S().Window("止损止盈设置")) {
    S().Screen().Click(still->frame.topLeft() + D::kBelowRows);
    Keys("Escape");
    EXPECT_TRUE(S().WaitWindowGone("止损止盈设置", 5000)) << "Escape left the dialog open";
  }
}

// A stop set on a long position two steps under the market, trailing by a
// step: the first pushed quote at or under it fires it, and one closing
// order (a sell, not an open) of the stop's volume reaches the broker.
TEST_F(TradeWalk, AStopNearTheMarketFiresOnAPushedQuoteAsOneClosingOrder) {
  UsePanel(0);
  std::size_t before = 0;
  SetStopUnderTheMarket(&before, 3);
  if (HasFatalFailure()) return;
  const std::size_t pushedAtSave = PushedQuotes("CU2309").size();
  // What the market did meanwhile tells a stop the program missed from a
  // market that never fell to it.
  const auto pushedSince = [&] {
    const std::vector<Pushed> all = PushedQuotes("CU2309");
    std::string text;
    for (std::size_t i = pushedAtSave; i < all.size(); ++i)
      text += " " + std::to_string(static_cast<int>(all[i].last)) + "/" + std::to_string(static_cast<int>(all[i].bid));
    return text;
  };
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 90000))
      << "the stop never fired; cu2309 pushed (last/bid) since 保存:" << pushedSince();
  // The stop's order fills at the stand-in or, unfilled after a few seconds
  // (whether it fills depends on the stand-in's book at that moment), its
  // task cancels and sends again at the new price, a chase the trader stops
  // with 中止. Either way the first order is the one the stop sent.
  if (WaitFor([&] { return Requested("OrderAction", before); }, 15000)) {
    Click(P::kStopTaskAbort);
    EXPECT_TRUE(S().AnswerBox("确认", "alt+y", 5000)) << "中止 asked nothing";
    S().WaitWindowGone("确认", 3000);
    Pause(1000);
  } else {
    EXPECT_TRUE(Quiet()) << "the stand-in left requests unanswered";
  }
  std::vector<std::string> orders;
  const std::vector<std::string> lines = Requests();
  for (std::size_t i = before; i < lines.size() && lines[i].rfind("OrderAction ", 0) != 0; ++i)
    if (lines[i].rfind("OrderInsert ", 0) == 0) orders.push_back(lines[i]);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0].rfind("OrderInsert contract=cu2309 exchange=SHFE direction=1 offset=", 0), 0u) << orders[0];
  EXPECT_EQ(orders[0].find("offset=0"), std::string::npos) << "the stop opened a position: " << orders[0];
  EXPECT_NE(orders[0].find(" volume=1"), std::string::npos) << orders[0];
}

// 交易统计 opens the account report; 生成报告 writes it (toji.html in the
// program folder, naming the account) and shows it in the window.
TEST_F(TradeWalk, TheAccountReportShowsTheAccountsStatement) {
  UsePanel(0);
  const std::string report = S().Work() + "/dist/bin/toji.html";
  fs::remove(report);
  S().FocusMain();
  Click(P::kReportItem);
  const std::optional<ShownWindow> window = S().WaitWindow("交易及账户报告", 5000);
  ASSERT_TRUE(window) << "交易统计 opened no report window";
  const QRect page(window->frame.x() + 20, window->frame.y() + 90, 600, 400);
  // The window's empty page once it is drawn and holds still.
  QImage blank = S().Screen().Grab(page);
  WaitFor(
      [&] {
        Pause(250);
        QImage now = S().Screen().Grab(page);
        const bool still = Difference(now, blank) < 0.002;
        blank = now;
        return still;
      },
      3000);
  S().Screen().Click(window->frame.topLeft() + QPoint(560, 53));  // 生成报告
  EXPECT_TRUE(WaitFor([&] { return Difference(S().Screen().Grab(page), blank) > 0.02; }, 20000))
      << "the window shows no report";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(report); }, 5000)) << "no report written";
  std::ifstream in(report, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("80001"), std::string::npos) << "the report names no account";
  S().Screen().CloseWindow(*window);
  EXPECT_TRUE(S().WaitWindowGone("交易及账户报告", 5000));
}

// The fast-order panel (快单手): the contract, price and 下单 are one order,
// once 一键下单 (checked at the login) is switched off.
TEST_F(TradeWalk, FastPanelOrderIsOneOrderAtTheTypedPrice) {
  UsePanel(2);
  S().FocusMain();
  Click(P::kFastOneClick);
  Pause(300);
  Click(P::kFastContract);
  Keys("ctrl+a");
  S().Screen().Type("rb2310");
  Keys("Tab");
  Pause(1500);
  Click(P::kFastPrice);
  Pause(300);
  Keys("End shift+Home");
  S().Screen().Type("3610");
  Pause(300);
  const std::size_t before = RequestCount();
  Click(P::kFastOrder);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "下单 placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3610 volume=1");
}

// The keyboard panel's 查可开 clicked again within the query interval (the
// contract's own query went out a moment ago) shows the interval note; once
// the trader closes it the order block has the keys: the order key typed
// next is one order at the panel's price.
TEST_F(TradeWalk, KeyboardPanelAfterTheQueryIntervalNoteTheOrderKeyIsOneOrder) {
  UsePanel(1);
  // The contract's query goes out when the contract changes: an earlier
  // scenario may have left rb2310 picked.
  PickKeyboardContract("cu2309");
  PickKeyboardContract("rb2310");
  SelectKeyboardPrice();
  S().Screen().Type("3600");
  const std::size_t before = RequestCount();
  Click(P::kKeyQuery);
  ASSERT_TRUE(S().AnswerBox("提示", "Return", 5000)) << "no interval note";
  ASSERT_TRUE(S().WaitWindowGone("提示", 3000));
  Pause(500);
  EXPECT_TRUE(OrdersSince(before).empty()) << "查可开 placed an order";
  Keys("1");  // 买开仓
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the order key placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3600 volume=1");

  // Past the interval the query goes out without a note, and the block
  // keeps the keys all the same.
  Pause(10500);
  const std::size_t later = RequestCount();
  Click(P::kKeyQuery);
  ASSERT_TRUE(WaitFor([&] { return Requested("QueryMaxOrderVolume", later); }, 5000)) << "查可开 asked nothing";
  Pause(1000);
  EXPECT_FALSE(S().Window("提示")) << "a note past the interval";
  Keys("1");
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(later).empty(); }, 5000))
      << "the order key after 查可开 placed no order";
  const std::vector<std::string> again = OrdersOnceQuiet(later);
  ASSERT_EQ(again.size(), 1u) << again.back();
  EXPECT_EQ(again[0].rfind("OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 ", 0), 0u) << again[0];
}

}  // namespace
}  // namespace walk
