// Drawn chart objects: the time/price <-> pixel mapping, snapping, the colour
// rule, handles, hit areas and every kind's layout, on a small chart of
// 1-pixel-per-price-unit panes and pictures read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "kline/DrawLine.h"
#include "kline/KLineGeometry.h"
#include "market/UtilSettings.h"
#include "platform/painting/Gdi.h"

namespace {

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kLineColour = RGB(255, 255, 0);
constexpr RECT kPlot{100, 50, 700, 450};  // 400 rows for prices 0..400

// Bars at times 1000, 1001, ...; close 200, high 250, low 150 unless set.
struct Chart {
  std::vector<std::uint32_t> times;
  std::vector<KLineBar> bars;
  CLineContext c;

  explicit Chart(int n = 200, int zoom = 16, int first = 0) {
    for (int i = 0; i < n; ++i) {
      times.push_back(1000 + i);
      KLineBar b{};
      b.time = 1000 + i;
      b.close = 200;
      b.open = 200;
      b.high = 250;
      b.low = 150;
      bars.push_back(b);
    }
    Geometry(zoom, first);
  }
  void Geometry(int zoom, int first) {
    const double pitch = kZoomBarWidth[zoom] + kZoomBarGap[zoom];
    CopyChartGeometry(c, 0, STKPTR(), times.data(), static_cast<int>(times.size()), bars.data(),
                      static_cast<int>(bars.size()), first, static_cast<int>((kPlot.right - kPlot.left) / pitch), kPlot,
                      0, 400, kZoomBarWidth[zoom], kZoomBarGap[zoom], 1, 2);
  }
  std::unique_ptr<TLine> Line(int kind) {
    auto line = CreateLineByType(kind);
    line->context = c;
    return line;
  }
  // A done object with anchors at these pixels (mapped to time and price and back).
  std::unique_ptr<TLine> Placed(int kind, int x0, int y0, int x1 = 0, int y1 = 0) {
    auto line = Line(kind);
    const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
    for (int i = 0; i < line->anchorCount; ++i) {
      line->anchors[i].x = xs[i];
      line->anchors[i].y = ys[i];
      LineFromScreen(line->anchors[i], c, false);
      line->anchors[i].state = kPointFixed;
    }
    line->state = 1;
    for (int i = 0; i < line->anchorCount; ++i) LineToScreen(line->anchors[i], c);
    line->Layout(false);
    return line;
  }
};

// A memory picture cleared to the background, read back by pixel.
class Picture {
 public:
  Picture() : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, 800, 500)) {
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH b = CreateSolidBrush(kBackground);
    RECT all{0, 0, 800, 500};
    FillRect(dc_, &all, b);
    DeleteObject(b);
  }
  ~Picture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
  int Inked() const {
    int n = 0;
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 800; ++x) n += At(x, y) != kBackground;
    return n;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class DrawLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    Settings().colors[0] = kBackground;
    Settings().colors[34] = kLineColour;
    Settings().colors[1] = RGB(0, 200, 0);
    Settings().colors[2] = RGB(200, 0, 0);
    SetLineSnap(true);
  }
  void TearDown() override {
    Settings() = saved_;
    SetLineSnap(true);
    SetLineTextPrompt(nullptr);
  }
  UtilSettings saved_;
};

TEST_F(DrawLineTest, PointsKeepTheirBarAndPriceAcrossZoomAndScroll) {
  Chart chart;
  LinePoint p;
  p.time = 1040;
  p.price = 123.0f;
  for (int zoom : {8, 16, 28}) {  // pitches of a pixel or more: one bar per column
    for (int first : {0, 20, 35}) {
      chart.Geometry(zoom, first);
      ASSERT_TRUE(LineToScreen(p, chart.c));
      EXPECT_EQ(p.x, SlotX(chart.c, 40)) << zoom << "/" << first;
      EXPECT_EQ(p.y, 450 - 123);
      LinePoint back = p;
      ASSERT_TRUE(LineFromScreen(back, chart.c, false));
      if (p.x >= kPlot.left && p.x < kPlot.right) {
        EXPECT_EQ(back.time, 1040u) << zoom << "/" << first;
        EXPECT_FLOAT_EQ(back.price, 123.0f);
      }
    }
  }
}

