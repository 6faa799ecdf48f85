// The K-line view's pieces that follow the pointer without a new render: the
// pane titles at the bar under it, the XOR cross-hair, the value and date
// labels restored from the off-screen picture, the floating data window, the
// active pane's axis frame, and the hover tips of the event marks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "charts/ChartInstrument.h"
#include "charts/CursorLabel.h"
#include "controls/EToolTip.h"
#include "controls/PaintKit.h"
#include "core/FindBarByTime.h"
#include "core/PackedTime.h"
#include "kline/TTechForm.h"
#include "market/MarketRecords.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/TChildView.h"

namespace {

// Keys count from 1 while the settings' array counts from 0: Colour(1) reads colors[0], so a key
// of 0 must not be passed.
COLORREF Colour(int key) { return Settings().colors[key - 1]; }

bool Dark() { return IsDarkBackground(Colour(1)); }

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

constexpr int kDataWindowWidth = 60;
// Tops of the value rows (Label11 first, then the pairs' values).
constexpr int kValueTops[kDataWindowRows] = {1, 28, 56, 84, 112, 140, 168, 196, 224, 252};
// From row 1 on, a caption starts 13 pixels above its value, for example 15 against 28. The entry
// for row 0 is not used, since that row is painted without a caption.
constexpr int kCaptionTops[kDataWindowRows] = {0, 15, 43, 71, 99, 127, 155, 183, 211, 239};
constexpr const char* kCaptions[kDataWindowRows] = {"",         "开    盘", "最    高", "最    低", "收    盘",
                                                    "成 交 量", "",         "涨    跌", "幅    度", "结    算"};

// The main window's tip window, made on first use.
std::unique_ptr<EToolTip>& ChartTip() {
  // One tip window serves all charts, so each form tracks in tipPoint_ whether it was the one that
  // showed it.
  static std::unique_ptr<EToolTip> tip;
  return tip;
}

}  // namespace

// Places the window over the value axis side of the chart, below the title strip. Without the
// settlement row it ends one pixel below where that row's caption would start, so the height
// depends on what UpdateDataWindow last filled in.
RECT TTechForm::DataWindowRect() const {
  const RECT& chart = model_->ChartRect;
  const bool right = (m_Attr.Property & kPropertyAxisRight) != 0;
  const int left = right ? chart.right - model_->AxisWidth + 1 : chart.left + 1;
  const int top = chart.top + kTitleStripHeight + 17;
  const int height = dataWindow_.settlementRows ? kValueTops[kDwSettle] + 13 + 3 : kCaptionTops[kDwSettle] + 1;
  return RECT{left, top, left + kDataWindowWidth, top + height};
}

void TTechForm::SetCursorMode(bool on) {
  if (on == crossHair_) return;
  HDC window = GetDC(Handle());
  // Erasing finds the two lines through crossPoint_, so it has to run before the point is reset
  // below.
  if (window != nullptr) EraseCursorPieces(window);
  crossHair_ = on;
  if (!on) {
    crossPoint_ = POINT{-1, -1};
    model_->CursorBar = -1;
  }
  UpdateDataWindow();
  if (window != nullptr) {
    // The data window's place goes back to the picture when it closes.
    if (!on) RestoreFromPicture(window, DataWindowRect());
    ReleaseDC(Handle(), window);
  }
  // The titles in the picture depend on CursorBar, so they are painted again there before the
  // whole picture is copied to the window.
  if (pictureDc_ != nullptr) {
    PaintPaneTitles(pictureDc_);
    RefreshChart();
  }
}

// Erases the old pieces, moves the point, repaints what depends on the bar if the bar changed,
// then draws the pieces at the new point. Moving within the same bar therefore costs only the
// cross-hair and its two labels.
void TTechForm::MoveCursor(int x, int y) {
  // Recorded ahead of the early returns, so the position stays current even while the cross-hair
  // is off.
  lastMouse_ = POINT{x, y};
  if (!attached_ || pictureDc_ == nullptr || !crossHair_) return;
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  EraseCursorPieces(window);
  crossPoint_ = POINT{x, y};
  const std::int32_t old = model_->CursorBar;
  model_->CursorBar = InPlotArea(lastMouse_) ? PositionAt(x) : -1;
  if (model_->CursorBar != old) {
    // Only the titles change in the picture: as far as the old or the new
    // titles reach, they go to the window as they are.
    int before[kMaxPanes];
    // PaintPaneTitles moves titleRight_, so the old ends are kept first. If a title ended at 300
    // and the new one ends at 220, the strip is copied up to 301 and the tail of the longer text
    // disappears.
    std::copy(std::begin(titleRight_), std::end(titleRight_), before);
    PaintPaneTitles(pictureDc_, false);
    for (int i = 0; i < model_->PaneCount; ++i) {
      const RECT& p = model_->PaneRects[i];
      RestoreFromPicture(window, RECT{p.left, p.top + 3, std::max(before[i], titleRight_[i]) + 1, p.top + 17});
    }
    // The projection table follows the cursor bar.
    RestoreFromPicture(window, PaintProjectionTable(pictureDc_));
    // The data window sits over the value axis, out of the cross-hair's way:
    // it is drawn again only when its bar changes.
    UpdateDataWindow();
    PaintDataWindow(window);
  }
  DrawCursorPieces(window);
  ReleaseDC(Handle(), window);
  update();
}

