/*
 * Turns a day's deals into pixel geometry: a price pane with grid, price points and running
 * average, and a volume pane with bars and, on futures and spot markets, open interest. SetLayout
 * and LoadTicks supply the rectangle and the deals. Layout then clears the old geometry, splits
 * the panes, picks a window of consecutive deals and builds grids before curves, because heights
 * are read off the grid lines. Curve entry j belongs to deal first_ + j. The cursor methods search
 * the finished price curve and return pointers into the caller's deal array, which must stay alive
 * meanwhile.
 */
#include "charts/TickChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/GridMath.h"
#include "charts/TickData.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"

using charts::Trunc64;
using charts::TruncInt;

namespace {
constexpr int kMinCurvePoints = 120;
bool UsesInterest(int marketType) { return marketType == kMarketFutures || marketType == kMarketSpot; }
}  // namespace

// Levels 0 and 1 squeeze several deals into one pixel column; from level 2 on the width is level -
// 1, so level 5 gives 4 pixels per deal.
float _Tick::ZoomOfLevel(int level) {
  if (level <= 0) return 0.25f;
  if (level == 1) return 0.5f;
  return static_cast<float>(level - 1);
}

_Tick::_Tick() { Zoom = ZoomOfLevel(mkt::ProfileInt(UserFile("clrfont.INI"), "Parameter", "TickZoomLevel", 5)); }

void _Tick::SetLayout(const RECT& r, int leftMargin, int rightMargin, int titleHeight, int axisHeight) {
  Bounds = r;
  LeftMargin = leftMargin;
  RightMargin = rightMargin;
  TitleHeight = titleHeight;
  AxisHeight = axisHeight;
}

// Keeps the pointer and copies nothing. A null array or a count of zero or less leaves TickCount
// at 0, which the later steps treat as an empty chart. An instrument without a name record gets 0
// decimals and divisor 0.
bool _Tick::LoadTicks(const STKTICK* deals, int count, const ChartViewAttr& attr) {
  const STKNAME* n = charts::NameOf(attr.instrument);
  Decimals = n ? n->decimals : 0;
  PriceDivisor = n ? static_cast<int>(n->priceDivisor) : 0;
  SessionPoints = charts::SessionMinutesOf(attr.instrument) + 1;
  Ticks = deals;
  TickCount = deals && count > 0 ? count : 0;
  return true;
}

void _Tick::GetPlotRect(RECT* r) const {
  *r = {Bounds.left + LeftMargin, Bounds.top + 2 * TitleHeight, Bounds.right - RightMargin, Bounds.bottom - AxisHeight};
}

// Starts one title row below the chart's top, where GetPlotRect starts two rows below, and spans
// both panes down to the axis strip.
void _Tick::GetPlotBounds(int* left, int* right, int* top, int* bottom) const {
  *left = Bounds.left + LeftMargin;
  *right = Bounds.right - RightMargin;
  *top = Bounds.top + TitleHeight;
  *bottom = Bounds.bottom - AxisHeight;
}

void _Tick::GetVolumeRect(RECT* r) const {
  *r = {VolumePane.left + LeftMargin, VolumePane.top, VolumePane.right - RightMargin, VolumePane.bottom - AxisHeight};
}

void _Tick::GetAxisRect(RECT* r) const {
  *r = {VolumePane.left, VolumePane.bottom - AxisHeight, VolumePane.right, VolumePane.bottom};
}

void _Tick::GetVolumePlotSpan(int* top, int* bottom) const {
  *top = VolumePane.top + TitleHeight;
  *bottom = VolumePane.bottom - AxisHeight;
}

// Sized for the whole day, not for the window, so scrolling needs no new memory. A third is added
// for deals still to come, with a floor of 120 points: 1000 deals ask for 1330, 50 deals for 120.
// The product is formed in 64 bits because TickCount * 133 leaves the int range beyond about 16
// million deals.
bool _Tick::EnsureCurve(charts::MemArray<CurvePoint>& curve) {
  if (curve && curve.Capacity() >= TickCount) return true;
  const int wanted = std::max(kMinCurvePoints, static_cast<int>(static_cast<std::int64_t>(TickCount) * 133 / 100));
  if (curve.Ensure(std::max(wanted, TickCount))) return true;
  charts::ShowChartError(charts::kNoMemoryText);
  return false;
}

