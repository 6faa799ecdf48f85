/*
 * Shows instrument texts, news headlines and exchange notices in panes built on one base, which
 * paints a list or a wrapped text depending on textShown. The base's WndProc turns mouse and keys
 * into scrolling, selection and link clicks, and hands the rest to HeaderClick, Key and OpenLine
 * of the derived views. A view looks for an item's text in a local file, sends a request when it
 * is absent, and shows it when a later HandleCommand or Call asks for it. Code that changes
 * textLines must raise textVersion_, or Rows keeps returning the wrap of the old text.
 */
#include "info/InfoViews.h"

#include <QEvent>
#include <QLineEdit>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "info/NewsDialogs.h"
#include "market/IInfoRequests.h"
#include "market/MarketRecords.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "net/NetUtil.h"
#include "pages/PageHost.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/menus/Menu.h"
#include "platform/painting/Gdi.h"
#include "platform/printing/PrintJob.h"
#include "platform/process/ProcessList.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace info {

namespace {

constexpr UINT kPaneBack = 2546;

COLORREF Background() { return Settings().colors[26]; }
// A scheme colour for text and lines; one that would vanish on the background
// (a scheme not loaded yet) is drawn inverted.
COLORREF Colour(int key) {
  // Keys count from 1 and the table from 0, so key 27 is the background itself. It is exempt from
  // the inversion because it would match itself.
  const COLORREF c = Settings().colors[key - 1];
  return key != 27 && c == Background() ? c ^ 0x00FFFFFF : c;
}

// Gives the whole file or nothing: a missing, empty or short-read file and one of 64 MiB or more
// all come back as "", so callers cannot tell these cases apart.
std::string ReadWholeFile(const std::string& path) {
  const platform::FileHandle f =
      platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (f == platform::kNoFile) return {};
  std::string s;
  const int64_t size = platform::FileSize(f);
  if (size > 0 && size < (64 << 20)) {
    s.resize(static_cast<std::size_t>(size));
    if (platform::ReadAll(f, s.data(), s.size()) != size) s.clear();
  }
  platform::CloseFileHandle(f);
  return s;
}

// Splits at LF and drops a CR before it. "a\r\n\r\nb" gives "a", "" and "b"; a break at the very
// end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    out.push_back(text.substr(pos, stop - pos));
    pos = end + 1;
  }
  return out;
}

// The negative height asks for a character height rather than a cell height. The caller owns the
// font and has to delete it once it is no longer selected in a DC.
HFONT ViewFont(int height) {
  return CreateFontA(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, platform::GBK("宋体").c_str());
}

void Text(HDC dc, int x, int y, const std::string& s) { TextOutA(dc, x, y, s.c_str(), static_cast<int>(s.size())); }

void Box(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  RECT rc{l, t, r, b};
  FrameRect(dc, &rc, brush);
  DeleteObject(brush);
}

}  // namespace

// Null when there is no client or it is of another type, so callers test the result before they
// send a request.
InfoRequestService* Requests() { return dynamic_cast<InfoRequestService*>(InfoClient()); }

// A refused or failed address is reported as an error and an overlong one as a warning; a
// successful opening stays silent.
void ClickLink(HWND owner, const std::string& address) {
  const LinkOutcome outcome = OpenServerLink(address, platform::CurrentShellHost());
  if (outcome == LinkOutcome::kOpened) return;
  const UINT icon = outcome == LinkOutcome::kTooLong ? MB_ICONWARNING : MB_ICONERROR;
  ::MessageBox(owner, LinkOutcomeMessage(outcome), "错误", icon | MB_TOPMOST);
}

// ---------------------------------------------------------------- pane base

InfoPaneView::InfoPaneView(const ViewBuildArgs& a, int16_t kind) : TMultiViewChild(a.page, a.data, a.history, a.node) {
  if (a.request != nullptr) {
    // The request's attributes are copied as raw bytes, so its handOver bytes are cleared at once;
    // the list to step through is held in m_HandOver. The kind is set afterwards, so the caller's
    // value does not survive the copy.
    std::memcpy(static_cast<void*>(&m_Attr), a.request, sizeof(m_Attr));
    std::memset(m_Attr.handOver, 0, sizeof(m_Attr.handOver));
    m_Attr.kind = kind;
  } else {
    InitViewAttributes(kind, &m_Attr, a.page->Host()->Resolver());
  }
  m_HandOver = a.handOver;
}

// Counts full rows below the header, at least 1, so paging still moves in a pane too low for a
// single row.
int InfoPaneView::VisibleRows() const {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  return std::max(1, (rc.bottom - HeaderHeight()) / RowHeight());
}

void InfoPaneView::Repaint() { InvalidateRect(Handle(), nullptr, TRUE); }

// Entry point for a new text in the derived views. Scroll position and selection are reset because
// they index the old lines, and the raised version makes the next Rows call wrap again.
void InfoPaneView::ShowText(const std::string& text) {
  textLines = SplitLines(text);
  ++textVersion_;
  textTop = 0;
  selAnchor_ = selCaret_ = TextPlace{};
  textShown = true;
  Repaint();
}

// Used for both underlining and hit testing, so the clickable span is the one drawn. It clips the
// address to the row: an address [25, 40) on a row [30, 50) gives bytes 30 to 40, starting at the
// margin of 12.
std::pair<int, int> InfoPaneView::Extent(HDC dc, const std::string& line, const TextRow& row, const TextAddress& a) {
  const std::size_t from = std::max(a.begin, row.begin), to = std::min(a.end, row.end);
  if (from >= to) return {0, 0};
  SIZE before{}, part{};
  GetTextExtentPoint32A(dc, line.c_str() + row.begin, static_cast<int>(from - row.begin), &before);
  GetTextExtentPoint32A(dc, line.c_str() + from, static_cast<int>(to - from), &part);
  return {12 + before.cx, 12 + before.cx + part.cx};
}

// The 12 is the left margin that painting, selection and hit testing use as well; changing it
// means changing them together. The other 4 stay free at the right.
int InfoPaneView::TextWidth() const {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  return rc.right - 12 - 4;
}

