// From the quote list to a chart and around it, as a trader goes: Enter and
// a double click on a row, Esc back, F5 between the intraday and the K-line
// chart, and an instrument opened by typing its code or the pinyin initials
// of its name into the keyboard wizard.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr char kWizard[] = "智能键盘";
constexpr char kAddDialog[] = "加入自选板块";
constexpr QPoint kAddOk{353, 263};  // 确定 in that dialog

class ChartWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() {
    OpenSession("chart");
    // The page's list as the session starts: 上海证券 by 序.
    if (S().Main()) codes_ = InkMask(Settled(Codes()));
  }
  static void TearDownTestSuite() { CloseSession(); }

  static QRect Codes() { return L::Column(L::kCodeX, L::kCodeW, 6); }
  // The quote service was asked for that chart data ("trend 600000": the
  // intraday chart, "bars-8 600000": the day K-line) after byte `from` of its log.
  static bool Asked(const std::string& what, std::size_t from, int ms = 8000) {
    return WaitFor([&] { return S().ServerLog().find("request: " + what + "\n", from) != std::string::npos; }, ms);
  }
  static std::size_t LogNow() { return S().ServerLog().size(); }
  // How many columns of a K-line chart's price area in the list's pane (a
  // picture of that pane) something is drawn in: bars, their averages and
  // marks; rows drawn across much of the area (grid and frame lines) aside.
  static int DrawnColumns(const QImage& pane) {
    const QRect area(62, 40, 233, 160);
    const auto drawn = [&](int x, int y) {
      const QRgb p = pane.pixel(x, y);
      return std::max({qRed(p), qGreen(p), qBlue(p)}) > 60;
    };
    std::vector<bool> across(static_cast<std::size_t>(area.height()));
    for (int y = 0; y < area.height(); ++y) {
      int n = 0;
      for (int x = area.left(); x <= area.right(); ++x) n += drawn(x, area.top() + y) ? 1 : 0;
      across[static_cast<std::size_t>(y)] = n * 10 > area.width() * 4;
    }
    int columns = 0;
    for (int x = area.left(); x <= area.right(); ++x)
      for (int y = 0; y < area.height(); ++y)
        if (!across[static_cast<std::size_t>(y)] && drawn(x, area.top() + y)) {
          ++columns;
          break;
        }
    return columns;
  }
  // An intraday chart opened for `code` asked for its minutes: the whole day
  // ("trend") the first time, or, when the program still holds that day from
  // an earlier chart of this run, only the ticks since ("recent-ticks").
  static bool AskedForTrend(const std::string& code, std::size_t from, int ms = 8000) {
    return WaitFor(
        [&] {
          const std::string log = S().ServerLog();
          return log.find("request: trend " + code + "\n", from) != std::string::npos ||
                 log.find("request: recent-ticks " + code + "\n", from) != std::string::npos;
        },
        ms);
  }
  // How many times the service's log names that request after byte from.
  static int TimesAsked(const std::string& what, std::size_t from) {
    const std::string log = S().ServerLog(), line = "request: " + what + "\n";
    int n = 0;
    for (std::size_t at = log.find(line, from); at != std::string::npos; at = log.find(line, at + line.size())) ++n;
    return n;
  }
  // The name and code at the left of the title strip of the chart in the
  // list's pane, as ink.
  static QImage PaneTitle() {
    const QRect title(L::kPane.left(), L::kPane.top(), 130, 16);
    return InkMask(Settled(title, 1500), title.height());
  }
  // The list is back in its pane: its codes column as it was.
  static bool ListShown(int ms = 8000) {
    return WaitFor([&] { return Difference(InkMask(Look(Codes())), codes_) < 0.05; }, ms);
  }
  // The page's list in the list's pane, whatever an earlier scenario left
  // there: Esc leaves a chart; a block shown in its place (F6's 我的板块,
  // without the page's tabs) goes with a new start.
  static void ShowList() {
    for (int i = 0; i < 3 && !ListShown(1500); ++i) {
      Click(QPoint(L::kPane.center()));
      Keys("Escape");
    }
    if (!ListShown(1500)) Restart();
    ASSERT_TRUE(ListShown()) << "the pane shows the page's list";
  }
  // 浦发银行's chart in the list's pane, opened with Enter on its row.
  static void ShowChart() {
    ASSERT_NO_FATAL_FAILURE(ShowList());
    Click(L::Row(3));
    const QImage list = Settled(L::kPane);
    Keys("Return");
    QImage seen;
    ASSERT_TRUE(WaitChange(L::kPane, list, 0.3, 10000, &seen))
        << "Enter opens the row's chart (the pane differs from the list by " << Difference(seen, list) << ")";
    Settled(L::kPane);
  }
  // Types into the active chart; the keyboard wizard must open and offer a
  // match; Enter takes it and the chart in the pane changes.
  void OpenByTyping(const std::string& text, const char* what, const std::string& code) {
    const QImage chart = Settled(L::kPane);
    const std::size_t from = LogNow();
    // The first character opens the wizard; the rest follow once it has the
    // keyboard (keys for the main window are not taken while it is open).
    S().Screen().Type(text.substr(0, 1));
    const std::optional<ShownWindow> wizard = S().WaitWindow(kWizard, 8000);
    ASSERT_TRUE(wizard) << "typing " << text[0] << " opens the keyboard wizard";
    ASSERT_TRUE(WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000))
        << "the wizard takes the keyboard";
    EXPECT_TRUE(TypeRestIntoWizard(*wizard, text.substr(1))) << "the wizard offers " << what << " for " << text;
    Keys("Return");
    EXPECT_TRUE(S().WaitWindowGone(kWizard, 5000));
    EXPECT_TRUE(WaitChange(L::kPane, chart, 0.05, 8000)) << "the chart shows " << what;
    EXPECT_TRUE(AskedForTrend(code, from)) << "the chart of " << what << " asked for its minutes (" << code << ")";
    ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
  }

  static QImage codes_;
};

