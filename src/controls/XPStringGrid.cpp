#include "controls/XPStringGrid.h"

#include <QHeaderView>
#include <QScrollBar>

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
  const int count = static_cast<int>(sizes.size());
  int at = 0;
  for (int i = 0; i < fixed && i < count && at < limit; ++i) {
    visit(i, at, SizeAt(sizes, i), true);
    at += SizeAt(sizes, i);
  }
  for (int i = std::max(first, fixed); i < count && at < limit; ++i) {
    visit(i, at, SizeAt(sizes, i), false);
    at += SizeAt(sizes, i) + 1;
  }
}

}  // namespace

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
    const int y = at + size + (fixed ? 0 : 1);
    Line(dc, 0, y, usedW + 1, y, kGridLine);
  });
  Walk(v.colWidths, v.fixedCols, v.leftCol, w, [&](int, int at, int size, bool fixed) {
    const int x = at + size + (fixed ? 0 : 1);
    Line(dc, x, 0, x, usedH, kGridLine);
  });
  Walk(v.rowHeights, v.fixedRows, v.topRow, h, [&](int row, int y, int rowH, bool fixedRow) {
    Walk(v.colWidths, v.fixedCols, v.leftCol, w, [&](int col, int x, int colW, bool fixedCol) {
      const bool current = !fixedRow && !fixedCol && row == v.row && (v.rowSelect || col == v.col);
      if (current) Fill(dc, x + 1, y + 1, x + colW + 1, y + rowH + 1, v.highlight);
      const QString text = v.cell ? v.cell(col, row) : QString();
      if (text.isEmpty()) return;
      // Each cell sets its own colour: the highlight's white ends with its cell.
      RECT r{x + 3, y, x + colW - 3, y + rowH};
      DrawControlText(dc, fontOf, text, &r, DT_SINGLELINE | DT_VCENTER, current ? RGB(255, 255, 255) : v.fontColor);
    });
  });
}

TXPStringGrid::TXPStringGrid(QWidget* owner) : XPControl<QTableWidget>(owner) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(24);
  horizontalHeader()->setDefaultSectionSize(64);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  setShowGrid(false);
}

QString TXPStringGrid::Cell(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void TXPStringGrid::SetCell(int col, int row, const QString& text) {
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return;
  if (QTableWidgetItem* it = item(row, col))
    it->setText(text);
  else
    setItem(row, col, new QTableWidgetItem(text));
}

int TXPStringGrid::TopRow() const { return FixedRows + verticalScrollBar()->value(); }
int TXPStringGrid::LeftCol() const { return FixedCols + horizontalScrollBar()->value(); }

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

void TXPStringGrid::paintEvent(QPaintEvent*) {
  QImage picture(viewport()->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  {
    platform::Dc dc(picture);
    PaintStringGrid(&dc, picture.width(), picture.height(), View(), this);
  }
  QPainter painter(viewport());
  painter.drawImage(0, 0, picture);
}

}  // namespace controls