// Breaks lines by measured pixels with the DC's current font. Rows hold a line number and byte
// range instead of text, so addresses and selection can be matched to them by offset.
std::vector<InfoPaneView::TextRow> InfoPaneView::WrapRows(HDC dc, int width) const {
  std::vector<TextRow> rows;
  for (std::size_t i = 0; i < textLines.size(); ++i) {
    const std::string& line = textLines[i];
    const int n = static_cast<int>(i);
    // Most lines fit: one measure of the whole line instead of one a character.
    SIZE whole{};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &whole);
    // A pane without a usable width keeps one row a line instead of breaking after each character.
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
      // The row closes before the character that would cross the width, and that character opens
      // the next one. Without j > begin, a character wider than the pane would produce an empty
      // row.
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

// Leaves textShown alone, so a view can stay in text mode with an empty pane while its text is on
// the way.
void InfoPaneView::ClearText() {
  textLines.clear();
  ++textVersion_;
  textTop = 0;
  selAnchor_ = selCaret_ = TextPlace{};
}

// Finds the row from y and walks its characters by x. False means there is no text or no DC, and
// *place is then untouched.
bool InfoPaneView::PlaceAt(int x, int y, TextPlace* place) {
  if (!textShown || textLines.empty()) return false;
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return false;
  HFONT body = ViewFont(FontHeight());
  HGDIOBJ old = SelectObject(dc, body);
  const std::vector<TextRow>& rows = Rows(dc);
  const int shown = y < TextLineTop(0) ? -1 : (y - TextLineTop(0)) / RowHeight();
  // The upper bound is valid because a line yields at least one row and an empty textLines has
  // already returned.
  const int n = std::clamp(textTop + shown, 0, static_cast<int>(rows.size()) - 1);
  const TextRow& row = rows[static_cast<std::size_t>(n)];
  const std::string& line = textLines[static_cast<std::size_t>(row.line)];
  std::size_t at = row.begin;
  int left = 12;
  while (shown >= 0 && at < row.end) {
    // The trail byte is sought within the row, which suffices since WrapRows does not split a
    // pair.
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

// Offsets are cut to the line's length before use. Anchor (0, 3) and caret (1, 2) over "abcde" and
// "xyz" give "de", a line break and "xy".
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

// Marks this row's share of the selection. A row in the middle is taken whole; the first and last
// lines are clipped to the selected offsets, which may lie on another row of the same line.
void InfoPaneView::PaintSelection(HDC dc, const TextRow& row, int rowIndex, int right) {
  if (selAnchor_ == selCaret_) return;
  const TextPlace from = std::min(selAnchor_, selCaret_), to = std::max(selAnchor_, selCaret_);
  if (row.line < from.line || row.line > to.line) return;
  const std::size_t begin = row.line == from.line ? std::max(from.offset, row.begin) : row.begin;
  // A row whose line goes on below is selected to the pane's edge.
  const bool toEnd = row.line < to.line && row.end == textLines[static_cast<std::size_t>(row.line)].size();
  const std::size_t end = row.line == to.line ? std::min(to.offset, row.end) : row.end;
  // begin lies past end when the selection starts after this row of a wrapped line or stops before
  // it.
  if (begin > end || (begin == end && !toEnd)) return;
  const std::string& line = textLines[static_cast<std::size_t>(row.line)];
  SIZE before{}, part{};
  GetTextExtentPoint32A(dc, line.c_str() + row.begin, static_cast<int>(begin - row.begin), &before);
  GetTextExtentPoint32A(dc, line.c_str() + begin, static_cast<int>(end - begin), &part);
  const int top = TextLineTop(rowIndex);
  RECT r{12 + before.cx, top, toEnd ? right : 12 + before.cx + part.cx, top + RowHeight()};
  // The mark is derived from the text colour by flipping the top bit of its red, green and blue,
  // so it differs from the text in whatever scheme is loaded.
  HBRUSH mark = CreateSolidBrush(Colour(46) ^ 0x00808080);
  FillRect(dc, &r, mark);
  DeleteObject(mark);
}

// Measuring is costly for a long text, so painting, hit tests and scrolling share one result. Its
// keys are the pane's width, the zoom and the text version; whatever else comes to affect the
// layout has to join them.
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
  // The cached count is taken without a DC or font, which keeps key handling cheap while nothing
  // has changed.
  if (wrap_.width == TextWidth() && wrap_.zoom == zoomStep_ && wrap_.text == textVersion_)
    return static_cast<int>(wrap_.rows.size());
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return static_cast<int>(textLines.size());
  HFONT body = ViewFont(FontHeight());
  HGDIOBJ old = SelectObject(dc, body);
  const int n = static_cast<int>(Rows(dc).size());
  // The old font is selected back before the body font is deleted, as a GDI object must not be
  // deleted while a DC holds it.
  SelectObject(dc, old);
  DeleteObject(body);
  ReleaseDC(Handle(), dc);
  return n;
}

// Needed after a change of size or zoom, since both alter how many rows exist and how many fit.
// The inner max keeps the upper bound at 0 when everything fits, as std::clamp needs low <= high.
void InfoPaneView::ClampScroll() {
  const int rows = VisibleRows();
  textTop = std::clamp(textTop, 0, std::max(0, TextRowCount() - rows));
  topLine = std::clamp(topLine, 0, std::max(0, static_cast<int>(lines.size()) - rows));
}

// Returns what a click at this point opens. The row comes from y, then the addresses of its whole
// line are clipped to that row, so both halves of a wrapped address give the full target.
std::optional<std::string> InfoPaneView::AddressAt(int x, int y) {
  if (!textShown || y < TextLineTop(0)) return std::nullopt;
  const int shown = (y - TextLineTop(0)) / RowHeight();
  const int n = textTop + shown;
  if (shown >= VisibleRows()) return std::nullopt;
  // Measured in the font the text is drawn in.
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return std::nullopt;
  HFONT body = ViewFont(FontHeight());
  HGDIOBJ old = SelectObject(dc, body);
  std::optional<std::string> hit;
  const std::vector<TextRow>& rows = Rows(dc);
  // A press below the last line of a short text has no row and gives no address.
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

// Flips the mode alone: lines, selected and topLine are as they were, so the reader comes back to
// the same place in the list.
void InfoPaneView::ShowList() {
  textShown = false;
  Repaint();
}

// Paints the background, then the header in a fixed 14-pixel font, then the list or the text in
// the zoomed font. The derived PaintHeader runs with the font and the transparent mode already
// set.
void InfoPaneView::PaintTo(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  HBRUSH back = CreateSolidBrush(Background());
  // The fill covers the whole client area, so nothing of the previous list or text remains behind
  // shorter content.
  FillRect(dc, &client, back);
  DeleteObject(back);
  HFONT font = ViewFont(14);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  PaintHeader(dc, client.right);
  // The header keeps its size; the list and the text follow the zoom.
  HFONT body = ViewFont(FontHeight());
  SelectObject(dc, body);
  const int top = HeaderHeight();
  const int rows = VisibleRows();
  if (textShown) {
    SetTextColor(dc, Colour(46));
    HPEN underline = CreatePen(PS_SOLID, 1, Colour(46));
    HGDIOBJ oldPen = SelectObject(dc, underline);
    // Lines wider than the pane go on in the rows below, as a rich edit wraps them.
    const std::vector<TextRow>& wrapped = Rows(dc);
    for (int i = 0; i < rows && textTop + i < static_cast<int>(wrapped.size()); ++i) {
      const TextRow& row = wrapped[static_cast<std::size_t>(textTop + i)];
      const std::string& line = textLines[static_cast<std::size_t>(row.line)];
      // The mark goes down before the text, which is then drawn over it in transparent mode.
      PaintSelection(dc, row, i, client.right);
      Text(dc, 12, TextLineTop(i), line.substr(row.begin, row.end - row.begin));
      // Addresses are underlined, as the rich edit marks what a click opens.
      for (const TextAddress& a : FindAddresses(line)) {
        const auto [left, right] = Extent(dc, line, row, a);
        // An address on another row of this line has an empty span here.
        if (left >= right) continue;
        const int base = TextLineTop(i) + FontHeight() + 1;
        MoveToEx(dc, left, base, nullptr);
        LineTo(dc, right, base);
      }
    }
    // The pen has to leave the DC before it is deleted.
    SelectObject(dc, oldPen);
    DeleteObject(underline);
  } else {
    for (int i = 0; i < rows && topLine + i < static_cast<int>(lines.size()); ++i) {
      const int n = topLine + i;
      const int y = top + i * RowHeight();
      // The bar is drawn before the row's text and spans the pane's width, which matches the click
      // test that ignores x.
      if (n == selected) {
        RECT rc{0, y, client.right, y + RowHeight()};
        HBRUSH sel = CreateSolidBrush(Colour(28) ^ 0x00404040);
        FillRect(dc, &rc, sel);
        DeleteObject(sel);
      }
      SetTextColor(dc, Colour(28));
      Text(dc, 4, y + 3, lines[static_cast<std::size_t>(n)].text);
    }
  }
  // Selecting the original font back frees both fonts for deletion; the header font left the DC
  // when the body font was selected.
  SelectObject(dc, old);
  DeleteObject(body);
  DeleteObject(font);
}

// Copies the selection when there is one, else the whole text with its original lines and not the
// wrapped rows.
void InfoPaneView::CopyText() {
  const std::string selected = SelectedText();
  if (!selected.empty()) {
    platform::SetClipboardText(selected);
    return;
  }
  std::string all;
  for (const std::string& s : textLines) all += s + "\r\n";
  platform::SetClipboardText(all);
}

bool InfoPaneView::SaveTextAs(std::string path) const {
  if (path.empty()) return false;
  path = path.substr(0, 1023);
  // The dot is looked for in the last path part alone, so a folder name with a dot does not count
  // as an extension: "a.b\note" becomes "a.b\note.txt".
  const std::size_t slash = path.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.find('.') == std::string::npos) path += ".txt";
  const platform::FileHandle f =
      platform::OpenFile(path, platform::kFileWrite, platform::OpenDisposition::kCreateAlways);
  if (f == platform::kNoFile) return false;
  bool ok = true;
  for (const std::string& s : textLines) {
    const std::string line = s.substr(0, 1023) + "\r\n";
    // After a failed write the && skips the remaining writes, while the loop runs out and the file
    // is still closed below.
    ok = ok && platform::WriteAll(f, line.data(), line.size()) == static_cast<std::int64_t>(line.size());
  }
  platform::CloseFileHandle(f);
  return ok;
}

void InfoPaneView::SaveAs() {
  platform::FileDialogRequest request;
  request.owner = Handle();
  request.save = true;
  request.confirmOverwrite = true;
  request.filters = {{"文本文件(*.txt)", "*.txt"}};
  if (const std::optional<std::string> path = platform::ShowFileDialog(request)) SaveTextAs(*path);
}

// Offers copy and save for a shown text alone. Positions come in as client coordinates and are
// converted, because TrackPopupMenu expects screen ones.
void InfoPaneView::PopupMenuAt(int x, int y) {
  // Numbering starts at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
  // dismissed.
  enum : UINT { kBack = 1, kCopy, kSave, kPrint };
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kBack, platform::GBK("后退        ESC").c_str());
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (textShown) {
    AppendMenuA(menu, MF_STRING, kCopy, platform::GBK("复制(&C)").c_str());
    AppendMenuA(menu, MF_STRING, kSave, platform::GBK("另存为(&A)").c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuA(menu, MF_STRING, kPrint, platform::GBK("打印(&P)").c_str());
  POINT at{x, y};
  ClientToScreen(Handle(), &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  switch (chosen) {
    case kBack:
      // An F10 pane has no list behind its text, so going back leaves the pane. The message is
      // posted, so this handler finishes before the page deals with it.
      if (textShown && Kind() != VIEW_F10)
        ShowList();
      else
        PostMessage(PageHandle(), kPaneBack, 0, reinterpret_cast<LPARAM>(this));
      break;
    case kCopy:
      CopyText();
      break;
    case kSave:
      SaveAs();
      break;
    case kPrint:
      Print();
      break;
    default:
      break;
  }
}

// Steps run from 0 to 10. At either end it returns without repainting; otherwise the scroll
// position is clamped, since another font height changes both the wrapping and the rows in view.
void InfoPaneView::Zoom(int direction) {
  if (direction > 0 && zoomStep_ < 10) {
    ++zoomStep_;
  } else if (direction < 0 && zoomStep_ > 0) {
    --zoomStep_;
  } else {
    return;
  }
  ClampScroll();
  Repaint();
}

LRESULT InfoPaneView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      HDC dc = GetDC(Handle());
      if (dc != nullptr) {
        PaintTo(dc);
        ReleaseDC(Handle(), dc);
      }
      // Painting uses GetDC, which does not clear the update region as BeginPaint would; without
      // this WM_PAINT would keep coming.
      ValidateRect(Handle(), nullptr);
      // The command box is asked to redraw after the pane has filled its whole client area.
      if (m_pCmdBox != nullptr) InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      OnKey(static_cast<int>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Activate();
      // The casts through short keep the sign: with the mouse captured, positions left of or above
      // the pane are negative.
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (y < HeaderHeight()) {
        HeaderClick(x, y);
        return 0;
      }
      if (textShown) {
        // Links react to the first press alone; the double-click message that follows would open
        // the address a second time.
        if (msg == WM_LBUTTONDOWN) {
          if (const std::optional<std::string> address = AddressAt(x, y)) {
            ClickLink(Handle(), *address);
            return 0;
          }
        }
        // A quick second press in the text goes back to the list.
        const DWORD now = GetTickCount();
        // A stored 0 means no earlier press. The unsigned difference stays right when the tick
        // counter wraps round.
        if (lastTextPress_ != 0 && now - lastTextPress_ < 300) {
          lastTextPress_ = 0;
          ShowList();
        } else {
          lastTextPress_ = now;
          // A press starts a selection; dragging extends it.
          TextPlace at;
          if (PlaceAt(x, y, &at)) {
            selAnchor_ = selCaret_ = at;
            selecting_ = true;
            // The capture keeps move and release messages coming when the drag leaves the pane;
            // WM_LBUTTONUP gives it back.
            SetCapture(Handle());
            Repaint();
          }
        }
        return 0;
      }
      // y is at least the header's height here, so the division gives a row from 0 up. A press
      // below the last line is ignored.
      const int line = topLine + (y - HeaderHeight()) / RowHeight();
      if (line < static_cast<int>(lines.size())) {
        selected = line;
        Repaint();
        if (msg == WM_LBUTTONDBLCLK) OpenLine(line);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (selecting_ && textShown) {
        TextPlace at;
        // Repainting is skipped while the mouse stays on the same character boundary.
        if (PlaceAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), &at) &&
            !(at == selCaret_)) {
          selCaret_ = at;
          Repaint();
        }
        return 0;
      }
      return TMultiViewChild::WndProc(msg, wParam, lParam);
    case WM_LBUTTONUP:
      if (selecting_) {
        selecting_ = false;
        ReleaseCapture();
        return 0;
      }
      return TMultiViewChild::WndProc(msg, wParam, lParam);
    case WM_RBUTTONDOWN:
      Activate();
      PopupMenuAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_SIZE:
      // A wider pane wraps into fewer rows and a higher one shows more, so the old scroll position
      // may lie past the end.
      ClampScroll();
      Repaint();
      return TMultiViewChild::WndProc(msg, wParam, lParam);
    default:
      return TMultiViewChild::WndProc(msg, wParam, lParam);
  }
}

// The derived view's Key has the first say; a true result ends the handling. What remains scrolls
// a shown text or moves the list's selection.
void InfoPaneView::OnKey(int vk) {
  if (Key(vk)) return;
  if (textShown) {
    const int rows = VisibleRows();
    // The last top row that still fills the pane: 30 rows with 12 visible give 18, and a text that
    // fits gives 0.
    const int last = std::max(0, TextRowCount() - rows);
    if (vk == VK_ESCAPE || vk == VK_RETURN) {
      ShowList();
    } else if (vk == VK_NEXT || vk == VK_DOWN) {
      textTop = std::min(last, textTop + (vk == VK_NEXT ? rows : 1));
    } else if (vk == VK_PRIOR || vk == VK_UP) {
      textTop = std::max(0, textTop - (vk == VK_PRIOR ? rows : 1));
    }
    Repaint();
    return;
  }
  const int count = static_cast<int>(lines.size());
  if (vk == VK_ESCAPE) {
    PostMessage(PageHandle(), kPaneBack, 0, reinterpret_cast<LPARAM>(this));
    return;
  }
  if (vk == VK_RETURN) {
    if (selected >= 0 && selected < count) OpenLine(selected);
    return;
  }
  const int rows = VisibleRows();
  if (vk == VK_DOWN) selected = std::min(count - 1, selected + 1);
  if (vk == VK_UP) selected = std::max(0, selected - 1);
  if (vk == VK_NEXT) selected = std::min(count - 1, selected + rows);
  if (vk == VK_PRIOR) selected = std::max(0, selected - rows);
  // In an empty list Down sets selected to -1. The max keeps topLine at 0 then, and Return tests
  // selected before it opens a line.
  if (selected < topLine) topLine = std::max(0, selected);
  if (selected >= topLine + rows) topLine = selected - rows + 1;
  Repaint();
}

// A text is printed from its beginning whatever the scroll position; a list starts at the top line
// in view and is limited to one page.
std::vector<std::string> InfoPaneView::PrintedLines(bool* firstPageOnly) const {
  *firstPageOnly = !textShown;
  if (textShown) return textLines;
  std::vector<std::string> out;
  for (std::size_t i = static_cast<std::size_t>(std::max(0, topLine)); i < lines.size(); ++i)
    out.push_back(lines[i].text);
  return out;
}

// Measures the lines first, lets LayOutPrintedLines assign page and y, then draws and changes
// pages as the assigned number changes. Cancelling the dialog or a failed BeginDoc ends it before
// anything is created.
void InfoPaneView::Print() {
  if (!platform::ConfirmPrint(Handle())) return;
  platform::PrintJob job;
  if (!job.BeginDoc("卡洛星盘")) return;
  constexpr int kMargin = 200;
  const int pageWidth = job.PageWidth(), pageHeight = job.PageHeight();
  HDC dc = job.Canvas();
  // 9 points in printer pixels.
  HFONT font = ViewFont(9 * platform::PrintJob::kDpi / 72);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // A line's advance: its height times the rows it wraps into, plus a fifth.
  const auto advance = [&](const std::string& s) {
    SIZE size{};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    const int wraps = size.cx / std::max(1, pageWidth - kMargin);
    return static_cast<int>((wraps + 1.2) * size.cy);
  };
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char header[64];
  std::snprintf(header, sizeof header, "%s %04d-%02d-%02d", platform::GBK("打印日期").c_str(), local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday);
  const int headerAdvance = advance(header);
  Text(dc, kMargin, kMargin, header);
  int y = kMargin + headerAdvance;
  Text(dc, kMargin, y, "-----------------------------------------");
  y += headerAdvance;
  bool firstPageOnly = false;
  const std::vector<std::string> printed = PrintedLines(&firstPageOnly);
  std::vector<int> advances;
  advances.reserve(printed.size());
  for (const std::string& s : printed) advances.push_back(advance(s));
  // Layout starts at y, below the header and rule, on the first page; later pages start at the
  // margin.
  const std::vector<PrintedLine> placed = LayOutPrintedLines(advances, y, pageHeight, kMargin);
  int page = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].page != page) {
      if (firstPageOnly) break;  // the list prints what fits on one page
      page = placed[i].page;
      // The font leaves the old canvas before the page ends. The new page's canvas is fetched
      // again and needs its font, mode and colour set anew.
      SelectObject(dc, old);
      job.NewPage();
      dc = job.Canvas();
      SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
    }
    Text(dc, kMargin, placed[i].y, printed[i]);
  }
  SelectObject(dc, old);
  DeleteObject(font);
  job.EndDoc();
}

