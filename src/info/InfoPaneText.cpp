// The pane's text: taking a text, wrapping its lines into the rows the pane
// shows at its width and zoom (never inside a GBK character), the place
// under the mouse and the selection, and the addresses a click opens.
#include "info/InfoViews.h"

#include <algorithm>
#include <cctype>

#include "info/InfoViewsInternal.h"
#include "platform/painting/Gdi.h"
#include "platform/windows/WindowState.h"

namespace info {

// Line and offset values in the scroll position and selection refer to the old textLines, so they
// are reset along with it. Raising textVersion_ is what makes Rows wrap again: its cache compares
// version numbers, not content.
void InfoPaneView::ShowText(const std::string& text) {
  textLines = SplitLines(text);
  ++textVersion_;
  textTop = 0;
  selAnchor_ = selCaret_ = TextPlace{};
  textShown = true;
  Repaint();
}

// Gives the pixel span of the part of an address that lies on this row, counted from the left
// margin of 12. For a row [10, 30) and an address [25, 40) it measures bytes 10 to 25 as the lead
// and 25 to 30 as the part. Without overlap it returns {0, 0}, an empty span. The DC must already
// hold the body font.
std::pair<int, int> InfoPaneView::Extent(HDC dc, const std::string& line, const TextRow& row, const TextAddress& a) {
  const std::size_t from = std::max(a.begin, row.begin), to = std::min(a.end, row.end);
  if (from >= to) return {0, 0};
  SIZE before{}, part{};
  GetTextExtentPoint32A(dc, line.c_str() + row.begin, static_cast<int>(from - row.begin), &before);
  GetTextExtentPoint32A(dc, line.c_str() + from, static_cast<int>(to - from), &part);
  return {12 + before.cx, 12 + before.cx + part.cx};
}

// The text keeps 12 pixels free on the left and 4 on the right, so a client width of 400 leaves
// 384. A very narrow pane gives zero or less, which WrapRows takes as no wrapping.
int InfoPaneView::TextWidth() const {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  return rc.right - 12 - 4;
}

// Yields at least one row for a line, even an empty one, so a non-empty textLines never gives an
// empty result; PlaceAt relies on that when it clamps its row index.
std::vector<InfoPaneView::TextRow> InfoPaneView::WrapRows(HDC dc, int width) const {
  std::vector<TextRow> rows;
  for (std::size_t i = 0; i < textLines.size(); ++i) {
    const std::string& line = textLines[i];
    const int n = static_cast<int>(i);
    // Most lines fit: one measure of the whole line instead of one a character.
    SIZE whole{};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &whole);
    if (width <= 0 || whole.cx <= width) {
      rows.push_back({n, 0, line.size()});
      continue;
    }
    std::size_t begin = 0;
    int x = 0;
    for (std::size_t j = 0; j < line.size();) {
      // A GBK character is one byte or a lead byte and its trail: never split.
      const std::size_t size = static_cast<unsigned char>(line[j]) >= 0x81 && j + 1 < line.size() ? 2 : 1;
      SIZE c{};
      GetTextExtentPoint32A(dc, line.c_str() + j, static_cast<int>(size), &c);
      // The test j > begin keeps at least one character on a row, so one wider than the pane still
      // moves the loop on. At width 100 with 16-pixel characters the seventh would reach 112, so
      // the row closes after six.
      if (x + c.cx > width && j > begin) {
        rows.push_back({n, begin, j});
        begin = j;
        x = 0;
      }
      x += c.cx;
      j += size;
    }
    rows.push_back({n, begin, line.size()});
  }
  return rows;
}

void InfoPaneView::ClearText() {
  textLines.clear();
  ++textVersion_;
  textTop = 0;
  selAnchor_ = selCaret_ = TextPlace{};
}

