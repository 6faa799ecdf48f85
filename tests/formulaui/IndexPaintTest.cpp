// Indicator outputs painted into small off-screen pictures with a distinct
// colour scheme. Slot k of a pane at x 0 (bar width 6, gap 2) spans x 8k + 2
// to 8k + 7 with its centre at 8k + 5; over the range 0..100 a value v lies
// at y = 217 - 2v.
#include <cmath>
#include <limits>

#include "IndexPaintTestSupport.h"
#include "formula/FormulaMemory.h"
#include "trade/TradeLinkRecords.h"

namespace paint_test {
namespace {

// The range 0..100 takes 200 rows, which leaves 17 above it. The bottom, 217, is exclusive: the
// value 0 falls just below the last row, 216.
constexpr RECT kPane{0, 0, 120, 217};
constexpr COLORREF kRed = RGB(255, 0, 0);
// Open = close candles have this colour, and so has a background pixel inverted by a selection
// marker: 255 - 10 = 245 and 255 - 40 = 215.
constexpr COLORREF kEqual = RGB(245, 245, 215);  // the background's complement

// Fixes the bar width at 6 and the gap at 2, on which all the x positions in these tests rest. A
// test that needs another width calls DrawIndex itself.
void Paint(Chart& chart, Canvas& canvas, const PaneWindow& w, double low = 0, double high = 100, bool smooth = false,
           const TradeMarks& marks = {}) {
  DrawIndex(chart.ind.get(), canvas.dib, &kPane, w, 6, 2, low, high, false, 1.0, true, smooth, marks);
}
void Paint(Chart& chart, Canvas& canvas, double low = 0, double high = 100) {
  Paint(chart, canvas, chart.Window(), low, high);
}
// Holds for the range 0..100 only; tests that paint with another range work out their rows by
// hand.
int Y(double v) { return 217 - static_cast<int>(2 * v); }
// Relies on the canvas having been filled with kBack. A pixel painted in exactly that colour
// counts as unchanged.
int Changed(const Canvas& c) { return c.dib.GetWidth() * c.dib.GetHeight() - c.Count(kBack); }

class IndexPaint : public ::testing::Test {
 protected:
  // Registers itself as the paint host when constructed and withdraws when destroyed. Each test
  // gets a fresh fixture, so the modes start at 0 again.
  TestHost host;
};

TEST_F(IndexPaint, CandlesFilledHollowEqualAndOnePixel) {
  std::vector<KLineBar> bars = {Bar(1000, 20, 50, 10, 40), Bar(1001, 40, 45, 15, 20), Bar(1002, 30, 35, 25, 30)};
  for (int mode : {0, 1}) {
    host.kLineMode = mode;
    Chart chart("K:C,KSTICK;", bars);
    Canvas canvas(120, 217);
    Paint(chart, canvas);
    // Row 150 stands for the value 33.5, inside the bodies of the first two bars, which both run
    // between 20 and 40. One row therefore serves for the rising and the falling candle.
    EXPECT_EQ(canvas.At(2, 150), kRise) << "rising body edge";
    EXPECT_EQ(canvas.At(4, 150), mode == 0 ? kRise : kBack) << "rising body inside, mode " << mode;
    EXPECT_EQ(canvas.At(12, 150), kFall) << "falling bodies are always filled";
    EXPECT_EQ(canvas.At(5, Y(50)), kRise) << "upper wick";
    EXPECT_EQ(canvas.At(5, Y(10)), kRise) << "lower wick reaches the low";
    EXPECT_EQ(canvas.At(5, Y(10) + 1), kBack);
    EXPECT_EQ(canvas.ColumnsOf(kEqual, Y(30)), (std::vector<int>{18, 19, 20, 21, 22, 23})) << "open = close";
    // The high label of the first bar points at it from the right (the left
    // edge is too close): arrow head beside the bar, shaft to C + 11.
    EXPECT_EQ(canvas.At(6, Y(50)), kText);
    EXPECT_EQ(canvas.At(16, Y(50)), kText);
    // The area is columns 18 to 119 by 24 rows around y 117. It starts right of the arrow's shaft,
    // which ends at 16, and the third bar's high of 35 lies lower, at y 147, so what is found
    // there belongs to the label.
    const int area = 102 * 24;
    EXPECT_GT(area - canvas.Count(kBack, 18, Y(50) - 12, 120, Y(50) + 12), 10) << "the label's text";
  }
  // A bar of zero width whose prices are all equal is one pixel.
  Chart flat("K:C,KSTICK;", {Bar(1000, 30, 30, 30, 30)});
  Canvas canvas(120, 217);
  DrawIndex(flat.ind.get(), canvas.dib, &kPane, flat.Window(), 0.9, 2, 0, 100, false, 1.0, true, false);
  EXPECT_EQ(canvas.At(2, Y(30)), kEqual);
  EXPECT_EQ(canvas.Count(kEqual), 1);
}

TEST_F(IndexPaint, BarSticksHaveOpenAndCloseTicks) {
  Chart chart("K:C,BARSTICK;", {Bar(1000, 20, 50, 10, 40), Bar(1001, 20, 50, 10, 40)});
  Canvas canvas(120, 217);
  Paint(chart, canvas);
  EXPECT_EQ(canvas.RowsOf(kRise, 5).front(), Y(50));
  EXPECT_EQ(canvas.RowsOf(kRise, 5).back(), Y(10));
  // At the open's level the stem at x 5 has one pixel to its left, at the close's level two to its
  // right. The second bar repeats this 8 pixels on.
  EXPECT_EQ(canvas.ColumnsOf(kRise, Y(20)), (std::vector<int>{4, 5, 12, 13})) << "open ticks to the left";
  EXPECT_EQ(canvas.ColumnsOf(kRise, Y(40)), (std::vector<int>{5, 6, 7, 13, 14, 15})) << "close ticks to the right";
}

TEST_F(IndexPaint, SticksStandOnTheirBaseWithSignColours) {
  {
    Chart chart("V:C,VOLSTICK;", Closes({300, 300}));
    Canvas canvas(120, 217);
    // 800 units share 200 rows, so 300 stands (300 - 100) / 4 = 50 rows high.
    Paint(chart, canvas, 100, 900);  // low > 0: the block stands on the pane's bottom
    EXPECT_EQ(canvas.RowsOf(kRise, 4).front(), 217 - 50);
    EXPECT_EQ(canvas.RowsOf(kRise, 4).back(), 216);
  }
  {
    Chart chart("V:C-275,VOLSTICK;", Closes({300, 300}));
    Canvas canvas(120, 217);
    // Zero is in the middle of the range, at y 217 - 100 = 117. The value 25 takes 50 rows above
    // it, from 67 to 116.
    Paint(chart, canvas, -50, 50);  // across zero: it stands on 0
    const std::vector<int> rows = canvas.RowsOf(kRise, 4);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 117 - 50);
    EXPECT_EQ(rows.back(), 116);
  }
  {
    host.kLineMode = 1;
    Chart chart("V:C,VOLSTICK;", {Bar(1000, 20, 50, 10, 40), Bar(1001, 40, 45, 15, 20)});
    Canvas canvas(120, 217);
    Paint(chart, canvas, 0, 100);
    EXPECT_EQ(canvas.At(4, 200), kBack) << "rising blocks framed in hollow mode";
    EXPECT_EQ(canvas.At(2, 200), kRise);
    EXPECT_EQ(canvas.At(12, 210), kFall) << "falling blocks filled";
    // The host is shared by all blocks of this test, so the filled mode is put back for the next
    // one.
    host.kLineMode = 0;
  }
  {
    // Both bars have open = close, so the colours can come only from the sign of S. Its values are
    // +20 and -20, each 40 rows long; both sticks start on the zero row 117, and their end points,
    // 77 and 157, stay unpainted.
    Chart chart("S:C-300,COLORSTICK;", Closes({320, 280}));
    Canvas canvas(120, 217);
    Paint(chart, canvas, -50, 50);
    EXPECT_EQ(canvas.RowsOf(kRise, 5),
              (std::vector<int>{78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,
                                92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105,
                                106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117}));
    EXPECT_EQ(canvas.RowsOf(kFall, 13).front(), 117);
    EXPECT_EQ(canvas.RowsOf(kFall, 13).back(), 156);
  }
}

TEST_F(IndexPaint, TheThreeDotStyles) {
  // A single bar puts the three dots in one column, around x 5 at y 97, 137 and 177, far enough
  // apart for each to be examined alone.
  Chart chart("A:C,CIRCLEDOT,COLORRED;B:C-20,CROSSDOT,COLORRED;D:C-40,POINTDOT,LINETHICK3,COLORRED;", Closes({60}));
  Canvas canvas(120, 217);
  Paint(chart, canvas);
  const int a = Y(60), b = Y(40), d = Y(20);
  for (int x : {4, 5, 6}) {
    EXPECT_EQ(canvas.At(x, a - 2), kRed);
    EXPECT_EQ(canvas.At(x, a + 2), kRed);
  }
  EXPECT_EQ(canvas.At(3, a), kRed);
  EXPECT_EQ(canvas.At(7, a), kRed);
  EXPECT_EQ(canvas.At(5, a), kBack) << "a ring, not a disc";
  for (int k = -2; k <= 2; ++k) {
    EXPECT_EQ(canvas.At(5 + k, b + k), kRed);
    EXPECT_EQ(canvas.At(5 + k, b - k), kRed);
  }
  EXPECT_EQ(canvas.Count(kRed, 0, d - 3, 20, d + 4), 9) << "a 3 x 3 square";
  EXPECT_EQ(canvas.At(5, d), kRed);
}

TEST_F(IndexPaint, LinesBreakAtMissingBarsAndHiddenOutputsDrawNothing) {
  std::vector<KLineBar> bars = Closes({50, 50, 50, 50});
  bars[2].time = 1003;
  bars[3].time = 1004;
  Chart chart("L:C,COLORRED;", bars);
  // Replaces the list the constructor took from the bars. This must come before Window(), which
  // hands out pointers into this vector. The slot centres are 5, 13, 21, 29 and 37, so the pieces
  // run from 5 to 13 and from 29 to 37.
  chart.times = {1000, 1001, 1002, 1003, 1004};  // slot 2 has no bar
  Canvas canvas(120, 217);
  Paint(chart, canvas, chart.Window());
  const std::vector<int> row = canvas.ColumnsOf(kRed, Y(50));
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.front(), 5);
  EXPECT_EQ(row.back(), 36) << "a line's end point is not painted";
  for (int x = 14; x <= 28; ++x) EXPECT_EQ(canvas.At(x, Y(50)), kBack) << x;