// The cross-hair mode and CursorBar stay as they are: only the lines, the labels and the tip go,
// while the titles and the data window keep showing the last bar.
void TTechForm::LeaveCursor() {
  HideTip();
  lastMouse_ = POINT{-1, -1};
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  EraseCursorPieces(window);
  crossPoint_ = POINT{-1, -1};
  ReleaseDC(Handle(), window);
  update();
}

// Picture and window share the same coordinates, so one rectangle serves as source and target. An
// empty rectangle does nothing, which lets callers pass label rectangles that were already
// cleared.
void TTechForm::RestoreFromPicture(HDC window, const RECT& r) {
  if (pictureDc_ == nullptr || !HasArea(r)) return;
  BitBlt(window, r.left, r.top, RectWidth(r), RectHeight(r), pictureDc_, r.left, r.top, SRCCOPY);
}

// Takes the pieces off by copying the picture back, not by drawing the XOR lines again. Clearing
// the rectangles and the flag makes a second call harmless. It must run while crossPoint_ still
// holds the drawn position.
void TTechForm::EraseCursorPieces(HDC window) {
  for (RECT& r : cursorLabelRects_) {
    RestoreFromPicture(window, r);
    r = RECT{};
  }
  if (crossHairDrawn_) {
    const RECT& chart = model_->ChartRect;
    // These one-pixel strips must cover the same spans as the lines in DrawCursorPieces. LineTo
    // leaves out its end pixel, which matches the exclusive right and bottom of a RECT.
    RestoreFromPicture(window, RECT{PlotLeft(), crossPoint_.y, PlotRight(), crossPoint_.y + 1});
    RestoreFromPicture(
        window, RECT{crossPoint_.x, chart.top + kTitleStripHeight, crossPoint_.x + 1, chart.bottom - kTimeAxisHeight});
    crossHairDrawn_ = false;
  }
}

