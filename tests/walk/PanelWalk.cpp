// Condition orders and kept opening-trigger orders as the trader arms them
// from the trading panel, watched from outside: the account's files
// (DEALLIST.SET holds the armed conditions, Dealed.dat the fired ones,
// Pending.dat the kept orders) and the stand-in broker's request log.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TradeSide.h"

namespace walk {
namespace {

namespace fs = std::filesystem;
using P = TradePanelLayout;

// A condition as DEALLIST.SET keeps it: after the 6-byte magic, 104-byte
// records with the contract code first, direction and offset at bytes 8
// and 9, the volume at 16 and the condition price, a double, at 32.
struct ArmedCondition {
  std::string contract;
  char direction = 0, offset = 0;
  int volume = 0;
  double level = 0;
};

class PanelWalk : public TradeSideTest {
 protected:
  static void SetUpTestSuite() { OpenTradeSession("panel", "[Config]\r\nExpressOrder=1\r\n"); }
  static void TearDownTestSuite() { CloseSession(); }

  static std::string ConditionFile() { return AccountDir() + "/DEALLIST.SET"; }
  static std::string HistoryFile() { return AccountDir() + "/Dealed.dat"; }
  static std::string PendingFile() { return AccountDir() + "/Pending.dat"; }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::vector<ArmedCondition> Armed() {
    std::vector<ArmedCondition> out;
    const std::string bytes = ReadAll(ConditionFile());
    for (std::size_t at = 6; at + 104 <= bytes.size(); at += 104) {
      ArmedCondition c;
      c.contract = std::string(bytes.data() + at, strnlen(bytes.data() + at, 8));
      c.direction = bytes[at + 8];
      c.offset = bytes[at + 9];
      std::memcpy(&c.volume, bytes.data() + at + 16, sizeof c.volume);
      std::memcpy(&c.level, bytes.data() + at + 32, sizeof c.level);
      out.push_back(c);
    }
    return out;
  }
  static std::size_t Fired() {
    const std::string bytes = ReadAll(HistoryFile());
    return bytes.size() < 6 ? 0 : (bytes.size() - 6) / 104;
  }

  // A start with no condition armed and none fired: the account's files go
  // with the program closed when an earlier scenario left any.
  static void NoConditions(int mode) {
    if (fs::exists(ConditionFile()) || fs::exists(HistoryFile()) || fs::exists(PendingFile()) ||
        !OrdersSince(programStart_).empty()) {
      FreshStart(mode, [] {
        fs::remove(ConditionFile());
        fs::remove(HistoryFile());
        fs::remove(PendingFile());
      });
      return;
    }
    UsePanel(mode);
  }

  // In 条件单设置's simple view, from its client area's corner: the
  // condition price.
  static constexpr QPoint kConditionPrice{319, 55};
  // The keyboard panel's fields and order block, in the main window.
  static constexpr QRect kKeyboardPanel{960, 760, 300, 220};