  // Thickness 0 and COLORSYSCOLOR0 are two separate ways to hide an output; the selection is set
  // because it would otherwise add markers of its own.
  for (const char* formula : {"L:C,LINETHICK0,COLORRED;", "L:C,COLORSYSCOLOR0;"}) {
    Chart hidden(formula, Closes({10, 90, 10}));
    hidden.ind->selected = 1;  // even the selection markers stay away
    Canvas blank(120, 217);
    Paint(hidden, blank);
    EXPECT_EQ(Changed(blank), 0) << formula;
  }
}

TEST_F(IndexPaint, SelectionMarkersAreInvertedEverySeventyPixels) {
  std::vector<double> closes(15, 50);
  Chart chart("L:C,COLORRED;", Closes(closes));
  chart.ind->selected = 1;
  Canvas canvas(120, 217);
  Paint(chart, canvas);
  // Markers at the first bar (x 5) and at the first one more than 69 pixels on (x 77).
  EXPECT_EQ(canvas.At(3, Y(50) - 2), kEqual);
  EXPECT_EQ(canvas.At(75, Y(50) - 2), kEqual);
  // Each square's left and right pixels on the line's row invert the line,
  // except left of the first point, where the line has not begun.
  EXPECT_EQ(canvas.Count(kEqual), 15 + 14);
}

