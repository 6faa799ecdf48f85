// Drawn objects: the time/price <-> pixel mapping, the colour rule, handles
// and segments, the factory, hit-test dispatch, and placing and moving.
#include "kline/DrawLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/FindBarByTime.h"
#include "kline/TimeAxis.h"
#include "market/UtilSettings.h"

namespace {

// What CreateLineByType passes to the TLine constructor for a kind: how many anchors the user
// places and how many derived points go with them, plus the name LineKindName returns.
struct KindInfo {
  int kind;
  int anchors;
  int derived;
  const char* name;
};

constexpr KindInfo kKinds[] = {
    {kLineExtended, 2, 2, "两点直线"},
    {kLineSegment, 2, 2, "两点线段"},
    {kLineParallel, 2, 6, "平行线"},
    {kLineSine, 2, 0, "正弦线"},
    {kLineGolden, 2, 14, "黄金分割线"},
    {kLinePercent, 2, 10, "百分比线"},
    {kLineArc, 2, 0, "圆弧"},
    {kLineRectangle, 2, 4, "矩形"},
    {kLineGannFan, 2, 18, "甘氏线"},
    {kLineFibonacciCycle, 1, 0, "费波拉契周期"},
    {kLineCycle, 2, 0, "周期线"},
    {kLineSpeedResistance, 2, 6, "速阻线"},
    {kLineRegressionZone, 2, 6, "线形回归带"},
    {kLineRegressionChannel, 2, 9, "回归通道"},
    {kLineText, 1, 0, "文字"},
    {kLineUpArrow, 1, 0, "上箭头"},
    {kLineDownArrow, 1, 0, "下箭头"},
    {kLineArrowDownRight, 1, 0, "右下箭头"},
    {kLineArrowDownLeft, 1, 0, "左下箭头"},
    {kLineArrowUpRight, 1, 0, "右上箭头"},
    {kLineArrowUpLeft, 1, 0, "左上箭头"},
    {kLineHorizontal, 1, 0, "水平线"},
    {kLineVertical, 1, 0, "垂直线"},
    {kLineRayUp45, 1, 0, "上45度"},
    {kLineRayDown45, 1, 0, "下45度"},
    {kLineComplexPercent, 2, 22, "复杂百分比"},
};

const KindInfo* FindKind(int kind) {
  for (const KindInfo& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

bool g_snap = true;
LineTextPrompt& TextPrompt() {
  static LineTextPrompt prompt;
  return prompt;
}

// The weights add up to 1000, so the result runs from 0 for black to 255000 for white. COLORREF
// keeps red in its lowest byte.
long Luminance(COLORREF c) { return 299L * (c & 0xFF) + 587L * ((c >> 8) & 0xFF) + 114L * ((c >> 16) & 0xFF); }

// The second anchor of these kinds is read along the line from the first.
bool FollowsOtherAnchor(int kind) {
  return kind == kLineExtended || kind == kLineSegment || kind == kLineParallel || kind == kLineGannFan ||
         kind == kLineSpeedResistance;
}

// Moved as a whole by the view with a full repaint (copy-mode painting or text).
bool MovedByView(int kind) { return kind >= kLineText && kind <= kLineArrowUpLeft; }

// Slot of a column as LineFromScreen reads it; snapping is lost at the edges.
bool SlotForColumn(const CLineContext& c, int x, int* slot, bool* snap) {
  if (c.barTimeCount <= 0 || c.barTimes == nullptr) return false;
  const double pitch = c.barWidth + c.gap;
  // The cast truncates toward zero, so a column just left of the plot also gives 0; that is why x
  // is compared with the left edge separately below.
  const int s = pitch > 0 ? static_cast<int>((x - c.plot.left) / pitch) : 0;
  int at;
  if (x < c.plot.left || s < 0) {
    at = c.firstVisible;
    *snap = false;
  } else if (s > c.visibleCount - 1) {
    at = c.firstVisible + c.visibleCount - 1;
    *snap = false;
  } else {
    at = c.firstVisible + s;
  }
  // Visible slots may reach past the newest bar: those read as the newest.
  if (at >= c.barTimeCount) {
    // With 10 bars, firstVisible 5 and 8 visible slots, a click on visible slot 7 gives 12 and is
    // read as bar 9, without snapping.
    at = c.barTimeCount - 1;
    *snap = false;
  }
  if (at < 0) return false;
  *slot = at;
  return true;
}

double Scale(const CLineContext& c) {
  // Pixels per price unit. An empty range gives 0 and an inverted one a negative value, so code
  // that divides by the result tests for > 0 first.
  const double range = c.scaleHigh - c.scaleLow;
  return range != 0 ? (c.plot.bottom - c.plot.top) / range : 0;
}

// The bar high or low within 10 px of row y, if any.
bool SnapPrice(const CLineContext& c, std::uint32_t time, int y, float* price) {
  const int bar = FindBarByTime(c.bars, c.barCount, time);
  if (bar < 0) return false;
  const double scale = Scale(c);
  // A pane without a price scale has no rows to snap to.
  if (scale <= 0) return false;
  // Bars hold undivided prices while the scale is in divided ones, so both extremes are converted
  // before they are compared with rows.
  const double divisor = c.priceDivisor > 0 ? c.priceDivisor : 1;
  const double high = c.bars[bar].high / divisor;
  const double low = c.bars[bar].low / divisor;
  // Rows far outside the pane do not fit an int: compare in double.
  auto near = [&](double price) { return std::abs(y - std::trunc(c.plot.bottom - (price - c.scaleLow) * scale)) < 10; };
  // The high is tried first and wins when a short bar has both extremes within reach of the row.
  if (near(high)) {
    *price = static_cast<float>(high);
    return true;
  }
  if (near(low)) {
    *price = static_cast<float>(low);
    return true;
  }
  return false;
}

float PriceAtRow(const CLineContext& c, double y) {
  const double scale = Scale(c);
  // Rows grow downward, so the price is measured up from the bottom: with rows 200 to 400 showing
  // 10 to 20, the scale is 20 and row 300 gives 100 / 20 + 10 = 15.
  return scale > 0 ? static_cast<float>((c.plot.bottom - y) / scale + c.scaleLow) : 0.0f;
}

void Segment(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace

// The numbers have gaps (18, 19 and 28 are absent), so a kind cannot serve as an index into this
// array.
const int kLineKinds[26] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                            14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 29};

void SetLineSnap(bool on) { g_snap = on; }
bool LineSnap() { return g_snap; }
void SetLineTextPrompt(LineTextPrompt prompt) { TextPrompt() = std::move(prompt); }

// The time and bar arrays are kept as pointers, not copied; they must outlive each use of the
// context, and the geometry has to be copied again when they move.
void CopyChartGeometry(CLineContext& c, int pane, STKPTR instrument, const std::uint32_t* barTimes, int barTimeCount,
                       const KLineBar* bars, int barCount, int firstVisible, int visibleCount, const RECT& plot,
                       double scaleLow, double scaleHigh, double barWidth, double gap, double priceDivisor,
                       int decimals) {
  c.pane = pane;
  c.instrument = instrument;
  c.barTimes = barTimes;
  c.barTimeCount = barTimeCount;
  c.bars = bars;
  c.barCount = barCount;
  c.firstVisible = firstVisible;
  c.visibleCount = visibleCount;
  c.plot = plot;
  c.scaleLow = scaleLow;
  c.scaleHigh = scaleHigh;
  c.barWidth = barWidth;
  c.gap = gap;
  c.priceDivisor = priceDivisor;
  c.decimals = decimals;
}

int SlotX(const CLineContext& c, int slot) {
  // The middle of the bar, after its leading gap. With left 50, bar width 6, gap 2 and
  // firstVisible 10, slot 12 gives 50 + (16 + 5) = 71. Slots outside the visible range give
  // columns outside the plot.
  return c.plot.left + static_cast<int>((c.barWidth + c.gap) * (slot - c.firstVisible) + (c.barWidth * 0.5 + c.gap));
}

int PriceY(const CLineContext& c, double price) {
  // A far price (a damaged record) or a degenerate range lands far off the
  // plot, never past what a pixel row can hold.
  constexpr double kFarRows = 1 << 20;
  double rows = Scale(c) * (price - c.scaleLow) + 0.5;
  // NaN must go before the clamp, which would pass it through, and converting it to int is
  // undefined.
  if (std::isnan(rows)) rows = 0;
  rows = std::clamp(rows, -kFarRows, kFarRows);
  return c.plot.bottom - static_cast<int>(rows);
}

int SlotAtX(const CLineContext& c, int x) {
  const double pitch = c.barWidth + c.gap;
  // Counts from the first visible slot, whereas SlotX takes an absolute slot; add firstVisible
  // before passing this result to it.
  return pitch > 0 ? static_cast<int>((x - c.plot.left) / pitch) : 0;
}

bool LineToScreen(LinePoint& p, const CLineContext& c) {
  if (c.barTimeCount <= 0 || c.barTimes == nullptr) {
    p.x = p.y = -1;
    return false;
  }
  const auto count = static_cast<std::uint32_t>(c.barTimeCount);
  int slot = static_cast<int>(LowerBoundTime(c.barTimes, count, p.time));
  // Before the first bar: one slot to its left (the rule above gives 0 for it).
  if (slot == 0 && p.time < c.barTimes[0]) slot = -1;
  p.x = SlotX(c, slot);
  p.y = PriceY(c, p.price);
  return true;
}

bool LineFromScreen(LinePoint& p, const CLineContext& c, bool snap) {
  int slot = 0;
  // SlotForColumn may clear the local snap flag, so a column outside the bars takes its price from
  // the row. The point's pixels stay as clicked until LineToScreen realigns them.
  if (!SlotForColumn(c, p.x, &slot, &snap)) return false;
  p.time = c.barTimes[slot];
  if (!(snap && SnapPrice(c, p.time, p.y, &p.price))) p.price = PriceAtRow(c, p.y);
  return true;
}

bool LineFromScreenRelative(LinePoint& p, const CLineContext& c, const LinePoint& other, bool snap) {
  int slot = 0;
  if (!SlotForColumn(c, p.x, &slot, &snap)) return false;
  p.time = c.barTimes[slot];
  // A snapped extreme takes precedence over keeping the slope.
  if (snap && SnapPrice(c, p.time, p.y, &p.price)) return true;
  double row = p.y;
  if (p.x != other.x) {
    const double xc = SlotX(c, slot) - other.x;
    // The time is tied to the bar's middle, not the clicked column, so the row is read where the
    // line crosses that middle, which keeps the drawn slope. From (100, 200) through (150, 250)
    // with the middle at 154, the row is 50 / 50 * 54 + 200 = 254. Equal columns would divide by
    // zero and keep the clicked row.
    row = static_cast<double>(p.y - other.y) / (p.x - other.x) * xc + other.y;
  }
  p.price = PriceAtRow(c, row);
  return true;
}

COLORREF LineDisplayColour(COLORREF colour, COLORREF background, bool xorPen) {
  const long bg = Luminance(background);
  // A colour too close to the background becomes white or black: RGB(20, 20, 20) on black differs
  // by 20000, under 24000, and turns white.
  if (std::labs(Luminance(colour) - bg) < 24000) colour = bg < 128000 ? RGB(255, 255, 255) : RGB(0, 0, 0);
  // XORing this pen onto the plain background shows the wanted colour, and drawing the same pixels
  // again restores the background.
  return xorPen ? (colour ^ background) & 0xFFFFFF : colour;
}

bool IsNearPoint(int a, int b) { return std::abs(a - b) <= 3; }
bool IsNearPoint(POINT a, POINT b) { return IsNearPoint(a.x, b.x) && IsNearPoint(a.y, b.y); }

std::unique_ptr<TLine> CreateLineByType(int kind) {
  const KindInfo* k = FindKind(kind);
  if (k == nullptr) return nullptr;
  return std::make_unique<TLine>(k->kind, k->anchors, k->derived);
}

const char* LineKindName(int kind) {
  const KindInfo* k = FindKind(kind);
  return k ? k->name : "";
}

TLine::TLine(int k, int anchorsWanted, int derivedWanted)
    : kind(static_cast<std::uint16_t>(k)),
      anchorCount(static_cast<std::uint16_t>(anchorsWanted)),
      derivedCount(static_cast<std::uint16_t>(derivedWanted)) {
  const COLORREF* scheme = Settings().colors;
  colour = (scheme[34] ^ scheme[0]) & 0xFFFFFF;
}

bool TLine::IsOneAnchorKind() const { return anchorCount == 1; }

bool TLine::ShowsHandles() const { return !MovedByView(kind); }

COLORREF TLine::PenColour(bool xorPen) const { return LineDisplayColour(colour, Settings().colors[0], xorPen); }

void TLine::DrawHandle(const LinePoint& p, HDC dc, const RECT& clip) const {
  const int l = p.x - 3, t = p.y - 3, r = p.x + 3, b = p.y + 3;
  // The clip's right and bottom edges are exclusive, as the `- 1` in the limits below also
  // reflects. A handle partly inside still draws the sides that are visible.
  if (r < clip.left || l >= clip.right || b < clip.top || t >= clip.bottom) return;
  HPEN pen = CreatePen(PS_SOLID, 1, PenColour(true));
  HGDIOBJ old = SelectObject(dc, pen);
  const int old2 = SetROP2(dc, R2_XORPEN);
  const int top = std::max<int>(t, clip.top), bottom = std::min<int>(b, clip.bottom - 1);
  const int left = std::max<int>(l, clip.left), right = std::min<int>(r, clip.right - 1);
  // Each side one pixel longer than it is, as LineTo leaves out its last pixel.
  if (l >= clip.left) Segment(dc, l, top, l, bottom + 1);
  // The sides share corners, and a pixel drawn twice under XOR would vanish. Each side therefore
  // leaves out a corner that a neighbouring side already covers, but keeps it when that neighbour
  // is clipped away.
  if (b < clip.bottom) Segment(dc, left + (l >= clip.left ? 1 : 0), b, right + 1, b);
  if (r < clip.right) Segment(dc, r, top, r, bottom + (b < clip.bottom ? 0 : 1));
  if (t >= clip.top) Segment(dc, left + (l >= clip.left ? 1 : 0), t, right + (r < clip.right ? 0 : 1), t);
  SetROP2(dc, old2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

namespace {
void XorSegment(const TLine& line, const LinePoint& a, const LinePoint& b, HDC dc, bool handles, int style) {
  HPEN pen = CreatePen(style, 1, line.PenColour(true));
  HGDIOBJ old = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, R2_XORPEN);
  Segment(dc, a.x, a.y, b.x, b.y);
  SetROP2(dc, oldRop);
  // The pen must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
  if (handles) {
    line.DrawHandle(a, dc, line.context.plot);
    line.DrawHandle(b, dc, line.context.plot);
  }
}
}  // namespace

void TLine::DrawSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles) const {
  XorSegment(*this, a, b, dc, handles, PS_SOLID);
}

void TLine::DrawDottedSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles) const {
  XorSegment(*this, a, b, dc, handles, PS_DOT);
}

void TLine::Draw(HDC dc, bool handles) {
  if (dc == nullptr) return;
  const int oldRop = SetROP2(dc, R2_XORPEN);
  if (state == 0) {
    // While anchors are being placed, a two-anchor object of whatever kind shows as a plain
    // segment; a one-anchor object shows nothing yet.
    if (anchorCount > 1) DrawSegment(anchors[0], anchors[1], dc, handles);
  } else {
    PaintKind(dc);
    if (handles && ShowsHandles())
      for (int i = 0; i < anchorCount; ++i) DrawHandle(anchors[i], dc, context.plot);
  }
  SetROP2(dc, oldRop);
}

void TLine::LayoutAndDraw(HDC dc, bool handles) {
  if (context.barTimeCount <= 0) return;
  // Pixels are rebuilt from the stored time and price, so the object follows its bars after
  // scrolling or zooming. When Layout refuses, nothing is drawn.
  for (int i = 0; i < anchorCount; ++i) LineToScreen(anchors[i], context);
  if (!Layout(true)) return;
  Draw(dc, handles);
}

bool TLine::Recompute() {
  LinePoint& p = anchors[currentPart < anchorCount ? currentPart : 0];
  if (state == 0) {
    // Clearing the following state tells the next OnMouseMove that there is no earlier figure to
    // redraw before it moves the point.
    p.state = kPointUnset;
  } else if (state == 2) {
    LineToScreen(p, context);
  }
  return true;
}

bool TLine::ClampToPlot(POINT& p, bool clamp) const {
  const RECT& r = context.plot;
  // The right limit is the middle of the last visible slot, not the plot's edge. The result
  // reports whether the point was outside even when it has been clamped.
  const int lastX = SlotX(context, context.firstVisible + context.visibleCount - 1);
  bool outside = false;
  if (p.x < r.left) {
    outside = true;
    if (clamp) p.x = r.left;
  } else if (p.x > lastX) {
    outside = true;
    if (clamp) p.x = lastX;
  }
  if (p.y < r.top) {
    outside = true;
    if (clamp) p.y = r.top;
  } else if (p.y > r.bottom) {
    outside = true;
    if (clamp) p.y = r.bottom;
  }
  return outside;
}

// Returns -1 for a miss, an anchor index, or kLineBody. Anchors are tested before the body, so
// pressing an end of a line grabs that end instead of the whole line. Text and arrow kinds report
// their whole box as part 0.
int TLine::HitTest(int px, int py) const {
  if (state == 0) return -1;
  if (MovedByView(kind)) return HitBox(px, py) ? 0 : -1;
  for (int i = 0; i < anchorCount; ++i)
    if (IsNearPoint(POINT{px, py}, POINT{anchors[i].x, anchors[i].y})) return i;
  const bool fan = kind == kLineGannFan || kind == kLineSpeedResistance || kind == kLineRegressionZone ||
                   kind == kLineRegressionChannel;
  // With the second anchor left of the first, these kinds can be grabbed only by their anchors,
  // which were tested above.
  if (fan && anchors[1].x < anchors[0].x) return -1;
  return HitBody(px, py) ? kLineBody : -1;
}

void TLine::PlaceAnchor(int index, int x, int y) {
  LinePoint& p = anchors[index];
  p.x = x;
  p.y = y;
  const bool snap = LineSnap();
  // Only the last anchor has an earlier one to define a slope with.
  if (index == anchorCount - 1 && index > 0 && FollowsOtherAnchor(kind)) {
    LineFromScreenRelative(p, context, anchors[index - 1], snap);
  } else {
    LineFromScreen(p, context, snap);
  }
  // Converting back moves the pixels onto the bar's middle and the snapped price, so what is drawn
  // matches what is stored.
  LineToScreen(p, context);
  p.state = kPointFixed;
}

// Runs the object through its states: 0 while anchors are placed, 1 when placed, 2 while moved. A
// press in state 1 picks up the part in currentPart, and the next press drops it. The result is
// false only when a text object ends up without text.
bool TLine::OnMouseDown(int x, int y, HDC dc) {
  if (context.barTimeCount <= 0) return true;
  if (state == 0) {
    // Has to run before PlaceAnchor changes the pixels, since an XOR figure can be removed only by
    // drawing it again at the same place. Before the first anchor there is no figure.
    if (currentPart > 0) Redraw(dc, false);
    PlaceAnchor(currentPart, x, y);
    ++currentPart;
    if (currentPart < anchorCount) return true;
    // After the swap, anchors[0] is the point placed last.
    if (kind == kLineGolden) std::swap(anchors[0], anchors[1]);
    if (kind == kLineText) {
      const LineTextPrompt& prompt = TextPrompt();
      // A missing prompt, a cancelled one and an empty text all refuse the object. The terminators
      // are forced afterwards because the prompt fills the buffers.
      if (!prompt || !prompt(*this) || text[0] == '\0') return false;
      text[sizeof text - 1] = '\0';
      fontName[sizeof fontName - 1] = '\0';
      MeasureText();
    }
    FinishPlacing(dc);
    currentPart = 0;
    return true;
  }
  if (state == 1) {
    if (currentPart < kLineBody) {
      // The drop moves these kinds with MoveBy, which measures from reference, so it is needed
      // even though dragMode is 1.
      if (MovedByView(kind)) reference = POINT{x, y};
      anchors[currentPart < anchorCount ? currentPart : 0].state = kPointFollowing;
      dragMode = 1;
    } else {
      reference = POINT{x, y};
      dragMode = 2;
    }
    // The order matters: the first Redraw matches how the object was last shown, with handles if
    // highlighted; the second runs in state 2 and leaves the handles off during the move.
    Redraw(dc, highlighted != 0);
    state = 2;
    Redraw(dc, false);
    return true;
  }
  // Dropping a moved object.
  Redraw(dc, false);
  const bool snap = LineSnap();
  if (dragMode == 2 || MovedByView(kind)) {
    // Takes the last step to the drop point. Each anchor is then tied to its own nearest slot and
    // may snap on its own, so the shape can change slightly.
    MoveBy(x, y);
    for (int i = 0; i < anchorCount; ++i) {
      LineFromScreen(anchors[i], context, snap);
      LineToScreen(anchors[i], context);
      anchors[i].state = kPointFixed;
    }
  } else {
    const int index = currentPart < anchorCount ? currentPart : 0;
    LinePoint& p = anchors[index];
    p.x = x;
    p.y = y;
    if (FollowsOtherAnchor(kind) && anchorCount == 2) {
      // 1 - index is the opposite end, so dragging either end keeps the slope toward the one that
      // stays.
      LineFromScreenRelative(p, context, anchors[1 - index], snap);
    } else {
      LineFromScreen(p, context, snap);
    }
    LineToScreen(p, context);
    p.state = kPointFixed;
  }
  FinishPlacing(dc);
  currentPart = 0;
  dragMode = 0;
  return true;
}

void TLine::OnMouseMove(int x, int y, HDC dc) {
  if (state == 2 && dragMode == 2) {
    Redraw(dc, false);
    MoveBy(x, y);
  } else if (state == 0 || (state == 2 && dragMode == 1)) {
    const int index = currentPart < anchorCount ? currentPart : 0;
    LinePoint& p = anchors[index];
    // The first move of a newly placed point has no figure behind it. A picked-up anchor was
    // already marked as following on the press, so its old figure is handled here.
    if (p.state == kPointFollowing) Redraw(dc, false);
    p.x = x;
    p.y = y;
    p.state = kPointFollowing;
  } else {
    // A placed object that is not being moved ignores the mouse.
    return;
  }
  switch (kind) {
    case kLineExtended:
    case kLineSegment:
      derived[0] = anchors[0];
      derived[1] = anchors[1];
      break;
    case kLineRectangle:
    case kLineGannFan:
    case kLineSpeedResistance:
      Layout(false);
      break;
    case kLineParallel:
    case kLineRegressionZone:
    case kLineRegressionChannel:
      // During placing, dragMode is 0 and Draw uses only the two anchors, so the derived points
      // are not needed until an existing object is dragged.
      if (dragMode != 0) Layout(false);
      break;
    default:
      break;
  }
  Draw(dc, false);
}

void TLine::MoveBy(int x, int y) {
  const int dx = x - reference.x, dy = y - reference.y;
  for (int i = 0; i < anchorCount; ++i) {
    anchors[i].x += dx;
    anchors[i].y += dy;
  }
  // Advancing the reference makes each call a step from the last one: a press at 100 followed by
  // moves to 105 and 112 shifts by 5, then 7, for 12 in all.
  reference = POINT{x, y};
}

void TLine::FinishPlacing(HDC dc) {
  // Layout comes before state 1 because from then on Draw goes through PaintKind instead of the
  // plain placing segment.
  Layout(false);
  state = 1;
  if (highlighted) Draw(dc, true);
}
