/*
 * Feeds minute records into per-day objects and turns them into one chart with a shared scale.
 * Layout is the centre: it places the days side by side, merges their extremes, widens them by the
 * quote or day bar, settles reference and grid, rounds the volume scale, and then copies the
 * results into every day before that day lays itself out. The steps pass their results on through
 * MinPrice, MaxPrice and the other scale members, so their order matters. The cursor and hit
 * methods read the rectangles and curves left by the last layout and therefore need one to have
 * run.
 */
#include "charts/MultiTrend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "charts/ChartInstrument.h"
#include "charts/GridMath.h"
#include "charts/HistoryDay.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"

namespace {

// Room reserved up front for the two vectors; more days than this still fit, at the cost of a
// reallocation.
constexpr int kReservedDays = 16;
// The half-line count keeps the price grid inside its 60 lines.
constexpr int kMaxHalfLines = kMaxGridIntervals / 2;

// Brings a signed 64-bit result back into the unsigned price range: a negative value becomes 0 and
// one above UINT32_MAX becomes UINT32_MAX, where a plain cast would wrap.
std::uint32_t ClampPrice(std::int64_t v) {
  return v < 0 ? 0u : v > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<std::uint32_t>(v);
}

// Reads two neighbouring day bars for a date. The callers take the reference price from pair[0]
// and the day's own low and high from pair[1]. False when the instrument has no name record or the
// read returns 0.
bool ReadDayBars(const STKPTR& s, std::uint32_t date, KLineBar pair[2]) {
  const STKNAME* n = charts::NameOf(s);
  if (!n) return false;
  // The zero fill keeps the bytes behind the copied code at zero.
  char code[8] = {};
  std::memcpy(code, n->code, sizeof n->code);
  return TDataIO::ReadDayBarPairOf(s.market, code, date, pair) != 0;
}

}  // namespace

CMultiTrend::CMultiTrend() {
  Days.reserve(kReservedDays);
  DayRects.reserve(kReservedDays);
}

CMultiTrend::~CMultiTrend() = default;

// Returns the last day, creating one when the list is empty. It does not look at IsHistoryDay, so
// callers rule out a history day first. Null, after an error box, when memory runs out.
_TickData* CMultiTrend::LiveDay() {
  if (!Days.empty()) return Days.back().get();
  std::unique_ptr<_TickData> day(new (std::nothrow) _TickData);
  if (!day) {
    charts::ShowChartError(charts::kNoMemoryText);
    return nullptr;
  }
  Days.push_back(std::move(day));
  return Days.back().get();
}

void CMultiTrend::LoadToday(const MinuteRecord* records, int count, const ChartViewAttr& attr) {
  // With a history day in last place there is no live day to fill; the days only take over the
  // instrument and the records are ignored.
  if (!Days.empty() && Days.back()->IsHistoryDay) {
    for (auto& d : Days) d->Instrument = attr.instrument;
    return;
  }
  _TickData* day = LiveDay();
  if (!day) return;
  const STKREAL* quote = charts::QuoteOf(attr.instrument);
  // Without a last price in the quote the records are withheld, so the day is loaded with a null
  // pointer.
  day->LoadDay(quote && quote->last ? records : nullptr, count, attr);
  if (charts::MarketOf(attr.instrument) == nullptr) return;
  day->TradingDate = LatestTradingDate(attr.instrument);
  day->IsHistoryDay = 0;
}

// Loads one comparison instrument into the given slot of the live day. In a history view it only
// notes the instrument in every day and returns false, since no records were loaded.
bool CMultiTrend::LoadOverlay(const MinuteRecord* records, int count, const STKPTR& instrument, int slot) {
  if (slot < 0 || slot >= kOverlaySlots) return false;
  if (!Days.empty() && Days.back()->IsHistoryDay) {
    for (auto& d : Days) {
      d->HasOverlays = 1;
      // The count follows the slot just set, so slots have to be filled in ascending order:
      // setting slot 2 and then slot 0 would leave a count of 1.
      d->OverlayCount = slot + 1;
      d->OverlayInstruments[slot] = instrument;
    }
    return false;
  }
  _TickData* day = LiveDay();
  if (!day) return false;
  const STKREAL* quote = charts::QuoteOf(instrument);
  return day->LoadOverlay(quote && quote->last ? records : nullptr, count, instrument, slot);
}