TEST_F(IndexPaint, SmoothThinLinesBlendAndTheLastPriceLine) {
  Chart chart("L:C,COLORRED;", Closes({10, 37, 20}));
  for (bool smooth : {false, true}) {
    // Switched on in both rounds, so that here the smooth argument alone makes the difference.
    host.antiAlias = 1;
    Canvas canvas(120, 217);
    TradeMarks marks;
    marks.showLastPrice = true;
    marks.lastPrice = 80;
    Paint(chart, canvas, chart.Window(), 0, 100, smooth, marks);
    // What is neither background, pure line colour nor price line must be a mixture. The price
    // line at y 57 stays clear of the chart's line, whose highest point is 37, at y 143.
    const int blended = Changed(canvas) - canvas.Count(kRed) - canvas.Count(kLast);
    if (smooth) {
      EXPECT_GT(blended, 10);
    } else {
      EXPECT_EQ(blended, 0);
    }
    EXPECT_EQ(canvas.ColumnsOf(kLast, Y(80)).size(), 118u) << "pane left + 1 to right - 1";
  }
}

TEST_F(IndexPaint, VolumeAtPriceHistogramIsBlendedAtTheRight) {
  Chart chart("L:C,SSL_KALOINTERNAL,COLORRED;", Closes({10, 20, 20, 30}));
  Canvas canvas(120, 217);
  Paint(chart, canvas);
  // Lies about 28 % of the way from kBack to kHist: 10 * 0.72 = 7.2 for red and green, 40 + 0.28 *
  // 215 = 100.2 for blue.
  const COLORREF blend = RGB(7, 7, 100);
  EXPECT_GT(canvas.Count(blend), 100);
  // Two of the four closes are 20, which makes that bin the fullest. The line itself ends near x
  // 29 and cannot disturb the pixels at the right.
  EXPECT_EQ(canvas.At(118, Y(20) - 1), blend) << "the fullest bin reaches the pane's right edge - 1";
  EXPECT_NE(canvas.At(119, Y(20) - 1), blend);
}

