// The trend view's two pages drawn over its chart: the trade-detail page
// (every deal of the day in side-by-side blocks, paged with PageUp and
// PageDown) and the price-volume page (the volume at each traded price, and
// the day's volume by deal nature). Both are painted into the view's
// off-screen picture like the charts, each under its own title row.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "charts/ChartInstrument.h"
#include "charts/DealNature.h"
#include "charts/TRendForm.h"
#include "charts/TradeDetailPage.h"
#include "market/CDataAgent.h"
#include "market/UtilSettings.h"
#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"
#include "platform/text/GbkCodec.h"
#include "quotes/TChildView.h"

namespace {

// Keys count from 1, so key 1 reads colors[0]. A key of 0 must not be passed.
COLORREF Colour(int key) { return Settings().colors[key - 1]; }

constexpr int kTitleRow = 18;
constexpr int kUpperRowHeight = 16;
constexpr int kLowerTableHeight = 127;
constexpr int kLowerCaptionWidth = 80;
constexpr int kScrollBarWidth = 17;

void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out its end point, so the pixel at x2 is not drawn.
void HLine(HDC dc, int x1, int x2, int y) {
  MoveToEx(dc, x1, y, nullptr);
  LineTo(dc, x2, y);
}

// Measures with the font currently selected into dc, so select the drawing font first.
SIZE Extent(HDC dc, const std::string& gbk) {
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  return s;
}

// GBK text right-aligned to `right`.
void RightText(HDC dc, int right, int y, const std::string& gbk, COLORREF c) {
  SetTextColor(dc, c);
  TextOutA(dc, right - Extent(dc, gbk).cx, y, gbk.c_str(), static_cast<int>(gbk.size()));
}

void Text(HDC dc, int x, int y, const std::string& gbk, COLORREF c) {
  SetTextColor(dc, c);
  TextOutA(dc, x, y, gbk.c_str(), static_cast<int>(gbk.size()));
}

// The format must take exactly one double. Results longer than 63 characters are cut.
std::string Printf(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

// The name is converted from GBK to UTF-8 to join the UTF-8 literals, and the finished title is
// converted back to GBK for TextOutA. Without a name record the title is empty.
std::string TRendForm::PageTitle(bool detail) const {
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  if (name == nullptr) return {};
  char text[160];
  // While data is loading, the percentage replaces the title on both pages.
  if (LoadPercent != 100) {
    std::snprintf(text, sizeof text, " 正在读取数据: %u%%", static_cast<unsigned>(LoadPercent));
  } else {
    const std::string nm = platform::GbkToUtf8(std::string(name->name, strnlen(name->name, sizeof name->name)));
    const std::string code(name->code, strnlen(name->code, sizeof name->code));
    std::snprintf(text, sizeof text, detail ? " 成交明细－%s(%s)    PageUp 上翻、PageDown 下翻" : " 价量分布－%s(%s)",
                  nm.c_str(), code.c_str());
  }
  return platform::GBK(text);
}

// Measures the same scheme font that PaintDetailPage draws with. DetailPageKey uses these metrics
// as well, so a page turn moves by exactly the number of rows painted.
TradeDetailMetrics TRendForm::DetailMetrics(HDC dc) const {
  HFONT font = CreateSchemeFont(5, 0, false);
  HGDIOBJ old = SelectObject(dc, font);
  const SIZE digit = Extent(dc, "0"), wide = Extent(dc, platform::GBK("芝"));
  // The font must be out of the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  const RECT panel = DetailPanelRect();
  return TradeDetailLayout(TradeDetailFont{int(digit.cx), int(digit.cy), int(wide.cx), int(wide.cy)}, RectWidth(panel),
                           RectHeight(panel), charts::MarketTypeOf(m_Attr.instrument));
}

RECT TRendForm::DetailPanelRect() const {
  return RECT{ChartRect.left, ChartRect.top + kTitleRow, ChartRect.right, ChartRect.bottom};
}

// Returns 0 when there is no tick agent, the read fails or the data pointer is null, so callers
// may loop up to the count without checking the pointer.
int TRendForm::DetailDeals(const STKTICK** deals) const {
  const void* data = nullptr;
  int count = 0;
  if (TickAgent() < 0 || !CDataAgent::GetData(TickAgent(), &data, &count)) count = 0;
  *deals = static_cast<const STKTICK*>(data);
  return *deals != nullptr ? count : 0;
}

void TRendForm::PaintTitleRow(HDC dc, bool detail) {
  const RECT title{ChartRect.left, ChartRect.top, ChartRect.right, ChartRect.top + kTitleRow};
  Fill(dc, title, detail ? Colour(34) : RGB(0xFF, 0x80, 0x00));
  HFONT font = detail ? CreateSchemeFont(16, 0, false)
                      : CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  Text(dc, title.left + 2, title.top + 3, PageTitle(detail), detail ? Colour(22) : RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(font);
}

// Draws the frame, then fills the blocks from left to right, each from top to bottom, starting
// with the deal that TradeDetailFirstDeal picks from DetailFirst. Only futures have the opened and
// closed columns; futures and spot have the nature column.
void TRendForm::PaintDetailPage(HDC dc) {
  PaintTitleRow(dc, true);
  const RECT r = DetailPanelRect();
  Fill(dc, r, Colour(1));
  const TradeDetailMetrics m = DetailMetrics(dc);
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  const bool futures = type == kMarketFutures, spot = type == kMarketSpot;
  HPEN edge = CreatePen(PS_SOLID, 1, Colour(14));
  HGDIOBJ oldPen = SelectObject(dc, edge);
  HLine(dc, r.left, r.right, r.top);
  HLine(dc, r.left, r.right, r.top + m.rowHeight);
  MoveToEx(dc, r.right - 1, r.top, nullptr);
  LineTo(dc, r.right - 1, r.bottom);
  HLine(dc, r.left, r.right, r.bottom - 1);
  HFONT font = CreateSchemeFont(5, 0, false);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const STKTICK* deals = nullptr;
  const int count = DetailDeals(&deals);
  const int first = TradeDetailFirstDeal(DetailFirst, count, m);
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  // The clamp keeps the precision within 0 to 10 whatever the record holds. Two decimals are used
  // without a record.
  const int decimals = name != nullptr ? std::clamp<int>(name->decimals, 0, 10) : 2;
  char priceFormat[16], changeFormat[16];
  // Builds a format from a format: %% becomes a single %, so two decimals give "%8.2f" for the
  // price and "%.2f" for the change.
  std::snprintf(priceFormat, sizeof priceFormat, "%%8.%df", decimals);
  std::snprintf(changeFormat, sizeof changeFormat, "%%.%df", decimals);
  for (int block = 0; block < m.blocks; ++block) {
    const int left = m.blockWidth * block + r.left;
    MoveToEx(dc, left, r.top, nullptr);
    LineTo(dc, left, r.bottom);
    // Column right edges, left to right.
    int right = left;
    // Adds a width to the running edge and returns the new edge. Widths of 40 and 50 from a left
    // of 0 give right edges of 40 and 90.
    const auto column = [&](int width) { return right += width; };
    // The order of these calls is the order of the columns on screen.
    const int time = column(m.time), price = column(m.price), change = column(m.change), volume = column(m.volume);
    // An absent column does not move the running edge; its 0 is a placeholder that is not drawn
    // with.
    const int opened = futures ? column(m.opened) : 0, closed = futures ? column(m.closed) : 0;
    const int nature = futures || spot ? column(m.nature) : 0;
    const int titleY = r.top + m.charTop;
    const COLORREF titleColour = Colour(31);
    RightText(dc, time, titleY, platform::GBK("时间"), titleColour);
    RightText(dc, price, titleY, platform::GBK("价格"), titleColour);
    RightText(dc, change, titleY, platform::GBK("涨跌"), titleColour);
    RightText(dc, volume, titleY, platform::GBK("现手"), titleColour);
    if (futures) {
      RightText(dc, opened, titleY, platform::GBK("开仓"), titleColour);
      RightText(dc, closed, titleY, platform::GBK("平仓"), titleColour);
    }
    if (futures || spot) RightText(dc, nature, titleY, platform::GBK("性质"), titleColour);
    for (int j = 0; j < m.rowsPerBlock; ++j) {
      // With 30 rows per block and a first deal of 100, row 2 of block 1 shows deal 30 + 100 + 2 =
      // 132.
      const int index = block * m.rowsPerBlock + first + j;
      // Past the last deal the rest of the block stays empty, and later blocks stop at their first
      // row.
      if (index < 0 || index >= count) break;
      const TradeDetailRow row = TradeDetailRowOf(deals, index, m_Attr.instrument);
      // Row 0 of the block is the column titles, hence j + 1. Digits and Chinese text have their
      // own vertical offsets.
      const int top = r.top + (j + 1) * m.rowHeight, y = top + m.digitTop;
      RightText(dc, time, y, row.time, Colour(31));
      RightText(dc, price, y, Printf(priceFormat, row.price), Colour(row.priceColor));
      RightText(dc, change, y, Printf(changeFormat, row.change), Colour(row.priceColor));
      RightText(dc, volume, y, Printf("%.0f", row.volume), Colour(row.directionColor));
      if (futures) {
        RightText(dc, opened, y, Printf("%.0f", row.opened), Colour(row.interestColor));
        RightText(dc, closed, y, Printf("%.0f", row.closed), Colour(row.interestColor));
      }
      if (futures || spot)
        RightText(dc, nature, top + m.charTop, platform::GBK(charts::DealNatureWord(row.nature, type)),
                  Colour(row.directionColor));
    }
  }
  // The old objects go back into the DC before the font and pen are deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldPen);
  DeleteObject(edge);
}

// Recomputes the distribution from the deals on each paint, then draws the upper table, its scroll
// bar and, for futures and spot, the lower table. It also records the table's row counts in
// PriceTable, which the scrolling methods rely on.
void TRendForm::PaintPricePage(HDC dc) {
  PaintTitleRow(dc, false);
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  const bool lowerShown = type == kMarketFutures || type == kMarketSpot;
  const RECT upper{ChartRect.left, ChartRect.top + kTitleRow, ChartRect.right,
                   ChartRect.bottom - (lowerShown ? kLowerTableHeight : 0)};
  // Covers the lower table's area too, not just the upper rectangle.
  Fill(dc, RECT{ChartRect.left, upper.top, ChartRect.right, ChartRect.bottom}, Colour(1));
  const STKTICK* deals = nullptr;
  const int count = DetailDeals(&deals);
  const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
  // Loading and computing must come before Bars, UpperCell and LowerCell are used below.
  DistributePrice.LoadTicks(deals, count, attr);
  DistributePrice.Compute(attr);
  HFONT font = CreateSchemeFont(16, 0, false);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const int eight = Extent(dc, "8").cx;
  const bool hundreds = type == 1 || type == 4 || type == 6 || charts::IsIndexClass(m_Attr.instrument);
  int widths[3] = {};
  DistributionGridColumns(RectWidth(upper), widths);
  const int c1 = upper.left + widths[0], c2 = c1 + widths[1];
  // A block of volume behind a number field of ten eights, then the share after it.
  const auto blocks = [&](int left, int top, int height, int first, COLORREF firstColour, int second,
                          COLORREF secondColour, const std::string& number, COLORREF numberColour,
                          const std::string& share) {
    // The number is right-aligned in this field and the blocks start at its end, so they line up
    // from row to row. With digits 6 pixels wide the field takes 60.
    const int field = left + 10 * eight;
    int x = field;
    if (first > 0) Fill(dc, RECT{x, top, x + first, top + height}, firstColour);
    x += first;
    // A second width of -1 means there is no second block, while 0 still leaves the two-pixel gap
    // before the share.
    if (second >= 0) {
      x += 2;
      if (second > 0) Fill(dc, RECT{x, top, x + second, top + height}, secondColour);
      x += second;
    }
    RightText(dc, field - 2, top, number, numberColour);
    Text(dc, x + 5, top, share, Colour(31));
  };
  // The upper table: a title row, then one row per traded price.
  Fill(dc, RECT{upper.left, upper.top, upper.right, upper.top + kUpperRowHeight}, Colour(34));
  Text(dc, upper.left + 2, upper.top, platform::GBK("成交价"), Colour(22));
  Text(dc, c1 + 2, upper.top, platform::GBK("成交量--占比"), Colour(22));
  Text(dc, c2 - 120 + 10 * eight, upper.top, platform::GBK("最活跃"), Colour(38));
  Text(dc, c2 + 2, upper.top, platform::GBK("竞买率"), Colour(22));
  const int rows = static_cast<int>(DistributePrice.Bars.size());
  // One row goes to the titles: a height of 400 gives 400 / 16 - 1 = 24. The minimum of 1 keeps
  // the scroll arithmetic valid in a very low view.
  const int visible = std::max(1, RectHeight(upper) / kUpperRowHeight - 1);
  const int last = std::max(0, rows - visible);
  PriceTable.rows = rows;
  PriceTable.visible = visible;
  // A negative PriceFirst means no chosen position: futures and spot then show the last screen,
  // others the top. A chosen row is limited to the last screen, as the number of rows may have
  // changed since.
  PriceTable.first = PriceFirst < 0 ? (lowerShown ? last : 0) : std::min(PriceFirst, last);
  for (int j = 0; j < visible && PriceTable.first + j < rows; ++j) {
    // UpperCell counts its rows from 1.
    const int r = PriceTable.first + j + 1;
    const int top = upper.top + (j + 1) * kUpperRowHeight;
    // Needed because visible is at least 1 even when no full row fits.
    if (top + kUpperRowHeight > upper.bottom) break;
    const CDistributePrice::UpperRow cell = DistributePrice.UpperCell(r, widths[1], hundreds);
    Text(dc, upper.left + 2, top, cell.price, Colour(cell.priceColor));
    // The share after the blocks stays inside its cell.
    IntersectClipRect(dc, c1, top, c2, top + kUpperRowHeight);
    blocks(c1, top, kUpperRowHeight - 4, cell.sellerWidth, Colour(19), cell.buyerWidth, Colour(21), cell.total,
           Colour(cell.totalColor), cell.share);
    // A null region removes clipping altogether, so the buyers' share in the next column can be
    // drawn.
    SelectClipRgn(dc, nullptr);
    Text(dc, c2 + 2, top, cell.buyerShare, Colour(31));
  }
  PaintPriceScrollBar(dc, upper);
  // The lower table: the day's volume by deal nature.
  if (lowerShown) {
    // 127 / 9 gives 14 pixels. Rows 1 to 8 start 14 to 112 pixels below the dividing line, and the
    // first 14 pixels stay free.
    const int rowHeight = kLowerTableHeight / 9;
    const int top0 = ChartRect.bottom - kLowerTableHeight;
    HPEN edge = CreatePen(PS_SOLID, 1, Colour(14));
    HGDIOBJ oldPen = SelectObject(dc, edge);
    HLine(dc, ChartRect.left, ChartRect.right, top0);
    SelectObject(dc, oldPen);
    DeleteObject(edge);
    const int cellWidth = RectWidth(ChartRect) - kLowerCaptionWidth;
    for (int r = 1; r <= 8; ++r) {
      const int top = top0 + r * rowHeight;
      const CDistributePrice::LowerRow cell = DistributePrice.LowerCell(r, cellWidth, type);
      const std::string label = platform::GBK(cell.label);
      Text(dc, ChartRect.left + (kLowerCaptionWidth - Extent(dc, label).cx) / 2, top, label, Colour(48));
      const int left = ChartRect.left + kLowerCaptionWidth;
      // The -1 asks for a single block.
      blocks(left, top, rowHeight - 4, cell.width, Colour(cell.color), -1, 0, cell.counter, Colour(48), cell.share);
      // The inner part is painted over the start of the block, first in the background colour and
      // then two pixels narrower, which leaves a thin gap at its right. A width of 30 gives 28
      // coloured pixels and 2 of background.
      if (cell.innerWidth > 0) {
        const int x = left + 10 * eight;
        Fill(dc, RECT{x, top, x + cell.innerWidth, top + rowHeight - 4}, Colour(1));
        Fill(dc, RECT{x, top, x + std::max(0, cell.innerWidth - 2), top + rowHeight - 4}, Colour(48));
      }
    }
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// Stores the bar and thumb rectangles in PriceTable for the mouse methods. When all rows fit, both
// stay empty, so PricePageMouseDown finds nothing to hit.
void TRendForm::PaintPriceScrollBar(HDC dc, const RECT& upper) {
  PriceTableView& t = PriceTable;
  t.bar = t.thumb = RECT{};
  if (t.rows <= t.visible) return;
  t.bar = RECT{upper.right - kScrollBarWidth, upper.top, upper.right, upper.bottom};
  // Limited to a third of the bar, so a low bar still has a track between its arrows.
  const int arrow = std::min(kScrollBarWidth, RectHeight(t.bar) / 3);
  const int trackTop = t.bar.top + arrow, trackBottom = t.bar.bottom - arrow;
  const int track = trackBottom - trackTop;
  // The thumb's share of the track is the visible share of the rows, but at least 8 pixels. A
  // track of 300 with 20 of 100 rows visible gives 60.
  const int thumb = std::min(track, std::max(8, track * t.visible / t.rows));
  // Spreads the first row over the free part of the track. In the same case row 40 puts the thumb
  // (300 - 60) * 40 / 80 = 120 pixels down. PricePageThumbTo reverses this.
  const int thumbTop = trackTop + (track - thumb) * t.first / std::max(1, t.rows - t.visible);
  t.thumb = RECT{t.bar.left, thumbTop, t.bar.right, thumbTop + thumb};
  Fill(dc, t.bar, RGB(0xE4, 0xE4, 0xE4));
  Fill(dc, RECT{t.bar.left + 1, t.thumb.top + 1, t.bar.right - 1, t.thumb.bottom - 1}, RGB(0xA8, 0xA8, 0xA8));
  // The two arrows, as small triangles.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x40, 0x40, 0x40));
  HGDIOBJ old = SelectObject(dc, pen);
  const int mid = (t.bar.left + t.bar.right) / 2;
  // Each line is 2i + 1 pixels wide, so the triangles grow through 1, 3, 5 and 7 pixels away from
  // their tips.
  for (int i = 0; i < 4; ++i) {
    const int up = t.bar.top + arrow / 2 - 2 + i, down = t.bar.bottom - arrow / 2 + 2 - i;
    HLine(dc, mid - i, mid + i + 1, up);
    HLine(dc, mid - i, mid + i + 1, down);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Limits the row itself, so callers may pass positions before the start or past the end. It uses
// the row counts of the last paint.
void TRendForm::ScrollPriceTable(int first) {
  const int last = std::max(0, PriceTable.rows - PriceTable.visible);
  first = std::clamp(first, 0, last);
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  // On the last screen of a futures or spot market the table follows the new prices again.
  PriceFirst = first == last && (type == kMarketFutures || type == kMarketSpot) ? -1 : first;
  // The repaint turns PriceFirst into a new PriceTable.first and places the thumb.
  RebuildAndRender(false);
}

// 38 and 40 move by one row, 33 and 34 by a screen, and 36 and 35 go to the two ends. Other keys
// do not cause a redraw.
void TRendForm::PricePageKey(int key) {
  const PriceTableView& t = PriceTable;
  switch (key) {
    case 38:
      ScrollPriceTable(t.first - 1);
      break;
    case 40:
      ScrollPriceTable(t.first + 1);
      break;
    case 33:
      ScrollPriceTable(t.first - t.visible);
      break;
    case 34:
      ScrollPriceTable(t.first + t.visible);
      break;
    case 36:
      ScrollPriceTable(0);
      break;
    case 35:
      // Deliberately past the end; ScrollPriceTable brings it back to the last screen.
      ScrollPriceTable(t.rows);
      break;
    default:
      break;
  }
}

// One row per 120 units and at least one, with a positive delta moving towards the first row. A
// delta of -300 moves two rows down.
void TRendForm::PricePageWheel(int delta) {
  const int rows = std::max(1, std::abs(delta) / 120);
  ScrollPriceTable(PriceTable.first + (delta > 0 ? -rows : rows));
}

// Returns true when the point lies on the scroll bar, whichever part was hit, and false when there
// is no bar or the point is outside it.
bool TRendForm::PricePageMouseDown(int x, int y) {
  const PriceTableView& t = PriceTable;
  if (RectWidth(t.bar) <= 0 || x < t.bar.left || x >= t.bar.right || y < t.bar.top || y >= t.bar.bottom) return false;
  // Must stay the same formula as in PaintPriceScrollBar, or the clickable arrows would not match
  // the drawn ones.
  const int arrow = std::min(kScrollBarWidth, RectHeight(t.bar) / 3);
  if (y < t.bar.top + arrow) {
    ScrollPriceTable(t.first - 1);
  } else if (y >= t.bar.bottom - arrow) {
    ScrollPriceTable(t.first + 1);
  } else if (y < t.thumb.top) {
    // A click on the track moves one screen towards the pointer.
    ScrollPriceTable(t.first - t.visible);
  } else if (y >= t.thumb.bottom) {
    ScrollPriceTable(t.first + t.visible);
  } else {
    // Remembers where on the thumb the button went down, so the thumb does not jump to the pointer
    // when dragging starts.
    priceThumbGrab_ = y - t.thumb.top;
  }
  return true;
}

// Turns the pointer's height into a first row while the thumb is held. A negative priceThumbGrab_
// means no drag is under way.
void TRendForm::PricePageThumbTo(int y) {
  const PriceTableView& t = PriceTable;
  if (priceThumbGrab_ < 0) return;
  const int arrow = std::min(kScrollBarWidth, RectHeight(t.bar) / 3);
  const int span = RectHeight(t.bar) - 2 * arrow - RectHeight(t.thumb);
  const int last = std::max(0, t.rows - t.visible);
  // The thumb fills the track or there is no bar, so there is nowhere to drag and the division
  // below would fail.
  if (span <= 0) return;
  const int offset = y - priceThumbGrab_ - (t.bar.top + arrow);
  // Adding half the span rounds to the nearest row for positive offsets. With a span of 240 and a
  // last row of 80, an offset of 122 gives (9760 + 120) / 240 = 41.
  const int first = (offset * last + span / 2) / span;
  // Redraws only when the limited row differs from the one shown, since small pointer moves often
  // stay on the same row.
  if (std::clamp(first, 0, last) != t.first) ScrollPriceTable(first);
}

void TRendForm::DetailPageKey(int key) {
  // A memory DC is enough here, as it only serves to measure the font.
  HDC dc = CreateCompatibleDC(nullptr);
  const TradeDetailMetrics m = DetailMetrics(dc);
  DeleteDC(dc);
  const STKTICK* deals = nullptr;
  const int count = DetailDeals(&deals);
  const int screen = m.rowsPerBlock * m.blocks;
  switch (key) {
    case 33:
    case 34: {
      // DetailFirst of -1 means the page follows the newest deals. It is turned into a real index
      // first, so that paging starts from what is on screen.
      int first = DetailFirst == -1 ? TradeDetailFirstDeal(-1, count, m) : DetailFirst;
      if (key == 33) {
        first = std::max(0, first - screen);
      } else {
        first += screen;
        // With 1000 deals and 120 to a screen, paging down from 800 gives 920, and 920 + 120
        // reaches the end, so the page follows again. From 700 it stops at 820.
        if (first + screen >= count) first = -1;  // the last screen follows the newest deals
      }
      DetailFirst = first;
      break;
    }
    case 36:
      // When all deals fit on one screen the page keeps following; otherwise it is fixed at the
      // first deal.
      DetailFirst = count <= screen ? -1 : 0;
      break;
    case 35:
      DetailFirst = -1;
      break;
    default:
      // Leaves without a redraw, as nothing has changed.
      return;
  }
  RebuildAndRender(false);
}
