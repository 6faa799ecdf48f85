/*
 * Turns column widths, row heights and the scroll position into cell rectangles and back. The
 * setters clamp the fixed count, top row and left column to the current grid, and the queries walk
 * from those positions, adding up sizes. Fixed columns and the header take their space first;
 * scrolled cells follow directly after them.
 */
#include "quotes/GridModel.h"

#include <algorithm>

void GridModel::SetColCount(int n) {
  // New columns start 64 wide. The fixed count must be corrected before the left column, whose
  // lower limit it is: going from 5 columns to 3 with 2 fixed and left column 4 gives left column
  // 2.
  widths_.resize(static_cast<std::size_t>(std::max(0, n)), 64);
  fixedCols_ = std::min(fixedCols_, std::max(0, ColCount() - 1));
  leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, ColCount() - 1));
}

void GridModel::SetColWidth(int col, int width) {
  if (col >= 0 && col < ColCount()) widths_[static_cast<std::size_t>(col)] = std::max(0, width);
}

int GridModel::ColWidth(int col) const {
  return col >= 0 && col < ColCount() ? widths_[static_cast<std::size_t>(col)] : 0;
}

void GridModel::SetFixedCols(int n) {
  fixedCols_ = std::clamp(n, 0, std::max(0, ColCount() - 1));
  leftCol_ = std::max(leftCol_, fixedCols_);
}

void GridModel::SetRowCount(int n) {
  // At least one row below the header is kept, even for 0, so the clamps below have a valid range.
  rowCount_ = std::max(n, kFixedRows + 1);
  row_ = std::clamp(row_, kFixedRows, rowCount_ - 1);
  topRow_ = std::clamp(topRow_, kFixedRows, rowCount_ - 1);
  if (tallRow_ >= rowCount_) tallRow_ = -1;
}

void GridModel::SetTallRow(int row, int height) {
  tallRow_ = row;
  tallHeight_ = std::max(1, height);
}

void GridModel::SetTopRow(int row) { topRow_ = std::clamp(row, kFixedRows, std::max(kFixedRows, rowCount_ - 1)); }

void GridModel::SetLeftCol(int col) { leftCol_ = std::clamp(col, fixedCols_, std::max(fixedCols_, ColCount() - 1)); }

int GridModel::VisibleRowCount() const {
  int y = kFixedRows * rowHeight_, n = 0;
  for (int r = topRow_; r < rowCount_; ++r) {
    y += RowHeight(r);
    // A row ending exactly at the client height still counts. With height 100, rows of 20 and a
    // tall top row of 40, the ends are 60, 80 and 100, so the result is 3.
    if (y > height_) break;
    ++n;
  }
  return std::max(n, rowCount_ > topRow_ ? 1 : 0);
}

int GridModel::FixedWidth() const {
  int w = 0;
  for (int c = 0; c < fixedCols_; ++c) w += ColWidth(c);
  return w;
}

int GridModel::VisibleColCount() const {
  int x = FixedWidth(), n = 0;
  for (int c = leftCol_; c < ColCount(); ++c) {
    x += ColWidth(c);
    if (x > width_) break;
    ++n;
  }
  return std::max(n, ColCount() > leftCol_ ? 1 : 0);
}

RECT GridModel::CellRect(int col, int row) const {
  RECT r{0, 0, 0, 0};
  if (col < 0 || col >= ColCount() || row < 0 || row >= rowCount_) return r;
  int x = 0;
  if (col < fixedCols_) {
    for (int c = 0; c < col; ++c) x += ColWidth(c);
  } else {
    // A column scrolled out to the left gets the empty rectangle. Nothing is cut at the right or
    // bottom, so a rectangle may reach beyond the client area.
    if (col < leftCol_) return r;
    x = FixedWidth();
    for (int c = leftCol_; c < col; ++c) x += ColWidth(c);
  }
  int y = 0;
  if (row >= kFixedRows) {
    if (row < topRow_) return r;
    y = kFixedRows * rowHeight_;
    for (int i = topRow_; i < row; ++i) y += RowHeight(i);
  }
  r = RECT{x, y, x + ColWidth(col), y + RowHeight(row)};
  return r;
}

bool GridModel::CellAt(int x, int y, int* col, int* row) const {
  if (x < 0 || y < 0) return false;
  int found = -1, cx = 0;
  for (int c = 0; c < fixedCols_ && found < 0; ++c) {
    if (x < cx + ColWidth(c)) found = c;
    cx += ColWidth(c);
  }
  // The x position carries on from the fixed columns, as in CellRect. A column of width 0 is never
  // hit.
  for (int c = leftCol_; c < ColCount() && found < 0; ++c) {
    if (x < cx + ColWidth(c)) found = c;
    cx += ColWidth(c);
  }
  if (found < 0) return false;
  int r = -1;
  if (y < kFixedRows * rowHeight_) {
    // The default row height is at least 1, so the division is valid.
    r = y / rowHeight_;
  } else {
    int cy = kFixedRows * rowHeight_;
    for (int i = topRow_; i < rowCount_; ++i) {
      if (y < cy + RowHeight(i)) {
        r = i;
        break;
      }
      cy += RowHeight(i);
    }
  }
  if (r < 0) return false;
  *col = found;
  *row = r;
  return true;
}