// Resets the main instrument of each day along with the overlays, so it has to be set again
// afterwards, as LoadToday does.
void CMultiTrend::ClearOverlays() {
  for (auto& d : Days) {
    d->HasOverlays = 0;
    d->OverlayCount = 0;
    for (STKPTR& s : d->OverlayInstruments) s = STKPTR();
    d->Instrument = STKPTR();
  }
}

// Puts the new day in front of the list, so several days have to be added from the newest back to
// the oldest. The day joins the list only once PrepareDay has succeeded; on failure the unique_ptr
// frees it and the list is unchanged.
bool CMultiTrend::AddHistoryDay(const MinuteRecord* records, int count, const ChartViewAttr& attr) {
  std::unique_ptr<_TickData> day(new (std::nothrow) _TickData);
  if (!day || !day->PrepareDay(records, count, attr)) {
    charts::ShowChartNotice("内存不足，无法显示更多数据。");
    return false;
  }
  day->Instrument = attr.instrument;
  day->IsHistoryDay = 1;
  Days.insert(Days.begin(), std::move(day));
  return true;
}

void CMultiTrend::Clear() { Days.clear(); }

void CMultiTrend::RemoveOldestDay() {
  if (!Days.empty()) Days.erase(Days.begin());
}

// Drops everything but the newest day; a list of one day or none is left as it is.
void CMultiTrend::KeepLastDay() {
  if (Days.size() >= 2) Days.erase(Days.begin(), Days.end() - 1);
}

float CMultiTrend::GetPaneRatio() const { return Days.empty() ? 0.7f : Days.front()->PaneRatio; }

int CMultiTrend::GetSeparatorY() const { return Days.empty() ? 0 : Days.front()->SeparatorY; }

void CMultiTrend::GetPlotRect(RECT* r) const {
  *r = {Bounds.left + LeftMargin, Bounds.top + 2 * TitleHeight, Bounds.right - RightMargin, Bounds.bottom - AxisHeight};
}

// ---- common layout

void CMultiTrend::Layout(const ChartViewAttr& attr, int leftMargin, int rightMargin, int titleHeight, int labelWidth,
                         int axisHeight) {
  LeftMargin = leftMargin;
  RightMargin = rightMargin;
  TitleHeight = titleHeight;
  LabelWidth = labelWidth;
  AxisHeight = axisHeight;
  // The scale starts from zero on every layout, because the merge below only widens what it finds
  // and would otherwise keep the extremes of days since removed.
  MinPrice = MaxPrice = 0;
  MaxVolume = MaxOpenInterest = MinOpenInterest = 0;
  PlaceDays();
  MergeDayScales(attr);
  // Has to follow the merge, which supplies the range to widen, and precede ChooseGrid, which
  // makes that range symmetric and rounds it.
  WidenByDayExtremes(attr);
  ChooseGrid(attr);
  ScaleVolume(attr);
  const int n = GetDayCount();
  for (int i = 0; i < n; ++i) {
    _TickData& d = *Days[i];
    // Every day gets the same scale, so a price lies at the same height across the chart and the y
    // queries can ask the first day alone.
    d.TopPrice = MaxPrice;
    d.BottomPrice = MinPrice;
    d.ReferencePrice = ReferencePrice;
    d.MaxVolume = MaxVolume;
    d.MaxOpenInterest = MaxOpenInterest;
    d.MinOpenInterest = MinOpenInterest;
    d.GridStep = gridStep_;
    d.Layout(attr, PaneRatio, halfLines_);
    // Several days: only each day's first and last line mark its borders.
    for (int k = 0; k < d.TimeGridCount; ++k) {
      d.TimeGrid[k].shown = n == 1 || k == 0 || k == d.TimeGridCount - 1 ? 1 : 0;
    }
  }
}