// No picture is checked here. The test passes if painting, hit testing and the scale all return,
// and if a value range is still found.
TEST_F(IndexPaint, ValuesThatAreNotNumbersOrHugeDrawWithoutFault) {
  const char* formula =
      "A:C;V:C,VOLSTICK;S:C,COLORSTICK;D:C,CIRCLEDOT;P:C,POINTDOT,LINETHICK4;H:C,SSL_KALOINTERNAL;"
      "STICKLINE(1,C,O,1,0);POLYLINE(1,C);DRAWTEXT(1,C,'X');DRAWNUMBER(1,C,C,2);DRAWSL(1,C,1,0,2);"
      "FILLRGN(1,C,O);PARTLINE(1,C);DRAWKLINE(H,O,L,C);DRAWBARLINE(H,O,L,C);DRAWLINE(1,C,1,C,1);VERTLINE(1);";
  Chart chart(formula, Closes({10, 20, 30, 40, 50, 60}));
  // One entry per bar. The loops below overwrite the computed results in place, so this array, the
  // closes and the bound of 6 must change together.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300,
                        std::numeric_limits<double>::infinity(),  1e300, -1e300};
  for (CVxIndexVariable* v = chart.ind->variables.get(); v; v = v->next.get())
    if (CVxIndexVariable::HasNumericResults(v->style))
      for (std::uint32_t i = 0; i < 6; ++i) v->SetValue(i, bad[i]);
  for (CVxIndexDraw* d = chart.ind->draws.get(); d; d = d->next.get())
    for (double* values : d->argValues)
      if (values)
        for (std::uint32_t i = 0; i < 6; ++i) values[i] = bad[(i + 1) % 6];
  Canvas canvas(120, 217);
  double low, high;
  // Fills low and high, which have no value before; the assertion stops the test before they could
  // be read unset.
  ASSERT_TRUE(GetIndexValueRange(chart.ind.get(), kPane, chart.Window(), low, high, false, true));
  // An ordinary range, the one derived from the bad values, and one so wide that its span is
  // 2e300.
  for (const auto& [lo, hi] : std::vector<std::pair<double, double>>{{0, 100}, {low, high}, {-1e300, 1e300}}) {
    Paint(chart, canvas, chart.Window(), lo, hi, true);
    // The result is of no interest, only that the conversion from values to pixels copes.
    HitTestIndex(chart.ind.get(), POINT{20, 100}, kPane, chart.Window(), 6, 2, lo, hi, false);
  }
  DrawIndexScale(chart.ind.get(), canvas.dib, &kPane, &kPane, -1e300, 1e300, 0, 0, false, false, 1.0);
}