// Copies the amounts and closes gaps from the later neighbour: 0, 120, 0, 130 becomes 120, 120,
// 130, 130. A gap at the very end has no later value and stays.
bool _Tick::FillInterest() {
  if (!(interest_ && interest_.Capacity() >= TickCount)) {
    const int wanted = std::max(kMinCurvePoints, static_cast<int>(static_cast<std::int64_t>(TickCount) * 133 / 100));
    if (!interest_.Ensure(std::max(wanted, TickCount))) {
      charts::ShowChartError(charts::kNoMemoryText);
      return false;
    }
  }
  for (int i = 0; i < TickCount; ++i) interest_[i] = Ticks[i].amount;
  // Running backwards lets a run of gaps fill in one pass, as the neighbour has been filled
  // already.
  for (int i = TickCount - 2; i >= 0; --i) {
    if (interest_[i] <= 0) interest_[i] = interest_[i + 1];
  }
  return true;
}

// Takes a deal index, not a curve index. The extra pixel keeps the first point off the left frame
// line. At zoom 0.25 four neighbouring deals share one x.
int _Tick::PointX(int j) const {
  return TruncInt((j - first_) * static_cast<double>(Zoom)) + LeftMargin + PricePane.left + 1;
}

// Depends on the final pane rectangles, so LayoutPanes calls it again after moving them. T is the
// title height in force, which may have been dropped to 0.
void _Tick::PlaceAnchors(int T) {
  TitleAnchor = {Bounds.left + 2, Bounds.top + 3};
  PriceLegendAnchor = {PricePane.left + LeftMargin + 3, PricePane.top + T + 4};
  VolumeLegendAnchor = {VolumePane.left + LeftMargin + 3, VolumePane.top + 4};
  TopLine[0] = PricePane.left;
  TopLine[1] = TopLine[3] = PricePane.top + T;
  TopLine[2] = PricePane.right;
}

// Counts and grids are emptied first, so an early return leaves no grid of the previous layout.
// The order below matters: the unit and page size come before the window, and the window's price
// range before the panes.
void _Tick::Layout(const ChartViewAttr& attr) {
  std::memset(PriceGrid, 0, sizeof PriceGrid);
  std::memset(VolumeGrid, 0, sizeof VolumeGrid);
  std::memset(ReferenceLine, 0, sizeof ReferenceLine);
  priceCurve_.Zero();
  averageCurve_.Zero();
  volumeCurve_.Zero();
  interestCurve_.Zero();
  interestShown_ = false;
  HighPrice = LowPrice = 0;
  MaxVolume = MaxOpenInterest = MinOpenInterest = 0;
  PriceGridCount = VisibleCount = VolumeGridCount = 0;
  unit_ = GetPriceUnit(attr);
  if (TickCount > 0 && !Ticks) TickCount = 0;

  const int T = TitleHeight, B = AxisHeight;
  PricePane = Bounds;
  // Two title rows and the axis strip are set aside before the ratio applies. With height 400,
  // rows and strip of 20 and ratio 0.5, the price pane gets 340 * 0.5 + 40 = 210 pixels and the
  // volume pane 190.
  PricePane.bottom = Bounds.top + TruncInt((RectHeight(Bounds) - 2 * T - B) * static_cast<double>(PaneRatio) + 2 * T);
  VolumePane = {Bounds.left, PricePane.bottom, Bounds.right, Bounds.bottom};
  SeparatorY = PricePane.bottom;
  // Above 0.9 the volume pane shrinks to the axis strip, so LayoutVolumePane finds no plot height
  // and returns at once. The separator is parked above a chart that starts at y 0.
  if (PaneRatio > 0.9f) {
    PricePane.bottom = VolumePane.top = Bounds.bottom - B;
    SeparatorY = -10;
  }
  PlaceAnchors(T);

  const int plotWidth = std::max(0, RectWidth(PricePane) - LeftMargin - RightMargin);
  TicksPerPage = Zoom != 0 ? TruncInt(plotWidth / static_cast<double>(Zoom)) : 50;
  const int b = TruncInt(0.9 * TicksPerPage);
  // Scrolling to the end resumes following. ChooseWindow cuts a window near the newest deal to 90
  // per cent of a page, so with 200 deals per page a previous window of 179 to 181 deals is
  // recognised here and FirstVisible goes back to -1.
  if (FirstVisible >= 0) {
    const int shown = EndVisible - FirstVisible;
    if (shown >= b - 1 && shown <= b + 1) FirstVisible = -1;
  }
  // If a scrolled window has a page or less of deals from its start, AtNewest keeps its former
  // value.
  if (FirstVisible < 0) {
    AtNewest = 1;
  } else if (TickCount - FirstVisible > TicksPerPage) {
    AtNewest = 0;
  }
  // Has to precede ChooseWindow, which takes the interest range from interest_.
  if (!FillInterest()) return;
  ChooseWindow(unit_);
  LayoutPanes(attr);
}

