// The list-or-text pane the information views share: its painting, keys,
// mouse, menu (back, copy, save as, print), zoom and printing; the helpers
// the views share; the information client's requests and the opening of a
// clicked address.
#include "info/InfoViews.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "info/InfoViewsInternal.h"
#include "market/IInfoRequests.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "pages/PageHost.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/menus/Menu.h"
#include "platform/painting/Gdi.h"
#include "platform/printing/PrintJob.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WindowState.h"

namespace info {

// The table is zero-based and colour keys start at 1, so this is key 27.
COLORREF Background() { return Settings().colors[26]; }
// A scheme colour for text and lines; one that would vanish on the background
// (a scheme not loaded yet) is drawn inverted.
COLORREF Colour(int key) {
  // Key 46, for example, reads colors[45].
  const COLORREF c = Settings().colors[key - 1];
  // Key 27 is the background itself and is exempt, since it would match every time. On a black
  // background a black text colour comes out as 0x00FFFFFF, white.
  return key != 27 && c == Background() ? c ^ 0x00FFFFFF : c;
}

// Returns an empty string for a missing file, an empty one, one of 64 MiB or more and a failed
// read alike; callers can't tell these apart.
std::string ReadWholeFile(const std::string& path) {
  const platform::FileHandle f =
      platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (f == platform::kNoFile) return {};
  std::string s;
  const int64_t size = platform::FileSize(f);
  if (size > 0 && size < (64 << 20)) {
    s.resize(static_cast<std::size_t>(size));
    // A short read is discarded whole, so a caller does not get a truncated file.
    if (platform::ReadAll(f, s.data(), s.size()) != size) s.clear();
  }
  platform::CloseFileHandle(f);
  return s;
}

// Splits at line feeds and drops one carriage return before each. "a\r\n\nb" gives "a", "" and
// "b"; a line feed at the very end adds no empty last line.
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

// The negative height asks GDI for the character height rather than the cell height. The caller
// owns the font and must delete it once it is deselected.
HFONT ViewFont(int height) {
  return CreateFontA(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, platform::GBK("宋体").c_str());
}

void Text(HDC dc, int x, int y, const std::string& s) { TextOutA(dc, x, y, s.c_str(), static_cast<int>(s.size())); }

// Null when there is no client or it is of another type, so callers have to test the result.
InfoRequestService* Requests() { return dynamic_cast<InfoRequestService*>(InfoClient()); }

void ClickLink(HWND owner, const std::string& address) {
  const LinkOutcome outcome = OpenServerLink(address, platform::CurrentShellHost());
  if (outcome == LinkOutcome::kOpened) return;
  // An address that is too long gets the warning icon; the other failures get the error icon.
  const UINT icon = outcome == LinkOutcome::kTooLong ? MB_ICONWARNING : MB_ICONERROR;
  ::MessageBox(owner, LinkOutcomeMessage(outcome), "错误", icon | MB_TOPMOST);
}

// A request supplies the attributes as a raw byte copy, from which the hand-over block is cleared
// and the kind replaced by this view's own. Without a request the defaults for the kind are used.
// The hand-over comes from the build arguments in both cases.
InfoPaneView::InfoPaneView(const ViewBuildArgs& a, int16_t kind) : TMultiViewChild(a.page, a.data, a.history, a.node) {
  if (a.request != nullptr) {
    std::memcpy(static_cast<void*>(&m_Attr), a.request, sizeof(m_Attr));
    std::memset(m_Attr.handOver, 0, sizeof(m_Attr.handOver));
    m_Attr.kind = kind;
  } else {
    InitViewAttributes(kind, &m_Attr, a.page->Host()->Resolver());
  }
  m_HandOver = a.handOver;
}

int InfoPaneView::VisibleRows() const {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  // Counts whole rows only: 500 pixels with a 40-pixel header and 22-pixel rows give 20. The
  // minimum of 1 keeps page keys moving in a pane too small for a row.
  return std::max(1, (rc.bottom - HeaderHeight()) / RowHeight());
}

void InfoPaneView::Repaint() { InvalidateRect(Handle(), nullptr, TRUE); }
// Leaves selected and topLine alone, so the list comes back at the place it was left.
void InfoPaneView::ShowList() {
  textShown = false;
  Repaint();
}

// Draws the header, then either the wrapped text or the list. Each GDI object created here is
// deselected before it is deleted, because an object must not be deleted while a device context
// holds it.
void InfoPaneView::PaintTo(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  HBRUSH back = CreateSolidBrush(Background());
  FillRect(dc, &client, back);
  DeleteObject(back);
  HFONT font = ViewFont(14);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  PaintHeader(dc, client.right);
  // The header keeps its size; the list and the text follow the zoom.
  HFONT body = ViewFont(FontHeight());
  // Selecting the body font also frees the header font for deletion at the end. It has to happen
  // before Rows, which is given this device context for the wrapping.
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
      // The selection goes down first; the text is then drawn over it with a transparent
      // background.
      PaintSelection(dc, row, i, client.right);
      Text(dc, 12, TextLineTop(i), line.substr(row.begin, row.end - row.begin));
      // Addresses are underlined, as the rich edit marks what a click opens.
      for (const TextAddress& a : FindAddresses(line)) {
        const auto [left, right] = Extent(dc, line, row, a);
        // The address has no part in this row. One that wraps is underlined piece by piece, as
        // each of its rows finds its own extent.
        if (left >= right) continue;
        const int base = TextLineTop(i) + FontHeight() + 1;
        MoveToEx(dc, left, base, nullptr);
        LineTo(dc, right, base);
      }
    }
    SelectObject(dc, oldPen);
    DeleteObject(underline);
  } else {
    for (int i = 0; i < rows && topLine + i < static_cast<int>(lines.size()); ++i) {
      const int n = topLine + i;
      const int y = top + i * RowHeight();
      if (n == selected) {
        RECT rc{0, y, client.right, y + RowHeight()};
        // Flips one bit in each channel, so the bar differs from the text colour by 64 per
        // channel: text 0x00C0C0C0 gets a bar of 0x00808080.
        HBRUSH sel = CreateSolidBrush(Colour(28) ^ 0x00404040);
        FillRect(dc, &rc, sel);
        DeleteObject(sel);
      }
      SetTextColor(dc, Colour(28));
      Text(dc, 4, y + 3, lines[static_cast<std::size_t>(n)].text);
    }
  }
  SelectObject(dc, old);
  DeleteObject(body);
  DeleteObject(font);
}