// A price far off the scale (a damaged drawn-line file keeps any finite
// float) maps to a row far outside the plot, on its own side, and every kind
// of object anchored there still lays out and draws.
TEST_F(DrawLineTest, FarPricesMapToRowsFarOutsideThePlot) {
  Chart chart;
  Picture picture;
  for (const float price : {3e38f, -3e38f, 1e12f, -1e12f}) {
    LinePoint p;
    p.time = 1040;
    p.price = price;
    ASSERT_TRUE(LineToScreen(p, chart.c));
    if (price > 0) {
      EXPECT_LT(p.y, kPlot.top - 10000) << price;
    } else {
      EXPECT_GT(p.y, kPlot.bottom + 10000) << price;
    }
    for (int kind : kLineKinds) {
      auto line = chart.Line(kind);
      for (int i = 0; i < line->anchorCount; ++i) {
        line->anchors[i].time = 1030 + 20 * i;
        line->anchors[i].price = i == 0 ? price : 100.0f;
        line->anchors[i].state = kPointFixed;
      }
      line->state = 1;
      line->LayoutAndDraw(picture.dc(), true);
    }
  }
}

// At the smallest zoom a line drawn on history far left of the page, from a
// far price down to the scale, crosses the plot's edges billions of pixels
// below them: both ends of the extended line and of its parallels land on
// the bottom edge, never on the top.
TEST_F(DrawLineTest, AFarAnchorAtTheSmallestZoomKeepsTheExtensionOnItsSide) {
  Chart chart(5000, 0, 4800);
  for (int kind : {kLineExtended, kLineParallel}) {
    auto line = chart.Line(kind);
    line->anchors[0].time = 1010;
    line->anchors[0].price = 1e12f;
    line->anchors[1].time = 1012;
    line->anchors[1].price = 100.0f;
    for (int i = 0; i < 2; ++i) {
      line->anchors[i].state = kPointFixed;
      ASSERT_TRUE(LineToScreen(line->anchors[i], chart.c));
    }
    line->state = 1;
    ASSERT_LT(line->anchors[1].x, kPlot.left - 2000);
    ASSERT_EQ(line->anchors[1].x - line->anchors[0].x, 1) << "neighbouring slots share a pixel or two";
    line->Layout(false);
    const int ends = kind == kLineExtended ? 2 : 6;
    for (int i = 0; i < ends; ++i) EXPECT_EQ(line->derived[i].y, kPlot.bottom) << kind << " end " << i;
  }
}

TEST_F(DrawLineTest, TimesOutsideTheBarsMapOneSlotBeyondThem) {
  Chart chart(10);
  LinePoint before, after, none;
  before.time = 5;
  after.time = 99999;
  ASSERT_TRUE(LineToScreen(before, chart.c));
  ASSERT_TRUE(LineToScreen(after, chart.c));
  EXPECT_EQ(before.x, SlotX(chart.c, -1));
  EXPECT_EQ(after.x, SlotX(chart.c, 10));
  CLineContext empty = chart.c;
  empty.barTimeCount = 0;
  EXPECT_FALSE(LineToScreen(none, empty));
  EXPECT_EQ(none.x, -1);
  EXPECT_EQ(none.y, -1);
  // A column right of the newest bar reads the newest bar, never past the times.
  LinePoint far;
  far.x = 690;
  far.y = 100;
  ASSERT_TRUE(LineFromScreen(far, chart.c, true));
  EXPECT_EQ(far.time, 1009u);
  EXPECT_FALSE(LineFromScreen(far, empty, true));
}

TEST_F(DrawLineTest, RowsWithinTenPixelsOfAHighOrLowSnapToIt) {
  Chart chart;
  const int x = SlotX(chart.c, 5);
  struct Case {
    int y;
    bool snap;
    float price;
  } cases[] = {
      {450 - 250 + 9, true, 250}, {450 - 250 - 9, true, 250},  {450 - 250 + 10, true, 240},
      {450 - 150 - 9, true, 150}, {450 - 250 + 5, false, 245},
  };
  for (const Case& k : cases) {
    LinePoint p;
    p.x = x;
    p.y = k.y;
    ASSERT_TRUE(LineFromScreen(p, chart.c, k.snap));
    EXPECT_FLOAT_EQ(p.price, k.price) << k.y;
  }
}