// Sets [first_, end_) and the value ranges over it. When following with 1000 deals and 200 per
// page, the window is 820 to 1000, which leaves the right tenth of the page empty. A scrolled
// window starting at 900 would hold 100 deals, fewer than 180, so its start is pulled back to 820.
void _Tick::ChooseWindow(int unit) {
  const double c = 0.9 * TicksPerPage;
  int first, end;
  if (FirstVisible < 0) {
    first = std::max(0, TruncInt(TickCount - c));
    end = TickCount;
  } else {
    first = std::min(FirstVisible, TickCount);
    end = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(first) + TicksPerPage, TickCount));
    if (c > end - first) first = std::max(0, TruncInt(end - c));
    // Writes the corrected start back, so the next scroll step begins at the window really shown.
    FirstVisible = first;
  }
  EndVisible = end;
  first_ = first;
  end_ = end;
  if (first < end) {
    std::uint32_t low = UINT32_MAX, high = 0;
    for (int j = first; j < end; ++j) {
      low = std::min(low, Ticks[j].price);
      high = std::max(high, Ticks[j].price);
    }
    // Prices are unsigned 32-bit while the range fields are signed, hence the cap before the cast.
    LowPrice = static_cast<std::int32_t>(std::min<std::uint32_t>(low, INT32_MAX));
    HighPrice = static_cast<std::int32_t>(std::min<std::uint32_t>(high, INT32_MAX));
  }
  if (ShowAverage) {
    double sum = 0, weights = 0;
    // The average covers the day from deal 0, so the sums start there even though the range is
    // widened by in-window values alone. Deals with almost no volume weigh 1, which keeps the
    // divisor above zero. LayoutPricePane repeats this weighting; if the two differed, the line
    // could leave the grid and be flattened at its edge.
    for (int j = 0; j < end; ++j) {
      const double w = Ticks[j].volume < 0.001f ? 1.0 : Ticks[j].volume;
      sum += Ticks[j].price * w;
      weights += w;
      if (j < first) continue;
      const double average = sum / weights;
      if (average < LowPrice) LowPrice = TruncInt(average) - unit;
      if (average > HighPrice) HighPrice = TruncInt(average) + unit;
    }
  }
  if (first < end) {
    MinOpenInterest = MaxOpenInterest = interest_[first];
    for (int j = first; j < end; ++j) {
      MinOpenInterest = std::min(MinOpenInterest, interest_[j]);
      MaxOpenInterest = std::max(MaxOpenInterest, interest_[j]);
      MaxVolume = std::max(MaxVolume, Ticks[j].volume);
    }
  }
}

