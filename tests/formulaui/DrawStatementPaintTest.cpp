// Drawing statements painted into small off-screen pictures (the geometry of
// IndexPaintTest: slot k centred at 8k + 5, y = 217 - 2v over 0..100).
#include <QImage>
#include <cstring>
#include <filesystem>

#include "IndexPaintTestSupport.h"
#include "TempInstallTree.h"
#include "formulaui/DrawStatementPainter.h"
#include "formulaui/PaintTools.h"

namespace paint_test {
namespace {

constexpr RECT kPane{0, 0, 120, 217};
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kEqual = RGB(245, 245, 215);

// Two pixels per unit over a range of 0 to 100: Y(100) is 17, just under the title band, and Y(0)
// is 217, one row past the canvas.
int Y(double v) { return 217 - static_cast<int>(2 * v); }

// Each test gets its own host and canvas. Painting draws over what is there, so a test that checks
// a second picture fills the canvas with kBack first.
class DrawStatementPaint : public ::testing::Test {
 protected:
  void Paint(Chart& chart, const PaneWindow& w, double low = 0, double high = 100) {
    // Here 6 is the body and 2 the gap before it: the first centre is 2 + 6 / 2 = 5, the next 8
    // pixels on. The wide case further down passes 1 and 200 instead, which puts the centres at
    // 200 and 401.
    DrawIndex(chart.ind.get(), canvas.dib, &kPane, w, 6, 2, low, high, false, 1.0, true, false);
  }
  void Paint(Chart& chart) { Paint(chart, chart.Window()); }
  std::vector<double> Ramp() { return {10, 20, 30, 40, 50}; }

