/*
 * Lays out a day of minute records, optionally with other instruments laid over it, as grids, time
 * labels and curves in pixels. LoadDay and LoadOverlay copy records in and turn running totals
 * into per-minute figures, while PrepareDay copies them unchanged. Layout divides the chart, lists
 * the session times, merges overlay times into one axis, then builds the price grid, time grid,
 * curves and volume pane in that order. It reads TopPrice, BottomPrice, ReferencePrice, MaxVolume
 * and the interest limits without computing them, so they must be set beforehand; the range
 * queries here can supply extremes for that.
 */
#include "charts/TickData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/GridMath.h"
#include "core/PackedTime.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"

using charts::TruncInt;

namespace {

constexpr int kMinutesPerDay = 1440;
// The merged axis may hold one day of minutes; a time landing further out
// cannot be shown on it.
constexpr int kLastAxisPosition = 1440;

bool UsesInterest(int marketType) { return marketType == kMarketFutures || marketType == kMarketSpot; }

// Zero counts as one digit; 1000 gives 4.
int DecimalDigits(std::uint32_t v) {
  int d = 0;
  for (; v; v /= 10) ++d;
  return d < 1 ? 1 : d;
}

std::uint32_t ClampPrice(std::int64_t v) {
  return v < 0 ? 0u : v > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<std::uint32_t>(v);
}

// The leading index's change against its reference, in 0.0001: a signed
// value stored in the record's unsigned word (a fall is negative).
double LeadingChange(const MinuteRecord& r) { return static_cast<std::int32_t>(r.value3); }

}  // namespace

// Running volumes of 100, 250 and 400 become 100, 150 and 150; the first record keeps its total.
// The amount is differenced on stock markets alone and stays as delivered elsewhere.
// priceVolumeSum is left running, which the average line relies on. A source longer than the
// capacity loses its latest records. Source and target must not overlap. Returns the number
// copied, 0 for unusable input.
int LoadMinuteRecords(const STKPTR& instrument, const MinuteRecord* source, int count, MinuteRecord* target,
                      int capacity) {
  if (count <= 0 || !source || !target || capacity <= 0) return 0;
  if (count > capacity) count = capacity;
  std::memcpy(static_cast<void*>(target), source, sizeof(MinuteRecord) * static_cast<std::size_t>(count));
  const bool amounts = IsStockMarket(charts::MarketTypeOf(instrument));
  // Backwards, so each step subtracts its predecessor's undisturbed cumulative value.
  for (int i = count - 1; i > 0; --i) {
    target[i].volume -= target[i - 1].volume;
    if (amounts) target[i].amount -= target[i - 1].amount;
  }
  return count;
}

// Size of the smallest displayed price step in raw price. Divisor 1000 has 4 digits, so with 2
// decimals the exponent is 4 - 2 - 1 = 1 and the unit 10; with 3 decimals it is 1. The result is
// at least 1, so callers may divide by it.
int GetPriceUnit(const STKPTR& instrument) {
  const STKNAME* n = charts::NameOf(instrument);
  if (!n) return 1;
  int exponent = DecimalDigits(n->priceDivisor) - n->decimals - 1;
  int unit = 1;
  for (; exponent > 0; --exponent) unit *= 10;
  return unit;
}

int GetPriceUnit(const ChartViewAttr& attr) { return GetPriceUnit(attr.instrument); }

namespace {
bool AxisBefore(const AxisTime& a, int minute, int hour) {
  return a.hour < hour || (a.hour == hour && a.minute < minute);
}
}  // namespace

namespace {
// The insert position at or after `from`, every entry before it being earlier:
// times come in order, so the next one is usually a step or two on.
int InsertPosFrom(const AxisTime* axis, int n, int from, int minute, int hour) {
  int lo = from < 0 ? 0 : from > n ? n : from;
  // Four single steps cover the usual case; a longer jump goes to the binary search over the
  // remainder, whose result is relative and gets lo added back.
  for (int steps = 0; steps < 4 && lo < n && AxisBefore(axis[lo], minute, hour); ++steps) ++lo;
  if (lo == n || !AxisBefore(axis[lo], minute, hour)) return lo;
  return FindAxisInsertPos(axis + lo, n - lo, minute, hour) + lo;
}

// Exact look-ups of times along a curve, which mostly come in order: `from`
// carries the last position found, and goes back to 0 when a time is earlier.
struct AxisCursor {
  const AxisTime* axis;
  int n;
  int from = 0;
  int last = -1;
  int Find(int minute, int hour) {
    const int t = hour * 60 + minute;
    // An earlier time would lie before `from`, where the forward search never looks, so the search
    // restarts.
    if (t < last) from = 0;
    last = t;
    from = InsertPosFrom(axis, n, from, minute, hour);
    // `from` keeps the insert position even on a miss, so the next later time continues from
    // there. This needs an axis that stays sorted and unchanged while the cursor is in use.
    return from < n && axis[from].hour == hour && axis[from].minute == minute ? from : -1;
  }
};
}  // namespace