// Divides the width between the margins among the days; the first day also takes the left margin
// and the last the right one. With Bounds from 0 to 1010, margins 60 and 50 and three days, W is
// 900 and the days span 1 to 360, 361 to 660 and 661 to 1010.
void CMultiTrend::PlaceDays() {
  const int n = GetDayCount();
  // A chart narrower than its margins gets empty days, never negative widths.
  const int W = std::max(0, RectWidth(Bounds) - LeftMargin - RightMargin);
  DayRects.clear();
  for (int i = 0; i < n; ++i) {
    _TickData& d = *Days[i];
    RECT r = Bounds;
    int left = 0, right = 0;
    if (n == 1) {
      // DayPosition tells the day where it stands: 1 alone, 2 first, 3 last, 4 in between.
      d.DayPosition = 1;
      left = LeftMargin;
      right = RightMargin;
      r.left = Bounds.left + 1;
    } else if (i == 0) {
      d.DayPosition = 2;
      left = LeftMargin;
      r.left = Bounds.left + 1;
      r.right = Bounds.left + LeftMargin + W / n;
    } else if (i == n - 1) {
      d.DayPosition = 3;
      right = RightMargin;
      // Multiplying before dividing spreads the remainder: a W of 100 over three days gives
      // borders at 33, 66 and 100, with no pixels lost at the end.
      r.left = Bounds.left + LeftMargin + i * W / n + 1;
      r.right = Bounds.left + LeftMargin + RightMargin + (i + 1) * W / n;
    } else {
      d.DayPosition = 4;
      r.left = Bounds.left + LeftMargin + i * W / n + 1;
      r.right = Bounds.left + LeftMargin + (i + 1) * W / n;
    }
    DayRects.push_back(r);
    d.SetMargins(left, right, TitleHeight, LabelWidth, AxisHeight);
    d.SetRect(r);
  }
}

// Finds the common extremes of the days. A zero low, high or open interest counts as no value, so
// an empty day cannot pull a minimum down to 0.
void CMultiTrend::MergeDayScales(const ChartViewAttr& attr) {
  const STKREAL* quote = charts::QuoteOf(attr.instrument);
  bool pricesSeen = false, interestSeen = false;
  for (auto& day : Days) {
    _TickData& d = *day;
    // Comes before the open-interest extremes are read, so that they include the filled-in values.
    d.FillMissingOpenInterest();
    // The leading index's reference as the painter takes it, so that the
    // scale holds the line it draws.
    std::uint32_t lead = quote ? quote->prevClose : 0;
    if (d.IsHistoryDay && d.HistoryReference) lead = d.HistoryReference;
    const std::uint32_t low = d.GetLowestPrice(lead), high = d.GetHighestPrice(lead);
    const float volume = d.GetMaxVolume();
    d.DayMaxOpenInterest = d.GetMaxOpenInterest();
    d.DayMinOpenInterest = d.GetMinOpenInterest();
    if (low && (!pricesSeen || low < MinPrice)) MinPrice = low;
    if (high && (!pricesSeen || high > MaxPrice)) {
      MaxPrice = high;
      pricesSeen = true;
    }
    MaxVolume = std::max(MaxVolume, volume);
    if (d.DayMinOpenInterest != 0 && (!interestSeen || d.DayMinOpenInterest < MinOpenInterest)) {
      MinOpenInterest = d.DayMinOpenInterest;
    }
    if (d.DayMaxOpenInterest != 0 && (!interestSeen || d.DayMaxOpenInterest > MaxOpenInterest)) {
      MaxOpenInterest = d.DayMaxOpenInterest;
      interestSeen = true;
    }
  }
}

void CMultiTrend::WidenByDayExtremes(const ChartViewAttr& attr) {
  if (Days.empty()) return;
  const STKREAL* quote = charts::QuoteOf(attr.instrument);
  // A single history day takes its extremes from its own day bar, since the quote describes the
  // current session.
  if (Days.size() == 1 && Days[0]->IsHistoryDay) {
    KLineBar pair[2] = {};
    if (ReadDayBars(attr.instrument, Days[0]->TradingDate, pair)) {
      if (pair[1].low && (MinPrice == 0 || pair[1].low < MinPrice)) MinPrice = pair[1].low;
      if (pair[1].high > MaxPrice) MaxPrice = pair[1].high;
    }
    return;
  }
  if (!quote) return;
  if (Days.size() == 1 && !Days[0]->HasOverlays) {
    // Besides widening, this drops a minimum far off the day's range: with a quoted low of 4000, a
    // minimum of 1500 lies below 2000 and is replaced by 4000, while 2500 stays. The next line
    // does the same for a maximum above twice the high.
    if (quote->low && (quote->low < MinPrice || MinPrice < quote->low / 2)) MinPrice = quote->low;
    if (quote->high && (quote->high > MaxPrice || MaxPrice > 2.0 * quote->high)) MaxPrice = quote->high;
    return;
  }
  // With several days or overlays the range may rightly exceed today's, so the quote can only
  // widen it here.
  if (quote->low && MinPrice && quote->low < MinPrice) MinPrice = quote->low;
  if (quote->high && MaxPrice && quote->high > MaxPrice) MaxPrice = quote->high;
}