// Expects the earlier pieces to be gone, either through EraseCursorPieces or a whole copy of the
// picture, because it overwrites the rectangles and the flag that say where they were. It records
// the new ones for the next erase.
void TTechForm::DrawCursorPieces(HDC window) {
  if (!crossHair_ || !InPlotArea(crossPoint_)) return;
  KLineModel& m = *model_;
  const RECT& chart = m.ChartRect;
  const int x = crossPoint_.x, y = crossPoint_.y;
  HFONT font = CreateSchemeFont(10, 0, false);
  HGDIOBJ oldFont = SelectObject(window, font);
  SetBkMode(window, TRANSPARENT);
  const bool dark = Dark();
  const auto box = [&](const RECT& r, const std::string& text) { DrawCursorLabel(window, r, text, dark); };
  const std::uint32_t property = m_Attr.Property;
  const bool axisRight = (property & kPropertyNoValueAxis) == 0 && (property & kPropertyAxisRight) != 0;
  // The value at y in the pane under it.
  for (int i = 0; i < m.PaneCount; ++i) {
    const RECT& p = m.PaneRects[i];
    // The top 17 pixels of a pane hold its title and have no value: with p.top at 100 the first
    // usable y is 117. There the loop finds no pane and no value label is drawn.
    if (y < p.top + 17 || y >= p.bottom) continue;
    const double value = ValueAtY(y, p.top, p.bottom, PaneRanges[i][0], PaneRanges[i][1], Reversed(i));
    char pattern[16], text[64];
    // Builds the format first, so 3 decimals give "%.3f". The cap of 10 bounds the text, and 2
    // decimals are used when there is no instrument.
    std::snprintf(pattern, sizeof pattern, "%%.%uf",
                  m.Instrument ? std::min<unsigned>(m.Instrument->decimals, 10) : 2u);
    std::snprintf(text, sizeof text, pattern, value);
    SIZE s{};
    GetTextExtentPoint32A(window, text, static_cast<int>(std::strlen(text)), &s);
    // The label normally sits at the right end of the plot. With p.right 800, an axis of 60 and
    // text 40 wide, left is 696; a pointer at x 700 would be under it, so the label moves to the
    // plot's left edge.
    int left = (axisRight ? p.right - m.AxisWidth : p.right) - s.cx - 4;
    if (x >= left) left = PlotLeft();
    // The bottom edge is y itself, which is exclusive, so the label ends just above the horizontal
    // line.
    cursorLabelRects_[0] = RECT{left, y - s.cy - 4, left + s.cx + 4, y};
    box(cursorLabelRects_[0], text);
    break;
  }
  const std::int32_t position = m.CursorBar >= 0 ? m.CursorBar : PositionAt(x);
  if (position >= 0) {
    // A copy, because ToReferZoneTime changes the time in place and the axis must keep its own
    // values.
    std::uint32_t t = m.Axis.Data()[position];
    const int period = m.View().period;
    const bool minutes = (period >= 1 && period <= 7) || period == 13 || period == 14;
    if (minutes) ToReferZoneTime(&ReferZones(), m_Attr.instrument.market, charts::ClassOf(m_Attr.instrument), &t);
    const std::string text = CursorDateLabel(t, minutes);
    SIZE s{};
    GetTextExtentPoint32A(window, text.c_str(), static_cast<int>(text.size()), &s);
    int left = x;
    // Keeps the date label inside the plot: with PlotRight at 800 and text 60 wide, a pointer at
    // 770 gives left 736.
    if (left + s.cx + 4 > PlotRight()) left = PlotRight() - s.cx - 4;
    cursorLabelRects_[1] =
        RECT{left, chart.bottom - kTimeAxisHeight, left + s.cx + 4, chart.bottom - kTimeAxisHeight + s.cy + 4};
    box(cursorLabelRects_[1], text);
  }
  // A GDI object cannot be deleted properly while it is selected, so the old font goes back first;
  // the pen below is handled the same way.
  SelectObject(window, oldFont);
  DeleteObject(font);

  HPEN pen = CreatePen(PS_SOLID, 1, Colour(16));
  HGDIOBJ oldPen = SelectObject(window, pen);
  // XOR keeps the lines visible on different backgrounds. The pixel where they cross is inverted
  // twice and so shows its original colour.
  const int oldRop = SetROP2(window, R2_XORPEN);
  MoveToEx(window, PlotLeft(), y, nullptr);
  LineTo(window, PlotRight(), y);
  MoveToEx(window, x, chart.top + kTitleStripHeight, nullptr);
  LineTo(window, x, chart.bottom - kTimeAxisHeight);
  SetROP2(window, oldRop);
  SelectObject(window, oldPen);
  DeleteObject(pen);
  crossHairDrawn_ = true;
}

// Draws on the window only, after the picture has been copied there. The picture stays free of
// these pieces, which is what lets RestoreFromPicture erase them.
void TTechForm::ComposeTransient(HDC window) {
  KLineModel& m = *model_;
  const std::uint32_t property = m_Attr.Property;
  // Pane 0 gets no frame, and an ActivePane beyond the current PaneCount is ignored because its
  // rectangle would not belong to a shown pane.
  if (m.ActivePane != 0 && m.ActivePane < m.PaneCount && (property & kPropertyNoValueAxis) == 0) {
    const RECT& p = m.PaneRects[m.ActivePane];
    const RECT frame = (property & kPropertyAxisRight)
                           ? RECT{p.right - m.AxisWidth + 1, p.top + 1, p.right - 1, p.bottom}
                           : RECT{p.left, p.top + 1, p.left + m.AxisWidth, p.bottom};
    HBRUSH brush = CreateSolidBrush(Colour(15));
    FrameRect(window, &frame, brush);
    DeleteObject(brush);
  }
  if (crossHair_) {
    DrawCursorPieces(window);
    PaintDataWindow(window);
  }
}