TEST_F(DrawLineTest, TheSecondAnchorFollowsTheLineAndAVerticalPlacementStaysFinite) {
  Chart chart;
  LinePoint a;
  a.x = SlotX(chart.c, 10);
  a.y = 300;
  // The pointer 2 px right of a bar centre on a 45-degree line lands on the centre.
  LinePoint b;
  b.x = SlotX(chart.c, 20) + 2;
  b.y = a.y - (b.x - a.x);
  ASSERT_TRUE(LineFromScreenRelative(b, chart.c, a, false));
  EXPECT_EQ(b.time, 1020u);
  EXPECT_FLOAT_EQ(b.price, static_cast<float>(450 - (a.y - (SlotX(chart.c, 20) - a.x))));
  LinePoint v;
  v.x = a.x;
  v.y = 200;
  ASSERT_TRUE(LineFromScreenRelative(v, chart.c, a, false));
  EXPECT_TRUE(std::isfinite(v.price));
  EXPECT_FLOAT_EQ(v.price, 250.0f);
}

TEST_F(DrawLineTest, FarPricesAndEmptyRangesLandOffThePlotWithoutOverflow) {
  struct Row {
    const char* what;
    double low, high, price;
    int side;  // -1 above the plot, 1 below it, 0 on its bottom row
  } rows[] = {
      {"a far price", 0, 400, 1e30, -1},
      {"a far negative price", 0, 400, -1e30, 1},
      {"an almost empty range", 0, 1e-30, 200, -1},
      {"an empty range", 200, 200, 200, 0},
      {"a NaN price", 0, 400, std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Row& r : rows) {
    Chart chart;
    chart.c.scaleLow = r.low;
    chart.c.scaleHigh = r.high;
    const int y = PriceY(chart.c, r.price);
    if (r.side < 0) EXPECT_LT(y, kPlot.top) << r.what;
    if (r.side > 0) EXPECT_GT(y, kPlot.bottom) << r.what;
    if (r.side == 0) EXPECT_EQ(y, kPlot.bottom) << r.what;
    EXPECT_LT(std::abs(static_cast<long long>(y)), 1LL << 24) << r.what;
  }
}

TEST_F(DrawLineTest, ColoursCloseToTheBackgroundTurnWhiteOrBlack) {
  struct Case {
    COLORREF colour, background, shown;
  } cases[] = {
      {RGB(10, 10, 10), RGB(0, 0, 0), RGB(255, 255, 255)},     // dark background
      {RGB(250, 250, 250), RGB(255, 255, 255), RGB(0, 0, 0)},  // light background
      {RGB(255, 0, 0), RGB(0, 0, 0), RGB(255, 0, 0)},          // far enough: kept
      {RGB(0, 40, 0), RGB(0, 0, 0), RGB(255, 255, 255)},       // 23480: too close
      {RGB(0, 41, 0), RGB(0, 0, 0), RGB(0, 41, 0)},            // 24067: kept
  };
  for (const Case& k : cases) {
    EXPECT_EQ(LineDisplayColour(k.colour, k.background, false), k.shown) << std::hex << k.colour;
    EXPECT_EQ(LineDisplayColour(k.colour, k.background, true), k.shown ^ k.background);
  }
}

TEST_F(DrawLineTest, HandlesAreClippedSideBySideAndEraseThemselves) {
  Chart chart;
  auto line = chart.Line(kLineSegment);
  Picture pic;
  LinePoint inside;
  inside.x = 300;
  inside.y = 200;
  line->DrawHandle(inside, pic.dc(), kPlot);
  EXPECT_EQ(pic.Inked(), 24);  // the 7x7 square's outline
  EXPECT_EQ(pic.At(297, 197), kLineColour);
  EXPECT_EQ(pic.At(303, 203), kLineColour);
  line->DrawHandle(inside, pic.dc(), kPlot);
  EXPECT_EQ(pic.Inked(), 0);
  // On the plot's left edge only the left side is missing.
  LinePoint edge;
  edge.x = kPlot.left + 2;
  edge.y = 200;
  line->DrawHandle(edge, pic.dc(), kPlot);
  EXPECT_EQ(pic.At(kPlot.left - 1, 200), kBackground);
  EXPECT_EQ(pic.At(edge.x + 3, 200), kLineColour);
  EXPECT_EQ(pic.At(kPlot.left, edge.y - 3), kLineColour);
  EXPECT_EQ(pic.At(kPlot.left, edge.y), kBackground);
  LinePoint outside;
  outside.x = kPlot.left - 10;
  outside.y = 200;
  Picture other;
  line->DrawHandle(outside, other.dc(), kPlot);
  EXPECT_EQ(other.Inked(), 0);
}

TEST_F(DrawLineTest, AnAnchorIsHitWithinThreePixelsNotFour) {
  Chart chart;
  auto line = chart.Placed(kLineSegment, SlotX(chart.c, 10), 300, SlotX(chart.c, 60), 300);
  const int x = line->anchors[0].x, y = line->anchors[0].y;
  EXPECT_EQ(line->HitTest(x + 3, y - 3), 0);
  EXPECT_EQ(line->HitTest(x - 3, y + 3), 0);
  EXPECT_EQ(line->HitTest(x - 4, y), -1);
  EXPECT_EQ(line->HitTest(x - 4, y - 4), -1);
  EXPECT_EQ(line->HitTest(line->anchors[1].x + 3, y), 1);
  EXPECT_EQ(line->HitTest((x + line->anchors[1].x) / 2, y + 2), kLineBody);
  line->state = 0;
  EXPECT_EQ(line->HitTest(x, y), -1);  // nothing is hit while it is placed
}

TEST_F(DrawLineTest, GoldenLevelsRunFromTheSecondClickAndQuartersRoundTowardZero) {
  Chart chart;
  auto golden = chart.Line(kLineGolden);
  SetLineSnap(false);
  const int x0 = SlotX(chart.c, 10), x1 = SlotX(chart.c, 30);
  ASSERT_TRUE(golden->OnMouseDown(x0, 100, nullptr));
  ASSERT_TRUE(golden->OnMouseDown(x1, 200, nullptr));
  EXPECT_EQ(golden->state, 1);
  const int expected[7] = {200, 100, 161, 150, 138, 38, -61};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(golden->derived[2 * k].y, expected[k]) << k;
    EXPECT_EQ(golden->derived[2 * k].x, kPlot.left);
    EXPECT_EQ(golden->derived[2 * k + 1].x, kPlot.right);
  }
  EXPECT_FLOAT_EQ(golden->derived[10].price, 412.0f);

  auto quarters = chart.Placed(kLinePercent, x0, 100, x1, 103);
  const int levels[5] = {100, 100, 101, 102, 103};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(quarters->derived[2 * k].y, levels[k]) << k;

  auto complex = chart.Placed(kLineComplexPercent, x0, 100, x1, 340);
  EXPECT_EQ(complex->derived[2].y, 130);   // 1/8
  EXPECT_EQ(complex->derived[16].y, 340);  // 8/8
  EXPECT_EQ(complex->derived[18].y, 180);  // 1/3
  EXPECT_EQ(complex->derived[20].y, 260);  // 2/3
}

