// An indicator of the trader's own: written in the formula editor (指标管理 >
// 新建), saved, typed on the day K-line chart, where the pane's legend names
// it and its line, and still there after a restart; then deleted in the
// indicator manager, gone from the user's store and from what the chart
// offers. Each scenario starts without indicators of the user's.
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

class FormulaWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("formula"); }
  static void TearDownTestSuite() { CloseSession(); }

  static std::string UserStore() { return S().UserDir() + "/vxindexu.dat"; }

  static QImage Legend() { return Look(kLowerLegend); }
  static void KeepPicture(const QImage& p, const std::string& name) { S().Keep(p, name); }
};

TEST_F(FormulaWalk, Explore) {
  Click(kKLineInside);
  Settled(kLowerPane);
  const QImage legend = Legend();
  KeepPicture(legend, "legend-macd");
  std::printf("MACD(12,26,9): %.3f  RSI(6,12,24): %.3f  MACD: %.3f  DIF: %.3f  WALKX: %.3f\n",
              TextMismatch(legend, "MACD(12,26,9)"), TextMismatch(legend, "RSI(6,12,24)"),
              TextMismatch(legend, "MACD"), TextMismatch(legend, "DIF"), TextMismatch(legend, "WALKX"));
  Keys("ctrl+f");
  const std::optional<ShownWindow> manager = S().WaitWindow(kManager, 8000);
  ASSERT_TRUE(manager);
  KeepScreen("manager");
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kNew);
  const std::optional<ShownWindow> editor = S().WaitWindow(kEditor, 8000);
  ASSERT_TRUE(editor);
  KeepScreen("editor");
  S().Screen().CloseWindow(*editor);
  S().WaitWindowGone(kEditor);
  S().Screen().Click(manager->frame.topLeft() + ManagerLayout::kOwnTab);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  KeepScreen("manager-own");
  S().Screen().CloseWindow(*manager);
  S().WaitWindowGone(kManager);
}

}  // namespace
}  // namespace walk
