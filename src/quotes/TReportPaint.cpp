// The quote list's painting: every cell from the live records at paint time,
// the header, the selected row's background and frame, grid lines, and the
// quick-change column after a refresh.
#include <algorithm>
#include <cstring>

#include "market/TBlockGroup.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "quotes/CellFormat.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/FittedText.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

namespace {

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

void TReport::PaintAll(HDC dc) {
  const GridModel& g = grid_->model;
  const RECT all{0, 0, g.ClientWidth(), g.ClientHeight()};
  Fill(dc, all, SchemeColor(17));
  if (g.ColCount() == 0) return;
  const int lastRow = std::min(g.TopRow() + g.VisibleRowCount(), g.RowCount() - 1);
  for (int r = 0; r <= lastRow; ++r) {
    if (r >= 1 && r < g.TopRow()) r = g.TopRow();
    for (int c = 0; c < g.ColCount(); ++c) {
      const RECT cell = g.CellRect(c, r);
      if (cell.right <= cell.left) continue;
      if (cell.left >= g.ClientWidth()) break;
      DrawCell(dc, c, r, cell);
    }
  }
}

void TReport::DrawGridLines(HDC dc, const RECT& r) {
  if (!gridLines_) return;
  HPEN pen = CreatePen(PS_SOLID, 1, SchemeColor(26));
  HGDIOBJ old = SelectObject(dc, pen);
  Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
  LineTo(dc, r.right - 1, r.top - 1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TReport::DrawCell(HDC dc, int col, int row, RECT r) {
  const GridModel& g = grid_->model;
  const bool fixedCol = col < g.FixedCols();
  if (!fixedCol && (col < g.LeftCol() || col > g.LeftCol() + g.VisibleColCount())) return;
  const bool selected = row == g.Row();
  const std::uint32_t param = QuoteLists().selectedRowParam;
  COLORREF back;
  if (row == 0) {
    back = SchemeColor(34);
  } else if (selected && !fixedCol) {
    back = (param & 0x1) ? SchemeColor(64) : SchemeColor(17);
  } else {
    back = row % 2 == 0 ? SchemeColor(63) : SchemeColor(17);
  }
  SetBkColor(dc, back);
  Fill(dc, RECT{r.left, r.top, r.right + 1, r.bottom}, back);
  if (row == 0) {
    DrawHeaderCell(dc, r, col);
    return;
  }
  if (rowCount_ == 0 || row - 1 >= rowCount_) {
    TextOutA(dc, r.left + 1, r.top + 1, "   ", 3);
    return;
  }
  const int id = col < static_cast<int>(m_Attr.columnCount) ? m_Attr.columns[col] : -1;
  ReportRow& entry = rows_[row - 1];
  CellContext ctx;
  ctx.gridRow = row;
  ctx.flashing = entry.flags != 0 && IsRowFlashing(entry) ? entry.flags : 0;
  ctx.selectedRowParam = param;
  ctx.invertDisplay = invertDisplay_;
  const CellLook look = FormatCell(id, RowInstrument(entry), ctx);
  if (look.fillKey != 0) {
    Fill(dc, r, SchemeColor(look.fillKey));
    SetBkColor(dc, SchemeColor(look.fillKey));
  }
  HFONT font = numberFont_;
  if (id == kColName) {
    font = nameFont_;
  } else if (selected && !fixedCol && QuoteLists().bsZoom2 >= 1 &&
             (id == kColBid || id == kColAsk || id == kColBidVolume || id == kColAskVolume)) {
    font = bigNumberFont_;
  }
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  if (look.pair) {
    DrawFittedTextPair(dc, r, SchemeColor(look.textKey), SchemeColor(look.textKeyB), look.text, look.textB,
                       kAlignRight, kAlignMiddle);
  } else {
    SetTextColor(dc, SchemeColor(look.textKey));
    DrawFittedText(dc, r, look.text, kAlignRight, kAlignMiddle);
  }
  SelectObject(dc, oldFont);
  DrawGridLines(dc, r);
  if ((param & 0x2) && selected && !fixedCol) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    Line(dc, r.left, r.top, r.right, r.top);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
    if (id == kColOrdinal) Line(dc, r.left + 1, r.top, r.left + 1, r.bottom);
    if (col == g.ColCount() - 1) Line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

void TReport::DrawHeaderCell(HDC dc, RECT r, int col) {
  const int id = col < static_cast<int>(m_Attr.columnCount) ? m_Attr.columns[col] : -1;
  const int blockType = shownBlock_ != nullptr ? shownBlock_->type : -1;
  std::string title = HeaderColumnTitle(id, BlockMarketType(shownBlock_), blockType);
  HGDIOBJ oldFont = SelectObject(dc, headerFont_);
  SetBkMode(dc, TRANSPARENT);
  if (id == static_cast<int>(m_Attr.sortColumn)) {
    SetTextColor(dc, SchemeColor(23));
    title += sortDirection_ == 1 ? "↓" : "↑";
  } else {
    SetTextColor(dc, SchemeColor(22));
  }
  DrawFittedText(dc, r, platform::GBK(title), kAlignRight, kAlignMiddle);
  SelectObject(dc, oldFont);
  DrawGridLines(dc, r);
}

void TReport::RepaintQuickChange() {
  if (Failed()) return;
  const GridModel& g = grid_->model;
  int col = -1;
  for (int c = 0; c < static_cast<int>(m_Attr.columnCount) && col < 0; ++c)
    if (m_Attr.columns[c] == kColQuickChange) col = c;
  QImage& image = grid_->Image();
  if (col < 0 || image.isNull()) return;
  platform::Dc dc(image);
  const int last = std::min(g.TopRow() + g.VisibleRowCount() - 1, g.RowCount() - 1);
  for (int r = g.TopRow(); r <= last; ++r) {
    const RECT cell = g.CellRect(col, r);
    if (cell.right <= cell.left) continue;
    DrawCell(&dc, col, r, cell);
    grid_->ShowRect(cell);
  }
}

// ---- column set-up

void TReport::SetupColumns() {
  platform::Dc dc;
  auto measure = [&](HFONT f, const char* utf8) {
    HGDIOBJ old = SelectObject(&dc, f);
    const std::string t = platform::GBK(utf8);
    SIZE s{};
    GetTextExtentPoint32A(&dc, t.c_str(), static_cast<int>(t.size()), &s);
    SelectObject(&dc, old);
    return s;
  };
  const SIZE headerChar = measure(headerFont_, "字"), digit = measure(numberFont_, "8");
  const SIZE nameChar = measure(nameFont_, "字"), bigDigit = measure(bigNumberFont_, "8");
  const int schemeNo = ColumnSchemeForBlock(shownBlock_);
  GridModel& g = grid_->model;
  const ColumnSchemeTable* table = ColumnSchemes();
  ColumnScheme own;
  if (table == nullptr) {
    // No scheme table (its allocation failed): the view's own list, width 8.
    own.count = static_cast<int>(std::min<uint32_t>(m_Attr.columnCount, kMaxSchemeColumns));
    for (int i = 0; i < own.count; ++i) {
      own.ids[i] = m_Attr.columns[i];
      own.widths[i] = 8;
    }
    own.fixedCount = static_cast<int>(m_Attr.sortDirection);
  }
  const ColumnScheme& s = table != nullptr ? table->schemes[schemeNo] : own;
  const int count = std::clamp(s.count, 0, kMaxSchemeColumns);
  g.SetColCount(count);
  m_Attr.columnCount = static_cast<uint32_t>(count);
  std::memset(m_Attr.columns, 0, sizeof(m_Attr.columns));
  for (int i = 0; i < count; ++i) {
    const int id = s.ids[i];
    m_Attr.columns[i] = static_cast<uint8_t>(IsReportColumn(id) ? id : 0);
    int data;
    if (id == kColName) {
      data = (s.widths[i] + 1) / 2 * nameChar.cx;
    } else if (id == kColBid || id == kColAsk || id == kColBidVolume || id == kColAskVolume) {
      data = s.widths[i] * bigDigit.cx;
    } else {
      data = s.widths[i] * digit.cx;
    }
    const int bytes = static_cast<int>(platform::GBK(WidthColumnTitle(id, schemeNo)).size());
    const int title = (bytes + 3) / 2 * headerChar.cx;
    g.SetColWidth(i, std::max(data, title) + 6);
  }
  m_Attr.sortColumn = static_cast<uint32_t>(s.sortColumn);
  m_Attr.sortDirection = static_cast<uint32_t>(std::clamp(s.fixedCount, 0, std::max(0, count - 1)));
  g.SetFixedCols(static_cast<int>(m_Attr.sortDirection));
  g.SetDefaultRowHeight(std::max({headerChar.cy, digit.cy, nameChar.cy}) + 6);
  g.SetTallRow(g.Row(), SelectedHeight());
}

void TReport::DrawGrid1ColumnMoved(int from, int to) {
  const int count = static_cast<int>(m_Attr.columnCount);
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  const uint8_t id = m_Attr.columns[from];
  if (from < to) {
    std::memmove(&m_Attr.columns[from], &m_Attr.columns[from + 1], static_cast<std::size_t>(to - from));
  } else {
    std::memmove(&m_Attr.columns[to + 1], &m_Attr.columns[to], static_cast<std::size_t>(from - to));
  }
  m_Attr.columns[to] = id;
  if (ColumnScheme* s = SchemeOfShownBlock()) MoveSchemeColumn(*s, from, to);
  // The grid's own widths follow their columns.
  GridModel& g = grid_->model;
  std::vector<int> widths;
  for (int c = 0; c < g.ColCount(); ++c) widths.push_back(g.ColWidth(c));
  const int w = widths[static_cast<std::size_t>(from)];
  widths.erase(widths.begin() + from);
  widths.insert(widths.begin() + to, w);
  for (int c = 0; c < g.ColCount(); ++c) g.SetColWidth(c, widths[static_cast<std::size_t>(c)]);
  grid_->PaintAll();
  UpdateHScrollBar();
}
