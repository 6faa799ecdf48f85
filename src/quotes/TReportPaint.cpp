// The quote list's painting: every cell from the live records at paint time,
// the header, the selected row's background and frame, grid lines, the
// quick-change column after a refresh, the columns and fonts at the list's
// zoom, and printing.
#include <algorithm>
#include <cstring>

#include "market/TBlockGroup.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "quotes/CellCanvas.h"
#include "quotes/CellFormat.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/FittedText.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"
#include "quotes/ViewPrintout.h"

namespace {

// The bytes of plain values, one after the other, as a key of a drawing.
template <typename... T>
void AppendBytes(std::string& key, const T&... values) {
  (key.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
}

}  // namespace

void TReport::ForgetShownCells() {
  shownRows_.clear();
  shownCells_.clear();
}

void TReport::PaintAll(QImage& image) {
  ForgetDirtyRows();  // all of them are painted now
  ForgetShownCells();
  CellCanvas canvas(image);
  const GridModel& g = grid_->model;
  const RECT all{0, 0, g.ClientWidth(), g.ClientHeight()};
  canvas.Fill(all, SchemeColor(17));
  if (g.ColCount() == 0) return;
  const int lastRow = std::min(g.TopRow() + g.VisibleRowCount(), g.RowCount() - 1);
  for (int r = 0; r <= lastRow; ++r) {
    if (r >= 1 && r < g.TopRow()) r = g.TopRow();
    PaintRow(canvas, r);
  }
}

void TReport::PaintRow(CellCanvas& canvas, int r, bool onlyChanged) {
  const GridModel& g = grid_->model;
  // One fill for the row's band (the fixed part and the rest may differ),
  // then the cells over it.
  const RECT first = g.CellRect(g.FixedCols() > 0 ? 0 : g.LeftCol(), r);
  if (first.bottom <= first.top) return;
  const int split = std::min(g.FixedWidth(), g.ClientWidth());
  const COLORREF fixedBackground = RowBackground(r, true), background = RowBackground(r, false);
  // A data row remembers what its slot shows; the band is filled again only
  // when its place, columns or backgrounds changed.
  const int slot = r - g.TopRow();
  const std::size_t cols = static_cast<std::size_t>(g.ColCount());
  std::string* shown = nullptr;
  bool same = false;
  if (r >= 1 && slot >= 0) {
    std::string rowKey;
    AppendBytes(rowKey, first, split, fixedBackground, background, g.ClientWidth(), g.LeftCol(), g.FixedCols(), cols);
    const std::size_t s = static_cast<std::size_t>(slot);
    if (shownRows_.size() <= s) shownRows_.resize(s + 1);
    if (shownCells_.size() < (s + 1) * cols) shownCells_.resize((s + 1) * cols);
    shown = &shownCells_[s * cols];
    same = onlyChanged && shownRows_[s] == rowKey;
    if (!same) {
      shownRows_[s] = std::move(rowKey);
      for (std::size_t c = 0; c < cols; ++c) shown[c].clear();
    }
  }
  if (!same) {
    if (split > 0) canvas.Fill(RECT{0, first.top, split, first.bottom}, fixedBackground);
    canvas.Fill(RECT{split, first.top, g.ClientWidth(), first.bottom}, background);
  }
  for (int c = 0; c < g.ColCount(); ++c) {
    const RECT cell = g.CellRect(c, r);
    if (cell.right <= cell.left) continue;
    if (cell.left >= g.ClientWidth()) break;
    DrawCell(canvas, c, r, cell, true, shown != nullptr ? &shown[c] : nullptr, same);
  }
}

COLORREF TReport::RowBackground(int row, bool fixedCol) const {
  if (row == 0) return SchemeColor(34);
  if (row == grid_->model.Row() && !fixedCol)
    return (QuoteLists().selectedRowParam & 0x1) ? SchemeColor(64) : SchemeColor(17);
  return row % 2 == 0 ? SchemeColor(63) : SchemeColor(17);
}

void TReport::DrawGridLines(CellCanvas& canvas, const RECT& r) {
  if (!gridLines_) return;
  canvas.Line(SchemeColor(26), r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
  canvas.Line(SchemeColor(26), r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
}

void TReport::DrawCell(CellCanvas& canvas, int col, int row, RECT r, bool backgroundDone, std::string* shown,
                       bool keep) {
  const GridModel& g = grid_->model;
  const bool fixedCol = col < g.FixedCols();
  if (!fixedCol && (col < g.LeftCol() || col > g.LeftCol() + g.VisibleColCount())) return;
  const bool selected = row == g.Row();
  const std::uint32_t param = QuoteLists().selectedRowParam;
  if (!backgroundDone) canvas.Fill(RECT{r.left, r.top, r.right + 1, r.bottom}, RowBackground(row, fixedCol));
  if (row == 0) {
    DrawHeaderCell(canvas, r, col);
    return;
  }
  // Everything the cell's pixels depend on besides the row's band (kept in
  // the row's key): a cell whose key is unchanged is left as it is.
  const auto settle = [&](std::string key) {
    if (shown == nullptr) return true;
    if (keep && *shown == key) return false;
    if (keep) canvas.Fill(r, RowBackground(row, fixedCol));
    *shown = std::move(key);
    return true;
  };
  if (rowCount_ == 0 || row - 1 >= rowCount_) {  // blank, as three spaces would be
    settle(std::string(1, '\0'));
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
  HFONT font = numberFont_;
  if (id == kColName) {
    font = nameFont_;
  } else if (selected && !fixedCol && QuoteLists().bsZoom2 >= 1 &&
             (id == kColBid || id == kColAsk || id == kColBidVolume || id == kColAskVolume)) {
    font = bigNumberFont_;
  }
  if (shown != nullptr) {
    std::string key(1, '\1');
    const bool frame = (param & 0x2) && selected && !fixedCol;
    AppendBytes(key, r, font, look.pair, look.fillKey != 0 ? SchemeColor(look.fillKey) : COLORREF(0xFFFFFFFF),
                SchemeColor(look.textKey), SchemeColor(look.textKeyB), SchemeColor(47), gridLines_, SchemeColor(26),
                frame, id == kColOrdinal, col == g.ColCount() - 1);
    AppendBytes(key, look.text.size());
    key += look.text;
    key += look.textB;
    if (!settle(std::move(key))) return;
  }
  if (look.fillKey != 0) canvas.Fill(r, SchemeColor(look.fillKey));
  if (look.pair) {
    canvas.Pair(font, SchemeColor(look.textKey), SchemeColor(look.textKeyB), SchemeColor(47), r, look.text, look.textB,
                kAlignRight, kAlignMiddle);
  } else {
    canvas.Text(font, SchemeColor(look.textKey), r, look.text, kAlignRight, kAlignMiddle);
  }
  DrawGridLines(canvas, r);
  if ((param & 0x2) && selected && !fixedCol) {
    const COLORREF yellow = RGB(255, 255, 0);
    canvas.Line(yellow, r.left, r.top, r.right, r.top);
    canvas.Line(yellow, r.left, r.bottom - 1, r.right, r.bottom - 1);
    if (id == kColOrdinal) canvas.Line(yellow, r.left + 1, r.top, r.left + 1, r.bottom);
    if (col == g.ColCount() - 1) canvas.Line(yellow, r.right - 1, r.top, r.right - 1, r.bottom);
  }
}

void TReport::DrawHeaderCell(CellCanvas& canvas, RECT r, int col) {
  const int id = col < static_cast<int>(m_Attr.columnCount) ? m_Attr.columns[col] : -1;
  const int blockType = shownBlock_ != nullptr ? shownBlock_->type : -1;
  std::string title = HeaderColumnTitle(id, BlockMarketType(shownBlock_), blockType);
  COLORREF colour = SchemeColor(22);
  if (id == static_cast<int>(m_Attr.sortColumn)) {
    colour = SchemeColor(23);
    title += sortDirection_ == 1 ? "↓" : "↑";
  }
  canvas.Text(headerFont_, colour, r, platform::GBK(title), kAlignRight, kAlignMiddle);
  DrawGridLines(canvas, r);
}

void TReport::RepaintQuickChange() {
  if (Failed()) return;
  const GridModel& g = grid_->model;
  int col = -1;
  for (int c = 0; c < static_cast<int>(m_Attr.columnCount) && col < 0; ++c)
    if (m_Attr.columns[c] == kColQuickChange) col = c;
  QImage& image = grid_->Image();
  if (col < 0 || image.isNull()) return;
  ForgetShownCells();  // a cell's fill here reaches one pixel into its neighbour
  CellCanvas canvas(image);
  const int last = std::min(g.TopRow() + g.VisibleRowCount() - 1, g.RowCount() - 1);
  for (int r = g.TopRow(); r <= last; ++r) {
    const RECT cell = g.CellRect(col, r);
    if (cell.right <= cell.left) continue;
    DrawCell(canvas, col, r, cell);
    grid_->ShowRect(cell);
  }
}

// ---- column set-up

void TReport::SetupColumns() {
  ForgetShownCells();  // new fonts may take the old ones' addresses
  const auto measure = [](HFONT f, const char* utf8) { return TextSize(f, utf8); };
  const SIZE headerChar = measure(headerFont_, "字"), digit = measure(numberFont_, "8");
  const SIZE nameChar = measure(nameFont_, "字"), bigDigit = measure(bigNumberFont_, "8");
  // The stored name width counts GBK bytes, a Chinese character two of them.
  // Where the name font's digits are wider than half a Chinese character
  // (the Linux faces), a byte takes a digit's width, so that names of the
  // stored length still fit instead of showing as stars.
  const int nameByte = std::max((nameChar.cx + 1) / 2, measure(nameFont_, "8").cx);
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
      data = std::max((s.widths[i] + 1) / 2 * nameChar.cx, s.widths[i] * nameByte);
    } else if (id == kColBid || id == kColAsk || id == kColBidVolume || id == kColAskVolume) {
      data = s.widths[i] * bigDigit.cx;
    } else {
      data = s.widths[i] * digit.cx;
    }
    const int bytes = static_cast<int>(platform::GBK(WidthColumnTitle(id, schemeNo)).size());
    const int title = (bytes + 3) / 2 * headerChar.cx;
    g.SetColWidth(i, std::max(data, title) + 6);
  }
  // The list's own sort column outlives a new column set when the set still
  // has it: a zoom or new display settings must not stop a ranking.
  const uint32_t kept = m_Attr.sortColumn;
  m_Attr.sortColumn = static_cast<uint32_t>(s.sortColumn);
  for (int i = 0; kept != 0 && i < count; ++i)
    if (m_Attr.columns[i] == kept) m_Attr.sortColumn = kept;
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

controls::TabSetColours TReport::TabColours() const {
  return printTabColours_ ? *printTabColours_ : controls::TabSetColoursInUse();
}

namespace {
// The block tabs on paper: the skin's gradients would all turn to ink, so the
// strip is painted in a paper colour with its names in one that is not.
controls::TabSetColours PrintedTabColours(const std::vector<COLORREF>& paper) {
  COLORREF ink = RGB(255, 255, 255);
  for (COLORREF c : {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 0, 0)}) {
    ink = c;
    if (std::find(paper.begin(), paper.end(), c) == paper.end()) break;
  }
  controls::TabSetColours c;
  c.back = c.light = c.hot = c.hotLight = paper.front();
  c.caption = c.separator = c.hotCaption = ink;
  return c;
}
}  // namespace

void TReport::Print() {
  if (Failed()) return;
  PrintoutStyle style;
  style.paper = {SchemeColor(17), SchemeColor(34), SchemeColor(63), SchemeColor(64)};
  style.buttonFaceIsPaper = false;
  style.failureTextUtf8 = style.errorTextUtf8 = "资源不足，无法打印。  ";
  style.captionUtf8 = "提示";
  // The picture as the screen shows it, painted completely first.
  PrintViewWindow(this, Handle(), style, [this, &style] {
    printTabColours_ = PrintedTabColours(style.paper);
    tabs_->update();
    grid_->PaintAll();
    PaintPanels();
  });
  printTabColours_.reset();
  tabs_->update();
}

void TReport::MakeFonts() {
  DeleteFonts();
  ForgetShownCells();  // new fonts may take the old ones' addresses
  const int step = m_Attr.zoom - 1;
  nameFont_ = CreateSchemeFont(12, step, false);
  numberFont_ = CreateSchemeFont(13, step, false);
  headerFont_ = CreateSchemeFont(14, step, false);
  bigNumberFont_ = CreateSchemeFont(13, step + QuoteLists().bsZoom2, true);
  // The selected row grows to hold the enlarged bid and ask figures.
  QuoteListSettings& q = QuoteLists();
  if (q.bsZoom2 > 0) {
    const int others =
        std::max({TextSize(nameFont_, "字").cy, TextSize(headerFont_, "字").cy, TextSize(numberFont_, "8").cy});
    q.selectedRowScale = static_cast<float>(TextSize(bigNumberFont_, "8").cy + 8) / static_cast<float>(others + 6);
  } else {
    q.selectedRowScale = 1.0f;
  }
}

void TReport::DeleteFonts() {
  for (HFONT* f : {&nameFont_, &numberFont_, &headerFont_, &bigNumberFont_}) {
    if (*f != nullptr) DeleteObject(*f);
    *f = nullptr;
  }
}
