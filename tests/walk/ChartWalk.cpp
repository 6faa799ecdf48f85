// From the quote list to a chart and around it, as a trader goes: Enter and
// a double click on a row, Esc back, F5 between the intraday and the K-line
// chart, and an instrument opened by typing its code or the pinyin initials
// of its name into the keyboard wizard.
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr char kWizard[] = "智能键盘";
constexpr int kWizardEditHeight = 21, kWizardRowHeight = 18;
constexpr char kAddDialog[] = "加入自选板块";
constexpr QPoint kAddOk{353, 263};  // 确定 in that dialog

class ChartWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("chart"); }
  static void TearDownTestSuite() { CloseSession(); }

  static QRect Codes() { return L::Column(L::kCodeX, L::kCodeW, 6); }
  // The list is back in its pane: its codes column as it was.
  static bool ListShown(const QImage& codesMask) {
    return WaitFor([&] { return Difference(InkMask(Look(Codes())), codesMask) < 0.05; }, 8000);
  }
  // The wizard's first line names a match (yellow text on the selection);
  // a text that matches nothing leaves one blank line.
  static bool WizardOffersAMatch() {
    const std::optional<ShownWindow> wizard = S().Window(kWizard);
    if (!wizard) return false;
    const QImage line = S().Screen().Grab(
        QRect(wizard->frame.x(), wizard->frame.y() + kWizardEditHeight, wizard->frame.width(), kWizardRowHeight));
    return CountColour(line, qRgb(0xFF, 0xFF, 0x00), 40) > 10;
  }
  // Types into the active chart; the keyboard wizard must open and offer a
  // match; Enter takes it and the chart in the pane changes.
  void OpenByTyping(const std::string& text, const char* what) {
    const QImage chart = Settled(L::kPane);
    // The first character opens the wizard; the rest follow once it has the
    // keyboard (keys for the main window are not taken while it is open).
    S().Screen().Type(text.substr(0, 1));
    const std::optional<ShownWindow> wizard = S().WaitWindow(kWizard, 8000);
    ASSERT_TRUE(wizard) << "typing " << text[0] << " opens the keyboard wizard";
    ASSERT_TRUE(WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000))
        << "the wizard takes the keyboard";
    S().Screen().Type(text.substr(1));
    EXPECT_TRUE(WaitFor(WizardOffersAMatch, 5000)) << "the wizard offers " << what << " for " << text;
    Keys("Return");
    EXPECT_TRUE(S().WaitWindowGone(kWizard, 5000));
    EXPECT_TRUE(WaitChange(L::kPane, chart, 0.05, 8000)) << "the chart shows " << what;
    ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
  }
};

TEST_F(ChartWalk, EnterOnARowOpensItsChartAndEscComesBack) {
  const QImage codes = InkMask(Settled(Codes()));
  Click(L::Row(3));
  const QImage list = Settled(L::kPane);
  Keys("Return");
  const bool opened = WaitChange(L::kPane, list, 0.3, 10000);
  ASSERT_TRUE(S().ProgramRunning()) << "the program ended on Enter:\n" << S().ProgramErrors();
  EXPECT_TRUE(opened) << "a chart takes the list's place";
  Keys("Escape");
  EXPECT_TRUE(ListShown(codes)) << "Esc gives the pane its list back";
}

TEST_F(ChartWalk, DoubleClickOnARowOpensItsChart) {
  const QImage list = Settled(L::kPane);
  DoubleClick(L::Row(4));
  const bool opened = WaitChange(L::kPane, list, 0.3, 10000);
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
  EXPECT_TRUE(opened) << "a chart takes the list's place";
}

// F5 on a K-line chart shows its instrument's intraday chart: in the page's
// intraday pane, or in its own pane when the page has none.
TEST_F(ChartWalk, F5SwitchesFromTheKLineToTheIntradayChart) {
  const QRect page(L::kPane.left(), L::kPane.top(), 980, L::kPane.height());
  Click(QPoint(L::kPane.center()));
  const QImage first = Settled(page);
  Keys("F5");
  EXPECT_TRUE(WaitChange(page, first, 0.05, 8000)) << "F5 shows the intraday chart";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

TEST_F(ChartWalk, TypingACodeOnAChartOpensThatContract) {
  Click(QPoint(L::kPane.center()));
  OpenByTyping("cu23", "沪铜2309");
}

TEST_F(ChartWalk, TypingPinyinInitialsOpensThatInstrument) {
  Click(QPoint(L::kPane.center()));
  OpenByTyping("gzmt", "贵州茅台");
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
    S().Screen().Type(code.substr(1));
    ASSERT_TRUE(WaitFor(WizardOffersAMatch, 5000)) << code;
    Keys("Return");
    ASSERT_TRUE(S().WaitWindowGone(kWizard, 5000));
    ASSERT_TRUE(WaitFor([&] { return Difference(titleMask(), before) > 0.01; }, 8000)) << code << " opens";
  };
  Click(ChartLayout::kInside);
  typeSlowly("600519");
  const QImage moutai = InkMask(Settled(title), title.height());
  typeSlowly("000001");
  S().Screen().Type("600519");
  ASSERT_TRUE(S().WaitWindow(kWizard, 8000)) << "typing opens the wizard";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Keys("Return");
  EXPECT_TRUE(S().WaitWindowGone(kWizard, 5000));
  EXPECT_TRUE(WaitFor([&] { return Difference(titleMask(), moutai) < 0.01; }, 8000))
      << "the chart shows 贵州茅台 as when the code was typed slowly";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// Ctrl+Z on a chart puts its instrument into 我的板块; F6 then shows that
// block in the chart's pane, with the one instrument in it.
TEST_F(ChartWalk, F6AfterCtrlZShowsTheUserBlockWithTheChartsInstrument) {
  Click(ChartLayout::kInside);
  Click(QPoint(L::kPane.center()));
  const QImage chart = Settled(L::kPane);
  Keys("ctrl+z");
  const std::optional<ShownWindow> dialog = S().WaitWindow(kAddDialog, 8000);
  ASSERT_TRUE(dialog) << "Ctrl+Z asks for the user block";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
  S().Screen().Click(dialog->frame.topLeft() + kAddOk);
  ASSERT_TRUE(S().WaitWindowGone(kAddDialog, 5000)) << "确定 adds the instrument";
  Keys("F6");
  EXPECT_TRUE(WaitChange(L::kPane, chart, 0.1, 8000)) << "F6 shows the user block in the pane";
  const QRect firstRow = L::Cell(1, L::kNameX + 4, L::kNameW - 8), secondRow = L::Cell(2, L::kNameX + 4, L::kNameW - 8);
  EXPECT_TRUE(WaitFor([&] { return ShowsValue(Look(firstRow)) && !ShowsValue(Look(secondRow)); }, 5000))
      << "one row in 我的板块";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