// Copies the selection, or the whole text when nothing is selected. The whole text is built from
// the unwrapped lines, so the pane's width adds no line breaks.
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
  const std::size_t slash = path.find_last_of("\\/");
  // Only the last path component is searched for a dot: "C:\a.b\note" still gets ".txt", while
  // "note.log" stays as it is.
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.find('.') == std::string::npos) path += ".txt";
  const platform::FileHandle f =
      platform::OpenFile(path, platform::kFileWrite, platform::OpenDisposition::kCreateAlways);
  if (f == platform::kNoFile) return false;
  bool ok = true;
  for (const std::string& s : textLines) {
    // Each line is cut to 1023 bytes before its line end is added.
    const std::string line = s.substr(0, 1023) + "\r\n";
    // After one failed write the && skips the rest; the file is still closed and false is
    // returned.
    ok = ok && platform::WriteAll(f, line.data(), line.size()) == static_cast<std::int64_t>(line.size());
  }
  platform::CloseFileHandle(f);
  return ok;
}

void InfoPaneView::SaveAs() {
  platform::FileDialogRequest request;
  request.owner = Handle();
  request.save = true;
  // SaveTextAs replaces an existing file outright, so the question has to be asked in the dialog.
  request.confirmOverwrite = true;
  request.filters = {{"文本文件(*.txt)", "*.txt"}};
  if (const std::optional<std::string> path = platform::ShowFileDialog(request)) SaveTextAs(*path);
}

