/*
 * Draws a row of small buttons into a bitmap and turns mouse presses on it into messages. The
 * bitmap is the single source of what is shown: WM_PAINT just copies it, so a change of glyph,
 * colour or hover shows up after Render has run again, and Refresh pairs that with a repaint. The
 * mouse path goes from the x position through ButtonAt to a cell index, which drives both the
 * highlight and Click. Cell widths vary by glyph, so drawing, hit testing and the menu position
 * each add up CellWidth from the left.
 */
#include "pages/TMVCmdBox.h"

#include <cstdint>
#include <vector>

#include "market/UtilSettings.h"
#include "pages/PaneMessages.h"
#include "pages/TMultiViewChild.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

struct Stroke {
  std::vector<POINT> points;  // a 1-pixel polyline, its last point left out
};

// The strokes of each glyph, relative to the cell's left edge and the strip's top.
std::vector<Stroke> GlyphStrokes(int32_t glyph) {
  // LineTo leaves out the end point, so each stroke runs one step past its last painted pixel: {4,
  // 6} to {14, 6} paints x 4 to 13.
  switch (glyph) {
    case kGlyphClose:
      return {{{{4, 3}, {11, 10}}}, {{{5, 3}, {12, 10}}}, {{{4, 9}, {11, 2}}}, {{{5, 9}, {12, 2}}}};
    case kGlyphMaximise:
      return {{{{3, 2}, {13, 2}}}, {{{3, 3}, {13, 3}}}, {{{3, 4}, {3, 10}, {12, 10}, {12, 3}}}};
    case kGlyphRestore:
      return {{{{6, 2}, {13, 2}}}, {{{6, 3}, {13, 3}}}, {{{6, 4}, {6, 6}}},  {{{12, 4}, {12, 8}}},
              {{{12, 7}, {8, 7}}}, {{{3, 6}, {10, 6}}}, {{{3, 7}, {10, 7}}}, {{{3, 8}, {3, 11}, {9, 11}, {9, 7}}}};
    case kGlyphSplitHorz:
      return {{{{4, 6}, {14, 6}}}, {{{4, 7}, {14, 7}}}};
    case kGlyphSplitVert:
      return {{{{8, 2}, {8, 12}}}, {{{9, 2}, {9, 12}}}};
    case kGlyphStepBack:
      return {{{{2, 6}, {6, 2}, {6, 4}, {13, 4}, {13, 8}, {6, 8}, {6, 10}, {2, 6}}}};
    case kGlyphStepForward:
      return {{{{13, 6}, {9, 2}, {9, 4}, {2, 4}, {2, 8}, {9, 8}, {9, 10}, {13, 6}}}};
    case kGlyphSidePanel: {
      std::vector<Stroke> s{{{{1, 8}, {10, 8}}}, {{{10, 1}, {10, 13}}}};
      for (int y : {3, 5, 7, 9}) s.push_back({{{12, y}, {14, y}}});
      return s;
    }
    case kGlyphPeriod: {
      std::vector<Stroke> s{{{{5, 9}, {5, 2}, {13, 2}, {13, 12}, {10, 12}}},
                            {{{7, 4}, {11, 4}}},
                            {{{6, 6}, {12, 6}}},
                            {{{8, 3}, {8, 7}}},
                            {{{7, 8}, {10, 8}, {10, 10}, {7, 10}, {7, 8}}},
                            {{{4, 10}, {4, 12}}},
                            {{{3, 12}, {4, 12}}},
                            {{{16, 2}, {16, 9}}},
                            {{{19, 2}, {19, 11}}},
                            {{{15, 3}, {21, 3}}},
                            {{{17, 5}, {19, 5}}},
                            {{{17, 7}, {19, 7}}},
                            {{{15, 9}, {21, 9}}},
                            {{{22, 11}, {22, 2}, {25, 2}, {25, 12}, {23, 12}}},
                            {{{23, 5}, {25, 5}}},
                            {{{23, 8}, {25, 8}}}};
      // Three single pixels going down and left: (17, 10), (16, 11) and (15, 12).
      for (int i = 0; i < 3; ++i) s.push_back({{{17 - i, 10 + i}, {18 - i, 10 + i}}});
      s.push_back({{{20, 11}, {21, 11}}});
      s.push_back({{{21, 12}, {22, 12}}});
      s.push_back({{{3, 13}, {27, 13}}});
      return s;
    }
    // Unknown codes and the empty cell give no strokes, so nothing is drawn for them.
    default:
      return {};
  }
}

