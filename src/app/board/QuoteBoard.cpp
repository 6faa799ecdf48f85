/*
 * Keeps a grid of quote cards drawn in an off-screen image and turns mouse and menu actions into
 * calls on the frame. MeasureQuoteBoard derives the cell size from the fonts, LayoutQuoteBoard and
 * TakeRoom turn it into grid_, and PaintAll or RedrawCell then draws cards into image_, which
 * paintEvent copies to the widget. The chosen block, the column count and the shown flag live in
 * the frame and are read from there each time. A change must therefore run in order: measure, lay
 * out, refit the page, renew the push list, paint.
 */
#include "app/board/QuoteBoard.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/TMFrame.h"
#include "app/commands/CommandExecutor.h"
#include "app/commands/ModalFlagScope.h"
#include "market/ReferZoneTable.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "pages/PageRecords.h"
#include "pages/ViewHistory.h"
#include "pages/ViewRequest.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/TChildView.h"

namespace app {

namespace {

constexpr UINT kOpenViewMessage = 2026;  // UM_REALTIME_EVENT, wParam 0: open a view
// The card width allows for a name of this length; a longer name does not widen the card, and its
// text is clipped at the band.
constexpr const char* kMeasureName = "欧元美元";

// Scheme colours are numbered from 1 here while the array starts at 0, so Colour(17) reads
// colors[16]; n must be at least 1.
COLORREF Colour(int n) { return Settings().colors[n - 1]; }

}  // namespace

// The scheme fonts of the bands, made when the board is measured (start-up
// and scheme changes) and kept for painting.
struct BoardFonts {
  HFONT name = CreateSchemeFont(1, 0, false);
  HFONT time = CreateSchemeFont(8, 0, false);
  HFONT lead = CreateSchemeFont(9, 0, false);
  HFONT tail = CreateSchemeFont(11, 0, false);
  HFONT range = CreateSchemeFont(15, 0, false);
  BoardFonts() = default;
  // The destructor deletes the font handles, so a copy would delete the same ones a second time.
  BoardFonts(const BoardFonts&) = delete;
  BoardFonts& operator=(const BoardFonts&) = delete;
  ~BoardFonts() {
    for (HFONT f : {name, time, lead, tail, range, hint}) DeleteObject(f);
  }
  HFONT hint =
      CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, platform::GBK("宋体").c_str());
};

namespace {

// Measures text without leaving the font selected. MeasureQuoteBoard destroys the old fonts while
// the canvas context may live on, and a font must not be deleted while a context still holds it.
SIZE Extent(HDC dc, HFONT font, const std::string& gbk) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  SelectObject(dc, old);
  return s;
}

// FillRect leaves out the right and bottom edges, so callers pass a RECT whose right and bottom
// lie one past the last pixel.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Text(HDC dc, HFONT font, COLORREF colour, const std::string& gbk, RECT r, UINT format) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  // The transparent background keeps the band colour that Fill laid down before the text.
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, gbk.c_str(), static_cast<int>(gbk.size()), &r, format);
  SelectObject(dc, old);
}