  // The login's check page: the rows of its list, and 确认.
  static constexpr QRect kCheckRows{34, 808, 500, 14};
  static constexpr QPoint kCheckConfirm{585, 964};
};

// A condition armed from the standard panel, 最新价 >= ten steps under the
// market, fires on the quotes the service pushes: one order of what the
// condition says (buy, open, one lot of cu2309) reaches the broker, and the
// condition leaves DEALLIST.SET for Dealed.dat.
TEST_F(PanelWalk, AnArmedConditionFiresOnAPushedQuoteAsOneOrder) {
  NoConditions(0);
  ASSERT_FALSE(HasFatalFailure());
  S().FocusMain();
  Click(P::kTradePage);
  Pause(500);
  Click(P::PositionRow(0));  // cu2309: the panel takes it, its quotes are pushed
  Pause(800);
  Pushed last;
  ASSERT_TRUE(WaitFor([&] { return (last = LastPushed("CU2309")).last > 0; }, 30000)) << "no cu2309 quote pushed";
  const std::size_t before = RequestCount();
  Click(P::kStdCondition);
  const std::optional<ShownWindow> dialog = S().WaitWindow("条件单设置", 5000);
  ASSERT_TRUE(dialog) << "条件单 opened no dialog";
  constexpr int kStep = 34;  // cu2309's price step in the service's market
  const int level = static_cast<int>(last.last) - 10 * kStep;
  S().Screen().Click(dialog->frame.topLeft() + kConditionPrice);
  Pause(300);
  Keys("ctrl+a");
  S().Screen().Type(std::to_string(level));
  Pause(300);
  Keys("Return");  // 确定
  ASSERT_TRUE(S().WaitWindowGone("条件单设置", 5000)) << "确定 left the dialog open";
  // Armed (it may fire before the file is read: then it is in the history).
  ASSERT_TRUE(WaitFor([] { return !Armed().empty() || Fired() > 0; }, 5000)) << "确定 armed no condition";
  const std::vector<ArmedCondition> armed = Armed();
  if (!armed.empty()) {
    EXPECT_EQ(armed[0].contract, "cu2309");
    EXPECT_EQ(armed[0].level, level);
  }
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 60000))
      << "the condition never fired; armed: " << Armed().size();
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  ASSERT_EQ(orders.size(), 1u) << orders.back();
  EXPECT_EQ(orders[0].rfind("OrderInsert contract=cu2309 exchange=SHFE direction=0 offset=0 hedge=1 price=", 0), 0u)
      << orders[0];
  EXPECT_NE(orders[0].find(" volume=1"), std::string::npos) << orders[0];
  EXPECT_TRUE(WaitFor([] { return Armed().empty(); }, 5000)) << "the fired condition stays armed";
  EXPECT_EQ(Fired(), 1u) << "the history holds the fired condition";
}

// 条件单 of the keyboard panel opens the dialog for the contract typed into
// the keyboard panel: its summary line changes with the panel's contract
// (and is the same for the same contract), and 确定 arms the condition it
// shows, on that contract at the typed level, without sending anything.
TEST_F(PanelWalk, KeyboardPanelConditionOrderShowsAndArmsItsOwnContract) {
  NoConditions(1);
  ASSERT_FALSE(HasFatalFailure());
  // The keyboard panel as each opening found it, after the contract was
  // picked and after the price was typed: kept beside a failure.
  static std::vector<QImage> panels;
  panels.clear();
  const auto open = [](const std::string& code) -> std::optional<ShownWindow> {
    PickKeyboardContract(code);
    panels.push_back(Look(kKeyboardPanel));
    TypeKeyboardPrice("3600");
    panels.push_back(Look(kKeyboardPanel));
    return OpenKeyboardCondition(code);
  };
  const auto cancel = [](const ShownWindow& dialog) {
    S().Screen().CloseWindow(dialog);
    return S().WaitWindowGone("条件单设置", 5000);
  };
  const std::size_t before = RequestCount();
  std::optional<ShownWindow> dialog = open("rb2310");
  ASSERT_TRUE(dialog) << "条件单 opened no dialog for rb2310";
  const QImage rb = ConditionSummary(*dialog);
  ASSERT_TRUE(cancel(*dialog));
  dialog = open("SR309");
  ASSERT_TRUE(dialog) << "条件单 opened no dialog for SR309";
  const QImage sr = ConditionSummary(*dialog);
  ASSERT_TRUE(cancel(*dialog));
  EXPECT_GT(Difference(rb, sr), 0.01) << "the summary does not follow the panel's contract";
  dialog = open("rb2310");
  ASSERT_TRUE(dialog) << "条件单 opened no dialog for rb2310 again";
  const QImage again = ConditionSummary(*dialog);
  EXPECT_LT(Difference(again, rb), 0.001) << "the same contract shows another summary";
  if (Difference(again, rb) >= 0.001) {
    // Both summaries and the whole dialog beside the failure's picture.
    S().Keep(rb, "summary-first");
    S().Keep(again, "summary-again");
    S().Keep(S().Screen().Grab(dialog->frame), "summary-dialog");
    for (std::size_t i = 0; i < panels.size(); ++i)
      S().Keep(panels[i], "panel-" + std::to_string(i / 2 + 1) + (i % 2 == 0 ? "-picked" : "-priced"));
  }
  // 最新价 >= far over the market: armed, it stays armed.
  S().Screen().Click(dialog->frame.topLeft() + kConditionPrice);
  Pause(300);
  Keys("ctrl+a");
  S().Screen().Type("9990");
  Pause(300);
  Keys("Return");
  ASSERT_TRUE(S().WaitWindowGone("条件单设置", 5000)) << "确定 left the dialog open";
  ASSERT_TRUE(WaitFor([] { return !Armed().empty(); }, 5000)) << "确定 armed no condition";
  const std::vector<ArmedCondition> armed = Armed();
  ASSERT_EQ(armed.size(), 1u);
  EXPECT_EQ(armed[0].contract, "rb2310");
  EXPECT_EQ(armed[0].level, 9990);
  EXPECT_EQ(armed[0].direction, '0');
  EXPECT_EQ(armed[0].offset, '0');
  EXPECT_EQ(armed[0].volume, 1);
  EXPECT_TRUE(OrdersOnceQuiet(before).empty()) << "arming sent an order";
}