// ---------------------------------------------------------------- F10

TTextForm::TTextForm(const ViewBuildArgs& a) : InfoPaneView(a, VIEW_F10) { textShown = true; }

// Gives the highest used slot plus one, not a count of used slots: with slots 0 and 3 filled it
// returns 4. A slot is used when the first byte of its title is not zero.
int TTextForm::Entries() const {
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    if (index[i * 256 + 11] != 0) n = i + 1;
  }
  return n;
}

std::string TTextForm::EntryTitle(int i) const {
  if (i < 0 || i >= 16) return {};
  // The title takes 64 bytes from offset 11 of a 256-byte record and may fill them without a
  // terminator, hence strnlen.
  const char* t = reinterpret_cast<const char*>(index + i * 256 + 11);
  return std::string(t, strnlen(t, 64));
}

// Builds the path of an instrument's cached file from its code, with kind and ext as suffix: 1 and
// "idx" give "1.idx". An unknown instrument or market gives "".
std::string InfoFile(const STKPTR& s, int kind, const char* ext) {
  const STKNAME* name = TDataIO::GetNameRecord(s.Value());
  TMarketData* m = TDataIO::Market(s.market);
  if (name == nullptr || m == nullptr) return {};
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%d.%s", kind, ext);
  return m->CachePath("base", std::string_view(name->code, strnlen(name->code, sizeof name->code)), suffix);
}

