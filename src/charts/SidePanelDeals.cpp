// The side panel's deal grid: the day's deals of the instrument (or only the
// big ones), newest first or last, following the newest deal unless paused,
// and for Hong Kong stocks the broker queue with the brokers' names.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartInstrument.h"
#include "charts/ChartViewHost.h"
#include "charts/DealNature.h"
#include "charts/QuoteBoard.h"
#include "charts/SidePanelPart.h"
#include "charts/TDrawView.h"
#include "controls/EToolTip.h"
#include "controls/KaloTabSet.h"
#include "core/MemAlloc.h"
#include "core/TDbfTable.h"
#include "market/CDataAgent.h"
#include "market/ReferZoneTable.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/painting/Dc.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteViewHost.h"

namespace {

constexpr char kBrokerListPath[] = "..\\cfg\\Brokerlist.dbf";
// One heading row and 40 entries on each side, the same 40 that the bounds checks in DealCell and
// BrokerNameOfQueueEntry use.
constexpr int kBrokerRows = 41;

// Colour numbers start at 1 while the settings array starts at 0, so Key(1) reads colors[0]; key
// must be at least 1.
COLORREF Key(int key) { return Settings().colors[key - 1]; }

// The broker list, loaded at the first showing of a broker queue and kept.
std::unique_ptr<TDbfTable> g_brokerList;
// The main window's tip of broker names, made on first use.
std::unique_ptr<EToolTip> g_tip;

using charts::Extent;

// A cell's text: mode 0 centred, 2 right-aligned 2 px in, else left 5 px in;
// "***" at the left edge when a centred or right-aligned text does not fit.
void DrawCellText(HDC dc, const RECT& cell, const std::string& gbk, int mode, HFONT font, COLORREF colour) {
  // For a cell from 100 to 160 and a text 40 wide, mode 0 starts at 110, mode 2 at 118 and any
  // other mode at 105. The text of another mode isn't checked against the width. The height
  // measured here also centres the "***".
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  const int width = cell.right - cell.left;
  int x = cell.left + 5;
  std::string text = gbk;
  if (mode == 0 || mode == 2) {
    if (s.cx > width) {
      text = "***";
      x = cell.left;
    } else {
      x = mode == 0 ? cell.left + (width - s.cx) / 2 : cell.right - 2 - s.cx;
    }
  }
  SetTextColor(dc, colour);
  TextOutA(dc, x, cell.top + (cell.bottom - cell.top - s.cy) / 2, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, old);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

COLORREF DirectionColour(std::uint8_t direction) {
  return direction == 0 ? Key(21) : direction == 1 ? Key(19) : Key(20);
}

// A nonzero flag means number is no broker number but a step, which DealCell shows with a sign and
// BrokerNameOfQueueEntry gives no name.
struct BrokerEntry {
  std::uint8_t flag;
  std::uint16_t number;
};

// Entries are 3 bytes each, a flag and then the number with its low byte first; the sell side
// starts after the 40 buy entries, at byte 120. Sell entry 2 is thus at offset 126, and bytes 0x10
// 0x27 give 10000. There is no range check, so callers keep i within 0 to 39.
BrokerEntry QueueEntry(const STKBROKERQ& q, bool sell, int i) {
  const std::uint8_t* e = q.entries + (sell ? 120 : 0) + 3 * i;
  return BrokerEntry{e[0], static_cast<std::uint16_t>(e[1] | (e[2] << 8))};
}

// Gives a pointer into the market's own array, or null when there is no market, no queue array, no
// instrument, or an index beyond the market's count. Callers must check for null.
const STKBROKERQ* BrokerQueueOf(const STKPTR& s) {
  TMarketData* market = charts::MarketOf(s);
  if (market == nullptr || market->BrokerQueues() == nullptr || s.IsNone() || s.index >= market->Count())
    return nullptr;
  return &market->BrokerQueues()[s.index];
}

}  // namespace

void HideSidePanelTip() {
  if (g_tip != nullptr) g_tip->Hide();
}

// Both outputs are cleared first, so a null return always comes with a count of 0. The result
// points into the agent's records rather than to a copy. `before` is the record just ahead of the
// first listed one, which DealCell needs to work out that deal's differences.
const STKTICK* TDrawView::DealSource(int* count, const STKTICK** before) const {
  *count = 0;
  *before = nullptr;
  // CurrentDealRowsSource picks its agent by the same rule; the two must agree, or the held and
  // listed counts compared there would belong to different agents.
  const int agent = tickAgent_ >= 0 ? tickAgent_ : tickDetailAgent_;
  const void* records = nullptr;
  int n = 0;
  if (agent < 0 || !CDataAgent::GetData(agent, &records, &n) || records == nullptr || n <= 0) return nullptr;
  const auto* deals = static_cast<const STKTICK*>(records);
  // The newest deals of a detail agent sit after the older ones it still
  // holds; there is an older one only when it holds more than it lists.
  const CDataAgent* a = CDataAgent::At(agent);
  if (agent == tickDetailAgent_ && a != nullptr && a->count > n) *before = deals - 1;
  *count = n;
  return deals;
}

// Counts the heading row too, so callers subtract fixedRows to get the rows left for deals. A
// height of 198 with rows of 18 gives 11.
int TDrawView::DealGridVisibleRows() const {
  return std::max(1, DealGrid.rowHeight > 0 ? stringGrid1_->height() / DealGrid.rowHeight : 1);
}

// Keeps the last page full: with 101 rows, one of them fixed, and 11 visible, the top row can go
// no further than 91, which shows rows 91 to 100. The inner max keeps the clamp's bounds in order
// for a short list.
void TDrawView::SetDealGridTopRow(int top) {
  const int visible = DealGridVisibleRows() - DealGrid.fixedRows;
  const int last = std::max(DealGrid.fixedRows, DealGrid.rowCount - std::max(1, visible));
  DealGrid.topRow = std::clamp(top, DealGrid.fixedRows, last);
}

// With the newest last, 101 rows, one fixed and 11 visible, the top row becomes 101 - (11 - 1) =
// 91 and the selected row 100. A list shorter than the grid, say 4 rows, gives 4 - (4 - 1) = 1,
// directly below the heading.
void TDrawView::ShowNewestDeal() {
  DealGridState& g = DealGrid;
  if ((m_Attr.Property & kPropertyNewestDealOnTop) != 0) {
    g.topRow = g.fixedRows;
    g.row = g.fixedRows;
  } else {
    g.topRow = g.rowCount - (std::min(DealGridVisibleRows(), g.rowCount) - g.fixedRows);
    g.row = std::max(0, g.rowCount - 1);
  }
  if (g.topRow < g.fixedRows) g.topRow = g.fixedRows;
}

// Takes a snapshot of what the rows were built from: the agent's buffer and counters, the listed
// count, and the settings that decide filtering and column widths. The newest record is copied by
// value, so that AddNewDealRows can later tell whether the buffer still has it in the same place.
TDrawView::DealRowsSource TDrawView::CurrentDealRowsSource() const {
  DealRowsSource s;
  s.agent = tickAgent_ >= 0 ? tickAgent_ : tickDetailAgent_;
  if (const CDataAgent* a = CDataAgent::At(s.agent); a != nullptr && a->IsActive()) {
    s.records = a->data;
    s.held = a->count;
    s.appended = a->cycle;
    if (s.records != nullptr && s.held > 0)
      std::memcpy(&s.newest, static_cast<const STKTICK*>(s.records) + (s.held - 1), sizeof s.newest);
  }
  const STKTICK* before = nullptr;
  DealSource(&s.listed, &before);
  s.instrument = m_Attr.instrument.Value();
  s.threshold = BigOrderThreshold;
  s.panelWidth = panel1_->width();
  s.labelFont = ViewFonts().panel2;
  s.valueFont = ViewFonts().panel3;
  s.valid = true;
  return s;
}

// Returns true when the rows were brought up to date from the last snapshot; false leaves the grid
// as it was and makes FillDealGrid rebuild it.
bool TDrawView::AddNewDealRows() {
  const DealRowsSource& was = dealRows_;
  if (!was.valid || BrokerQueueShown) return false;
  const DealRowsSource now = CurrentDealRowsSource();
  if (now.agent != was.agent || now.records != was.records || now.records == nullptr ||
      now.instrument != was.instrument || now.threshold != was.threshold || now.panelWidth != was.panelWidth ||
      now.labelFont != was.labelFont || now.valueFont != was.valueFont)
    return false;
  // Only live appends since: as many more held as appended, the newest held
  // then still in its place.
  const int added = now.held - was.held;
  // Going from 500 held to 503 while the counter also rises by 3 passes. If the count stayed at
  // 500 while the counter rose by 3, older records were dropped and positions no longer match, so
  // the rows are rebuilt.
  if (added < 0 || now.appended < was.appended || now.appended - was.appended != static_cast<std::uint32_t>(added))
    return false;
  if (was.held > 0 &&
      std::memcmp(static_cast<const STKTICK*>(now.records) + (was.held - 1), &was.newest, sizeof was.newest) != 0)
    return false;
  // The listed deals are the newest held: the first listed moved by `shift`.
  const int shift = (now.held - now.listed) - (was.held - was.listed);
  if (shift < 0 || shift > was.listed) return false;
  int rows = now.listed + 1;
  if (BigOrderThreshold >= 2) {
    if (BigDealIndex == nullptr) return false;
    int used = 0;
    // Drops the entries that slid out of the list and renumbers the others in place: with a shift
    // of 3, entry 2 goes and entry 50 becomes 47. Writing never overtakes reading, because used is
    // at most i.
    for (int i = 0; i < bigDealCount_; ++i) {
      if (BigDealIndex[i] < static_cast<std::uint32_t>(shift)) continue;
      BigDealIndex[used++] = BigDealIndex[i] - static_cast<std::uint32_t>(shift);
    }
    int n = 0;
    const STKTICK* before = nullptr;
    const STKTICK* deals = DealSource(&n, &before);
    // Only the new deals are tested: with 100 listed before, a shift of 3 and 100 now, the scan
    // starts at 97 and covers 97 to 99.
    bigDealCount_ = IndexBigDeals(deals, was.listed - shift, n, used);
    rows = bigDealCount_ + 1;
  }
  // `was` refers to dealRows_ itself, so this assignment must come after its last use.
  dealRows_ = now;
  SettleDealRows(rows, false);
  return true;
}

// Adds to BigDealIndex, after its first `used` entries, the positions of the deals in [from, n)
// that reach the threshold, and returns the new count. Positions count from the first listed deal
// and stay ascending. With a unit of 100 and a threshold of 50, a deal needs a volume of 5000.
// deals may be null when n is 0, as the loop then doesn't run.
int TDrawView::IndexBigDeals(const STKTICK* deals, int from, int n, int used) {
  const double least = static_cast<double>(charts::VolumeUnitOf(m_Attr.instrument)) * BigOrderThreshold;
  auto count = static_cast<std::uint32_t>(used);
  for (int i = from; i < n; ++i) {
    if (deals[i].volume < least) continue;
    if (count == BigDealCapacity) {
      // Doubled when full; when that fails the list ends here.
      const std::uint32_t grown = std::max<std::uint32_t>(1024, BigDealCapacity * 2);
      // The new block is obtained before the old one is freed, so a failed allocation leaves the
      // entries found so far usable.
      auto* bigger = static_cast<std::uint32_t*>(MemAlloc(grown * sizeof(std::uint32_t)));
      if (bigger == nullptr) break;
      if (BigDealIndex != nullptr) std::memcpy(bigger, BigDealIndex, count * sizeof(std::uint32_t));
      MemFree(BigDealIndex);
      BigDealIndex = bigger;
      BigDealCapacity = grown;
    }
    BigDealIndex[count++] = static_cast<std::uint32_t>(i);
  }
  return static_cast<int>(count);
}

// `force` does two things: it skips the quick path and, through SettleDealRows, jumps to the
// newest deal even while the grid is paused.
void TDrawView::FillDealGrid(bool force) {
  // New deals of a notice add their rows; the measuring and the count of
  // every row are for the rest.
  if (!force && AddNewDealRows()) return;
  // Cleared ahead of the broker queue's early return, so that the first fill after leaving the
  // queue can't build on an old snapshot.
  dealRows_.valid = false;
  // With an empty look the next PaintDealGrid finds no match and draws the whole area again
  // instead of moving rows.
  dealPicture_ = DealGridPicture{};
  DealGridState& g = DealGrid;
  const ViewFontSet& fonts = ViewFonts();
  HDC measure = CreateCompatibleDC(nullptr);
  const SIZE zero = Extent(measure, fonts.panel3, "0");
  const SIZE chi = Extent(measure, fonts.panel2, platform::GBK("芝"));
  DeleteDC(measure);
  const int d = zero.cx, c = chi.cx;
  const int rowHeight = std::max(zero.cy, chi.cy) + 6;
  // The new height must be stored before Panel1Resize, which reads it to round the grid to whole
  // rows.
  if (rowHeight != g.rowHeight) {
    g.rowHeight = rowHeight;
    Panel1Resize();
  }
  g.rowSelect = true;
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  std::fill(std::begin(g.colWidths), std::end(g.colWidths), 0);
  // Widths follow the text: with a digit 7 wide and a Chinese character 14, the first column is
  // max(42, 35) + 7 = 49. Spot keeps five columns but gives the fourth no width, and painting
  // skips a column of width 0.
  if (type == kMarketFutures || type == kMarketSpot) {
    g.colCount = 5;
    g.colWidths[0] = std::max(3 * c, 5 * d) + d;
    g.colWidths[1] = std::max(2 * c, 6 * d) + d + 1;
    g.colWidths[2] = std::max(2 * c, 5 * d) + d;
    g.colWidths[3] = type == kMarketFutures ? g.colWidths[2] : 0;
    g.colWidths[4] = 2 * c + d;
  } else if (type == kMarketHongKong && BrokerQueueShown) {
    g.colCount = 2;
    g.colWidths[0] = g.colWidths[1] = (panel1_->width() - 2) / 2;
    g.rowCount = kBrokerRows;
    g.fixedRows = 1;
    g.rowSelect = false;
    g.topRow = std::clamp(g.topRow, 1, kBrokerRows - 1);
    stringGrid1_->Repaint();
    return;
  } else {
    g.colCount = 3;
    g.colWidths[0] = std::max(3 * c, 5 * d) + d;
    // Price and volume share what the time column leaves: a panel 200 wide with a first column of
    // 49 gives (200 - 49 - 2) / 2 = 74 each.
    g.colWidths[1] = g.colWidths[2] = (panel1_->width() - g.colWidths[0] - 2) / 2;
  }
  int n = 0;
  const STKTICK* before = nullptr;
  const STKTICK* deals = DealSource(&n, &before);
  int rows = n + 1;
  if (BigOrderThreshold >= 2) {
    bigDealCount_ = IndexBigDeals(deals, 0, n, 0);
    rows = bigDealCount_ + 1;
  }
  dealRows_ = CurrentDealRowsSource();
  SettleDealRows(rows, force);
}

// `rows` includes the heading. With no deals it is 1 and nothing is fixed, so DealCell leaves row
// 0 blank instead of showing the headings. A paused grid keeps its selected and top rows, only
// limited to the rows that exist.
void TDrawView::SettleDealRows(int rows, bool force) {
  DealGridState& g = DealGrid;
  const int fixed = rows >= 2 ? 1 : 0;
  g.rowCount = rows;
  g.fixedRows = fixed;
  if (!DealGridPaused || force) {
    ShowNewestDeal();
  } else {
    g.row = std::min(g.row, rows - 1);
    g.topRow = std::clamp(g.topRow, fixed, std::max(fixed, rows - 1));
  }
  stringGrid1_->Repaint();
}

void TDrawView::ScrollDealGridToLatest() {
  DealGridPaused = 0;
  ShowNewestDeal();
  stringGrid1_->Repaint();
}

// Key 38 moves the selection up and 40 down; other keys only refresh the tag and the picture. With
// two rows or fewer there is at most one deal and nothing to step to.
void TDrawView::StepDealGridRow(int key) {
  DealGridState& g = DealGrid;
  if (g.rowCount <= 2) return;
  if (key == 38 && g.row > g.fixedRows) --g.row;
  if (key == 40 && g.row < g.rowCount - 1) ++g.row;
  const int visible = DealGridVisibleRows() - g.fixedRows;
  if (g.row < g.topRow) SetDealGridTopRow(g.row);
  // Scrolls just far enough: with 10 deal rows visible from row 50, stepping down to row 60 makes
  // the top row 60 - 10 + 1 = 51.
  if (g.row >= g.topRow + visible) SetDealGridTopRow(g.row - visible + 1);
  StringGrid1SelectCell(g.row);
  stringGrid1_->Repaint();
}

void TDrawView::Panel1Resize() {
  // A chooser that isn't visible yet but isn't hidden itself still has its height reserved.
  const int tab = tabChooser_->isVisible() || !tabChooser_->isHidden() ? tabChooser_->height() : 0;
  const int room = std::max(0, panel1_->height() - msgPage_->height() - tab);
  const int rowHeight = std::max(1, DealGrid.rowHeight);
  // The height is rounded down to whole rows, so 205 px of room with rows of 18 gives 198 and no
  // row is cut at the bottom.
  stringGrid1_->setGeometry(0, msgPage_->height(), panel1_->width() + 10, room / rowHeight * rowHeight);
  // Posted rather than done here, because FillDealGrid calls this before it has settled its row
  // counts.
  PostMessage(Handle(), UM_DEAL_GRID_SCROLL, 0, 0);
}

// Unlike ScrollDealGridToLatest, this respects a pause and leaves the grid where the user put it.
void TDrawView::ScrollDealGrid() {
  if (BrokerQueueShown || !PanelShown() || stringGrid1_->height() <= 0 || DealGridPaused) return;
  ShowNewestDeal();
  stringGrid1_->Repaint();
}

// Stores in tag how far below the top row the selection stands, for StringGrid1TopLeftChanged. A
// row below the view is measured as if already scrolled in: with 10 deal rows from row 50, row 55
// gives 5, and row 63 implies a top row of 54 and gives 9.
void TDrawView::StringGrid1SelectCell(int row) {
  const DealGridState& g = DealGrid;
  if (BrokerQueueShown) {
    DealGrid.tag = 0;
    return;
  }
  const int v = std::min(DealGridVisibleRows(), g.rowCount) - g.fixedRows;
  const int top = g.topRow + v - 1 < row ? row - v + 1 : g.topRow;
  DealGrid.tag = std::max(0, row - top);
}

// While paused, the selection keeps its place on the screen as the grid scrolls: with a tag of 5,
// a top row of 80 selects row 85, or the last row if that is less.
void TDrawView::StringGrid1TopLeftChanged() {
  if (!DealGridPaused || BrokerQueueShown) return;
  DealGrid.row = std::min(DealGrid.topRow + DealGrid.tag, DealGrid.rowCount - 1);
}

// Toggles the pause. Pausing also subscribes to the ticks if there is no tick agent, then refills
// with force, so the paused view starts at the newest deal with that row selected.
void TDrawView::StringGrid1DblClick() {
  if (BrokerQueueShown && charts::MarketTypeOf(m_Attr.instrument) == kMarketHongKong) return;
  if (DealGridPaused) {
    DealGridPaused = 0;
    ShowNewestDeal();
  } else {
    DealGridPaused = 1;
    if (tickAgent_ == -1) SubscribeAgent(kAgentTicks);
    FillDealGrid(true);
  }
  stringGrid1_->Repaint();
}

void TDrawView::StringGrid1MouseDown(bool right, int x, int y) {
  Activate();
  if (right) {
    PopupMenuAtControlPoint(stringGrid1_->Handle(), x, y);
    return;
  }
  const DealGridState& g = DealGrid;
  const int row = y / std::max(1, g.rowHeight);
  if (row < g.fixedRows) {
    // The header of the volume column opens the big-order dialog.
    const int left = g.colWidths[0] + g.colWidths[1];
    if (!charts::IsIndexClass(m_Attr.instrument) && g.colCount >= 3 && x >= left && x < left + g.colWidths[2])
      dadantiquClick();
    return;
  }
  // Turns a row on the screen into a grid row: with rows of 18, one fixed row and a top row of 50,
  // a click at y = 65 hits screen row 3 and thus row 52.
  const int target = g.topRow + row - g.fixedRows;
  if (g.rowSelect && target < g.rowCount) {
    StringGrid1SelectCell(target);
    DealGrid.row = target;
    stringGrid1_->Repaint();
  }
}

void TDrawView::StringGrid1MouseMove(int x, int y) {
  if (!BrokerQueueShown || charts::MarketTypeOf(m_Attr.instrument) != kMarketHongKong) return;
  const int w = stringGrid1_->width(), h = stringGrid1_->height();
  // Within a few pixels of the grid's edge the tip is hidden, so it goes away as the pointer moves
  // out of the grid.
  if (g_brokerList == nullptr || !(x > 5 && x <= w - 6 && y > 5 && y <= h - 6)) {
    HideSidePanelTip();
    return;
  }
  const int screenRow = y / std::max(1, DealGrid.rowHeight);
  if (screenRow < DealGrid.fixedRows) return;
  const int row = DealGrid.topRow + screenRow - DealGrid.fixedRows;
  const int column = x < DealGrid.colWidths[0] ? 0 : x < DealGrid.colWidths[0] + DealGrid.colWidths[1] ? 1 : -1;
  if (column < 0) return;
  char name[64] = {};
  BrokerNameOfQueueEntry(column, row, name, sizeof name);
  HWND main = QuoteHost().MainWindow();
  if (main == 0) return;
  if (g_tip == nullptr) g_tip = std::make_unique<EToolTip>(main);
  // The grid and the main window have different origins, so the point goes through screen
  // coordinates. It moves left 5 px for each byte of the name, so 8 bytes shift it by 40.
  POINT at{x, y};
  ClientToScreen(stringGrid1_->Handle(), &at);
  at.x -= 5 * static_cast<int>(std::strlen(name));
  at.y -= 18;
  ScreenToClient(main, &at);
  g_tip->ShowAt(at, name, main);
}

// `text` is emptied first, so every early return leaves an empty string. Column 1 is the sell
// side, and row 1 is entry 0 because row 0 is the heading.
void TDrawView::BrokerNameOfQueueEntry(int column, int row, char* text, int size) const {
  if (size <= 0) return;
  text[0] = 0;
  const STKBROKERQ* q = BrokerQueueOf(m_Attr.instrument);
  if (row <= 0 || row > 40 || q == nullptr || g_brokerList == nullptr) return;
  const BrokerEntry e = QueueEntry(*q, column == 1, row - 1);
  if (e.flag != 0 || e.number == 0) return;
  // The search is for the last IDS not above the number, not for an equal one, so a number between
  // two listed IDS values takes the lower one's name.
  const int found = g_brokerList->FindLastNotAbove("IDS", e.number);
  if (found < 0 || !g_brokerList->GoToRecord(found)) return;
  const char* name = g_brokerList->GetFieldValue("BROKERNAME");
  if (name == nullptr) return;
  std::string trimmed(name);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  std::snprintf(text, static_cast<std::size_t>(size), "%s", trimmed.c_str());
}

// Switches between deals and broker queue; the menu caption names what the next click will show.
// BrokerQueueShown is set only once the broker list is loaded, so a failed load leaves the deals
// on show.
void TDrawView::showbrokerClick() {
  if (charts::MarketTypeOf(m_Attr.instrument) != kMarketHongKong) return;
  DrawViewMenuItem* item = MenuItem(kMenuShowbroker);
  if (BrokerQueueShown) {
    if (item != nullptr) item->caption = "显示经纪队列(&B)";
    BrokerQueueShown = 0;
  } else {
    if (g_brokerList == nullptr) {
      if (!platform::FileExists(kBrokerListPath)) {
        ::MessageBox(0, "经纪商序号文件丢失，无法显示经纪队列。  ", "警告", MB_ICONWARNING | MB_TOPMOST);
        return;
      }
      // Held locally until it opens, so after a failure g_brokerList stays null and the next click
      // tries again.
      auto list = std::make_unique<TDbfTable>(kBrokerListPath);
      if (!list->Open(false)) {
        ::MessageBox(0, "经纪商序号文件格式错误，无法显示经纪队列。  ", "警告", MB_ICONWARNING | MB_TOPMOST);
        return;
      }
      g_brokerList = std::move(list);
    }
    ChartHost().RequestBrokerQueue(m_Attr.instrument);
    if (item != nullptr) item->caption = "显示成交明细(&B)";
    BrokerQueueShown = 1;
  }
  PaintQuoteBoard();
  // Forced, because the two views differ in columns, row count and selection.
  FillDealGrid(true);
}

// Afterwards broker names come out empty until the queue is next switched on, which loads the list
// again.
void ReleaseBrokerList() { g_brokerList.reset(); }

// Packs into a byte string what the picture as a whole depends on; PaintDealGrid reuses old rows
// only when it is unchanged. Whatever alters the drawing without altering a cell's text, colour,
// mode or font choice has to be added here, or reused rows would keep their old appearance.
std::string TDrawView::DealGridLook(HDC dc, const RECT& area) const {
  std::string look;
  auto put = [&look](const auto& value) { look.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(dc->surface().at(0, 0));
  put(area);
  put(DealGrid.rowHeight);
  put(DealGrid.colCount);
  put(DealGrid.colWidths);
  put(Key(1));
  put(Key(33));
  put(ViewFonts().panel2);
  put(ViewFonts().panel3);
  put(panel1_->height() - BoardHeight > 0);
  return look;
}

// Builds a signature for each visible row, compares it with those of the last painting, moves the
// longest block of rows that only changed place, and draws just the rest. This relies on dc still
// holding the last picture.
void TDrawView::PaintDealGrid(HDC dc, const RECT& area) {
  const DealGridState& g = DealGrid;
  const int rowHeight = std::max(1, g.rowHeight);
  // The rows shown, top to bottom: the fixed ones, then from the top row on.
  std::vector<int> shown;
  for (int row = 0; row < g.fixedRows && row < g.rowCount; ++row) shown.push_back(row);
  for (int row = g.topRow; row < g.rowCount && static_cast<int>(shown.size()) * rowHeight < area.bottom; ++row)
    shown.push_back(row);
  const int n = static_cast<int>(shown.size());
  std::vector<std::vector<DealCellText>> texts(shown.size());
  std::vector<std::string> rows(shown.size());
  const bool drawn = panel1_->height() - BoardHeight > 0;
  for (int i = 0; i < n; ++i) {
    texts[i].resize(static_cast<std::size_t>(g.colCount));
    std::string& cells = rows[i];
    for (int col = 0; col < g.colCount; ++col) {
      if (g.colWidths[col] <= 0 || !drawn) continue;
      const DealCellText& t = texts[i][col] = DealCell(col, shown[i]);
      cells += t.text;
      cells += '\0';
      cells.append(reinterpret_cast<const char*>(&t.colour), sizeof t.colour);
      cells += static_cast<char>(t.mode);
      cells += t.labelFont ? 'L' : 'V';
    }
    // Must match the condition for the frame in DrawDealCell; otherwise a row that gains or loses
    // the frame would look unchanged and not be redrawn.
    const bool highlighted = !(BrokerQueueShown && charts::MarketTypeOf(m_Attr.instrument) == kMarketHongKong) &&
                             DealGridPaused && g.rowCount > 1 && shown[i] == g.row;
    cells += highlighted ? 'H' : '-';
  }
  std::string look = DealGridLook(dc, area);
  const DealGridPicture& was = dealPicture_;
  const bool again = was.look == look;
  const int m = static_cast<int>(was.rows.size());
  // A row of the picture can move when it was shown whole.
  auto whole = [&](int i) { return (i + 1) * rowHeight <= area.bottom; };
  // The longest run of rows the picture shows elsewhere: moved as one block.
  int runFrom = 0, runLength = 0, runShift = 0;
  if (again) {
    // d is how far the old row lies from the new one. With a heading, 9 deals and one new deal at
    // the bottom, rows 1 to 8 equal old rows 2 to 9, so d = 1 gives a run of 8 from row 1, and
    // only row 9 is drawn.
    for (int d = 1 - n; d < m; ++d) {
      if (d == 0) continue;
      int run = 0;
      for (int i = 0; i < n; ++i) {
        const int j = i + d;
        if (j >= 0 && j < m && whole(j) && rows[i] == was.rows[j]) {
          if (++run > runLength) {
            runLength = run;
            runFrom = i - run + 1;
            runShift = d;
          }
        } else {
          run = 0;
        }
      }
    }
  }
  HBRUSH back = CreateSolidBrush(Key(1));
  if (!again) FillRect(dc, &area, back);
  SetBkMode(dc, TRANSPARENT);
  const int width = area.right - area.left;
  // Must come before any row is cleared or drawn, as the source rows still have to show the old
  // picture.
  if (runLength > 0)
    BitBlt(dc, area.left, runFrom * rowHeight, width, runLength * rowHeight, dc, area.left,
           (runFrom + runShift) * rowHeight, SRCCOPY);
  for (int i = 0; i < n; ++i) {
    if (again) {
      if (i >= runFrom && i < runFrom + runLength) continue;  // moved
      if (i < m && rows[i] == was.rows[i] && whole(i)) continue;  // in its place, untouched by the move
      const RECT strip{area.left, i * rowHeight, area.right, std::min(static_cast<int>(area.bottom), (i + 1) * rowHeight)};
      FillRect(dc, &strip, back);
    }
    int x = 0;
    for (int col = 0; col < g.colCount; ++col) {
      const RECT cell{x, i * rowHeight, x + g.colWidths[col], (i + 1) * rowHeight};
      if (g.colWidths[col] > 0) DrawDealCell(dc, col, shown[i], cell, texts[i][col]);
      x += g.colWidths[col];
    }
  }
  // Clears what a longer list left below the last row; a full repaint has already filled it.
  if (again && n * rowHeight < area.bottom) {
    const RECT rest{area.left, n * rowHeight, area.right, area.bottom};
    FillRect(dc, &rest, back);
  }
  DeleteObject(back);
  // Stored last, since `was` refers to dealPicture_ and the loops above still compare with it.
  dealPicture_.look = std::move(look);
  dealPicture_.rows = std::move(rows);
}

// Works out a cell's text, colour and alignment without drawing, so PaintDealGrid can compare
// before it paints. A cell without data comes back with empty text.
DealCellText TDrawView::DealCell(int column, int row) const {
  DealCellText out;
  const DealGridState& g = DealGrid;
  const STKPTR& s = m_Attr.instrument;
  const int type = charts::MarketTypeOf(s);
  const bool index = charts::IsIndexClass(s);
  out.colour = Key(31);
  if (BrokerQueueShown && type == kMarketHongKong) {
    if (row == 0) {
      out = DealCellText{platform::GBK(column == 0 ? "买队列" : "卖队列"), Key(31), 0, true};
      return out;
    }
    out.mode = 2;
    const STKBROKERQ* q = BrokerQueueOf(s);
    if (q == nullptr) return out;
    const int count = column == 0 ? q->buyCount : q->sellCount;
    if (row <= count && row <= 40) {
      const BrokerEntry e = QueueEntry(*q, column == 1, row - 1);
      char buf[16];
      // A step is shown with a minus on the buy side and a plus on the sell side; a broker number
      // is padded to four digits, so 88 becomes 0088.
      if (e.flag != 0) {
        std::snprintf(buf, sizeof buf, column == 0 ? "  -%i" : "  +%i", e.number);
      } else {
        std::snprintf(buf, sizeof buf, "%04d", e.number);
      }
      out.text = buf;
    }
    return out;
  }
  if (row == 0 && g.fixedRows > 0) {
    std::string header;
    switch (column) {
      case 0: {
        const int cls = charts::ClassOf(s);
        // The time column is headed by the zone name for the instrument's market and class. The
        // name may fill its array without a terminator, hence strnlen; an empty one falls back to
        // the word for time.
        if (s.market < kZoneMarkets && cls < kZoneClasses) {
          const ZoneEntry& z = ReferZones().working[s.market * kZoneClasses + cls];
          header.assign(z.name, strnlen(z.name, sizeof z.name));
        }
        if (header.empty()) header = platform::GBK("时间");
        break;
      }
      case 1:
        header = platform::GBK("价格");
        break;
      case 2:
        if (type == kMarketSpot) {
          header = platform::GBK(BigOrderThreshold >= 2 ? "√大单" : "现量");
        } else {
          header = platform::GBK(index ? "现额" : BigOrderThreshold >= 2 ? "√大单" : "现手");
        }
        break;
      case 3:
        header = platform::GBK(type == kMarketSpot ? "订差" : "仓差");
        break;
      default:
        header = platform::GBK("性质");
        break;
    }
    return DealCellText{header, Key(55), 0, true};
  }
  int n = 0;
  const STKTICK* before = nullptr;
  const STKTICK* deals = DealSource(&n, &before);
  if (deals == nullptr) return out;
  const bool newestFirst = (m_Attr.Property & kPropertyNewestDealOnTop) != 0;
  // With 101 rows and the newest first, row 1 gives k = 99 and row 100 gives 0; otherwise row 1
  // gives 0. With a big-order threshold, k is a place in BigDealIndex and is then turned into a
  // deal's position.
  int k = newestFirst ? g.rowCount - row - 1 : row - 1;
  if (BigOrderThreshold >= 2) {
    if (k < 0 || k >= bigDealCount_ || BigDealIndex == nullptr) return out;
    k = static_cast<int>(BigDealIndex[k]);
  }
  // n is read anew here, while the row count and the index date from the last fill, so the
  // position is checked again.
  if (k < 0 || k >= n) return out;
  const STKTICK& deal = deals[k];
  // The neighbour in the full list even when only big deals are shown, because the differences
  // below are between consecutive deals.
  const STKTICK* previous = k > 0 ? &deals[k - 1] : before;
  const charts::BoardSource board = Board();
  const double unit = charts::VolumeUnitOf(s);
  char buf[32];
  out.mode = 2;
  switch (column) {
    case 0: {
      // The minute is in the low 6 bits and the hour in the next 5: 611 is 9 * 64 + 35, or 09:35,
      // before the hour is shifted to the reference zone.
      int hour = static_cast<int>((deal.time >> 6) & 0x1F);
      ShiftHourToReferZone(&ReferZones(), s.market, charts::ClassOf(s), &hour);
      std::snprintf(buf, sizeof buf, "%02d:%02d", hour, static_cast<int>(deal.time & 0x3F));
      return DealCellText{buf, Key(31), 1, false};
    }
    case 1: {
      const std::uint32_t ref = board.quote != nullptr ? board.quote->prevSettle : 0;
      return DealCellText{charts::FormatBoardPrice(board, deal.price), PriceColor(deal.price, ref), 2, false};
    }
    case 2:
      if (index) {
        // For an index, amount is a running total, so the deal's own share is its difference from
        // the previous record. The negated test also turns a NaN into 0.
        double amount = previous != nullptr ? static_cast<double>(deal.amount) - previous->amount : deal.amount;
        if (!(amount > 0)) amount = 0;
        return DealCellText{platform::GBK(charts::FormatAmount(amount)), Key(33), 2, false};
      }
      std::snprintf(buf, sizeof buf, "%.0f", deal.volume / unit);
      return DealCellText{buf, DirectionColour(deal.direction), 2, false};
    default: {
      // Here amount is compared as open interest; with no earlier record, the quote's previous
      // open interest is the base. 1200 after 1150 shows as +50.
      const float earlier =
          previous != nullptr ? previous->amount : (board.quote != nullptr ? board.quote->prevOpenInterest : 0.f);
      if (column == 3) {
        std::snprintf(buf, sizeof buf, "%+.0f", static_cast<double>(deal.amount) - earlier);
        return DealCellText{buf, Key(33), 2, false};
      }
      const charts::DealNatureKind nature = charts::DealNature(deal, earlier, static_cast<std::uint32_t>(unit));
      return DealCellText{platform::GBK(charts::DealNatureWord(nature, type)), DirectionColour(deal.direction), 2,
                          true};
    }
  }
}

void TDrawView::DrawDealCell(HDC dc, int column, int row, const RECT& cell, const DealCellText& text) {
  // The grid's background is filled for all its cells, or a moved grid's for
  // the row (PaintDealGrid).
  if (panel1_->height() - BoardHeight <= 0) return;
  const DealGridState& g = DealGrid;
  if (!text.text.empty()) {
    const ViewFontSet& fonts = ViewFonts();
    DrawCellText(dc, cell, text.text, text.mode, text.labelFont ? fonts.panel2 : fonts.panel3, text.colour);
  }
  if (BrokerQueueShown && charts::MarketTypeOf(m_Attr.instrument) == kMarketHongKong) return;
  // The frame is two pixels thick and drawn in pieces: each cell adds its top and bottom, the
  // first column the left side and the last column the right, so the last column must have a
  // width.
  if (DealGridPaused && g.rowCount > 1 && row == g.row) {
    HPEN pen = CreatePen(PS_SOLID, 1, Key(33));
    HGDIOBJ old = SelectObject(dc, pen);
    const int from = column == 0 ? cell.left + 1 : cell.left;
    Line(dc, from, cell.top, cell.right, cell.top);
    Line(dc, from, cell.top + 1, cell.right, cell.top + 1);
    Line(dc, from, cell.bottom - 1, cell.right, cell.bottom - 1);
    Line(dc, from, cell.bottom - 2, cell.right, cell.bottom - 2);
    if (column == 0) {
      Line(dc, cell.left + 1, cell.top, cell.left + 1, cell.bottom);
      Line(dc, cell.left + 2, cell.top, cell.left + 2, cell.bottom);
    }
    if (column == g.colCount - 1) {
      Line(dc, cell.right - 1, cell.top, cell.right - 1, cell.bottom);
      Line(dc, cell.right - 2, cell.top, cell.right - 2, cell.bottom);
    }
    // The pen is taken out of dc before it is deleted, as GDI requires.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}