// With enough room both panes are laid out as they stand. Otherwise the cramped pane is given a
// minimum height at the other's expense, title row or axis strip is dropped where it no longer
// fits, and the anchors are placed anew. A failed price pane stops the volume pane, which would
// have no valid base.
void _Tick::LayoutPanes(const ChartViewAttr& attr) {
  const int T0 = TitleHeight, B0 = AxisHeight;
  const bool priceSmall = RectHeight(PricePane) <= 2 * T0 + 1;
  if (PaneRatio > 0.9f || !(priceSmall || RectHeight(VolumePane) <= T0 + B0 + 1)) {
    if (LayoutPricePane(attr, T0, B0)) LayoutVolumePane(attr, T0, B0);
    return;
  }
  int T = T0, B = B0;
  if (!priceSmall) {
    VolumePane = {Bounds.left, 0, Bounds.right, Bounds.bottom};
    // With title and axis heights of 20, a price pane above 81 pixels gives the volume pane 61; a
    // lower one gives it 41, and the axis strip is dropped.
    if (RectHeight(PricePane) > 4 * T0 + 1) {
      VolumePane.top = Bounds.bottom - (B0 + 2 * T0 + 1);
    } else {
      VolumePane.top = Bounds.bottom - (T0 + B0 + 1);
      B = 0;
    }
    PricePane.bottom = VolumePane.top;
    if (RectHeight(PricePane) <= 2 * T0 + 1) T = 0;
    if (!LayoutPricePane(attr, T, B)) return;
    if (RectHeight(VolumePane) <= T0 + B0 + 1) T = 0;
    LayoutVolumePane(attr, T, B);
    if (RectHeight(PricePane) > 2 * T0 + 1) T = T0;
  } else {
    // The chart rectangle starts at Bounds.top (y 0 for every caller).
    PricePane.bottom = Bounds.top + (3 * T0 + B0 + 1 < RectHeight(VolumePane) ? 3 * T0 + 1 : 2 * T0 + 1);
    // With the same heights the price pane has just been set to 61 pixels if the volume pane was
    // taller than 81, else to 41. The volume pane takes the rest.
    VolumePane.top = PricePane.bottom;
    if (RectHeight(PricePane) <= 2 * T0 + 1) T = 0;
    if (RectHeight(VolumePane) <= T0 + B0 + 1) B = 0;
    if (!LayoutPricePane(attr, T, B)) return;
    if (RectHeight(VolumePane) > T0 + B0 + 1) T = T0;
    LayoutVolumePane(attr, T, B);
  }
  PlaceAnchors(T);
  if (RectHeight(PricePane) <= 2 * T0 + 1) {
    TitleAnchor = PriceLegendAnchor = {kHiddenAnchor, kHiddenAnchor};
  }
  if (RectHeight(VolumePane) <= T0 + B0 + 1) VolumeLegendAnchor = {kHiddenAnchor, kHiddenAnchor};
}