// The index is zeroed before reading, so a missing or short file leaves slots that count as
// unused.
void TTextForm::ReadIndex() {
  selectedItem = 0;
  std::memset(index, 0, sizeof index);
  const std::string path = InfoFile(m_Attr.instrument, 1, "idx");
  if (!path.empty()) {
    const platform::FileHandle f =
        platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
    if (f != platform::kNoFile) {
      platform::ReadAll(f, index, sizeof index);
      platform::CloseFileHandle(f);
    }
  }
  Repaint();
}

// False when there is no service or the instrument has no name record; Attach then falls back to
// the file on disk.
bool TTextForm::RequestIndex() {
  InfoRequestService* r = Requests();
  const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
  if (r == nullptr || name == nullptr) return false;
  return r->RequestInfoMineIndex(m_Attr.instrument.market, name->codeIndex, 1, m_nRequestTag);
}

// Shows the selected entry from the local text file and otherwise asks the server for it. Callers
// pass request as false when they do not want a missing text to be asked for.
void TTextForm::LoadItemText(bool request) {
  ClearText();
  Repaint();
  if (selectedItem < 0 || selectedItem >= 16 || index[selectedItem * 256 + 11] == 0) return;
  const unsigned char* e = index + selectedItem * 256;
  int32_t offset = 0, length = 0;
  // The two numbers sit at odd offsets of the record, so they are copied out rather than read
  // through an int pointer.
  std::memcpy(&offset, e + 155, 4);
  std::memcpy(&length, e + 159, 4);
  const std::string text = ReadItemText(InfoFile(m_Attr.instrument, 1, "txt"), offset, length);
  if (!text.empty()) {
    ShowText(text);
    return;
  }
  InfoRequestService* r = Requests();
  const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
  if (request && r != nullptr && name != nullptr) {
    // The field is 80 bytes and may be full; the extra zero byte terminates it.
    char item[81] = {};
    std::memcpy(item, e + 75, 80);
    r->RequestInfoMineText(m_Attr.instrument.market, name->codeIndex, 1, item, static_cast<uint32_t>(offset),
                           static_cast<uint32_t>(length), m_nRequestTag);
  }
}

// The index is cleared before the new request, so the header does not show the previous
// instrument's entries while waiting.
void TTextForm::Reload() {
  selectedItem = 0;
  std::memset(index, 0, sizeof index);
  Repaint();
  Attach();
}

// An accepted request ends the work here and the pane waits; without one, the cached index and the
// text of its first entry are used.
void TTextForm::Attach() {
  if (RequestIndex()) return;
  ReadIndex();
  LoadItemText(true);
}

int TTextForm::HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) {
  if (code == 1) {
    CopyStk(&m_Attr.instrument, instrument);
    m_Attr.currentBlock = static_cast<uint32_t>(arg1);
    const auto* request = reinterpret_cast<const ViewRequest*>(arg2);
    // A request without a list leaves the old one in place, so stepping goes on through it.
    if (request != nullptr && request->list.items) m_HandOver = request->list;
    Reload();
  } else if (code == 14 && instrument.market == m_Attr.instrument.market &&
             instrument.index == m_Attr.instrument.index) {
    if (arg1 == 0) {
      // For the shown instrument, 0 starts over from the index; other values read the selected
      // text again without a new request, so a text that is still missing does not cause another
      // one.
      Reload();
    } else {
      LoadItemText(false);
    }
  } else if (code == 8 && arg1 == 0 && textShown) {
    // Key takes the page keys for changing instruments, so this command is what moves the text on
    // by a page.
    textTop = std::min(textTop + VisibleRows(), std::max(0, TextRowCount() - VisibleRows()));
    Repaint();
  } else if (code == 15) {
    Zoom(arg1);
  }
  return 1;
}

void TTextForm::Call(ViewCall call, std::int64_t arg) {
  if (call == ViewCall::kLoadItemText) LoadItemText(arg != 0);
}

int TTextForm::HeaderHeight() const {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  // At 810 pixels F10Columns reaches its limit of 8, since (810 - 210) / 75 = 8, and two rows hold
  // the 16 entries. Below that, 24 more pixels make room for the hint line.
  return rc.right < 810 ? 88 : 64;
}

