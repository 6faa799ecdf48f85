/*
 * Paints a table with pinned fixed rows and columns and makes clicks, keys, scrolling and the cell
 * editor follow that painted layout instead of Qt's own. QTableWidget still holds the cells, the
 * current cell and the scroll bars; View() copies their state into a StringGridView. Painting, hit
 * testing and cell rectangles all step through that view with Walk, so a change to the step there
 * affects them together. A scroll bar value counts the scrolled rows or columns hidden after the
 * fixed ones, and updateGeometries sets the bar ranges to match.
 */
#include "controls/XPStringGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "controls/PaintKit.h"
#include "controls/ParentColour.h"

namespace controls {
namespace {

constexpr COLORREF kGridLine = RGB(192, 192, 192);

COLORREF ColourOf(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

int SizeAt(const std::vector<int>& sizes, int index) {
  return index >= 0 && index < static_cast<int>(sizes.size()) ? sizes[static_cast<std::size_t>(index)] : 0;
}

// The fixed entries, then the scrolled ones from `first`, each with its start
// and size, stopping once the running coordinate reaches `limit`. A fixed
// step adds the size, a scrolled step the size plus the grid line.
template <class Visit>
void Walk(const std::vector<int>& sizes, int fixed, int first, int limit, Visit visit) {
  // Four entries of 24 with one fixed and `first` 2 are visited as entry 0 at 0, entry 2 at 24 and
  // entry 3 at 49. The last one visited may reach past `limit`.
  const int count = static_cast<int>(sizes.size());
  int at = 0;
  for (int i = 0; i < fixed && i < count && at < limit; ++i) {
    visit(i, at, SizeAt(sizes, i), true);
    at += SizeAt(sizes, i);
  }
  // Starting no lower than `fixed` keeps a pinned entry from being visited twice.
  for (int i = std::max(first, fixed); i < count && at < limit; ++i) {
    visit(i, at, SizeAt(sizes, i), false);
    at += SizeAt(sizes, i) + 1;
  }
}

}  // namespace

// Layers go from back to front: background, fixed bands, lines, then highlight and text. The first
// two walks measure the used area, so the bands and lines end with the last row and column instead
// of filling the control.
void PaintStringGrid(HDC dc, int w, int h, const StringGridView& v, const QWidget* fontOf) {
  Fill(dc, 0, 0, w, h, v.color);
  int usedH = 0, usedW = 0, fixedH = 0, fixedW = 0;
  Walk(v.rowHeights, v.fixedRows, v.topRow, h, [&](int, int at, int size, bool fixed) {
    usedH = at + size + (fixed ? 0 : 1);
    if (fixed) fixedH = at + size;
  });
  Walk(v.colWidths, v.fixedCols, v.leftCol, w, [&](int, int at, int size, bool fixed) {
    usedW = at + size + (fixed ? 0 : 1);
    if (fixed) fixedW = at + size;
  });
  if (v.fixedRows > 0) Fill(dc, 0, 0, usedW, fixedH, v.fixedColor);
  if (v.fixedCols > 0) Fill(dc, 0, 0, fixedW, usedH, v.fixedColor);
  Walk(v.rowHeights, v.fixedRows, v.topRow, h, [&](int, int at, int size, bool fixed) {
    // A scrolled row at 24 with height 24 gets its line at 49, which is also where the next row
    // starts. That is why cell contents begin one pixel in, at y + 1.
    const int y = at + size + (fixed ? 0 : 1);
    Line(dc, 0, y, usedW + 1, y, kGridLine);
  });
  Walk(v.colWidths, v.fixedCols, v.leftCol, w, [&](int, int at, int size, bool fixed) {
    const int x = at + size + (fixed ? 0 : 1);
    Line(dc, x, 0, x, usedH, kGridLine);
  });
  Walk(v.rowHeights, v.fixedRows, v.topRow, h, [&](int row, int y, int rowH, bool fixedRow) {
    Walk(v.colWidths, v.fixedCols, v.leftCol, w, [&](int col, int x, int colW, bool fixedCol) {
      // Fixed cells are never highlighted; with rowSelect all the scrolled cells of the current
      // row are.
      const bool current = !fixedRow && !fixedCol && row == v.row && (v.rowSelect || col == v.col);
      if (current) Fill(dc, x + 1, y + 1, x + colW + 1, y + rowH + 1, v.highlight);
      const QString text = v.cell ? v.cell(col, row) : QString();
      // Comes after the highlight, so an empty current cell is still filled.
      if (text.isEmpty()) return;
      // Each cell sets its own colour: the highlight's white ends with its cell.
      RECT r{x + 3, y, x + colW - 3, y + rowH};
      DrawControlText(dc, fontOf, text, &r, DT_SINGLELINE | DT_VCENTER, current ? RGB(255, 255, 255) : v.fontColor);
    });
  });
}

bool StringGridCellAt(const StringGridView& v, int w, int h, int x, int y, int* col, int* row) {
  int foundRow = -1, foundCol = -1;
  Walk(v.rowHeights, v.fixedRows, v.topRow, h, [&](int r, int at, int size, bool fixed) {
    // A cell owns its size plus one pixel, so no gap lies between neighbours: a row at 24 with
    // height 24 takes y 24 to 48, and the next starts at 49.
    if (!fixed && y >= at && y < at + size + 1) foundRow = r;
  });
  Walk(v.colWidths, v.fixedCols, v.leftCol, w, [&](int c, int at, int size, bool fixed) {
    if (!fixed && x >= at && x < at + size + 1) foundCol = c;
  });
  // A point on a fixed cell or beyond the last one is no hit, and the outputs stay untouched.
  if (foundRow < 0 || foundCol < 0) return false;
  *col = foundCol;
  *row = foundRow;
  return true;
}

int StringGridWholeRows(const StringGridView& v, int h) {
  int rows = 0;
  Walk(v.rowHeights, v.fixedRows, v.topRow, h, [&](int, int at, int size, bool fixed) {
    // The closing line need not fit. With height 100, one fixed row and rows of 24, the scrolled
    // rows end at 48, 73 and 98, which gives 3.
    if (!fixed && at + size <= h) ++rows;
  });
  // At least one, so that paging still moves when not even one row fits.
  return std::max(rows, 1);
}

QRect StringGridCellRect(const StringGridView& v, int w, int h, int col, int row) {
  int top = -1, height = 0, left = -1, width = 0;
  Walk(v.rowHeights, v.fixedRows, v.topRow, h, [&](int r, int at, int size, bool) {
    if (r == row) top = at, height = size;
  });
  Walk(v.colWidths, v.fixedCols, v.leftCol, w, [&](int c, int at, int size, bool) {
    if (c == col) left = at, width = size;
  });
  // A cell scrolled away or beyond the edge was not visited and yields an empty rectangle.
  if (top < 0 || left < 0) return {};
  return QRect(left + 1, top + 1, width, height);
}

// Finds the largest useful scroll value by adding entries from the end while they fit. Five
// entries of 24 with one fixed and extent 80: the last two need 24 + 25 + 25 = 74 and a third
// would need 99, so entry 3 comes first and the result is 3 - 1 = 2.
int StringGridLastScroll(const std::vector<int>& sizes, int fixed, int extent) {
  const int count = static_cast<int>(sizes.size());
  if (count <= fixed) return 0;
  int used = 0;
  for (int i = 0; i < fixed; ++i) used += SizeAt(sizes, i);
  // The last entry is taken even if it does not fit, so it can always be scrolled to.
  int first = count - 1;
  int tail = SizeAt(sizes, count - 1) + 1;
  while (first > fixed && used + tail + SizeAt(sizes, first - 1) + 1 <= extent) {
    --first;
    tail += SizeAt(sizes, first) + 1;
  }
  return first - fixed;
}

TXPStringGrid::TXPStringGrid(QWidget* owner) : XPControl<QTableWidget>(owner) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // Qt raises smaller section sizes to its minimum, so without this very low rows or narrow
  // columns could not be set.
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(24);
  horizontalHeader()->setDefaultSectionSize(64);
  // TopRow and LeftCol read the bar value as a number of rows or columns, which pixel scrolling
  // would break.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  setShowGrid(false);
}

QString TXPStringGrid::Cell(int col, int row) const {
  // While the cell is being edited its item still holds the old text, so the text typed so far is
  // read from the editor.
  if (state() == EditingState && currentRow() == row && currentColumn() == col) {
    if (const auto* editor = qobject_cast<const QLineEdit*>(indexWidget(currentIndex()))) return editor->text();
  }
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void TXPStringGrid::SetCell(int col, int row, const QString& text) {
  // Cells outside the table are ignored; inside it, a missing item is created on first use and
  // then belongs to the table.
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return;
  if (QTableWidgetItem* it = item(row, col))
    it->setText(text);
  else
    setItem(row, col, new QTableWidgetItem(text));
}

int TXPStringGrid::TopRow() const { return FixedRows + verticalScrollBar()->value(); }
int TXPStringGrid::LeftCol() const { return FixedCols + horizontalScrollBar()->value(); }

// Builds a fresh copy on each call, so a view taken before a scroll or resize is out of date. Its
// cell function reads from this grid and must not outlive it.
StringGridView TXPStringGrid::View() const {
  StringGridView v;
  v.fixedRows = FixedRows;
  v.fixedCols = FixedCols;
  v.topRow = TopRow();
  v.leftCol = LeftCol();
  for (int r = 0; r < rowCount(); ++r) v.rowHeights.push_back(rowHeight(r));
  for (int c = 0; c < columnCount(); ++c) v.colWidths.push_back(columnWidth(c));
  v.row = currentRow();
  v.col = currentColumn();
  v.rowSelect = RowSelect;
  v.color = ColourOf(palette().color(QPalette::Base));
  v.fixedColor = FixedColor;
  v.fontColor = ColourOf(palette().color(QPalette::Text));
  v.highlight = ColourOf(palette().color(QPalette::Highlight));
  v.cell = [this](int col, int row) { return Cell(col, row); };
  return v;
}

LRESULT TXPStringGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The point arrives in the control's coordinates. The signed casts keep positions left of or
    // above it negative, and subtracting the viewport's position gives the coordinates used for
    // painting.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Hits follow the painted geometry (fixed rows pinned, one-pixel lines),
      // not Qt's own, or a click would land on another row than the one under it.
      const QPoint at = QPoint(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                               static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)))) -
                        viewport()->pos();
      int col = 0, row = 0;
      if (StringGridCellAt(View(), viewport()->width(), viewport()->height(), at.x(), at.y(), &col, &row)) {
        setCurrentCell(row, col);
      }
      // Reached after a miss as well: a click on a fixed cell leaves the current cell alone but
      // still focuses the grid.
      setFocus(Qt::MouseFocusReason);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      return 0;  // no drag selection: the current cell is the selection
    case WM_KEYDOWN:
      // Up, Down, Page Up and Page Down stop here once handled; other keys go on to the base
      // class.
      if (MoveRowByKey(static_cast<int>(wParam))) return 0;
      break;
    case WM_SETFOCUS: {
      const LRESULT result = XPControl<QTableWidget>::WndProc(msg, wParam, lParam);
      ShowEditor();
      return result;
    }
    default:
      break;
  }
  return XPControl<QTableWidget>::WndProc(msg, wParam, lParam);
}

