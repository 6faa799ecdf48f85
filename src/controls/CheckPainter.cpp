/*
 * Paints check box and radio marks pixel by pixel at a fixed 13 x 13 size, centred vertically in
 * the control. Face colours come from 21-step tables indexed by the diagonal distance from the top
 * left, which gives both shapes the same slanting light. The check box is computed directly, while
 * the radio disc is built once per look into a cached picture and copied over a smooth outline.
 * The check mark and dot are separate calls that must follow the matching mark, or its face would
 * cover them.
 */
#include "controls/CheckPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "controls/PaintKit.h"
#include "controls/XPColours.h"

namespace controls {
namespace {

// clang-format off
constexpr COLORREF kNormalFace[21] = {
  RGB(220,220,215), RGB(220,220,215), RGB(220,220,215), RGB(222,222,217), RGB(224,224,219), RGB(226,226,222),
  RGB(229,229,226), RGB(232,232,229), RGB(236,236,233), RGB(239,239,236), RGB(241,241,239), RGB(243,243,241),
  RGB(245,245,244), RGB(247,247,246), RGB(249,249,248), RGB(251,251,250), RGB(253,253,252), RGB(254,254,254),
  RGB(255,255,255), RGB(255,255,255), RGB(255,255,255)};
constexpr COLORREF kHotRing[21] = {
  RGB(255,240,207), RGB(255,237,198), RGB(255,233,186), RGB(254,228,172), RGB(254,223,156), RGB(253,217,140),
  RGB(253,214,132), RGB(252,211,124), RGB(252,208,116), RGB(251,204,107), RGB(251,200,99), RGB(250,197,90),
  RGB(250,194,84), RGB(250,192,78), RGB(249,189,72), RGB(249,187,67), RGB(249,185,62), RGB(249,183,58),
  RGB(248,182,54), RGB(248,180,51), RGB(248,179,48)};
constexpr COLORREF kPressedFace[21] = {
  RGB(176,176,167), RGB(176,176,167), RGB(176,176,167), RGB(179,179,170), RGB(183,183,173), RGB(188,187,177),
  RGB(193,193,182), RGB(199,198,187), RGB(205,204,192), RGB(210,209,197), RGB(215,213,200), RGB(219,218,204),
  RGB(223,221,207), RGB(227,225,211), RGB(230,229,214), RGB(234,232,217), RGB(237,235,219), RGB(239,237,221),
  RGB(241,239,223), RGB(241,239,223), RGB(241,239,223)};
// clang-format on

constexpr COLORREF kHotInner = RGB(231, 231, 227);
constexpr COLORREF kRadioCentre = RGB(241, 239, 223);

// Check mark pixels: row dy below y0 and the x positions set on it.
struct MarkRow {
  // Just the first count entries of x are used. They are device positions, already including the
  // mark's offset of 1, while dy is relative to the mark's top.
  int dy;
  int count;
  int x[5];
};
constexpr MarkRow kCheck[] = {
    {3, 1, {10}},      {4, 2, {9, 10}}, {5, 4, {4, 8, 9, 10}}, {6, 5, {4, 5, 7, 8, 9}}, {7, 5, {4, 5, 6, 7, 8}},
    {8, 3, {5, 6, 7}}, {9, 1, {6}}};

// Painted columns of the radio picture per row (first, last); -1: none.
constexpr int kRadioSpan[13][2] = {{-1, -1}, {5, 7},  {3, 9},  {2, 10}, {2, 10}, {1, 11}, {1, 11},
                                   {1, 11},  {2, 10}, {2, 10}, {3, 9},  {5, 7},  {-1, -1}};

constexpr COLORREF kDotNone = 0xFFFFFFFF;
// clang-format off
constexpr COLORREF kDot[2][5][5] = {
  {{kDotNone, RGB(169,220,166), RGB(77,191,74), RGB(160,210,158), kDotNone},
   {RGB(169,220,166), RGB(85,213,81), RGB(66,195,63), RGB(42,168,39), RGB(154,204,152)},
   {RGB(77,191,74), RGB(67,195,63), RGB(56,185,53), RGB(34,162,32), RGB(36,150,36)},
   {RGB(160,210,158), RGB(41,168,38), RGB(33,161,33), RGB(19,146,16), RGB(152,201,151)},
   {kDotNone, RGB(154,204,152), RGB(38,150,35), RGB(152,200,151), kDotNone}},
  {{kDotNone, RGB(208,206,193), RGB(194,193,183), RGB(208,206,193), kDotNone},
   {RGB(208,206,193), RGB(192,191,181), RGB(192,191,181), RGB(192,191,181), RGB(208,206,193)},
   {RGB(194,193,183), RGB(192,191,181), RGB(192,191,181), RGB(192,191,181), RGB(194,193,183)},
   {RGB(208,206,193), RGB(192,191,181), RGB(192,191,181), RGB(192,191,181), RGB(208,206,193)},
   {kDotNone, RGB(208,206,193), RGB(194,193,183), RGB(208,206,193), kDotNone}}};
// clang-format on

COLORREF Mix(COLORREF a, COLORREF b) {
  // The channels are added as int, so 241 + 255 = 496 halves to 248 and does not wrap at 255.
  return RGB(static_cast<BYTE>((RedOf(a) + RedOf(b)) / 2), static_cast<BYTE>((GreenOf(a) + GreenOf(b)) / 2),
             static_cast<BYTE>((BlueOf(a) + BlueOf(b)) / 2));
}

// A row or column outside the picture counts as unpainted, which lets RadioDepth probe past the
// edges without reading outside the table.
bool RadioCellPainted(int row, int col) {
  return row >= 0 && row < 13 && kRadioSpan[row][0] >= 0 && col >= kRadioSpan[row][0] && col <= kRadioSpan[row][1];
}

// How far a cell lies inside the disc: 1 for a cell on the picture's edge
// (an unpainted neighbour), growing by one per ring.
int RadioDepth(int row, int col) {
  int depth = 0;
  // Ring n tests the diamond of cells within n - 1 steps. Cell (6, 1) passes ring 1, which is the
  // cell itself, but ring 2 meets the unpainted (6, 0), so its depth is 1. The centre (6, 6)
  // passes all six rings.
  for (int ring = 1; ring <= 6; ++ring) {
    bool inside = true;
    for (int dr = -ring + 1; dr <= ring - 1 && inside; ++dr)
      for (int dc = -ring + 1; dc <= ring - 1 && inside; ++dc)
        if (std::abs(dr) + std::abs(dc) <= ring - 1 && !RadioCellPainted(row + dr, col + dc)) inside = false;
    if (!inside) break;
    depth = ring;
  }
  return depth;
}

using RadioPicture = std::array<COLORREF, 13 * 13>;  // 0: leave the pixel

// The picture of a look: the face of the look inside, a blend of outline
// and face on the outermost cells; the hot look's ring shades into the centre.
RadioPicture BuildRadioPicture(MarkLook look) {
  // Cells start at 0, which PaintRadioMark skips, so a face colour of pure black could not be
  // shown.
  RadioPicture picture{};
  for (int row = 0; row < 13; ++row) {
    for (int col = 0; col < 13; ++col) {
      if (!RadioCellPainted(row, col)) continue;
      // Painted cells begin at index 1, hence the offsets; the centre (6, 6) gets 5 + 5 = 10, the
      // middle of the colour table.
      const int d = std::clamp((col - 1) + (row - 1), 0, 20);
      const int depth = RadioDepth(row, col);
      COLORREF face = MarkFace(look, d);
      if (look == MarkLook::kHot) {
        // Depths 1 and 2 keep the ring colour, depth 3 is the halfway blend and anything deeper is
        // the flat centre.
        if (depth == 3) face = Mix(face, kRadioCentre);
        if (depth >= 4) face = kRadioCentre;
      }
      picture[row * 13 + col] = depth <= 1 ? Mix(kMarkBorder, face) : face;
    }
  }
  return picture;
}

const RadioPicture& RadioPictureOf(MarkLook look) {
  // Built on the first call and kept for the life of the program. The order must match MarkLook,
  // and there is no entry for kDisabled, so callers have to handle that look before asking for a
  // picture.
  static const RadioPicture pictures[3] = {BuildRadioPicture(MarkLook::kNormal), BuildRadioPicture(MarkLook::kHot),
                                           BuildRadioPicture(MarkLook::kPressed)};
  return pictures[static_cast<int>(look)];
}

}  // namespace

// The shift rounds down for negative values too: height 20 gives 7 >> 1 = 3, and height 10 gives
// -3 >> 1 = -2, where a division would give -1.
int MarkTop(int controlHeight) { return (controlHeight - 13) >> 1; }

COLORREF MarkFace(MarkLook look, int d) {
  d = std::clamp(d, 0, 20);
  switch (look) {
    case MarkLook::kHot:
      return kHotRing[d];
    case MarkLook::kPressed:
      return kPressedFace[d];
    default:
      return kNormalFace[d];
  }
}

void PaintCheckBoxMark(HDC dc, int controlHeight, MarkLook look) {
  const int y0 = MarkTop(controlHeight);
  if (look == MarkLook::kDisabled) {
    // Just the frame is drawn; the inside keeps whatever was painted there before.
    Frame(dc, 1, y0, 14, y0 + 13, kDisabledMark);
    return;
  }
  Frame(dc, 1, y0, 14, y0 + 13, kMarkBorder);
  for (int y = 1; y <= 11; ++y) {
    for (int x = 1; x <= 11; ++x) {
      COLORREF c = MarkFace(look, (x - 1) + (y - 1));
      // The hot look keeps its gradient on a band two cells wide and fills the 7 x 7 middle with
      // one flat colour.
      if (look == MarkLook::kHot && x >= 3 && x <= 9 && y >= 3 && y <= 9) c = kHotInner;
      Pixel(dc, 1 + x, y0 + y, c);
    }
  }
}

void PaintCheckMark(HDC dc, int controlHeight, bool enabled) {
  const int y0 = MarkTop(controlHeight);
  const COLORREF colour = enabled ? kCheckMark : kDisabledMark;
  for (const MarkRow& row : kCheck)
    for (int i = 0; i < row.count; ++i) Pixel(dc, row.x[i], y0 + row.dy, colour);
}

void PaintRadioMark(HDC dc, int controlHeight, MarkLook look) {
  const int y0 = MarkTop(controlHeight);
  // The centre x = 7 is picture column 6 plus the offset of 1. The outline goes first because the
  // picture then overwrites the blended pixels that fall inside the disc.
  DrawRadioOutline(dc, 7, y0 + 6, 6, look == MarkLook::kDisabled ? kDisabledMark : kMarkBorder);
  if (look == MarkLook::kDisabled) return;
  const RadioPicture& picture = RadioPictureOf(look);
  for (int row = 0; row < 13; ++row)
    for (int col = 0; col < 13; ++col)
      if (const COLORREF c = picture[row * 13 + col]; c != 0) Pixel(dc, 1 + col, y0 + row, c);
}

void PaintRadioDot(HDC dc, int controlHeight, bool enabled) {
  // For height 20 the dot starts at 7, four rows below the mark's top of 3, so its five rows sit
  // in the middle of the thirteen.
  const int top = (controlHeight - 5) / 2;
  const auto& dot = kDot[enabled ? 0 : 1];
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 5; ++col)
      if (dot[row][col] != kDotNone) Pixel(dc, 5 + col, top + row, dot[row][col]);
}

void DrawRadioOutline(HDC dc, int cx, int cy, int r, COLORREF colour) {
  // Adding 0.5 before floor rounds to the nearest pixel. For r = 6 this gives e = 5 and g = 3, so
  // the first quarter runs through offsets (6, 0), (5, -3), (3, -5) and (0, -6).
  const int e = static_cast<int>(std::floor(0.75 * r + 0.5));
  const int g = static_cast<int>(std::floor(0.433 * r + 0.5));
  const POINT p[12] = {{cx + r, cy},     {cx + e, cy - g}, {cx + g, cy - e}, {cx, cy - r},
                       {cx - g, cy - e}, {cx - e, cy - g}, {cx - r, cy},     {cx - e, cy + g},
                       {cx - g, cy + e}, {cx, cy + r},     {cx + g, cy + e}, {cx + e, cy + g}};
  for (int i = 0; i < 12; ++i) {
    const POINT& a = p[i];
    // The modulo joins the last point back to the first and closes the outline.
    const POINT& b = p[(i + 1) % 12];
    DrawSmoothLine(dc, a.x, a.y, b.x, b.y, colour);
  }
}

}  // namespace controls