// Refills the content that PaintDataWindow and DataWindowRect read, without drawing anything. With
// the cross-hair off the content is reset.
void TTechForm::UpdateDataWindow() {
  if (!crossHair_) {
    dataWindow_ = DataWindowContent{};
    return;
  }
  KLineModel& m = *model_;
  DataWindowInput in;
  in.bars = m.Bars;
  in.barCount = m.BarCount;
  const std::uint32_t count = m.Axis.Count();
  if (m.CursorBar >= 0 && static_cast<std::uint32_t>(m.CursorBar) < count) {
    // An axis position is not used as a bar index: its time is looked up in the bars. The lookup
    // takes the stored time, and only the label's copy is shifted to the reference zone.
    in.bar = FindBarByTime(m.Bars, m.BarCount, m.Axis.Data()[m.CursorBar]);
    std::uint32_t t = m.Axis.Data()[m.CursorBar];
    ToReferZoneTime(&ReferZones(), m_Attr.instrument.market, charts::ClassOf(m_Attr.instrument), &t);
    in.labelTime = t;
  }
  in.period = m.View().period;
  in.marketType = charts::MarketTypeOf(m_Attr.instrument);
  in.divisor = charts::DivisorOf(m_Attr.instrument);
  // Decimals and factor switch together, so converted prices are shown with the precision meant
  // for the converted currency.
  in.decimals = CurrencyConversion ? ConvertedDecimals : m.Instrument ? m.Instrument->decimals : 2;
  in.factor = CurrencyConversion ? PriceMultiplier : 1.0;
  in.quote = charts::QuoteOf(m_Attr.instrument);
  if (TMarketData* market = charts::MarketOf(m_Attr.instrument)) {
    std::uint32_t date = market->TradingDate(charts::ClassOf(m_Attr.instrument));
    // The calendar is the market's by its number, not by its table position.
    const std::uint32_t number = market->Info().number;
    // Steps back to the latest trading day: from a Sunday, with Saturday and Sunday closed, two
    // steps reach Friday. The guard stops after 31 steps, so a calendar with no open day cannot
    // loop forever.
    for (int guard = 0; guard < 31 && date != 0 && IsNonTradingDay(date, number); ++guard) PrevDay(&date);
    in.tradingDate = date;
  }
  dataWindow_ = FillDataWindow(in);
}

// Fills the whole rectangle before writing, so the previous bar's texts need no erasing. It shows
// what UpdateDataWindow last stored, so that has to be called first when the bar or its data
// changed.
void TTechForm::PaintDataWindow(HDC window) {
  if (!crossHair_) return;
  const RECT r = DataWindowRect();
  controls::Fill(window, r, Colour(1));
  controls::Frame(window, r.left, r.top, r.right, r.bottom, Colour(14));
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(window, font);
  SetBkMode(window, TRANSPARENT);
  // The settlement row is the last one, so leaving it out only shortens the loop.
  const int rows = dataWindow_.settlementRows ? kDataWindowRows : kDataWindowRows - 1;
  for (int i = 0; i < rows; ++i) {
    if (i > 0) {
      const std::string caption = i == kDwAmount ? dataWindow_.amountCaption : platform::GBK(kCaptions[i]);
      SIZE s{};
      GetTextExtentPoint32A(window, caption.c_str(), static_cast<int>(caption.size()), &s);
      SetTextColor(window, Colour(31));
      // Captions are centred and values right-aligned in the 58 pixels between the borders: a
      // caption 48 wide starts 6 pixels from the left edge.
      TextOutA(window, r.left + 1 + (58 - s.cx) / 2, r.top + kCaptionTops[i], caption.c_str(),
               static_cast<int>(caption.size()));
    }
    const DataWindowValue& v = dataWindow_.values[i];
    SIZE s{};
    GetTextExtentPoint32A(window, v.text.c_str(), static_cast<int>(v.text.size()), &s);
    SetTextColor(window, Colour(v.colour));
    TextOutA(window, r.left + 1 + 58 - s.cx, r.top + kValueTops[i], v.text.c_str(), static_cast<int>(v.text.size()));
  }
  SelectObject(window, old);
  DeleteObject(font);
}

void TTechForm::SetMarkedInterval(std::uint32_t start, std::uint32_t end) {
  // The dialog's two times are copied: the chart never reads the dialog's memory.
  rangeStart_ = start;
  rangeEnd_ = end;
  RenderAndRefresh();
  UpdateDataWindow();
}

// The cached index is read at once, so marks can show before the server answers. Clearing first
// means a failure leaves no marks of the previous instrument behind.
void TTechForm::LoadInfoMineIndex(bool request) {
  infoMine_.clear();
  const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
  TMarketData* market = charts::MarketOf(m_Attr.instrument);
  if (name == nullptr || market == nullptr) return;
  // The code and the market's folder come from the server: the cache's path
  // builder refuses names that would leave the data folder.
  const std::string path = market->CachePath("base", CodeOf(*name), "2.idx");
  if (!path.empty()) infoMine_ = ReadInfoMineIndex(path);
  // Markets above 1, and instruments the login has no right to, get the cached index only.
  if (!request || m_Attr.instrument.market > 1 || !HasMarketRight(m_Attr.instrument.market, name->cls)) return;
  // The cast yields null when the client is of another type, and then no request is sent.
  if (auto* service = dynamic_cast<InfoRequestService*>(InfoClient()))
    service->RequestInfoMineIndex(m_Attr.instrument.market, m_Attr.instrument.index, 2, model_->ViewId);
}