bool TXPStringGrid::MoveRowByKey(int key) {
  const int last = rowCount() - 1;
  // With no row below the fixed ones there is nothing to move to, and std::clamp below needs its
  // lower bound not to exceed the upper.
  if (last < FixedRows) return false;
  const int page = StringGridWholeRows(View(), viewport()->height());
  // Without a current row (-1) the move starts from the first scrolled row.
  int row = std::max(currentRow(), FixedRows);
  switch (key) {
    case VK_UP:
      row -= 1;
      break;
    case VK_DOWN:
      row += 1;
      break;
    case VK_PRIOR:
      row -= page;
      break;
    case VK_NEXT:
      row += page;
      break;
    default:
      return false;
  }
  // With 11 rows, one fixed, current row 8 and a page of 5, Page Down aims for 13 and stops at 10,
  // while Page Up gives 3.
  row = std::clamp(row, FixedRows, last);
  setCurrentCell(row, std::max(currentColumn(), FixedCols));
  ShowRow(row);
  return true;
}

void TXPStringGrid::ShowCol(int col) {
  QScrollBar* bar = horizontalScrollBar();
  if (col < LeftCol()) {
    bar->setValue(col - FixedCols);
  } else {
    // Further right while the column's right edge lies past the painted area
    // and it is not yet the first scrolled column shown.
    const int w = viewport()->width();
    // Takes a new view each time because the loop below changes the scroll value. With 64-pixel
    // columns, none fixed and a width of 200, showing column 3 starts at 4 * 65 = 260; one step
    // right leaves 195, which fits.
    const auto rightEdge = [&] {
      int edge = 0;
      const StringGridView v = View();
      for (int i = 0; i < FixedCols && i < columnCount(); ++i) edge += columnWidth(i);
      for (int i = std::max(v.leftCol, FixedCols); i <= col && i < columnCount(); ++i) edge += columnWidth(i) + 1;
      return edge;
    };
    while (col > LeftCol() && rightEdge() > w && bar->value() < bar->maximum()) bar->setValue(bar->value() + 1);
  }
  // Needed even if the bar did not move, since the highlight may have.
  viewport()->update();
}

