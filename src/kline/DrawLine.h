// The K-line chart's drawn analysis objects: lines, level sets, fans, cycles,
// arcs, regression channels, texts and arrows. An object keeps its anchors as
// bar time and price (what the drawn-line file stores) and as pixels, mapped
// again from the pane geometry (CLineContext) before every drawing. Objects
// being placed or moved draw in XOR so that drawing them again erases them.
// Geometry, painting and hit tests switch on the kind code: the layout is in
// DrawLineLayout.cpp, the painting in DrawLinePaint.cpp, the hit tests in
// DrawLineHits.cpp and the shapes those share in DrawLineShapes.h. GUI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/painting/Gdi.h"
#include "platform/windows/WinTypes.h"

inline constexpr int kMaxLines = 128;  // per chart
inline constexpr int kLineBody = 256;  // hit part: the object as a whole
inline constexpr int kLineTextBytes = 256;
inline constexpr int kLineFaceBytes = 32;
inline constexpr int kMaxDerivedPoints = 22;

// Kind codes. 18, 19 and 28 are palette commands and make no object.
enum LineKind : int {
  kLineExtended = 1,
  kLineSegment = 2,
  kLineParallel = 3,
  kLineSine = 4,
  kLineGolden = 5,
  kLinePercent = 6,
  kLineArc = 7,
  kLineRectangle = 8,
  kLineGannFan = 9,
  kLineFibonacciCycle = 10,
  kLineCycle = 11,
  kLineSpeedResistance = 12,
  kLineRegressionZone = 13,
  kLineRegressionChannel = 14,
  kLineText = 15,
  kLineUpArrow = 16,
  kLineDownArrow = 17,
  kLineDeleteTool = 18,
  kLineDeleteAllTool = 19,
  kLineArrowDownRight = 20,
  kLineArrowDownLeft = 21,
  kLineArrowUpRight = 22,
  kLineArrowUpLeft = 23,
  kLineHorizontal = 24,
  kLineVertical = 25,
  kLineRayUp45 = 26,
  kLineRayDown45 = 27,
  kLineCalendarTool = 28,
  kLineComplexPercent = 29,
};

// The 26 kind codes that make objects, in palette order.
extern const int kLineKinds[26];

enum LinePointState : std::int32_t { kPointUnset = 0, kPointFixed = 1, kPointFollowing = 2 };

struct LinePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t time = 0;  // packed time of the bar slot
  float price = 0;         // display units (raw price / divisor)
  std::int32_t state = kPointUnset;
};

// The pane geometry an object works with, copied from the chart.
struct CLineContext {
  std::int32_t pane = 0;
  STKPTR instrument;
  const std::uint32_t* barTimes = nullptr;  // one per bar slot, ascending
  std::int32_t barTimeCount = 0;            // 0: the chart has no data
  const KLineBar* bars = nullptr;
  std::int32_t barCount = 0;
  std::int32_t firstVisible = 0;
  std::int32_t visibleCount = 0;
  RECT plot{};
  double scaleLow = 0;
  double scaleHigh = 0;
  double barWidth = 0;
  double gap = 0;
  double priceDivisor = 1;  // the instrument's raw-price divisor
  int decimals = 2;         // the instrument's price decimals
};

void CopyChartGeometry(CLineContext& context, int pane, STKPTR instrument, const std::uint32_t* barTimes,
                       int barTimeCount, const KLineBar* bars, int barCount, int firstVisible, int visibleCount,
                       const RECT& plot, double scaleLow, double scaleHigh, double barWidth, double gap,
                       double priceDivisor, int decimals);

// Centre column of bar slot `slot`.
int SlotX(const CLineContext& c, int slot);
// Row of a price on the pane's scale.
int PriceY(const CLineContext& c, double price);
// Bar slot under column x (truncated toward zero, relative to the first visible).
int SlotAtX(const CLineContext& c, int x);

// Sets x, y from time and price. The slot is the first bar time not before
// the point's; a time before every bar lies one slot left of the first, a time
// after every bar one slot right of the last. False (x = y = -1) without bar times.
bool LineToScreen(LinePoint& p, const CLineContext& c);
// Sets time and price from x, y; with snap, a row within 10 px of the slot's
// bar high or low takes that price. False (point unchanged) without bar times.
bool LineFromScreen(LinePoint& p, const CLineContext& c, bool snap);
// As LineFromScreen for the second anchor of a line: the price is read on the
// line from `other` through the pointer at the slot's centre, so the anchor
// lands on the bar centre while the line keeps its direction. A pointer
// straight above or below `other` keeps its own row.
bool LineFromScreenRelative(LinePoint& p, const CLineContext& c, const LinePoint& other, bool snap);

