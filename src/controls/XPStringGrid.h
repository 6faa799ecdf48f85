// TXPStringGrid: a string grid that paints all its cells and lines itself:
// fixed rows and columns in FixedColor, grey grid lines, cell texts 3 pixels
// in from each side, and the current cell (or the current row with row
// selection) in the highlight colour. GUI thread only.
#pragma once

#include <QTableWidget>
#include <functional>
#include <vector>

#include "controls/XPControl.h"

namespace controls {

// What the grid painter needs to know, independent of the widget.
struct StringGridView {
  int fixedRows = 1;
  int fixedCols = 1;
  int topRow = 1;   // first scrolled row shown
  int leftCol = 1;  // first scrolled column shown
  std::vector<int> rowHeights;
  std::vector<int> colWidths;
  int row = 1;  // current cell
  int col = 1;
  bool rowSelect = false;
  COLORREF color = RGB(255, 255, 255);
  COLORREF fixedColor = RGB(236, 233, 216);
  COLORREF fontColor = RGB(0, 0, 0);
  COLORREF highlight = RGB(49, 106, 197);
  std::function<QString(int col, int row)> cell;
};

// Paints the grid into (0, 0, w, h); texts with the font of `fontOf`.
void PaintStringGrid(HDC dc, int w, int h, const StringGridView& view, const QWidget* fontOf);
// The scrolled cell painted under (x, y) of a w x h area; false on a fixed
// cell or outside every cell.
bool StringGridCellAt(const StringGridView& view, int w, int h, int x, int y, int* col, int* row);
// How many scrolled rows are painted whole in a height h (at least 1).
int StringGridWholeRows(const StringGridView& view, int h);
// The inside of a cell as painted in a w x h area (within its grid lines);
// empty when the cell is not painted.
QRect StringGridCellRect(const StringGridView& view, int w, int h, int col, int row);
// The largest scroll position along one direction: the first scrolled entry
// from which the last one is painted whole after the fixed ones in `extent`
// (the last one alone when it does not fit), counted from the first
// scrolled entry.
int StringGridLastScroll(const std::vector<int>& sizes, int fixed, int extent);

class TXPStringGrid : public XPControl<QTableWidget> {
 public:
  explicit TXPStringGrid(QWidget* owner = nullptr);

  int FixedRows = 1;
  int FixedCols = 1;
  bool RowSelect = false;
  COLORREF FixedColor = RGB(236, 233, 216);
  // While the grid has the focus its cell editor stays open on the current
  // cell, moving with it.
  bool AlwaysShowEditor = false;

  // A cell's text; the cell being edited reads as typed so far.
  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  int TopRow() const;
  int LeftCol() const;
  StringGridView View() const;

  // Clicks and the row keys (up, down, page up, page down) work on the
  // painted geometry.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Where a cell is painted, so an open editor covers its own cell.
  QRect visualRect(const QModelIndex& index) const override;
  // Scrolls as little as the painted geometry needs to show the cell whole.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  FlatFrame Frame() const override { return FlatFrame::kSingle; }
  void paintEvent(QPaintEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void scrollContentsBy(int dx, int dy) override;
  // The scroll ranges count scrolled rows and columns as painted.
  void updateGeometries() override;

 private:
  bool MoveRowByKey(int key);
  void ShowRow(int row);
  void ShowCol(int col);
  bool FocusWithin() const;
  void ShowEditor();
};

}  // namespace controls