// Lower bound by halving: the first entry not earlier than the given time, or n if there is none.
// The axis must be sorted by hour, then minute.
int FindAxisInsertPos(const AxisTime* axis, int n, int minute, int hour) {
  int lo = 0, hi = n;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (AxisBefore(axis[mid], minute, hour)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int FindAxisTime(const AxisTime* axis, int n, int minute, int hour) {
  int pos = FindAxisInsertPos(axis, n, minute, hour);
  return pos < n && axis[pos].hour == hour && axis[pos].minute == minute ? pos : -1;
}

_TickData::_TickData() {
  for (STKPTR& s : OverlayInstruments) s = STKPTR();
}

bool _TickData::EnsureRecordBuffer() {
  if (records_.Ensure(kDayRecords)) return true;
  // With the count at 0 no later step reads records from a buffer that could not be had.
  RecordCount = 0;
  charts::ShowChartError(charts::kNoMemoryText);
  return false;
}

bool _TickData::EnsureOverlayBuffer(int slot) {
  if (slot < 0 || slot >= kOverlaySlots) return false;
  if (overlayRecords_[slot].Ensure(kDayRecords)) return true;
  overlayCounts_[slot] = 0;
  charts::ShowChartError(charts::kNoMemoryText);
  return false;
}

bool _TickData::HasOverlayBuffer(int slot) const {
  return slot >= 0 && slot < kOverlaySlots && static_cast<bool>(overlayRecords_[slot]);
}

// Null records empty the day but still succeed; false means there was no memory.
bool _TickData::LoadDay(const MinuteRecord* records, int count, const ChartViewAttr& attr) {
  if (!EnsureRecordBuffer()) return false;
  Instrument = attr.instrument;
  RecordCount = records ? LoadMinuteRecords(attr.instrument, records, count, records_.Data(), kDayRecords) : 0;
  return true;
}

// An empty load clears the slot's count and leaves the overlay flags alone. OverlayCount becomes
// slot + 1, so slots are to be filled in ascending order: loading slot 0 after slot 1 takes slot 1
// out of the loops.
bool _TickData::LoadOverlay(const MinuteRecord* records, int count, const STKPTR& instrument, int slot) {
  if (slot < 0 || slot >= kOverlaySlots || !EnsureOverlayBuffer(slot)) return false;
  overlayCounts_[slot] = 0;
  if (records && count > 0) {
    overlayCounts_[slot] = LoadMinuteRecords(instrument, records, count, overlayRecords_[slot].Data(), kDayRecords);
    HasOverlays = 1;
    OverlayCount = slot + 1;
    OverlayInstruments[slot] = instrument;
  }
  return true;
}

// Gets the buffers ready and takes the records as they are, without the differencing LoadDay does.
// Overlay counts go to 0, but HasOverlays, OverlayCount and Instrument keep their values.
bool _TickData::PrepareDay(const MinuteRecord* records, int count, const ChartViewAttr& attr) {
  const STKNAME* n = charts::NameOf(attr.instrument);
  Decimals = n ? n->decimals : 0;
  PriceDivisor = n ? static_cast<int>(n->priceDivisor) : 0;
  TimeAxisCount = charts::SessionMinutesOf(attr.instrument) + 1;
  RecordCount = 0;
  if (!EnsureRecordBuffer()) return false;
  for (int j = 0; j < kOverlaySlots; ++j) {
    if (!EnsureOverlayBuffer(j)) return false;
    overlayCounts_[j] = 0;
  }
  if (records && count > 0) {
    if (count > kDayRecords) count = kDayRecords;
    std::memcpy(static_cast<void*>(records_.Data()), records, sizeof(MinuteRecord) * static_cast<std::size_t>(count));
    RecordCount = count;
  }
  return true;
}

void _TickData::SetMargins(int left, int right, int titleHeight, int labelWidth, int axisHeight) {
  LeftMargin = left;
  RightMargin = right;
  TitleHeight = titleHeight;
  LabelWidth = labelWidth;
  AxisHeight = axisHeight;
}

// Counts points ready to draw, so the slot must be in use and own a curve buffer.
// GetOverlayRecordCount reports the records whether or not a curve exists.
int _TickData::GetOverlayCount(int slot) const {
  if (slot < 0 || slot >= OverlayCount || slot >= kOverlaySlots || !overlayCurves_[slot]) return 0;
  return overlayCounts_[slot];
}

int _TickData::GetOverlayRecordCount(int slot) const {
  return slot >= 0 && slot < kOverlaySlots ? overlayCounts_[slot] : 0;
}

// Cuts a count that is too large to the buffer size. A negative one is stored, and Used reads it
// as no records.
void _TickData::SetOverlayCount(int slot, int n) {
  if (slot >= 0 && slot < kOverlaySlots) overlayCounts_[slot] = n > kDayRecords ? kDayRecords : n;
}

MinuteRecord* _TickData::GetOverlayRecords(int slot) const {
  return slot >= 0 && slot < kOverlaySlots ? overlayRecords_[slot].Data() : nullptr;
}

CurvePoint* _TickData::GetOverlayCurve(int slot) const {
  return slot >= 0 && slot < OverlayCount && slot < kOverlaySlots ? overlayCurves_[slot].Data() : nullptr;
}

// ---- scale questions

namespace {
// Records in use: never more than the buffer holds, whatever a caller set.
int Used(int count, bool buffer) { return !buffer || count <= 0 ? 0 : count > kDayRecords ? kDayRecords : count; }
}  // namespace

// Highest raw price on the own instrument's scale. A nonzero reference brings in the leading
// index, where a change of 100 means one per cent; the first record's change is left out. Without
// own records the result is 0, whatever the overlays hold.
std::uint32_t _TickData::GetHighestPrice(std::uint32_t reference) const {
  const int n = Used(RecordCount, static_cast<bool>(records_));
  if (n == 0) return 0;
  std::uint32_t high = 0;
  for (int i = 0; i < n; ++i) {
    const MinuteRecord& r = records_[i];
    if (r.price > high) high = r.price;
    if (reference && i > 0)
      high = std::max(high, ClampPrice(charts::Trunc64(reference * (1 + LeadingChange(r) * 0.0001))));
  }
  if (!HasOverlays) return high;
  // Instruments with different divisors are compared as price over divisor. An own high of 12000
  // with divisor 1000 is 12, an overlay's 1500 with divisor 100 is 15, so the result is 15 * 1000
  // = 15000.
  const double own = charts::DivisorOf(Own({}));
  double ratio = high / own;
  for (int j = 0; j < OverlayCount && j < kOverlaySlots; ++j) {
    const int m = Used(overlayCounts_[j], static_cast<bool>(overlayRecords_[j]));
    const double div = charts::DivisorOf(OverlayInstruments[j]);
    for (int i = 0; i < m; ++i) ratio = std::max(ratio, overlayRecords_[j][i].price / div);
  }
  return ClampPrice(charts::Trunc64(ratio * own));
}

std::uint32_t _TickData::GetLowestPrice(std::uint32_t reference) const {
  const int n = Used(RecordCount, static_cast<bool>(records_));
  if (n == 0) return 0;
  // A price of 0 is a minute without a trade, not a price.
  std::uint32_t low = 0;
  auto take = [&low](std::uint32_t p) {
    if (p && (low == 0 || p < low)) low = p;
  };
  for (int i = 0; i < n; ++i) {
    const MinuteRecord& r = records_[i];
    take(r.price);
    if (reference && i > 0) take(ClampPrice(charts::Trunc64(reference * (1 + LeadingChange(r) * 0.0001))));
  }
  if (!HasOverlays) return low;
  const double own = charts::DivisorOf(Own({}));
  // A ratio of 0 stands for no price found yet, so the first overlay price replaces it instead of
  // losing the comparison.
  double ratio = low / own;
  for (int j = 0; j < OverlayCount && j < kOverlaySlots; ++j) {
    const int m = Used(overlayCounts_[j], static_cast<bool>(overlayRecords_[j]));
    const double div = charts::DivisorOf(OverlayInstruments[j]);
    for (int i = 0; i < m; ++i) {
      const double r = overlayRecords_[j][i].price / div;
      if (overlayRecords_[j][i].price && (ratio == 0 || r < ratio)) ratio = r;
    }
  }
  return ClampPrice(charts::Trunc64(ratio * own));
}

float _TickData::GetMaxVolume() const {
  const int n = Used(RecordCount, static_cast<bool>(records_));
  float v = 0;
  for (int i = 0; i < n; ++i) v = std::max(v, records_[i].volume);
  return v;
}

float _TickData::GetMaxOpenInterest() const { return ExtremeInterest(true); }

float _TickData::GetMinOpenInterest() const { return ExtremeInterest(false); }

// A zero amount takes part like a real value, so gaps pull the minimum to 0 unless
// FillMissingOpenInterest has run before.
float _TickData::ExtremeInterest(bool largest) const {
  const int n = Used(RecordCount, static_cast<bool>(records_));
  if (n == 0) return 0;
  float v = records_[0].amount;
  for (int i = 1; i < n; ++i) v = largest ? std::max(v, records_[i].amount) : std::min(v, records_[i].amount);
  return v;
}

void _TickData::FillMissingOpenInterest() {
  const int n = Used(RecordCount, static_cast<bool>(records_));
  // Backwards, so a run of gaps takes the next known value in one pass: 0, 0, 80 becomes 80, 80,
  // 80. Trailing gaps stay. The change is made in this object's own copy of the records.
  for (int i = n - 2; i >= 0; --i) {
    if (records_[i].amount <= 0) records_[i].amount = records_[i + 1].amount;
  }
}

// ---- layout

void _TickData::ClearGeometry() {
  std::memset(PriceGrid, 0, sizeof PriceGrid);
  std::memset(VolumeGrid, 0, sizeof VolumeGrid);
  std::memset(TimeGrid, 0, sizeof TimeGrid);
  std::memset(TimeLabels, 0, sizeof TimeLabels);
  priceCurve_.Zero();
  for (auto& c : overlayCurves_) c.Zero();
  volumeCurve_.Zero();
  averageCurve_.Zero();
  breadthCurve_.Zero();
  interestCurve_.Zero();
  // Zero counts make PriceToY and OpenInterestToY fall back to a pane edge, should the layout stop
  // early.
  TimeLabelCount = PriceGridCount = TimeGridCount = VolumeGridCount = 0;
}

// Divides the chart by `ratio`, then takes one of three paths: both panes fit, the volume pane is
// too low, or the price pane is. In the last two the panes are resized, and title row T or axis
// strip B is dropped where it no longer fits. The volume pane is laid out after the price pane
// succeeded, as it reuses the x positions of the price curve.
void _TickData::Layout(const ChartViewAttr& attr, float ratio, int halfLines) {
  PaneRatio = ratio;
  if (records_) {
    std::snprintf(DateText, sizeof DateText, "%02u/%02u", PackedMonth(TradingDate), PackedDay(TradingDate));
  }
  ClearGeometry();
  axisTooLong_ = false;
  const int T0 = TitleHeight, B0 = AxisHeight;
  int T = T0, B = B0;
  PricePane = Bounds;
  // With height 500, title rows of 20, an axis strip of 30 and ratio 0.5, the price pane gets 430
  // * 0.5 + 40 = 255 pixels.
  PricePane.bottom =
      Bounds.top + TruncInt((Bounds.bottom - Bounds.top - 2 * T - B) * static_cast<double>(ratio)) + 2 * T;
  VolumePane = {Bounds.left, PricePane.bottom, Bounds.right, Bounds.bottom};
  const int priceHeight = RectHeight(PricePane), volumeHeight = RectHeight(VolumePane);
  if (ratio > 0.9f || (priceHeight > 2 * T + 1 && volumeHeight > T + B + 1)) {
    if (LayoutPricePane(attr, T, B, halfLines)) LayoutVolumePane(attr, T, B);
    return;
  }
  if (priceHeight > 2 * T + 1) {
    VolumePane.bottom = Bounds.bottom;
    // With T 20 and B 30, a price pane above 81 pixels leaves the volume pane 71; a lower one
    // leaves it 51 and gives up the axis strip.
    if (priceHeight > 4 * T + 1) {
      VolumePane.top = Bounds.bottom - (2 * T + B + 1);
    } else {
      VolumePane.top = Bounds.bottom - (T + B + 1);
      B = 0;
    }
    PricePane.bottom = VolumePane.top;
    if (RectHeight(PricePane) <= 2 * T + 1) T = 0;
    if (!LayoutPricePane(attr, T, B, halfLines)) return;
    if (RectHeight(VolumePane) <= T0 + B0 + 1) T = 0;
    LayoutVolumePane(attr, T, B);
  } else {
    // The chart rectangle starts at Bounds.top (y 0 for every caller).
    if (3 * T + B + 1 < volumeHeight) PricePane.bottom = Bounds.top + 3 * T + 1;
    // The price pane has grown to three title rows and a pixel if the volume pane could spare it,
    // and otherwise kept its height.
    VolumePane.top = PricePane.bottom;
    if (RectHeight(PricePane) <= 2 * T0 + 1) T = 0;
    if (RectHeight(VolumePane) <= T0 + B0 + 1) B = 0;
    if (!LayoutPricePane(attr, T, B, halfLines)) return;
    if (RectHeight(VolumePane) > T0 + B0 + 1) T = T0;
    LayoutVolumePane(attr, T, B);
  }
  // LayoutPricePane and LayoutVolumePane set these anchors themselves, so hiding them has to come
  // last.
  if (RectHeight(PricePane) <= 2 * T0 + 1) {
    TextAnchors[0] = TextAnchors[4] = {kHiddenAnchor, kHiddenAnchor};
  }
  if (RectHeight(VolumePane) <= T0 + B0 + 1) TextAnchors[8] = {kHiddenAnchor, kHiddenAnchor};
}

// Fills `out` with the minute of the day for each session point. When the minute falls, the
// session has passed midnight and a day is added: 1439 followed by 0 becomes 1439, 1440. The
// values therefore never go down, which the merged axis and its forward searches depend on.
int _TickData::SessionTimes(const STKPTR& s, int points, int* out) const {
  TMarketData* market = charts::MarketOf(s);
  const int cls = charts::ClassOf(s);
  int offset = 0, previous = -1;
  for (int k = 0; k < points; ++k) {
    const int m = market ? market->MinuteOfSessionIndex(k, cls) : 0;
    if (previous >= 0 && m < previous) offset += kMinutesPerDay;
    previous = m;
    out[k] = m + offset;
  }
  return points;
}

namespace {
// The time of axis point k: the minute it stands at, the last point showing the
// end of the session, and the first point after a break the end before it.
int PointTime(const int* m, int k, int n) {
  int t = m[k] + (k == n - 1 ? 1 : 0);
  // After a break from minute 689 to 780 the point shows 690, so 11:30 and not 13:00.
  if (k > 0 && m[k - 1] + 1 < t) t = m[k - 1] + 1;
  return t;
}
}  // namespace

// Builds one sorted time axis from the own session times plus those overlay times it lacks. The
// overlay curve buffers must exist by now, because each record's shifted time is stored in its
// curve point for LayoutOverlayCurves to look up. False stops the whole layout.
bool _TickData::AlignOverlayTimes(int n) {
  const STKPTR own = Instrument;
  const int capacity = std::max(timeAxis_.Capacity(), n);
  if (!timeAxis_.Ensure(capacity)) {
    TimeAxisCount = 0;
    charts::ShowChartError("内存不足，图形无法显示。  ");
    return false;
  }
  for (int k = 0; k < n; ++k) {
    const int t = PointTime(sessionTimes_, k, n);
    timeAxis_[k] = {t % 60, t / 60};
  }
  int count = n;
  for (int j = 0; j < OverlayCount && j < kOverlaySlots; ++j) {
    const int records = Used(overlayCounts_[j], static_cast<bool>(overlayRecords_[j]));
    if (records == 0) continue;
    const STKPTR& o = OverlayInstruments[j];
    // Puts overlay times on the own instrument's clock. If the overlay's offset is one hour
    // larger, its 10:00 is entered as 9:00. Hours may drop below 0 or pass 23 here; AddTimeLine
    // wraps them for display.
    const int shift = charts::HourOffsetOf(o) - charts::HourOffsetOf(own);
    const int m = std::min(charts::SessionMinutesOf(o) + 1, kDayRecords);
    SessionTimes(o, m, overlayTimes_);
    // Overlay times rise, so the search goes on from the last position instead of starting over.
    int from = 0;
    for (int l = 0; l < m; ++l) {
      const int t = PointTime(overlayTimes_, l, m);
      const AxisTime at{t % 60, t / 60 - shift};
      if (l < records) {
        overlayCurves_[j][l].hour = at.hour;
        overlayCurves_[j][l].minute = at.minute;
      }
      const int pos = InsertPosFrom(timeAxis_.Data(), count, from, at.minute, at.hour);
      from = pos;
      if (pos > kLastAxisPosition) {
        axisTooLong_ = true;
        TimeAxisCount = count;
        return false;
      }
      // The time is on the axis already, and inserting it again would give one minute two x
      // positions.
      if (pos < count && timeAxis_[pos].hour == at.hour && timeAxis_[pos].minute == at.minute) continue;
      if (count == timeAxis_.Capacity() && !timeAxis_.Grow(2 * timeAxis_.Capacity(), count)) {
        timeAxis_.Free();
        TimeAxisCount = 0;
        charts::ShowChartError("内存不足，图形无法显示。  ");
        return false;
      }
      // The ranges overlap, which memmove allows and memcpy does not. The growth step above has
      // made room for the extra entry.
      std::memmove(&timeAxis_[pos + 1], &timeAxis_[pos], sizeof(AxisTime) * static_cast<std::size_t>(count - pos));
      timeAxis_[pos] = at;
      ++count;
    }
  }
  TimeAxisCount = count;
  return true;
}

// Index 0 falls on the left margin and index n - 1 exactly W pixels further right: with 241 points
// over 480 pixels, index 120 is 240 pixels in. A single point divides by 1 instead of 0.
int _TickData::AxisX(int index, int n, int W) const {
  const int span = n > 1 ? n - 1 : 1;
  return static_cast<int>(static_cast<std::int64_t>(index) * W / span) + PricePane.left + LeftMargin;
}

// The last axis index lands on the right frame line; this pulls it one pixel inside.
int _TickData::LimitX(int x) const {
  const int limit = PricePane.right - RightMargin - 1;
  return x > limit ? limit : x;
}

// Runs the steps in their order of dependence: curve buffers, session times, merged axis, lines
// and anchors, price grid, time grid, curves. Instrument is set at the start because the helpers
// read it instead of `attr`.
bool _TickData::LayoutPricePane(const ChartViewAttr& attr, int T, int B, int halfLines) {
  const STKPTR own = Own(attr);
  Instrument = own;
  const STKNAME* name = charts::NameOf(own);
  Decimals = name ? name->decimals : 0;
  PriceDivisor = name ? static_cast<int>(name->priceDivisor) : 0;
  bool ok = priceCurve_.Ensure(kCurvePoints) && volumeCurve_.Ensure(kCurvePoints);
  for (auto& c : overlayCurves_) ok = ok && c.Ensure(kCurvePoints);
  if (!ok) {
    charts::ShowChartError(charts::kNoMemoryText);
    return false;
  }
  int n = std::min(charts::SessionMinutesOf(own) + 1, kDayRecords);
  // There may be more records than session points, and LayoutCurves asks for a time for every
  // record, so the larger number is filled.
  SessionTimes(own, std::max(n, Used(RecordCount, static_cast<bool>(records_))), sessionTimes_);
  if (HasOverlays) {
    if (!AlignOverlayTimes(n)) return false;
    // From here on n is the length of the merged axis, which sets the spacing for the time grid
    // and the curves.
    n = TimeAxisCount;
  } else {
    TimeAxisCount = n;
  }
  const int H = RectHeight(PricePane) - 2 * T;
  const int W = RectWidth(PricePane) - LeftMargin - RightMargin;

  TextAnchors[0] = {Bounds.left + 2, Bounds.top + 2};
  TextAnchors[4] = {PricePane.left + LeftMargin + 2, Bounds.top + T + 4};
  const int top = PricePane.top, bottom = PricePane.bottom;
  TopLine[0] = PricePane.left - 1;
  TopLine[1] = TopLine[3] = top + T;
  TopLine[2] = PricePane.right + 1;
  SeparatorLine[0] = PricePane.left - 1;
  SeparatorLine[1] = SeparatorLine[3] = bottom;
  SeparatorLine[2] = PricePane.right + 1;
  SeparatorY = PaneRatio > 0.9f ? -10 : bottom;

  LayoutPriceGrid(T, H, halfLines);
  LayoutTimeGrid(attr, T, B, n, W);
  return LayoutCurves(attr, n, W);
}

// The interval count is even, so line h = I / 2 is the reference with as many lines above as
// below. A positive halfLines fixes the number; otherwise a height of 300 gives 10 intervals.
void _TickData::LayoutPriceGrid(int T, int H, int halfLines) {
  const std::int64_t unit = GetPriceUnit(Instrument);
  const std::int64_t ref = ReferencePrice;
  int I = halfLines > 0 ? 2 * halfLines : 2 * (H / 60);
  if (I < 2) I = 2;
  if (I > kMaxGridIntervals) I = kMaxGridIntervals;
  const int h = I / 2;
  const std::int64_t refUnits = ref / unit;
  PriceGridCount = I + 1;
  for (int k = 0; k <= I; ++k) {
    PriceGridLine& line = PriceGrid[k];
    line.x1 = PricePane.left + LeftMargin;
    line.x2 = PricePane.right - RightMargin;
    line.y1 = line.y2 = PricePane.top + 2 * T + static_cast<int>(static_cast<std::int64_t>(H) * k / I);
    double value;
    if (k == h) {
      line.kind = 2;
      value = static_cast<double>(refUnits);
    } else if (k > h) {
      line.kind = 3;
      // With a GridStep, lines lie that many units apart. Without one they divide the way to
      // BottomPrice: reference 5000, bottom 4000, unit 10 and h 2 put the first lower line at 500
      // - 50 = 450 units.
      value =
          GridStep
              ? static_cast<double>(refUnits - static_cast<std::int64_t>(k - h) * GridStep)
              : static_cast<double>(ref) / unit -
                    static_cast<double>(charts::Trunc64(static_cast<double>(ref - BottomPrice) * (k - h) / h / unit));
    } else {
      line.kind = 1;
      // The same above the reference: a TopPrice of 6000 puts the first upper line at 5500 / 10 =
      // 550 units.
      value = GridStep ? static_cast<double>(h - k) * GridStep + static_cast<double>(ref) / unit
                       : static_cast<double>(
                             ref + charts::Trunc64(static_cast<double>(static_cast<std::int64_t>(TopPrice) - ref) *
                                                   (h - k) / h)) /
                             unit;
    }
    line.value = static_cast<float>(value);
    line.percent = refUnits ? static_cast<float>((value - refUnits) * 100 / refUnits) : 0.0f;
  }
  charts::SetGridVisibility(PriceGrid, PriceGridCount);
}

// Adds a vertical line and its label, x being the line's position. The line's value holds the hour
// in hundredths, so 9:30 becomes 950.
void _TickData::AddTimeLine(const STKPTR& own, int T, int B, int x, int hour, int minute) {
  // Both arrays are bounded: on a merged axis every half hour of several
  // zones may ask for a line.
  if (TimeGridCount >= kGridLines || TimeLabelCount >= kTimeLabels) return;
  TimeGridLine& line = TimeGrid[TimeGridCount];
  line.x1 = line.x2 = x;
  line.y1 = PricePane.top + 2 * T;
  // DayPosition 1 or 2 lets the first line reach up to the top line, one title row higher than the
  // others; LayoutTimeGrid does so for the last line at 1 or 3.
  if (TimeGridCount == 0 && (DayPosition == 1 || DayPosition == 2)) line.y1 = PricePane.top + T;
  line.y2 = PricePane.bottom;
  line.value = hour * 100 + minute * 100 / 60;
  ++TimeGridCount;
  // Brings hours of a merged axis into 0 to 23: -1 becomes 23 and 26 becomes 2. The zone shift
  // after it affects the label text, not the line's value.
  int shown = ((hour % 24) + 24) % 24;
  ShiftHourToReferZone(&ReferZones(), own.market, charts::ClassOf(own), &shown);
  TimeLabel& label = TimeLabels[TimeLabelCount++];
  label.x = x - LabelWidth / 2;
  label.y = VolumePane.bottom - B + 2;
  std::snprintf(label.text, sizeof label.text, "%02d:%02d", shown % 100, minute);
  label.minute = minute;
}

// A merged axis carries display times, so its half hours and both ends are used directly. Without
// overlays the lines come from the session minutes.
void _TickData::LayoutTimeGrid(const ChartViewAttr& attr, int T, int B, int n, int W) {
  const STKPTR own = Instrument;
  if (HasOverlays) {
    for (int k = 0; k < n; ++k) {
      const AxisTime& a = timeAxis_[k];
      if (a.minute == 0 || a.minute == 30 || k == 0 || k == n - 1) {
        AddTimeLine(own, T, B, AxisX(k, n, W), a.hour, a.minute);
      }
    }
  } else {
    for (int k = 0; k < n; ++k) {
      // A session minute is a start, so its end belongs to the next point: minute 599 gives 10:00
      // at index k + 1. The point before the last keeps its own minute and index; otherwise it
      // would land on the last point's place and could draw that line twice.
      int time = sessionTimes_[k] + 1, index = k + 1;
      if (k == 0) {
        time = sessionTimes_[k];
        index = 0;
      } else if (k == n - 2) {
        time = sessionTimes_[k];
        index = k;
      } else if (k == n - 1) {
        index = k;
      }
      if (time % 30 == 0 || k == 0 || k == n - 1) {
        AddTimeLine(own, T, B, AxisX(index, n, W), time % kMinutesPerDay / 60, time % 60);
      }
    }
  }
  if (TimeGridCount > 0) {
    TimeGrid[0].x1 -= 1;
    TimeGrid[0].x2 -= 1;
    TimeLabels[0].x -= 1;
    if (DayPosition == 1 || DayPosition == 3) TimeGrid[TimeGridCount - 1].y1 = PricePane.top + T;
  }
  ThinLabels();
}

// Looks for the smallest step s at which the labels stay at least LabelWidth + 5 pixels apart,
// starting over with s + 1 after a collision. Labels 30 pixels apart and 40 wide collide at step 1
// and pass at step 2. The first label is always shown.
void _TickData::ThinLabels() {
  const int count = TimeLabelCount;
  int s = 1;
  for (bool restart = true; restart && s < count;) {
    restart = false;
    int last = 0;
    for (int j = s; j < count; j += s) {
      if (TimeLabels[j].x < TimeLabels[last].x + LabelWidth + 5) {
        ++s;
        restart = true;
        break;
      }
      last = j;
    }
  }
  // Keeps the labels on like minutes. For 9:00, 9:30, 10:00 and so on, step 3 would reach 10:30,
  // so step 4 is taken and full hours remain.
  if (s != 1 && s < count && TimeLabels[s].minute != TimeLabels[0].minute) ++s;
  for (int j = 0; j < count; ++j) TimeLabels[j].visible = j % s == 0 ? 1 : 0;
}

// Record k belongs to session point k. With overlays its x comes from finding that point's time on
// the merged axis, otherwise from k itself.
bool _TickData::LayoutCurves(const ChartViewAttr& attr, int n, int W) {
  const STKPTR own = Instrument;
  const int unit = GetPriceUnit(own);
  const int records = Used(RecordCount, static_cast<bool>(records_));
  const int ownPoints = std::min(charts::SessionMinutesOf(own) + 1, kDayRecords);
  const double divisor = charts::DivisorOf(own);
  AxisCursor cursor{timeAxis_.Data(), n};
  for (int k = 0; k < records; ++k) {
    const MinuteRecord& r = records_[k];
    CurvePoint& p = priceCurve_[k];
    const int t = PointTime(sessionTimes_, k, ownPoints);
    int index;
    if (HasOverlays) {
      // The hour is not wrapped at 24 here, because the merged axis keeps unwrapped hours and the
      // look-up needs an exact match.
      p.hour = t / 60;
      p.minute = t % 60;
      index = std::max(0, cursor.Find(p.minute, p.hour));
    } else {
      p.hour = t / 60 % 24;
      p.minute = t % 60;
      // Records beyond the session's end share the last point.
      index = std::min(k, n - 1);
    }
    p.x = LimitX(AxisX(index, n, W));
    // Adding half a unit rounds to the nearest one: with unit 10 a price of 1236 becomes 124.
    p.y = PriceToY(static_cast<double>((static_cast<std::int64_t>(unit) * 5 / 10 + r.price) / unit));
    p.value = static_cast<float>(r.price / divisor);
    p.price = r.price;
    p.volume = r.volume;
    // Copies the bytes as they are, without a numeric conversion.
    std::memcpy(&p.field8, &r.amount, sizeof p.field8);
  }
  // The overlay curves come first because the breadth points may take their x from one of them.
  if (HasOverlays) LayoutOverlayCurves(n, W, unit);
  return LayoutAverageAndBreadth(attr, unit);
}

void _TickData::LayoutOverlayCurves(int n, int W, int unit) {
  const double divisor = charts::DivisorOf(Instrument);
  for (int j = 0; j < OverlayCount && j < kOverlaySlots; ++j) {
    const int m = Used(overlayCounts_[j], static_cast<bool>(overlayRecords_[j]));
    const double od = charts::DivisorOf(OverlayInstruments[j]);
    AxisCursor cursor{timeAxis_.Data(), n};
    for (int l = 0; l < m; ++l) {
      const MinuteRecord& r = overlayRecords_[j][l];
      CurvePoint& p = overlayCurves_[j][l];
      // The time was stored in the point by AlignOverlayTimes. A time missing from the axis falls
      // back to the first position.
      const int index = std::max(0, cursor.Find(p.minute, p.hour));
      p.x = LimitX(AxisX(index, n, W));
      // Rescales to the own divisor before turning to units: 1500 at divisor 100 is 15, which at
      // own divisor 1000 and unit 10 makes 1500 units, plus half a unit.
      p.y = PriceToY((divisor * r.price / od + unit * 0.5) / unit);
      p.value = static_cast<float>(r.price / od);
      p.price = ClampPrice(charts::Trunc64(static_cast<double>(charts::Trunc64(r.price / od)) * divisor));
      p.volume = r.volume;
      std::memcpy(&p.field8, &r.amount, sizeof p.field8);
    }
  }
}

// Returns the overlay slot holding the security with code 000300, or -1. The match is by market
// and code index, and the question arises for own instruments of market 3 and class 3 alone.
int _TickData::FindIndexOverlay(const ChartViewAttr& attr) const {
  const STKPTR own = Own(attr);
  if (own.market != 3 || charts::ClassOf(own) != 3) return -1;
  int market = 0;
  const STKNAME* index = TDataIO::FindSecurity("000300", &market, false);
  if (!index) return -1;
  for (int j = 0; j < OverlayCount && j < kOverlaySlots; ++j) {
    if (OverlayInstruments[j].market == index->market && OverlayInstruments[j].index == index->codeIndex) return j;
  }
  return -1;
}

// For a main index the average curve carries the leading line, and breadth comes from its own
// records. For other instruments it carries the volume-weighted average, and breadth is drawn from
// an index overlay if FindIndexOverlay finds one. False means a buffer was not to be had.
bool _TickData::LayoutAverageAndBreadth(const ChartViewAttr& attr, int unit) {
  if (!averageCurve_.Ensure(kCurvePoints)) {
    charts::ShowChartError(charts::kNoMemoryText);
    return false;
  }
  if (!breadthCurve_.Ensure(kBreadthPoints)) {
    charts::ShowChartError("内存不足 , 图形无法显示。");
    return false;
  }
  const STKPTR own = Instrument;
  const int records = Used(RecordCount, static_cast<bool>(records_));
  const double ref = ReferencePrice;
  // One instrument more rising than falling moves the breadth point by a 300th of the price range.
  // With a range of 300 and 50 more rising, it lies 50 above the reference.
  const double barScale = (static_cast<double>(TopPrice) - BottomPrice) / 300;
  auto breadthPoint = [&](int i, int x, int rising, int falling) {
    const double value = ref + barScale * (rising - falling);
    // Entry 0 holds the reference height as the starting point, so record i goes to entry i + 1.
    CurvePoint& b = breadthCurve_[i + 1];
    b.x = LimitX(x);
    b.y = PriceToY(value / unit);
    b.value = static_cast<float>(value);
  };
  breadthCurve_[0].y = PriceToY(static_cast<double>(ReferencePrice / unit));
  averageAbsent_ = false;
  if (charts::IsMainIndex(own)) {
    const STKREAL* quote = charts::QuoteOf(own);
    double lead = quote ? quote->prevClose : 0;
    // A past day is measured from its own reference if one is set, not from the current quote's
    // previous close.
    if (IsHistoryDay && HistoryReference) lead = HistoryReference;
    for (int k = 0; k < records; ++k) {
      const MinuteRecord& r = records_[k];
      const double value = lead * (1 + LeadingChange(r) * 0.0001);
      CurvePoint& a = averageCurve_[k];
      a.x = priceCurve_[k].x;
      a.y = PriceToY(value / unit);
      a.value = static_cast<float>(value);
      breadthPoint(k, priceCurve_[k].x, r.value1, r.value2);
    }
    return true;
  }
  const int indexSlot = FindIndexOverlay(attr);
  if (indexSlot >= 0) {
    const int m = Used(overlayCounts_[indexSlot], static_cast<bool>(overlayRecords_[indexSlot]));
    for (int l = 0; l < m; ++l) {
      const MinuteRecord& r = overlayRecords_[indexSlot][l];
      breadthPoint(l, overlayCurves_[indexSlot][l].x, r.value1, r.value2);
    }
  }
  double turnover = 0, volumes = 0;
  bool traded = false;
  for (int k = 0; k < records; ++k) {
    const MinuteRecord& r = records_[k];
    // A record's own sum is a total since the day began and replaces the accumulated one; without
    // it price times volume is added. Volumes must be per minute, as they are summed here: 10 at
    // 1000 and 30 at 1040 give 41200 / 40 = 1030.
    turnover = r.priceVolumeSum != 0 ? r.priceVolumeSum : turnover + static_cast<double>(r.price) * r.volume;
    volumes += r.volume;
    CurvePoint& a = averageCurve_[k];
    a.x = priceCurve_[k].x;
    // A minute without volume repeats the point before it, so the line runs level. The first
    // minute has none before it and starts at its own price.
    if (volumes == 0 || std::fabs(r.volume) <= 0.00001) {
      if (k == 0) {
        a.y = priceCurve_[0].y;
        a.value = static_cast<float>(r.price);
      } else {
        a.y = averageCurve_[k - 1].y;
        a.value = averageCurve_[k - 1].value;
      }
      continue;
    }
    traded = true;
    const double average = turnover / volumes;
    a.y = PriceToY(average / unit);
    a.value = static_cast<float>(average);
  }
  // Without one traded minute there is no average to draw (the buffers are
  // kept for the next layout).
  averageAbsent_ = !traded;
  return true;
}

// Needs a finished price pane: the bars take their x from the price curve, and the volume buffer
// was allocated there.
void _TickData::LayoutVolumePane(const ChartViewAttr& attr, int T, int B) {
  const int L = RectHeight(VolumePane) - T - B;
  if (L < 1) {
    VolumeGridCount = 0;
    return;
  }
  TextAnchors[8] = {PricePane.left + LeftMargin + 2, VolumePane.top + 4};
  const int I = charts::GridIntervals(L);
  VolumeGridCount = I + 1;
  const int type = charts::MarketTypeOf(Instrument);
  // The interest scale spans Q intervals from the top, the upper half unless the property asks for
  // the full pane; lines below Q keep 0.
  const int Q = (attr.Property & kPropertyInterestFullPane) ? I : I / 2;
  for (int i = 0; i <= I; ++i) {
    VolumeGridLine& line = VolumeGrid[i];
    line.x1 = VolumePane.left + LeftMargin;
    line.x2 = PricePane.right - RightMargin;
    if (i == I) {
      line.x1 = PricePane.left;
      line.x2 = PricePane.right;
    }
    line.y1 = line.y2 = VolumePane.top + T + static_cast<int>(static_cast<std::int64_t>(L) * i / I);
    line.percent = static_cast<float>(100 - (100 / I) * i);
    // Without any volume the lines count down to 0 in steps of 1, which still gives a falling
    // scale.
    line.value = MaxVolume != 0 ? MaxVolume - i * (MaxVolume / I) : static_cast<float>(I - i);
    line.openInterest = 0;
    if (UsesInterest(type) && i <= Q) {
      line.openInterest = (MaxOpenInterest - MinOpenInterest) * (Q - i) / Q + MinOpenInterest;
    }
  }
  charts::SetGridVisibility(VolumeGrid, VolumeGridCount);

  const int records = Used(RecordCount, static_cast<bool>(records_));
  // Two pixels stay free above the highest bar. With L 102 and MaxVolume 500 a volume of 250 is 50
  // pixels high. Volumes above MaxVolume would rise past the pane's plot area, so it has to cover
  // the day's largest.
  const double scale = MaxVolume != 0 && L >= 3 ? (L - 2) / static_cast<double>(MaxVolume) : 0;
  const int base = VolumePane.bottom - B;
  for (int k = 0; k < records; ++k) {
    volumeCurve_[k].x = priceCurve_[k].x;
    volumeCurve_[k].y = TruncInt(base - records_[k].volume * scale);
  }
  if (!UsesInterest(type)) return;
  if (!interestCurve_.Ensure(kCurvePoints)) {
    charts::ShowChartError(charts::kNoMemoryText);
    return;
  }
  const int limit = PricePane.right - RightMargin;
  for (int k = 0; k < records; ++k) {
    CurvePoint& p = interestCurve_[k];
    p.y = OpenInterestToY(records_[k].amount);
    p.x = priceCurve_[k].x;
    if (p.x >= limit) p.x = std::min(p.x, VolumePane.right - RightMargin - 1);
  }
}

// ---- value and height

int _TickData::PriceToY(double v) const {
  // Takes price units. Values outside the grid end 1 pixel below the top line or 2 above the
  // bottom line; values inside are interpolated in their segment.
  const int count = PriceGridCount;
  if (count < 1) return PricePane.top;
  auto at = [this, count, v](int k) {
    const double a = PriceGrid[k].value, b = PriceGrid[k + 1].value;
    const int span = PriceGrid[k + 1].y1 - PriceGrid[k].y1;
    // v lies between b and a, so d lies within the span.
    int d = a == b ? 0 : static_cast<int>(span * (v - b) / (a - b));
    // These two shifts give a value exactly on an outer line the same height as one just beyond
    // it, so the curve does not jump there.
    if (k == 0 && d == span) d = span - 1;
    if (k + 2 == count && d == 0) d = 2;
    return PriceGrid[k + 1].y1 - d;
  };
  if (v > PriceGrid[0].value) return PriceGrid[0].y1 + 1;
  if (v < PriceGrid[count - 1].value) return PriceGrid[count - 1].y1 - 2;
  // Grid values fall from the top line down: the first segment whose lower
  // line is not above v is found by halving, then checked.
  int lo = 0, hi = count - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (PriceGrid[mid + 1].value <= v) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // Halving assumes values that fall from line to line. If the segment it found does not hold v,
  // as can happen when line values are not in falling order, the plain scan below decides.
  if (lo + 1 < count && PriceGrid[lo].value >= v && v >= PriceGrid[lo + 1].value &&
      (lo == 0 || PriceGrid[lo].value > v)) {
    return at(lo);
  }
  for (int k = 0; k + 1 < count; ++k) {
    if (PriceGrid[k].value >= v && v >= PriceGrid[k + 1].value) return at(k);
  }
  return v > PriceGrid[0].value ? PriceGrid[0].y1 + 1 : PriceGrid[count - 1].y1 - 2;
}

// Scans from the top and interpolates: between 200 at y 300 and 150 at y 340, a value of 160 gives
// y 332. A value on no segment goes to the lowest line, and without a grid to the pane's bottom.
int _TickData::OpenInterestToY(float v) const {
  const int count = VolumeGridCount;
  if (count < 1) return VolumePane.bottom;
  for (int k = 0; k + 1 < count; ++k) {
    const double a = VolumeGrid[k].openInterest, b = VolumeGrid[k + 1].openInterest;
    if (a >= v && v >= b) {
      const int span = VolumeGrid[k + 1].y1 - VolumeGrid[k].y1;
      const int d = a == b ? 0 : static_cast<int>(span * (v - b) / (a - b));
      return VolumeGrid[k + 1].y1 - d;
    }
  }
  return VolumeGrid[count - 1].y1;
}

// Gives price units, not a raw price.
float _TickData::YToPrice(int y) const {
  return charts::ValueAtY(PriceGrid, PriceGridCount, y, [](const PriceGridLine& l) { return l.value; });
}

float _TickData::YToVolume(int y) const {
  return charts::ValueAtY(VolumeGrid, VolumeGridCount, y, [](const VolumeGridLine& l) { return l.value; });
}

void _TickData::GetVolumePlotSpan(int* top, int* bottom) const {
  // The volume pane is hidden at such a ratio, and -1 tells the caller there is no span.
  if (PaneRatio > 0.9f) {
    *top = *bottom = -1;
    return;
  }
  *top = VolumePane.top + TitleHeight;
  *bottom = VolumePane.bottom - AxisHeight;
}

// Cuts off the axis strip but keeps the side margins and the title row.
void _TickData::GetVolumeRect(RECT* r) const {
  *r = VolumePane;
  r->bottom -= AxisHeight;
}