// Chooses a range that divides into whole price units, writes the grid lines, then places the
// price and average points on them. Returns false if a curve buffer cannot be had.
bool _Tick::LayoutPricePane(const ChartViewAttr& attr, int T, int B) {
  const std::int64_t unit = unit_;
  const std::int64_t divisor = charts::DivisorOf(attr.instrument);
  const STKREAL* quote = charts::QuoteOf(attr.instrument);
  std::int64_t ref = quote ? quote->prevSettle : 0;
  VisibleCount = end_ - first_;
  // Signed 64-bit: two divisors below a small reference is below zero.
  std::int64_t high = HighPrice, low = LowPrice;
  // Both zero means the window holds no price, so the range becomes two divisors either side of
  // the previous settlement.
  if (high == 0 && low == 0) {
    high = ref + 2 * divisor;
    low = std::max<std::int64_t>(0, ref - 2 * divisor);
  }
  if (ref < 1) {
    if (high == 0 || low == 0) {
      high = 2 * divisor;
      low = 0;
      ref = divisor;
    } else {
      ref = (high + low) / 2;
    }
  }
  reference_ = static_cast<std::uint32_t>(std::min<std::int64_t>(ref, UINT32_MAX));

  const int H = std::max(0, RectHeight(PricePane) - 2 * T);
  int n = std::max(2, 2 * (H / 60)) + 1;
  std::int64_t top = high / unit, bottom = low / unit;
  if (top == bottom) {
    ++top;
    --bottom;
  }
  while ((top - bottom) * 1.2 <= n && n > 0) n = n * 5 / 6;
  if (top - bottom < n) {
    top += n - (top - bottom) / 2;
    bottom -= n - (top - bottom) / 2;
  }
  const std::int64_t r = top - bottom;
  // Leaves 4, 5 or 6 intervals. A range of 4 or 5 units below n gets one interval per unit. A
  // range under 4 is widened to n with the odd unit going below: range 1 and n 4 add one unit
  // above and two below.
  n = std::clamp(n, 4, 6);
  int intervals = n;
  if (r < n && r >= 4) {
    intervals = static_cast<int>(r);
  } else if (r < 4) {
    const std::int64_t widen = n - r;
    top += widen / 2;
    bottom -= widen / 2 + widen % 2;
  }
  std::int64_t m = (top - bottom) % intervals;
  if (m < intervals / 2.0 && intervals > 4) {
    intervals = 4;
    m = (top - bottom) % 4;
  }
  // Makes the range a multiple of the interval count. For 1000 to 1023 units and 6 intervals m is
  // 5; lowering the top to 1018 would cut off the high, so it rises to 1024 and each interval
  // spans 4 units.
  if (m != 0) top = top - m < high / unit ? top + intervals - m : top - m;
  HighPrice = static_cast<std::int32_t>(std::clamp<std::int64_t>(top * unit, INT32_MIN, INT32_MAX));
  LowPrice = static_cast<std::int32_t>(std::clamp<std::int64_t>(bottom * unit, INT32_MIN, INT32_MAX));
  PriceGridCount = intervals + 1;
  const std::int64_t refUnits = ref / unit;
  for (int i = 0; i <= intervals; ++i) {
    PriceGridLine& line = PriceGrid[i];
    line.x1 = PricePane.left + LeftMargin;
    line.x2 = PricePane.right - RightMargin;
    line.y1 = line.y2 = H * i / intervals + PricePane.top + 2 * T;
    const double value = static_cast<double>(Trunc64(
        (HighPrice - static_cast<double>(static_cast<std::int64_t>(HighPrice) - LowPrice) * i / intervals) / unit));
    line.value = static_cast<float>(value);
    line.kind = value < refUnits ? 3 : 1;
    line.percent = ref ? static_cast<float>(unit * (value - refUnits) * 100 / ref) : 0.0f;
  }
  charts::SetGridVisibility(PriceGrid, PriceGridCount);
  // Interpolates the reference inside the interval that holds it. Between 1024 at y 100 and 1020
  // at y 150, a reference of 1023 gives y 113. Outside the grid the line keeps the zeros set by
  // Layout.
  for (int k = 0; k + 1 < PriceGridCount; ++k) {
    const double a = PriceGrid[k].value, b = PriceGrid[k + 1].value;
    if (a >= refUnits && refUnits >= b) {
      const int span = PriceGrid[k + 1].y1 - PriceGrid[k].y1;
      const int y = PriceGrid[k + 1].y1 - (a == b ? 0 : TruncInt(span * (refUnits - b) / (a - b)));
      ReferenceLine[0] = PriceGrid[k].x1;
      ReferenceLine[2] = PriceGrid[k].x2;
      ReferenceLine[1] = ReferenceLine[3] = y;
      break;
    }
  }

  if (!EnsureCurve(priceCurve_)) return false;
  for (int j = first_; j < end_; ++j) {
    CurvePoint& p = priceCurve_[j - first_];
    const std::int64_t units = Ticks[j].price / unit;
    p.x = PointX(j);
    p.y = PriceToY(static_cast<double>(units));
    p.value = static_cast<float>(units);
    p.price = Ticks[j].price;
    p.volume = Ticks[j].volume;
  }
  if (!EnsureCurve(averageCurve_)) return false;
  double sum = 0, weights = 0;
  bool traded = false;
  // Looks at the whole day, so a window of deals without volume still shows the average.
  for (int j = 0; j < TickCount; ++j) traded = traded || Ticks[j].volume >= 0.001f;
  for (int j = 0; j < end_; ++j) {
    const double w = Ticks[j].volume < 0.001f ? 1.0 : Ticks[j].volume;
    sum += Ticks[j].price * w;
    weights += w;
    if (j < first_) continue;
    CurvePoint& a = averageCurve_[j - first_];
    const double value = weights < 0.001 ? sum : sum / weights;
    a.x = PointX(j);
    a.y = PriceToY(value / unit);
    // Stored as a raw price, unlike the price points, whose value is in price units.
    a.value = static_cast<float>(value);
  }
  // A day without a deal of any volume has no average line.
  averageAbsent_ = !traded;
  return true;
}

