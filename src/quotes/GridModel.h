// The geometry of the quote list's draw grid: column widths, the default row
// height with one taller (selected) row, fixed columns and the header row,
// the top row and left column, and what of it fits the client area. Plain
// arithmetic, no window. Cells have no separating line width (the painter
// draws its own lines inside the cells).
#pragma once

#include <vector>

#include "platform/windows/WinTypes.h"

class GridModel {
 public:
  static constexpr int kFixedRows = 1;

  void SetClientSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }

  void SetColCount(int n);
  int ColCount() const { return static_cast<int>(widths_.size()); }
  void SetColWidth(int col, int width);
  int ColWidth(int col) const;
  void SetFixedCols(int n);
  int FixedCols() const { return fixedCols_; }

  void SetRowCount(int n);  // grid rows including the header
  int RowCount() const { return rowCount_; }
  void SetDefaultRowHeight(int h) { rowHeight_ = h > 0 ? h : 1; }
  int DefaultRowHeight() const { return rowHeight_; }
  // One row may be taller than the rest (the selected one); -1 none.
  void SetTallRow(int row, int height);
  int RowHeight(int row) const { return row == tallRow_ ? tallHeight_ : rowHeight_; }

  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  int LeftCol() const { return leftCol_; }
  void SetLeftCol(int col);
  int Row() const { return row_; }
  void SetRow(int row) { row_ = row; }

  // Fully visible scrollable rows from the top row (at least 1 when any exist).
  int VisibleRowCount() const;
  // Fully visible scrollable columns from the left column (at least 1).
  int VisibleColCount() const;
  int FixedWidth() const;
  // The cell's rectangle (left of fixed columns, right of the scrolled
  // columns; rows above the top row give an empty rectangle).
  RECT CellRect(int col, int row) const;
  // The cell at a client point; false outside every cell.
  bool CellAt(int x, int y, int* col, int* row) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<int> widths_;
  int fixedCols_ = 0;
  int rowCount_ = 2;
  int rowHeight_ = 20;
  int tallRow_ = -1, tallHeight_ = 20;
  int topRow_ = 1, leftCol_ = 0, row_ = 1;
};