// The boxes use the same offsets as F10HitTest: columns from 95 in steps of 75, rows from 2 in
// steps of 24. A change here needs the same change there.
void TTextForm::PaintHeader(HDC dc, int width) {
  const int n = F10Columns(width);
  const COLORREF frame = Colour(59);
  for (int j = 0; j < n; ++j) {
    // Frames are 76 wide at a step of 75, so neighbours share a border line; the two rows share
    // the one at y 25.
    Box(dc, 95 + 75 * j, 2, 171 + 75 * j, 26, frame);
    Box(dc, 95 + 75 * j, 25, 171 + 75 * j, 50, frame);
  }
  Box(dc, 10, 2, 85, 26, frame);
  Box(dc, 10, 25, 85, 50, frame);
  Box(dc, 105 + 75 * n, 2, 190 + 75 * n, 26, frame);
  Box(dc, 105 + 75 * n, 25, 190 + 75 * n, 50, frame);
  const int lineY = width < 810 ? 80 : 56;
  HPEN pen = CreatePen(PS_SOLID, 1, Colour(46));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, lineY, nullptr);
  LineTo(dc, width, lineY);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  auto centred = [&](int l, int t, int r, int b, const std::string& s, COLORREF c) {
    SetTextColor(dc, c);
    RECT rc{l, t, r, b};
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };
  const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
  if (name != nullptr) {
    centred(10, 2, 85, 26, std::string(name->name, strnlen(name->name, sizeof name->name)), frame);
    centred(10, 26, 85, 50, std::string(name->code, strnlen(name->code, sizeof name->code)), frame);
  }
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < n; ++j) {
      const int e = j + n * i;
      // Eight bytes are four double-byte characters, which is what a column has room for.
      const std::string t = EntryTitle(e).substr(0, 8);
      if (!t.empty())
        centred(95 + 75 * j, 2 + 24 * i, 170 + 75 * j, 26 + 24 * i, t, e == selectedItem ? Colour(60) : frame);
    }
  }
  centred(105 + 75 * n, 2, 190 + 75 * n, 26, platform::GBK("▲"), frame);
  centred(105 + 75 * n, 26, 190 + 75 * n, 50, platform::GBK("▼"), frame);
  if (width < 810) {
    SetTextColor(dc, frame);
    Text(dc, 10, 55, platform::GBK("请放大窗口查看完整内容。"));
  }
}

bool TTextForm::HeaderClick(int x, int y) {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  const int hit = F10HitTest(rc.right, x, y);
  if (hit >= 0) {
    // A click on the entry already shown or on an unused slot does nothing, so the text is not
    // loaded or asked for again.
    if (hit != selectedItem && hit < 16 && index[hit * 256 + 11] != 0) {
      selectedItem = hit;
      LoadItemText(true);
      Repaint();
    }
  } else if (hit == kF10StepUp || hit == kF10StepDown) {
    Step(hit == kF10StepDown);
  }
  return true;
}

// Page Up and Page Down change the instrument instead of scrolling, and Escape leaves the pane
// since no list lies behind the text. Other keys go on to the base's scrolling.
bool TTextForm::Key(int vk) {
  if (vk == VK_PRIOR || vk == VK_NEXT) {
    Step(vk == VK_NEXT);
    return true;
  }
  if (vk == VK_ESCAPE) {
    PostMessage(PageHandle(), kPaneBack, 0, reinterpret_cast<LPARAM>(this));
    return true;
  }
  return false;
}

// Moves to a neighbouring instrument: through the handed-over list when there is one, otherwise in
// the market's own order. Without a list or market the instrument stays the same and is reloaded.
void TTextForm::Step(bool forward) {
  STKPTR next = m_Attr.instrument;
  if (m_HandOver.items && !m_HandOver.items->empty()) {
    const int count = static_cast<int>(m_HandOver.items->size());
    // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from being
    // negative: from position 0 of 5 it gives 4.
    m_HandOver.position = (m_HandOver.position + (forward ? 1 : count - 1)) % count;
    next = (*m_HandOver.items)[static_cast<std::size_t>(m_HandOver.position)];
  } else if (TMarketData* m = TDataIO::Market(m_Attr.instrument.market)) {
    next = forward ? m->NextSecurity(m_Attr.instrument) : m->PrevSecurity(m_Attr.instrument);
  }
  CopyStk(&m_Attr.instrument, next);
  Reload();
}

// ---------------------------------------------------------------- news

TMsgForm::TMsgForm(const ViewBuildArgs& a) : InfoPaneView(a, VIEW_NEWS) {
  // The headline buffer is checked: without it the view lists nothing.
  buffer_.reset(new (std::nothrow) NEWSHEAD[kNewsKeptInFile]);
  // The tabs and types have to exist before Attach, which chooses the first tab.
  ReloadNewsTypes();
  SearchBox = new controls::TXPComboBox(this);
  SearchBox->setEditable(true);
  SearchBox->setMaxVisibleItems(5);
  SearchButton = new controls::TXPButton(this);
  SearchButton->setText(QString::fromUtf8("查找"));
  QObject::connect(SearchButton, &QPushButton::clicked, SearchButton,
                   [this] { SearchClick(platform::GbkFromQString(SearchBox->currentText())); });
  QObject::connect(SearchBox->lineEdit(), &QLineEdit::returnPressed, SearchBox,
                   [this] { SearchClick(platform::GbkFromQString(SearchBox->currentText())); });
  // The combo box and its line edit are separate widgets, and either can receive focus or a press,
  // so both are watched.
  SearchBox->installEventFilter(this);
  SearchBox->lineEdit()->installEventFilter(this);
  LoadSearchHistory();
  LayOutSearch();
  // A pane switched to a web page names its address; otherwise the
  // operator's web news, when configured, takes the pane.
  webAddress_.assign(m_Attr.webAddress, strnlen(m_Attr.webAddress, sizeof m_Attr.webAddress));
  const std::string setting = "..\\cfg\\Setting.ini";
  if (webAddress_.empty() && mkt::ProfileInt(setting, "News", "WebNews", 1) == 1) {
    webAddress_ = mkt::ProfileString(setting, "News", "URL", "", 255);
    const std::string oem = mkt::ProfileString(setting, "News", "OEM", "", 31);
    if (!webAddress_.empty() && !oem.empty()) webAddress_ += "/Index/" + oem + "Index.html";
  }
  if (!webAddress_.empty()) StartWebPage();
}

// The pause flag lives outside the view. A view closed while a field has the focus would otherwise
// leave the hot keys off.
TMsgForm::~TMsgForm() { PauseKeyFilter(false); }

void TMsgForm::PauseKeyFilter(bool on) {
  // Acts on a change alone, so a view that set no pause does not clear one set elsewhere.
  if (on == pausedKeys_) return;
  pausedKeys_ = on;
  platform::KeyFilterPause() = on ? 1 : 0;
}

// Watches focus to switch the hot keys off while the user types. The events are not consumed; they
// go on to the base and the widget.
bool TMsgForm::eventFilter(QObject* watched, QEvent* event) {
  // Typing into the web page's fields: the hot keys stay out while it has the focus.
  if (WebNewsBrowser != nullptr && watched == WebNewsBrowser) {
    if (event->type() == QEvent::FocusIn) PauseKeyFilter(true);
    if (event->type() == QEvent::FocusOut) PauseKeyFilter(false);
  }
  if (SearchBox != nullptr && (watched == SearchBox || watched == SearchBox->lineEdit())) {
    switch (event->type()) {
      case QEvent::FocusIn:
        PauseKeyFilter(true);
        break;
      case QEvent::FocusOut:
        PauseKeyFilter(false);
        break;
      case QEvent::MouseButtonPress:
        PauseKeyFilter(true);
        Activate();
        break;
      default:
        break;
    }
  }
  return InfoPaneView::eventFilter(watched, event);
}

namespace {
// Where a fetched page of a view waits for the view.
std::string WebPageFile(HWND view) {
  // Process id and window handle make the name distinct for each open view. The fetch and the
  // message handler both build it from the handle, so it need not travel in the message.
  return platform::GetTempFolder() + "kalo_web" + std::to_string(platform::CurrentProcessId()) + "_" +
         std::to_string(reinterpret_cast<std::uintptr_t>(view)) + ".htm";
}
}  // namespace

// Replaces the search fields by a browser that covers the pane. Once WebNewsBrowser exists, Attach
// no longer fills the headline list.
void TMsgForm::StartWebPage() {
  SearchBox->hide();
  SearchButton->hide();
  WebNewsBrowser = new QTextBrowser(this);
  // The browser must not follow links by itself: a click goes through FollowWebLink, which keeps
  // the back list and sorts out other schemes.
  WebNewsBrowser->setOpenLinks(false);
  WebNewsBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
  WebNewsBrowser->installEventFilter(this);
  QObject::connect(WebNewsBrowser, &QTextBrowser::anchorClicked, WebNewsBrowser, [this](const QUrl& url) {
    Activate();
    FollowWebLink(url.toString().toStdString());
  });
  QObject::connect(WebNewsBrowser, &QWidget::customContextMenuRequested, WebNewsBrowser,
                   [this](const QPoint& at) { WebMenuAt(at.x(), at.y()); });
  RECT rc{};
  GetClientRect(Handle(), &rc);
  WebNewsBrowser->setGeometry(0, 0, rc.right, rc.bottom);
  WebNewsBrowser->show();
  FetchWebPage();
}