// Maps a pane point to a line and a byte offset for the selection. Points outside the rows are
// clamped to the nearest row, so a drag past the last row still gives a place.
bool InfoPaneView::PlaceAt(int x, int y, TextPlace* place) {
  if (!textShown || textLines.empty()) return false;
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return false;
  HFONT body = ViewFont(FontHeight());
  HGDIOBJ old = SelectObject(dc, body);
  const std::vector<TextRow>& rows = Rows(dc);
  // Above the text shown is -1: the place becomes the start of the row before the top one, or of
  // row 0 when nothing is scrolled.
  const int shown = y < TextLineTop(0) ? -1 : (y - TextLineTop(0)) / RowHeight();
  const int n = std::clamp(textTop + shown, 0, static_cast<int>(rows.size()) - 1);
  const TextRow& row = rows[static_cast<std::size_t>(n)];
  const std::string& line = textLines[static_cast<std::size_t>(row.line)];
  std::size_t at = row.begin;
  int left = 12;
  while (shown >= 0 && at < row.end) {
    const std::size_t size = static_cast<unsigned char>(line[at]) >= 0x81 && at + 1 < row.end ? 2 : 1;
    SIZE c{};
    GetTextExtentPoint32A(dc, line.c_str() + at, static_cast<int>(size), &c);
    if (x < left + c.cx / 2) break;  // nearer this character's left edge
    left += c.cx;
    at += size;
  }
  SelectObject(dc, old);
  DeleteObject(body);
  ReleaseDC(Handle(), dc);
  *place = TextPlace{row.line, shown < 0 ? row.begin : at};
  return true;
}

namespace {

// What a double click takes together: a run of ASCII letters and digits, or a
// run of GBK characters outside the symbol rows (punctuation, full-width
// forms, box drawing); anything else is a word of one character.
int WordClass(const std::string& line, std::size_t at, std::size_t size) {
  // Taken as unsigned because std::isalnum is undefined for a negative char, which a GBK byte is
  // where char is signed.
  const unsigned char c = static_cast<unsigned char>(line[at]);
  if (size == 1) return std::isalnum(c) != 0 || c == '_' ? 1 : 0;
  return c >= 0xA1 && c <= 0xA9 ? 0 : 2;
}

// The bytes [begin, end) of the word at a byte offset of a GBK line (the
// character there, or the one ending there when the offset ends a word).
std::pair<std::size_t, std::size_t> WordAround(const std::string& line, std::size_t offset) {
  // Characters are collected from the line's start because GBK cannot be read backwards: a trail
  // byte may have the value of a lead byte or of an ASCII letter.
  struct Char {
    std::size_t begin, size;
    int cls;
  };
  std::vector<Char> chars;
  for (std::size_t j = 0; j < line.size();) {
    const std::size_t size = static_cast<unsigned char>(line[j]) >= 0x81 && j + 1 < line.size() ? 2 : 1;
    chars.push_back({j, size, WordClass(line, j, size)});
    j += size;
  }
  if (chars.empty()) return {0, 0};
  std::size_t k = 0;
  while (k + 1 < chars.size() && chars[k].begin + chars[k].size <= offset) ++k;
  // A press on the right half of a word's last character gives the offset after it. In "abc, d"
  // offset 3 finds the comma, and this steps back to c, so the result is [0, 3).
  if (chars[k].cls == 0 && k > 0 && chars[k - 1].cls != 0 && chars[k].begin >= offset) --k;
  std::size_t first = k, last = k;
  if (chars[k].cls != 0) {
    while (first > 0 && chars[first - 1].cls == chars[k].cls) --first;
    while (last + 1 < chars.size() && chars[last + 1].cls == chars[k].cls) ++last;
  }
  return {chars[first].begin, chars[last].begin + chars[last].size};
}

}  // namespace

// The word is sought in the whole line, not the row, so one wrapped over two rows is selected
// entirely. Clearing selecting_ keeps later mouse moves from dragging the caret.
void InfoPaneView::SelectWordAt(int x, int y) {
  TextPlace at;
  if (!PlaceAt(x, y, &at)) return;
  const auto [begin, end] = WordAround(textLines[static_cast<std::size_t>(at.line)], at.offset);
  selAnchor_ = TextPlace{at.line, begin};
  selCaret_ = TextPlace{at.line, end};
  selecting_ = false;
  Repaint();
}

// Orders the two ends first, since a drag may run upwards. Breaks are put between lines of the
// text, not between wrapped rows, so a wrapped line is copied as one.
std::string InfoPaneView::SelectedText() const {
  if (selAnchor_ == selCaret_) return {};
  const TextPlace from = std::min(selAnchor_, selCaret_), to = std::max(selAnchor_, selCaret_);
  std::string out;
  for (int i = from.line; i <= to.line && i < static_cast<int>(textLines.size()); ++i) {
    const std::string& line = textLines[static_cast<std::size_t>(i)];
    const std::size_t begin = i == from.line ? std::min(from.offset, line.size()) : 0;
    const std::size_t end = i == to.line ? std::min(to.offset, line.size()) : line.size();
    if (i > from.line) out += "\r\n";
    if (end > begin) out += line.substr(begin, end - begin);
  }
  return out;
}