// Picks the number of grid lines on either side of the reference and the step between them in
// price units. Both stay 0 when there are no prices or when no allowed count divides the distance
// evenly.
void CMultiTrend::ChooseGrid(const ChartViewAttr& attr) {
  const std::int64_t unit = GetPriceUnit(attr);
  const int E = charts::TruncInt((RectHeight(Bounds) - 2 * TitleHeight - AxisHeight) * static_cast<double>(PaneRatio));
  // One half line per 90 pixels at the least and per 70 at the most: a price pane of 450 pixels
  // allows 5 to 6.
  const int minHalf = std::clamp(charts::TruncInt(E / 90.0 + 0.5), 1, kMaxHalfLines);
  const int maxHalf = std::clamp(charts::TruncInt(E / 70.0 + 0.5), 1, kMaxHalfLines);
  halfLines_ = gridStep_ = 0;
  if (MinPrice == 0 || MaxPrice == 0) {
    ReferencePrice = ComputeReference(attr);
    return;
  }
  // ComputeReference also rewrites MinPrice and MaxPrice symmetrically, so it must run before top
  // and bottom are derived from them.
  ReferencePrice = ComputeReference(attr);
  const std::int64_t top = (static_cast<std::int64_t>(MaxPrice) + unit * 5 / 10) / unit;
  const std::int64_t bottom = MinPrice / unit;
  const std::int64_t G = ReferencePrice / unit - bottom;
  const int f = std::max(minHalf, std::min(maxHalf, 7));
  // G is the distance from reference to bottom in price units. With minHalf 5, maxHalf 6 and G 42,
  // 5 leaves a remainder and 6 fits, giving 6 half lines with a step of 7. A G no larger than f
  // uses f lines one unit apart.
  if (f < G) {
    for (int d = minHalf; d <= maxHalf; ++d) {
      if (G % d == 0) {
        halfLines_ = d;
        gridStep_ = static_cast<int>(G / d);
        break;
      }
    }
  } else {
    halfLines_ = f;
    gridStep_ = 1;
  }
  MaxPrice = ClampPrice(top * unit);
  MinPrice = ClampPrice(bottom * unit);
}

// Rounds the volume maximum up to a multiple of the interval count, so that grid lines fall on
// whole numbers: with V at 4, 1003 becomes 1004.
void CMultiTrend::ScaleVolume(const ChartViewAttr& attr) {
  const int E = charts::TruncInt((RectHeight(Bounds) - 2 * TitleHeight - AxisHeight) * static_cast<double>(PaneRatio));
  const int F = RectHeight(Bounds) - E - AxisHeight - 3 * TitleHeight;
  const int V = charts::GridIntervals(F);
  const int type = charts::MarketTypeOf(attr.instrument);
  if (MaxVolume < V) {
    const bool hundreds = type == kMarketStocks || type == kMarketGlobalIndex || charts::IsIndexClass(attr.instrument);
    MaxVolume = static_cast<float>(hundreds ? V * 100 : V);
  }
  MaxVolume = static_cast<float>(std::ceil(MaxVolume / V) * V);
  const int half = std::max(1, V / 2);
  // Equal extremes would leave a range of zero height.
  if (MaxOpenInterest == MinOpenInterest) MaxOpenInterest += half;
  if (MaxOpenInterest - MinOpenInterest < half) MaxOpenInterest += std::fabs(MaxOpenInterest - half);
  // The range above the minimum becomes a multiple of half: with half 2, 1000 to 1007 becomes 1000
  // to 1008.
  MaxOpenInterest = MinOpenInterest + static_cast<float>(std::ceil((MaxOpenInterest - MinOpenInterest) / half) * half);
}

