// The trading side against a rude broker: the stand-in broker library plays
// the faults of a real front end from the install's control file
// (bin/tradebridge.cfg, read again at every trade login): the connection
// dropped and restored, a resting order filled while a query runs, an
// exchange that refuses prices beyond its day limits. The trader drives the
// terminal with real input; what the terminal sent is read from the
// stand-in's request log, what it shows from the screen and the files it
// writes. Each scenario writes its faults, logs the trade side in afresh and
// takes the faults out again when it ends.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TradeSide.h"

namespace walk {
namespace {

namespace fs = std::filesystem;

using P = TradePanelLayout;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TradeFaultWalk : public TradeSideTest {
 protected:
  static void SetUpTestSuite() {
    // A busy market: cu2309 trades every two seconds or so, and the
    // stand-in's market is made at the same rate, so a stop fires again and
    // again within seconds.
    OpenPreparedSession("tradefault", [](WalkSession& s, std::string* why) {
      if (!s.RestartServer({"--rate", "30"}, why)) return false;
      // The walk trades at whatever hour it runs: every exchange stays open.
      std::ofstream(s.Work() + "/dist/bin/tradebridge.cfg", std::ios::app) << "market_rate=30\nalways_open=1\n";
      installSettings_ = ReadAll(s.Work() + "/dist/bin/tradebridge.cfg");
      return true;
    });
  }
  static void TearDownTestSuite() { CloseSession(); }

  static std::string ControlFile() { return BridgeSettingsPath(); }
  // The requests logged from line `from` on that start with `what`.
  static std::vector<std::string> RequestsSince(std::size_t from, const std::string& what) {
    std::vector<std::string> out;
    const std::vector<std::string> lines = Requests();
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].rfind(what, 0) == 0) out.push_back(lines[i]);
    return out;
  }

  // The stand-in's faults for the next trade login: the install's own
  // settings and these lines.
  static void ScriptFaults(const std::vector<std::string>& lines) {
    std::ofstream out(ControlFile(), std::ios::trunc);
    out << installSettings_;
    for (const std::string& line : lines) out << line << "\n";
  }

  // Waits until the stand-in has answered every request it got but the
  // `lost` ones the scenario's faults lost (and those earlier scenarios'
  // lost), and nothing more was asked for two seconds.
  static bool Quiet(std::size_t lost = 0) { return TradeSideTest::Quiet(lost + lostBefore_); }

  // The trade side logged in afresh with the faults given: logged out first
  // when it is in, so the stand-in reads its control file again.
  static void LogInWithFaults(const std::vector<std::string>& faults) {
    if (TradeLoggedIn()) ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
    lostBefore_ = RequestCount() - AnswerCount();
    ScriptFaults(faults);
    std::string why;
    ASSERT_TRUE(TradeLogIn(0, &why)) << why;
  }

  // The stop's close orders the exchange refuses before the stop is given up.
  static constexpr std::size_t kRefusals = 3;
  // The trade log tells the cu2309 stops removed after refusals, with the
  // exchange's reason.
  static bool GaveUp() {
    const std::string logs = TradeLogs();
    // "平仓单连续3次被拒绝，该止损已删除|cu2309|" (the stop set is a stop-loss
    // alone) and "报单价格超出涨跌停板", in GBK.
    const std::string removed =
        "\xc6\xbd\xb2\xd6\xb5\xa5\xc1\xac\xd0\xf8" + std::to_string(kRefusals) +
        "\xb4\xce\xb1\xbb\xbe\xdc\xbe\xf8\xa3\xac\xb8\xc3\xd6\xb9\xcb\xf0\xd2\xd1\xc9\xbe\xb3\xfd|cu2309|";
    const std::string reason = "\xb1\xa8\xb5\xa5\xbc\xdb\xb8\xf1\xb3\xac\xb3\xf6\xd5\xc7\xb5\xf8\xcd\xa3\xb0\xe5";
    const std::size_t at = logs.find(removed);
    if (at == std::string::npos) return false;
    const std::size_t end = logs.find('\n', at);
    return logs.substr(at, end == std::string::npos ? std::string::npos : end - at).find(reason) != std::string::npos;
  }
  // The top rows of the text lines a white page shows (dark ink).
  static std::vector<int> TextLines(const QImage& page) {
    std::vector<int> tops;
    bool inLine = false;
    for (int y = 0; y < page.height(); ++y) {
      bool ink = false;
      for (int x = 0; x < page.width() && !ink; ++x) ink = qGray(page.pixel(x, y)) < 128;
      if (ink && !inLine) tops.push_back(y);
      inLine = ink;
    }
    return tops;
  }