// Fills the selected part of one row and must run before the row's text is drawn, or the fill
// would cover it.
void InfoPaneView::PaintSelection(HDC dc, const TextRow& row, int rowIndex, int right) {
  if (selAnchor_ == selCaret_) return;
  const TextPlace from = std::min(selAnchor_, selCaret_), to = std::max(selAnchor_, selCaret_);
  if (row.line < from.line || row.line > to.line) return;
  const std::size_t begin = row.line == from.line ? std::max(from.offset, row.begin) : row.begin;
  // A row whose line goes on below is selected to the pane's edge.
  const bool toEnd = row.line < to.line && row.end == textLines[static_cast<std::size_t>(row.line)].size();
  const std::size_t end = row.line == to.line ? std::min(to.offset, row.end) : row.end;
  // An empty line inside the selection has begin == end; toEnd lets it still be marked to the
  // pane's edge.
  if (begin > end || (begin == end && !toEnd)) return;
  const std::string& line = textLines[static_cast<std::size_t>(row.line)];
  SIZE before{}, part{};
  GetTextExtentPoint32A(dc, line.c_str() + row.begin, static_cast<int>(begin - row.begin), &before);
  GetTextExtentPoint32A(dc, line.c_str() + begin, static_cast<int>(end - begin), &part);
  const int top = TextLineTop(rowIndex);
  RECT r{12 + before.cx, top, toEnd ? right : 12 + before.cx + part.cx, top + RowHeight()};
  HBRUSH mark = CreateSolidBrush(Colour(46) ^ 0x00808080);
  FillRect(dc, &r, mark);
  DeleteObject(mark);
}

// Returns the cached rows while width, zoom and text version are unchanged. The DC must hold the
// body font of the current zoom, and the reference shows new content once a later call wraps
// again.
const std::vector<InfoPaneView::TextRow>& InfoPaneView::Rows(HDC dc) {
  const int width = TextWidth();
  if (wrap_.width != width || wrap_.zoom != zoomStep_ || wrap_.text != textVersion_) {
    wrap_.rows = WrapRows(dc, width);
    wrap_.width = width;
    wrap_.zoom = zoomStep_;
    wrap_.text = textVersion_;
  }
  return wrap_.rows;
}

int InfoPaneView::TextRowCount() {
  if (wrap_.width == TextWidth() && wrap_.zoom == zoomStep_ && wrap_.text == textVersion_)
    return static_cast<int>(wrap_.rows.size());
  HDC dc = GetDC(Handle());
  // Without a DC nothing can be measured, so the unwrapped line count stands in.
  if (dc == nullptr) return static_cast<int>(textLines.size());
  HFONT body = ViewFont(FontHeight());
  HGDIOBJ old = SelectObject(dc, body);
  const int n = static_cast<int>(Rows(dc).size());
  SelectObject(dc, old);
  DeleteObject(body);
  ReleaseDC(Handle(), dc);
  return n;
}

// Wider panes and smaller fonts shorten the row count, so the scroll positions are pulled back.
// With 30 rows and 12 visible, textTop ends at 18 at the latest; when everything fits it is 0.
void InfoPaneView::ClampScroll() {
  const int rows = VisibleRows();
  textTop = std::clamp(textTop, 0, std::max(0, TextRowCount() - rows));
  topLine = std::clamp(topLine, 0, std::max(0, static_cast<int>(lines.size()) - rows));
}

std::optional<std::string> InfoPaneView::AddressAt(int x, int y) {
  if (!textShown || y < TextLineTop(0)) return std::nullopt;
  const int shown = (y - TextLineTop(0)) / RowHeight();
  const int n = textTop + shown;
  // A cut-off row at the pane's bottom is not painted, so it does not react to a click either.
  if (shown >= VisibleRows()) return std::nullopt;
  // Measured in the font the text is drawn in.
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return std::nullopt;
  HFONT body = ViewFont(FontHeight());
  HGDIOBJ old = SelectObject(dc, body);
  std::optional<std::string> hit;
  const std::vector<TextRow>& rows = Rows(dc);
  if (n < static_cast<int>(rows.size())) {
    const TextRow& row = rows[static_cast<std::size_t>(n)];
    const std::string& line = textLines[static_cast<std::size_t>(row.line)];
    for (const TextAddress& a : FindAddresses(line)) {
      const auto [left, right] = Extent(dc, line, row, a);
      if (x >= left && x < right) {
        hit = a.target;
        break;
      }
    }
  }
  SelectObject(dc, old);
  DeleteObject(body);
  ReleaseDC(Handle(), dc);
  return hit;
}

}  // namespace info
