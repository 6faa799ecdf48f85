// The trend view's cross-hair: the data window of the minute or deal under
// the cursor, the two labels that follow the mouse on the value and time
// axes, the arrow keys that walk the cursor, and the tick chart's paging and
// dragging. Everything here is drawn on the window over the rendered
// picture; what it covers is copied back from the picture, so moving the
// mouse never renders the chart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "charts/ChartInstrument.h"
#include "charts/CursorLabel.h"
#include "charts/HistoryDay.h"
#include "charts/TRendForm.h"
#include "controls/PaintKit.h"
#include "core/PackedTime.h"
#include "market/ReferZoneTable.h"
#include "market/UtilSettings.h"
#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"
#include "quotes/TChildView.h"

namespace {

// Colour keys count from 1, so Colour(1) reads colors[0]; a key of 0 would index before the array.
COLORREF Colour(int key) { return Settings().colors[key - 1]; }

constexpr int kWatchTop = 19;
constexpr int kWatchWidth = 56;
constexpr int kWatchLabelHeight = 16;
constexpr const char* kDashes = "------";

// format must contain exactly one conversion for a double. Results longer than 63 characters are
// cut.
std::string Printf(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// "%-8.Nf" with N decimals (0-10).
std::string PriceText(double v, int decimals) {
  // The doubled percent sign survives as one, so 2 decimals build "%-8.2f" and 12.5 prints as
  // "12.50" padded on the right to 8 characters.
  char format[16];
  std::snprintf(format, sizeof format, "%%-8.%df", std::clamp(decimals, 0, 10));
  return Printf(format, v);
}

// Returns a colour key for Colour(), not a colour: 19 below the reference, 21 above it, 20 when
// equal.
int ByComparison(double v, double reference) { return v < reference ? 19 : v > reference ? 21 : 20; }

// A curve point's minute of day (points past midnight of a merged axis count on past 23).
int MinuteOfDay(const CurvePoint& p) { return (p.hour % 24) * 60 + p.minute; }

// All four edges count as inside.
bool Inside(int x, int y, const RECT& r) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

// ---- the data window

RECT TRendForm::WatchRect() const {
  // These are the valueTop of the last row in PaintWatch, with and without the change rows, and
  // must change together with that table. With them the bottom is 19 + 203 + 16 + 2 = 240.
  const int lastTop = Watch.changeRows ? 203 : 145;
  return RECT{ChartRect.left + 1, kWatchTop, ChartRect.left + 1 + kWatchWidth,
              kWatchTop + lastTop + kWatchLabelHeight + 2};
}

// Fills a local WatchContent and assigns it to Watch at the end, on both ways out, so PaintWatch
// and WatchRect see a complete set. Pass a minute or a deal; the minute wins if both are given,
// and with neither, or without a name record, the rows show dashes.
void TRendForm::FillDataWindow(int x, const CurvePoint* minute, const STKTICK* tick, bool hideChange) {
  WatchContent w;
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  w.changeRows = !hideChange;
  w.amountCaption = type == 1 || type == 6;
  for (WatchValue& v : w.values) v.text = kDashes;
  // The time row has no caption of its own, so without data it stays blank below the dashes of the
  // date.
  w.values[kWatchTime].text.clear();
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  if ((minute == nullptr && tick == nullptr) || name == nullptr) {
    Watch = w;
    return;
  }
  const bool converted = CurrencyConversion != 0;
  const int decimals = converted ? ConvertedDecimals : name->decimals;
  const double divisor = charts::DivisorOf(m_Attr.instrument);
  const double unit = charts::VolumeUnitOf(m_Attr.instrument);
  const STKREAL* q = charts::QuoteOf(m_Attr.instrument);
  // Type 2 is measured against the previous settlement, the others against the previous close.
  // Without a quote the reference is 0, which the percentage below has to guard against.
  const double reference = q == nullptr ? 0 : type == 2 ? double(q->prevSettle) : double(q->prevClose);
  // The deal chart shows raw prices; the minute chart converts them.
  const double factor = minute != nullptr && converted ? PriceMultiplier : 1.0;
  std::uint32_t time = 0;
  double raw = 0, volume = 0, average = 0;
  std::string last = kDashes;
  if (minute != nullptr) {
    const _TickData* day = MultiTrend.GetDay(MultiTrend.CursorDay);
    const std::uint32_t date =
        day != nullptr ? CalendarDateOfMinute(m_Attr.instrument, day->TradingDate, MinuteOfDay(*minute)) : 0;
    // The date part carries no time and the time part no date, so OR joins them. The hour is
    // reduced because a merged axis counts on past 23: hour 25 is shown as 1, with
    // CalendarDateOfMinute supplying the date.
    time = date | MakePackedTime(0, 0, 0, minute->hour % 24, minute->minute);
    raw = minute->price;
    volume = minute->volume / unit;
    average = MultiTrend.GetAveragePriceAtX(x) / divisor * factor;
    float field8 = 0;
    // Takes the bytes of field8 as a float; an ordinary conversion would change the number instead
    // of reinterpreting it.
    std::memcpy(&field8, &minute->field8, sizeof field8);
    // For types 1, 3 and 6 the amount is worked out from the price and volume: 50 units at a raw
    // price of 1234 with divisor 100 give 50 * 12.34 * 100 = 61700. It uses the unconverted price
    // even when currency conversion is on.
    if (type == 4)
      last = "0";
    else if (type == 1 || type == 3 || type == 6)
      last = Printf("%-.0f", volume * raw / divisor * 100);
    else
      last = Printf("%-.0f", field8);
  } else {
    time = tick->time;
    raw = tick->price;
    volume = tick->volume / unit;
    average = Tick.GetAveragePriceAtX(x) / divisor;
    // For types 1, 3, 4 and 6 a deal keeps the dashes in the last row.
    if (type != 1 && type != 3 && type != 4 && type != 6) last = Printf("%-.0f", tick->amount);
  }
  // Runs on the joined date and time before either is printed, so both rows come from the same
  // shifted value.
  ToReferZoneTime(&ReferZones(), m_Attr.instrument.market, charts::ClassOf(m_Attr.instrument), &time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u%02u%02u", PackedYear(time), PackedMonth(time), PackedDay(time));
  w.values[kWatchDate].text = buf;
  std::snprintf(buf, sizeof buf, "%02u:%02u", PackedHour(time), PackedMinute(time));
  w.values[kWatchTime].text = buf;
  const int priceColour = hideChange ? 20 : ByComparison(raw, reference);
  w.values[kWatchPrice] = {PriceText(raw * factor / divisor, decimals), priceColour};
  // With raw 1050, reference 1000, divisor 100 and factor 1, the change is 50, shown as 0.50, and
  // the percentage is 50 * 100 / 1000 = +5.00%. The factor cancels out of the percentage, so
  // conversion doesn't alter it.
  const double change = (raw - reference) * factor;
  w.values[kWatchChange] = {PriceText(change / divisor, decimals), change > 0 ? 21 : change < 0 ? 19 : 20};
  const double percent = reference != 0 ? change * 100 / (reference * factor) : 0;
  w.values[kWatchPercent] = {Printf("%+.2f%%", percent), priceColour};
  w.values[kWatchVolume].text = Printf("%-.0f", volume);
  w.values[kWatchAverage] = {PriceText(average, decimals), priceColour};
  w.values[kWatchLast].text = last;
  Watch = w;
}

// Draws straight on the window from Watch and never into the picture, which is why copying the
// picture back removes it.
void TRendForm::PaintWatch(HDC window) {
  const RECT r = WatchRect();
  controls::Fill(window, r, Colour(1));
  controls::Frame(window, r.left, r.top, r.right, r.bottom, Colour(14));
  SetBkMode(window, TRANSPARENT);
  const bool change = Watch.changeRows;
  // A null caption skips the caption and a negative valueTop skips the value. One table thus
  // serves both layouts: hiding the two change rows of 29 pixels each lifts the rows below by 58.
  struct Row {
    const char* caption;
    int captionTop;
    WatchRow value;
    int valueTop;
  };
  // The lower rows move up when the change rows are hidden.
  const Row rows[] = {
      {"时间", 4, kWatchDate, 17},
      {nullptr, 0, kWatchTime, 29},
      {"价位", 45, kWatchPrice, 58},
      {change ? "涨跌" : nullptr, 74, kWatchChange, change ? 87 : -1},
      {change ? "幅度" : nullptr, 103, kWatchPercent, change ? 116 : -1},
      {"成交", change ? 132 : 74, kWatchVolume, change ? 145 : 87},
      {"均价", change ? 161 : 103, kWatchAverage, change ? 174 : 116},
      {Watch.amountCaption ? "金额" : "持仓", change ? 190 : 132, kWatchLast, change ? 203 : 145},
  };
  HFONT captionFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  HFONT valueFont = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(window, captionFont);
  // Long values stop at the window's edge: the erase puts back only its rectangle.
  IntersectClipRect(window, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  SetTextColor(window, Colour(31));
  for (const Row& row : rows) {
    if (row.caption == nullptr) continue;
    const std::string text = platform::GBK(row.caption);
    TextOutA(window, r.left + 2, r.top + row.captionTop, text.c_str(), static_cast<int>(text.size()));
  }
  SelectObject(window, valueFont);
  for (const Row& row : rows) {
    if (row.valueTop < 0) continue;
    const WatchValue& v = Watch.values[row.value];
    SetTextColor(window, Colour(v.colour));
    TextOutA(window, r.left + 2, r.top + row.valueTop, v.text.c_str(), static_cast<int>(v.text.size()));
  }
  // Drops the clip region entirely, so whatever the caller draws next on this context isn't cut to
  // the data window.
  SelectClipRgn(window, nullptr);
  // The original font goes back first, because a GDI object should not be deleted while it is
  // selected into a context.
  SelectObject(window, old);
  DeleteObject(captionFont);
  DeleteObject(valueFont);
}

// ---- drawing over the picture

void TRendForm::RepaintWatch() {
  if (!CrossHairOn || !WatchShown) return;
  SyncPicture();
  if (HDC window = GetDC(Handle())) {
    PaintWatch(window);
    ReleaseDC(Handle(), window);
    update();
  }
}

namespace {

// Size of the label bitmaps, and also of the box that DrawAxisLabels restores for an old price
// label, so a larger label needs both to grow.
constexpr int kLabelWidth = 80, kLabelHeight = 30;

// One XOR cross in the picture's memory context.
void XorCross(HDC dc, int x, int y, const RECT& area) {
  // XOR makes the cross its own eraser: a second call with the same point, area and pen colour
  // brings back the original pixels. Where the two lines meet, the pixel is inverted twice and so
  // shows the picture unchanged.
  HPEN pen = CreatePen(PS_SOLID, 1, Colour(16));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, area.left, y, nullptr);
  LineTo(dc, area.right, y);
  MoveToEx(dc, x, area.top, nullptr);
  LineTo(dc, x, area.bottom);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

// A cross is removed by redrawing it, so this must give the same rectangle at the erase as it gave
// when the cross was drawn.
RECT TRendForm::CrossHairArea() const {
  RECT a{};
  // Any flag but the pages' means the deal chart here, as for the render.
  if (m_Attr.flags & (kTrendTickFlag | 0x01 | kTrendDetailPage)) {
    Tick.GetPlotRect(&a);
  } else {
    MultiTrend.GetPlotRect(&a);
  }
  return a;
}

// Takes the cross out of the picture if it is there, then copies the picture over the window,
// which also wipes the labels since they were never in it. LabelState holds y in [0] and x in [1];
// both 0 means nothing is drawn.
void TRendForm::EraseCrossHair() {
  if (OffscreenBitmap != nullptr && (LabelState[0] != 0 || LabelState[1] != 0)) {
    SyncPicture();
    if (crossInPicture_) {
      HDC memory = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(memory, OffscreenBitmap);
      XorCross(memory, LabelState[1], LabelState[0], CrossHairArea());
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    CopyToWindow();
  }
  LabelState[0] = LabelState[1] = 0;
  LabelPlaces[0] = LabelPlaces[1] = RECT{};
  crossInPicture_ = false;
}

void TRendForm::StartCrossHair() {
  // Labels may have been following the mouse without a cross. They are erased here, because
  // zeroing LabelState below forgets where they were.
  if (!crossInPicture_ && (LabelState[0] != 0 || LabelState[1] != 0)) EraseCrossHair();
  CrossHairOn = 1;
  LabelState[0] = LabelState[1] = 0;
}

// Asking for the state already in force does nothing, so a cross on screen isn't reset.
void TRendForm::SetCrossHair(bool on) {
  if (on == (CrossHairOn != 0)) return;
  if (on) {
    StartCrossHair();
    return;
  }
  CrossHairOn = 0;
  WatchShown = false;
  EraseCrossHair();
}

// Chooses between cross with labels and labels alone. The texts come from AxisValueText and
// AxisTimeText, which the tracking methods must set first.
void TRendForm::ShowAxisLabels(bool inside, int x, int y, int labelRow) {
  if (!inside) {
    RepaintWatch();  // off the plot the cross and its labels stay where they were
  } else if (CrossHairOn) {
    MoveCrossHair(x, y, AxisValueText, AxisTimeText, ChartRect.right, labelRow);
  } else {
    MoveAxisLabels(x, y, AxisValueText, AxisTimeText, ChartRect.right, labelRow);
  }
}

void TRendForm::MoveCrossHair(int x, int y, const std::string& price, const std::string& time, int rightEdge,
                              int labelRow) {
  DrawAxisLabels(true, x, y, price, time, rightEdge, labelRow);
}

void TRendForm::MoveAxisLabels(int x, int y, const std::string& price, const std::string& time, int rightEdge,
                               int labelRow) {
  DrawAxisLabels(false, x, y, price, time, rightEdge, labelRow);
}

// Moves the cross and labels without rendering: the old cross is XORed out of the picture, the new
// one XORed in, and only the touched strips are copied to the window. The labels and the data
// window go on top last, since the strips would otherwise overwrite them.
void TRendForm::DrawAxisLabels(bool cross, int x, int y, const std::string& price, const std::string& time,
                               int rightEdge, int labelRow) {
  if (OffscreenBitmap == nullptr) return;
  SyncPicture();
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  HDC picture = CreateCompatibleDC(window);
  HGDIOBJ oldPicture = SelectObject(picture, OffscreenBitmap);
  const RECT a = CrossHairArea();
  const int oldY = LabelState[0], oldX = LabelState[1];
  // A coordinate of 0 stands for "nothing drawn", so both must be nonzero before an old position
  // is restored.
  const bool drawn = oldY != 0 && oldX != 0;
  const bool oldCross = drawn && crossInPicture_;
  // Has to happen while LabelState still holds the old point; once it is overwritten, the old
  // cross could no longer be removed from the picture.
  if (oldCross) XorCross(picture, oldX, oldY, a);
  crossInPicture_ = false;
  // The labels are made in their own pictures, boxed by the background's darkness.
  HDC label = CreateCompatibleDC(window);
  HFONT font = CreateSchemeFont(10, 0, false);
  HGDIOBJ oldFont = SelectObject(label, font);
  SetBkMode(label, TRANSPARENT);
  const bool dark = IsDarkBackground(Colour(1));
  SIZE sizes[2] = {};
  const std::string* texts[2] = {&price, &time};
  HGDIOBJ first = nullptr;  // the context's own bitmap, put back before it goes
  const auto use = [&](HBITMAP b) {
    HGDIOBJ was = SelectObject(label, b);
    if (first == nullptr) first = was;
  };
  for (int i = 0; i < 2; ++i) {
    // An empty text leaves its size at zero and later gets no rectangle, so that label is simply
    // absent. The bitmaps are created on first use and kept for later moves.
    if (texts[i]->empty()) continue;
    if (LabelBitmaps[i] == nullptr) LabelBitmaps[i] = CreateCompatibleBitmap(window, kLabelWidth, kLabelHeight);
    use(LabelBitmaps[i]);
    SIZE s{};
    GetTextExtentPoint32A(label, texts[i]->c_str(), static_cast<int>(texts[i]->size()), &s);
    // The size is capped at the bitmap: a text 90 pixels wide would need 94 but is shown 80 wide,
    // cut at the right.
    sizes[i] = SIZE{std::min<LONG>(s.cx + 4, kLabelWidth), std::min<LONG>(s.cy + (i == 0 ? 4 : 3), kLabelHeight)};
    DrawCursorLabel(label, RECT{0, 0, s.cx + 4, s.cy + (i == 0 ? 4 : 3)}, *texts[i], dark);
  }
  if (cross) {
    XorCross(picture, x, y, a);
    crossInPicture_ = true;
  }
  const auto restore = [&](int left, int top, int width, int height) {
    BitBlt(window, left, top, width, height, picture, left, top, SRCCOPY);
  };
  const int areaWidth = a.right - a.left + 1, areaHeight = a.bottom - a.top + 1;
  // Copies the line itself with one pixel on either side, three in all, instead of the whole plot.
  if (cross) {
    restore(a.left, y - 1, areaWidth, 3);
    restore(x - 1, a.top, 3, areaHeight);
  }
  if (oldCross) {
    restore(a.left, oldY - 1, areaWidth, 3);
    restore(oldX - 1, a.top, 3, areaHeight);
  }
  // The old labels' places, wide enough for any label drawn there.
  if (drawn) {
    restore(rightEdge - kLabelWidth, oldY - kLabelHeight, kLabelWidth, kLabelHeight);
    // The old time label's width isn't stored, so the new one's is used with 50 pixels to spare.
    // With oldX 400 and a new width of 70, the copy runs from 280 to 580, which also covers a
    // label that had been pushed left at the edge.
    restore(oldX - sizes[1].cx - 50, labelRow + 1, 300, kLabelHeight);
  }
  const int rightMargin = TickShown() ? Tick.RightMargin : MultiTrend.RightMargin;
  LabelPlaces[0] = LabelPlaces[1] = RECT{};
  if (!price.empty()) {
    // The label stands in the right margin with its bottom on the cursor's line.
    LabelPlaces[0] = RECT{rightEdge - rightMargin, y - sizes[0].cy, rightEdge - rightMargin + sizes[0].cx, y};
  }
  if (!time.empty()) {
    int left = x;
    // Keeps the time label inside the right edge: at x 760 with width 70 and an edge of 800, it
    // starts at 730 instead.
    if (left + sizes[1].cx >= rightEdge) left = rightEdge - sizes[1].cx;
    LabelPlaces[1] = RECT{left, labelRow + 1, left + sizes[1].cx, labelRow + 1 + sizes[1].cy};
  }
  for (int i = 0; i < 2; ++i) {
    const RECT& r = LabelPlaces[i];
    if (r.right <= r.left) continue;
    use(LabelBitmaps[i]);
    BitBlt(window, r.left, r.top, r.right - r.left, r.bottom - r.top, label, 0, 0, SRCCOPY);
  }
  // The label bitmap is released from the context here and stays alive in LabelBitmaps for the
  // next move.
  if (first != nullptr) SelectObject(label, first);
  SelectObject(label, oldFont);
  DeleteObject(font);
  DeleteDC(label);
  SelectObject(picture, oldPicture);
  DeleteDC(picture);
  // Stored as y then x, the order that EraseCrossHair and the next move read.
  LabelState[0] = y;
  LabelState[1] = x;
  // The data window lies over the chart like a panel of its own.
  if (CrossHairOn && WatchShown) PaintWatch(window);
  ReleaseDC(Handle(), window);
  update();
}

// Draws on the window itself, not in the picture. The line at oldY vanishes because it is XORed a
// second time, so oldY must be where the last call drew it, or 0 if there is none yet.
void TRendForm::XorDivider(int oldY, int newY, int leftMargin, int rightMargin) {
  SyncPicture();
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, Colour(16));
  HGDIOBJ oldPen = SelectObject(window, pen);
  const int oldRop = SetROP2(window, R2_XORPEN);
  // With the cross-hair on the line shows only in the margins, clear of the cross.
  const auto line = [&](int y) {
    if (y == 0) return;
    if (CrossHairOn) {
      MoveToEx(window, ChartRect.left, y, nullptr);
      LineTo(window, ChartRect.left + leftMargin, y);
      MoveToEx(window, ChartRect.right - rightMargin, y, nullptr);
      LineTo(window, ChartRect.right, y);
    } else {
      MoveToEx(window, ChartRect.left, y, nullptr);
      LineTo(window, ChartRect.right, y);
    }
  };
  line(oldY);
  line(newY);
  SetROP2(window, oldRop);
  SelectObject(window, oldPen);
  DeleteObject(pen);
  ReleaseDC(Handle(), window);
  update();
}

// t is a copy, so the zone shift doesn't reach the caller. The cross-hair changes the separator:
// "03-15 09:30" with it, "03/15 09:30" without.
std::string TRendForm::AxisTime(std::uint32_t t) const {
  ToReferZoneTime(&ReferZones(), m_Attr.instrument.market, charts::ClassOf(m_Attr.instrument), &t);
  char buf[32];
  std::snprintf(buf, sizeof buf, CrossHairOn ? "%02u-%02u %02u:%02u" : "%02u/%02u %02u:%02u", PackedMonth(t),
                PackedDay(t), PackedHour(t), PackedMinute(t));
  return buf;
}

// ---- tracking

void TRendForm::TrackCrossHairTrend(int x, int y) {
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  const _TickData* first = MultiTrend.GetDay(0);
  bool past = false;
  const CurvePoint* point = first != nullptr ? MultiTrend.GetPointAtX(x, &past) : nullptr;
  WatchShown = CrossHairOn != 0;
  if (WatchShown) FillDataWindow(x, point, nullptr, past);
  AxisValueText.clear();
  AxisTimeText.clear();
  RECT plot{};
  MultiTrend.GetPlotRect(&plot);
  const bool inside =
      first != nullptr && name != nullptr && x > plot.left && x <= plot.right && y >= plot.top && y <= plot.bottom;
  if (inside) {
    const bool converted = CurrencyConversion != 0;
    const int decimals = std::clamp(converted ? ConvertedDecimals : int(name->decimals), 0, 10);
    const double factor = converted ? PriceMultiplier : 1.0;
    RECT volume{};
    first->GetVolumeRect(&volume);
    // A ratio above 0.9 is treated as having no volume pane, and every height in the plot then
    // reads as a price.
    const bool volumePane = MultiTrend.GetPaneRatio() <= 0.9f;
    if (!volumePane || y < volume.top) {
      float v = MultiTrend.GetPriceAtY(y);
      // Turns the -1 result into 0, so the label doesn't show a scaled negative price.
      if (v == -1) v = 0;
      char format[16];
      std::snprintf(format, sizeof format, "%%6.%df", decimals);
      AxisValueText =
          Printf(format, v * double(GetPriceUnit(m_Attr.instrument)) * factor / charts::DivisorOf(m_Attr.instrument));
    } else {
      double v = MultiTrend.GetVolumeAtY(y);
      const int type = charts::MarketTypeOf(m_Attr.instrument);
      // For type 1, type 4 and index classes the label shows hundredths of the value: 12300 reads
      // as 123.
      if (type == 1 || type == 4 || charts::IsIndexClass(m_Attr.instrument)) v /= 100;
      // A negative volume leaves the text empty, so no value label is drawn; fractions are cut
      // off, not rounded.
      if (v >= 0) AxisValueText = std::to_string(static_cast<long long>(v));
    }
    if (point != nullptr) {
      const _TickData* day = MultiTrend.GetDay(MultiTrend.CursorDay);
      AxisTimeText = AxisTime(
          (day != nullptr ? CalendarDateOfMinute(m_Attr.instrument, day->TradingDate, MinuteOfDay(*point)) : 0) |
          MakePackedTime(0, 0, 0, point->hour % 24, point->minute));
    }
  }
  ShowAxisLabels(inside, x, y, ChartRect.bottom - MultiTrend.AxisHeight);
  // The spreads follow the cursor.
  if (CrossHairOn && OverlaysShown()) {
    SyncPicture();
    if (HDC window = GetDC(Handle())) {
      if (PanelShown()) {
        PaintOverlayLegend(window, InfoLineX, InfoLineY);
      } else {
        PaintInfoLine(InfoLineX, window);
      }
      ReleaseDC(Handle(), window);
    }
  }
}

// The deal chart's counterpart of TrackCrossHairTrend, which also handles dragging the divider and
// the deals. The caller supplies the deal, and null gives dashes in the data window and no time
// label.
void TRendForm::TrackCrossHairTick(int x, int y, const STKTICK* tick, bool keyboard) {
  WatchShown = CrossHairOn != 0;
  if (WatchShown) FillDataWindow(x, nullptr, tick, false);
  AxisValueText.clear();
  AxisTimeText.clear();
  RECT plot{};
  Tick.GetPlotRect(&plot);
  const bool inside = Inside(x, y, plot);
  if (inside) {
    RECT volume{};
    Tick.GetVolumeRect(&volume);
    if (y < volume.top || Tick.PaneRatio > 0.9f) {
      const std::uint32_t divisor = charts::DivisorOf(m_Attr.instrument);
      const double factor = CurrencyConversion ? PriceMultiplier : 1.0;
      char format[16];
      std::snprintf(format, sizeof format, "%%6.%df", std::clamp(Tick.Decimals, 0, 10));
      // A divisor of 0 is replaced by 1, so the raw price is shown rather than a division by zero.
      AxisValueText = Printf(format, Tick.GetPriceAtY(y, keyboard) * factor / (divisor == 0 ? 1 : divisor));
    } else {
      const double v = Tick.GetVolumeAtY(y);
      if (v >= 0) AxisValueText = std::to_string(static_cast<long long>(v));
    }
    if (tick != nullptr) {
      AxisTimeText = AxisTime(tick->time);
    }
  }
  ShowAxisLabels(inside, x, y, ChartRect.bottom - Tick.AxisHeight);
  // The divider and the horizontal drag of the deals.
  RECT axis{};
  Tick.GetAxisRect(&axis);
  // The divider is caught within 4 pixels. A drag under way keeps this branch wherever the mouse
  // goes, and it takes precedence over the deals' area below.
  if (std::abs(y - Tick.SeparatorY) < 5 || Tick.DraggingSeparator) {
    CursorIndex = 1;
    if (Tick.DraggingSeparator) {
      // DividerDragY still holds the last drawn line here; updating it before the call would leave
      // that line on the window.
      XorDivider(DividerDragY, y, Tick.LeftMargin, Tick.RightMargin);
      DividerDragY = y;
      DividerMoved = 1;
    }
  } else if ((x > axis.left && x < axis.right && y > axis.top && y < axis.bottom) || Tick.DraggingTicks) {
    CursorIndex = 2;
  } else {
    CursorIndex = 0;
  }
  // Pulling left shows later deals: from DragStartX 500 to x 470 at Zoom 10 the shift is 3.
  // DragStartX moves only when the shift is nonzero, so small movements add up to a whole deal
  // instead of being lost. Zoom must be positive as it is the divisor.
  if (Tick.DraggingTicks && Tick.Zoom > 0) {
    const int shift = static_cast<int>((Tick.DragStartX - x) / Tick.Zoom);
    if (shift != 0) {
      const int count = Tick.GetTickCount();
      // A negative FirstVisible means no fixed start, so the window's own first deal is the base.
      int first = (Tick.FirstVisible < 0 ? Tick.GetWindowFirst() : Tick.FirstVisible) + shift;
      if (first < 0) first = 0;
      if (first >= count) first = count - 1;
      Tick.FirstVisible = first;
      Tick.DragStartX = x;
      RebuildAndRender(false);
    }
  }
}

// ---- keys

void TRendForm::ArrowKey(int key, int shift) {
  if (m_Attr.flags & (kTrendDetailPage | kTrendPricePage)) return;
  if (!TickShown()) {
    TrendCursorKey(key);
    return;
  }
  const bool left = key == 37;
  if (shift & kKeyCtrl) {
    left ? TickPageBack() : TickPageForward();
  } else if (shift & kKeyShift) {
    left ? TickHalfPageBack() : TickHalfPageForward();
  } else {
    TickCursorKey(key);
  }
}

void TRendForm::TrendCursorKey(int key) {
  const _TickData* first = MultiTrend.GetDay(0);
  if (first == nullptr) return;
  int x = LastMouseX, y = LastMouseY;
  const int top = first->PricePane.top + 2 * MultiTrend.TitleHeight, bottom = first->PricePane.bottom;
  // A mouse height outside the price area is replaced by the middle: top 40 and bottom 240 give
  // 141.
  if (y < top || y >= bottom) y = (top + bottom) / 2 + 1;
  if (x < 0) x = MultiTrend.CursorX;
  const int lastDay = MultiTrend.GetDayCount() - 1;
  const CurvePoint* p = nullptr;
  // Neighbouring points can share a pixel column, so it steps until x really changes, and one key
  // press visibly moves the cross. It also stops at the first or last point, where x can't change,
  // and the guard bounds the loop in any case.
  for (int guard = 0; guard < 20000; ++guard) {
    const int old = x;
    p = key == 37 ? MultiTrend.CursorPrev(&x) : MultiTrend.CursorNext(&x);
    if (p == nullptr || x != old) break;
    const bool atFirst = MultiTrend.CursorDay == 0 && MultiTrend.CursorPoint == 0;
    const _TickData* day = MultiTrend.GetDay(MultiTrend.CursorDay);
    const bool atLast =
        MultiTrend.CursorDay == lastDay && day != nullptr && MultiTrend.CursorPoint >= day->GetCount() - 1;
    if (key == 37 ? atFirst : atLast) break;
  }
  if (p == nullptr) return;
  if (!CrossHairOn) StartCrossHair();
  // Kept as the mouse position so that the next key press continues from this point.
  LastMouseX = x;
  LastMouseY = y;
  TrackCrossHairTrend(x, y);
}

void TRendForm::TickCursorKey(int key) {
  const int first = Tick.FirstVisible < 0 ? Tick.GetWindowFirst() : Tick.FirstVisible;
  const int cursor = Tick.CursorTick;  // the render's cursor follow-up must not move it
  // Scrolls by one deal when the cursor stands on the first or last visible one, so the step below
  // has somewhere to go. Moving right past the final deal sets FirstVisible to -1, giving up the
  // fixed start.
  if (key == 37 && cursor == first && first > 0) {
    Tick.FirstVisible = first - 1;
    RebuildAndRender(false);
  } else if (key == 39 && cursor == Tick.GetWindowEnd() - 1) {
    Tick.FirstVisible = Tick.GetWindowEnd() >= Tick.GetTickCount() ? -1 : first + 1;
    RebuildAndRender(false);
  }
  Tick.CursorTick = cursor;
  int x = 0, y = 0;
  const STKTICK* t = key == 37 ? Tick.CursorPrev(&x, &y) : Tick.CursorNext(&x, &y);
  if (t == nullptr) return;
  LastMouseX = x;
  LastMouseY = y;
  SkipNextMouseMove = 1;
  if (!CrossHairOn) StartCrossHair();
  TrackCrossHairTick(x, y, t, true);
}

// The new start is held between 0 and the last deal: of 200 deals, 190 + 50 becomes 199 and 10 -
// 50 becomes 0. The outer max makes it 0 when there are no deals.
void TRendForm::ScrollTicks(int delta) {
  const int first = Tick.FirstVisible < 0 ? Tick.GetWindowFirst() : Tick.FirstVisible;
  Tick.FirstVisible = std::max(0, std::min(first + delta, Tick.GetTickCount() - 1));
  RebuildAndRender(false);
}

void TRendForm::TickPageBack() { ScrollTicks(-Tick.TicksPerPage); }
void TRendForm::TickPageForward() { ScrollTicks(Tick.TicksPerPage); }
// Integer division rounds down, so a page of 25 deals moves by 12 and a page of 1 doesn't move,
// though the chart is still rendered again.
void TRendForm::TickHalfPageBack() { ScrollTicks(-(Tick.TicksPerPage / 2)); }
void TRendForm::TickHalfPageForward() { ScrollTicks(Tick.TicksPerPage / 2); }
