// An indicator of the trader's own: written in the formula editor (指标管理 >
// 新建), saved, typed on the day K-line chart, where the pane's legend names
// it and its line, and still there after a restart; then deleted in the
// indicator manager, gone from the user's store and from what the chart
// offers; changed with a typing error that 确定 refuses, mended and taken, it
// keeps its name. Each scenario starts without indicators of the user's.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ChartText.h"
#include "WalkFixture.h"

namespace walk {
namespace {

namespace fs = std::filesystem;

constexpr char kManager[] = "指标管理";
constexpr char kEditor[] = "指标编辑器";
constexpr char kName[] = "WALKX";
constexpr char kLine[] = "WLINE";
constexpr char kFormula[] = "WLINE:MA(CLOSE,3);";

// The default page's day K-line chart: a point inside it, its last
// indicator pane (MACD) and that pane's legend strip.
constexpr QPoint kKLineInside{200, 530};
constexpr QRect kLowerPane{95, 665, 225, 78};
constexpr QRect kLowerLegend{92, 666, 228, 18};

struct ManagerLayout {
  static constexpr QPoint kNew{363, 60};
  static constexpr QPoint kModify{363, 92};
  static constexpr QPoint kDelete{363, 124};
  static constexpr QPoint kOk{363, 330};
  static constexpr QPoint kOwnTab{98, 38};  // 自编
  static constexpr QRect kList{10, 50, 300, 60};
  static constexpr QPoint kFirstRow{60, 56};
};
struct EditorLayout {
  static constexpr QPoint kName{125, 19};
  static constexpr QPoint kFormula{200, 250};
  static constexpr QPoint kOk{522, 440};
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The plain length the user's store holds (its container header's second
// field), or -1 when there is no store.
long long PlainSize(const std::string& path) {
  const std::string bytes = ReadAll(path);
  if (bytes.size() < 24) return -1;
  return static_cast<long long>(static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8 |
                                static_cast<unsigned char>(bytes[6]) << 16 |
                                static_cast<unsigned long>(static_cast<unsigned char>(bytes[7])) << 24);
}

// The store entry of an indicator with a name, no password, description,
// parameters or usage text: tag, name, password, four lengths, flags and the formula.
constexpr long long kEntrySize = 1 + 16 + 32 + 4 + 4 + 4 + 4 + 4 + sizeof kFormula - 1;

class FormulaWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("formula"); }
  static void TearDownTestSuite() { CloseSession(); }

  // Every scenario starts with no store of the user's.
  void SetUp() override {
    WalkTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    if (fs::exists(UserStore())) Restart([] { fs::remove(UserStore()); });
  }

  static std::string UserStore() { return S().UserDir() + "/vxindexu.dat"; }
  static QImage Legend() { return Look(kLowerLegend); }
  static bool LegendShows(const std::string& text, int ms = 8000) {
    return WaitFor([&] { return ShowsText(Legend(), text); }, ms);
  }

  // 指标管理 opened with Ctrl+F on the K-line chart.
  static std::optional<ShownWindow> OpenManager() {
    Click(kKLineInside);
    Keys("ctrl+f");
    const std::optional<ShownWindow> manager = S().WaitWindow(kManager, 8000);
    if (manager) WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == manager->id; }, 5000);
    return manager;
  }
  // The indicator written in the editor (新建 in 指标管理), both dialogs
  // closed with 确定, and the store written by the close.
  static void WriteIndicator() {
    const std::optional<ShownWindow> manager = OpenManager();
    ASSERT_TRUE(manager) << "Ctrl+F opens 指标管理";
    S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kNew);
    const std::optional<ShownWindow> editor = S().WaitWindow(kEditor, 8000);
    ASSERT_TRUE(editor) << "新建 opens the formula editor";
    S().Screen().Click(editor->frame.topLeft() + EditorLayout::kName);
    S().Screen().Type(kName);
    S().Screen().Click(editor->frame.topLeft() + EditorLayout::kFormula);
    S().Screen().Type(kFormula);
    S().Screen().Click(editor->frame.topLeft() + EditorLayout::kOk);
    ASSERT_TRUE(S().WaitWindowGone(kEditor, 5000)) << "确定 takes the indicator";
    S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kOk);
    ASSERT_TRUE(S().WaitWindowGone(kManager, 5000)) << "确定 closes 指标管理";
    ASSERT_TRUE(WaitFor([&] { return PlainSize(UserStore()) >= 11 + kEntrySize; }, 8000))
        << "the user's store is written with the indicator";
  }
  // The keyboard wizard offers something for the name typed on the chart; it is closed again.
  static bool WizardOffers(const std::string& name) {
    Click(kKLineInside);
    S().Screen().Type(name.substr(0, 1));
    const std::optional<ShownWindow> wizard = S().WaitWindow("智能键盘", 8000);
    if (!wizard) return false;
    WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000);
    const bool offered = TypeRestIntoWizard(*wizard, name.substr(1));
    Keys("Escape");
    S().WaitWindowGone("智能键盘", 3000);
    return offered;
  }
};

