// A price alarm as a trader sets it: 加入预警 on a quote-list row, limits a
// cent beyond the last price (read from the quote service's log of what it
// pushed) and the two prices it pushes next ticked and typed into the
// conditions dialog, the alarm window when a later tick crosses one, and ALARM.SET
// as the program writes it when it closes. Esc cancels the dialog.
// The install tree of this group also holds an indicator with a seven-letter
// name (written into its system store before the start), typed on the day
// K-line chart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ChartText.h"
#include "Child.h"
#include "PageLayout.h"
#include "WalkFixture.h"
#include "quoteserver/ServerClock.h"
#include "quoteserver/SyntheticMarket.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr char kConditions[] = "修改预警条件";
constexpr char kFired[] = "预警系统";
// In the conditions dialog: the check boxes and edits of 价格上限 and 价格下限, and 确定.
constexpr QPoint kUpperCheck{24, 58}, kUpperEdit{245, 58}, kLowerCheck{24, 86}, kLowerEdit{245, 86};
constexpr QPoint kOk{227, 262};

constexpr char kLongIndicator[] = "TRENDMA";  // a sub-pane indicator longer than any the program ships
// The default page's day K-line chart: a point inside it and its last indicator pane.
constexpr QPoint kKLineInside{200, 530};
constexpr QRect kKLineLowerPane{95, 665, 225, 78};
constexpr QRect kKLineLowerLegend{92, 666, 228, 18};  // that pane's legend strip

// The shipped indicator set with one group more holding the long-named indicator.
bool AddLongIndicator(WalkSession& s, std::string* why) {
  const std::string root = std::getenv("KALO_WALK_ROOT"), build = std::getenv("KALO_WALK_BUILD");
  const std::string dist = s.Work() + "/dist", source = s.Work() + "/indicators.txt";
  std::ifstream shipped(root + "/tools/indexstore/SystemIndicators.txt", std::ios::binary);
  std::ofstream out(source, std::ios::binary);
  out << shipped.rdbuf() << "\ngroup 自编\n\nindex " << kLongIndicator
      << "\n  description 长名指标\n  pane sub\n  formula\nT1:MA(C,5)-MA(C,20),COLORSTICK;\nend\n";
  out.close();
  const int code = RunToEnd({build + "/bin/indexstore", source, dist + "/cfg/VxIndexS.dat", dist + "/cfg/Setting.ini"},
                            s.Work() + "/indexstore.log", 60000);
  if (code != 0) *why = "indexstore failed: " + std::to_string(code);
  return code == 0;
}

class AlarmWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenPreparedSession("alarm", AddLongIndicator); }
  static void TearDownTestSuite() { CloseSession(); }

  // The prices the service pushed for 000001 in its log from byte `from` on, in order.
  static std::vector<double> IndexTicks(std::size_t from = 0) {
    const std::string all = S().ServerLog();
    const std::string log = from < all.size() ? all.substr(from) : std::string();
    static const std::regex quote("quote: 000001 ([0-9]+\\.[0-9]+)");
    std::vector<double> ticks;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), quote); it != std::sregex_iterator(); ++it)
      ticks.push_back(std::stod((*it)[1]));
    return ticks;
  }
  // The last price the service pushed for 000001, or NaN before the first.
  static double LastIndexPrice() {
    const std::vector<double> ticks = IndexTicks();
    return ticks.empty() ? NAN : ticks.back();
  }
  // Opens 加入预警 from 上证指数's row menu; the conditions dialog once it is active.
  static std::optional<ShownWindow> OpenConditions() {
    Click(L::Row(1));  // 000001 上证指数
    S().Screen().Click(At(L::Row(1)), 3);
    if (!WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) {
      ADD_FAILURE() << "the row's menu opens";
      return std::nullopt;
    }
    Keys("a");  // 加入预警(&A)
    const std::optional<ShownWindow> dialog = S().WaitWindow(kConditions, 8000);
    if (!dialog) {
      ADD_FAILURE() << "加入预警 asks for the conditions";
      return std::nullopt;
    }
    WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
    return dialog;
  }
  // The index's prices to come after the ones the service pushed (pushed
  // ends with them), as its market makes them (same seed, same clock), each
  // with the ticks it comes after the last pushed one; a price repeated in a
  // row counts once (the service may push a price twice). Empty when the
  // pushed prices are not found among its ticks.
  static std::vector<std::pair<std::string, int>> ComingIndexPrices(std::vector<std::string> pushed) {
    quoteserver::ServerClock clock(S().ServiceClockStart() * 1000);
    quoteserver::SyntheticMarket market(1, clock, 4, 120);
    const quoteserver::Instrument* inst = market.find(0, "000001");
    pushed.erase(std::unique(pushed.begin(), pushed.end()), pushed.end());
    if (inst == nullptr || pushed.empty()) return {};
    std::vector<std::string> prices;
    std::vector<int> tick;
    for (std::size_t i = 0; i < inst->ticks.size(); ++i) {
      const std::string p = Price(static_cast<double>(inst->ticks[i].price) / inst->divisor);
      if (!prices.empty() && prices.back() == p) continue;
      prices.push_back(p);
      tick.push_back(static_cast<int>(i));
    }
    const auto at = std::search(prices.begin(), prices.end(), pushed.begin(), pushed.end());
    if (at == prices.end()) return {};
    const std::size_t last = static_cast<std::size_t>(at - prices.begin()) + pushed.size() - 1;
    std::vector<std::pair<std::string, int>> coming;
    for (std::size_t i = last + 1; i < prices.size(); ++i) coming.emplace_back(prices[i], tick[i] - tick[last]);
    return coming;
  }
  static std::string Price(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
  }
};

