// The trader's order paths beyond a plain buy: a sell and a close at a price
// word, the quick actions on a position, condition orders that fire on a
// pushed quote, kept opening-trigger orders, the confirmation box of an
// account without one-click orders, keyboard orders turned on in the
// options, and stops that close their position once: after a refused
// refresh, and at a limit-down locked without a bid. What the terminal sent
// is read from the stand-in broker's request log, what it keeps from the
// account's files, and the positions as the trade page lists them. The
// stand-in trades the quote service's market at the service's clock, so an
// order at the price the terminal shows fills at once.
//
// The account starts the day with four positions, listed in this order:
// cu2309 long 2 of yesterday, cu2309 long 1 of today, IF2309 long 1 and
// SR309 short 2.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "ChartText.h"
#include "TradeSide.h"

namespace walk {
namespace {

namespace fs = std::filesystem;
using P = TradePanelLayout;

constexpr int kCuYesterday = 0, kCuToday = 1, kIf = 2, kSr = 3;

class OrderWalk : public TradeSideTest {
 protected:
  static void SetUpTestSuite() { OpenTradeSession("order", kConsign); }
  static void TearDownTestSuite() { CloseSession(); }

  // The standard panel logged in on an account as the day starts: the
  // program is started again when an earlier scenario sent an order.
  // One-click orders on and the panel docked, as the group's account starts.
  static void FreshAccount() {
    // A panel left floating floats again at the next login: the options go back too.
    const bool oneClick = ReadConsign().find("ExpressOrder=1") != std::string::npos &&
                          ReadConsign().find("FloatUI=1") == std::string::npos;
    if (oneClick && TradeLoggedIn() && OrdersSince(programStart_).empty() && mode_ == 0) return;
    if (!oneClick || !OrdersSince(programStart_).empty()) {
      FreshStart(0, [] { std::ofstream(AccountDir() + "/Consign.ini") << kConsign; });
      return;
    }
    UsePanel(0);
  }

  // Steps under the market for a stop the market does not reach by itself
  // within a scenario, yet above the bid at a limit-down (TradeSide.h).
  static constexpr int kFarSteps = 8;
  // The standard panel logged in afresh with stops that watch the bid and
  // fire on the first price at or past them, and the stand-in playing these
  // faults from the login on (taken out of its settings again once it has
  // read them).
  static void FreshStopAccount(const std::vector<std::string>& faults) {
    FreshStart(0, [&] {
      std::ofstream(AccountDir() + "/Consign.ini")
          << kConsign << "[Script]\r\nStopTrigger=1\r\nStopTriggerMethodL=1\r\n";
      DropBridgeSettings({"fault"});
      std::string lines;
      for (const std::string& fault : faults) lines += fault + "\n";
      AddBridgeSettings(lines);
    });
    DropBridgeSettings({"fault"});
  }