void InfoPaneView::PopupMenuAt(int x, int y) {
  // The commands start at 1 because TrackPopupMenu returns 0 when the menu is dismissed, which
  // then falls to the default case.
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
  // The menu wants screen coordinates, while x and y are relative to the pane.
  ClientToScreen(Handle(), &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  switch (chosen) {
    case kBack:
      // Back has two levels: from a text to its list, and otherwise out of the pane. The second is
      // posted, so the page acts on it after this handler has returned.
      if (textShown && TextHasList())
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

// Steps run from 0 to 10, and a step beyond either end returns without repainting. The scroll
// position is clamped again because the zoom changes how many rows fit.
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
      // GetDC, unlike BeginPaint, does not clear the update region. Without this call WM_PAINT
      // would keep coming.
      ValidateRect(Handle(), nullptr);
      // The command box is invalidated after the pane has painted, so it is drawn again
      // afterwards.
      if (m_pCmdBox != nullptr) InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      OnKey(static_cast<int>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Activate();
      // The casts to short keep the sign; coordinates left of or above the pane are negative.
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (y < HeaderHeight()) {
        HeaderClick(x, y);
        return 0;
      }
      if (textShown) {
        // Windows sends the second press of a double click as WM_LBUTTONDBLCLK, so testing for the
        // plain press opens an address once per double click.
        if (msg == WM_LBUTTONDOWN) {
          if (const std::optional<std::string> address = AddressAt(x, y)) {
            ClickLink(Handle(), *address);
            return 0;
          }
        }
        if (TextHasList()) {
          // A quick second press in the text goes back to the list.
          const DWORD now = GetTickCount();
          if (lastTextPress_ != 0 && now - lastTextPress_ < 300) {
            // Reset so that the next press in a text is not paired with this one.
            lastTextPress_ = 0;
            ShowList();
            return 0;
          }
          lastTextPress_ = now;
        } else if (msg == WM_LBUTTONDBLCLK) {
          // A text without a list selects the word, as a rich edit does.
          SelectWordAt(x, y);
          return 0;
        }
        // A press starts a selection; dragging extends it.
        TextPlace at;
        if (PlaceAt(x, y, &at)) {
          // Anchor and caret start at the same place, which also drops any earlier selection.
          selAnchor_ = selCaret_ = at;
          selecting_ = true;
          // Capture keeps the moves and the release coming when the pointer leaves the pane during
          // a drag.
          SetCapture(Handle());
          Repaint();
        }
        return 0;
      }
      // The header was handled above, so the difference is not negative. With topLine 10, a
      // 40-pixel header and 20-pixel rows, y = 95 gives 10 + 55 / 20 = 12.
      const int line = topLine + (y - HeaderHeight()) / RowHeight();
      // A press below the last item changes nothing.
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
        // Cleared before ReleaseCapture, which itself causes WM_CAPTURECHANGED; by then the drag
        // is already over.
        selecting_ = false;
        ReleaseCapture();
        return 0;
      }
      return TMultiViewChild::WndProc(msg, wParam, lParam);
    case WM_CAPTURECHANGED:
      // The mouse was taken mid-selection (a box or a menu opened): the
      // selection stays as it is and no longer follows the pointer.
      if (static_cast<HWND>(lParam) != Handle()) selecting_ = false;
      return TMultiViewChild::WndProc(msg, wParam, lParam);
    case WM_RBUTTONDOWN:
      Activate();
      PopupMenuAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_SIZE:
      // A new size changes the rows that fit, and a new width also changes how the text wraps, so
      // the old scroll position may lie past the end.
      ClampScroll();
      Repaint();
      return TMultiViewChild::WndProc(msg, wParam, lParam);
    default:
      return TMultiViewChild::WndProc(msg, wParam, lParam);
  }
}

void InfoPaneView::OnKey(int vk) {
  // The view's own keys come first; a key that Key reports as handled goes no further.
  if (Key(vk)) return;
  if (textShown) {
    const int rows = VisibleRows();
    // The highest top row that still fills the pane: 50 wrapped rows with 20 visible give 30. A
    // text shorter than the pane gives 0.
    const int last = std::max(0, TextRowCount() - rows);
    if ((vk == VK_ESCAPE || vk == VK_RETURN) && TextHasList()) {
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
    // The range test matters for an empty list, where Down leaves selected at -1 and Up at 0.
    if (selected >= 0 && selected < count) OpenLine(selected);
    return;
  }
  const int rows = VisibleRows();
  if (vk == VK_DOWN) selected = std::min(count - 1, selected + 1);
  if (vk == VK_UP) selected = std::max(0, selected - 1);
  if (vk == VK_NEXT) selected = std::min(count - 1, selected + rows);
  if (vk == VK_PRIOR) selected = std::max(0, selected - rows);
  if (selected < topLine) topLine = std::max(0, selected);
  // Scrolls just far enough to make the selection the last visible row: with 20 rows and topLine
  // 0, selecting 20 gives topLine 1.
  if (selected >= topLine + rows) topLine = selected - rows + 1;
  Repaint();
}

// A text is returned whole, wherever it is scrolled to. A list starts at its first visible line,
// and the flag tells Print to stop after one page.
std::vector<std::string> InfoPaneView::PrintedLines(bool* firstPageOnly) const {
  *firstPageOnly = !textShown;
  if (textShown) return textLines;
  std::vector<std::string> out;
  for (std::size_t i = static_cast<std::size_t>(std::max(0, topLine)); i < lines.size(); ++i)
    out.push_back(lines[i].text);
  return out;
}

// Measures the lines with the printer font, has LayOutPrintedLines give each a page and a y, then
// draws them in order. Nothing is printed if the user declines or the document can't be started.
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
  // These must be measured while the print font is selected in dc, or the layout would not match
  // what is drawn.
  for (const std::string& s : printed) advances.push_back(advance(s));
  const std::vector<PrintedLine> placed = LayOutPrintedLines(advances, y, pageHeight, kMargin);
  int page = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // placed runs parallel to printed, so index i names the same line in both.
    if (placed[i].page != page) {
      if (firstPageOnly) break;  // the list prints what fits on one page
      page = placed[i].page;
      // The font is taken out of the old canvas before the page changes. The new canvas then needs
      // font, background mode and text colour set again, as none of them is assumed to carry over.
      SelectObject(dc, old);
      job.NewPage();
      dc = job.Canvas();
      SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
    }
    Text(dc, kMargin, placed[i].y, printed[i]);
  }
  // Puts the former font back so that the print font can be deleted, while the canvas is still in
  // use by the job.
  SelectObject(dc, old);
  DeleteObject(font);
  job.EndDoc();
}

}  // namespace info