// Rounds the volume and interest maxima up before drawing the lines, so the grid steps are even.
// With 4 intervals a maximum of 10 becomes 12, in steps of 3.
void _Tick::LayoutVolumePane(const ChartViewAttr& attr, int T, int B) {
  const int L = RectHeight(VolumePane) - T - B;
  if (L <= 0) return;
  const int I = charts::GridIntervals(L);
  VolumeGridCount = I + 1;
  if (MaxVolume < I) MaxVolume = static_cast<float>(I);
  const std::int64_t rest = Trunc64(MaxVolume) % I;
  if (rest) MaxVolume += static_cast<float>(I - rest);
  const float step = MaxVolume / I;
  const int half = std::max(1, I / 2);
  // A range that is too narrow is widened by at least 1, so the division in the interest curve has
  // a range to work with.
  if (MaxOpenInterest - MinOpenInterest < half) MaxOpenInterest += std::fabs(MaxOpenInterest - half) + 1;
  const std::int64_t spare = Trunc64(MaxOpenInterest - MinOpenInterest) % half;
  if (spare) MaxOpenInterest += static_cast<float>(half - spare);
  const int type = charts::MarketTypeOf(attr.instrument);
  // Number of intervals, counted from the top, that the interest scale spans. With Q 2 and a range
  // of 100 to 200 the first three lines read 200, 150 and 100.
  const int Q = (attr.Property & kPropertyInterestFullPane) ? I : I / 2;
  for (int i = 0; i <= I; ++i) {
    VolumeGridLine& line = VolumeGrid[i];
    line.x1 = VolumePane.left + LeftMargin;
    line.x2 = VolumePane.right - RightMargin;
    if (i == I) {
      line.x1 = VolumePane.left;
      line.x2 = VolumePane.right;
    }
    line.y1 = line.y2 = static_cast<int>(static_cast<std::int64_t>(L) * i / I) + VolumePane.top + T;
    line.percent = static_cast<float>(100 - (100 / I) * i);
    line.value = MaxVolume != 0 ? MaxVolume - step * i : line.percent;
    line.openInterest = 0;
    if (UsesInterest(type) && i <= Q) {
      line.openInterest = (Q - i) * (MaxOpenInterest - MinOpenInterest) / Q + MinOpenInterest;
    }
  }
  charts::SetGridVisibility(VolumeGrid, VolumeGridCount);

  if (!EnsureCurve(volumeCurve_)) return;
  // Leaves two pixels free above the tallest bar. Below 3 pixels of height the bars collapse onto
  // the base.
  const double scale = MaxVolume != 0 && L >= 3 ? (L - 2) / static_cast<double>(MaxVolume) : 0;
  const int base = VolumePane.bottom - B;
  for (int j = first_; j < end_; ++j) {
    CurvePoint& p = volumeCurve_[j - first_];
    p.x = PointX(j);
    p.y = TruncInt(base - Ticks[j].volume * scale);
    p.price = Ticks[j].direction;
  }
  // Other markets stop here with interestShown_ still false, which makes GetOpenInterestCurve
  // return null.
  if (!UsesInterest(type)) return;
  if (!EnsureCurve(interestCurve_)) return;
  interestShown_ = true;
  const bool ranged = MaxOpenInterest != MinOpenInterest;
  for (int j = first_; j < end_; ++j) {
    CurvePoint& p = interestCurve_[j - first_];
    p.x = PointX(j);
    p.y = base;
    if (!ranged) continue;
    const double v = interest_[j];
    p.y = VolumeGrid[I].y1;
    for (int k = 0; k + 1 < VolumeGridCount; ++k) {
      const double a = VolumeGrid[k].openInterest, lower = VolumeGrid[k + 1].openInterest;
      if (a >= v && v >= lower) {
        const int span = VolumeGrid[k + 1].y1 - VolumeGrid[k].y1;
        p.y = VolumeGrid[k + 1].y1 -
              (a == lower ? 0 : TruncInt(span * static_cast<double>(Trunc64(v - lower)) / (a - lower)));
        break;
      }
    }
  }
}

