// The side panel's quote board: painting, hover, clicks and the settings the
// board reloads with each instrument.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/ChartViewHost.h"
#include "charts/QuoteBoard.h"
#include "charts/SidePanelPart.h"
#include "charts/TDrawView.h"
#include "controls/KaloTabSet.h"
#include "controls/PaintKit.h"
#include "controls/SmoothLine.h"
#include "core/TextHelpers.h"
#include "market/CDataAgent.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"

namespace {

constexpr UINT kChartRelayout = 2629;  // the main window reloads the active chart

// Slot counts colours from 0 and Key from 1, so Slot(18) and Key(19) are the same colour.
COLORREF Slot(int slot) { return Settings().colors[slot]; }
COLORREF Key(int key) { return Settings().colors[key - 1]; }

// The underline under the hovered board price, one for all chart views.
struct BoardUnderline {
  // In the message page's coordinates. MsgPageMouseMove sets it and DrawQuoteBoard only draws it.
  RECT segment{};
  bool shown = false;
};
BoardUnderline g_underline;

using charts::Extent;

void HLine(HDC dc, int x0, int x1, int y, COLORREF colour) { controls::Line(dc, x0, y, x1, y, colour); }

// The board's painter: the metrics of step 3 and its text helpers. With a
// null DC it only measures, so the board's height is known before painting.
class BoardPainter {
 public:
  // Works out all row and column sizes from the current fonts. The memory DC does the measuring,
  // so the sizes are the same whether or not there is a DC to paint on; the destructor releases
  // it.
  BoardPainter(HDC dc, int width) : dc_(dc), w_(width) {
    const ViewFontSet& f = ViewFonts();
    label_ = f.panel2;
    value_ = f.panel3;
    large_ = f.enlargedPrice != nullptr ? f.enlargedPrice : f.panel3;
    title_ = f.panel1;
    measure_ = CreateCompatibleDC(nullptr);
    const SIZE l = Extent(measure_, label_, platform::GBK("卖一"));
    const SIZE v = Extent(measure_, value_, "0");
    const SIZE b = Extent(measure_, large_, "0");
    lw_ = l.cx;
    labelHeight_ = l.cy;
    // The value column is ten digits wide.
    v10_ = 10 * v.cx;
    // A row is the taller of label and value plus 4 pixels; rb_ is the same for the best bid and
    // ask rows with their larger font.
    rn_ = std::max(l.cy, v.cy) + 4;
    rb_ = std::max(l.cy, b.cy) + 4;
  }
  ~BoardPainter() { DeleteDC(measure_); }

  int Width(HFONT font, const std::string& gbk) const { return Extent(measure_, font, gbk).cx; }
  int Height(HFONT font, const std::string& gbk) const { return Extent(measure_, font, gbk).cy; }
  // Text with its left edge at x (right = false) or its right edge at x,
  // vertically centred in the row; the text's rectangle.
  RECT Text(HFONT font, COLORREF colour, int x, int top, int row, const std::string& gbk, bool right) const {
    // Measuring only needs the rows: no text is measured.
    if (dc_ == nullptr) return RECT{x, top, x, top + row};
    // A left-aligned label needs no width: the font's height centres it.
    const SIZE s = right || font != label_ ? Extent(measure_, font, gbk) : SIZE{0, labelHeight_};
    // For right-aligned text x is the right edge, so the start moves left by the measured width.
    const int left = right ? x - s.cx : x;
    const int y = top + (row - s.cy) / 2;
    HGDIOBJ old = SelectObject(dc_, font);
    SetTextColor(dc_, colour);
    TextOutA(dc_, left, y, gbk.c_str(), static_cast<int>(gbk.size()));
    SelectObject(dc_, old);
    // A left-aligned label gets a zero-width rectangle because its width was never measured.
    // Callers keep rectangles only of values and of right-aligned text.
    return RECT{left, top, left + s.cx, top + row};
  }
  void Separator(int y) const {
    if (dc_ != nullptr) HLine(dc_, 0, w_, y, Key(14));
  }

