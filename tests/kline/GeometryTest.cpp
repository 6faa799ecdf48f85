// Zoom tables, visible bars, pane layout and the pane record's K-line fields.
#include <gtest/gtest.h>

#include <limits>

#include "KLineTestSupport.h"
#include "kline/KLineGeometry.h"
#include "platform/profile/Profile.h"

using namespace kline_test;

namespace {

// In these rows a scroll of -1 means the view ends at the newest bar; otherwise scroll is the
// first visible bar. At width 600 and zoom 16, 100 bars fit, but the unscrolled view shows 93, so
// it starts at 200 - 93 = 107.
struct VisibleRow {
  const char* name;
  int width, zoom;
  std::uint32_t axis;
  std::int32_t scroll;
  std::uint32_t first, visible;
};

TEST(KLineGeometry, VisibleBarsFollowTheZoomTables) {
  const VisibleRow rows[] = {
      {"newest bars leave 7% free", 600, 16, 200, -1, 107, 93},
      {"fewer bars than fit", 600, 16, 50, -1, 0, 50},
      {"scrolled view fills the width", 600, 16, 200, 10, 10, 100},
      {"scrolled near the end", 600, 16, 200, 150, 150, 50},
      {"narrowest bars", 100, 0, 1000, -1, 1000 - 186, 186},
      {"widest bars", 560, 28, 1000, -1, 1000 - 18, 18},
      {"no room", 0, 16, 10, -1, 10, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(FirstVisibleBar(r.width, r.zoom, r.axis, r.scroll), r.first) << r.name;
    EXPECT_EQ(VisibleBarCount(r.width, r.zoom, r.axis, r.scroll), r.visible) << r.name;
  }
}

// The usable height runs from 18 to 584, which is 566. The default 0.6 gives 339.6, cut to 339, so
// pane 0 ends at 357; 0.16 gives 90.56, cut to 90, so pane 1 ends at 447. The last pane takes what
// is left, 137, so rounding leaves no gap.
TEST(KLineGeometry, PanesFromRatiosAndBack) {
  double ratios[kMaxPanes];
  DefaultPaneRatios(3, ratios);
  RECT rects[kMaxPanes];
  LayoutPanes(RECT{0, 0, 800, 600}, 3, ratios, rects);
  EXPECT_EQ(rects[0].top, 18);
  EXPECT_EQ(rects[0].bottom, 357);
  EXPECT_EQ(rects[1].bottom, 447);
  EXPECT_EQ(rects[2].top, 447);
  EXPECT_EQ(rects[2].bottom, 584);
  EXPECT_EQ(rects[2].right, 800);

  double back[kMaxPanes];
  PaneRatiosFromRects(3, rects, back);
  // The way back starts from whole pixels, so it gives 339/566 and not the 0.6 that went in.
  EXPECT_NEAR(back[0], 339.0 / 566, 1e-12);
  EXPECT_NEAR(back[0] + back[1] + back[2], 1.0, 1e-12);
}

TEST(KLineGeometry, StoredAndDefaultRatios) {
  struct Row {
    const char* name;
    int count;
    // Five stored values are enough for six panes, because the last share is derived: 1 - 0.5 -
    // 0.3 = 0.2.
    float stored[5];
    double expected[6];
  } rows[] = {
      {"stored ratios, the last takes the rest", 3, {0.5f, 0.3f}, {0.5, 0.3, 0.2}},
      {"stored first ratio 0: defaults", 3, {0.0f, 0.3f}, {0.6, 0.16, 0.24}},
      {"one pane", 1, {0.5f}, {1.0}},
      {"six panes", 6, {}, {0.4, 0.12, 0.12, 0.12, 0.12, 0.12}},
      {"a count outside 2..6 is one pane", 7, {0.5f}, {1.0}},
      // A damaged page file: heights that cannot be laid out give the defaults.
      {"a sum past 1", 3, {0.8f, 0.4f}, {0.6, 0.16, 0.24}},
      {"a sum of exactly 1 leaves the last pane nothing", 2, {1.0f}, {0.7, 0.3}},
      {"a negative ratio", 3, {0.7f, -0.2f}, {0.6, 0.16, 0.24}},
      {"a NaN", 3, {0.5f, std::numeric_limits<float>::quiet_NaN()}, {0.6, 0.16, 0.24}},
      {"an infinity", 2, {std::numeric_limits<float>::infinity()}, {0.7, 0.3}},
  };
  for (const auto& r : rows) {
    double ratios[kMaxPanes];
    PaneRatiosFromStored(r.count, r.stored, ratios);
    // A count of 7 falls back to one pane, so just its first ratio is compared.
    for (int i = 0; i < (r.count > 6 ? 1 : r.count); ++i) EXPECT_NEAR(ratios[i], r.expected[i], 1e-6) << r.name << i;
  }
}

TEST(KLineGeometry, ZoomLevelFromTheSettingsFileIsClamped) {
  MarketTestEnv env;
  struct Row {
    const char* value;
    int level;
  } rows[] = {{nullptr, 16}, {"3", 3}, {"99", 28}, {"-5", 0}, {"4294967295", 0}};
  for (const auto& r : rows) {
    // A null value removes the key, which leaves the default level 16. The value 4294967295 ends
    // at 0 like a negative number, not at the upper limit 28.
    WritePrivateProfileString("PARAMETER", "ZoomLevel", r.value, KLineSettingsFile().c_str());
    EXPECT_EQ(ReadInitialZoomLevel(), r.level) << (r.value ? r.value : "missing");
  }
}

TEST(KLineModelSetUp, ZoomAndPaneCountOfTheModelAreClamped) {
  ChartMarket market;
  ASSERT_TRUE(market.ok);
  KLinePaneState empty = Panes({"K"});
  empty.paneCount = 0;
  auto chart = market.Chart(empty);
  EXPECT_EQ(chart->PaneCount, 1);
  EXPECT_DOUBLE_EQ(chart->PaneRatios[0], 1.0);
  EXPECT_EQ(chart->ActivePane, 0);
  // The return value tells whether the level changed after clamping. The chart already stands at
  // 16, so this is false, while 29 is stored as 28 and counts as a change.
  EXPECT_FALSE(chart->SetZoomLevel(16));
  EXPECT_TRUE(chart->SetZoomLevel(29));
  EXPECT_EQ(chart->ZoomLevel, 28);
  EXPECT_TRUE(chart->SetZoomLevel(-3));
  EXPECT_EQ(chart->ZoomLevel, 0);

  KLinePaneState nine = Panes({"K", "VOL", "VOL", "VOL", "VOL", "VOL"});
  // The count claims more panes than were named; it is cut to 6, and the last pane becomes the
  // active one.
  nine.paneCount = 9;
  auto six = market.Chart(nine);
  EXPECT_EQ(six->PaneCount, 6);
  EXPECT_EQ(six->ActivePane, 5);
}

}  // namespace