  // The value of key=... in a request line; NaN when absent.
  static double Field(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? std::nan("") : std::atof(line.c_str() + at + key.size() + 2);
  }
  // The request line without its price (contract, exchange, direction,
  // offset, hedge and volume).
  static std::string WithoutPrice(const std::string& line) {
    const std::size_t at = line.find(" price=");
    if (at == std::string::npos) return line;
    const std::size_t end = line.find(' ', at + 1);
    return line.substr(0, at) + (end == std::string::npos ? "" : line.substr(end));
  }
  // The trade page's positions: the row slots that show a row, and those
  // whose side reads 卖 (green; 买 is red).
  static int PositionRowsWith(const QRect& column, const std::function<bool(QRgb)>& ink) {
    const QImage image = Settled(column, 1500);
    int rows = 0;
    for (int top = 0; top + P::kPositionRowHeight <= image.height(); top += P::kPositionRowHeight) {
      bool found = false;
      for (int y = top; y < top + P::kPositionRowHeight && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x) found = ink(image.pixel(x, y));
      rows += found ? 1 : 0;
    }
    return rows;
  }
  static int PositionRows() {
    return PositionRowsWith(P::kPositionCodes, [](QRgb c) { return qGray(c) < 160; });
  }
  static int ShortRows() {
    return PositionRowsWith(P::kPositionSides, [](QRgb c) { return qGreen(c) > 90 && qRed(c) < 90 && qBlue(c) < 90; });
  }
  // The page tree's 参数设置: the trading options dialog; in it, from its
  // client area's corner, the 一键下单 and 键盘下单 boxes and 确定.
  static constexpr QPoint kOptionsItem{60, 862};
  static constexpr QPoint kOneClickBox{22, 252};
  static constexpr QPoint kKeyboardBox{22, 72};
  static constexpr QPoint kOptionsOk{516, 420};
  // The page tree's 银期转帐, and on its page the two passwords, the
  // amount, 银行 -> 期货 and the notice line over the fields.
  static constexpr QPoint kBankItem{60, 892};
  static constexpr QPoint kFundPasswordField{287, 860};
  static constexpr QPoint kBankPasswordField{287, 888};
  static constexpr QPoint kAmountField{287, 917};
  static constexpr QPoint kBankToFutures{536, 917};
  static constexpr QRect kBankNotice{160, 822, 600, 18};
  // The command strip's float button; the floating panel's dock button lies
  // on its own strip, kDockFromRight left of its right edge, at kDockY; the
  // docked panel's page tree.
  static constexpr QPoint kFloatPanel{1267, 793};
  static constexpr int kDockFromRight = 13, kDockY = 447;
  static constexpr QRect kPanelTree{0, 748, 148, 150};
  // The floating panel's frame as the screen shows it: its blue caption band
  // (the row through its middle) and the blue border under it; empty while
  // docked.
  static QRect FloatingFrame() {
    const QImage page = Look(QRect(0, 0, kScreenW, 1000));
    const auto blue = [&](int x, int y) {
      const QRgb c = page.pixel(x, y);
      return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80;
    };
    for (int y = 100; y < page.height(); y += 2) {
      int left = -1, right = -1;
      for (int x = 0; x < page.width(); ++x)
        if (blue(x, y)) {
          if (left < 0) left = x;
          right = x;
        }
      if (left < 0 || right - left < 200) continue;
      // A caption band: most of the row between its ends is blue.
      int run = 0;
      for (int x = left; x <= right; ++x) run += blue(x, y) ? 1 : 0;
      if (run < (right - left) * 6 / 10) continue;
      int bottom = y;
      for (int yy = y; yy < page.height(); ++yy)
        if (blue(right, yy)) bottom = yy;
      int top = y;
      while (top > 0 && blue(right, top - 1)) --top;
      return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return {};
  }
  static constexpr char kConsign[] = "[Config]\r\nExpressOrder=1\r\n";

  // A quick action's order (its price aside), sent again at the new price
  // each time the options' seconds pass unfilled and the one before is
  // cancelled: as often as the market leaves it, one cancel before each resend.
  static void ExpectSentUntilFilled(std::size_t from, const std::vector<std::string>& orders,
                                    const std::string& order) {
    ASSERT_FALSE(orders.empty());
    for (const std::string& sent : orders) EXPECT_EQ(WithoutPrice(sent), order);
    std::size_t cancels = 0;
    const std::vector<std::string> sent = Requests();
    for (std::size_t i = from; i < sent.size(); ++i) cancels += sent[i].rfind("OrderAction", 0) == 0 ? 1 : 0;
    EXPECT_EQ(cancels, orders.size() - 1) << "each order sent again follows the cancel of the one before";
  }

  static std::string ReadConsign() {
    std::ifstream in(AccountDir() + "/Consign.ini", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  static void SelectPosition(int row) {
    S().FocusMain();
    Click(P::kTradePage);
    Pause(500);
    Click(P::PositionRow(row));
    Pause(800);
  }
};

// A sell that closes yesterday's long at 对手价: one order, a sell (1) that
// closes (1) both lots, priced at the first bid the terminal was showing (not
// the ask, not the last price); it fills and the long's row leaves the list.
TEST_F(OrderWalk, ASellToCloseAtTheOpponentPriceGoesOutAtTheBidAndThePositionGoes) {
  FreshAccount();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(PositionRows(), 4) << "the day's four positions";
  SelectPosition(kCuYesterday);  // the panel takes cu2309
  // 开平: 3.平仓, the third of the list; 数量 2; the price stays 对手价.
  Click(P::kStdOffset);
  Pause(500);
  Keys("Down Down Return");
  Pause(500);
  Click(P::kStdVolume);
  Pause(300);
  Keys("ctrl+a");
  S().Screen().Type("2");
  Pause(300);
  // The panel prices the word from the pushed quote: one has come.
  ASSERT_TRUE(WaitFor([] { return !PushedQuotes("CU2309").empty(); }, 30000)) << "no cu2309 quote pushed";
  const std::size_t quotesBefore = PushedQuotes("CU2309").size();
  const std::size_t before = RequestCount();
  Click(P::kStdSell);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "卖出 placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(WithoutPrice(orders[0]), "OrderInsert contract=cu2309 exchange=SHFE direction=1 offset=1 hedge=1 volume=2");
  // The bid of the quote the terminal held when the order went: the last
  // pushed before the click, or one pushed in between.
  const std::vector<Pushed> quotes = PushedQuotes("CU2309");
  const double price = Field(orders[0], "price");
  bool atABid = false;
  std::string seen;
  for (std::size_t i = quotesBefore - 1; i < quotes.size(); ++i) {
    atABid |= std::abs(quotes[i].bid - price) < 1e-6;
    seen += " bid " + std::to_string(quotes[i].bid) + " ask " + std::to_string(quotes[i].ask) + ";";
  }
  EXPECT_TRUE(atABid) << "price " << price << ", quotes:" << seen;
  EXPECT_TRUE(WaitFor([] { return PositionRows() == 3; }, 10000))
      << "positions listed: " << PositionRows() << ", the closed long still there";
}

// The quick actions under the positions list, each on its selected row:
// 快捷平仓 of the short SR309 buys both lots back (one close); 快捷反手 of the
// long IF2309 sells it (a close) and sells one more (an open); 快捷锁仓 of
// today's cu2309 long sells one to open. Each is what the broker got (an
// order the market left unfilled for the options' seconds is cancelled and
// sent again), and the list shows it: the short gone, IF2309 now a short, a
// cu2309 short.
TEST_F(OrderWalk, QuickCloseReverseAndLockSendTheirOrdersAndThePositionsFollow) {
  FreshAccount();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(PositionRows(), 4) << "the day's four positions";
  ASSERT_EQ(ShortRows(), 1) << "SR309 the one short";

  SelectPosition(kSr);
  std::size_t before = RequestCount();
  Click(P::kQuickClose);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 8000)) << "快捷平仓 placed no order";
  // Filled at once, or sent again until it is.
  EXPECT_TRUE(WaitFor([] { return PositionRows() == 3 && ShortRows() == 0; }, 30000))
      << "after the close: " << PositionRows() << " rows, " << ShortRows() << " short";
  std::vector<std::string> orders = OrdersOnceQuiet(before);
  ExpectSentUntilFilled(before, orders,
                        "OrderInsert contract=SR309 exchange=CZCE direction=0 offset=1 hedge=1 volume=2");

  SelectPosition(kIf);
  before = RequestCount();
  Click(P::kQuickReverse);
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<std::string> sent = OrdersSince(before);
        return !sent.empty() && sent.back().find(" offset=0 ") != std::string::npos;
      },
      30000))
      << "快捷反手 placed " << OrdersSince(before).size() << " orders and no open";
  orders = OrdersOnceQuiet(before);
  // The close until it fills, then the one open: never an open before the
  // close is done, never two.
  ASSERT_GE(orders.size(), 2u) << orders.back();
  ExpectSentUntilFilled(before, {orders.begin(), orders.end() - 1},
                        "OrderInsert contract=IF2309 exchange=CFFEX direction=1 offset=1 hedge=1 volume=1");
  EXPECT_EQ(WithoutPrice(orders.back()),
            "OrderInsert contract=IF2309 exchange=CFFEX direction=1 offset=0 hedge=1 volume=1");
  EXPECT_TRUE(WaitFor([] { return PositionRows() == 3 && ShortRows() == 1; }, 10000))
      << "after the reverse: " << PositionRows() << " rows, " << ShortRows() << " short";

