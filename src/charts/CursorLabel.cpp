/*
 * Picks label colours from the background's brightness and draws the framed text box, swapping the
 * same two colours between fill and ink.
 */
#include "charts/CursorLabel.h"

#include "platform/painting/Dc.h"

namespace {
constexpr COLORREF kLabelBlue = RGB(0, 97, 255);
}  // namespace

bool IsDarkBackground(COLORREF c) {
  const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // The weights add up to 1000, so grey 127 gives 127000 and is dark, while grey 128 gives 128000
  // and is light.
  return 299 * r + 587 * g + 114 * b < 127001;
}

void DrawCursorLabel(HDC dc, const RECT& r, const std::string& text, bool darkBackground) {
  const COLORREF fill = darkBackground ? kLabelBlue : RGB(255, 255, 255);
  const COLORREF ink = darkBackground ? RGB(255, 255, 255) : kLabelBlue;
  HBRUSH brush = CreateSolidBrush(fill);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  HBRUSH frame = CreateSolidBrush(ink);
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  SetTextColor(dc, ink);
  TextOutA(dc, r.left + 2, r.top + 2, text.c_str(), static_cast<int>(text.size()));
}