// Returns the reference price and, as a side effect, rewrites MinPrice and MaxPrice to lie around
// it. Storing the result in ReferencePrice is left to the caller.
std::uint32_t CMultiTrend::ComputeReference(const ChartViewAttr& attr) {
  // Signed 64-bit throughout: a price more than double the reference would
  // wrap an unsigned mirror; results are clamped into the price range.
  std::int64_t ref = 0, maxP = MaxPrice, minP = MinPrice;
  const std::int64_t divisor = charts::DivisorOf(attr.instrument);
  if (Days.size() == 1 && Days[0]->IsHistoryDay) {
    KLineBar pair[2] = {};
    if (ReadDayBars(attr.instrument, Days[0]->TradingDate, pair)) {
      // The earlier bar's settlement price comes first, its close if there is none; failing the
      // bars, the day's first record or the middle of the range serves.
      ref = pair[0].settle ? pair[0].settle : pair[0].close;
    } else if (Days[0]->GetCount() <= 0 || !Days[0]->GetRecords()) {
      ref = (maxP + minP) / 2;
    } else {
      ref = Days[0]->GetRecords()[0].price;
    }
  } else if (const STKREAL* quote = charts::QuoteOf(attr.instrument)) {
    ref = quote->prevSettle;
  }
  if (ref == 0 && maxP == 0 && minP == 0) {
    ref = divisor * 100;
  } else if (ref == 0 || (attr.Property & kPropertyNotCentred)) {
    ref = (maxP + minP) / 2;
  }
  const std::int64_t u = GetPriceUnit(attr);
  // Rounds up only from half a unit on: with a unit of 10, 4007 becomes 4010 while 4003 stays.
  if (u != 1 && ref % u >= u * 5 / 10) ref += u - ref % u;
  if (maxP == 0 && minP == 0) {
    maxP = charts::Trunc64(ref * 1.1);
    minP = charts::Trunc64(ref * 0.9);
  }
  if (ref < 1) {
    if (maxP == 0 || minP == 0) {
      maxP = 2 * divisor;
      minP = 0;
      ref = divisor;
    } else {
      ref = (maxP + minP) / 2;
    }
  }
  // Mirrors the farther extreme around the reference: with 100 and a range of 95 to 110, the
  // minimum becomes 90. A range wholly on one side is extended across it, so 110 to 130 becomes 70
  // to 130.
  if (ref == maxP && ref == minP) {
    maxP = charts::Trunc64(ref * 1.1);
    minP = charts::Trunc64(ref * 0.9);
  } else if (ref >= maxP) {
    maxP = 2 * ref - minP;
  } else if (minP >= ref) {
    minP = 2 * ref - maxP;
  } else if (maxP - ref > ref - minP) {
    minP = ref - (maxP - ref);
  } else {
    maxP = ref + (ref - minP);
  }
  // A maximum above twice the reference mirrors below zero: 250 around 100 gives -50, held at 0.
  minP = std::max<std::int64_t>(minP, 0);
  if (ref > 0 && static_cast<double>(maxP - ref) / ref < 0.0001) {
    maxP = charts::Trunc64(ref * 1.0001);
    minP = charts::Trunc64(ref * 0.9999);
  }
  MaxPrice = ClampPrice(maxP);
  MinPrice = ClampPrice(minP);
  return ClampPrice(ref);
}

bool CMultiTrend::ReportOverlayAxis() {
  const _TickData* failed = nullptr;
  for (const auto& d : Days) {
    // There is no break, so the newest affected day supplies the overlay set.
    if (d->AxisTooLong()) failed = d.get();
  }
  if (!failed) {
    // Once the axis fits again the memory is cleared, so the same set is reported anew if it fails
    // later.
    reported_ = false;
    return false;
  }
  std::uint32_t set[kOverlaySlots] = {};
  for (int j = 0; j < failed->OverlayCount && j < kOverlaySlots; ++j) set[j] = failed->OverlayInstruments[j].Value();
  // The whole array is compared; slots beyond the overlay count stay 0 in both copies.
  if (reported_ && std::memcmp(set, reportedOverlays_, sizeof set) == 0) return false;
  std::memcpy(reportedOverlays_, set, sizeof set);
  reported_ = true;
  charts::ShowChartError("叠加品种后时间轴大于1天，无法完成叠加。");
  return true;
}

// ---- cursor and hit tests

int CMultiTrend::DayAtX(int x) const {
  // Both sizes bound the loop because days can be added or removed after the last layout, while
  // DayRects changes only there.
  for (int i = 0; i < static_cast<int>(DayRects.size()) && i < GetDayCount(); ++i) {
    if (DayRects[i].left <= x && x <= DayRects[i].right) return i;
  }
  return -1;
}

// Finds the point at x, or the next one to its right when x falls between two points. -1 outside
// the curve, without a curve, or with fewer than two points.
int CMultiTrend::PointAtX(const CurvePoint* points, int n, int x) {
  if (!points) return -1;
  for (int j = 0; j + 1 < n; ++j) {
    if (points[j].x == x) return j;
    if (points[j].x < x && x <= points[j + 1].x) return j + 1;
  }
  return -1;
}