// Shows a waiting text, then loads webAddress_ in the background. The result arrives as
// kWebPageFetched, so the history lists have to be updated before this is called.
void TMsgForm::FetchWebPage() {
  WebNewsBrowser->setPlainText(QString::fromUtf8("正在获取新闻，请稍候..."));
  // Only plain http pages are fetched (the program's own HTTP client);
  // the fetch runs off the GUI thread and posts the file back.
  std::string rest = webAddress_;
  const std::string scheme = "http://";
  if (rest.compare(0, scheme.size(), scheme) != 0) {
    WebNewsBrowser->setPlainText(QString::fromUtf8("无法显示该地址的页面：") + platform::QStringFromGbk(webAddress_));
    return;
  }
  rest.erase(0, scheme.size());
  const std::size_t slash = rest.find('/');
  // Without a slash, substr takes the whole rest as the host and the path stays empty. The path is
  // passed on without its leading slash.
  const std::string host = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  const HWND self = Handle();
  const std::string file = WebPageFile(self);
  // The thread gets copies and the window handle, not this, because it is detached and may outlive
  // the view.
  std::thread([host, path, file, self] {
    const int ok = net::HttpGetToFile(host, path, file);
    ::PostMessage(self, kWebPageFetched, static_cast<WPARAM>(ok), 0);
  }).detach();
}

void TMsgForm::FollowWebLink(const std::string& link) {
  // A plain http page opens in the pane, as a browser follows a link, and
  // 后退 comes back to this one; any other address goes by the link rule.
  const QUrl target = QUrl(QString::fromStdString(webAddress_)).resolved(QUrl(QString::fromStdString(link)));
  // The link has been resolved against the current page, so a relative one carries that page's
  // scheme. An invalid result is passed on as it was written.
  if (target.scheme() != "http") {
    ClickLink(Handle(), target.isValid() ? target.toString().toStdString() : link);
    return;
  }
  webBack_.push_back(webAddress_);
  // Following a new link makes the pages ahead meaningless, so the forward list is dropped.
  webForward_.clear();
  webAddress_ = target.toString().toStdString();
  FetchWebPage();
}

// Back and forward are one move: the page shown goes on one list, the last of
// the other is shown.
void TMsgForm::StepWeb(std::vector<std::string>& from, std::vector<std::string>& to) {
  if (WebNewsBrowser == nullptr || from.empty()) return;
  // With back list [A, B] and C shown, going back shows B and leaves [A] behind and [C] ahead. The
  // current address must be stored before it is overwritten.
  to.push_back(webAddress_);
  webAddress_ = from.back();
  from.pop_back();
  FetchWebPage();
}

void TMsgForm::WebBack() { StepWeb(webBack_, webForward_); }

void TMsgForm::WebForward() { StepWeb(webForward_, webBack_); }