TEST_F(DrawLineTest, RegressionFitsTheClosesAndADegenerateRangeChangesNothing) {
  Chart chart;
  const int s0 = 10, n = 8;
  // Closes rise by 2 per bar from 60 above the bottom; one high and one low stick out.
  for (int t = 1; t <= n; ++t) {
    KLineBar& b = chart.bars[s0 + t];
    b.close = 60 + 2 * t;
    b.high = b.close + (t == 3 ? 30 : 5);
    b.low = b.close - (t == 6 ? 20 : 5);
  }
  for (int kind : {kLineRegressionZone, kLineRegressionChannel}) {
    auto line = chart.Placed(kind, SlotX(chart.c, s0), 300, SlotX(chart.c, s0 + n), 300);
    EXPECT_EQ(line->derived[4].x, SlotX(chart.c, s0));
    EXPECT_EQ(line->derived[4].y, 450 - 60);            // intercept 60
    EXPECT_EQ(line->derived[5].y, 450 - (60 + 2 * n));  // slope 2
    EXPECT_EQ(line->anchors[0].y, line->derived[4].y);
    EXPECT_EQ(line->derived[0].y, 450 - (66 + 30 - 6));  // through the highest high, same slope
    EXPECT_EQ(line->derived[2].y, 450 - (72 - 20 - 12));
    if (kind == kLineRegressionChannel) {
      EXPECT_EQ(line->derived[7].x, kPlot.right);
      EXPECT_LT(line->derived[7].y, line->derived[5].y);  // still rising
    }
  }
  auto flat = chart.Line(kLineRegressionZone);
  flat->anchors[0].x = SlotX(chart.c, s0);
  flat->anchors[1].x = SlotX(chart.c, s0 + 1);
  for (LinePoint& d : flat->derived) d.y = 7;
  flat->LayoutRegressionZone();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(flat->derived[i].y, 7);
}

