// The charts' own menus and panels as a trader works them: entries of the
// K-line's and the intraday chart's right-click menus, the cross-hair and
// its data window, the intraday chart's side panel and its days of
// history, ex-rights, drawn lines of other kinds, and the quote board that
// was hidden while its block was deleted.
#include <sstream>
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

// The default page's day K-line chart of 上证指数 in the bottom-left pane.
struct KLineLayout {
  static constexpr QRect kTitle{33, 408, 200, 18};  // "上证指数(000001)<日线>"
  static constexpr QRect kPane{33, 408, 285, 340};  // title, panes and time axis
  static constexpr QPoint kInside{200, 530};
  // The price pane's top-left corner below its legend, where neither the day
  // nor the 5-minute bars reach: no line there to select.
  static constexpr QPoint kMenuPoint{130, 448};
};
using K = KLineLayout;

// The intraday chart of 上证指数 in the top-right pane.
struct TrendLayout {
  static constexpr QRect kTitle{600, 51, 300, 16};
  static constexpr QRect kPane{600, 51, 415, 355};
  static constexpr QRect kVolumeTitle{655, 323, 60, 16};  // "成交量" at the lower pane's top
  static constexpr QPoint kInside{800, 200};
  static constexpr QPoint kMenuPoint{800, 58};  // the title strip, between its texts
};
using T = TrendLayout;

class ChartMenuWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("chartmenu"); }
  static void TearDownTestSuite() { CloseSession(); }

  static std::size_t LogNow() { return S().ServerLog().size(); }
  // The quote service was asked for that chart data after byte from of its log.
  static bool Asked(const std::string& what, std::size_t from, int ms = 8000) {
    return WaitFor([&] { return S().ServerLog().find("request: " + what + "\n", from) != std::string::npos; }, ms);
  }
  static QImage Ink(const QRect& r) { return InkMask(Look(r), r.height()); }
  // Opens a chart's right-click menu at a point of the main window; false
  // when no menu shows.
  static bool OpenMenuAt(QPoint client) {
    Click(client);
    S().Screen().Click(At(client), 3);
    return WaitFor([] { return !S().Screen().Popups().empty(); }, 5000);
  }
  // Closes whatever menus are open.
  static void CloseMenus() {
    for (int i = 0; i < 4 && !S().Screen().Popups().empty(); ++i) {
      Keys("Escape");
      WaitFor([] { return S().Screen().Popups().empty(); }, 1000);
    }
  }
  // Goes down the open menu by keys: each entry of steps is a key sequence
  // (for example "Down Down Right"); waits for a submenu after each Right.
  static void MenuKeys(const std::string& keys) {
    std::istringstream words(keys);
    for (std::string key; words >> key;) {
      const std::size_t menus = S().Screen().Popups().size();
      Keys(key);
      if (key == "Right") WaitFor([&] { return S().Screen().Popups().size() > menus; }, 3000);
    }
  }
  static std::string Repeat(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key + " ";
    return out;
  }
};

// 分析周期 > 5分钟 in the K-line's menu shows the 5-minute bars (the title
// names another period and the service is asked for 5-minute bars); 日线 in
// the same menu brings the day chart back with its title.
TEST_F(ChartMenuWalk, TheKLineMenuSwitchesThePeriod) {
  Click(K::kInside);
  Settled(K::kPane);
  const QImage dayTitle = Ink(K::kTitle);
  const QImage dayChart = Look(K::kPane);
  std::size_t from = LogNow();
  ASSERT_TRUE(OpenMenuAt(K::kMenuPoint)) << "a right click opens the K-line's menu";
  // 后退 变换画面 变更商品 加入自选 加入预警 | 技术分析 分析周期: the seventh entry; its
  // submenu: 1分钟 3分钟 任意分 5分钟 15分钟 30分钟 60分钟 120分钟 240分钟 日线.
  MenuKeys(Repeat("Down", 7) + "Right " + Repeat("Down", 3) + "Return");
  EXPECT_TRUE(Asked("bars-4 000001", from)) << "5分钟 asked the service for 上证指数's 5-minute bars";
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), dayTitle) > 0.01; }, 8000))
      << "the title names another period";
  EXPECT_TRUE(WaitChange(K::kPane, dayChart, 0.05, 8000)) << "the chart shows other bars";
  CloseMenus();
  from = LogNow();
  ASSERT_TRUE(OpenMenuAt(K::kMenuPoint));
  MenuKeys(Repeat("Down", 7) + "Right " + Repeat("Down", 9) + "Return");
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), dayTitle) == 0; }, 8000))
      << "日线 names the day chart again";
  CloseMenus();
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 视图组合 > 一图组合 in the intraday chart's menu gives the price pane the
// whole height (the volume pane and its title go); 二图组合 brings it back.
TEST_F(ChartMenuWalk, TheTrendMenuChangesItsPanes) {
  Click(T::kInside);
  Settled(T::kPane);
  const QImage volumeTitle = Ink(T::kVolumeTitle);
  ASSERT_GT(CountColour(volumeTitle, qRgb(255, 255, 255), 0), 20) << "the volume pane shows its title";
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint)) << "a right click opens the intraday chart's menu";
  MenuKeys("n 1");
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(T::kVolumeTitle), volumeTitle) > 0.05; }, 8000))
      << "一图组合 takes the volume pane away";
  CloseMenus();
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint));
  MenuKeys("n 2");
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(T::kVolumeTitle), volumeTitle) == 0; }, 8000))
      << "二图组合 shows the volume pane again";
  CloseMenus();
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