// Draws with the pen already selected into dc. A stroke needs at least one point, because the
// first is read without a check.
void DrawGlyph(HDC dc, int32_t glyph, int x0) {
  for (const Stroke& stroke : GlyphStrokes(glyph)) {
    MoveToEx(dc, x0 + stroke.points[0].x, stroke.points[0].y, nullptr);
    for (size_t i = 1; i < stroke.points.size(); ++i) LineTo(dc, x0 + stroke.points[i].x, stroke.points[i].y);
  }
}

UINT PageMessageOf(int32_t glyph) {
  switch (glyph) {
    case kGlyphClose:
      return UM_PANE_CLOSE;
    case kGlyphMaximise:
      return UM_PANE_MAXIMIZE;
    case kGlyphRestore:
      return UM_PANE_RESTORE;
    case kGlyphSplitHorz:
      return UM_PANE_SPLIT_HORZ;
    case kGlyphSplitVert:
      return UM_PANE_SPLIT_VERT;
    case kGlyphStepBack:
      return UM_PANE_STEP_BACK;
    case kGlyphStepForward:
      return UM_PANE_STEP_FORWARD;
    // The side panel and period glyphs end here as well; Click handles those two before it asks
    // for a page message.
    default:
      return 0;
  }
}

// The cast through int16_t keeps the sign: 0xFFFF becomes -1, which ButtonAt rejects, rather than
// 65535.
int XOf(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))); }

}  // namespace

COLORREF CmdBoxGlyphColour(COLORREF background) {
  const int r = static_cast<int>(background & 0xFF);
  const int g = static_cast<int>((background >> 8) & 0xFF);
  const int b = static_cast<int>((background >> 16) & 0xFF);
  // The weights add up to 1000, so the limit is a brightness of 127: grey 127 gives 127000 and the
  // light glyph, grey 128 gives 128000 and the dark one.
  return 299 * r + 587 * g + 114 * b < 127001 ? RGB(127, 191, 255) : RGB(11, 95, 135);
}

TMVCmdBox::TMVCmdBox(TMultiViewChild* pane, const int32_t* glyphs, int count) : m_pPane(pane) {
  m_nCount = count < 0 ? 0 : (count > kMaxButtons ? kMaxButtons : count);
  for (int i = 0; i < m_nCount; ++i) {
    // The glyph must be stored before its width is added, since CellWidth reads m_Glyphs.
    m_Glyphs[i] = glyphs[i];
    m_nStripWidth += CellWidth(i);
  }
  UpdateColors();
  HDC screen = CreateCompatibleDC(nullptr);
  m_hBitmap = CreateCompatibleBitmap(screen, m_nStripWidth - 1, m_nStripHeight);
  DeleteDC(screen);
  // Render and not Refresh: the window does not exist yet, but its first paint will find a
  // finished bitmap.
  Render();
  const HWND parent = pane->Handle();
  Create(0, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent);
  RECT client{};
  GetClientRect(parent, &client);
  // The window was created with no size; MoveTo gives it its size as well as its place.
  MoveTo(client.right - m_nStripWidth - 3, client.top + 3);
}

TMVCmdBox::~TMVCmdBox() {
  if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
  Destroy();
}

// Changes the stored colours alone. The bitmap keeps the old ones until Refresh is called.
void TMVCmdBox::UpdateColors() {
  m_clrBack = Settings().colors[0];
  m_clrGlyph = CmdBoxGlyphColour(m_clrBack);
}