  HDC dc_;
  HDC measure_;
  int w_;
  HFONT label_, value_, large_, title_;
  int lw_ = 0, v10_ = 0, rn_ = 0, rb_ = 0, labelHeight_ = 0;
  static constexpr int m = 5;
};

// Labels and values are built in UTF-8 but drawn with TextOutA, so they are converted just before
// drawing.
std::string Gbk(const std::string& utf8) { return platform::GBK(utf8); }

// The next '|'-separated field, blanks trimmed, cut to the buffer; the text
// after its delimiter.
const char* NextPipeField(const char* text, char* buffer, int size) {
  // Without a delimiter the whole rest is the field and the result points at the terminator, so
  // further calls yield empty fields. "a|b" fills the buffer with "a" and returns "b".
  const char* end = std::strchr(text, '|');
  const std::string field = end != nullptr ? std::string(text, end) : std::string(text);
  CopyStringToBuffer(field, buffer, size);
  TrimBlanks(buffer);
  return end != nullptr ? end + 1 : text + field.size();
}

}  // namespace

// Built afresh for each use, so a change of instrument or of the unit switch takes effect at the
// next call.
charts::BoardSource TDrawView::Board() const {
  charts::BoardSource s = charts::BoardSourceOf(m_Attr.instrument);
  // While PgUp/PgDn steps through instruments the agent is still the last
  // shown one's: its totals are not the board's instrument's.
  if (const CDataAgent* trend = CDataAgent::At(trendAgent_); trend != nullptr &&
                                                             trend->instrument.market == m_Attr.instrument.market &&
                                                             trend->instrument.index == m_Attr.instrument.index)
    s.trendTotals = trend->totals;
  s.converted = CurrencyConversion != 0;
  s.multiplier = PriceMultiplier;
  s.convertedDecimals = ConvertedDecimals;
  return s;
}

// The text stays UTF-8 here, whereas DrawQuoteBoard converts its own copy to GBK.
void TDrawView::FormatQuoteItem(std::string* text, int* slot, int code) const {
  charts::FormatBoardValue(Board(), code, text, slot);
}

void TDrawView::PaintQuoteBoard() {
  if (tabChooser_->TabIndex() != 0) return;
  // Measure first: a board of another height moves the grid below it.
  const int height = DrawQuoteBoard(nullptr, msgPage_->width());
  // The page takes its new height before Panel1Resize lays out what is below it, and the repaint
  // comes last.
  if (height != msgPage_->height()) {
    msgPage_->setGeometry(0, 0, msgPage_->width(), height);
    Panel1Resize();
  }
  // Needed even when the height is unchanged: the measuring pass has reset the hit rectangles, and
  // the book and price cells get their real widths only from a pass with a DC.
  msgPage_->Repaint();
}