void TMsgForm::WebMenuAt(int x, int y) {
  enum : UINT { kBack = 1, kForward };
  HMENU menu = CreatePopupMenu();
  // An empty list greys its entry, so the menu shows which moves are possible.
  AppendMenuA(menu, MF_STRING | (webBack_.empty() ? MF_GRAYED : 0), kBack, platform::GBK("后退").c_str());
  AppendMenuA(menu, MF_STRING | (webForward_.empty() ? MF_GRAYED : 0), kForward, platform::GBK("前进").c_str());
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  POINT at{x, y};
  ClientToScreen(Handle(), &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  if (chosen == kBack) WebBack();
  if (chosen == kForward) WebForward();
}

void TMsgForm::ShowWebPage(const std::string& file) {
  if (WebNewsBrowser == nullptr) return;
  const std::string bytes = ReadWholeFile(file);
  // Pages name their own character set; GBK when they say so or say nothing
  // that decodes as UTF-8.
  const QByteArray raw = QByteArray::fromStdString(bytes);
  // Decoding as UTF-8 is tried first; bytes that do not fit leave replacement characters, which
  // the test below takes as a sign of GBK.
  QString html = QString::fromUtf8(raw);
  // A declared character set is sought in the first 2048 bytes, in lower case so that its spelling
  // does not matter.
  const QByteArray lower = raw.left(2048).toLower();
  if (lower.contains("charset=gb") || html.contains(QChar::ReplacementCharacter))
    html = platform::QStringFromGbk(bytes);
  WebNewsBrowser->setHtml(html);
}

// Tabs and types are read together, since both depend on the enabled filter and would disagree if
// one were left old.
void TMsgForm::ReloadNewsTypes() {
  tabs = NewsSearchTabs("..\\CFG\\NewsType.INI");
  types = LoadNewsTypes("..\\CFG\\NewsType.INI");
}

// Lets the user pick the enabled types. The modal flag must be cleared on the cancelled path too,
// so that happens before the result is looked at.
void TMsgForm::SelectNewsTypes() {
  // Hot keys stay quiet while the dialog is open.
  PageHost* host = m_pPage != nullptr ? m_pPage->Host() : nullptr;
  if (host != nullptr) host->SetModalFlag(true);
  const bool changed = ChooseNewsTypes(Handle(), "..\\CFG\\NewsType.INI");
  if (host != nullptr) host->SetModalFlag(false);
  if (!changed) return;
  ReloadNewsTypes();
  // The old tab number may now name another type, so the list starts again at the first tab.
  ChooseType(0);
}

void TMsgForm::LayOutSearch() {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  // The box ends 62 pixels from the right edge and the button starts at 58, ending 4 before it. In
  // a narrow pane both stop at x 0.
  SearchBox->setGeometry(std::max(0, static_cast<int>(rc.right) - 212), 22, 150, 20);
  SearchButton->setGeometry(std::max(0, static_cast<int>(rc.right) - 58), 22, 54, 20);
}

void TMsgForm::LoadSearchHistory() {
  const std::string file = UserFile("SETTING.INI");
  // Keys count from 1 while the array counts from 0, so the newest entry is NewsSearch1.
  for (std::size_t i = 0; i < history.size(); ++i)
    history[i] = mkt::ProfileString(file, "MRU", "NewsSearch" + std::to_string(i + 1), "", 63);
  FillSearchBox();
}

void TMsgForm::SaveSearchHistory() const {
  const std::string file = UserFile("SETTING.INI");
  for (std::size_t i = 0; i < history.size(); ++i)
    mkt::WriteProfileString(file, "MRU", "NewsSearch" + std::to_string(i + 1), history[i].substr(0, 63));
}

// Rebuilds the drop-down from history and selects the newest entry, so the box shows the text just
// searched for.
void TMsgForm::FillSearchBox() {
  if (SearchBox == nullptr) return;
  SearchBox->clear();
  for (const std::string& s : history)
    if (!s.empty()) SearchBox->addItem(platform::QStringFromGbk(s));
  if (SearchBox->count() > 0) SearchBox->setCurrentIndex(0);
}

// Goes back to the list first, so an empty search just closes the text. A real one is moved to the
// front of the history and saved before the list is filtered.
void TMsgForm::SearchClick(const std::string& text) {
  Activate();
  ShowList();
  if (text.empty()) return;
  PauseKeyFilter(false);
  // An equal entry moves to the top; otherwise the oldest one drops out.
  auto at = std::find(history.begin(), history.end(), text);
  // The entry at this position is the one overwritten: the match, or the last one when there is
  // none.
  if (at == history.end()) at = history.end() - 1;
  // Moves the entries before it down by one and frees the front. Searching c in [a, b, c, d] gives
  // [c, a, b, d].
  std::move_backward(history.begin(), at, at + 1);
  history[0] = text;
  SaveSearchHistory();
  FillSearchBox();
  Search(text);
}

void TMsgForm::Attach() {
  if (WebNewsBrowser == nullptr) ChooseType(0);
}

// A number outside the tabs falls back to 0. It passes on to ChooseBranch and FillNewsList, so
// changing the type also drops the branch and the search.
void TMsgForm::ChooseType(int tab) {
  if (tab < 0 || tab >= static_cast<int>(tabs.size())) tab = 0;
  tab_ = tab;
  newsType_ = tabs.empty() ? 0 : tabs[static_cast<std::size_t>(tab)].type;
  ChooseBranch(0);
}

void TMsgForm::ChooseBranch(int branch) {
  branch_ = branch;
  // A branch and a search exclude each other; Search does the reverse and sets the branch to 0.
  search_.clear();
  FillNewsList();
}

namespace {
// Carried through BuildNewsLines as an untyped pointer. It points to data of the caller, which has
// to live until that call returns.
struct KeepArgs {
  const NewsBranch* branch;
  const std::string* search;
};
bool KeepRecord(const NEWSHEAD& r, const void* p) {
  const auto* k = static_cast<const KeepArgs*>(p);
  const std::string title(r.title, strnlen(r.title, sizeof r.title));
  // The right is checked when a client exists and the type lies in 1 to 128; other records pass
  // this step.
  if (InfoClient() != nullptr && r.Type() >= 1 && r.Type() <= 128 && !HasNewsRight(static_cast<int>(r.Type())))
    return false;
  if (k->branch != nullptr) {
    bool any = false;
    // One keyword found in the title is enough. A null branch means no keyword test.
    for (const std::string& kw : k->branch->keywords) any = any || title.find(kw) != std::string::npos;
    if (!any) return false;
  }
  return k->search->empty() || title.find(*k->search) != std::string::npos;
}
}  // namespace

// Rebuilds the list from the newest records of the chosen type, filtered by rights, branch and
// search. It also leaves text mode and resets the selection.
void TMsgForm::FillNewsList() {
  textShown = false;
  lines.clear();
  selected = topLine = 0;
  // During a pending request a single waiting line stands in for the list; OpenLine refuses to act
  // on it in that state.
  if (NewsIndex().requestPending) {
    lines.push_back({platform::GBK("◇ 正在补全新闻，请稍候..."), -2});
    Repaint();
    return;
  }
  if (!buffer_) {
    Repaint();
    return;
  }
  const int n = NewsIndex().GetLatest(newsType_, buffer_.get(), kNewsKeptInFile);
  const NewsTypeInfo* t = types.Find(static_cast<int>(newsType_));
  const NewsBranch* b = nullptr;
  // Branch 0 is the entry for everything, so the type's own branches count from 1. A type without
  // an entry in types leaves the branch null.
  if (t != nullptr && branch_ >= 1 && branch_ <= static_cast<int>(t->branches.size())) {
    b = &t->branches[static_cast<std::size_t>(branch_ - 1)];
  }
  KeepArgs k{b, &search_};
  // The closing line that asks for more news is left out of search results.
  BuildNewsLines(buffer_.get(), n, search_.empty(), &lines, KeepRecord, &k);
  Repaint();
}

void TMsgForm::Search(const std::string& text) {
  if (text.empty()) return;
  branch_ = 0;
  search_ = text.substr(0, 127);
  FillNewsList();
}

// The line's value decides: -3 is a separator, -2 the line that requests more, and other values
// are a news id.
void TMsgForm::OpenLine(int line) {
  if (NewsIndex().requestPending || line < 0 || line >= static_cast<int>(lines.size())) return;
  const int32_t value = lines[static_cast<std::size_t>(line)].value;
  if (value == -3) return;
  if (value == -2) {
    // Once the index holds 5000 records no older ones are asked for.
    if (NewsIndex().Count() <= 4999) {
      if (InfoRequestService* r = Requests()) r->RequestNewsList(true, static_cast<int>(newsType_));
    }
    return;
  }
  std::string& text = lines[static_cast<std::size_t>(line)].text;
  const std::string star = platform::GBK("★");
  // The star takes two bytes, the place of the two leading blanks, so the date columns do not
  // move.
  if (text.compare(0, 2, star) != 0) text.replace(0, 2, star);
  NEWSHEAD record{};
  if (!NewsIndex().MarkRead(static_cast<uint32_t>(value), &record)) {
    ShowText(platform::GBK("无此项资料"));
    return;
  }
  char file[16];
  // The id is padded to eight digits, so 1234 becomes 00001234.txt.
  std::snprintf(file, sizeof file, "%08u.txt", static_cast<unsigned>(value));
  articleName_ = file;
  const std::string path = Settings().dataRoot + "data\\info\\" + articleName_;
  if (!platform::FileExists(path)) {
    // The text is shown below even so: a file that is not there yet reads as "" and the pane stays
    // empty until kShowArticle reads it again.
    if (InfoRequestService* r = Requests()) r->RequestNewsText(record.flags, record.id);
  }
  ShowArticle();
}

void TMsgForm::ShowArticle() {
  if (articleName_.empty()) return;
  ShowText(ReadWholeFile(Settings().dataRoot + "data\\info\\" + articleName_));
}

// Handles the news messages, the web page's size and the tab row's menu, then leaves the rest to
// the base. WM_SIZE is passed on as well, so the base can clamp its scrolling.
LRESULT TMsgForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == UM_SHOW_NEWS_ITEM) {
    ShowNewsItem(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
    return 0;
  }
  if (msg == WM_SIZE && SearchBox != nullptr) LayOutSearch();
  if (msg == WM_SIZE && WebNewsBrowser != nullptr) {
    RECT rc{};
    GetClientRect(Handle(), &rc);
    WebNewsBrowser->setGeometry(0, 0, rc.right, rc.bottom);
  }
  if (msg == kWebPageFetched) {
    const std::string file = WebPageFile(Handle());
    if (wParam != 0)
      ShowWebPage(file);
    else if (WebNewsBrowser != nullptr)
      WebNewsBrowser->setPlainText(QString::fromUtf8("无法获取新闻页面。"));
    // Removed after success and failure alike, as the page's content is already in the browser.
    platform::DeleteFilePath(file);
    return 0;
  }
  // The tab row is the 22 pixels that HeaderClick also takes for tabs; lower presses get the
  // base's menu.
  if (msg == WM_RBUTTONDOWN && static_cast<short>(HIWORD(lParam)) < 22) {
    // The search tabs' menu.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, platform::GBK("新闻类型(&T)\tCtrl+A").c_str());
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(Handle(), &at);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
    DestroyMenu(menu);
    if (chosen == 1) SelectNewsTypes();
    return 0;
  }
  return InfoPaneView::WndProc(msg, wParam, lParam);
}

// Opens one item from outside: it picks the tab of its type, which fills the list, then looks for
// the id there. An unknown type uses the first tab, and an id that is not listed opens nothing.
void TMsgForm::ShowNewsItem(uint32_t type, uint32_t id) {
  if (NewsIndex().requestPending) return;
  int tab = 0;
  for (std::size_t i = 1; i < tabs.size(); ++i) {
    if (tabs[i].type == type) {
      tab = static_cast<int>(i);
      break;
    }
  }
  ChooseType(tab);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].value == static_cast<int32_t>(id)) {
      selected = static_cast<int>(i);
      OpenLine(selected);
      return;
    }
  }
}

void TMsgForm::InsertHeadline(const std::string& line, uint32_t id) {
  // A search result stays as it was, and a reader is not disturbed; a later FillNewsList reads the
  // headlines from the index anyway.
  if (textShown || !search_.empty()) return;
  lines.insert(lines.begin(), NewsLine{line, static_cast<int32_t>(id)});
  Repaint();
}

int TMsgForm::HandleCommand(int code, STKPTR, int arg1, std::intptr_t) {
  if (code == 8 && arg1 == 0 && textShown) {
    textTop = std::min(textTop + VisibleRows(), std::max(0, TextRowCount() - VisibleRows()));
    Repaint();
  } else if (code == 15) {
    Zoom(arg1);
  }
  return 0;
}

