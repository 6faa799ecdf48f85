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
    if (fs::exists(ConditionFile()) || fs::exists(HistoryFile()) || !OrdersSince(programStart_).empty()) {
      FreshStart(mode, [] {
        fs::remove(ConditionFile());
        fs::remove(HistoryFile());
      });
      return;
    }
    UsePanel(mode);
  }

  // In 条件单设置's simple view, from its client area's corner: the condition price.
  static constexpr QPoint kConditionPrice{319, 55};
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
  KeepScreen("explore-condition");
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

}  // namespace
}  // namespace walk
