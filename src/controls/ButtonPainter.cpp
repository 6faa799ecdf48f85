/*
 * Paints a button in layers, each drawn over the last: background, rim, border, face, and finally
 * the corner pixels. PaintButtonBody picks one face routine by look, and the faces build their
 * shading from horizontal lines and single pixels coloured by Ramp. PaintButtonCorners runs as a
 * separate later step and takes its pixels from a table indexed by look. Both calls need the same
 * size, look and base colour, or the corners will not join the body. No state is kept between
 * them.
 */
#include "controls/ButtonPainter.h"

#include <algorithm>

#include "controls/PaintKit.h"
#include "controls/XPColours.h"

namespace controls {
namespace {

constexpr COLORREF kBorder = RGB(0, 60, 116);
constexpr COLORREF kDisabledBorder = RGB(201, 199, 186);

// Gradient steps divide by (height - n); buttons below 11 pixels would divide
// by zero or less, so those divisors count as 1.
int Divisor(int value) { return std::max(1, value); }

// Multiplies before dividing so that small drops are not lost to integer division. With start 255,
// drop 15 and divisor 13, step 0 gives 255, step 6 gives 255 - 90 / 13 = 249 and step 13 gives
// 240. The result must stay within 0 to 255, since the cast would wrap it.
BYTE Ramp(int start, int drop, int step, int divisor) { return static_cast<BYTE>(start - drop * step / divisor); }

// The sides lie one pixel in from the edge, leaving the outermost pixels to the rim, and stop
// short at both ends so the corner table can round them off.
void BorderLines(HDC dc, int w, int h, COLORREF colour) {
  Line(dc, 3, 1, w - 3, 1, colour);
  Line(dc, 3, h - 2, w - 3, h - 2, colour);
  Line(dc, 1, 3, 1, h - 3, colour);
  Line(dc, w - 2, 3, w - 2, h - 3, colour);
}

void NormalFace(HDC dc, int w, int h) {
  Line(dc, 4, h - 3, w - 4, h - 3, RGB(214, 208, 197));
  Line(dc, 3, h - 4, w - 3, h - 4, RGB(226, 223, 214));
  Line(dc, 2, h - 5, w - 4, h - 5, RGB(236, 235, 230));
  // The gradient fills rows 2 to h - 6, just above the three bottom lines. For h = 21 the divisor
  // is 13 and k runs from 0 to 13, so the last row gets the full drop.
  const int d8 = Divisor(h - 8);
  for (int k = 0; k <= h - 8; ++k) {
    // The first two rows start further right to keep clear of the rounded top left corner.
    const int from = k == 0 ? 4 : (k == 1 ? 3 : 2);
    Line(dc, from, k + 2, w - 4, k + 2, RGB(Ramp(255, 15, k, d8), Ramp(255, 15, k, d8), Ramp(255, 21, k, d8)));
  }
  // Two darker columns shade the right side; they come after the rows so that they stay on top.
  for (int i = 0; i <= h - 8; ++i)
    Pixel(dc, w - 4, i + 3, RGB(Ramp(254, 21, i, d8), Ramp(254, 23, i, d8), Ramp(253, 29, i, d8)));
  const int d9 = Divisor(h - 9);
  for (int j = 0; j <= h - 9; ++j)
    Pixel(dc, w - 3, j + 4, RGB(Ramp(246, 19, j, d9), Ramp(244, 18, j, d9), Ramp(242, 26, j, d9)));
}

// The default and hot looks share this geometry and differ just in the colours of the ring around
// the face.
void LitFace(HDC dc, int w, int h, bool hot) {
  Line(dc, 3, 2, w - 3, 2, hot ? RGB(255, 240, 207) : RGB(206, 231, 255));
  Line(dc, 3, h - 3, w - 3, h - 3, hot ? RGB(229, 151, 0) : RGB(105, 130, 238));
  // Must come before the loop below, whose side strokes at r = h - 8 cover the ends of this line.
  Line(dc, 3, h - 5, w - 3, h - 5, RGB(236, 235, 230));
  const int d7 = Divisor(h - 7);
  for (int r = 0; r <= h - 7; ++r) {
    const COLORREF s = hot ? RGB(Ramp(253, 5, r, d7), Ramp(216, 38, r, d7), Ramp(137, 89, r, d7))
                           : RGB(Ramp(188, 51, r, d7), Ramp(212, 39, r, d7), Ramp(246, 18, r, d7));
    const int y = r + 3;
    // The first and last rows close the ring across the full width; the rows between paint its two
    // sides and leave the middle to the inner gradient.
    if (r == 0 || r == h - 7) {
      Line(dc, 2, y, w - 2, y, s);
    } else {
      Line(dc, 2, y, 4, y, s);
      Line(dc, w - 4, y, w - 2, y, s);
    }
  }
  const int d10 = Divisor(h - 10);
  for (int i = 0; i <= h - 10; ++i)
    Line(dc, 4, i + 4, w - 4, i + 4, RGB(Ramp(252, 12, i, d10), Ramp(252, 12, i, d10), Ramp(251, 17, i, d10)));
}

// Shading runs the other way from the normal face: the darkest lines are at the top and the
// lightest at the bottom, with rows 4 to h - 5 between them.
void PressedFace(HDC dc, int w, int h) {
  Line(dc, 3, h - 3, w - 3, h - 3, RGB(242, 241, 238));
  Line(dc, 3, h - 4, w - 3, h - 4, RGB(234, 233, 227));
  Line(dc, 4, 2, w - 4, 2, RGB(209, 204, 193));
  Line(dc, 3, 3, w - 3, 3, RGB(220, 216, 207));
  const int d9 = Divisor(h - 9);
  for (int i = 0; i <= h - 9; ++i) {
    Line(dc, 3, i + 4, w - 3, i + 4, RGB(Ramp(229, 5, i, d9), Ramp(228, 4, i, d9), Ramp(221, 6, i, d9)));
    Pixel(dc, 2, i + 4, RGB(Ramp(218, 4, i, d9), Ramp(216, 4, i, d9), Ramp(207, 6, i, d9)));
    Pixel(dc, w - 3, i + 4, RGB(Ramp(230, 4, i, d9), Ramp(230, 4, i, d9), Ramp(225, 7, i, d9)));
  }
}

// One corner pixel: x is `dx` from the left (or from the right edge w when
// fromRight), y likewise; colours by look, 0 where the look sets nothing.
struct CornerPixel {
  // Distances from the right or bottom are taken from w or h itself, so dx = 3 with fromRight on a
  // button 75 wide means x = 72.
  int dx;
  bool fromRight;
  int dy;
  bool fromBottom;
  // PaintButtonCorners casts the look to an index, so this order must match the enumerators of
  // ButtonLook.
  COLORREF colour[5];  // normal, default, hot, pressed, disabled
};

// RGB leaves the top byte zero, so this marker cannot equal a real colour, not even black.
constexpr COLORREF kNone = 0xFFFFFFFF;
constexpr COLORREF kEdgeA = RGB(121, 149, 167);
constexpr COLORREF kDisA = RGB(216, 213, 199);
constexpr COLORREF kDisB = RGB(216, 214, 202);
constexpr COLORREF kDisC = RGB(234, 233, 222);

// clang-format off
constexpr CornerPixel kCorners[] = {
  {1, false, 2, false, {kEdgeA, kEdgeA, kEdgeA, kEdgeA, kDisA}},
  {2, false, 1, false, {kEdgeA, kEdgeA, kEdgeA, kEdgeA, kDisA}},
  {2, false, 2, false, {RGB(85,125,162), RGB(39,77,133), RGB(141,158,161), RGB(70,109,142), kDisB}},
  {3, false, 2, false, {RGB(192,207,221), kNone, kNone, RGB(157,168,172), kDisC}},
  {2, false, 3, false, {RGB(191,206,220), kNone, kNone, RGB(160,171,177), kDisC}},
  {2, true, 2, false, {RGB(122,149,168), RGB(122,149,168), RGB(122,149,168), RGB(122,149,168), kDisA}},
  {3, true, 1, false, {RGB(102,135,159), RGB(102,135,159), RGB(102,135,159), RGB(102,135,159), kDisA}},
  {3, true, 2, false, {RGB(85,125,162), RGB(39,77,133), RGB(141,158,161), RGB(73,112,146), kDisB}},
  {4, true, 2, false, {RGB(213,223,232), kNone, kNone, RGB(177,183,183), kDisC}},
  {3, true, 3, false, {RGB(191,206,219), kNone, kNone, RGB(169,181,189), kDisC}},
  {2, true, 3, true, {RGB(106,139,162), RGB(106,139,162), RGB(106,139,162), RGB(106,139,162), kDisA}},
  {3, true, 3, true, {RGB(72,110,144), RGB(39,77,133), RGB(131,132,111), RGB(79,119,155), kDisB}},
  {3, true, 2, true, {RGB(108,140,163), RGB(108,140,163), RGB(108,140,163), RGB(108,140,163), kDisA}},
  {3, true, 4, true, {RGB(182,189,189), kNone, kNone, RGB(196,206,210), kDisC}},
  {4, true, 3, true, {RGB(177,183,182), kNone, kNone, RGB(202,211,218), kDisC}},
  {1, false, 3, true, {RGB(101,134,159), RGB(101,134,159), RGB(101,134,159), RGB(101,134,159), kDisA}},
  {2, false, 3, true, {RGB(74,113,147), RGB(39,77,133), RGB(132,134,113), RGB(77,117,152), kDisB}},
  {2, false, 2, true, {RGB(125,152,170), RGB(125,152,170), RGB(125,152,170), RGB(125,152,170), kDisA}},
  {2, false, 4, true, {RGB(191,199,202), kNone, kNone, RGB(188,197,199), kDisC}},
  {3, false, 3, true, {RGB(163,174,180), kNone, kNone, RGB(178,193,203), kDisC}},
};
// clang-format on

}  // namespace

void PaintButtonBody(HDC dc, int w, int h, ButtonLook look, COLORREF base) {
  Fill(dc, 0, 0, w, h, base);
  if (look == ButtonLook::kDisabled) {
    // A disabled button gets a flat face and no rim, so the gradient code below is skipped.
    Fill(dc, 2, 2, w - 1, h - 1, RGB(245, 244, 234));
    BorderLines(dc, w, h, kDisabledBorder);
    return;
  }
  const RimColours rim = DeriveRimColours(base);
  Line(dc, 1, 0, w - 2, 0, rim.shadow);
  Line(dc, 0, 1, 0, h - 2, rim.shadow);
  Line(dc, 2, h - 1, w - 1, h - 1, rim.highlight);
  Line(dc, w - 1, 2, w - 1, h - 1, rim.highlight);
  BorderLines(dc, w, h, kBorder);
  switch (look) {
    case ButtonLook::kNormal:
      NormalFace(dc, w, h);
      break;
    case ButtonLook::kDefault:
      LitFace(dc, w, h, false);
      break;
    case ButtonLook::kHot:
      LitFace(dc, w, h, true);
      break;
    case ButtonLook::kPressed:
      PressedFace(dc, w, h);
      break;
    case ButtonLook::kDisabled:
      break;
  }
}

void PaintButtonCorners(HDC dc, int w, int h, ButtonLook look, COLORREF base) {
  const int index = static_cast<int>(look);
  for (const CornerPixel& c : kCorners) {
    const COLORREF colour = c.colour[index];
    if (colour == kNone) continue;
    Pixel(dc, c.fromRight ? w - c.dx : c.dx, c.fromBottom ? h - c.dy : c.dy, colour);
  }
  // The disabled body has no rim for these end pixels to continue.
  if (look == ButtonLook::kDisabled) return;
  const RimColours rim = DeriveRimColours(base);
  Pixel(dc, 1, 1, rim.shadow);
  Pixel(dc, w - 2, h - 2, rim.highlight);
}

}  // namespace controls