// Ignores the hint. Fixed rows and columns are always in view, so an index in a fixed column can
// still scroll its row into view, and the other way round.
void TXPStringGrid::scrollTo(const QModelIndex& index, ScrollHint) {
  if (!index.isValid()) return;
  if (index.row() >= FixedRows) ShowRow(index.row());
  if (index.column() >= FixedCols) ShowCol(index.column());
}

void TXPStringGrid::updateGeometries() {
  // The base class sets the bar ranges from Qt's own geometry, so it has to run before they are
  // replaced below.
  XPControl<QTableWidget>::updateGeometries();
  std::vector<int> heights, widths;
  for (int r = 0; r < rowCount(); ++r) heights.push_back(rowHeight(r));
  for (int c = 0; c < columnCount(); ++c) widths.push_back(columnWidth(c));
  verticalScrollBar()->setRange(0, StringGridLastScroll(heights, FixedRows, viewport()->height()));
  horizontalScrollBar()->setRange(0, StringGridLastScroll(widths, FixedCols, viewport()->width()));
}

void TXPStringGrid::ShowRow(int row) {
  // The scroll position counts scrolled rows above the painted top row.
  QScrollBar* bar = verticalScrollBar();
  if (row < TopRow()) {
    bar->setValue(row - FixedRows);
  } else {
    const int whole = StringGridWholeRows(View(), viewport()->height());
    // Makes the row the last whole one: with one fixed row and 3 whole rows, row 6 gives 6 - 1 - 3
    // + 1 = 3, so rows 4 to 6 show.
    if (row >= TopRow() + whole) bar->setValue(row - FixedRows - whole + 1);
  }
  viewport()->update();
}