  SelectPosition(kCuToday);
  before = RequestCount();
  Click(P::kQuickLock);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 8000)) << "快捷锁仓 placed no order";
  EXPECT_TRUE(WaitFor([] { return PositionRows() == 4 && ShortRows() == 2; }, 30000))
      << "after the lock: " << PositionRows() << " rows, " << ShortRows() << " short";
  orders = OrdersOnceQuiet(before);
  ExpectSentUntilFilled(before, orders,
                        "OrderInsert contract=cu2309 exchange=SHFE direction=1 offset=0 hedge=1 volume=1");
}

// The trading options dialog turns one-click orders off (一键下单, kept in
// the account's Consign.ini on 确定): 买入 then asks first; 否 sends nothing,
// 是 sends exactly the one order.
TEST_F(OrderWalk, WithOneClickOrdersTurnedOffAnOrderGoesOnlyThroughItsConfirmation) {
  FreshAccount();
  ASSERT_FALSE(HasFatalFailure());
  S().FocusMain();
  Click(kOptionsItem);
  const std::optional<ShownWindow> dialog = S().WaitWindow("交易参数设置", 5000);
  ASSERT_TRUE(dialog) << "参数设置 opened no options dialog";
  Pause(500);
  S().Screen().Click(dialog->frame.topLeft() + kOneClickBox);
  Pause(300);
  S().Screen().Click(dialog->frame.topLeft() + kOptionsOk);
  ASSERT_TRUE(S().WaitWindowGone("交易参数设置", 5000)) << "确定 left the options dialog open";
  EXPECT_NE(ReadConsign().find("ExpressOrder=0"), std::string::npos) << "one-click orders not turned off on file";

  PickStandardContract("rb2310");
  TypeStandardPrice("3600");
  std::size_t before = RequestCount();
  Click(P::kStdBuy);
  ASSERT_TRUE(S().AnswerBox("确认", "alt+n", 5000)) << "买入 asked nothing with one-click orders off";
  ASSERT_TRUE(S().WaitWindowGone("确认", 3000));
  EXPECT_TRUE(OrdersOnceQuiet(before).empty()) << "否 sent the order";

  before = RequestCount();
  Click(P::kStdBuy);
  ASSERT_TRUE(S().AnswerBox("确认", "alt+y", 5000)) << "买入 asked nothing the second time";
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "是 sent no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3600 volume=1");
}