TEST_F(DrawLineTest, FansDrawnBackwardsShowNothingAndAreHitOnlyAtTheirAnchors) {
  Chart chart;
  for (int kind : {kLineGannFan, kLineSpeedResistance, kLineRegressionZone, kLineRegressionChannel}) {
    auto line = chart.Placed(kind, SlotX(chart.c, 60), 300, SlotX(chart.c, 20), 200);
    Picture pic;
    line->Draw(pic.dc(), false);
    EXPECT_EQ(pic.Inked(), 0) << kind;
    EXPECT_EQ(line->HitTest(line->anchors[1].x, line->anchors[1].y), 1);
    const int midX = (line->anchors[0].x + line->anchors[1].x) / 2;
    EXPECT_EQ(line->HitTest(midX, 250), -1) << kind;
  }
  // Drawn forwards, the Gann fan's main ray runs through anchor 1 and is hit.
  auto gann = chart.Placed(kLineGannFan, SlotX(chart.c, 20), 300, SlotX(chart.c, 70), 200);
  Picture pic;
  gann->Draw(pic.dc(), false);
  EXPECT_GT(pic.Inked(), 0);
  const int midX = (gann->anchors[0].x + gann->anchors[1].x) / 2;
  EXPECT_EQ(gann->HitTest(midX, 250), kLineBody);
}

TEST_F(DrawLineTest, HitAreasOfTheSimpleKinds) {
  Chart chart;
  const int x = 300, y = 200;
  struct Case {
    int kind, dx, dy, hit;
  } cases[] = {
      {kLineHorizontal, 200, 2, kLineBody},
      {kLineHorizontal, 200, -2, kLineBody},
      {kLineHorizontal, 200, 3, -1},
      {kLineVertical, 2, 100, kLineBody},
      {kLineVertical, -2, -100, kLineBody},
      {kLineVertical, 3, 100, -1},
      {kLineVertical, 0, 260, -1},  // below the plot
      {kLineUpArrow, -4, -9, 0},
      {kLineUpArrow, 4, 0, -1},
      {kLineUpArrow, 0, 3, -1},
      {kLineDownArrow, 3, 8, 0},
      {kLineArrowDownRight, -6, -6, 0},
      {kLineArrowDownRight, 4, 0, -1},
      {kLineArrowUpLeft, 5, 5, 0},
      {kLineArrowUpLeft, -5, 0, -1},
      {kLineRayUp45, 50, -50, kLineBody},
      {kLineRayUp45, 50, 50, -1},
      {kLineRayDown45, 50, 50, kLineBody},
  };
  for (const Case& k : cases) {
    auto line = chart.Line(k.kind);
    line->anchors[0].x = x;
    line->anchors[0].y = y;
    line->state = 1;
    EXPECT_EQ(line->HitTest(x + k.dx, y + k.dy), k.hit) << k.kind << " " << k.dx << "," << k.dy;
  }
}

TEST_F(DrawLineTest, ArrowsAndTextShowNoHandlesAndArrowsPaintInTheirSchemeColour) {
  Chart chart;
  for (int kind : {kLineUpArrow, kLineDownArrow, kLineArrowDownRight, kLineArrowUpLeft}) {
    auto line = chart.Placed(kind, 300, 200);
    Picture pic;
    line->Draw(pic.dc(), true);
    const COLORREF scheme =
        kind == kLineUpArrow || kind == kLineArrowUpLeft ? Settings().colors[2] : Settings().colors[1];
    int inked = 0, other = 0;
    for (int yy = 185; yy < 215; ++yy)
      for (int xx = 285; xx < 315; ++xx) {
        const COLORREF c = pic.At(xx, yy);
        inked += c == scheme;
        other += c != scheme && c != kBackground;
      }
    EXPECT_GT(inked, 10) << kind;
    EXPECT_EQ(other, 0) << kind;
    EXPECT_EQ(pic.Inked(), inked);  // no handle anywhere
  }
}

