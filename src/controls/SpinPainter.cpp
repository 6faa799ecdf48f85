/*
 * Paints the drop button and the up-down pixel by pixel from the colour constants. Both functions
 * lay down the face and frame first and the glyph last, since every later step covers what is
 * under it. No state is kept: the look comes from the arguments.
 */
#include "controls/SpinPainter.h"

#include "controls/PaintKit.h"
#include "controls/XPColours.h"

namespace controls {
namespace {

// Both ends are inclusive, so x1 == x2 sets one pixel and x2 < x1 sets none.
void Run(HDC dc, int x1, int x2, int y, COLORREF colour) {
  for (int x = x1; x <= x2; ++x) Pixel(dc, x, y, colour);
}

// Rows of the up arrow from its tip; the down arrow mirrors them.
void ArrowRow(HDC dc, int cx, int y, int row) {
  switch (row) {
    case 0:
      Pixel(dc, cx, y, kGlyphColour);
      break;
    case 1:
      Run(dc, cx - 1, cx + 1, y, kGlyphColour);
      break;
    case 2:
      Run(dc, cx - 2, cx + 2, y, kGlyphColour);
      break;
    default:
      // The fourth row leaves the centre pixel open, which gives the arrow its notch.
      Run(dc, cx - 3, cx - 1, y, kGlyphColour);
      Run(dc, cx + 1, cx + 3, y, kGlyphColour);
      break;
  }
}

}  // namespace

void PaintComboDropButton(HDC dc, const RECT& button, int h, DropState state, COLORREF controlColour) {
  const int l = button.left, t = button.top - 2, r = button.right, b = button.bottom;
  const COLORREF face = state == DropState::kPressed ? kFacePressed : state == DropState::kHot ? kFaceHot : kFaceNormal;
  Fill(dc, l, t, r, b, face);
  Line(dc, l, t, l, b, kFrameColour);
  const POINT outer[3] = {{l - 1, 0}, {0, 0}, {0, h}};
  const POINT inner[3] = {{l - 1, 1}, {1, 1}, {1, h}};
  Polyline(dc, outer, 3, controlColour);
  Polyline(dc, inner, 3, controlColour);
  // The glyph reaches 4 pixels to each side of cx: a button from 100 to 117 gives cx = 108 and
  // columns 104 to 112.
  const int cx = l + (r - l - 1) / 2;
  const int cy = t + (b - t) / 2;
  Pixel(dc, cx - 3, cy - 2, kGlyphColour);
  Pixel(dc, cx + 3, cy - 2, kGlyphColour);
  Run(dc, cx - 4, cx - 2, cy - 1, kGlyphColour);
  Run(dc, cx + 2, cx + 4, cy - 1, kGlyphColour);
  Run(dc, cx - 3, cx - 1, cy, kGlyphColour);
  Run(dc, cx + 1, cx + 3, cy, kGlyphColour);
  Run(dc, cx - 2, cx + 2, cy + 1, kGlyphColour);
  Run(dc, cx - 1, cx + 1, cy + 2, kGlyphColour);
  Pixel(dc, cx, cy + 3, kGlyphColour);
}

void PaintUpDown(HDC dc, int w, int h, int state) {
  Fill(dc, 0, 0, w, h, kFaceNormal);
  const POINT edge[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {-1, h - 1}};
  Polyline(dc, edge, 4, kFrameColour);
  // Rounded up, so the halves meet for an odd height: h = 21 gives 11, the upper box going from 1
  // to 11 and the lower from 10 to 20.
  const int half = (h + 1) / 2;
  if (state == 3) Box(dc, 0, 1, w - 1, half, kEdgeHot, kFaceHot);
  if (state == 4) Box(dc, 0, h - half, w - 1, h - 1, kEdgeHot, kFaceHot);
  if (state == 1) Box(dc, 0, 1, w - 1, half, kEdgePressed, kFacePressed);
  if (state == 2) Box(dc, 0, h - half, w - 1, h - 1, kEdgePressed, kFacePressed);
  // The two tips mirror each other: h = 20 gives q = 5 and b = 14, so the up arrow takes rows 4 to
  // 7 and the down arrow rows 15 to 12.
  const int cx = (w - 1) / 2, q = h / 4, b = h - q - 1;
  for (int row = 0; row < 4; ++row) {
    ArrowRow(dc, cx, q - 1 + row, row);
    ArrowRow(dc, cx, b + 1 - row, row);
  }
}

}  // namespace controls
