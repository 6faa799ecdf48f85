/*
 * Paints the tab strip row by row and pixel by pixel through GDI. PaintBlockTabBackground lays the
 * gradient for the strip; PaintBlockTab then draws one tab over it, first its face or separator,
 * then an arrow or the caption. Both gradients take their row colours from BlendTabColour.
 */
#include "quotes/BlockTabPaint.h"

#include <algorithm>

#include "controls/PaintKit.h"

namespace quotes {

namespace {

using controls::Line;

// A vertical run of pixels x, y0..y1 inclusive.
void Column(HDC dc, int x, int y0, int y1, COLORREF colour) {
  for (int y = y0; y <= y1; ++y) SetPixelV(dc, x, y, colour);
}

}  // namespace

COLORREF BlendTabColour(COLORREF from, COLORREF to, double fraction) {
  const auto mix = [fraction, from, to](int shift) {
    // Signed ints let a channel fall as well as rise: from 200 to 100 at 0.25 gives 200 - 25 =
    // 175.
    const int a = static_cast<int>((from >> shift) & 0xFF), b = static_cast<int>((to >> shift) & 0xFF);
    return static_cast<BYTE>(a + (b - a) * fraction);
  };
  return RGB(mix(0), mix(8), mix(16));
}

void PaintBlockTabBackground(HDC dc, const RECT& r, const controls::TabSetColours& c) {
  const int h = r.bottom - r.top;
  for (int y = r.top; y < r.bottom; ++y) {
    // Dividing by h - 1 makes the last row exactly c.back; a strip one row high stays c.light and
    // avoids a division by zero.
    const double f = h > 1 ? static_cast<double>(y - r.top) / (h - 1) : 0.0;
    Line(dc, r.left, y, r.right, y, BlendTabColour(c.light, c.back, f));
  }
}

void PaintBlockTab(HDC dc, const RECT& rect, const std::string& captionGbk, bool selected, bool hot,
                   const controls::TabSetColours& c) {
  const std::string caption = captionGbk.substr(0, 31);
  const bool arrow = caption == "<" || caption == ">";
  RECT r = rect;
  COLORREF text = c.caption;
  if (selected || hot) {
    const int h = r.bottom - r.top;
    // One pixel further left covers the column where a tab ending at r.left draws its separator.
    const int left = arrow ? r.left : r.left - 1;
    // The face leaves the two lowest rows uncovered. With h = 20 it fills rows 0 to 17, and row 17
    // gets 17 / 17, the full c.hot.
    for (int y = r.top; y <= r.bottom - 3; ++y) {
      const double f = h > 3 ? static_cast<double>(y - r.top) / (h - 3) : 0.0;
      Line(dc, left, y, r.right, y, BlendTabColour(c.hotLight, c.hot, std::min(f, 1.0)));
    }
    text = c.hotCaption;
  } else if (!arrow) {
    Line(dc, r.right - 1, r.top + 6, r.right - 1, r.bottom - 6, c.separator);
  }
  if (arrow) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 - 1;
    const int dir = caption == "<" ? 1 : -1;  // the point's side: left for "<"
    // Column k is 2k + 1 pixels high, from the one-pixel tip at k = 0 to 7 pixels at k = 3. For
    // "<" the columns run from cx - 2 to cx + 1.
    for (int k = 0; k < 4; ++k) Column(dc, cx + dir * (k - 2), cy - k, cy + k, text);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  std::string shown = caption;
  if (!shown.empty() && shown[0] == '^') {
    shown.erase(0, 1);
    // Narrowing the rectangle also shifts the centred caption left. The mark is placed from the
    // narrowed edge, as rows of 1, 3 and 5 pixels centred on R - 6.
    r.right -= 6;
    const int R = r.right, T = r.top;
    SetPixelV(dc, R - 6, T + 9, text);
    for (int x = R - 7; x <= R - 5; ++x) SetPixelV(dc, x, T + 10, text);
    for (int x = R - 8; x <= R - 4; ++x) SetPixelV(dc, x, T + 11, text);
  }
  DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &r,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

}  // namespace quotes
