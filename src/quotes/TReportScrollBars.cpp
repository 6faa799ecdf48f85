// The quote list's layout and scroll bars: the grid, the block tabs and the
// two bars placed in the view, the bars painted on the view's own panels,
// and presses, thumb drags and scroll codes moving the rows and columns.
#include <algorithm>

#include "platform/painting/Gdi.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

namespace {

// Turns the grid's rows and columns into two bar states, and presses and drags back into a top row
// or left column. FormResize lays out the grid, the tabs and both bar rectangles; painting, hit
// testing and dragging all read these and share ThumbSpan, so they agree on where the thumb is.
// Bar positions are pixels of content after the fixed part, while the grid moves by whole rows and
// columns, so the scroll methods round. A changed top row or left column repaints the grid and
// updates the bars through TopLeftChanged.
constexpr int kToolPanelHeight = 22;
constexpr int kVBarWidth = 17;
constexpr int kHBarPanelWidth = 60;

}  // namespace

void TReport::FormResize() {
  if (Failed()) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int w = client.right, h = client.bottom;
  const int gridH = std::max(0, h - kToolPanelHeight);
  // Taken before the model gets its new size, for the comparison at the end.
  const int shownBefore = grid_->model.VisibleRowCount();
  // Whether the vertical bar shows depends on the grid's height only.
  layingOut_ = true;
  grid_->model.SetClientSize(w, gridH);
  UpdateVScrollState();
  const int gridW = std::max(0, w - (vbar_.visible ? kVBarWidth : 0));
  grid_->setGeometry(0, 0, gridW, gridH);
  grid_->model.SetClientSize(gridW, gridH);
  // Needs the final grid width, because a shown vertical bar leaves less room for columns.
  UpdateHScrollBar();
  const int tabsW = std::max(0, w - (hbar_.visible ? kHBarPanelWidth : 0));
  tabs_->setGeometry(0, gridH, tabsW, kToolPanelHeight);
  // A view of 800 by 600 with both bars gives a grid of 783 by 578, the vertical bar at x 783 to
  // 800 and the horizontal one at x 740 to 800 under the grid.
  vbarRect_ = vbar_.visible ? RECT{gridW, 0, w, gridH} : RECT{};
  hbarRect_ = hbar_.visible ? RECT{tabsW, gridH, w, h} : RECT{};
  layingOut_ = false;
  grid_->PaintAll();
  InvalidateRect(Handle(), nullptr, FALSE);
  // Rows that came into view need their quotes: the frame subscribes what
  // the lists show, and would otherwise hear of them only at the next scroll.
  if (m_bAttached && grid_->model.VisibleRowCount() > shownBefore) PostResubscribe();
}

