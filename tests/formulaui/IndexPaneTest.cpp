// Value ranges, the value axis and the hit test of indicator panes.
#include <cmath>
#include <limits>

#include "IndexPaintTestSupport.h"
#include "formula/FormulaMemory.h"
#include "platform/text/GbkCodec.h"

namespace paint_test {
namespace {

constexpr RECT kPane{0, 0, 200, 217};  // plot 200 pixels high

TEST(IndexValueRange, ConstantsStylesReferenceLinesAndMargins) {
  TestHost host;
  struct Row {
    const char* formula;
    std::vector<double> closes;
    std::uint32_t flags;
    std::vector<double> refLines;
    int paneHeight;
    double low, high;
  } rows[] = {
      {"A:0.5;", {10, 11, 12}, 0, {}, 217, 0.5, 1.5},
      {"A:50;", {10, 11, 12}, 0, {}, 217, 50, 60},
      {"A:5000;", {10, 11, 12}, 0, {}, 217, 5000, 6000},
      {"A:C;", {30, 50, 70}, 0, {20, 80}, 217, 20, 80},
      {"A:C,VOLSTICK;", {100, 500, 900}, 0, {}, 217, 0, 900},
      {"A:C-500,COLORSTICK;", {100, 500, 600}, 0, {}, 217, -400, 100},
      {"A:C,LINETHICK0;B:C/2;", {100, 200}, 0, {}, 217, 50, 100},
      {"A:C;",
       {100, 200},
       kIndexPaneOverlay | kIndexRelativeOverlay,
       {},
       300,
       100 - 14.0 / 300 * (100 / (1 - 21.0 / 300)),
       200 + 7.0 / 300 * (100 / (1 - 21.0 / 300))},
      {"A:C;",
       {100, 200},
       kIndexPaneOverlay | kIndexRelativeOverlay,
       {},
       1000,
       100 - 0.03 * (100 / 0.95),
       200 + 0.02 * (100 / 0.95)},
      {"A:C;", {100, 100}, kIndexPaneOverlay, {}, 217, 100, 100},  // shares the main scale: no widening
      {"A:C,KSTICK;", {100, 120}, 0, {}, 217, 99, 121},
      {"STICKLINE(C>0,C,C*2,1,0);", {10, 20}, 0, {}, 217, 10, 40},
  };
  for (const Row& r : rows) {
    Chart chart(r.formula, Closes(r.closes), r.flags);
    for (double v : r.refLines) chart.ind->AddRefLine(v, 0);
    const RECT pane{0, 0, 100, r.paneHeight};
    double low = -1, high = -1;
    ASSERT_TRUE(GetIndexValueRange(chart.ind.get(), pane, chart.Window(), low, high, false, true)) << r.formula;
    EXPECT_NEAR(low, r.low, 1e-9) << r.formula << " " << r.paneHeight;
    EXPECT_NEAR(high, r.high, 1e-9) << r.formula << " " << r.paneHeight;
  }
}

TEST(IndexValueRange, NothingInViewAndValuesThatAreNotNumbers) {
  TestHost host;
  Chart chart("A:C;", Closes({10, 20, 30, 40}));
  PaneWindow w = chart.Window();
  std::vector<std::uint32_t> later = {5000, 5001};
  w.times = later.data();
  w.timesCount = 2;
  w.firstIndex = 0;
  w.visibleCount = 2;
  double low = -1, high = -1;
  EXPECT_FALSE(GetIndexValueRange(chart.ind.get(), kPane, w, low, high, false, true));
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 0.0);
  // Values that are not numbers are no part of the range.
  auto* values = static_cast<double*>(chart.ind->variables->results);
  values[1] = std::numeric_limits<double>::quiet_NaN();
  values[2] = std::numeric_limits<double>::infinity();
  ASSERT_TRUE(GetIndexValueRange(chart.ind.get(), kPane, chart.Window(), low, high, false, true));
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 40);
}

