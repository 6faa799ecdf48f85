// The trading side as a trader drives it: the panel's login with the demo
// account and the statement confirmed, then orders by keys and mouse. What
// the terminal sent is read from the stand-in broker's request log
// (bin/tradebridge-requests.log of the install), never from the program.
// One-click orders are on for the account (its settings file, as an earlier
// session of the trader left it), so an order goes out without a question.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "WalkFixture.h"

namespace walk {
namespace {

namespace fs = std::filesystem;

// Where the docked panel shows its parts, in the main window's client area.
struct PanelLayout {
  static constexpr QPoint kLoginGroup{376, 767};  // the login page's group
  static QPoint Login(int x, int y) { return kLoginGroup + QPoint(x, y); }
  static constexpr QPoint kServer{416, 799};
  static constexpr QPoint kAccount{671, 804};
  static constexpr QPoint kPassword{671, 832};
  static constexpr QPoint kSecurityType{646, 860};
  static constexpr QPoint kCode{714, 860};
  static constexpr QPoint kLoginButton{638, 929};
  static QPoint Mode(int mode) { return Login(170 + 74 * mode, 138); }  // 普通, 键盘下单, 快单手
  static constexpr QPoint kConfirm{616, 965};                           // 确认 of the notice and statement pages
  static constexpr QRect kServers{376, 791, 150, 124};
  // The keyboard panel.
  static constexpr QPoint kKeyContract{1060, 777};
  static constexpr QPoint kKeyPrice{1055, 873};
  // The standard panel.
  static constexpr QPoint kStdContract{262, 777};
  static constexpr QPoint kStdPrice{256, 878};
  static constexpr QPoint kStdBuy{226, 925};
  // The command strip's close: logs the trade side out.
  static constexpr QPoint kClosePanel{1267, 772};
  // The orders list beside the standard panel: its first row and 撤单.
  static constexpr QPoint kFirstOrder{543, 903};
  static constexpr QRect kOrderRows{470, 894, 560, 40};
  static constexpr QPoint kCancel{483, 969};
};

using P = PanelLayout;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class TradeWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() {
    OpenSession("trade");
    if (!S().UserDir().empty()) {
      fs::create_directories(S().UserDir() + "/80001");
      std::ofstream(S().UserDir() + "/80001/Consign.ini") << "[Config]\r\nExpressOrder=1\r\n";
    }
  }
  static void TearDownTestSuite() { CloseSession(); }

  static std::string RequestLogPath() { return S().Work() + "/dist/bin/tradebridge-requests.log"; }
  static std::vector<std::string> Requests() {
    std::vector<std::string> lines;
    std::ifstream in(RequestLogPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static bool Requested(const std::string& what, std::size_t from = 0) {
    const std::vector<std::string> lines = Requests();
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(what) != std::string::npos) return true;
    return false;
  }
  // The order inserts logged from line `from` on.
  static std::vector<std::string> OrdersSince(std::size_t from) {
    std::vector<std::string> out;
    const std::vector<std::string> lines = Requests();
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].rfind("OrderInsert ", 0) == 0) out.push_back(lines[i]);
    return out;
  }
  static std::size_t RequestCount() { return Requests().size(); }

  // The panel's login page shows: its server list, white.
  static bool LoginPageShown() {
    const QImage list = Look(P::kServers);
    return CountColour(list, qRgb(255, 255, 255), 8) > list.width() * list.height() / 2;
  }

  // Logs the trade side in with the demo account in the given mode (0
  // 普通, 1 键盘下单), the code box taking a dynamic password (the stand-in
  // asks none), and confirms the statement; true once the account's lists
  // were asked for.
  static bool TradeLogIn(int mode, std::string* why) {
    S().FocusMain();
    if (!LoginPageShown()) {
      Keys("F12");
      if (!WaitFor(LoginPageShown, 8000)) {
        *why = "F12 shows no login page";
        return false;
      }
    }
    const std::size_t before = RequestCount();
    // Each click given a moment, as a hand gives it: a field takes the keys
    // only once it has the focus.
    const auto click = [](QPoint at) {
      Click(at);
      Pause(250);
    };
    click(P::kServer);
    click(P::kAccount);
    Keys("ctrl+a");
    S().Screen().Type("80001");
    click(P::kPassword);
    S().Screen().Type("111111");
    click(P::kSecurityType);
    Pause(300);
    Keys("Down Return");  // 动态密码
    Pause(300);
    click(P::kCode);
    S().Screen().Type("222222");
    click(P::Mode(mode));
    click(P::Mode(mode));
    Click(P::kLoginButton);
    // The notice and statement pages are confirmed as they come (a later
    // login of the day shows the notice only); the margin centre's form may
    // open over the page and is closed as a trader closes it.
    const bool loggedIn = WaitFor(
        [&] {
          if (const std::optional<ShownWindow> form = S().Window("保证金监控中心")) S().Screen().CloseWindow(*form);
          if (Requested("QueryInvestorPosition", before)) return true;
          const std::optional<ShownWindow> main = S().Main();
          if (main && main->title.find("模拟账户") != std::string::npos) {
            Click(P::kConfirm);
            Pause(700);
          }
          return false;
        },
        40000);
    if (!loggedIn) {
      *why = "the account's positions were never asked for";
      return false;
    }
    if (const std::optional<ShownWindow> form = S().WaitWindow("保证金监控中心", 2000)) S().Screen().CloseWindow(*form);
    S().FocusMain();
    Settled(QRect(0, 740, kScreenW, 240), 4000);
    return true;
  }