QImage ChartWalk::codes_;

TEST_F(ChartWalk, EnterOnARowOpensItsChartAndEscComesBack) {
  ASSERT_NO_FATAL_FAILURE(ShowList());
  Click(L::Row(3));
  const QImage list = Settled(L::kPane);
  const std::size_t from = LogNow();
  Keys("Return");
  const bool opened = WaitChange(L::kPane, list, 0.3, 10000);
  ASSERT_TRUE(S().ProgramRunning()) << "the program ended on Enter:\n" << S().ProgramErrors();
  EXPECT_TRUE(opened) << "a chart takes the list's place";
  EXPECT_TRUE(AskedForTrend("600000", from)) << "the row's (浦发银行's) intraday chart asked for its minutes";
  Keys("Escape");
  EXPECT_TRUE(ListShown()) << "Esc gives the pane its list back";
}

TEST_F(ChartWalk, DoubleClickOnARowOpensItsChart) {
  ASSERT_NO_FATAL_FAILURE(ShowList());
  const QImage list = Settled(L::kPane);
  const std::size_t from = LogNow();
  DoubleClick(L::Row(4));
  const bool opened = WaitChange(L::kPane, list, 0.3, 10000);
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
  EXPECT_TRUE(opened) << "a chart takes the list's place";
  EXPECT_TRUE(AskedForTrend("600036", from)) << "the row's (招商银行's) intraday chart asked for its minutes";
}