// Turns a bar position into the time span whose marks belong to it. It returns false, leaving both
// times untouched, for an empty axis or a negative position.
bool TTechForm::MarkRangeAt(std::int32_t c, std::uint32_t* from, std::uint32_t* to) const {
  const KLineModel& m = *model_;
  const std::uint32_t count = m.Axis.Count();
  if (count == 0 || c < 0) return false;
  // Marks within 3 pixels of the bar count as its own.
  const std::int32_t reach = static_cast<std::int32_t>(3 / Pitch());
  // The reach is in positions: a pitch of 1 pixel gives 3 bars on each side, a pitch of 4 gives
  // none.
  const std::int32_t low = reach < c ? c - reach : 0;
  // The upper end stops at the last real bar: with 120 axis positions and 100 bars it is at most
  // 99.
  const std::int32_t high = std::min<std::int32_t>(
      c + reach, static_cast<std::int32_t>(std::min(count, std::max<std::uint32_t>(m.BarCount, 1))) - 1);
  std::uint32_t ignored = 0;
  PositionTimeRange(m.Axis.Data(), static_cast<std::uint32_t>(low), m.IsDayPeriod(), from, &ignored);
  // For a position past the last bar, high falls below low; taking the larger keeps the span from
  // running backwards.
  PositionTimeRange(m.Axis.Data(), static_cast<std::uint32_t>(std::max(high, low)), m.IsDayPeriod(), &ignored, to);
  return true;
}

bool TTechForm::InInfoMineStrip(int y) const {
  const RECT& pane = model_->PaneRects[0];
  return y >= pane.top + kPaneTitleHeight - 2 && y < pane.top + kPaneTitleHeight + 6;
}

// Picks the tip by height within the main pane: ex-rights marks near its bottom, info marks just
// under its title. With pane.bottom at 300 the ex-rights strip covers y 292 to 297. An empty
// result means no tip.
std::string TTechForm::TipTextAt(int x, int y) const {
  const KLineModel& m = *model_;
  std::uint32_t from = 0, to = 0;
  if (m.Instrument == nullptr || !MarkRangeAt(PositionAt(x), &from, &to)) return {};
  const RECT& pane = m.PaneRects[0];
  if (y > pane.bottom - 9 && y <= pane.bottom - 3)
    return BuildExRightsTip(m.Weights, from, to, m.Instrument->decimals, charts::DivisorOf(m_Attr.instrument), 1024);
  if (InInfoMineStrip(y)) return BuildInfoMineTip(infoMine_, PackedToYmd(from), PackedToYmd(to));
  return {};
}

void TTechForm::OnHover(int x, int y) {
  const std::string text = TipTextAt(x, y);
  if (!text.empty()) {
    ShowTip(x, y, text);
  } else if (tipPoint_.x != -1) {
    HideTip();
  }
}

void TTechForm::ShowTip(int x, int y, const std::string& text) {
  const HWND main = QuoteHost().MainWindow();
  std::unique_ptr<EToolTip>& tip = ChartTip();
  if (!tip) tip = std::make_unique<EToolTip>(main);
  const SIZE size = tip->MeasureText(text.c_str());
  tipPoint_ = POINT{x, y};
  // The point goes from this window's client area to the screen, where it is compared with the
  // main window's frame, and then into the main window's client area for ShowAt.
  POINT p{x, y + 21};
  ClientToScreen(Handle(), &p);
  RECT frame{};
  GetWindowRect(main, &frame);
  // A tip that would pass the bottom flips above the pointer. With the pointer at screen y 679,
  // p.y is 700; a tip 50 high then starts at 628 and ends just above the pointer.
  if (p.y + size.cy > frame.bottom) p.y = std::max<LONG>(0, p.y - size.cy - 22);
  if (p.x + size.cx > frame.right) p.x = std::max<LONG>(0, p.x - size.cx);
  ScreenToClient(main, &p);
  tip->ShowAt(p, text.c_str(), main);
}

void TTechForm::HideTip() {
  // Only a form that showed the tip hides it, so one chart does not close a tip that belongs to
  // another.
  if (tipPoint_.x == -1) return;
  tipPoint_ = POINT{-1, -1};
  if (ChartTip()) ChartTip()->Hide();
}