// The K-line chart's picture is 32-bit top-down; the other pictures are
// 24-bit bottom-up. Every writer that goes straight to the bits (candles,
// blended histograms and smooth lines, inverted markers, dotted rows, texts)
// must leave the same picture on both.
TEST_F(IndexPaint, TopDown32BitPicturesGetTheSamePixelsAsBottomUp24Bit) {
  const char* formula =
      "K:C,KSTICK;A:C-5,COLORRED;V:C,VOLSTICK;S:C-30,COLORSTICK;D:C,CIRCLEDOT;P:C-10,POINTDOT,LINETHICK4;"
      "H:C,SSL_KALOINTERNAL;STICKLINE(1,C,O,1,0);POLYLINE(1,C+3);DRAWTEXT(1,C,'X');DRAWNUMBER(1,C,C,2);"
      "DRAWSL(1,C,1,0,2);FILLRGN(1,C,O);PARTLINE(1,C-7);DRAWLINE(1,C,1,C,1);VERTLINE(C>50);";
  const std::vector<KLineBar> bars = {Bar(1000, 20, 50, 10, 40), Bar(1001, 40, 45, 15, 20), Bar(1002, 30, 35, 25, 30),
                                      Bar(1003, 30, 70, 25, 65), Bar(1004, 60, 80, 55, 58), Bar(1005, 50, 60, 45, 52),
                                      Bar(1006, 52, 90, 50, 88), Bar(1007, 85, 86, 40, 44)};
  TradeMarks marks;
  marks.showLastPrice = true;
  marks.lastPrice = 61;
  // The second round turns on hollow candles and smoothing together, so both ways of writing
  // bodies and lines are compared.
  for (const int mode : {0, 1}) {
    host.kLineMode = mode;
    host.antiAlias = mode;
    Chart chart(formula, bars);
    chart.ind->selected = 1;
    // 40 pixels wider than the pane, to leave room for the scale's labels at the right.
    Canvas bottomUp(160, 217);
    Canvas topDown(160, 217, kBack, EDibBitmap::Layout::kTopDown32);
    const RECT labels{120, 0, 160, 217};
    for (Canvas* c : {&bottomUp, &topDown}) {
      DrawIndexScale(chart.ind.get(), c->dib, &kPane, &labels, 0, 100, 0, 0, false, false, 1.0);
      Paint(chart, *c, chart.Window(), 0, 100, mode == 1, marks);
    }
    // Two empty pictures would be equal as well, so enough must have been painted for the
    // comparison to mean something.
    EXPECT_GT(Changed(topDown), 2000) << "mode " << mode;
    // At() addresses pixels by x and y and reads three colour bytes, so row order and pixel size
    // drop out, and the fourth byte of a 32-bit pixel is not compared. The assertion ends the test
    // at the first difference.
    for (int y = 0; y < 217; ++y)
      for (int x = 0; x < 160; ++x) ASSERT_EQ(topDown.At(x, y), bottomUp.At(x, y)) << x << "," << y << " mode " << mode;
  }
}