// F5 on the intraday chart Enter opened shows the instrument's K-line chart
// (its day bars asked for), and F5 on that K-line chart the intraday chart
// again (its minutes asked for).
TEST_F(ChartWalk, F5SwitchesFromTheKLineToTheIntradayChart) {
  const QRect page(L::kPane.left(), L::kPane.top(), 980, L::kPane.height());
  ASSERT_NO_FATAL_FAILURE(ShowChart());
  Click(QPoint(L::kPane.center()));
  const QImage first = Settled(page);
  const QImage intraday = PaneTitle();
  const std::size_t from = LogNow();
  Keys("F5");
  EXPECT_TRUE(WaitChange(page, first, 0.05, 8000)) << "F5 shows the K-line chart";
  EXPECT_TRUE(Asked("bars-8 600000", from)) << "F5 on 浦发银行's intraday chart asked for its day bars";
  const QImage kline = Settled(page);
  EXPECT_GT(Difference(PaneTitle(), intraday), 0.02) << "the K-line chart's title names another chart kind";
  Keys("F5");
  EXPECT_TRUE(WaitChange(page, kline, 0.05, 8000)) << "F5 shows the intraday chart again";
  EXPECT_TRUE(WaitFor([&] { return Difference(PaneTitle(), intraday) == 0; }, 8000))
      << "the title names 浦发银行's intraday chart again";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

TEST_F(ChartWalk, TypingACodeOnAChartOpensThatContract) {
  ASSERT_NO_FATAL_FAILURE(ShowChart());
  Click(QPoint(L::kPane.center()));
  OpenByTyping("cu23", "沪铜2309", "CU2309");
}

// The chart the initials open names the instrument as the chart Enter on
// its row (the fifth of 上海证券) names it.
TEST_F(ChartWalk, TypingPinyinInitialsOpensThatInstrument) {
  ASSERT_NO_FATAL_FAILURE(ShowList());
  Click(L::Row(5));
  const QImage list = Settled(L::kPane);
  Keys("Return");
  ASSERT_TRUE(WaitChange(L::kPane, list, 0.3, 10000)) << "Enter opens 贵州茅台's chart";
  const QImage moutai = PaneTitle();
  ASSERT_NO_FATAL_FAILURE(ShowChart());
  Click(QPoint(L::kPane.center()));
  const QImage pufa = PaneTitle();
  ASSERT_GT(Difference(pufa, moutai), 0.02) << "the two charts' titles differ";
  const std::string typed = "gzmt";
  S().Screen().Type(typed.substr(0, 1));
  const std::optional<ShownWindow> wizard = S().WaitWindow(kWizard, 8000);
  ASSERT_TRUE(wizard) << "typing opens the keyboard wizard";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000);
  EXPECT_TRUE(TypeRestIntoWizard(*wizard, typed.substr(1))) << "the wizard offers 贵州茅台 for gzmt";
  Keys("Return");
  EXPECT_TRUE(S().WaitWindowGone(kWizard, 5000));
  EXPECT_TRUE(WaitFor([&] { return Difference(PaneTitle(), moutai) == 0; }, 8000))
      << "the chart's title names 贵州茅台";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// A code typed in one go, as fast as a trader types it, reaches the wizard
// whole: the keys that follow the first one while the window manager is still
// handing the wizard the keyboard are not lost. The chart's title must be the
// one the same code typed slowly gives.
TEST_F(ChartWalk, ACodeTypedInOneGoReachesTheWizardWhole) {
  const QRect title = ChartLayout::kTitle;
  const auto titleMask = [&] { return InkMask(Look(title), title.height()); };
  // Typed slowly: the first key opens the wizard, the rest follow once it has the keyboard.
  const auto typeSlowly = [&](const std::string& code) {
    const QImage before = titleMask();
    S().Screen().Type(code.substr(0, 1));
    const std::optional<ShownWindow> wizard = S().WaitWindow(kWizard, 8000);
    ASSERT_TRUE(wizard);
    WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000);
    ASSERT_TRUE(TypeRestIntoWizard(*wizard, code.substr(1))) << code;
    Keys("Return");
    ASSERT_TRUE(S().WaitWindowGone(kWizard, 5000));
    ASSERT_TRUE(WaitFor([&] { return Difference(titleMask(), before) > 0.01; }, 8000)) << code << " opens";
  };
  Click(ChartLayout::kInside);
  typeSlowly("600519");
  const QImage moutai = InkMask(Settled(title), title.height());
  typeSlowly("000001");
  S().Screen().Type("600519");
  const std::optional<ShownWindow> wizard = S().WaitWindow(kWizard, 8000);
  ASSERT_TRUE(wizard) << "typing opens the wizard";
  ASSERT_TRUE(WizardListSettled(*wizard)) << "the wizard offers a match";
  Keys("Return");
  EXPECT_TRUE(S().WaitWindowGone(kWizard, 5000));
  EXPECT_TRUE(WaitFor([&] { return Difference(titleMask(), moutai) < 0.01; }, 8000))
      << "the chart shows 贵州茅台 as when the code was typed slowly";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// Ctrl+Z on a chart puts its instrument into 我的板块; F6 then shows that
// block in the chart's pane, with the one instrument in it.
TEST_F(ChartWalk, F6AfterCtrlZShowsTheUserBlockWithTheChartsInstrument) {
  ASSERT_NO_FATAL_FAILURE(ShowChart());
  Click(QPoint(L::kPane.center()));
  const QImage chart = Settled(L::kPane);
  Keys("ctrl+z");
  const std::optional<ShownWindow> dialog = S().WaitWindow(kAddDialog, 8000);
  ASSERT_TRUE(dialog) << "Ctrl+Z asks for the user block";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
  S().Screen().Click(dialog->frame.topLeft() + kAddOk);
  ASSERT_TRUE(S().WaitWindowGone(kAddDialog, 5000)) << "确定 adds the instrument";
  // The keys go to the active window: F6 once the main window is active again.
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  ASSERT_TRUE(WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == main->id; }, 5000))
      << "the main window is active again when the dialog has gone";
  Keys("F6");
  EXPECT_TRUE(WaitChange(L::kPane, chart, 0.1, 8000)) << "F6 shows the user block in the pane";
  const QRect firstRow = L::Cell(1, L::kNameX + 4, L::kNameW - 8), secondRow = L::Cell(2, L::kNameX + 4, L::kNameW - 8);
  EXPECT_TRUE(WaitFor([&] { return ShowsValue(Look(firstRow)) && !ShowsValue(Look(secondRow)); }, 5000))
      << "one row in 我的板块";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// On the day K-line of a contract, the cursor moved back a few bars with Left