// A miss leaves the previous cursor untouched.
void CMultiTrend::SetCursorAtX(int x) {
  const int day = DayAtX(x);
  if (day < 0) return;
  const int j = PointAtX(Days[day]->GetPriceCurve(), Days[day]->GetCount(), x);
  if (j < 0) return;
  CursorDay = day;
  CursorPoint = j;
  CursorX = x;
}

const CurvePoint* CMultiTrend::GetPointAtX(int x, bool* isHistoryDay) const {
  const int day = DayAtX(x);
  if (day < 0) return nullptr;
  const _TickData& d = *Days[day];
  const int j = PointAtX(d.GetPriceCurve(), d.GetCount(), x);
  if (j < 0) return nullptr;
  if (isHistoryDay) *isHistoryDay = d.IsHistoryDay != 0;
  return &d.GetPriceCurve()[j];
}

const CurvePoint* CMultiTrend::GetOverlayPointAtX(int x, int slot, bool* isHistoryDay) const {
  const int day = DayAtX(x);
  if (day < 0) return nullptr;
  const _TickData& d = *Days[day];
  const CurvePoint* curve = d.GetOverlayCurve(slot);
  const int j = PointAtX(curve, d.GetOverlayCount(slot), x);
  if (j < 0) return nullptr;
  if (isHistoryDay) *isHistoryDay = d.IsHistoryDay != 0;
  return &curve[j];
}

float CMultiTrend::GetAveragePriceAtX(int x) const {
  const int day = DayAtX(x);
  if (day < 0) return 0;
  const _TickData& d = *Days[day];
  const int j = PointAtX(d.GetAverageCurve(), d.GetCount(), x);
  return j < 0 ? 0 : d.GetAverageCurve()[j].value;
}

// Any day would do, as they share one scale after Layout; -1 without days.
float CMultiTrend::GetPriceAtY(int y) const { return Days.empty() ? -1 : Days.front()->YToPrice(y); }

float CMultiTrend::GetVolumeAtY(int y) const { return Days.empty() ? -1 : Days.front()->YToVolume(y); }

// Steps one point forward, crossing into the next day after the last point. At the very end it
// stays and returns the same point again; null, with the old x, when there is no curve or point.
const CurvePoint* CMultiTrend::CursorNext(int* x) {
  if (CursorDay < 0 || CursorDay >= GetDayCount() || !Days[CursorDay]->GetPriceCurve()) {
    *x = CursorX;
    return nullptr;
  }
  const int last = Days[CursorDay]->GetCount() - 1;
  if (CursorPoint >= last) {
    if (CursorDay + 1 < GetDayCount() && Days[CursorDay + 1]->GetPriceCurve() && Days[CursorDay + 1]->GetCount() > 0) {
      ++CursorDay;
      CursorPoint = 0;
    } else if (last < 0) {
      *x = CursorX;
      return nullptr;
    }
  } else {
    ++CursorPoint;
  }
  const CurvePoint* p = &Days[CursorDay]->GetPriceCurve()[CursorPoint];
  CursorX = *x = p->x;
  return p;
}

// Steps one point back, crossing to the last point of the previous day; at the first point of the
// first day it stays.
const CurvePoint* CMultiTrend::CursorPrev(int* x) {
  if (CursorDay < 0 || CursorDay >= GetDayCount() || !Days[CursorDay]->GetPriceCurve()) {
    *x = CursorX;
    return nullptr;
  }
  if (CursorPoint <= 0) {
    if (CursorDay > 0 && Days[CursorDay - 1]->GetPriceCurve()) {
      --CursorDay;
      const int n = Days[CursorDay]->GetCount();
      CursorPoint = n < 2 ? 0 : n - 1;
    } else if (Days[CursorDay]->GetCount() <= 0) {
      *x = CursorX;
      return nullptr;
    }
  } else {
    --CursorPoint;
  }
  // A reload may have left a day with fewer points than the stored index.
  if (CursorPoint >= Days[CursorDay]->GetCount() && Days[CursorDay]->GetCount() > 0) {
    CursorPoint = Days[CursorDay]->GetCount() - 1;
  }
  const CurvePoint* p = &Days[CursorDay]->GetPriceCurve()[CursorPoint];
  CursorX = *x = p->x;
  return p;
}