// Written, typed on the chart: the pane's legend names the indicator and its
// line; after a restart the chart (back on its page's MACD) shows it again
// when it is typed.
TEST_F(FormulaWalk, AnIndicatorWrittenInTheEditorIsShownAndKeptOverARestart) {
  WriteIndicator();
  if (HasFatalFailure()) return;
  Click(kKLineInside);
  ASSERT_TRUE(TypeIntoWizard(kName)) << "the wizard offers " << kName;
  EXPECT_TRUE(LegendShows(kName)) << "the legend names " << kName << " (" << TextMismatch(Legend(), kName) << ")";
  EXPECT_TRUE(LegendShows(kLine)) << "the legend names its line " << kLine;

  Restart();
  Click(kKLineInside);
  ASSERT_TRUE(LegendShows("MACD")) << "the page's pane shows MACD after the start";
  EXPECT_FALSE(ShowsText(Legend(), kName));
  ASSERT_TRUE(TypeIntoWizard(kName)) << "the wizard still offers " << kName << " after a restart";
  EXPECT_TRUE(LegendShows(kName)) << "the legend names " << kName << " (" << TextMismatch(Legend(), kName) << ")";
  EXPECT_TRUE(LegendShows(kLine)) << "the legend names its line " << kLine;
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 自编 in 指标管理 lists the new indicator; 删除 with 是 takes it from the
// list, its entry from the user's store, and the chart no longer offers it.
TEST_F(FormulaWalk, TheIndicatorManagerListsTheIndicatorAndDeletesIt) {
  WriteIndicator();
  if (HasFatalFailure()) return;
  const long long withIt = PlainSize(UserStore());
  EXPECT_TRUE(WizardOffers(kName)) << "the chart offers " << kName;

  const std::optional<ShownWindow> manager = OpenManager();
  ASSERT_TRUE(manager) << "Ctrl+F opens 指标管理";
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kOwnTab);
  const QRect firstRow(manager->frame.x() + 10, manager->frame.y() + 50, 300, 16);
  EXPECT_TRUE(WaitFor([&] { return ShowsText(S().Screen().Grab(firstRow), kName); }, 5000))
      << "自编 lists " << kName << " (" << TextMismatch(S().Screen().Grab(firstRow), kName) << ")";
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kFirstRow);
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kDelete);
  EXPECT_TRUE(S().AnswerBox("确认", "alt+y", 5000)) << "删除 asks first";
  EXPECT_TRUE(S().WaitWindowGone("确认", 5000));
  EXPECT_TRUE(WaitFor([&] { return !ShowsText(S().Screen().Grab(firstRow), kName); }, 5000))
      << kName << " leaves the list";
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kOk);
  ASSERT_TRUE(S().WaitWindowGone(kManager, 5000)) << "确定 closes 指标管理";
  long long now = 0;
  EXPECT_TRUE(WaitFor([&] { return (now = PlainSize(UserStore())) == withIt - kEntrySize; }, 8000))
      << "the store loses the indicator's entry: " << withIt << " -> " << now;
  EXPECT_FALSE(WizardOffers(kName)) << "the chart no longer offers " << kName;
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 修改 in 指标管理 with a typing error in the formula: 确定 refuses it and the
// editor stays open; mended, 确定 takes it. 自编 still lists the indicator by
// its name, and on the chart the legend names it and its changed line.
TEST_F(FormulaWalk, AChangeRefusedForATypingErrorThenMendedKeepsTheIndicatorsName) {
  constexpr char kMendedLine[] = "WMEND";
  WriteIndicator();
  if (HasFatalFailure()) return;
  std::optional<ShownWindow> manager = OpenManager();
  ASSERT_TRUE(manager) << "Ctrl+F opens 指标管理";
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kOwnTab);
  const QRect firstRow(manager->frame.x() + 10, manager->frame.y() + 50, 300, 16);
  ASSERT_TRUE(WaitFor([&] { return ShowsText(S().Screen().Grab(firstRow), kName); }, 5000)) << "自编 lists " << kName;
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kFirstRow);
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kModify);
  const std::optional<ShownWindow> editor = S().WaitWindow(kEditor, 8000);
  ASSERT_TRUE(editor) << "修改 opens the formula editor";
  auto enterFormula = [&](const char* text) {
    S().Screen().Click(editor->frame.topLeft() + EditorLayout::kFormula);
    Keys("ctrl+a");
    S().Screen().Type(text);
    S().Screen().Click(editor->frame.topLeft() + EditorLayout::kOk);
  };
  enterFormula("WMEND:MA(CLOSE,4)+;");
  EXPECT_FALSE(S().WaitWindowGone(kEditor, 2000)) << "确定 refuses the typing error";
  enterFormula("WMEND:MA(CLOSE,4);");
  ASSERT_TRUE(S().WaitWindowGone(kEditor, 5000)) << "确定 takes the mended formula";
  EXPECT_TRUE(WaitFor([&] { return ShowsText(S().Screen().Grab(firstRow), kName); }, 5000))
      << "自编 still lists " << kName << " (" << TextMismatch(S().Screen().Grab(firstRow), kName) << ")";
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kOk);
  ASSERT_TRUE(S().WaitWindowGone(kManager, 5000)) << "确定 closes 指标管理";
  Click(kKLineInside);
  ASSERT_TRUE(TypeIntoWizard(kName)) << "the wizard offers " << kName;
  EXPECT_TRUE(LegendShows(kName)) << "the legend names " << kName << " (" << TextMismatch(Legend(), kName) << ")";
  EXPECT_TRUE(LegendShows(kMendedLine)) << "the legend names its changed line " << kMendedLine;
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