// The positions list's 刷新 turned down by the broker: the trader is told,
// and the list and the stop set on its first row a moment before stay as
// they were. When the price then falls through the stop, it closes its lot
// once.
TEST_F(OrderWalk, ARefusedPositionsRefreshKeepsAStopThatThenClosesItsPositionOnce) {
  // The login asks for the positions first; 刷新 is the second request.
  FreshStopAccount({"fault=refuse QueryInvestorPosition at=2"});
  ASSERT_FALSE(HasFatalFailure());
  const int rows = ListRows(P::kPositionCodes);
  std::size_t before = 0;
  // Out of the market's reach by itself while the list is refreshed.
  SetStopUnderTheMarket(&before, 5, kFarSteps, false);
  if (HasFatalFailure()) return;
  const std::size_t refreshed = RequestCount();
  Click(P::kRefreshPositions);
  ASSERT_TRUE(WaitFor([&] { return Requested("QueryInvestorPosition", refreshed); }, 5000)) << "刷新 asked nothing";
  EXPECT_TRUE(S().AnswerBox("提示", "Return", 5000)) << "the trader was not told the refresh was refused";
  EXPECT_TRUE(S().WaitWindowGone("提示", 3000));
  EXPECT_EQ(ListRows(P::kPositionCodes), rows) << "the refused refresh changed the positions listed";
  EXPECT_TRUE(OrdersSince(before).empty()) << "the stop fired before the price reached it";
  // A sharp fall to just above the limit-down, through the stop, bids and all.
  const std::size_t fell = RequestCount();
  std::ofstream(QuoteControlPath(), std::ios::app) << "limit-down CU2309 0\n";
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(fell).empty(); }, 20000)) << "the stop never fired";
  // A second close would follow within seconds of the first. (The refused
  // list is asked for again meanwhile: the terminal owes it.)
  Pause(8000);
  EXPECT_TRUE(WaitFor([] { return AnswerCount() >= RequestCount(); }, 10000))
      << "the stand-in left requests unanswered";
  const std::vector<std::string> orders = OrdersSince(before);
  std::string sent;
  for (const std::string& order : orders) sent += "\n  " + order;
  ASSERT_EQ(orders.size(), 1u) << "orders sent:" << sent;
  EXPECT_EQ(orders[0].rfind("OrderInsert contract=cu2309 exchange=SHFE direction=1 offset=", 0), 0u) << orders[0];
  EXPECT_EQ(orders[0].find("offset=0"), std::string::npos) << "the stop opened a position: " << orders[0];
  EXPECT_NE(orders[0].find(" volume=1"), std::string::npos) << orders[0];
}