namespace {

constexpr int kArrow = 15;  // the arrow buttons at both ends of a bar

void FillBox(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The thumb's span along a bar of `length` pixels between its arrows.
void ThumbSpan(const ScrollBarState& s, int length, int* from, int* to) {
  // Length 230, min 0, max 999, page 250 and pos 375: the track is 200, the thumb 200 * 250 / 1000
  // = 50, the room 750, so it starts at 15 + 375 * 150 / 750 = 90 and ends at 140.
  const int track = std::max(1, length - 2 * kArrow);
  const int range = std::max(1, s.max - s.min + 1);
  const int size = std::clamp(track * s.page / range, 8, track);
  const int room = std::max(1, range - s.page);
  const int at = std::clamp(s.pos - s.min, 0, room) * (track - size) / room;
  *from = kArrow + at;
  *to = *from + size;
}

}  // namespace

void TReport::PaintPanels() {
  if (Failed()) return;
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  const COLORREF face = SchemeColor(17), thumb = SchemeColor(34), arrow = SchemeColor(22);
  if (vbar_.visible) {
    const RECT& r = vbarRect_;
    FillBox(dc, r, face);
    FillBox(dc, RECT{r.left, r.top, r.right, r.top + kArrow}, arrow);
    FillBox(dc, RECT{r.left, r.bottom - kArrow, r.right, r.bottom}, arrow);
    int from = 0, to = 0;
    ThumbSpan(vbar_, r.bottom - r.top, &from, &to);
    FillBox(dc, RECT{r.left + 2, r.top + from, r.right - 2, r.top + to}, thumb);
  }
  if (hbar_.visible) {
    const RECT& r = hbarRect_;
    FillBox(dc, r, face);
    FillBox(dc, RECT{r.left, r.top, r.left + kArrow, r.bottom}, arrow);
    FillBox(dc, RECT{r.right - kArrow, r.top, r.right, r.bottom}, arrow);
    int from = 0, to = 0;
    ThumbSpan(hbar_, r.right - r.left, &from, &to);
    FillBox(dc, RECT{r.left + from, r.top + 3, r.left + to, r.bottom - 3}, thumb);
  }
  ReleaseDC(Handle(), dc);
}

namespace {

// The scroll code of a press `at` pixels along a bar of `length` pixels.
int BarCode(const ScrollBarState& s, int at, int length) {
  // 0 and 1 are the arrows, 2 and 3 the track before and after the thumb, -1 the thumb itself.
  // With a thumb from 90 to 140 on 230 pixels, 60 gives 2, 100 gives -1, 140 gives 3 and 215 gives
  // 1.
  if (at < kArrow) return 0;
  if (at >= length - kArrow) return 1;
  int from = 0, to = 0;
  ThumbSpan(s, length, &from, &to);
  return at < from ? 2 : at >= to ? 3 : -1;
}

}  // namespace

// Scales the pixels moved since the press to content pixels, counted from the position at the
// press so that rounding does not add up. With 150 pixels of travel and a room of 750, moving 30
// adds 150.
int TReport::ThumbDragPosition(int bar, int moved) const {
  const ScrollBarState& s = bar == 2 ? vbar_ : hbar_;
  const RECT& r = bar == 2 ? vbarRect_ : hbarRect_;
  const int length = bar == 2 ? r.bottom - r.top : r.right - r.left;
  int from = 0, to = 0;
  ThumbSpan(s, length, &from, &to);
  const int travel = std::max(1, length - 2 * kArrow - (to - from));
  const int room = std::max(0, s.max - s.min + 1 - s.page);
  const long long shift = static_cast<long long>(moved) * room / travel;
  return static_cast<int>(std::clamp<long long>(thumbStartPos_ + shift, s.min, s.min + room));
}

// The thumb's release settles the list on the row or column under it.
void TReport::EndThumbDrag() {
  const int bar = thumbBar_;
  // Cleared before the capture goes, since ReleaseCapture sends its message at once and the drag
  // must already count as over.
  thumbBar_ = 0;
  if (GetCapture() == Handle()) ReleaseCapture();
  int pos = bar == 2 ? vbar_.pos : hbar_.pos;
  if (bar == 2) {
    ScrollBar2Scroll(4, &pos);
  } else {
    ScrollBar1Scroll(4, &pos);
  }
  PaintPanels();
}

// -1 has two meanings: with *bar set the press is on that bar's thumb, with *bar untouched it hit
// neither bar. The caller has to preset *bar to tell them apart.
int TReport::ScrollCodeAt(int x, int y, int* bar) const {
  auto inside = [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  if (vbar_.visible && inside(vbarRect_)) {
    *bar = 2;
    return BarCode(vbar_, y - vbarRect_.top, vbarRect_.bottom - vbarRect_.top);
  }
  if (hbar_.visible && inside(hbarRect_)) {
    *bar = 1;
    return BarCode(hbar_, x - hbarRect_.left, hbarRect_.right - hbarRect_.left);
  }
  return -1;
}

void TReport::UpdateVScrollBar() {
  const bool wasVisible = vbar_.visible;
  // FormResize calls this state update directly rather than UpdateVScrollBar, so a change of
  // visibility does not lead back into another layout.
  UpdateVScrollState();
  // The bar's panel takes its width from the grid, or gives it back.
  if (vbar_.visible != wasVisible && !layingOut_) FormResize();
}

void TReport::UpdateVScrollState() {
  GridModel& g = grid_->model;
  const int h = g.DefaultRowHeight(), F = GridModel::kFixedRows;
  const int page = g.ClientHeight() - F * h;
  // The pixels the selected row has beyond a default row.
  const float extra = h * (QuoteLists().selectedRowScale - 1);
  if (g.TopRow() > F) {
    const bool selectedVisible = g.Row() >= g.TopRow() && g.Row() < g.TopRow() + g.VisibleRowCount();
    const int visible = g.VisibleRowCount() * h + (selectedVisible ? static_cast<int>(extra) : 0);
    const int free = g.ClientHeight() - visible - F * h;
    // Pulls the list down when whole rows would stay empty below it: with 500 pixels, rows of 20
    // and 15 visible, 180 are free and the top row goes up by 9.
    if (free >= h) g.SetTopRow(std::max(F, g.TopRow() - free / h));
  }
  if (g.RowCount() - g.VisibleRowCount() != F && page > 0) {
    const float content = extra + static_cast<float>((g.RowCount() - F) * h);
    float whole = content;
    if (page < content) whole = static_cast<float>((page / h) * h);
    // Pads the range so that its last position falls on a whole row. For 100 rows of 20, no extra
    // height and a page of 310, rest is 10 and max 2009; the last position is 2010 - 310 = 1700,
    // which is top row 86 with 15 rows below the header. A page under one row ends with the last
    // row on top.
    const float rest = whole == 0 ? page - h : page - whole;
    vbar_.visible = true;
    vbar_.min = 0;
    vbar_.max = static_cast<int>(content + rest - 1);
    vbar_.page = page;
    vbar_.pos = (g.TopRow() - F) * h;
  } else {
    vbar_.visible = false;
  }
}

void TReport::UpdateHScrollBar() {
  GridModel& g = grid_->model;
  const int fixed = g.FixedWidth(), page = g.ClientWidth() - fixed;
  auto visibleWidth = [&] {
    int w = 0;
    for (int c = g.LeftCol(); c < g.LeftCol() + g.VisibleColCount() && c < g.ColCount(); ++c) w += g.ColWidth(c);
    return w;
  };
  // Brings back columns on the left while the next one still fits whole.
  while (g.LeftCol() > g.FixedCols() && visibleWidth() + fixed + g.ColWidth(g.LeftCol() - 1) <= g.ClientWidth())
    g.SetLeftCol(g.LeftCol() - 1);
  if (g.ColCount() - g.VisibleColCount() != g.FixedCols() && page > 0) {
    int tail = 0;
    for (int c = g.ColCount() - 1; c >= g.FixedCols() && tail + g.ColWidth(c) <= page; --c) tail += g.ColWidth(c);
    // The same padding for columns: ten of 100 on a page of 350 have a tail of 300 and an extra of
    // 50, so the last position is 1050 - 350 = 700, a column's left edge. If even the last column
    // is wider than the page, the range ends at that column's start.
    const int extra = tail == 0 ? page - g.ColWidth(g.ColCount() - 1) : page - tail;
    int all = 0, left = 0;
    for (int c = g.FixedCols(); c < g.ColCount(); ++c) {
      all += g.ColWidth(c);
      if (c < g.LeftCol()) left += g.ColWidth(c);
    }
    hbar_.visible = true;
    hbar_.min = 0;
    hbar_.max = extra + all - 1;
    hbar_.page = page;
    hbar_.pos = left;
  } else {
    hbar_.visible = false;
  }
}

void TReport::ScrollBar1Scroll(int code, int* position) {
  GridModel& g = grid_->model;
  if (code > 5) return;
  const int oldLeft = g.LeftCol();
  // Page codes move one column, just as the arrows do.
  if (code == 1 || code == 3) {
    if (g.LeftCol() + g.VisibleColCount() < g.ColCount()) g.SetLeftCol(g.LeftCol() + 1);
  } else if (code == 0 || code == 2) {
    if (g.LeftCol() > g.FixedCols()) g.SetLeftCol(g.LeftCol() - 1);
  } else {
    int run = 0, col = g.ColCount() - 1;
    for (int c = g.FixedCols(); c < g.ColCount(); ++c) {
      // Takes the first column whose middle is at or past the position: with widths of 100, 50
      // still gives the first and 51 the second. Past them all, the last column stays.
      if (run + g.ColWidth(c) / 2 >= *position) {
        col = c;
        break;
      }
      run += g.ColWidth(c);
    }
    g.SetLeftCol(col);
  }
  // While the thumb is being dragged (code 5) the caller's position is left alone; any other code
  // snaps it to the column's edge.
  if (code != 5) {
    int left = 0;
    for (int c = g.FixedCols(); c < g.LeftCol(); ++c) left += g.ColWidth(c);
    *position = left;
    hbar_.pos = left;
    SetFocus(grid_->Handle());
    Activate();
  }
  if (g.LeftCol() != oldLeft) {
    grid_->PaintAll();
    TopLeftChanged();
  }
}

void TReport::ScrollBar2Scroll(int code, int* position) {
  GridModel& g = grid_->model;
  if (code > 5) return;
  const int h = g.DefaultRowHeight(), v = g.VisibleRowCount(), oldTop = g.TopRow();
  switch (code) {
    case 0:
      if (g.TopRow() > 1) g.SetTopRow(g.TopRow() - 1);
      break;
    case 1:
      if (g.TopRow() + v < g.RowCount()) g.SetTopRow(g.TopRow() + 1);
      break;
    case 2:
      g.SetTopRow(std::max(1, g.TopRow() - v));
      break;
    case 3:
      // The row count includes the header, so 101 rows with 15 visible stop at top row 86, which
      // shows the last 15.
      g.SetTopRow(std::min(g.TopRow() + v, g.RowCount() - v));
      break;
    default:
      // Rounds to the nearest row and steps over the header: with rows of 20, position 49 gives
      // row 3 and 50 gives row 4.
      g.SetTopRow(std::min((*position + h / 2) / h + 1, g.RowCount() - 1));
      break;
  }
  if (code != 5) {
    *position = (g.TopRow() - 1) * h;
    vbar_.pos = *position;
    SetFocus(grid_->Handle());
    Activate();
  }
  if (g.TopRow() != oldTop) {
    // Marks the top row as moved by scrolling; PlaceSelection resets it.
    traderScrolled_ = true;
    grid_->PaintAll();
    TopLeftChanged();
  }
}