  // Stops watch the bid and fire on the first price at or past them; the
  // account not yet warned of a drop today.
  static void WriteStopSettings() {
    fs::create_directories(AccountFile(""));
    std::ofstream(AccountFile("Consign.ini"))
        << "[Config]\r\nExpressOrder=1\r\n[Script]\r\nStopTrigger=1\r\nStopTriggerMethodL=1\r\n";
  }
  // The account's files in the user folder.
  static std::string AccountFile(const std::string& name) { return S().UserDir() + "/80001/" + name; }

  void TearDown() override {
    WalkTest::TearDown();
    // No fault is left for a later login.
    if (SessionOpen()) ScriptFaults({});
  }

  // The order task page: its text and 确定.
  static constexpr QRect kTaskText{40, 762, 1100, 180};
  static constexpr QPoint kTaskConfirm{616, 965};
  static std::string installSettings_;
  // Requests earlier scenarios' faults lost: never answered.
  static std::size_t lostBefore_;
};

std::string TradeFaultWalk::installSettings_;
std::size_t TradeFaultWalk::lostBefore_ = 0;

// The connection to the broker drops and comes back twice while the trader
// is logged in (each time the panel asks how many lots it can open: that
// request is lost with the connection), and the resting order the trader
// placed between the drops fills while the terminal refreshes after the
// second: the fill's pushes arrive while the position list is on its way,
// and the list already holds it. The trader is warned of the first drop; each
// reconnect refreshes the lists once (the positions asked once more for the
// fill that met the list); the positions list then shows each position once:
// the account's four and the new rb2310.
TEST_F(TradeFaultWalk, TwoDropsAndAFillDuringTheRefreshListEachPositionOnce) {
  // A fresh stand-in: the account with its four positions and nothing resting.
  if (RequestCount() > 0) Restart();
  // Not yet warned of a drop today.
  fs::create_directories(AccountFile(""));
  std::ofstream(AccountFile("Consign.ini")) << "[Config]\r\nExpressOrder=1\r\n";
  // The position lists: the login's, then one after each reconnect.
  LogInWithFaults({"fault=drop on=QueryMaxOrderVolume", "fault=drop on=QueryMaxOrderVolume",
                   "fault=fill-during QueryInvestorPosition at=3"});
  if (HasFatalFailure()) return;
  const std::size_t start = RequestCount();
  PickStandardContract("rb2310");
  EXPECT_TRUE(S().AnswerBox("警告", "Return", 5000)) << "the trader was not told the connection dropped";
  ASSERT_TRUE(WaitFor([&] { return Requested("QueryInvestorPosition", start); }, 10000))
      << "the first reconnect refreshed nothing";
  ASSERT_TRUE(Quiet(1)) << "the stand-in left requests unanswered";
  // A buy under the market: it rests.
  TypeStandardPrice("3550");
  const std::size_t placed = RequestCount();
  Click(P::kStdBuy);
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(placed).empty(); }, 5000)) << "买入 placed no order";
  ASSERT_TRUE(Quiet(1)) << "the stand-in left requests unanswered";
  const std::size_t second = RequestCount();
  PickStandardContract("cu2309");
  ASSERT_TRUE(WaitFor([&] { return Requested("QueryInvestorPosition", second); }, 10000))
      << "the second reconnect refreshed nothing";
  EXPECT_TRUE(Quiet(2)) << "the stand-in left requests unanswered";
  EXPECT_EQ(RequestsSince(start, "QueryOrder").size(), 2u) << "one refresh for each reconnect";
  // The fill's pushes met the second refresh's list on its way (unless the
  // market reached the order first): the terminal cannot tell whether the
  // list holds the fill and asks for the positions once more.
  const std::size_t lists = RequestsSince(start, "QueryInvestorPosition").size();
  EXPECT_TRUE(lists == 2u || lists == 3u) << lists << " position lists for two reconnects";
  S().FocusMain();
  Click(P::kPositionsPage);
  EXPECT_TRUE(WaitFor([&] { return ListRows(P::kPositionsColumn) == 5; }, 8000))
      << "positions listed: " << ListRows(P::kPositionsColumn) << " for the account's four and rb2310";
  Click(P::kTradePage);
  Pause(800);
}