// Runs once with a null DC to measure and again to paint. Both passes take the same branches,
// which keeps the returned height equal to the painted one, so anything that moves y must not
// depend on the DC.
int TDrawView::DrawQuoteBoard(HDC dc, int W) {
  // Clears cells left by the previous instrument or item list. An empty rectangle never matches
  // the hover test.
  std::memset(BoardHitRects, 0, sizeof BoardHitRects);
  const charts::BoardSource src = Board();
  if (dc != nullptr) {
    RECT all{0, 0, W, msgPage_->height()};
    HBRUSH back = CreateSolidBrush(Key(1));
    FillRect(dc, &all, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
  }
  // Without a name record the last height is kept, so the page does not collapse.
  if (src.name == nullptr) return std::max(BoardHeight, 0);
  BoardPainter p(dc, W);
  const int m = BoardPainter::m;
  // Right edge of the left column's values: with a 24 pixel label and 70 pixels for ten digits it
  // is 5 + 24 + 70 = 99.
  const int valueRight = m + p.lw_ + p.v10_;

  // Title: name and short code.
  std::string code(src.name->code, strnlen(src.name->code, sizeof src.name->code));
  if (const STKSHORTCODE* shortCode = TDataIO::GetShortCodeRecord(m_Attr.instrument.Value())) {
    // The length is bounded by the array size, as a full field may have no terminator. A blank
    // short code keeps the name record's code.
    const std::string s(shortCode->code, strnlen(shortCode->code, sizeof shortCode->code));
    if (!s.empty()) code = s;
  }
  const std::string title =
      std::string(src.name->name, strnlen(src.name->name, sizeof src.name->name)) + "(" + code + ")";
  // Only the title's height matters while measuring, so a single digit stands for it.
  const SIZE t = Extent(p.measure_, p.title_, dc != nullptr ? title : std::string("0"));
  if (dc != nullptr) {
    HGDIOBJ old = SelectObject(dc, p.title_);
    SetTextColor(dc, Key(24));
    controls::AntialiasTextOut(dc, (W - t.cx) / 2, 2, title.c_str(), static_cast<int>(title.size()));
    SelectObject(dc, old);
  }
  int y = t.cy + 4;
  p.Separator(y);
  y += 1;

  // Each call overwrites the shared text and slot, so a value must be drawn before the next one is
  // fetched.
  auto value = [&](int code, std::string* text, int* slot) {
    charts::FormatBoardValue(src, code, text, slot);
    *text = Gbk(*text);
  };
  auto label = [&](int code) { return Gbk(charts::QuoteItemLabel(src, code)); };
  std::string text;
  int slot = 0;

  // Stock and Hong Kong indexes get a fixed list in place of DetailItems, and none of its rows
  // gets a hit rectangle.
  if (src.indexClass && (src.marketType == kMarketStocks || src.marketType == kMarketHongKong)) {
    static const struct {
      const char* label;
      int code;
    } kIndexRows[] = {{"最新指数", 0}, {"指数涨跌", 2}, {"涨跌幅度", 4}, {"昨日收盘", 3}, {"今日开盘", 5},
                      {"今日最高", 7}, {"今日最低", 9}, {"总成交量", 6}, {"总成交额", 10}};
    for (const auto& row : kIndexRows) {
      p.Text(p.label_, Key(31), m, y, p.rn_, Gbk(row.label), false);
      value(row.code, &text, &slot);
      // These labels have four characters, so the value edge allows for two label widths.
      p.Text(p.value_, Slot(slot), 2 * m + 2 * p.lw_ + p.v10_, y, p.rn_, text, true);
      y += p.rn_;
    }
  } else {
    const STKREAL* q = src.quote;
    // Stocks and Hong Kong always show five levels. Futures and spot do so only when some level
    // below the best holds a price or volume; other types show just the best bid and ask.
    bool depth = src.marketType == kMarketStocks || src.marketType == kMarketHongKong;
    if ((src.marketType == kMarketFutures || src.marketType == kMarketSpot) && q != nullptr) {
      for (int i = 1; i < 5 && !depth; ++i)
        depth = q->bids[i].price != 0 || q->bids[i].volume != 0 || q->asks[i].price != 0 || q->asks[i].volume != 0;
    }
    bool left = true;
    // Matches no group, so the first item always gets a separator above it.
    int previousGroup = -1;
    int count = 0;
    while (count < 32 && DetailItems[count] != 0) ++count;
    for (int k = 0; k < count; ++k) {
      const int item = DetailItems[k];
      if (item < 1 || item > charts::kBoardCodes) continue;  // no such item
      const int group = charts::QuoteItemGroup(item);
      // A new group first closes a half-filled row, then starts again in the left column.
      if (group != previousGroup) {
        if (!left) y += p.rn_;
        p.Separator(y);
        y += 1;
        left = true;
      }
      previousGroup = group;
      const int code = item - 1;
      if (item == 17 || item == 27) {
        const bool bid = item == 17;
        const std::string name = depth ? label(code) : Gbk(bid ? "买入" : "卖出");
        // With only one level to show, the numbered labels give way to plain 买入 and 卖出.
        p.Text(p.label_, Key(31), m, y, p.rb_, name, false);
        value(code, &text, &slot);
        const int R = m + p.lw_ + p.v10_;
        const int width = p.Width(p.large_, text);
        // A wide price would run into its label, so it starts right after the label instead. With
        // R = 99 and a 24 pixel label the limit is 34: a 70 pixel price would begin at 29 and is
        // moved, a 60 pixel one begins at 39 and stays right-aligned.
        const bool moved = R - width < 2 * m + p.lw_;
        const RECT price = p.Text(p.large_, Slot(slot), moved ? 2 * m + p.lw_ : R, y, p.rb_, text, !moved);
        // Cells 0 to 9 follow the book from top to bottom: the fifth ask is 0, the best ask 4, the
        // best bid 5 and the fifth bid 9.
        BoardHitRects[bid ? 5 : 4] = price;
        // A level's volume code is its price code plus five.
        value(code + 5, &text, &slot);
        p.Text(p.large_, Slot(slot), moved ? price.right + m : W - R, y, p.rb_, text, false);
        y += p.rb_;
        left = true;
        continue;
      }
      if ((item >= 18 && item <= 21) || (item >= 28 && item <= 31)) {
        if (!depth) continue;
        p.Text(p.label_, Key(31), m, y, p.rn_, label(code), false);
        value(code, &text, &slot);
        const RECT price = p.Text(p.value_, Slot(slot), valueRight, y, p.rn_, text, true);
        const int level = item <= 21 ? item - 17 : item - 27;  // 1 ... 4 below the best
        // Item 31 is level 4 and lands in cell 0, item 28 in cell 3, item 21 in cell 9.
        BoardHitRects[item <= 21 ? 5 + level : 4 - level] = price;
        value(code + 5, &text, &slot);
        p.Text(p.value_, Slot(slot), W - valueRight, y, p.rn_, text, false);
        y += p.rn_;
        left = true;
        continue;
      }
      if (item == 39 || item == 40) {
        p.Text(p.label_, Key(31), m, y, p.rn_, label(code), false);
        value(code - 1, &text, &slot);
        p.Text(p.value_, Slot(slot), valueRight, y, p.rn_, text, true);
        value(code + 1, &text, &slot);
        p.Text(p.value_, Slot(slot), W - m, y, p.rn_, text, true);
        y += p.rn_;
        left = true;
        continue;
      }
      // Skipped before the column changes, so the next item takes the free place.
      if ((item == 37 || item == 38) && src.marketType == kMarketSpot) continue;
      // The right column is measured from the right edge: at W = 200 with the sizes above its
      // label starts at 101 and its value ends at 195.
      const int labelX = left ? m : W - m - p.lw_ - p.v10_;
      const int right = left ? valueRight : W - m;
      p.Text(p.label_, Key(31), labelX, y, p.rn_, label(code), false);
      value(code, &text, &slot);
      const RECT r = p.Text(p.value_, Slot(slot), right, y, p.rn_, text, true);
      // Items that react to hovering, mapped to the cells after the book's ten. Items missing
      // here, such as the volumes, get no hand cursor.
      static const struct {
        int item, cell;
      } kCells[] = {{4, 10}, {10, 11}, {6, 12}, {8, 13}, {37, 14}, {38, 15}, {43, 16}};
      for (const auto& c : kCells)
        if (c.item == item) BoardHitRects[c.cell] = r;
      // The row ends after its right cell or after the last item, so three items take two rows.
      if (!left || k == count - 1) y += p.rn_;
      left = !left;
    }
    // Drawn after the cells so that it lies on top of them.
    if (g_underline.shown && dc != nullptr)
      HLine(dc, g_underline.segment.left, g_underline.segment.right, g_underline.segment.top, Key(33));
  }
  p.Separator(y);
  y += 1;

  // The unit row depends on the text LoadProductSettings read; without it there is nothing to
  // switch.
  if (src.marketType == kMarketForeignFutures && NativeUnitText[0] != 0) {
    const int rn = p.rn_;
    if (dc != nullptr) {
      RECT row{0, y, W, y + rn};
      HBRUSH fill = CreateSolidBrush(Key(64));
      FillRect(dc, &row, fill);
      DeleteObject(fill);
    }
    p.Text(p.label_, Key(31), m, y, rn, Gbk("单位"), false);
    const RECT native = p.Text(p.label_, Key(31), W - m, y, rn, NativeUnitText, true);
    const RECT converted = p.Text(p.label_, Key(31), valueRight, y, rn, ConvertedUnitText, true);
    if (dc != nullptr) {
      // A tick before the unit the prices are shown in.
      const int x0 = (CurrencyConversion ? converted.left : native.left) - 14;
      const int y0 = y + rn / 2 - 1;
      // Vertical offset of each column of the tick: down for three columns, then up for four.
      static const int kFrom[7] = {0, 1, 2, 1, 0, -1, -2};
      HPEN pen = CreatePen(PS_SOLID, 1, Key(24));
      HGDIOBJ old = SelectObject(dc, pen);
      for (int c = 0; c < 7; ++c) {
        MoveToEx(dc, x0 + c, y0 + kFrom[c], nullptr);
        // LineTo leaves out its end point, so each column is three pixels high.
        LineTo(dc, x0 + c, y0 + kFrom[c] + 3);
      }
      // The old pen goes back first, because GDI does not delete a pen still selected into a DC.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    // The whole row is one cell, so a click on either unit toggles the conversion.
    BoardHitRects[17] = RECT{m, y, W - m, y + rn};
    y += rn;
    p.Separator(y);
    y += 1;
  }
  // Kept for the case above where no name record is available.
  BoardHeight = y;
  return y;
}

void TDrawView::MsgPageMouseMove(int x, int y) {
  const RECT old = g_underline.segment;
  const bool wasShown = g_underline.shown;
  // Cleared first, so leaving a cell yields an empty segment that differs from the old one and
  // triggers the repaint.
  g_underline.segment = RECT{};
  int hit = -1;
  for (int i = 0; i < 18 && hit < 0; ++i) {
    const RECT& r = BoardHitRects[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) hit = i;
  }
  if (hit >= 0) {
    SetCursor(LoadCursorA(0, IDC_HAND));
    // The unit row gets the hand cursor but no underline, since it is a switch and not a price.
    if (hit != 17) {
      const RECT& r = BoardHitRects[hit];
      g_underline.segment = RECT{r.left, r.bottom - 1, r.right, r.bottom - 1};
      g_underline.shown = true;
    } else {
      g_underline.shown = false;
    }
  } else {
    g_underline.shown = false;
  }
  // Repaints only when the underline appears, vanishes or moves; otherwise every mouse move would
  // redraw the board.
  if (wasShown != g_underline.shown || std::memcmp(&old, &g_underline.segment, sizeof old) != 0) msgPage_->Repaint();
  HideSidePanelTip();
  PostMessage(Handle(), WM_NCMOUSEMOVE, 0, 0);
}

void TDrawView::MsgPageMouseDown(bool right, int x, int y) {
  Activate();
  // A right click only activates the view and opens the menu; it neither picks a price nor
  // switches the unit.
  if (right) {
    PopupMenuAtControlPoint(panel1_->Handle(), x, y);
    return;
  }
  // In mode 1 a single press picks the price and a double click places the order; in mode 0 the
  // double click does the picking.
  if (Settings().grabPriceMode == 1) PickBoardPrice();
  const RECT& unit = BoardHitRects[17];
  // The width test comes first because the inclusive test would accept the point 0,0 in a cleared
  // rectangle.
  if (unit.right > unit.left && PointInRectInclusive(x, y, unit.left, unit.top, unit.right, unit.bottom)) {
    // The relayout is posted rather than sent, so this handler finishes before the chart is
    // reloaded.
    CurrencyConversion = CurrencyConversion ? 0 : 1;
    PostMessage(QuoteHost().MainWindow(), kChartRelayout, 0, 0);
  }
}

void TDrawView::MsgPageDblClick() {
  if (Settings().grabPriceMode == 0) {
    PickBoardPrice();
  } else if (Settings().grabPriceMode == 1) {
    ChartHost().OrderFromChart();
  }
}

void TDrawView::LoadProductSettings() {
  FetchPositionsAndOrders();
  // Reset before anything is read, so an instrument without an entry keeps multiplier 1 and shows
  // no unit row.
  PriceMultiplier = 1.0;
  std::memset(NativeUnitText, 0, sizeof NativeUnitText);
  std::memset(ConvertedUnitText, 0, sizeof ConvertedUnitText);
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  if (type == kMarketForeignFutures && name != nullptr) {
    const std::string code(name->code, strnlen(name->code, sizeof name->code));
    // An entry holds five fields: multiplier, native unit, converted unit, decimals and the key of
    // an exchange rate.
    const std::string entry = mkt::ProfileString("..\\cfg\\forfur.ini", "PARAM", code, "", 128);
    if (!entry.empty()) {
      char fields[5][32] = {};
      const char* at = entry.c_str();
      for (auto& field : fields) at = NextPipeField(at, field, sizeof field);
      PriceMultiplier = std::atof(fields[0]);
      CopyStringToBuffer(fields[1], NativeUnitText, sizeof NativeUnitText);
      CopyStringToBuffer(fields[2], ConvertedUnitText, sizeof ConvertedUnitText);
      ConvertedDecimals = std::atoi(fields[3]);
      // The rate defaults to 1, which leaves the multiplier alone. A multiplier of 2.5 with a rate
      // of 4 becomes 10.
      const std::string rate = mkt::ProfileString("..\\cfg\\forex.ini", "FOREX", fields[4], "1", 31);
      PriceMultiplier *= std::atof(rate.c_str());
    }
  }
  const std::string ui = UserFile("defui.ini");
  // The size is read only when the switch is on; otherwise the threshold is 0.
  BigOrderThreshold = mkt::ProfileInt(ui, "UI", "BVEnabled", 0) != 0 ? mkt::ProfileInt(ui, "UI", "BigVol", 0) : 0;
  if (BrokerQueueShown && type == kMarketHongKong) ChartHost().RequestBrokerQueue(m_Attr.instrument);
  // Fills the zero-ended item list that DrawQuoteBoard walks, chosen by market, so it must run
  // again for each new instrument.
  LoadDetailItems(m_Attr.instrument.market, DetailItems);
}