  // Clicks into the keyboard panel's price field and empties it, so the
  // digits typed next are the price.
  static void SelectKeyPrice() {
    // The first click may only close a list that lies over the field.
    Click(P::kKeyPrice);
    Pause(400);
    Click(P::kKeyPrice);
    Keys("End shift+Home BackSpace");
  }
  // Types a contract code into the keyboard panel's contract box and leaves
  // it with a key (Tab, or Return that moves on to 数量), as a trader
  // without the mouse does.
  static void PickKeyboardContract(const std::string& code, const char* leave = "Tab") {
    S().FocusMain();
    Click(P::kKeyContract);
    Keys("ctrl+a");
    S().Screen().Type(code);
    Keys(leave);
    Pause(3000);
  }

  // Logs the trade side out through the panel's close button, as the trader
  // does before logging in with another panel.
  static bool TradeLogOut() {
    S().FocusMain();
    Click(P::kClosePanel);
    if (!S().AnswerBox("确认", "alt+y", 5000)) return false;
    // Logged out, the window's title no longer names the account.
    return WaitFor(
        [] {
          const std::optional<ShownWindow> main = S().Main();
          return main && main->title == "卡洛星盘";
        },
        8000);
  }
};

// The trade button's page: the account typed in, the statement confirmed;
// the window's title and the panel's side show the account's name.
TEST_F(TradeWalk, LogInFromThePanelConfirmsTheStatementAndShowsTheAccount) {
  std::string why;
  ASSERT_TRUE(TradeLogIn(1, &why)) << why;
  const std::vector<std::string> lines = Requests();
  const auto at = [&](const char* what) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l == what; }) - lines.begin();
  };
  EXPECT_LT(at("QuerySettlementInfo"), at("SettlementInfoConfirm"))
      << "the statement was shown before it was confirmed";
  EXPECT_LT(at("SettlementInfoConfirm"), at("QueryOrder"));
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->title, "卡洛星盘 模拟账户");
  EXPECT_TRUE(OrdersSince(0).empty()) << "no order at login";
}

// The keyboard panel: a price typed a digit a second (longer in all than
// the idle step's three seconds) stays a price; the order goes out only on
// the trader's own order key, once, at that price.
TEST_F(TradeWalk, KeyboardPanelAPriceTypedSlowlyGoesOutOnceOnTheOrderKey) {
  ASSERT_TRUE(Requested("QueryInvestorPosition")) << "not logged in";
  PickKeyboardContract("rb2310");
  const std::size_t before = RequestCount();
  SelectKeyPrice();
  for (const char* digit : {"3", "6", "5", "0"}) {
    Keys(digit);
    Pause(1100);
  }
  EXPECT_TRUE(OrdersSince(before).empty()) << "a digit of the price placed an order";
  // Idle: the focus leaves the field for the block's 查可开, as the panel does.
  Pause(4500);
  EXPECT_TRUE(OrdersSince(before).empty()) << "idle time placed an order";
  Keys("1");  // 买开仓
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the order key placed no order";
  Pause(1500);
  const std::vector<std::string> orders = OrdersSince(before);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3650 volume=1");
}

// A digit key held down in the keyboard panel: the press and the server's
// repeats are one order.
TEST_F(TradeWalk, KeyboardPanelAHeldDigitKeyIsOneOrder) {
  ASSERT_TRUE(Requested("QueryInvestorPosition")) << "not logged in";
  PickKeyboardContract("rb2310", "Return");
  SelectKeyPrice();
  S().Screen().Type("3640");
  Pause(4500);  // the idle step gives the order block the keys
  const std::size_t before = RequestCount();
  // Held for a second and a half: the display server repeats it after its
  // delay, some twenty times, as a keyboard's own repeat does.
  S().Screen().KeyDown("1");
  Pause(1500);
  S().Screen().KeyUp("1");
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 5000)) << "the held key placed no order";
  Pause(1500);
  const std::vector<std::string> orders = OrdersSince(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3640 volume=1");
}

// The standard panel with one-click orders: the contract code typed into
// its box leaves 数量 as it was, and a double click on 买入 is one order at
// the typed price.
TEST_F(TradeWalk, StandardPanelADoubleClickOnBuyIsOneOrderAtTheTypedPriceAndVolume) {
  ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
  std::string why;
  ASSERT_TRUE(TradeLogIn(0, &why)) << why;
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
  Pause(1500);
  const std::vector<std::string> orders = OrdersSince(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3630 volume=1");
}

// A resting order cancelled from the orders list: one cancel of that order
// reaches the broker, and its row leaves the list.
TEST_F(TradeWalk, CancellingARestingOrderSendsOneCancelAndItsRowGoes) {
  ASSERT_FALSE(OrdersSince(0).empty()) << "no order rests";
  S().FocusMain();
  Click(P::kFirstOrder);
  const QImage rows = Settled(P::kOrderRows, 2000);
  const std::size_t before = RequestCount();
  Click(P::kCancel);
  S().AnswerBox("确认", "alt+y", 2000);  // asked unless cancels go without a question
  ASSERT_TRUE(WaitFor([&] { return Requested("OrderAction", before); }, 5000)) << "no cancel reached the broker";
  Pause(1000);
  int cancels = 0;
  const std::vector<std::string> lines = Requests();
  for (std::size_t i = before; i < lines.size(); ++i) cancels += lines[i].rfind("OrderAction ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(Requested("OrderAction contract=rb2310", before));
  EXPECT_TRUE(WaitChange(P::kOrderRows, rows, 0.02, 5000)) << "the cancelled order's row stays";
}

}  // namespace
}  // namespace walk
