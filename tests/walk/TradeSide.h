// The trading side of a walk group as a trader drives it: the panel's login
// with the demo account and the statement confirmed, the stand-in broker's
// request and answer logs (bin/tradebridge-requests.log and
// bin/tradebridge-answers.log of the install) read from outside, and where
// the docked panel shows its parts. A group of order scenarios derives its
// fixture from TradeSideTest.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "WalkFixture.h"

namespace walk {

// Where the docked panel shows its parts, in the main window's client area.
struct TradePanelLayout {
  static constexpr QPoint kLoginGroup{376, 767};  // the login page's group
  static QPoint Login(int x, int y) { return kLoginGroup + QPoint(x, y); }
  static constexpr QPoint kServer{416, 799};
  static constexpr QPoint kAccount{671, 804};
  static constexpr QPoint kPassword{671, 832};
  static constexpr QPoint kSecurityType{646, 860};
  static constexpr QPoint kCode{714, 860};
  static constexpr QPoint kLoginButton{638, 929};
  // The soft keypad's picture beside the password, the keypad, its first
  // key and its backspace.
  static constexpr QRect kKeypad{846, 793, 90, 124};
  static constexpr QPoint kSoftKey{752, 832}, kFirstKey{860, 807}, kKeyBackspace{905, 900};
  static QPoint Mode(int mode) { return Login(170 + 74 * mode, 138); }  // 普通, 键盘下单, 快单手
  static constexpr QPoint kConfirm{616, 965};                           // 确认 of the notice and statement pages
  static constexpr QRect kServers{376, 791, 150, 124};
  // The keyboard panel.
  static constexpr QPoint kKeyContract{1060, 777};
  static constexpr QPoint kKeyPrice{1055, 873};
  static constexpr QPoint kKeyQuery{1095, 965};      // 查可开 of the order block
  static constexpr QPoint kKeyCondition{1188, 965};  // and its 条件单
  // The order block of its nine buttons.
  static constexpr QRect kKeyBlock{967, 887, 280, 92};
  // The standard panel: contract, 开平, 数量, 报价 (限价 or 市价), price, 买入 and 卖出.
  static constexpr QPoint kStdContract{262, 777};
  static constexpr QPoint kStdOffset{262, 803};
  static constexpr QPoint kStdVolume{262, 828};
  static constexpr QPoint kStdPriceKind{265, 853};
  static constexpr QPoint kStdPrice{256, 878};
  static constexpr QPoint kStdBuy{226, 925};
  static constexpr QPoint kStdSell{300, 925};
  static constexpr QPoint kStdCondition{367, 879};  // 条件单
  // The command strip's close: logs the trade side out.
  static constexpr QPoint kClosePanel{1267, 772};
  // The orders list beside the standard panel: its rows, the first of them, 撤单 and 全部撤单.
  static constexpr QRect kOrderRows{470, 894, 560, 40};
  static constexpr QPoint kFirstOrder{543, 903}, kCancel{483, 969}, kCancelAll{520, 969};
  // The page tree: 交易, 当日委托, 当日成交, 持仓 and 交易统计.
  static constexpr QPoint kTradePage{45, 770};
  static constexpr QPoint kOrdersPage{60, 785};
  static constexpr QPoint kTradesPage{60, 799};
  static constexpr QPoint kPositionsPage{50, 814};
  static constexpr QPoint kReportItem{60, 906};
  // The first column of the list of those pages, from its first row down.
  static constexpr QRect kOrdersColumn{474, 783, 50, 170};
  static constexpr QRect kTradesColumn{454, 783, 50, 170};
  static constexpr QRect kPositionsColumn{474, 783, 40, 170};
  // The trade page's positions list: its rows and the buttons under it
  // (快捷平仓, 快捷反手, 快捷锁仓, 全部平仓, 止损止盈, 刷新).
  static constexpr QPoint kFirstPosition{490, 792};
  static constexpr int kPositionRowHeight = 15;
  static constexpr QRect kPositionCodes{472, 785, 45, 62};
  static constexpr QRect kPositionSides{524, 785, 20, 62};  // 买 red, 卖 green
  static QPoint PositionRow(int row) { return kFirstPosition + QPoint(0, row * kPositionRowHeight); }
  static constexpr QPoint kQuickClose{487, 861};
  static constexpr QPoint kQuickReverse{551, 861};
  static constexpr QPoint kQuickLock{615, 861};
  static constexpr QPoint kStopButton{743, 861};
  static constexpr QPoint kRefreshPositions{795, 861};  // 刷新
  // 中止 of the order task page a fired stop shows.
  static constexpr QPoint kStopTaskAbort{645, 965};
  // The command strip's float button, and the floating panel's dock button.
  static constexpr QPoint kFloatPanel{1267, 793}, kDockPanel{1025, 447};
  // The quick-deal bar over the pages while the panel floats: its contract,
  // price and 买开.
  static constexpr QRect kQuickDeal{0, 52, 720, 22};
  static constexpr QPoint kDealContract{70, 63}, kDealPrice{285, 63}, kDealBuyOpen{375, 63};
  // The fast-order panel (快单手): contract, price and its order button;
  // 一键下单 where the one-click layout the row starts in puts it.
  static constexpr QPoint kFastContract{238, 777}, kFastPrice{533, 777}, kFastOrder{717, 777};
  static constexpr QPoint kFastOneClick{420, 784};
};

// In the stop dialog (止损止盈设置), from its client area's corner: the
// first row's cells, a point on the list below the rows, and 保存.
struct StopDialogLayout {
  static constexpr int kRowY = 72;
  static constexpr QPoint kVolume{140, kRowY};
  static constexpr QPoint kStop{192, kRowY};
  static constexpr QPoint kTrail{252, kRowY};
  static constexpr QPoint kBelowRows{200, 170};
  static constexpr QPoint kSave{307, 350};
};

class TradeSideTest : public WalkTest {
 protected:
  // Opens the group's session with the account's options file written: the
  // settings of [Config] and [Script] lines given (one-click orders and the
  // stop settings a trader chose in an earlier session).
  // The quote service and the stand-in's market trade at kMarketRate
  // trades an instrument and minute.
  static void OpenTradeSession(const std::string& group, const std::string& consign);
  static constexpr int kMarketRate = 30;
  // Lines added to this file shape the quotes the service pushes from then
  // on: "limit-down CU2309 3" holds cu2309 at its limit-down with no bid for
  // three pushes, then the bid comes back two steps above the limit.
  static std::string QuoteControlPath() { return S().Work() + "/quote-control.txt"; }
  static std::string AccountDir() { return S().UserDir() + "/80001"; }
  // Writes the account's options file as the group starts it; a fresh start
  // after a failed scenario writes it again, with no stop or condition kept.
  static void UseConsign(const std::string& consign);
  // The stand-in broker's settings file of the install, read whenever the
  // program loads the library: lines added, and the lines of some keys
  // dropped again ("closed", "account").
  static std::string BridgeSettingsPath() { return S().Work() + "/dist/bin/tradebridge.cfg"; }
  static void AddBridgeSettings(const std::string& lines);
  static void DropBridgeSettings(const std::vector<std::string>& keys);