void TMsgForm::Call(ViewCall call, std::int64_t) {
  if (call == ViewCall::kRefreshNewsList) {
    // FillNewsList sets the selection to 0, so the row number is saved and put back if the new
    // list is long enough.
    const int keep = selected;
    FillNewsList();
    selected = keep >= 0 && keep < static_cast<int>(lines.size()) ? keep : 0;
  } else if (call == ViewCall::kShowArticle) {
    ShowArticle();
  }
}

void TMsgForm::RunHandler(ViewHandler handler) {
  if (handler == ViewHandler::kNewsBack) ShowList();
}

void TMsgForm::PaintHeader(HDC dc, int width) {
  int x = 4;
  for (std::size_t i = 0; i < tabs.size() && x < width; ++i) {
    SetTextColor(dc, static_cast<int>(i) == tab_ ? Colour(58) : Colour(57));
    Text(dc, x, 3, tabs[i].name);
    // Seven pixels a byte plus a gap of 12: an eight-byte name takes 68, so the next tab starts at
    // 72. HeaderClick repeats this sum, so the two must stay equal.
    x += static_cast<int>(tabs[i].name.size()) * 7 + 12;
  }
  const NewsTypeInfo* t = types.Find(static_cast<int>(newsType_));
  std::vector<std::string> titles{platform::GBK(" 全部 ")};
  if (t != nullptr) {
    for (const NewsBranch& b : t->branches) titles.push_back(b.title);
  }
  x = 4;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    SetTextColor(dc, static_cast<int>(i) == branch_ ? Colour(59) : Colour(60));
    Text(dc, x, 24, titles[i]);
    x += static_cast<int>(titles[i].size()) * 7 + 12;
  }
}

// Walks the same widths as PaintHeader to find the tab or branch under x. Presses beyond the last
// one are swallowed.
bool TMsgForm::HeaderClick(int x, int y) {
  if (y < 22) {
    int left = 4;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      const int right = left + static_cast<int>(tabs[i].name.size()) * 7 + 12;
      if (x >= left && x < right) {
        ChooseType(static_cast<int>(i));
        return true;
      }
      left = right;
    }
    return true;
  }
  const NewsTypeInfo* t = types.Find(static_cast<int>(newsType_));
  // The 6 is the byte length of the first title, two double-byte characters between two blanks, as
  // PaintHeader draws it.
  std::vector<std::size_t> widths{6};
  if (t != nullptr) {
    for (const NewsBranch& b : t->branches) widths.push_back(b.title.size());
  }
  int left = 4;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const int right = left + static_cast<int>(widths[i]) * 7 + 12;
    if (x >= left && x < right) {
      ChooseBranch(static_cast<int>(i));
      return true;
    }
    left = right;
  }
  return true;
}

// ---------------------------------------------------------------- notices

TZQNote::TZQNote(const ViewBuildArgs& a) : InfoPaneView(a, VIEW_NOTICE) {
  // Block 2 opens its own list; other values start with exchange 0.
  exchange_ = m_Attr.currentBlock == 2 ? 2 : 0;
}

void TZQNote::Attach() { LoadNoteList(static_cast<int>(exchange_)); }

// Shows the cached list at once and asks the server for a newer one. An exchange outside 0 to 4 is
// ignored and leaves the current list standing.
void TZQNote::LoadNoteList(int exchange) {
  if (exchange < 0 || exchange > 4) return;
  exchange_ = static_cast<uint32_t>(exchange);
  lines.clear();
  records_.clear();
  selected = topLine = 0;
  const std::string path = Settings().dataRoot + "data\\notes\\notes" + std::to_string(exchange) + ".ls2";
  const std::string file = ReadWholeFile(path);
  // The division drops an incomplete record at the file's end.
  const int n = static_cast<int>(file.size() / kNoticeRecord);
  // The file is oldest first: the newest notices are the ones kept.
  const int first = FirstKeptNotice(n);
  // With 3200 records first is 200, so 200 to 3199 are copied, and record numbers from here on
  // count within that copy.
  records_.assign(file.begin() + static_cast<std::ptrdiff_t>(first) * kNoticeRecord,
                  file.begin() + static_cast<std::ptrdiff_t>(n) * kNoticeRecord);
  const int kept = n - first;
  for (int i = kept - 1; i >= 0; --i) {
    const unsigned char* r = records_.data() + static_cast<std::size_t>(i) * kNoticeRecord;
    uint32_t time = 0;
    std::memcpy(&time, r + 104, 4);
    // A zeroed headline with time and title filled in reuses the news line format; its flags stay
    // 0, so no star is drawn.
    NEWSHEAD h{};
    h.time = time;
    std::memcpy(h.title, r + 8, 79);
    // The value is the record's place in records_, which ShowNote needs, not a news id.
    lines.push_back({HeadlineLine(h), i});
  }
  if (InfoRequestService* req = Requests()) req->RequestNotesList(exchange);
  ShowList();
}

// Opens a notice by its place in records_. The bounds test compares bytes, so a record has to be
// there completely.
void TZQNote::ShowNote(int record) {
  if (record < 0 || static_cast<std::size_t>(record + 1) * kNoticeRecord > records_.size()) return;
  const unsigned char* r = records_.data() + static_cast<std::size_t>(record) * kNoticeRecord;
  // The field is 16 bytes and may be full, so a seventeenth zero byte ends the name.
  char name[17] = {};
  std::memcpy(name, r + 88, 16);
  // The old text goes away first, so the pane is empty while the notice is being fetched.
  ClearText();
  textShown = true;
  // The name comes from the server's list and becomes a path: a plain file name only.
  if (!IsSafeNoticeName(name, 16)) {
    pending_.clear();
    Repaint();
    return;
  }
  // Kept for Call: kShowArticle reads this name again once the file may have arrived.
  pending_ = name;
  const std::string path = Settings().dataRoot + "data\\notes\\" + pending_;
  if (platform::FileExists(path)) {
    ShowText(ReadWholeFile(path));
  } else if (InfoRequestService* req = Requests()) {
    uint16_t value2 = 0;
    std::memcpy(&value2, r + 2, 2);
    // The list is the exchange's own: its notices are asked for from that exchange.
    req->RequestNoteText(static_cast<int>(exchange_), name, value2);
    Repaint();
  }
}

// The list runs newest first and the records oldest first, so the line's value, not its number,
// names the record.
void TZQNote::OpenLine(int line) {
  if (line >= 0 && line < static_cast<int>(lines.size())) ShowNote(lines[static_cast<std::size_t>(line)].value);
}

// A press on the exchange already shown just closes the text; the list is not loaded or requested
// again.
void TZQNote::ChooseExchange(int exchange) {
  ShowList();
  if (static_cast<uint32_t>(exchange) == exchange_) return;
  LoadNoteList(exchange);
}

int TZQNote::HandleCommand(int code, STKPTR, int arg1, std::intptr_t) {
  // Exchanges 0 and 2 are the ones the header offers, so other values are ignored here.
  if (code == 1 && (arg1 == 0 || arg1 == 2)) {
    exchange_ = static_cast<uint32_t>(arg1);
    LoadNoteList(arg1);
  } else if (code == 8 && arg1 == 0 && textShown) {
    textTop = std::min(textTop + VisibleRows(), std::max(0, TextRowCount() - VisibleRows()));
    Repaint();
  }
  return 0;
}

void TZQNote::Call(ViewCall call, std::int64_t arg) {
  if (call == ViewCall::kLoadNoteList) {
    LoadNoteList(static_cast<int>(arg));
  } else if (call == ViewCall::kShowArticle && textShown && !pending_.empty()) {
    ShowText(ReadWholeFile(Settings().dataRoot + "data\\notes\\" + pending_));
  }
}

void TZQNote::PaintHeader(HDC dc, int) {
  SetTextColor(dc, Colour(59));
  Text(dc, 8, 4, platform::GBK(exchange_ == 0 ? "● 上海信息   ○ 深圳信息" : "○ 上海信息   ● 深圳信息"));
}

bool TZQNote::HeaderClick(int x, int) {
  // The split at x 90 lies between the two names that PaintHeader draws in one string from x 8.
  ChooseExchange(x < 90 ? 0 : 2);
  return true;
}

}  // namespace info