// Qt places cell editors by this rectangle, so it must match the painted cell.
QRect TXPStringGrid::visualRect(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return StringGridCellRect(View(), viewport()->width(), viewport()->height(), index.column(), index.row());
}

bool TXPStringGrid::FocusWithin() const {
  const QWidget* focus = window()->focusWidget();
  return focus == this || isAncestorOf(focus);
}

void TXPStringGrid::ShowEditor() {
  // An editor needs a visible grid and at least one cell outside the fixed rows and columns.
  if (!AlwaysShowEditor || !isVisible() || rowCount() <= FixedRows || columnCount() <= FixedCols) return;
  if (!currentIndex().isValid() || currentRow() < FixedRows || currentColumn() < FixedCols)
    setCurrentCell(std::max(currentRow(), FixedRows), std::max(currentColumn(), FixedCols));
  // The editor of the cell being edited is only focused again.
  edit(currentIndex(), AllEditTriggers, nullptr);
}

void TXPStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The base commits and closes the editor of the cell left.
  XPControl<QTableWidget>::currentChanged(current, previous);
  // Without the focus check, code that changes the current cell would open an editor while the
  // user is in another field.
  if (AlwaysShowEditor && current.isValid() && FocusWithin()) edit(current, AllEditTriggers, nullptr);
}

void TXPStringGrid::scrollContentsBy(int dx, int dy) {
  // Qt moves the pixels and the editor by its own row sizes, which leave out
  // the painted grid lines: paint afresh and put the editor back on its cell.
  XPControl<QTableWidget>::scrollContentsBy(dx, dy);
  viewport()->update();
  // Qt asks visualRect again for the open editors here, so this must follow the scroll.
  updateEditorGeometries();
}

void TXPStringGrid::paintEvent(QPaintEvent*) {
  // Redraws the whole viewport whatever area was asked for, in a picture first, so no half-drawn
  // state shows.
  QImage picture(viewport()->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  {
    platform::Dc dc(picture);
    PaintStringGrid(&dc, picture.width(), picture.height(), View(), this);
  }
  QPainter painter(viewport());
  painter.drawImage(0, 0, picture);
}

}  // namespace controls