  TestHost host;
  Canvas canvas{120, 217};
};

TEST_F(DrawStatementPaint, StickLineWidthsAndHollow) {
  struct Row {
    const char* formula;
    std::vector<int> columns;  // of the stick's middle row
  } rows[] = {
      {"STICKLINE(C>0,C,C+20,4,0),COLORRED;", {2, 3, 4, 5, 6, 7}},
      {"STICKLINE(C>0,C,C+20,2,0),COLORRED;", {3, 4, 5}},
      {"STICKLINE(C>0,C,C+20,0,0),COLORRED;", {5}},
      {"STICKLINE(C>0,C,C+20,4,1),COLORRED;", {2, 7}},
  };
  for (const Row& r : rows) {
    canvas.Fill(kBack);
    Chart chart(r.formula, Closes({10}));
    Paint(chart);
    // The close is 10 and the other end 30, so row Y(20) = 177 cuts through the middle. A hollow
    // stick shows just its two sides there, columns 2 and 7. The next check takes the lowest row
    // of column 5, since the lower end is inclusive.
    EXPECT_EQ(canvas.ColumnsOf(kRed, Y(20)), r.columns) << r.formula;
    EXPECT_EQ(canvas.RowsOf(kRed, 5).back(), Y(10)) << r.formula;
  }
  // Without a colour: the background's complement; one row high and zero wide: one pixel.
  canvas.Fill(kBack);
  Chart flat("STICKLINE(1,C,C,0,0);", Closes({10}));
  Paint(flat);
  EXPECT_EQ(canvas.Count(kEqual), 1);
  EXPECT_EQ(canvas.At(5, Y(10)), kEqual);
}

TEST_F(DrawStatementPaint, CandlesAndBarsOfStatements) {
  for (int mode : {0, 1}) {
    host.kLineMode = mode;
    canvas.Fill(kBack);
    // The arguments are high, open, low and close. Opening at 20 and closing at 40 makes a rising
    // body, so Y(30) crosses it: column 2 is its border, column 4 its inside, and column 5 carries
    // the wick from 50 to 10.
    Chart chart("DRAWKLINE(50,20,10,40);", Closes({1}));
    Paint(chart);
    EXPECT_EQ(canvas.At(2, Y(30)), kRise);
    EXPECT_EQ(canvas.At(4, Y(30)), mode == 0 ? kRise : kBack) << "rising bodies hollow when the mode says so";
    EXPECT_EQ(canvas.RowsOf(kRise, 5).front(), Y(50));
    EXPECT_EQ(canvas.RowsOf(kRise, 5).back(), Y(10));
  }
  host.kLineMode = 0;
  canvas.Fill(kBack);
  Chart equal("DRAWKLINE(50,30,10,30);", Closes({1}));
  Paint(equal);
  EXPECT_EQ(canvas.ColumnsOf(kEqual, Y(30)), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  canvas.Fill(kBack);
  Chart bars("DRAWBARLINE(50,40,10,20);", Closes({1}));
  Paint(bars);
  EXPECT_EQ(canvas.ColumnsOf(kFall, Y(40)), (std::vector<int>{4, 5}));
  EXPECT_EQ(canvas.ColumnsOf(kFall, Y(20)), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(canvas.RowsOf(kFall, 5).back(), Y(10)) << "down to the low inclusive";
}

TEST_F(DrawStatementPaint, PartLineDotsAndSegments) {
  struct Row {
    const char* formula;
    int pixelsAtFirstBar;  // around (5, y(10))
  } rows[] = {
      {"PARTLINE(1,C),CIRCLEDOT,COLORRED;", 12},
      {"PARTLINE(1,C),CROSSDOT,COLORRED;", 9},
      {"PARTLINE(1,C),POINTDOT,LINETHICK3,COLORRED;", 9},
  };
  for (const Row& r : rows) {
    canvas.Fill(kBack);
    Chart chart(r.formula, Closes({10, 10}));
    Paint(chart);
    // Markers only from the second visible bar on: the first has no preceding slot.
    EXPECT_EQ(canvas.Count(kRed, 0, 0, 9, 217), 0) << r.formula;
    EXPECT_EQ(canvas.Count(kRed, 9, Y(10) - 4, 20, Y(10) + 4), r.pixelsAtFirstBar) << r.formula;
  }
  canvas.Fill(kBack);
  // A segment obeys the condition at the bar where it ends. The one into bar 1 (close 20) is left
  // out, the one from (13, 177) to (21, 157) is drawn; climbing 20 rows in 8 columns, it needs
  // more than 15 pixels.
  Chart plain("PARTLINE(C>25,C),COLORRED;", Closes({10, 20, 30}));
  Paint(plain);
  EXPECT_EQ(canvas.Count(kRed, 0, 0, 13, 217), 0) << "the first segment's condition is false";
  EXPECT_EQ(canvas.At(21, Y(30)), kBack) << "end point excluded";
  EXPECT_GT(canvas.Count(kRed, 13, 0, 21, 217), 15);
}

TEST_F(DrawStatementPaint, PolyLineAndDrawLineEnterFromTheLeftEdge) {
  // Conditions at bars 0 and 4 only; the view starts at slot 2, so the first
  // point lies 16 pixels left of the pane and the line enters at its edge.
  Chart poly("POLYLINE(C=10 OR C=50,C),COLORRED;", Closes(Ramp()));
  Paint(poly, poly.Window(2));
  // From (-11, 197) to (21, 117): at x 0 the line is at y 169.
  const std::vector<int> rows = canvas.RowsOf(kRed, 0);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.front(), 169, 2);
  EXPECT_EQ(canvas.At(20, Y(50) + 2), kRed);

  canvas.Fill(kBack);
  // The last argument asks for the extension past the end point. At 2.5 rows per column the line
  // climbs from (13, 177) to row 17 in 64 columns, hence x 77; columns 76 and 77 are both tried so
  // that rounding does not matter.
  Chart line("DRAWLINE(C=20,C,C=40,C,1),COLORRED;", Closes(Ramp()));
  Paint(line);
  // Start (13, 177), end (29, 137), extended to the plot's top at (77, 17).
  EXPECT_EQ(canvas.Count(kRed, 12, 176, 15, 179), 9) << "start marker";
  EXPECT_EQ(canvas.Count(kRed, 28, 136, 31, 139), 9) << "end marker";
  EXPECT_EQ(canvas.RowsOf(kRed, 76).size() + canvas.RowsOf(kRed, 77).size() > 0, true);
  EXPECT_EQ(canvas.Count(kRed, 0, 0, 120, 17), 0) << "nothing in the title band";

  canvas.Fill(kBack);
  Paint(line, line.Window(2));  // the start has scrolled off
  EXPECT_FALSE(canvas.RowsOf(kRed, 0).empty()) << "drawn from the left edge";
  EXPECT_EQ(canvas.Count(kRed, 0, 190, 3, 217), 0);

  canvas.Fill(kBack);
  Chart shortLine("DRAWLINE(C=20,C,C=40,C,0),COLORRED;", Closes(Ramp()));
  Paint(shortLine);
  EXPECT_EQ(canvas.Count(kRed, 31, 0, 120, 217), 0) << "not extended";
}

TEST_F(DrawStatementPaint, SlopeLinesOfLengthZeroAndVerticalLines) {
  // A length of 0 carries the line to the outermost visible slot, and direction 2 does so on both
  // sides. From bar 2 at x 21 it runs to the centres at 5 and 37, both excluded, which leaves 6 to
  // 36.
  Chart both("DRAWSL(C=30,C,0,0,2),COLORRED;", Closes(Ramp()));
  Paint(both);
  const std::vector<int> row = canvas.ColumnsOf(kRed, Y(30));
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.front(), 6) << "left to the first slot (its centre, the end, excluded)";
  EXPECT_EQ(row.back(), 36) << "right to the last slot";

  canvas.Fill(kBack);
  Chart right("DRAWSL(C=30,C,0,0,0),COLORRED;", Closes(Ramp()));
  Paint(right);
  EXPECT_EQ(canvas.ColumnsOf(kRed, Y(30)).front(), 20) << "only the rightward part (and the marker)";

  canvas.Fill(kBack);
  Chart steep("DRAWSL(C=30,C,50,0,0),COLORRED;", Closes(Ramp()));
  Paint(steep);
  EXPECT_EQ(canvas.Count(kRed, 0, 0, 120, 17), 0) << "limited by the range's high";
  EXPECT_FALSE(canvas.RowsOf(kRed, 31).empty());

  canvas.Fill(kBack);
  // C=30 holds at one bar, so there is one column of 200 rows, from the plot's top down. The total
  // must equal that column's size, which rules out a marker or a second column.
  Chart vertical("VERTLINE(C=30),COLORRED;", Closes(Ramp()));
  Paint(vertical);
  const std::vector<int> column = canvas.RowsOf(kRed, 21);
  ASSERT_FALSE(column.empty());
  EXPECT_EQ(column.front(), 17);
  EXPECT_EQ(column.back(), 216);
  EXPECT_EQ(canvas.Count(kRed), static_cast<int>(column.size()));
}

TEST_F(DrawStatementPaint, TextNumbersAndTheirBounds) {
  Chart text("DRAWTEXT(C=30,C,'AB'),COLORRED;", Closes(Ramp()));
  Paint(text);
  EXPECT_EQ(canvas.Count(kRed, 20, Y(30) - 1, 23, Y(30) + 2), 9) << "the anchor's square";
  EXPECT_GT(canvas.Count(kBack, 0, 0, 120, 217), 0);
  // Text near the right edge is clipped to the pane.
  for (int y = 0; y < 217; ++y) EXPECT_EQ(canvas.At(119, y), kBack);

  // 30 / 7 is 4.2857. The precision 2.9 is cut to 2 and gives 4.29; rounding it to 3 would have
  // printed 4.286.
  Chart number("DRAWNUMBER(C=30,C,C/7,2.9);", Closes(Ramp()));
  canvas.Fill(kBack);
  Paint(number);
  EXPECT_STREQ(number.ind->draws->text, "4.29");
  // A precision from the formula is bounded and the text stays in its buffer.
  number.ind->draws->argValues[2][2] = 1e9;
  number.ind->draws->argValues[1][2] = 1e300;
  Paint(number);
  EXPECT_LT(std::strlen(number.ind->draws->text), sizeof number.ind->draws->text);
}

TEST_F(DrawStatementPaint, FillRegionCoversWideSlots) {
  Chart chart("FILLRGN(1,C,C-10),COLORRED;", Closes({50, 50}));
  // Narrow slots: the column of the second bar's centre (13) back to the first's.
  Paint(chart);
  EXPECT_EQ(canvas.RowsOf(kRed, 9).front(), Y(50));
  EXPECT_EQ(canvas.RowsOf(kRed, 9).back(), Y(40));
  // Slots 201 pixels apart, wider than any fixed column table: every column
  // between the centres is filled, and a span past the picture is harmless.
  Canvas wide(400, 217);
  const RECT pane{0, 0, 400, 217};
  DrawIndex(chart.ind.get(), wide.dib, &pane, chart.Window(), 1, 200, 0, 100, false, 1.0, true, false);
  EXPECT_EQ(wide.ColumnsOf(kRed, Y(45)).size(), 200u) << "centres 200 and 401: up to the picture's edge";
  // The first centre lies at 900 + 150 = 1050, outside the 400 columns. There is no pixel to
  // compare; the call just has to return.
  DrawIndex(chart.ind.get(), wide.dib, &pane, chart.Window(), 300, 900, 0, 100, false, 1.0, true, false);
}

TEST(DrawStatementPictures, IconsClampTheirNumberAndPicturesAreFoundWithoutCase) {
  TestHost host;
  fixtures::TempInstallTree tree;
  std::filesystem::create_directories(tree.root() / "cfg/Icon");
  std::filesystem::create_directories(tree.root() / "cfg/Bmp");
  // Writes a 4 by 4 picture of one colour. The magenta corner is the pixel the icon painter leaves
  // out, which is why icons count 15 and the DRAWBMP picture 16. A failed ASSERT leaves just this
  // lambda, not the test.
  const auto picture = [](const std::string& path, QRgb colour, bool magentaCorner) {
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(colour);
    if (magentaCorner) image.setPixel(0, 0, qRgb(255, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  };
  picture(tree.path("cfg/Icon/Icon1.bmp"), qRgb(0, 0, 250), true);
  picture(tree.path("cfg/Icon/Icon14.bmp"), qRgb(0, 250, 0), true);
  picture(tree.path("cfg/Bmp/Up.BMP"), qRgb(250, 250, 0), false);
  struct Row {
    std::int32_t number;
    unsigned file;
    COLORREF colour;
  } rows[] = {{0, 1, RGB(0, 0, 250)},
              {1, 1, RGB(0, 0, 250)},
              {14, 14, RGB(0, 250, 0)},
              {15, 14, RGB(0, 250, 0)},
              {-1, 14, RGB(0, 250, 0)}};
  for (const Row& r : rows) {
    EXPECT_EQ(formulaui::IconFileNumber(r.number), r.file) << r.number;
    Chart chart("DRAWICON(C=30,C,1);", Closes({10, 20, 30}));
    // Set after compiling, so numbers outside 1 to 14 reach the painter without passing through
    // the formula. 0 is raised to 1, while -1 goes to 14 like a number that is too large.
    chart.ind->draws->SetIconNumber(r.number);
    Canvas canvas(120, 217);
    DrawIndex(chart.ind.get(), canvas.dib, &kPane, chart.Window(), 6, 2, 0, 100, false, 1.0, true, false);
    EXPECT_EQ(canvas.Count(r.colour), 15) << r.number << ": 16 pixels less the transparent corner";
  }
  // DRAWBMP: the name is upper-cased by the compiler, the file on disk is not.
  for (const char* formula : {"DRAWBMP(C=30,C,'up');", "DRAWBMP(C=30,C,'UP.bmp');"}) {
    Chart chart(formula, Closes({10, 20, 30}));
    Canvas canvas(120, 217);
    DrawIndex(chart.ind.get(), canvas.dib, &kPane, chart.Window(), 6, 2, 0, 100, false, 1.0, true, false);
    EXPECT_EQ(canvas.Count(RGB(250, 250, 0)), 16) << formula;
  }
  // A name that leaves the picture folder loads nothing.
  EXPECT_EQ(formulaui::LoadStatementPicture("..\\Icon\\Icon1"), nullptr);
  EXPECT_EQ(formulaui::LoadStatementPicture("../Icon/Icon1.bmp"), nullptr);

  // DRAWBKBMP is decided at the last visible bar: rising bars 0 and 2.
  std::vector<KLineBar> bars = {Bar(1000, 10, 12, 9, 11), Bar(1001, 11, 12, 9, 10), Bar(1002, 10, 12, 9, 11)};
  Chart back("DRAWBKBMP(C>O,'Up.bmp');", bars);
  // With three bars visible the last one rises from 10 to 11 and the picture shows; with two the
  // last falls from 11 to 10 and it does not.
  for (const auto& [visible, shown] : std::vector<std::pair<int, bool>>{{3, true}, {2, false}}) {
    Canvas canvas(120, 217);
    DrawIndexGraphics(back.ind.get(), canvas.dc(), "CU1009", 7, 1, &back.name, &kPane, back.Window(0, visible), false,
                      true);
    EXPECT_EQ(canvas.Count(RGB(250, 250, 0)), shown ? 12 : 0) << visible << " (copied 3 wide: the width less one)";
    if (shown) {
      EXPECT_EQ(canvas.At(1, 17), RGB(250, 250, 0));
    }
  }
}

TEST(DrawStatementBackground, GradientsByDirection) {
  TestHost host;
  for (int direction : {0, 1, 2}) {
    // A COLORREF keeps red in its low byte and blue in the third: 255 is pure red, 16711680
    // (0xFF0000) pure blue.
    Chart chart("DRAWGBK(1,255,16711680," + std::to_string(direction) + ");", Closes({10, 20}));
    Canvas canvas(120, 217);
    DrawIndexGraphics(chart.ind.get(), canvas.dc(), "CU1009", 7, 1, &chart.name, &kPane, chart.Window(), false, true);
    if (direction == 2) {
      EXPECT_EQ(canvas.Count(kBack), 120 * 217);
      continue;
    }
    EXPECT_EQ(canvas.At(1, 17), RGB(255, 0, 0)) << direction;
    EXPECT_EQ(canvas.At(0, 100), kBack) << "the pane's left column stays";
    EXPECT_EQ(canvas.At(50, 16), kBack) << "the title band stays";
    // The far end is near the right edge for direction 0 and on the bottom row for direction 1.
    // The limits 240 and 15 allow for a last step that stops short of pure blue.
    const COLORREF far = direction == 0 ? canvas.At(118, 100) : canvas.At(60, 216);
    EXPECT_GT((far >> 16) & 0xFF, 240u) << direction;
    EXPECT_LT(far & 0xFF, 15u) << direction;
    if (direction == 0) {
      EXPECT_EQ(canvas.At(119, 100), kBack) << "the last column is left out";
    } else {
      EXPECT_EQ(canvas.At(119, 100), kBack) << "each row ends before the right edge";
    }
  }
}

}  // namespace
}  // namespace paint_test