void TMVCmdBox::MoveTo(int x, int y) {
  // The last cell's gap column is cut off, hence the width less one, the same as the bitmap's. No
  // SWP_NOZORDER is given, so the strip also moves to the top of its siblings.
  SetWindowPos(m_hWnd, 0, x, y, m_nStripWidth - 1, m_nStripHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void TMVCmdBox::Refresh() {
  Render();
  RedrawNow();
}

// Both glyphs should have the same cell width: the strip width and the bitmap are sized once, in
// the constructor, and are not recomputed here.
bool TMVCmdBox::SwapGlyph(int32_t from, int32_t to) {
  for (int i = 0; i < m_nCount; ++i) {
    if (m_Glyphs[i] != from) continue;
    m_Glyphs[i] = to;
    Refresh();
    return true;
  }
  return false;
}

// Walks the cells from the left. With close, period and maximise the cells start at 0, 17 and 48
// and end at 65, so x = 20 gives 1 and x = 65 gives -1.
int TMVCmdBox::ButtonAt(int x) const {
  if (x < 0) return -1;
  int x0 = 0;
  for (int i = 0; i < m_nCount; ++i) {
    const int w = CellWidth(i);
    if (x < x0 + w) return i;
    x0 += w;
  }
  return -1;
}

void TMVCmdBox::Render() {
  ++renders_;
  if (m_hBitmap == nullptr) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, m_hBitmap);
  HBRUSH back = CreateSolidBrush(m_clrBack);
  const RECT all{0, 0, m_nStripWidth - 1, m_nStripHeight};
  FillRect(dc, &all, back);
  DeleteObject(back);
  HPEN glyphPen = CreatePen(PS_SOLID, 1, m_clrGlyph);
  HPEN hotPen = CreatePen(PS_SOLID, 1, m_clrHot);
  HGDIOBJ oldPen = SelectObject(dc, glyphPen);
  // The null brush makes Rectangle draw an outline; a filled one would wipe out the glyph drawn
  // just before it.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  int x0 = 0;
  for (int i = 0; i < m_nCount; ++i) {
    const int32_t glyph = m_Glyphs[i];
    SelectObject(dc, i == m_nHover ? hotPen : glyphPen);
    if (glyph != kGlyphEmpty) DrawGlyph(dc, glyph, x0);
    // The frame is 16 pixels wide in a 17-pixel cell, which leaves one column between neighbours.
    // The period glyph is wider and goes without a frame.
    if (glyph != kGlyphEmpty && glyph != kGlyphPeriod) Rectangle(dc, x0, 0, x0 + 16, 14);
    x0 += CellWidth(i);
  }
  // The old objects go back first: a pen cannot be deleted while selected, and the bitmap must
  // leave this DC before WM_PAINT can select it into another.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBitmap);
  DeleteObject(glyphPen);
  DeleteObject(hotPen);
  DeleteDC(dc);
}

void TMVCmdBox::Click(int x) {
  // The pane is activated before the hit test, so a press on an empty cell still activates it.
  m_pPane->Activate();
  const int i = ButtonAt(x);
  if (i < 0) return;
  const int32_t glyph = m_Glyphs[i];
  if (glyph == kGlyphEmpty) return;
  const HWND page = m_pPane->PageHandle();
  const LPARAM pane = reinterpret_cast<LPARAM>(m_pPane);
  if (glyph == kGlyphSidePanel) {
    PostMessage(m_pPane->Handle(), UM_TOGGLE_INFO_PANEL, 0, 0);
  } else if (glyph == kGlyphPeriod) {
    int x0 = 0;
    for (int k = 0; k < i; ++k) x0 += CellWidth(k);
    // The menu's corner is the bottom left of the cell: after one 17-pixel cell it is (17, 14),
    // then converted to screen coordinates.
    POINT corner{x0, m_nStripHeight};
    ClientToScreen(m_hWnd, &corner);
    PostMessage(m_pPane->Handle(), UM_SHOW_PERIOD_MENU, 0,
                static_cast<LPARAM>(MAKELONG(corner.x & 0xFFFF, corner.y & 0xFFFF)));
  } else {
    // Posted, not sent, so this mouse handler finishes before the page acts on a message such as
    // close.
    PostMessage(page, PageMessageOf(glyph), 0, pane);
  }
}

LRESULT TMVCmdBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      HDC dc = GetDC();
      if (dc != nullptr && m_hBitmap != nullptr) {
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(memory, m_hBitmap);
        BitBlt(dc, 0, 0, m_nStripWidth - 1, m_nStripHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      if (dc != nullptr) ReleaseDC(dc);
      // The DC does not come from BeginPaint, so the window must be validated by hand or WM_PAINT
      // would keep coming.
      ValidateRect(m_hWnd, nullptr);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased; the bitmap covers the whole strip, and a separate erase
      // would flicker.
      return 1;
    case WM_MOUSEMOVE: {
      if (!m_bTracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        // A leave request is used up by one WM_MOUSELEAVE. The flag avoids repeating it on every
        // move, and staying 0 after a failure makes the next move try again.
        m_bTracking = TrackMouseEvent(&track) != 0 ? 1 : 0;
      }
      const int hover = ButtonAt(XOf(lParam));
      if (hover != m_nHover) {
        m_nHover = hover;
        Refresh();
      }
      break;
    }
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click and must count as a press too.
    case WM_LBUTTONDBLCLK:
      Click(XOf(lParam));
      break;
    case WM_MOUSELEAVE:
      m_bTracking = 0;
      m_nHover = -1;
      Refresh();
      break;
    default:
      break;
  }
  return EWnd::WndProc(msg, wParam, lParam);
}