// A colour too close to the background's luminance shows white on a dark
// background and black on a light one; with xorPen the result is XOR-ed with
// the background (the pen that draws the colour in R2_XORPEN mode).
COLORREF LineDisplayColour(COLORREF colour, COLORREF background, bool xorPen);
bool IsNearPoint(int a, int b);
bool IsNearPoint(POINT a, POINT b);

// Snapping to bar highs and lows while placing and dropping (on by default).
void SetLineSnap(bool on);
bool LineSnap();

// The row offsets of a sine object's curve, remembered across drawings.
class SineCurve {
 public:
  // Offsets for columns 0 .. reach from the first anchor, the curve d
  // columns wide and s rows high (d != 0); offsets at -k are the negatives.
  const int* Offsets(int d, int s, int reach);

 private:
  int d_ = 0, s_ = 0;
  std::vector<int> offsets_;
};

class TLine;
// Asks for a text object's text and font (OK: true). Without a prompt a text
// object cannot be placed.
using LineTextPrompt = std::function<bool(TLine& line)>;
void SetLineTextPrompt(LineTextPrompt prompt);

class TLine {
 public:
  TLine(int kind, int anchorCount, int derivedCount);

  // ---- painting (XOR unless the kind paints in copy mode)
  void DrawHandle(const LinePoint& p, HDC dc, const RECT& clip) const;
  void DrawSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles) const;
  void DrawDottedSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles) const;
  void Draw(HDC dc, bool handles);
  // Maps the anchors, lays out the derived points and draws.
  void LayoutAndDraw(HDC dc, bool handles);
  void Redraw(HDC dc, bool handles) { Draw(dc, handles); }

  // Anchor index, kLineBody or -1.
  int HitTest(int px, int py) const;
  bool Recompute();
  // True when p lies outside the plot (left, right of the last visible slot's
  // centre, above, below); with clamp it is moved onto the nearest bound.
  bool ClampToPlot(POINT& p, bool clamp) const;

  // ---- placing and moving
  bool OnMouseDown(int x, int y, HDC dc);
  void OnMouseMove(int x, int y, HDC dc);
  void FinishPlacing(HDC dc);
  void MoveBy(int x, int y);

  // ---- layout of the derived points from the anchors' pixels
  // Every kind's own layout; false when a segment cannot be clipped onto the plot.
  bool Layout(bool clipSegment);
  void LayoutExtendedLine();
  void LayoutParallelLines();
  void LayoutGoldenLines();
  void LayoutPercentLines();
  void LayoutComplexPercentLines();
  void LayoutRectangle();
  void LayoutGannFan();
  void LayoutSpeedResistance();
  void LayoutRegressionZone() { LayoutRegression(false); }
  void LayoutRegressionChannel() { LayoutRegression(true); }

  // Measures the text with its font (the hit box of a text object).
  void MeasureText();
  bool IsOneAnchorKind() const;
  bool ShowsHandles() const;
  COLORREF PenColour(bool xorPen) const;

  char text[kLineTextBytes] = {};
  SIZE textExtent{};
  LinePoint anchors[2];
  LinePoint derived[kMaxDerivedPoints];
  POINT reference{};
  std::uint16_t kind = 0;
  std::uint16_t anchorCount = 0;
  std::uint16_t derivedCount = 0;
  std::int16_t state = 0;     // 0 placing, 1 done, 2 being moved
  std::int16_t dragMode = 0;  // 0 none, 1 one anchor, 2 the whole object
  std::uint8_t highlighted = 0;
  std::int32_t currentPart = 0;
  CLineContext context;
  std::int32_t fontHeight = 15;
  std::int32_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
  COLORREF colour = 0;
  char fontName[kLineFaceBytes] = "Tahoma";

 private:
  // The level kinds' price labels as last drawn (the label font is fixed).
  static constexpr int kLevelLabels = 11;
  struct PriceLabel {
    float price = 0;
    int decimals = -1;  // never drawn
    int width = 0;
    char text[48] = {};
  };
  PriceLabel priceLabels_[kLevelLabels];
  SineCurve sine_;
  void LayoutRegression(bool channel);
  bool ClipSegmentEnds();
  void PlaceAnchor(int index, int x, int y);
  void PaintKind(HDC dc);
  void PaintLevels(HDC dc, int levels, const int* solid, int solidCount, const char* const* labels, bool inclusive);
  void PaintSine(HDC dc);
  void PaintArc(HDC dc);
  void PaintCycles(HDC dc, bool fibonacci);
  void PaintText(HDC dc);
  void PaintArrow(HDC dc);
  bool HitBody(int px, int py) const;
  bool HitSine(int px, int py) const;
  bool HitArc(int px, int py) const;
  bool HitCycles(int px, int py, bool fibonacci) const;
  bool HitBox(int px, int py) const;
};

// A new object of a drawing kind, null for any other code.
std::unique_ptr<TLine> CreateLineByType(int kind);
// The kind's palette name (UTF-8), empty for a code that makes no object.
const char* LineKindName(int kind);
