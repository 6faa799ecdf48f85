// HistoryGrid: the K-line view's history table, a self-painted draw grid of
// fixed-width columns under one fixed header row with whole-row selection.
// The owner paints every cell (OnDrawCell); the grid keeps the rows, the
// current row and the first scrolled row. Up, Down, PgUp, PgDn, Home, End and
// the wheel move the current row and keep it in view; Esc is the owner's.
// GUI thread only.
#pragma once

#include <QFrame>
#include <functional>

#include "controls/XPControl.h"

class HistoryGrid : public controls::XPControl<QFrame> {
 public:
  explicit HistoryGrid(QWidget* owner);

  int ColCount = 7;
  int ColWidth = 82;
  int RowHeight = 24;
  int GridLineWidth = 1;
  COLORREF Color = 0;  // background beyond the cells and the grid lines

  int RowCount() const { return rowCount_; }
  // Rows including the header row (at least 2, as a grid keeps one data row).
  void SetRowCount(int rows);
  int Row() const { return row_; }
  // Makes `row` the current row (clamped to the data rows) and scrolls it into view.
  void SetRow(int row);
  int TopRow() const { return topRow_; }
  // Data rows painted whole in the grid's height (at least 1).
  int VisibleRows() const;
  // Where a cell is painted (row 0 the header; a scrolled-out row gives an empty rectangle).
  RECT CellRect(int col, int row) const;
  // The row under y (0 the header, -1 below the last row).
  int RowAt(int y) const;
  // A row key (Up, Down, PgUp, PgDn, Home, End); false for any other key.
  bool MoveByKey(int key);

  std::function<void(HDC dc, int col, int row, const RECT& rect, bool selected)> OnDrawCell;
  // After a button press (1 left, 2 right) at (x, y) of the grid.
  std::function<void(int button, int x, int y)> OnMouseDown;
  std::function<void()> OnEscape;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void ScrollIntoView();

  int rowCount_ = 2;
  int row_ = 1;
  int topRow_ = 1;
};