// and Enter open the minute trend of the cursor's day in the pane.
TEST_F(ChartWalk, EnterOnADailyBarOpensThatDaysTrend) {
  ASSERT_NO_FATAL_FAILURE(ShowChart());
  Click(QPoint(L::kPane.center()));
  OpenByTyping("cu23", "沪铜2309", "CU2309");
  const QImage intraday = Settled(L::kPane);
  std::size_t from = LogNow();
  Keys("F5");
  ASSERT_TRUE(WaitChange(L::kPane, intraday, 0.05, 8000)) << "F5 shows the K-line chart";
  ASSERT_TRUE(Asked("bars-8 CU2309", from)) << "沪铜2309's day bars asked for";
  Settled(L::kPane);
  for (int i = 0; i < 4; ++i) Keys("Left");
  const QImage kline = Settled(L::kPane);
  const QImage klineTitle = PaneTitle();
  from = LogNow();
  Keys("Return");
  EXPECT_TRUE(Asked("trend-day CU2309", from)) << "Enter asked for the minutes of the cursor's day";
  EXPECT_TRUE(WaitChange(L::kPane, kline, 0.3, 8000)) << "that day's trend takes the K-line's place";
  EXPECT_GT(Difference(PaneTitle(), klineTitle), 0.02) << "the title names the day's trend";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// Ctrl+Left pages the day K-line back; past the oldest bar of the first
// download it asks the service for older ones. The older bars, once they
// come, are drawn: with the day file cut to its newest bars, the chart
// fills its page again as it did.
TEST_F(ChartWalk, CtrlLeftPastTheOldestBarAsksForOlderBars) {
  const auto openKLine = [] {
    ASSERT_NO_FATAL_FAILURE(ShowList());
    const QImage list = Settled(L::kPane);
    DoubleClick(L::Row(4));
    ASSERT_TRUE(WaitChange(L::kPane, list, 0.3, 10000)) << "招商银行's chart opens";
    Click(QPoint(L::kPane.center()));
    const QImage intraday = Settled(L::kPane);
    Keys("F5");
    ASSERT_TRUE(WaitChange(L::kPane, intraday, 0.05, 8000)) << "F5 shows the K-line chart";
  };
  const std::size_t opened = LogNow();
  openKLine();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Asked("bars-8 600036", opened)) << "招商银行's day bars asked for";
  const QImage newest = Settled(L::kPane);
  const int pageColumns = DrawnColumns(newest);
  ASSERT_GT(pageColumns, 20) << "the page shows its bars";
  const int first = TimesAsked("bars-8 600036", opened);
  bool older = false;
  for (int i = 0; i < 60 && !older; ++i) {
    Keys("ctrl+Left");
    older = WaitFor([&] { return TimesAsked("bars-8 600036", opened) > first; }, 300);
  }
  EXPECT_TRUE(older) << "Ctrl+Left past the oldest bar asked for older day bars";
  EXPECT_GT(Difference(Settled(L::kPane), newest), 0.05) << "the chart scrolled back";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();

  // The day file keeps only its newest bars; the chart opened again asks for
  // the older ones and draws them.
  std::string file;
  for (const auto& e : std::filesystem::recursive_directory_iterator(S().Work())) {
    std::string name = e.path().parent_path().filename().string() + "/" + e.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "day/600036.da1") file = e.path().string();
  }
  ASSERT_FALSE(file.empty()) << "the program keeps 招商银行's day bars in a file of its own";
  constexpr std::uintmax_t kBar = 40, kKept = 8;
  ASSERT_GT(std::filesystem::file_size(file), 4 * kKept * kBar) << file;
  Restart([&] {
    std::ifstream in(file, std::ios::binary);
    const std::string bars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bars.substr(bars.size() - kKept * kBar);
  });
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t reopened = LogNow();
  openKLine();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(Asked("bars-8 600036", reopened)) << "the older day bars asked for";
  int columns = 0;
  EXPECT_TRUE(WaitFor([&] { return (columns = DrawnColumns(Look(L::kPane))) * 10 >= pageColumns * 9; }, 10000))
      << "the older bars fill the page again: " << columns << " columns drawn, " << pageColumns
      << " before the file was cut";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// Held PgDn on a day K-line steps through the list's instruments; the side
// panel's quote board names each one as it comes, while the key is still down.
TEST_F(ChartWalk, HoldingPgDnStepsInstrumentsAndTheQuoteBoardFollows) {
  const QRect board(335, 51, 250, 18);  // the board's title: name and code
  ASSERT_NO_FATAL_FAILURE(ShowChart());
  Click(QPoint(L::kPane.center()));
  const QImage intraday = Settled(L::kPane);
  Keys("F5");
  ASSERT_TRUE(WaitChange(L::kPane, intraday, 0.05, 8000)) << "F5 shows the K-line chart";
  std::vector<QImage> names{InkMask(Settled(board), board.height())};
  S().Screen().KeyDown("Next");
  WaitFor(
      [&] {
        const QImage now = InkMask(Look(board), board.height());
        if (Difference(now, names.back()) > 0.02) names.push_back(now);
        return names.size() >= 4;
      },
      6000);
  S().Screen().KeyUp("Next");
  EXPECT_GE(names.size(), 4u) << "the quote board named three instruments in turn while PgDn was held";
  Settled(L::kPane);
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