// cu2309 locks at its limit-down: three quotes with no bid, far under a stop
// on the long position. A close could not be priced: nothing is sent, the
// stop waits (the day's trade log says so), and it fires once the bid is
// back, still under it: exactly one closing order.
TEST_F(OrderWalk, AStopAtALockedLimitDownWaitsForTheBidAndThenClosesOnce) {
  FreshStopAccount({});
  ASSERT_FALSE(HasFatalFailure());
  std::size_t before = 0;
  // Out of the market's reach by itself, above the limit-down's bid.
  SetStopUnderTheMarket(&before, 5, kFarSteps, false);
  if (HasFatalFailure()) return;
  const std::size_t pushedBefore = PushedQuotes("CU2309").size();
  const std::size_t locked = RequestCount();
  std::ofstream(QuoteControlPath(), std::ios::app) << "limit-down CU2309 3\n";
  // The pushes since: three without a bid, then one with it.
  std::vector<Pushed> pushed;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<Pushed> all = PushedQuotes("CU2309");
        pushed.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(pushedBefore, all.size())), all.end());
        return std::count_if(pushed.begin(), pushed.end(), [](const Pushed& p) { return p.bid > 0; }) > 0;
      },
      30000))
      << "the quote service never pushed the bid back";
  EXPECT_EQ(std::count_if(pushed.begin(), pushed.end(), [](const Pushed& p) { return p.bid == 0; }), 3)
      << "pushes without a bid";
  const std::vector<std::string> lines = Requests();
  for (std::size_t i = before; i < lines.size(); ++i)
    if (lines[i].rfind("OrderInsert ", 0) == 0 && i < locked)
      ADD_FAILURE() << "the stop fired before the limit-down: " << lines[i];
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(locked).empty(); }, 10000)) << "the stop never fired on the bid";
  EXPECT_TRUE(Quiet()) << "the stand-in left requests unanswered";
  Pause(8000);
  const std::vector<std::string> orders = OrdersSince(before);
  std::string sent;
  for (const std::string& order : orders) sent += "\n  " + order;
  ASSERT_EQ(orders.size(), 1u) << "orders sent:" << sent;
  EXPECT_EQ(orders[0].rfind("OrderInsert contract=cu2309 exchange=SHFE direction=1 offset=", 0), 0u) << orders[0];
  EXPECT_EQ(orders[0].find("offset=0"), std::string::npos) << "the stop opened a position: " << orders[0];
  EXPECT_NE(orders[0].find(" volume=1"), std::string::npos) << orders[0];
  // "止损止盈已触发，但没有可用的报价，等待报价后平仓|cu2309|", in GBK, once.
  const std::string waits =
      "\xd6\xb9\xcb\xf0\xd6\xb9\xd3\xaf\xd2\xd1\xb4\xa5\xb7\xa2\xa3\xac\xb5\xab\xc3\xbb\xd3\xd0\xbf\xc9"
      "\xd3\xc3\xb5\xc4\xb1\xa8\xbc\xdb\xa3\xac\xb5\xc8\xb4\xfd\xb1\xa8\xbc\xdb\xba\xf3\xc6\xbd\xb2\xd6|cu2309|";
  const std::string logs = TradeLogs();
  std::size_t told = 0;
  for (std::size_t at = logs.find(waits); at != std::string::npos; at = logs.find(waits, at + 1)) ++told;
  EXPECT_EQ(told, 1u) << "the trade log (" << AccountDir() << "/tradelog) tells the stop waiting for a bid";
}

// 键盘下单 turned on in the trading options dialog: on 确定 the trader is
// warned that in the order area a digit key now sends its order at once,
// and the keyboard panel takes the standard one's place. There, with a
// contract and a price typed, one digit key sends exactly one order.
TEST_F(OrderWalk, KeyboardOrdersTurnedOnInTheOptionsWarnAndThenADigitKeySendsOneOrder) {
  FreshAccount();
  ASSERT_FALSE(HasFatalFailure());
  S().FocusMain();
  Click(kOptionsItem);
  const std::optional<ShownWindow> dialog = S().WaitWindow("交易参数设置", 5000);
  ASSERT_TRUE(dialog) << "参数设置 opened no options dialog";
  Pause(500);
  S().Screen().Click(dialog->frame.topLeft() + kKeyboardBox);
  Pause(300);
  S().Screen().Click(dialog->frame.topLeft() + kOptionsOk);
  ASSERT_TRUE(S().WaitWindowGone("交易参数设置", 5000)) << "确定 left the options dialog open";
  // Whatever follows, the panel is no longer the standard one.
  mode_ = 1;
  const std::optional<ShownWindow> warning = S().WaitWindow("警告", 5000);
  ASSERT_TRUE(warning) << "turning keyboard orders on gave no warning";
  Pause(500);
  const QImage box = S().Screen().Grab(warning->frame);
  // (The box wraps its line after 立即.)
  for (const char* words : {"您已启用", "当下单区域激活时", "中任一按键委托将立即"})
    EXPECT_TRUE(ShowsText(box, words)) << "the warning does not say " << words;
  if (HasFailure()) KeepScreen("keyboard-warning");
  ASSERT_TRUE(S().AnswerBox("警告", "Return", 3000));
  ASSERT_TRUE(S().WaitWindowGone("警告", 3000)) << "the warning stayed open";

  PickKeyboardContract("rb2310");
  TypeKeyboardPrice("3600");
  Keys("Return");  // the price is finished: 查可开
  Pause(800);
  const std::size_t before = RequestCount();
  Keys("1");  // 买开仓
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the digit key placed no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3600 volume=1");
}

}  // namespace
}  // namespace walk