// Expects price units, not a raw price, and a finished grid. Values on or beyond the outer lines
// are moved 1 pixel inside the top and 2 inside the bottom, so the curve does not merge with the
// frame. Between 1024 at y 100 and 1020 at y 150, the value 1023 gives d 37 and y 112 in an inner
// interval.
int _Tick::PriceToY(double v) const {
  const int count = PriceGridCount;
  if (count < 1) return PricePane.top;
  if (v >= static_cast<double>(HighPrice / unit_)) return PriceGrid[0].y1 + 1;
  if (v <= static_cast<double>(LowPrice / unit_)) return PriceGrid[count - 1].y1 - 2;
  for (int k = 0; k + 1 < count; ++k) {
    const double a = PriceGrid[k].value, b = PriceGrid[k + 1].value;
    if (a >= v && v >= b) {
      const int span = PriceGrid[k + 1].y1 - PriceGrid[k].y1;
      int d = a == b ? 0 : static_cast<int>(span * (v - b) / (a - b));  // within the span: v lies between b and a
      if (k + 2 == count && d == 0) d = 2;
      if (k == 0 && d == span) d -= 2;
      return PriceGrid[k + 1].y1 - d - 1;
    }
  }
  return PriceGrid[count - 1].y1 - 2;
}

// ---- cursor

int _Tick::VisiblePoint(int x) const {
  const CurvePoint* p = priceCurve_.Data();
  if (!p) return -1;
  // An x between two points picks the right one: with points at 101, 105 and 109, x 103 gives 1.
  // Positions left of the first or right of the last point give -1.
  for (int j = 0; j + 1 < VisibleCount; ++j) {
    if (p[j].x == x) return j;
    if (p[j].x < x && x <= p[j + 1].x) return j + 1;
  }
  return -1;
}

// The cursor branch returns the deal's raw price, the grid branch a value in price units.
float _Tick::GetPriceAtY(int y, bool fromCursor) const {
  if (fromCursor) return CursorTick >= 0 && CursorTick < TickCount ? static_cast<float>(Ticks[CursorTick].price) : 0;
  return charts::ValueAtY(PriceGrid, PriceGridCount, y, [](const PriceGridLine& l) { return l.value; });
}

float _Tick::GetVolumeAtY(int y) const {
  return charts::ValueAtY(VolumeGrid, VolumeGridCount, y, [](const VolumeGridLine& l) { return l.value; });
}

// CursorX follows the mouse even on a miss, while CursorTick keeps the last deal that was hit.
const STKTICK* _Tick::SetCursorAtX(int x) {
  CursorX = x;
  const int j = VisiblePoint(x);
  if (j < 0) return nullptr;
  CursorTick = first_ + j;
  return &Ticks[CursorTick];
}

const STKTICK* _Tick::CursorNext(int* x, int* y) {
  if (TickCount <= 0 || VisibleCount <= 0 || !priceCurve_) {
    *x = CursorX;
    *y = CursorY;
    return nullptr;
  }
  // The clamp stops at the last visible deal and also brings a cursor from outside into the
  // window: with deals 820 to 999 shown and the cursor on 500, the step lands on 820.
  const int j = std::clamp(CursorTick - first_ + 1, 0, VisibleCount - 1);
  CursorTick = first_ + j;
  *x = CursorX = priceCurve_[j].x;
  *y = CursorY = priceCurve_[j].y;
  return &Ticks[CursorTick];
}

const STKTICK* _Tick::CursorPrev(int* x, int* y) {
  if (TickCount <= 0 || VisibleCount <= 0 || !priceCurve_) {
    *x = CursorX;
    *y = CursorY;
    return nullptr;
  }
  const int j = std::clamp(CursorTick - first_ - 1, 0, VisibleCount - 1);
  CursorTick = first_ + j;
  *x = CursorX = priceCurve_[j].x;
  *y = CursorY = priceCurve_[j].y;
  return &Ticks[CursorTick];
}

// Returns the raw price cut to an integer, or 0 if x hits no point or the day has no average line.
int _Tick::GetAveragePriceAtX(int x) const {
  const int j = VisiblePoint(x);
  const CurvePoint* a = GetAverageCurve();
  return j < 0 || !a ? 0 : TruncInt(a[j].value);
}
