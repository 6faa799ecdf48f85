// The geometry every indicator drawing operation of a chart pane shares, the
// value range of an indicator over the visible bars, the pane's value axis,
// the hit test of a mouse point against an indicator's outputs, and the
// rectangle and dotted-row helpers. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/painting/Gdi.h"

class CVxIndex;
class CVxIndexDraw;
class EDibBitmap;
struct KLineBar;

// The title band at the top of every pane.
inline constexpr int PaneTitleHeight = 17;

// The y of a point `offset` pixels above the plot's bottom (reversed: below
// the title band).
inline int PaneY(bool reversed, const RECT& pane, int offset) {
  return reversed ? pane.top + PaneTitleHeight + offset : pane.bottom - offset;
}

// The visible part of the chart: one packed time per bar slot of the main
// chart, the first visible slot and how many are visible, and the bars the
// indicator was computed over.
struct PaneWindow {
  std::int32_t firstIndex = -1;
  std::int32_t visibleCount = 0;
  const std::uint32_t* times = nullptr;
  std::uint32_t timesCount = 0;
  const KLineBar* bars = nullptr;
  std::uint32_t barCount = 0;
  // A partial render's first painted slot: the outputs are drawn from here
  // on, while the geometry, the extremes and their labels still count from
  // firstIndex. -1 (or anything before firstIndex) paints every visible slot.
  // Selection markers are spaced from the first painted slot, so a partial
  // render of a selected indicator paints from firstIndex.
  std::int32_t paintFrom = -1;

  std::int32_t PaintStart() const { return paintFrom > firstIndex ? paintFrom : firstIndex; }
  // One past the last visible slot.
  std::int32_t End() const;
  // The indicator's bar at a slot: the bar with the slot's time below
  // `computed`, or -1.
  std::int32_t BarAt(std::int32_t slot, std::uint32_t computed) const;
  // Whether the computed bars and the visible slots overlap at all.
  bool Overlaps(std::uint32_t computed) const;
  // BarAt for the slots from `from` to `to` - 1 at once, by one walk along
  // both sorted lists; out[i] belongs to slot from + i.
  void MapBars(std::int32_t from, std::int32_t to, std::uint32_t computed, std::vector<std::int32_t>& out) const;
};

// The bars of the visible slots, looked up once per pass.
class VisibleBars {
 public:
  VisibleBars(const PaneWindow& w, std::uint32_t computed) : first_(w.firstIndex) {
    w.MapBars(w.firstIndex, w.End(), computed, bars_);
  }
  std::int32_t operator()(std::int32_t slot) const {
    const std::int64_t i = std::int64_t{slot} - first_;
    return i >= 0 && i < static_cast<std::int64_t>(bars_.size()) ? bars_[static_cast<std::size_t>(i)] : -1;
  }

 private:
  std::int32_t first_;
  std::vector<std::int32_t> bars_;
};

// Pixel positions of one pane: slots, values and the plot. Values that are
// not finite give no position; huge ones are clamped far outside the pane so
// that no drawing call sees an overflowing coordinate.
struct PaneGeometry {
  RECT pane{};
  std::int32_t firstIndex = 0;
  double barWidth = 1, gap = 0;
  double low = 0, high = 1;
  double pixelsPerUnit = 0;
  bool reversed = false;

  int PlotHeight() const { return pane.bottom - pane.top - PaneTitleHeight; }
  int PlotTop() const { return pane.top + PaneTitleHeight; }
  int SlotLeft(std::int32_t slot) const;
  int SlotRight(std::int32_t slot) const { return SlotLeft(slot) + static_cast<int>(barWidth); }
  int SlotCentre(std::int32_t slot) const;
  // x of a fractional slot position k (relative to the first visible slot).
  int CentreAt(double k) const;
  // False for a value that is not finite.
  bool Y(double v, int& y) const;
};

// Fills or frames the rectangle given by two corners in any order.
void FillRectNormalized(HDC dc, const RECT& rect, HBRUSH brush);
void FrameRectNormalized(HDC dc, const RECT& rect, HBRUSH brush);
// Writes the pixels of row y at every odd x from x1 to x2 - 1 into the
// picture's bits; pixels outside the picture are skipped.
void DrawDottedRow(EDibBitmap& bitmap, int x1, int x2, int y, COLORREF colour);

// Lowest and highest value of the indicator (and its chain) over the visible
// bars; false (both 0) when nothing is in view.
bool GetIndexValueRange(CVxIndex* indicator, const RECT& pane, const PaneWindow& window, double& low, double& high,
                        bool reversed, bool withChain);

// One label of a value axis.
struct ScaleLabel {
  double value;
  int y;
  std::string text;  // GBK
  bool strong;       // a zero, base or reference line (COLOR29), else a grid row (COLOR12)
};
// The labels and rows of the value axis (axisMode 0 values, 1 percent of
// `base`, 2 logarithmic: none), computed as DrawIndexScale draws them.
std::vector<ScaleLabel> IndexScaleLabels(const CVxIndex* indicator, const RECT& pane, double low, double high,
                                         double base, int axisMode, bool reversed, double factor);
void DrawIndexScale(const CVxIndex* indicator, EDibBitmap& bitmap, const RECT* pane, const RECT* labelRect, double low,
                    double high, double base, int axisMode, bool labelsOnRight, bool reversed, double factor);

bool HitTestIndex(CVxIndex* indicator, POINT point, const RECT& pane, const PaneWindow& window, double barWidth,
                  double gap, double low, double high, bool reversed);

// The price divisor of the indicator's instrument (1 when it has none).
double IndexPriceDivisor(const CVxIndex* indicator);
// An output's colour: through the colour scheme when it names a slot.
COLORREF OutputColour(std::uint32_t flags, COLORREF colour);
// Whether an output is drawn and hit at all: an output whose colour is the
// scheme's background is not.
bool OutputShown(std::uint32_t flags, COLORREF colour, std::uint8_t style);
// Value k (0-3) of a drawing statement at a bar; false when the array is
// missing, too short or the value is not finite.
bool DrawValue(const CVxIndexDraw* draw, int k, std::int32_t bar, double& value);
bool DrawBit(const CVxIndexDraw* draw, std::int32_t bar);
