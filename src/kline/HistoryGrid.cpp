/*
 * Keeps a current row and a first scrolled row over a table whose row 0 is a fixed header and
 * whose data rows start at 1. Keys, the wheel and left clicks all change the current row through
 * SetRow, which clamps it and lets ScrollIntoView adjust the scroll position. SetRow and
 * SetRowCount do not repaint, so the input handlers call Repaint afterwards and other callers must
 * see to it themselves. Painting fills the background and hands each cell rectangle to OnDrawCell.
 */
#include "kline/HistoryGrid.h"

#include <QWheelEvent>
#include <algorithm>

#include "platform/windows/WinMessages.h"

HistoryGrid::HistoryGrid(QWidget* owner) : XPControl<QFrame>(owner) {
  setObjectName("DrawGrid1");
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
}

void HistoryGrid::SetRowCount(int rows) {
  // The minimum of 2 keeps the upper bound of the clamps below from falling under 1, which
  // std::clamp requires.
  rowCount_ = std::max(2, rows);
  row_ = std::clamp(row_, 1, rowCount_ - 1);
  topRow_ = std::clamp(topRow_, 1, rowCount_ - 1);
  ScrollIntoView();
}

void HistoryGrid::SetRow(int row) {
  row_ = std::clamp(row, 1, rowCount_ - 1);
  ScrollIntoView();
}

int HistoryGrid::VisibleRows() const {
  const int pitch = RowHeight + GridLineWidth;
  // One pitch is taken off for the header: a height of 260 at a pitch of 25 gives 235 / 25 = 9
  // rows.
  return std::max(1, (height() - pitch) / std::max(1, pitch));
}

void HistoryGrid::ScrollIntoView() {
  const int shown = VisibleRows();
  if (row_ < topRow_) topRow_ = row_;
  // With 9 rows shown from row 1, moving to row 12 sets the top to 4, so row 12 becomes the last
  // whole row.
  if (row_ >= topRow_ + shown) topRow_ = row_ - shown + 1;
  // No empty space under the last row while rows above are scrolled out.
  topRow_ = std::clamp(topRow_, 1, std::max(1, rowCount_ - shown));
}

RECT HistoryGrid::CellRect(int col, int row) const {
  const int pitch = RowHeight + GridLineWidth;
  int y = 0;
  if (row > 0) {
    if (row < topRow_) return RECT{};
    y = (row - topRow_ + 1) * pitch;
  }
  const int x = col * (ColWidth + GridLineWidth);
  return RECT{x, y, x + ColWidth, y + RowHeight};
}

int HistoryGrid::RowAt(int y) const {
  const int pitch = RowHeight + GridLineWidth;
  if (y < 0) return -1;
  if (y < pitch) return 0;
  // Inverse of CellRect: with top row 4 and a pitch of 25, y = 60 gives 4 + 2 - 1 = row 5. A grid
  // line counts with the row above it.
  const int row = topRow_ + y / pitch - 1;
  return row < rowCount_ ? row : -1;
}

bool HistoryGrid::MoveByKey(int key) {
  const int page = VisibleRows();
  int row = row_;
  switch (key) {
    case VK_UP:
      --row;
      break;
    case VK_DOWN:
      ++row;
      break;
    case VK_PRIOR:
      row -= page;
      // The top row moves with the current row, so the selection keeps its place on the page
      // unless an end of the table is reached.
      topRow_ -= page;
      break;
    case VK_NEXT:
      row += page;
      topRow_ += page;
      break;
    case VK_HOME:
      row = 1;
      break;
    case VK_END:
      row = rowCount_ - 1;
      break;
    default:
      return false;
  }
  topRow_ = std::clamp(topRow_, 1, std::max(1, rowCount_ - 1));
  SetRow(row);
  Repaint();
  return true;
}

void HistoryGrid::PaintControl(HDC dc) {
  const RECT all{0, 0, width(), height()};
  HBRUSH back = CreateSolidBrush(Color);
  FillRect(dc, &all, back);
  DeleteObject(back);
  if (!OnDrawCell) return;
  const int pitch = RowHeight + GridLineWidth;
  const auto paintRow = [&](int row) {
    for (int c = 0; c < ColCount; ++c) {
      const RECT r = CellRect(c, row);
      if (r.left >= all.right) break;
      OnDrawCell(dc, c, row, r, row == row_);
    }
  };
  paintRow(0);
  // This also paints a row cut off by the bottom edge, which VisibleRows does not count.
  for (int row = topRow_; row < rowCount_ && (row - topRow_ + 1) * pitch < all.bottom; ++row) paintRow(row);
}

void HistoryGrid::wheelEvent(QWheelEvent* e) {
  const int notches = e->angleDelta().y() / 120;
  if (notches == 0) return;
  // Three rows per notch of 120, with wheel up moving toward row 1.
  SetRow(row_ - 3 * notches);
  Repaint();
  e->accept();
}

LRESULT HistoryGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        if (OnEscape) controls::Fire(OnEscape);
        return 0;
      }
      MoveByKey(static_cast<int>(wParam));
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // The casts through short keep the sign of coordinates left of or above the grid.
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (Handle() != 0) ::SetFocus(Handle());
      // Header clicks, clicks below the last row and right clicks keep the current row. The
      // selection changes before OnMouseDown fires, so the handler already sees the new row.
      if (msg == WM_LBUTTONDOWN && RowAt(y) > 0) {
        SetRow(RowAt(y));
        Repaint();
      }
      if (OnMouseDown) controls::Fire(OnMouseDown, msg == WM_LBUTTONDOWN ? 1 : 2, x, y);
      return 0;
    }
    default:
      break;
  }
  return Inherited(msg, wParam, lParam);
}