TEST_F(AlarmWalk, EscapeClosesTheConditionsDialog) {
  ASSERT_TRUE(OpenConditions());
  Keys("Escape");
  const bool gone = S().WaitWindowGone(kConditions, 5000);
  EXPECT_TRUE(gone) << "Esc cancels the dialog";
  if (!gone)
    if (const std::optional<ShownWindow> left = S().Window(kConditions)) S().Screen().CloseWindow(*left);
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// The seven-letter indicator typed on the day K-line chart takes its last
// pane; MACD typed brings the pane's own indicator back.
TEST_F(AlarmWalk, ASevenLetterIndicatorTypedOnTheChartTakesItsPane) {
  Click(kKLineInside);
  const QImage macd = Settled(kKLineLowerPane);
  ASSERT_TRUE(TypeIntoWizard(kLongIndicator)) << kLongIndicator << " opens the wizard and Enter takes its offer";
  EXPECT_TRUE(WaitChange(kKLineLowerPane, macd, 0.1, 8000)) << "the pane draws " << kLongIndicator;
  EXPECT_TRUE(WaitFor([&] { return ShowsText(Look(kKLineLowerLegend), kLongIndicator); }, 8000))
      << "the pane's legend names " << kLongIndicator;
  ASSERT_TRUE(TypeIntoWizard("MACD"));
  EXPECT_TRUE(WaitFor([&] { return Difference(Look(kKLineLowerPane), macd) < 0.05; }, 8000))
      << "the pane draws MACD as before";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 特色功能 > 选择指标 > 自编 > the seven-letter indicator, clicked, puts it
// into the chart's pane.
TEST_F(AlarmWalk, ASevenLetterIndicatorChosenFromTheMenuTakesItsPane) {
  constexpr int kFeatureMenuX = 227;  // 特色功能 on the menu bar while a K-line chart is active
  Click(kKLineInside);
  const QImage macd = Settled(kKLineLowerPane);
  // 选择指标 lies above 指标管理, the last item; its groups open in a menu of their own.
  ASSERT_TRUE(S().MenuItemFromBottom(kFeatureMenuX, 1)) << "特色功能 opens";
  auto menus = [](std::size_t n) { return WaitFor([&] { return S().Screen().Popups().size() >= n; }, 5000); };
  ASSERT_TRUE(menus(2)) << "选择指标 lists the groups";
  const QRect groups = S().Screen().Popups().back();
  S().Screen().Click(QPoint(groups.left() + 30, groups.bottom() - 12));  // 自编, the last group
  ASSERT_TRUE(menus(3)) << "自编 lists its indicator";
  const QRect own = S().Screen().Popups().back();
  S().Screen().Click(QPoint(own.left() + 30, own.top() + 12));
  EXPECT_TRUE(WaitFor([] { return S().Screen().Popups().empty(); }, 5000)) << "the menus close";
  EXPECT_TRUE(WaitChange(kKLineLowerPane, macd, 0.1, 8000)) << "the pane draws " << kLongIndicator;
  // Another indicator would change the pane as well: its legend names the one clicked.
  EXPECT_TRUE(WaitFor([&] { return ShowsText(Look(kKLineLowerLegend), kLongIndicator); }, 8000))
      << "the pane's legend names " << kLongIndicator;
  ASSERT_TRUE(TypeIntoWizard("MACD"));
  EXPECT_TRUE(WaitFor([&] { return Difference(Look(kKLineLowerPane), macd) < 0.05; }, 8000))
      << "the pane draws MACD as before";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

TEST_F(AlarmWalk, AnAlarmAtADecimalLimitFiresWhenTheQuoteCrossesIt) {
  double last = NAN;
  ASSERT_TRUE(WaitFor([&] { return !std::isnan(last = LastIndexPrice()); }, 15000)) << "the index is quoted";
  const std::optional<ShownWindow> dialog = OpenConditions();
  ASSERT_TRUE(dialog);

  // The limits around the last tick and the two the service pushes next,
  // a cent beyond the nearest of them: a later tick crosses one. An alarm
  // that fired on one of the next two would fire on a price inside.
  const std::string logged = S().ServerLog();
  const std::size_t lastTickAt = logged.rfind("quote: 000001 ");
  ASSERT_NE(lastTickAt, std::string::npos);
  std::vector<std::string> pushed;
  for (const double t : IndexTicks()) pushed.push_back(Price(t));
  pushed.erase(pushed.begin(), pushed.end() - std::min<std::ptrdiff_t>(6, std::ssize(pushed)));
  const std::vector<std::pair<std::string, int>> coming = ComingIndexPrices(pushed);
  ASSERT_GE(coming.size(), 3u) << "the service's next ticks of the index after" << ::testing::PrintToString(pushed);
  double low = std::stod(pushed.back()), high = low;
  for (int i = 0; i < 2; ++i)
    low = std::min(low, std::stod(coming[i].first)), high = std::max(high, std::stod(coming[i].first));
  const auto crosses = std::find_if(coming.begin() + 2, coming.end(), [&](const auto& p) {
    return std::stod(p.first) > high + 0.005 || std::stod(p.first) < low - 0.005;
  });
  ASSERT_NE(crosses, coming.end());
  const int ticksToCross = crosses->second;
  const std::string upper = Price(high + 0.01), lower = Price(low - 0.01);
  const QPoint at = dialog->frame.topLeft();
  S().Screen().Click(at + kUpperCheck);
  S().Screen().Click(at + kUpperEdit);
  S().Screen().Type(upper);
  S().Screen().Click(at + kLowerCheck);
  S().Screen().Click(at + kLowerEdit);
  S().Screen().Type(lower);
  S().Screen().Click(at + kOk);
  ASSERT_TRUE(S().WaitWindowGone(kConditions, 5000)) << "确定 sets the alarm " << lower << " - " << upper;

  // The index ticks every 15 seconds. The tick that fired is the first one
  // past a limit; the window must not show before the service pushed it (its
  // log line is written before the push).
  const std::optional<ShownWindow> fired = S().WaitWindow(kFired, 15000 * ticksToCross + 15000);
  const std::vector<double> ticks = IndexTicks(lastTickAt);
  std::string seen;
  for (const double t : ticks) seen += " " + Price(t);
  EXPECT_TRUE(fired) << "the alarm window shows when the index leaves " << lower << " - " << upper
                     << "; pushed since:" << seen;
  if (fired) {
    const double up = std::stod(upper), down = std::stod(lower);
    const auto crossing =
        std::find_if(ticks.begin(), ticks.end(), [&](double t) { return t >= up - 1e-9 || t <= down + 1e-9; });
    EXPECT_NE(crossing, ticks.end()) << "fired with every tick inside " << lower << " - " << upper << ":" << seen;
    S().Screen().CloseWindow(*fired);
  }
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();

  // The alarms are written when the program closes: 000001 with both limits as typed.
  EXPECT_EQ(S().CloseFromMenu(), 0) << S().CloseFailure() << "\n" << S().ProgramErrors();
  std::ifstream in(S().UserDir() + "/ALARM.SET", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const float limits[2] = {static_cast<float>(std::stod(upper)), static_cast<float>(std::stod(lower))};
  const std::string limitBytes(reinterpret_cast<const char*>(limits), sizeof limits);
  EXPECT_NE(saved.find("000001"), std::string::npos) << "the alarm is saved";
  EXPECT_NE(saved.find(limitBytes), std::string::npos) << "with the limits " << upper << " and " << lower;
}

}  // namespace
}  // namespace walk