  static std::string RequestLogPath();
  static std::vector<std::string> Requests();
  static bool Requested(const std::string& what, std::size_t from = 0);
  // The order inserts logged from line `from` on.
  static std::vector<std::string> OrdersSince(std::size_t from);
  static std::size_t RequestCount() { return Requests().size(); }
  static std::size_t AnswerCount();
  // Waits until the stand-in has answered every request it got (but the
  // `unanswered` ones a broker's fault lost) and nothing more was asked for
  // two seconds, with the panel's part of the window holding still:
  // whatever the terminal sends on the answers has been sent.
  static bool Quiet(std::size_t unanswered = 0);
  // The orders sent from line `from` on, once everything sent was answered.
  static std::vector<std::string> OrdersOnceQuiet(std::size_t from);
  // The rows a list shows: runs of pixel rows with text in its first column.
  static int ListRows(const QRect& column);

  // The quotes the quote service pushed for an instrument (its --log-quotes
  // lines), oldest first; the last of them, all 0 when none yet.
  struct Pushed {
    double last = 0, bid = 0, ask = 0;
  };
  static std::vector<Pushed> PushedQuotes(const std::string& code);
  static Pushed LastPushed(const std::string& code);

  // The account's trade logs of the day (GBK), read as bytes.
  static std::string TradeLogs();

  static bool LoginPageShown();
  // Logs the trade side in with the demo account in the given mode (0
  // 普通, 1 键盘下单, 2 快单手) and confirms the statement; true once the
  // account's lists were asked for.
  static bool TradeLogIn(int mode, std::string* why);
  static bool TradeLogOut();
  // The window's title names the account while the trade side is logged in.
  static bool TradeLoggedIn();
  // The trade side logged in with the panel of that mode, whatever the
  // scenario before left.
  static void UsePanel(int mode);
  // A fresh start for the scenario: the program closed (the stand-in's
  // account forgets the day's orders with it), whileClosed run on the user
  // folder, started, logged in, and the trade side logged in with `mode`.
  static void FreshStart(int mode, const std::function<void()>& whileClosed = {});

  // Types a contract code into the standard panel's box and leaves it with Tab.
  static void PickStandardContract(const std::string& code);
  // Types into the standard panel's price field, replacing what it held.
  static void TypeStandardPrice(const std::string& text);
  // The same two for the keyboard panel; its contract box is left with a key
  // (Tab, or Return that moves on to 数量), as a trader without the mouse does.
  static void PickKeyboardContract(const std::string& code, const char* leave = "Tab");
  static void TypeKeyboardPrice(const std::string& text);
  // Clicks into the keyboard panel's price field and empties it, so the
  // digits typed next are the price.
  static void SelectKeyboardPrice();

  // Sets a stop on one lot of the long cu2309 position (the trade page's
  // first row) two steps under the last price pushed, trailing by a step: it
  // fires once the price falls two steps from its high. A fall between
  // reading the price and 保存 can leave the stop over the market, which the
  // dialog refuses as it refuses a trader's: the stop is typed again under
  // the new price, up to `attempts` times. *before: the request log's length at 保存.
  // `steps` under instead of two, and without trailing: a stop the market
  // does not reach by itself while a scenario runs.
  static void SetStopUnderTheMarket(std::size_t* before, int attempts, int steps = 2, bool trailing = true);

  // 条件单设置's summary line over its simple view (contract, price, volume)
  // once it holds still: the dialog writes it when its contract is looked
  // up, which a busy program does after the dialog shows.
  static QImage ConditionSummary(const ShownWindow& dialog);
  // 条件单 of the keyboard panel pressed with `code` in its contract box: the
  // dialog it opened, if any; a 提示 refusing it is closed and is a failure.
  static std::optional<ShownWindow> OpenKeyboardCondition(const std::string& code);

  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // The program started afresh when it had to be; a dialog or box an earlier
  // scenario left open closed.
  void SetUp() override;

  // The panel's pages below the quote pages, where the login pages show.
  static constexpr QRect kPanelPage{0, 745, kScreenW, 230};
  static int mode_;
  static std::size_t programStart_;
};

}  // namespace walk