TEST_F(DrawLineTest, SegmentsCutByThePlotAndShapesThatDoNotFitAreLeftOut) {
  Chart chart;
  Picture pic;
  // Vertical and wholly left of the plot: nothing at all.
  auto left = chart.Line(kLineSegment);
  left->state = 1;
  left->anchors[0] = LinePoint{90, 100, 0, 0, 1};
  left->anchors[1] = LinePoint{90, 300, 0, 0, 1};
  left->derived[0] = left->anchors[0];
  left->derived[1] = left->anchors[1];
  EXPECT_FALSE(left->Layout(true));
  // Slanted across the left edge: the drawn part starts at the edge.
  auto cut = chart.Placed(kLineSegment, 300, 300, 500, 100);
  cut->anchors[0].x = 50;
  cut->anchors[0].y = 300;
  cut->anchors[1].x = 300;
  cut->anchors[1].y = 50;
  ASSERT_TRUE(cut->Layout(true));
  EXPECT_EQ(cut->derived[0].x, kPlot.left);
  EXPECT_EQ(cut->derived[0].y, 250);
  // A rectangle whose first corner lies left of the plot is not drawn.
  auto rect = chart.Placed(kLineRectangle, 300, 100, 400, 200);
  rect->anchors[0].x = 90;
  rect->Layout(false);
  rect->Draw(pic.dc(), false);
  EXPECT_EQ(pic.Inked(), 0);
}

TEST_F(DrawLineTest, CycleLinesFallOnFibonacciOffsetsOrEqualSteps) {
  Chart chart;
  const int first = 5;
  auto fib = chart.Placed(kLineFibonacciCycle, SlotX(chart.c, first), 200);
  Picture pic;
  fib->Draw(pic.dc(), false);
  std::vector<int> slots;
  for (int s = 0; s < chart.c.visibleCount; ++s) {
    bool inked = false;
    for (int yy = kPlot.top + 20; yy < kPlot.bottom && !inked; ++yy)
      inked = pic.At(SlotX(chart.c, s), yy) != kBackground;
    if (inked) slots.push_back(s - first);
  }
  const std::vector<int> expected = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
  EXPECT_EQ(slots, expected);
  // The first line is solid, the others dotted.
  int solid = 0, dotted = 0;
  for (int yy = kPlot.top + 20; yy < kPlot.bottom; ++yy) {
    solid += pic.At(SlotX(chart.c, first), yy) != kBackground;
    dotted += pic.At(SlotX(chart.c, first + 8), yy) != kBackground;
  }
  EXPECT_EQ(solid, kPlot.bottom - kPlot.top - 20);
  EXPECT_LT(dotted, solid * 3 / 4);

  auto one = chart.Placed(kLineCycle, SlotX(chart.c, 7), 200, SlotX(chart.c, 7), 300);
  Picture single;
  one->Draw(single.dc(), false);
  EXPECT_EQ(single.Inked(), kPlot.bottom - kPlot.top);
  EXPECT_EQ(one->HitTest(SlotX(chart.c, 7) + 2, 120), kLineBody);
}

TEST_F(DrawLineTest, EveryKindDrawsAndXorDrawingTwiceErasesIt) {
  Chart chart;
  SetLineTextPrompt([](TLine& line) {
    std::strcpy(line.text, "note");
    return true;
  });
  for (int kind : kLineKinds) {
    auto line = chart.Line(kind);
    SetLineSnap(false);
    ASSERT_TRUE(line->OnMouseDown(SlotX(chart.c, 20), 300, nullptr)) << kind;
    if (line->anchorCount == 2) ASSERT_TRUE(line->OnMouseDown(SlotX(chart.c, 60), 200, nullptr)) << kind;
    ASSERT_EQ(line->state, 1) << kind;
    Picture pic;
    line->LayoutAndDraw(pic.dc(), false);
    EXPECT_GT(pic.Inked(), 0) << kind;
    // Texts, arrows and the labelled kinds paint some pixels in copy mode: the
    // view repaints the chart to move them.
    const bool labelled = (kind >= kLineText && kind <= kLineArrowUpLeft) || kind == kLineGolden ||
                          kind == kLinePercent || kind == kLineComplexPercent || kind == kLineFibonacciCycle;
    if (labelled) continue;
    line->Draw(pic.dc(), false);
    EXPECT_EQ(pic.Inked(), 0) << kind;  // XOR: drawn twice is gone
  }
}