TEST_F(IndexPaint, MarksCaptionsAndBoxes) {
  PositionMark pos{};
  pos.Direction = '0';
  pos.Volume = 2;
  // Mark prices are stored times 1000, unlike the bars' prices, which are times 100.
  pos.Price = 3520000;
  pos.Multiplier = 10;
  double result = 0;
  EXPECT_EQ(PositionCaption(pos, 2), platform::GBK("3520.00 买2手"));
  // (3530 - 3520) * 2 lots * multiplier 10 = 200. With direction '1' the same move is a loss, and
  // the text gives its size without a sign.
  EXPECT_EQ(PositionResultText(pos, 3530, &result), platform::GBK("盈200"));
  EXPECT_EQ(result, 200);
  // A last price of 0 means there is none yet; taken literally it would give a loss of 70400.
  EXPECT_EQ(PositionResultText(pos, 0, &result), platform::GBK("盈0"));
  pos.Direction = '1';
  EXPECT_EQ(PositionCaption(pos, 2), platform::GBK("3520.00 卖2手"));
  EXPECT_EQ(PositionResultText(pos, 3530, &result), platform::GBK("亏200"));
  OrderMark order{};
  order.Direction = '0';
  order.Offset = '0';
  order.Volume = 3;
  order.Price = 200000;
  // The second argument is the number of decimals. Offset '0' reads as opening, '1' as closing and
  // '3' as closing today's position.
  EXPECT_EQ(OrderCaption(order, 2), platform::GBK("200.00 买开3手"));
  order.Direction = '1';
  order.Offset = '3';
  EXPECT_EQ(OrderCaption(order, 0), platform::GBK("200 卖平今3手"));
  order.Offset = '1';
  EXPECT_EQ(OrderCaption(order, 1), platform::GBK("200.0 卖平3手"));
  // A partly filled order shows the lots still working.
  order.Traded = 2;
  EXPECT_EQ(OrderCaption(order, 1), platform::GBK("200.0 卖平1手"));

  // An order above the range sits on the plot's top row with its box below
  // the line; one in the middle has its box above. The list ends at the
  // first entry without volume.
  Chart chart("A:C,COLORRED;", Closes({50, 50}));
  // The three copies stand at 200, 50 and 80. The last has no volume, and orderCount still
  // includes it, so only the volume can end the list.
  OrderMark orders[3] = {order, order, order};
  orders[1].Price = 50000;
  orders[2].Price = 80000;
  orders[2].Volume = 0;
  PositionMark positions[1] = {pos};
  positions[0].Direction = '0';
  positions[0].Price = 30000;
  TradeMarks marks;
  marks.orders = orders;
  marks.orderCount = 3;
  marks.positions = positions;
  marks.positionCount = 1;
  // With the position bought at 30, this gives (40 - 30) * 2 * 10 = 200 profit, hence the rising
  // colour looked for below.
  marks.lastPrice = 40;
  Canvas canvas(120, 217);
  Paint(chart, canvas, chart.Window(), 0, 100, false, marks);
  EXPECT_EQ(canvas.At(0, 17 + 8), kOrder) << "box below the line at the top";
  EXPECT_EQ(canvas.At(0, Y(50) - 8), kOrder) << "box above the line in the middle";
  EXPECT_EQ(canvas.At(0, Y(50) + 8), kBack);
  EXPECT_EQ(canvas.Count(kOrder, 0, Y(80), 120, Y(80) + 1), 0) << "the entry without volume ends the list";
  // Unlike the last-price line, which leaves out a pixel at either side, this one takes the full
  // 120 columns.
  EXPECT_EQ(canvas.ColumnsOf(kPosition, Y(30)).size(), 120u) << "a line across";
  // Three rows are searched over 20 columns; 40 hits mean that exactly two of the three are
  // filled.
  EXPECT_EQ(canvas.Count(kPosition, 100, Y(30) - 1, 120, Y(30) + 2), 40) << "two pixels thick beside the box";
  // The result's text, smoothed, in the rising colour right after the caption.
  int reddish = 0;
  for (int y = Y(30) - 16; y < Y(30) - 1; ++y)
    for (int x = 0; x < 120; ++x) {
      const COLORREF c = canvas.At(x, y);
      // Smoothed glyphs need not contain pure kRise, so strong red with little green is accepted.
      // COLORREF keeps red in the low byte. The order colour has green 120 and the position colour
      // red 90, so neither counts, and the red line at y 117 is above these rows.
      reddish += (c & 0xFF) > 120 && ((c >> 8) & 0xFF) < 60;
    }
  EXPECT_GT(reddish, 5) << "the profit in the rising colour";
}

}  // namespace
}  // namespace paint_test