// An order the exchange refuses because it is not open yet is kept, as the
// trader chooses in the refusal's box: Pending.dat holds it and nothing more
// is sent. At the next start the exchange is open: the login's check page
// lists the kept order, and once the trader confirms it the order goes out,
// once, as it was kept, and leaves the file.
TEST_F(PanelWalk, AnOrderRefusedBeforeTheOpenIsKeptAndSentAfterTheNextLoginsCheck) {
  const std::string pending = PendingFile();
  const auto clear = [&] {
    fs::remove(ConditionFile());
    fs::remove(HistoryFile());
    fs::remove(pending);
  };
  // The stand-in reads its settings when the program loads it: the exchange
  // of rb2310 is closed from the start on.
  FreshStart(0, [&] {
    clear();
    AddBridgeSettings("closed=SHFE\n");
  });
  ASSERT_FALSE(HasFatalFailure());
  PickStandardContract("rb2310");
  TypeStandardPrice("3600");
  std::size_t before = RequestCount();
  Click(P::kStdBuy);
  ASSERT_TRUE(S().AnswerBox("下单出错", "alt+y", 8000)) << "the refusal offered no keeping for the open";
  ASSERT_TRUE(S().WaitWindowGone("下单出错", 5000));
  const std::size_t kept = 6 + 216;  // the magic and one order
  EXPECT_TRUE(WaitFor([&] { return fs::exists(pending) && fs::file_size(pending) == kept; }, 5000))
      << "Pending.dat holds " << (fs::exists(pending) ? fs::file_size(pending) : 0) << " bytes";
  const std::vector<std::string> refused = OrdersOnceQuiet(before);
  ASSERT_EQ(refused.size(), 1u) << "a kept order was sent: " << refused.back();
  EXPECT_EQ(refused[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3600 volume=1");

  // Open: the kept order waits for the check page's 确认.
  FreshStart(0, [] { DropBridgeSettings({"closed"}); });
  ASSERT_FALSE(HasFatalFailure());
  // The check page lists the kept order in blue, 开盘触发 first.
  const auto listed = [] { return CountColour(Look(kCheckRows), qRgb(0, 0, 255), 90) > 20; };
  ASSERT_TRUE(WaitFor(listed, 10000)) << "no check page lists the kept order";
  before = RequestCount();
  Pause(2000);
  EXPECT_TRUE(OrdersSince(before).empty()) << "the kept order went before the check was confirmed";
  Click(kCheckConfirm);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 8000)) << "确认 sent no kept order";
  const std::vector<std::string> sent = OrdersOnceQuiet(before);
  ASSERT_EQ(sent.size(), 1u) << sent.back();
  EXPECT_EQ(sent[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3600 volume=1");
  EXPECT_TRUE(WaitFor([&] { return fs::file_size(pending) == 6; }, 5000))
      << "Pending.dat still holds " << fs::file_size(pending) << " bytes";
}

}  // namespace
}  // namespace walk