// The sine's curve walked one column step at a time, each step its own
// segment, the steps with an end outside the plot's rows left out.
void SineByUnitSteps(HDC dc, const TLine& l) {
  const RECT& r = l.context.plot;
  const LinePoint a = l.anchors[0], b = l.anchors[1];
  auto row = [&](int x) {
    return a.y + static_cast<int>((b.y - a.y) * std::sin((x - a.x) * 3.14159 / (2.0 * (b.x - a.x))));
  };
  HPEN pen = CreatePen(PS_SOLID, 1, l.PenColour(true));
  HGDIOBJ old = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, R2_XORPEN);
  for (int dir : {-1, 1}) {
    POINT from{a.x, a.y};
    for (int x = a.x + dir; dir < 0 ? x >= r.left : x <= r.right - 1; x += dir) {
      const POINT to{x, row(x)};
      if (from.y >= r.top && from.y <= r.bottom && to.y >= r.top && to.y <= r.bottom) {
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
      }
      from = to;
    }
  }
  SetROP2(dc, oldRop);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A sine object remembers its curve's rows between drawings and walks its
// flat, upright and 45-degree stretches as single segments: after a zoom, a
// scroll and a change of its height it must draw what a new object does,
// and that must be the curve walked column by column.
TEST_F(DrawLineTest, ASineDrawsAsANewOneAfterZoomScrollAndAChangeOfHeight) {
  Chart chart;
  const int ends[][4] = {{20, 300, 30, 200}, {60, 150, 45, 260}, {2, 400, 110, 60}, {35, 250, 36, 120}};
  std::vector<std::unique_ptr<TLine>> sines;
  for (const auto& e : ends)
    sines.push_back(chart.Placed(kLineSine, SlotX(chart.c, e[0]), e[1], SlotX(chart.c, e[2]), e[3]));
  auto pixels = [](const Picture& pic) {
    std::vector<COLORREF> all;
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 800; ++x) all.push_back(pic.At(x, y));
    return all;
  };
  const int geometries[][3] = {{16, 0, 0}, {10, 0, 0}, {10, 25, 0}, {19, 3, 0}, {19, 3, 1}};
  for (const auto& g : geometries) {
    SCOPED_TRACE(testing::Message() << "zoom " << g[0] << ", first " << g[1] << ", height changed " << g[2]);
    chart.Geometry(g[0], g[1]);
    Picture remembered, fresh, steps;
    for (auto& sine : sines) {
      sine->context = chart.c;
      if (g[2] != 0) sine->anchors[1].price += 20;  // the same width, another height
      auto made = chart.Line(kLineSine);
      std::copy(sine->anchors, sine->anchors + 2, made->anchors);
      made->state = 1;
      sine->LayoutAndDraw(remembered.dc(), false);
      made->LayoutAndDraw(fresh.dc(), false);
      SineByUnitSteps(steps.dc(), *made);
    }
    ASSERT_GT(fresh.Inked(), 1000);
    EXPECT_EQ(pixels(remembered), pixels(fresh));
    EXPECT_EQ(pixels(fresh), pixels(steps));
  }
}

// The level kinds remember their price labels: when the object moves to
// other prices or the decimals change, the labels must be those a new
// object draws.
TEST_F(DrawLineTest, LevelPriceLabelsFollowTheObjectAndTheDecimals) {
  Chart chart;
  std::vector<std::unique_ptr<TLine>> levels;
  for (int kind : {kLineGolden, kLinePercent, kLineComplexPercent})
    levels.push_back(chart.Placed(kind, SlotX(chart.c, 20), 330, SlotX(chart.c, 40), 150));
  auto pixels = [](const Picture& pic) {
    std::vector<COLORREF> all;
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 800; ++x) all.push_back(pic.At(x, y));
    return all;
  };
  std::vector<COLORREF> last;
  const int steps[][2] = {{0, 2}, {30, 2}, {0, 3}, {-30, 2}};  // price moved, decimals
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << "moved " << st[0] << ", decimals " << st[1]);
    chart.c.decimals = st[1];
    Picture remembered, fresh;
    for (auto& line : levels) {
      line->context = chart.c;
      for (LinePoint& p : line->anchors) p.price += static_cast<float>(st[0]);
      auto made = chart.Line(line->kind);
      std::copy(line->anchors, line->anchors + 2, made->anchors);
      made->state = 1;
      line->LayoutAndDraw(remembered.dc(), false);
      made->LayoutAndDraw(fresh.dc(), false);
    }
    const std::vector<COLORREF> now = pixels(fresh);
    EXPECT_NE(now, last);  // the labels did change
    EXPECT_EQ(pixels(remembered), now);
    last = now;
  }
}