TEST(IndexValueRange, ChainMergesAndOwnScaleOverlaysStayApart) {
  TestHost host;
  Chart chart("A:C;", Closes({10, 20}));
  auto second = std::make_unique<CVxIndex>();
  ASSERT_TRUE(CompileFormula(second.get(), "B:C*10;", true));
  auto third = std::make_unique<CVxIndex>();
  ASSERT_TRUE(CompileFormula(third.get(), "X:C*1000;", true));
  third->flags |= kIndexPaneOverlay | kIndexRelativeOverlay;
  second->next = std::move(third);
  chart.ind->next = std::move(second);
  CalculateIndex(chart.ind.get(), 0, "CU1009", 7, 1, &chart.name, chart.bars.data(), 2, true, false);
  double low, high;
  ASSERT_TRUE(GetIndexValueRange(chart.ind.get(), kPane, chart.Window(), low, high, false, true));
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 200);
  ASSERT_TRUE(GetIndexValueRange(chart.ind.get(), kPane, chart.Window(), low, high, false, false));
  EXPECT_EQ(high, 20);
}

std::vector<std::pair<double, std::string>> Labels(const std::vector<ScaleLabel>& labels) {
  std::vector<std::pair<double, std::string>> out;
  for (const ScaleLabel& l : labels) out.emplace_back(std::round(l.value * 1e6) / 1e6, l.text);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(IndexScale, LabelsAroundZeroInTenThousandsAndReferenceLines) {
  TestHost host;
  const std::string wan = platform::GBK("万");
  const RECT tall{0, 0, 200, 417};
  using L = std::vector<std::pair<double, std::string>>;
  EXPECT_EQ(Labels(IndexScaleLabels(nullptr, tall, -3, 8, 0, 0, false, 1.0)),
            (L{{-2, "-2"}, {0, "0"}, {2, "2"}, {4, "4"}, {6, "6"}}));
  EXPECT_EQ(Labels(IndexScaleLabels(nullptr, kPane, 20000, 90000, 0, 0, false, 1.0)),
            (L{{40000, "4" + wan}, {60000, "6" + wan}, {80000, "8" + wan}}));
  EXPECT_EQ(Labels(IndexScaleLabels(nullptr, kPane, 0.2, 0.9, 0, 0, false, 1.0)),
            (L{{0.4, "0.4"}, {0.6, "0.6"}, {0.8, "0.8"}}));
  CVxIndex rsi;
  rsi.AddRefLine(20, 0);
  rsi.AddRefLine(80, 1);
  EXPECT_EQ(Labels(IndexScaleLabels(&rsi, kPane, 0, 100, 0, 0, false, 1.0)), (L{{20, "20"}, {80, "80.0"}}));
  // The factor scales the range and the reference lines alike.
  EXPECT_EQ(Labels(IndexScaleLabels(&rsi, kPane, 0, 100, 0, 0, false, 2.0)), (L{{40, "40"}, {160, "160.0"}}));
  // Percent of a base; logarithmic and degenerate ranges draw nothing.
  EXPECT_EQ(Labels(IndexScaleLabels(nullptr, kPane, 90, 110, 100, 1, false, 1.0)).front(),
            (std::pair<double, std::string>{96, "-4%"}));
  EXPECT_TRUE(IndexScaleLabels(nullptr, kPane, 1, 5, 0, 2, false, 1.0).empty());
  EXPECT_TRUE(IndexScaleLabels(nullptr, kPane, 5, 5, 0, 0, false, 1.0).empty());
  EXPECT_TRUE(IndexScaleLabels(nullptr, kPane, 0, std::numeric_limits<double>::infinity(), 0, 0, false, 1.0).empty());
}

TEST(IndexScale, AxesFarFromZeroEndWithinThePaneHeight) {
  // Far from zero a small step vanishes in the values' rounding, and a tiny
  // percent base puts the range countless steps away: each axis still ends,
  // with no more rows than the pane has pixels, and no grid row outside it.
  TestHost host;
  const RECT tall{0, 0, 200, 417};
  struct Case {
    double low, high, base;
    int mode;
  };
  const double level12 = 1e12, level17 = 1e17;
  const Case cases[] = {
      {level12, std::nextafter(std::nextafter(level12, 2e12), 2e12), 0, 0},  // X:1e12+(C>O)*0.0002
      {level17, std::nextafter(level17, 2e17), 0, 0},
      {-std::nextafter(level17, 2e17), -level17, 0, 0},  // the same below zero, counting upward
      {level12, level12 + 1, 1e-300, 1},                 // percent of a tiny base
      {level12, level12 + 1, 1e-310, 1},
  };
  for (const Case& c : cases) {
    const auto labels = IndexScaleLabels(nullptr, tall, c.low, c.high, c.base, c.mode, false, 1.0);
    EXPECT_LE(labels.size(), 401u) << c.low << " " << c.mode;
    for (const ScaleLabel& l : labels)
      if (!l.strong) EXPECT_TRUE(l.y >= tall.top && l.y <= tall.bottom) << l.value;
  }
}

TEST(IndexScale, DrawsDottedRowsAndLabelTexts) {
  TestHost host;
  Canvas canvas(260, 217);
  const RECT labels{200, 0, 260, 217};
  DrawIndexScale(nullptr, canvas.dib, &kPane, &labels, -3, 8, 0, 0, false, false, 1.0);
  int zeroY = 0;
  ASSERT_TRUE([&] {
    PaneGeometry g;
    g.pane = kPane;
    g.low = -3;
    g.high = 8;
    g.pixelsPerUnit = 200 / 11.0;
    return g.Y(0, zeroY);
  }());
  // The zero row is dotted: every odd x from 1 to the pane's right.
  const std::vector<int> dots = canvas.ColumnsOf(kStrong, zeroY);
  ASSERT_EQ(dots.size(), 100u);
  EXPECT_EQ(dots.front(), 1);
  EXPECT_EQ(dots.back(), 199);
  EXPECT_GT(canvas.Count(kGrid), 0);
  EXPECT_GT(canvas.Count(kText, 200, zeroY - 10, 260, zeroY + 10), 0) << "the label 0 beside its row";
  // Without a DC nothing is drawn.
  EDibBitmap bare;
  DrawIndexScale(nullptr, bare, &kPane, &labels, -3, 8, 0, 0, false, false, 1.0);
}

TEST(IndexHitTest, DotsLinesSticksAndHiddenOutputs) {
  TestHost host;
  // Slot k: left 8k + 2, centre 8k + 5.
  Chart chart("D:C,CIRCLEDOT;", Closes({50, 50, 50, 50}));
  const PaneWindow w = chart.Window();
  // y(50) over 0..100 with 200 pixels: 217 - 100 = 117.
  const auto hit = [&](CVxIndex* ind, int x, int y) {
    return HitTestIndex(ind, POINT{x, y}, kPane, w, 6, 2, 0, 100, false);
  };
  EXPECT_TRUE(hit(chart.ind.get(), 13 + 3, 117));
  EXPECT_TRUE(hit(chart.ind.get(), 13, 117 - 3));
  EXPECT_FALSE(hit(chart.ind.get(), 13 + 5, 117 + 5));
  EXPECT_FALSE(hit(chart.ind.get(), 13, 117 - 5));

  Chart line("L:C;", Closes({10, 90, 90}));
  // From (5, 197) to (13, 37): a point on it and one 5 pixels beside it.
  EXPECT_TRUE(hit(line.ind.get(), 9, 117));
  EXPECT_FALSE(hit(line.ind.get(), 14, 117));
  EXPECT_TRUE(hit(line.ind.get(), 5 + 3, 197));

  Chart hidden("L:C,COLORSYSCOLOR0;", Closes({10, 90, 10}));
  EXPECT_FALSE(hit(hidden.ind.get(), 9, 117));
  Chart thin("L:C,LINETHICK0;", Closes({10, 90, 10}));
  EXPECT_FALSE(hit(thin.ind.get(), 9, 117));

  // Thousands of narrow slots: only those near the point are looked at, and
  // the line through them is still found anywhere along the pane.
  std::vector<double> flat(2000, 50);
  flat[1500] = 90;
  Chart many("L:C;", Closes(flat));
  const RECT wide{0, 0, 1850, 217};
  const auto hitWide = [&](int x, int y) {
    return HitTestIndex(many.ind.get(), POINT{x, y}, wide, many.Window(), 0.6, 0.3, 0, 100, false);
  };
  EXPECT_TRUE(hitWide(1000, 117));
  EXPECT_FALSE(hitWide(1000, 122));
  EXPECT_TRUE(hitWide(1350, 40)) << "the spike at bar 1500 (x 1350)";
  EXPECT_FALSE(hitWide(1340, 40));

  Chart sticks("V:C,VOLSTICK;S:C,STICK;", Closes({40, 40}));
  EXPECT_TRUE(hit(sticks.ind.get(), 2, 200)) << "anywhere in the volume block";
  EXPECT_FALSE(hit(sticks.ind.get(), 2, 100)) << "above the block";
}

}  // namespace
}  // namespace paint_test