std::string Format(const char* pattern, int decimals, double value) {
  char format[32];
  std::snprintf(format, sizeof format, pattern, decimals);
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

BoardPrice SplitBoardPrice(const std::string& text, int decimals) {
  // With one decimal the large part takes the point along: "1234.5" splits into "123" and "4.5",
  // while "1.0854" with four decimals splits into "1.08" and "54".
  const std::size_t trailing = decimals == 1 ? 3 : 2;
  if (text.size() < 3) return {{}, text};
  const std::size_t cut = text.size() - std::min(trailing, text.size());
  return {text.substr(0, cut), text.substr(cut)};
}

// A price is an integer scaled by its divisor: 10854 with divisor 10000 and 4 decimals gives
// "1.0854". A divisor of 0 counts as 1, so a record without one prints its raw number.
std::string BoardPriceText(std::uint32_t price, std::uint32_t divisor, int decimals) {
  return Format("%%.%df", decimals, static_cast<double>(price) / static_cast<double>(divisor == 0 ? 1 : divisor));
}

int BoardRows(int columns, int height, int rowHeight, int members) {
  // A grid keeps one row, where an empty board shows its hint.
  if (members < 0) return 1;
  // Rounds up, so a part-filled last row counts: 7 members in 3 columns need (7 + 2) / 3 = 3 rows.
  // A height of 250 with rows of 100 then cuts this to 2.
  const int needed = (members + columns - 1) / std::max(1, columns);
  return std::max(1, std::min(needed, height / std::max(1, rowHeight)));
}

// In fixed mode the width argument is ignored and the result's width is computed; in fitted mode
// the columns argument is ignored. Either way the result has at least one column and one row.
BoardGrid LayOutBoard(bool fixed, int columns, int width, int height, int columnWidth, int rowHeight, int members) {
  BoardGrid g;
  columnWidth = std::max(1, columnWidth);
  if (fixed) {
    g.columns = std::max(1, columns);
    g.width = columnWidth * g.columns;
  } else {
    // A width of 500 with columns of 120 would hold 4 and is cut to 3, yet the board keeps all 500
    // pixels. A width of 100 holds none, so the board gets one column and grows to 120.
    g.columns = std::min(3, width / columnWidth);
    g.width = width;
    if (g.columns <= 0) {
      g.columns = 1;
      g.width = columnWidth;
    }
  }
  g.rows = BoardRows(g.columns, height, rowHeight, members);
  return g;
}

int BoardColumnsForWindow(int columns, int columnWidth, int windowWidth) {
  // With 3 columns of 120 in a window of 480, the 330 pixels left after the page's share are less
  // than 360, so 330 / 120 = 2 columns remain. One column stays however narrow the window gets.
  if (windowWidth - 150 >= columnWidth * columns) return columns;
  return std::max(1, (windowWidth - 150) / std::max(1, columnWidth));
}

// ---------------------------------------------------------------- the splitter

namespace {

// The 2-px bar left of the board; dragging it sets the board's width.
class BoardSplitter : public QWidget {
 public:
  BoardSplitter(QWidget* frame, QuoteBoard& board) : QWidget(frame), board_(board) {
    setCursor(Qt::SplitHCursor);
    setObjectName("Splitter1");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const COLORREF c = Colour(17);
    // A COLORREF holds red in its lowest byte, then green, then blue, so the bytes are picked out
    // in that order for QColor.
    p.fillRect(rect(), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  }
  void mousePressEvent(QMouseEvent* e) override { pressX_ = e->position().toPoint().x(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The board lies to the right of the bar, so a drag to the left widens it: pressed at 1 and
    // released at -39 gives -40, and a board of 300 becomes 340. The bar itself moves only when
    // the page is laid out again.
    const int moved = e->position().toPoint().x() - pressX_;
    if (moved != 0) board_.Splitter1Moved(std::max(0, board_.width() - moved));
  }

 private:
  QuoteBoard& board_;
  int pressX_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- the board

QuoteBoard::QuoteBoard(TMFrame& frame) : QWidget(&frame), frame_(frame) {
  setObjectName("DrawGrid1");
  // The splitter is a sibling of the board inside the frame, so TakeRoom places both in the
  // frame's coordinates. Both stay hidden until TakeRoom finds the board switched on.
  splitter_ = new BoardSplitter(&frame, *this);
  hide();
  splitter_->hide();
  chooser_ = [](HWND owner, const char* caption) { return QuoteHost().ChooseUserBlock(owner, caption); };
  tracker_ = [](QMenu& menu, QPoint screen) { menu.exec(screen); };
  BuildMenu();
}

// The splitter is the frame's child but holds a reference to this board, so it has to go together
// with the board.
QuoteBoard::~QuoteBoard() { delete splitter_; }

void QuoteBoard::BuildMenu() {
  menu_ = std::make_unique<QMenu>();
  menu_->setObjectName("PopupMenu3");
  menu_->addAction(QString::fromUtf8("选择商品(&B)"), [this] { N34Click(); })->setObjectName("N34");
  QMenu* columns = menu_->addMenu(QString::fromUtf8("显示列数(&V)"));
  columns->menuAction()->setObjectName("DispCol");
  const char* captions[] = {"1列(&1)", "2列(&2)", "3列(&3)"};
  const char* names[] = {"N110", "N210", "N310"};
  for (int tag = 1; tag <= 3; ++tag) {
    QAction* a = columns->addAction(QString::fromUtf8(captions[tag - 1]), [this, tag] { N110Click(tag); });
    // PopupMenu3Popup finds the three column items by these names; a renamed item would no longer
    // get its tick.
    a->setObjectName(names[tag - 1]);
    a->setCheckable(true);
  }
  menu_->addSeparator();
  menu_->addAction(QString::fromUtf8("关闭(&C)"), [this] { N41Click(); })->setObjectName("N41");
  // The ticks are set afresh at each opening, because Qt flips a checkable item on a click even
  // when N110Click then declines the column count.
  connect(menu_.get(), &QMenu::aboutToShow, this, [this] { PopupMenu3Popup(); });
}

BlockRecord* QuoteBoard::Block() const { return static_cast<BlockRecord*>(frame_.BoardBlockRecord()); }

// Tells no block (-1) from an empty block (0). Both end in a grid of one row, where the hint is
// drawn.
int QuoteBoard::MemberCount() const {
  const BlockRecord* b = Block();
  return b == nullptr ? -1 : b->memberCount;
}

bool QuoteBoard::Visible() { return frame_.QuoteBoardShown(); }

// Lists the members that have a card, in block order: a grid of 3 by 4 with 10 members gives all
// 10, with 20 members the first 12. RedrawCell searches the same range, so both must keep the same
// limit.
std::vector<STKMS> QuoteBoard::VisibleMembers() {
  std::vector<STKMS> out;
  const BlockRecord* b = Block();
  if (!Visible() || b == nullptr) return out;
  const int n = std::min(grid_.columns * grid_.rows, static_cast<int>(b->memberCount));
  for (int i = 0; i < n; ++i) out.push_back(STKMS{b->members[i].market, b->members[i].index});
  return out;
}

void QuoteBoard::MeasureQuoteBoard() {
  fonts_ = std::make_unique<BoardFonts>();
  platform::Dc memory;
  HDC dc = &memory;
  const BoardFonts& f = *fonts_;
  const SIZE name = Extent(dc, f.name, platform::GBK(kMeasureName));
  const SIZE time = Extent(dc, f.time, "00:00:00");
  const SIZE lead = Extent(dc, f.lead, "0000");
  const SIZE tail = Extent(dc, f.tail, "0.0");
  const SIZE range = Extent(dc, f.range, "L:00.0000 ");
  // The four text heights are summed before the factor is applied, while the card rounds each band
  // by itself. Four heights of 12 make a row of BoardBand(48) = 67 but bands of 17 each, 68
  // together, which is why drawing clips at the card's edge.
  rowHeight_ = BoardBand(std::max(lead.cy, tail.cy) + name.cy + time.cy + range.cy);
  // Low and high stand side by side in one band, so the range text counts twice for the width but
  // once for the height. The row height is a lower limit too, so a card is at least as wide as it
  // is tall.
  const int candidate = std::max(
      {lead.cx + tail.cx, static_cast<int>(name.cx), static_cast<int>(time.cx), static_cast<int>(2 * range.cx)});
  columnWidth_ = std::max(candidate, rowHeight_);
}

// In fitted mode grid_.width is the input, so the caller must store the wanted width there first,
// as Splitter1Moved does. The resulting column count goes back to the frame, where the next fixed
// layout reads it.
void QuoteBoard::LayoutQuoteBoard(bool fixed) {
  const int boardWidth = fixed ? 0 : grid_.width;
  grid_ = LayOutBoard(fixed, frame_.QuoteColumns(), boardWidth, height(), columnWidth_, rowHeight_, MemberCount());
  frame_.SetQuoteColumns(grid_.columns);
}

// Puts the board at the right end of the offered area and returns the pixels it used, 0 when it is
// switched off.
int QuoteBoard::TakeRoom(int left, int top, int width, int height) {
  if (!Visible()) {
    hide();
    splitter_->hide();
    return 0;
  }
  // The window's width leaves the page at least 150 pixels of its own.
  const int columns = BoardColumnsForWindow(frame_.QuoteColumns(), columnWidth_, frame_.width());
  if (columns != frame_.QuoteColumns()) {
    frame_.SetQuoteColumns(columns);
    grid_ = LayOutBoard(true, columns, 0, height, columnWidth_, rowHeight_, MemberCount());
  }
  // Leaves space for the splitter in a narrow area. With 1000 pixels offered and a grid of 360,
  // the board starts at left + 640, the splitter at left + 638, and 362 is returned.
  const int w = std::min(grid_.width, std::max(0, width - kSplitterWidth));
  const QRect wanted(left + width - w, top, w, height);
  // An unchanged rectangle skips the repaint and the push list. Otherwise the rows are counted
  // again from the new height before painting.
  if (geometry() != wanted) {
    const BoardGrid before = grid_;
    setGeometry(wanted);
    grid_.rows = BoardRows(grid_.columns, height, rowHeight_, MemberCount());
    PaintAll();
    // Other cards are visible now: they are followed live.
    if (grid_.rows != before.rows || grid_.columns != before.columns) frame_.RebuildPushList(true);
  }
  splitter_->setGeometry(wanted.left() - kSplitterWidth, top, kSplitterWidth, height);
  show();
  splitter_->show();
  splitter_->raise();
  raise();
  return w + kSplitterWidth;
}

// The first layout settles the width and columns the page must make room for; the second counts
// the rows from the height the board has after the refit. The push list and the painting come last
// because both depend on the final grid.
void QuoteBoard::Changed(bool fixed) {
  LayoutQuoteBoard(fixed);
  frame_.RefitPage();  // the page gives up or takes back the board's room
  LayoutQuoteBoard(fixed);
  frame_.RebuildPushList(true);
  PaintAll();
}

void QuoteBoard::Relayout() { Changed(true); }

// Renews only the fonts and the cell size. The grid and the image keep their old shape until a
// layout and a repaint follow, as Relayout does them.
void QuoteBoard::ApplyScheme() { MeasureQuoteBoard(); }

QRect QuoteBoard::CellRect(int column, int row) const {
  return QRect(column * columnWidth_, row * rowHeight_, columnWidth_, rowHeight_);
}

// The strip right of the last column and below the last row belongs to no cell: with 3 columns of
// 120, x = 400 gives column 3 and the answer is false. The outputs are written only on success.
bool QuoteBoard::CellAt(QPoint p, int* column, int* row) const {
  if (p.x() < 0 || p.y() < 0) return false;
  const int c = p.x() / std::max(1, columnWidth_), r = p.y() / std::max(1, rowHeight_);
  if (c >= grid_.columns || r >= grid_.rows) return false;
  *column = c;
  *row = r;
  return true;
}

HDC QuoteBoard::CanvasDc() {
  // bits() also parts the image from a copy someone keeps of it.
  const uchar* bits = image_.bits();
  if (!canvasDc_ || bits != canvasBits_) {
    // The old context is closed before the new one opens, since Qt allows one active painter on an
    // image at a time.
    canvasDc_.reset();
    canvasDc_ = std::make_unique<platform::Dc>(image_);
    canvasBits_ = bits;
  }
  return canvasDc_.get();
}

void QuoteBoard::PaintAll() {
  if (width() <= 0 || height() <= 0) return;
  if (image_.size() != size()) {
    canvasDc_.reset();  // before its pixels go
    image_ = QImage(size(), QImage::Format_RGB32);
  }
  // Clears the whole image first, so cells without a member and the strip beside the cards show
  // the background and no remains of earlier cards.
  image_.fill(QColor(Colour(17) & 0xFF, (Colour(17) >> 8) & 0xFF, (Colour(17) >> 16) & 0xFF));
  for (int r = 0; r < grid_.rows; ++r)
    for (int c = 0; c < grid_.columns; ++c) DrawGrid1DrawCell(c, r, CellRect(c, r));
  update();
}

void QuoteBoard::DrawGrid1DrawCell(int column, int row, const QRect& cell) {
  if (image_.isNull()) return;
  // There are no fonts before the first measurement, so a paint that comes earlier does the
  // measuring here.
  if (!fonts_) MeasureQuoteBoard();
  HDC dc = CanvasDc();
  const BlockRecord* b = Block();
  const int index = column + row * grid_.columns;
  if (b == nullptr || b->memberCount == 0) {
    // The hint belongs to the first cell only. It tells a board without a block from a block
    // without members.
    if (index != 0) return;
    const char* hint = b != nullptr ? "请向报价排板块中添加品种。" : "点击鼠标右键，在弹出的菜单中指定窗口内容。";
    Text(dc, fonts_->hint, Colour(24), platform::GBK(hint),
         RECT{cell.left() + 4, cell.top() + 4, cell.right() + 1 - 4, cell.bottom() + 1 - 4}, DT_WORDBREAK);
    return;
  }
  if (index >= b->memberCount) return;
  const BlockMember& m = b->members[index];
  TMarketData* market = TDataIO::Market(m.market);
  // A member whose market has no name table, or whose index lies past its end, leaves its cell as
  // it was.
  if (market == nullptr || market->Names() == nullptr || m.index >= market->Count()) return;
  const STKNAME& n = market->Names()[m.index];
  STKREAL q{};
  // Without a quote table q stays zeroed, and the card shows 00:00:00 before the zone shift and
  // zero prices.
  if (market->Quotes() != nullptr) q = market->Quotes()[m.index];
  ++cardsPainted_;

  const BoardFonts& f = *fonts_;
  // QRect::right() is the last pixel inside, while a RECT's right is one past it, hence the + 1
  // here and on the bottom edges.
  const int left = cell.left(), right = cell.right() + 1, w = cell.width();
  int y = cell.top();
  // Each band rounds on its own, so the bands may run past the card: they stop at its edge.
  const auto band = [&](int top, int h) { return RECT{left, top, right, std::min(top + h, cell.bottom() + 1)}; };
  // 1. Name.
  const std::string name(n.name, strnlen(n.name, sizeof n.name));
  int h = BoardBand(Extent(dc, f.name, name).cy);
  Fill(dc, band(y, h), Colour(56));
  Text(dc, f.name, Colour(24), name, band(y, h), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  y += h;
  // 2. Time of the last quote in the reference zone.
  int hour = static_cast<int>((q.changeTime >> 12) & 0x1F);
  ShiftHourToReferZone(&ReferZones(), m.market, n.cls, &hour);
  char time[16];
  // The time is packed as hour, minute and second with 6 bits each for the lower two: 09:30:15 is
  // 9 * 4096 + 30 * 64 + 15 = 38799. Only the hour goes through the zone shift.
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", hour, static_cast<int>((q.changeTime >> 6) & 0x3F),
                static_cast<int>(q.changeTime & 0x3F));
  h = BoardBand(Extent(dc, f.time, time).cy);
  Fill(dc, band(y, h), Colour(62));
  Text(dc, f.time, Colour(18), time, band(y, h), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  y += h;
  // 3. Last price, its last digits large in the up/down colour.
  const BoardPrice price = SplitBoardPrice(BoardPriceText(q.last, n.priceDivisor, n.decimals), n.decimals);
  const SIZE lead = Extent(dc, f.lead, price.lead), tail = Extent(dc, f.tail, price.tail);
  h = BoardBand(std::max(lead.cy, tail.cy));
  Fill(dc, band(y, h), Colour(56));
  // Centres the two parts as one text. With a card of 120, a lead of 40 and a tail of 30, the
  // split is at 25 + 40 = 65; the lead ends there and the tail begins there.
  const int split = left + (w - tail.cx - lead.cx) / 2 + lead.cx;
  // Both parts stand on one bottom line, placed so that the tail is centred: a tail of 20 in a
  // band of 28 ends 4 pixels above the band's end.
  const int bottom = std::min(y + h - (h - static_cast<int>(tail.cy)) / 2, cell.bottom() + 1);
  Text(dc, f.lead, Colour(48), price.lead, RECT{left, y, split, bottom}, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  Text(dc, f.tail, Colour(UpDownColorIndex(q.last, q.prevSettle)), price.tail, RECT{split, y, right, bottom},
       DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
  y += h;
  // 4. Low and high.
  const double divisor = n.priceDivisor == 0 ? 1.0 : n.priceDivisor;
  const std::string low = Format("L:%%.%df", n.decimals, q.low / divisor);
  const std::string high = Format("H:%%.%df", n.decimals, q.high / divisor);
  // Low and high use the same font, so the height of one serves for both.
  h = BoardBand(Extent(dc, f.range, low).cy);
  RECT r = band(y, h);
  Fill(dc, r, Colour(62));
  const int middle = left + w / 2;
  Text(dc, f.range, Colour(18), low, RECT{left, r.top, middle, r.bottom}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  Text(dc, f.range, Colour(18), high, RECT{middle, r.top, right, r.bottom}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // 5. The frame; neighbours share their lines.
  HPEN pen = CreatePen(PS_SOLID, 1, Colour(32));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Starts one pixel early from the second column or row on, on the neighbour's line: with cards
  // of 120, column 1 begins at x = 119, where column 0 drew its right edge. The null brush leaves
  // the bands untouched.
  Rectangle(dc, left - (column > 0 ? 1 : 0), cell.top() - (row > 0 ? 1 : 0), right, cell.bottom() + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// The live path: repaints a single card and asks Qt to refresh just that rectangle. An instrument
// without a card on show costs only the search.
void QuoteBoard::RedrawCell(const STKPTR& instrument) {
  const BlockRecord* b = Block();
  if (b == nullptr) return;
  const int n = std::min(grid_.columns * grid_.rows, static_cast<int>(b->memberCount));
  for (int i = 0; i < n; ++i) {
    const BlockMember& m = b->members[i];
    if (m.market != instrument.market || m.index != instrument.index) continue;
    // Turns the member index back into a cell: with 3 columns, member 7 is in column 1, row 2.
    const QRect cell = CellRect(i % grid_.columns, i / grid_.columns);
    DrawGrid1DrawCell(i % grid_.columns, i / grid_.columns, cell);
    update(cell);
    return;
  }
}

void QuoteBoard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // After a resize the image no longer matches the widget, so the cards are painted anew before
  // the copy.
  if (image_.size() != size()) PaintAll();
  p.drawImage(0, 0, image_);
}

// ---------------------------------------------------------------- mouse and menu

void QuoteBoard::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::RightButton) return DrawGrid1MouseDown(e->globalPosition().toPoint());
  if (e->button() == Qt::LeftButton) DrawGrid1Click(p.x(), p.y());
}

// Qt delivers the first press as an ordinary press, so DrawGrid1Click has already run when this
// arrives.
void QuoteBoard::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  DrawGrid1DblClick(p.x(), p.y());
}

// Gives the keyboard back to the active page view, so that keys keep reaching the chart or list
// after a click on the board.
void QuoteBoard::FocusActiveView() {
  PageWindow* pages = frame_.Pages();
  PageView* active = pages != nullptr ? pages->ActiveView() : nullptr;
  if (active != nullptr && active->Window() != 0) SetFocus(active->Window());
}

void QuoteBoard::DrawGrid1Click(int x, int y) {
  int c = 0, r = 0;
  const BlockRecord* b = Block();
  if (b != nullptr && CellAt(QPoint(x, y), &c, &r)) {
    const int i = c + r * grid_.columns;
    if (i < b->memberCount) {
      currentIndex_ = i;
      frame_.SetOrderContract(STKPTR(b->members[i].market, 0, b->members[i].index));
    }
  }
  // Runs for clicks outside the cards as well; only the choice of the contract needs a valid card.
  FocusActiveView();
}

void QuoteBoard::DrawGrid1DblClick(int x, int y) {
  const BlockRecord* b = Block();
  int c = 0, r = 0;
  if (b == nullptr || !CellAt(QPoint(x, y), &c, &r)) return;
  const int index = c + r * grid_.columns;
  if (index >= b->memberCount) return;
  const int kind = frame_.TrendChartPreferred() ? VIEW_TREND : VIEW_KLINE;
  // The request is a member and not a local, so it stays alive after this method returns; the next
  // double-click overwrites it.
  if (!request_) request_ = std::make_unique<ViewRequest>();
  ViewRequest& request = *request_;
  request = frame_.Commands().DefaultRequest(kind);
  auto members = std::make_shared<std::vector<STKPTR>>();
  members->reserve(b->memberCount);
  // The hand-over list holds the whole block, including members that have no card because the grid
  // is full.
  for (int i = 0; i < b->memberCount; ++i) members->emplace_back(b->members[i].market, 0, b->members[i].index);
  // Must come before the list is moved into the request, since members is empty after that.
  CopyStk(&request.attr.instrument, (*members)[static_cast<std::size_t>(index)]);
  request.attr.currentBlock = static_cast<std::uint32_t>(frame_.BoardBlockId());
  request.list.items = std::move(members);
  request.list.position = index;
  SendViewRequest(frame_.Handle(), kOpenViewMessage, request);
  FocusActiveView();
}

void QuoteBoard::DrawGrid1MouseDown(QPoint screen) { tracker_(*menu_, screen); }

void QuoteBoard::PopupMenu3Popup() {
  const int columns = frame_.QuoteColumns();
  // A column count outside 1 to 3 ticks the first item. The name is put together from the number:
  // 2 gives "N210".
  const int checked = columns == 2 ? 2 : columns == 3 ? 3 : 1;
  for (QAction* a : menu_->findChildren<QAction*>()) {
    if (a->objectName() == "N110" || a->objectName() == "N210" || a->objectName() == "N310")
      a->setChecked(a->objectName() == QString("N%1").arg(checked) + "10");
  }
}

void QuoteBoard::N34Click() {
  int id = -1;
  {
    // The modal flag covers only the chooser and is dropped before the board is rebuilt below.
    ModalFlagScope modal;
    id = chooser_(frame_.Handle(), "选择报价排板块");
  }
  TBlockGroup* blocks = frame_.BlockTables();
  if (id < 0 || blocks == nullptr) return;
  BlockRecord* block = blocks->FindBlockById(id);
  // Choosing the block already on show changes nothing, so the layout and the push list are left
  // alone.
  if (block == nullptr || block == Block()) return;
  frame_.SetBoardBlock(block, id);
  Changed(true);
}

void QuoteBoard::N110Click(int tag) {
  // Three columns of 120 take 360 pixels and need a window wider than 390; otherwise the click has
  // no effect.
  if (!BoardColumnsFit(tag, columnWidth_, frame_.width())) return;
  frame_.SetQuoteColumns(tag);
  Changed(true);
}

void QuoteBoard::N41Click() { frame_.SetQuoteBoardShown(false); }

void QuoteBoard::Splitter1Moved(int boardWidth) {
  grid_.width = boardWidth;
  LayoutQuoteBoard(false);
  // TakeRoom may replace grid_ with a fixed layout, whose width is a multiple of the column width.
  // Should that happen during the refit, a dragged width of 400 would shrink to 360 with columns
  // of 120, so the fitted grid is put back afterwards.
  const BoardGrid fitted = grid_;
  frame_.RefitPage();
  grid_ = fitted;
  frame_.RebuildPushList(true);
  PaintAll();
}

}  // namespace app