TEST_F(DrawLineTest, ATextWhosePromptIsCancelledOrEmptyIsNotMade) {
  Chart chart;
  auto none = chart.Line(kLineText);
  EXPECT_FALSE(none->OnMouseDown(300, 200, nullptr));  // no prompt at all
  SetLineTextPrompt([](TLine&) { return false; });
  auto cancelled = chart.Line(kLineText);
  EXPECT_FALSE(cancelled->OnMouseDown(300, 200, nullptr));
  SetLineTextPrompt([](TLine&) { return true; });
  auto empty = chart.Line(kLineText);
  EXPECT_FALSE(empty->OnMouseDown(300, 200, nullptr));
  SetLineTextPrompt([](TLine& l) {
    std::strcpy(l.text, "abc");
    return true;
  });
  auto text = chart.Line(kLineText);
  ASSERT_TRUE(text->OnMouseDown(SlotX(chart.c, 30), 200, nullptr));
  EXPECT_GT(text->textExtent.cx, 0);
  const int x = text->anchors[0].x, y = text->anchors[0].y;
  EXPECT_EQ(text->HitTest(x, y), 0);
  EXPECT_EQ(text->HitTest(x + text->textExtent.cx, y), -1);
}

TEST_F(DrawLineTest, MovingByBodyOrAnchorKeepsTheObjectOnBarsAndPrices) {
  Chart chart;
  SetLineSnap(false);
  auto line = chart.Placed(kLineSegment, SlotX(chart.c, 10), 300, SlotX(chart.c, 30), 250);
  const std::uint32_t t0 = line->anchors[0].time, t1 = line->anchors[1].time;
  // By the body: 5 bars right, 20 rows up.
  const int px = (line->anchors[0].x + line->anchors[1].x) / 2;
  const int py = (line->anchors[0].y + line->anchors[1].y) / 2;
  line->currentPart = line->HitTest(px, py);
  ASSERT_EQ(line->currentPart, kLineBody);
  line->OnMouseDown(px, py, nullptr);
  EXPECT_EQ(line->state, 2);
  const int pitch = static_cast<int>(chart.c.barWidth + chart.c.gap);
  line->OnMouseMove(px + 5 * pitch, py - 20, nullptr);
  line->OnMouseDown(px + 5 * pitch, py - 20, nullptr);
  EXPECT_EQ(line->state, 1);
  EXPECT_EQ(line->anchors[0].time, t0 + 5);
  EXPECT_EQ(line->anchors[1].time, t1 + 5);
  EXPECT_FLOAT_EQ(line->anchors[0].price, 170.0f);
  // By anchor 1 onto another bar; anchor 0 stays.
  line->currentPart = line->HitTest(line->anchors[1].x, line->anchors[1].y);
  ASSERT_EQ(line->currentPart, 1);
  line->OnMouseDown(line->anchors[1].x, line->anchors[1].y, nullptr);
  line->OnMouseDown(SlotX(chart.c, 50), 100, nullptr);
  EXPECT_EQ(line->anchors[0].time, t0 + 5);
  EXPECT_EQ(line->anchors[1].time, 1050u);
}

// While an object is placed, Recompute clears its current anchor; while it
// is moved, it maps that anchor again from its bar and price onto the chart
// as it is now.
TEST_F(DrawLineTest, RecomputeClearsAPlacedAnchorAndMapsAMovedOneAgain) {
  Chart chart;
  auto line = chart.Placed(1, SlotX(chart.c, 10), 300, SlotX(chart.c, 40), 200);
  ASSERT_EQ(line->anchorCount, 2);
  line->currentPart = 1;
  line->state = 2;
  const int firstX = line->anchors[0].x;
  chart.Geometry(16, 20);  // scrolled on by 20 bars
  line->context = chart.c;
  EXPECT_TRUE(line->Recompute());
  EXPECT_EQ(line->anchors[1].x, SlotX(chart.c, 40));
  EXPECT_EQ(line->anchors[1].y, 200);
  EXPECT_EQ(line->anchors[0].x, firstX) << "the other anchor is left as it was";
  line->state = 0;
  EXPECT_TRUE(line->Recompute());
  EXPECT_EQ(line->anchors[1].state, kPointUnset);
  EXPECT_EQ(line->anchors[0].state, kPointFixed);
}

}  // namespace