// A stop on a long cu2309 position whose closing sell the exchange refuses
// at every firing: the control file puts the contract's limit-down above the
// market, so every price the terminal can send is under it, as at limit-down
// with a price offset. Trailing under the market, the stop is past
// the price again at each step down; it sends a bounded number of orders
// (the request log), then it is removed and the trader is told why on the
// task page (and in the day's trade log, with the exchange's reason).
TEST_F(TradeFaultWalk, AStopRefusedAtLimitDownSendsABoundedNumberOfOrdersAndSaysWhy) {
  WriteStopSettings();
  // Far above any price cu2309 trades at today.
  LogInWithFaults({"limits=cu2309,200000,300000"});
  if (HasFatalFailure()) return;
  std::size_t before = 0;
  SetStopUnderTheMarket(&before, 5);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 60000)) << "the stop never fired";
  // Refused again and again, the stop is given up (the day's trade log says
  // so) or keeps firing; either way the market is watched a while longer.
  WaitFor([&] { return GaveUp() || OrdersSince(before).size() > kRefusals; }, 60000);
  Pause(15000);
  const std::vector<std::string> orders = OrdersSince(before);
  std::string sent;
  for (const std::string& order : orders) sent += "\n  " + order;
  EXPECT_EQ(orders.size(), kRefusals) << "orders sent:" << sent;
  for (const std::string& order : orders) {
    EXPECT_EQ(order.rfind("OrderInsert contract=cu2309 exchange=SHFE direction=1 offset=", 0), 0u) << order;
    EXPECT_EQ(order.find("offset=0"), std::string::npos) << "the stop opened a position: " << order;
  }
  EXPECT_TRUE(GaveUp()) << "the trade log (" << AccountFile("tradelog")
                        << ") tells no stop given up with the exchange's reason";
  // The task page: the last task's lines, a blank line, the summary of the
  // tasks, and after it the line that says the stop was removed and why.
  const std::vector<int> lines = TextLines(Look(kTaskText));
  // The first line after the blank one (the widest gap between two lines): the summary.
  std::size_t summary = 0;
  for (std::size_t i = 1, widest = 0; i < lines.size(); ++i) {
    if (static_cast<std::size_t>(lines[i] - lines[i - 1]) <= widest) continue;
    widest = static_cast<std::size_t>(lines[i] - lines[i - 1]);
    summary = i;
  }
  EXPECT_TRUE(summary > 0 && lines.size() - summary >= 2)
      << "the task page says nothing after its summary (" << lines.size() << " lines)";
  Click(kTaskConfirm);  // 确定: back to the trade page
  Pause(800);
}

// While the connection to the broker is down no stop fires: every order
// would be refused, and each quote would make another failed task. A stop
// set during a drop sends nothing while the market passes it, however long
// the drop lasts, and fires once the connection is back.
TEST_F(TradeFaultWalk, NoStopFiresWhileTheConnectionIsDownAndOnceItIsBackItFires) {
  WriteStopSettings();
  LogInWithFaults({"fault=drop on=QueryMaxOrderVolume back=35000"});
  if (HasFatalFailure()) return;
  const std::size_t start = RequestCount();
  PickStandardContract("rb2310");  // the panel's query meets the drop
  ASSERT_TRUE(S().AnswerBox("警告", "Return", 5000)) << "the trader was not told the connection dropped";
  std::size_t saved = 0;
  SetStopUnderTheMarket(&saved, 5);
  if (HasFatalFailure()) return;
  // Back after thirty-five seconds: the refresh asks for the orders first.
  ASSERT_TRUE(WaitFor([&] { return Requested("QueryOrder", start); }, 45000)) << "the connection never came back";
  const std::vector<std::string> lines = Requests();
  std::size_t back = start;
  while (back < lines.size() && lines[back] != "QueryOrder") ++back;
  std::string whileDown;
  for (std::size_t i = saved; i < back; ++i)
    if (lines[i].rfind("OrderInsert ", 0) == 0) whileDown += "\n  " + lines[i];
  EXPECT_TRUE(whileDown.empty()) << "orders sent while the connection was down:" << whileDown;
  ASSERT_TRUE(WaitFor([&] { return !OrdersSince(back).empty(); }, 60000))
      << "the stop did not fire once the connection was back";
  const std::string order = OrdersSince(back)[0];
  EXPECT_EQ(order.rfind("OrderInsert contract=cu2309 exchange=SHFE direction=1 offset=", 0), 0u) << order;
  EXPECT_EQ(order.find("offset=0"), std::string::npos) << "the stop opened a position: " << order;
  EXPECT_NE(order.find(" volume=1"), std::string::npos) << order;
  EXPECT_TRUE(Quiet(1)) << "the stand-in left requests unanswered";
}

}  // namespace
}  // namespace walk
