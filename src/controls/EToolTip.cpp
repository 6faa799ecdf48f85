/*
 * Shows a short text in a small child window sized to fit it. ShowAt measures through MeasureText,
 * which also stores the text and its line height, then places the window; Paint later draws from
 * that stored state. Measuring and painting split the text with the same helper, so the window's
 * height matches the lines drawn.
 */
#include "controls/EToolTip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/PaintKit.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"

namespace {

constexpr BYTE kSwissFamily = 0x20;
constexpr COLORREF kTipGround = RGB(255, 255, 231);

// The pieces of a multi-line text: cut at each "\r\n"; what follows the
// last one counts only when it is not empty.
std::vector<std::string> Pieces(const char* text) {
  // "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives just "a".
  std::vector<std::string> pieces;
  const char* start = text;
  for (const char* cut = std::strstr(start, "\r\n"); cut != nullptr; cut = std::strstr(start, "\r\n")) {
    pieces.emplace_back(start, static_cast<std::size_t>(cut - start));
    start = cut + 2;
  }
  if (*start != '\0') pieces.emplace_back(start);
  return pieces;
}

}  // namespace

EToolTip::EToolTip(HWND parent) : parent_(parent) {
  const std::string face = platform::GbkFromQString(QString::fromUtf8("宋体"));
  // The positive height is that of the whole character cell, internal leading included.
  m_hFont = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, face.c_str());
  // Created without WS_VISIBLE and with no size, so it stays hidden until ShowAt.
  Create(0, WS_CHILD, 0, 0, 0, 0, parent);
}

EToolTip::~EToolTip() {
  // The window goes first, because its painting uses the font.
  Destroy();
  if (m_hFont) DeleteObject(m_hFont);
}

void EToolTip::Hide() {
  if (m_hWnd != 0) ShowWindow(m_hWnd, SW_HIDE);
}

void EToolTip::ShowAt(POINT point, const char* text, HWND parent) {
  if (text == nullptr || *text == '\0') {
    Hide();
    return;
  }
  // A parent of 0 keeps the present one.
  if (parent != 0 && parent != parent_) {
    // Moving under another parent: the window is made again there.
    Destroy();
    parent_ = parent;
    Create(0, WS_CHILD, 0, 0, 0, 0, parent);
  }
  const SIZE size = MeasureText(text);
  InvalidateRect(m_hWnd, nullptr, TRUE);
  SetWindowPos(m_hWnd, 0, point.x, point.y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

SIZE EToolTip::MeasureText(const char* text) {
  if (text == nullptr) text = "";
  // Bounded copy: a longer text is cut, never written past the buffer.
  const std::size_t length = std::min<std::size_t>(std::strlen(text), kMaxText);
  std::memcpy(m_szText, text, length);
  m_szText[length] = '\0';
  m_bMultiLine = std::strstr(text, "\r\n") != nullptr ? 1 : 0;
  SIZE size{0, 0};
  if (!m_bMultiLine) {
    size = TextExtent(m_szText, nullptr, m_hFont);
    m_nLineHeight = size.cy;
  } else {
    for (const std::string& piece : Pieces(m_szText)) {
      // An empty line is measured as a space, so it still takes up a line's height.
      const SIZE extent = TextExtent(piece.empty() ? " " : piece.c_str(), nullptr, m_hFont);
      size.cx = std::max(size.cx, extent.cx);
      size.cy += extent.cy;
      // Paint steps by this one height for all lines, which holds because they share one font.
      m_nLineHeight = extent.cy;
    }
  }
  // Text is drawn from 3, so the extra 5 leave 2 pixels at the right and bottom, frame included.
  size.cx += 5;
  size.cy += 5;
  return size;
}

LRESULT EToolTip::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFOCUS:
      // The tip never keeps the focus: it goes back where it came from.
      SetFocus(static_cast<HWND>(wParam));
      return 0;
    case WM_PAINT:
      Paint();
      ValidateRect(m_hWnd, nullptr);
      return 0;
    case WM_MOUSEMOVE:
      Hide();
      break;
    default:
      break;
  }
  return EWnd::WndProc(msg, wParam, lParam);
}

void EToolTip::Paint() {
  HDC dc = GetDC();
  if (dc == nullptr) return;
  SetBkMode(dc, TRANSPARENT);
  controls::Fill(dc, 0, 0, m_nWidth, m_nHeight, kTipGround);
  controls::Frame(dc, 0, 0, m_nWidth, m_nHeight, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, m_hFont);
  SetTextColor(dc, RGB(0, 0, 0));
  if (!m_bMultiLine) {
    TextOutA(dc, 3, 3, m_szText, static_cast<int>(std::strlen(m_szText)));
  } else {
    int top = 3;
    for (const std::string& piece : Pieces(m_szText)) {
      TextOutA(dc, 3, top, piece.c_str(), static_cast<int>(piece.size()));
      top += m_nLineHeight;
    }
  }
  SelectObject(dc, old);
  ReleaseDC(dc);
}
