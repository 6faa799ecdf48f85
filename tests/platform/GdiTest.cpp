/*
 * Draws with GDI calls on small in-memory surfaces and reads the pixels back, so what is expected
 * is stated as colours, counts and edges rather than as reference pictures. Canvas supplies a
 * white surface unless another colour is given, with helpers for the bounding box of changed
 * pixels, for colour counts and for snapshots. Dib is a pixel buffer the test itself owns, used to
 * check memory layout. Text tests measure first and then compare the ink with the measured extent,
 * because glyph shapes depend on the fonts present.
 */
#include "platform/painting/Gdi.h"

#include "GdiCanvas.h"
#include "platform/text/GbkCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

std::string Gbk(const char* utf8) { return platform::GBK(utf8); }

// A positive height asks for the cell height and a negative one for the em height. The face is
// converted to GBK because the A variant takes bytes. The structure starts zeroed and at most size
// - 1 bytes are copied, so the name stays terminated even when it is cut.
HFONT Font(int height, const char* utf8Face, int weight = FW_NORMAL) {
  LOGFONTA d{};
  d.lfHeight = height;
  d.lfWeight = weight;
  d.lfCharSet = GB2312_CHARSET;
  const std::string face = Gbk(utf8Face);
  std::strncpy(d.lfFaceName, face.c_str(), sizeof d.lfFaceName - 1);
  return CreateFontIndirectA(&d);
}

struct AreaCase {
  const char* name;
  void (*draw)(HDC);
  RECT covered;  // every pixel inside changed, none outside
};

TEST(Gdi, RectanglesLeaveRightAndBottomEdgeUntouched) {
  // Left and top are included, right and bottom are not: {2, 3, 8, 7} touches columns 2 to 7 and
  // rows 3 to 6. The loop compares the bounding box of the changed pixels, so FrameRect, which
  // leaves its middle alone, can share the expectation of FillRect.
  const AreaCase cases[] = {
      {"Rectangle", [](HDC dc) { Rectangle(dc, 2, 3, 8, 7); }, {2, 3, 8, 7}},
      {"Rectangle corners swapped", [](HDC dc) { Rectangle(dc, 8, 7, 2, 3); }, {2, 3, 8, 7}},
      {"FillRect",
       [](HDC dc) {
         RECT r{2, 3, 8, 7};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {2, 3, 8, 7}},
      {"FrameRect",
       [](HDC dc) {
         RECT r{2, 3, 8, 7};
         FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       {2, 3, 8, 7}},
      {"Rectangle without pen is a pixel smaller",
       [](HDC dc) {
         // Without an outline the last column and row go too, leaving columns 2 to 6 and rows 3 to
         // 5. The black brush is needed because a white fill would not show on the white canvas.
         HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
         HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Rectangle(dc, 2, 3, 8, 7);
         SelectObject(dc, oldPen);
         SelectObject(dc, oldBrush);
       },
       {2, 3, 7, 6}},
  };
  for (const AreaCase& c : cases) {
    Canvas canvas(12, 10);
    c.draw(canvas.dc());
    const RECT ink = canvas.Ink(kWhite);
    EXPECT_EQ(ink.left, c.covered.left) << c.name;
    EXPECT_EQ(ink.top, c.covered.top) << c.name;
    EXPECT_EQ(ink.right, c.covered.right) << c.name;
    EXPECT_EQ(ink.bottom, c.covered.bottom) << c.name;
  }
}

TEST(Gdi, RectangleOutlinesWithPenAndFillsWithBrush) {
  Canvas canvas(12, 10);
  Selected pen(canvas.dc(), CreatePen(PS_SOLID, 1, kRed));
  Selected brush(canvas.dc(), CreateSolidBrush(kBlue));
  Rectangle(canvas.dc(), 2, 3, 8, 7);
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 3), kRed);
  EXPECT_EQ(GetPixel(canvas.dc(), 7, 6), kRed);
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 4), kBlue);
  EXPECT_EQ(GetPixel(canvas.dc(), 6, 5), kBlue);
  // The shape is 6 wide and 4 high: two full rows of 6, plus 2 remaining pixels on each side, make
  // 16 outline pixels.
  EXPECT_EQ(canvas.Count(kRed), 2 * 6 + 2 * 2);
}

TEST(Gdi, LineToLeavesTheEndPoint) {
  // The segments run both ways along the axes and diagonals and include steep slopes, since which
  // end is left out depends on the drawing direction and not on the coordinates.
  const POINT ends[][2] = {{{1, 5}, {9, 5}}, {{9, 5}, {1, 5}}, {{4, 1}, {4, 9}}, {{1, 1}, {8, 8}},
                           {{8, 1}, {1, 8}}, {{2, 1}, {5, 9}}, {{9, 8}, {1, 2}}};
  for (const auto& e : ends) {
    Canvas canvas(12, 12);
    MoveToEx(canvas.dc(), e[0].x, e[0].y, nullptr);
    LineTo(canvas.dc(), e[1].x, e[1].y);
    // One pixel is drawn per step along the longer axis, with the end left out: (2,1) to (5,9)
    // moves 3 across and 8 down, so 8 pixels.
    const int length = std::max(std::abs(e[1].x - e[0].x), std::abs(e[1].y - e[0].y));
    EXPECT_EQ(GetPixel(canvas.dc(), e[0].x, e[0].y), RGB(0, 0, 0)) << e[0].x << "," << e[0].y;
    EXPECT_EQ(GetPixel(canvas.dc(), e[1].x, e[1].y), kWhite) << e[1].x << "," << e[1].y;
    EXPECT_EQ(canvas.Count(RGB(0, 0, 0)), length);
    POINT at;
    // MoveToEx hands back the previous position, which shows that LineTo moved it to the end point
    // although that pixel was not drawn.
    MoveToEx(canvas.dc(), 0, 0, &at);
    EXPECT_EQ(at.x, e[1].x);
    EXPECT_EQ(at.y, e[1].y);
  }
}

TEST(Gdi, XorDrawingTwiceRestoresEveryPixel) {
  // Each mode is its own inverse: XOR with the same pen twice cancels, its complement does too,
  // and R2_NOT flips the destination without using the pen colour.
  const int rops[] = {R2_XORPEN, R2_NOTXORPEN, R2_NOT};
  for (int rop : rops) {
    Canvas canvas(40, 30);
    canvas.FillPattern();
    const std::vector<COLORREF> before = canvas.Pixels();
    Selected pen(canvas.dc(), CreatePen(PS_SOLID, 1, RGB(0x5A, 0xC3, 0x11)));
    Selected brush(canvas.dc(), CreateSolidBrush(RGB(0x0F, 0xF0, 0x3C)));
    SetROP2(canvas.dc(), rop);
    // The points lie on the canvas corners and the lines cross one another, so edge pixels and
    // pixels hit several times in one pass are covered. Overlaps still cancel because the order of
    // XOR steps does not matter.
    const POINT zigzag[] = {{0, 0}, {39, 29}, {39, 0}, {0, 29}, {20, 5}};
    for (int pass = 0; pass < 2; ++pass) {
      MoveToEx(canvas.dc(), 3, 25, nullptr);
      LineTo(canvas.dc(), 37, 4);  // cross-hair style diagonal
      MoveToEx(canvas.dc(), 0, 12, nullptr);
      // The end point is excluded, so aiming at x 40 is what paints the last column, 39.
      LineTo(canvas.dc(), 40, 12);
      Polyline(canvas.dc(), zigzag, 5);
      Rectangle(canvas.dc(), 5, 5, 30, 20);
      Polygon(canvas.dc(), zigzag, 4);
      // Without this check, calls that draw nothing would also pass the final comparison.
      if (pass == 0) {
        EXPECT_NE(canvas.Pixels(), before) << rop;
      }
    }
    EXPECT_EQ(canvas.Pixels(), before) << "rop " << rop;
  }
}

TEST(Gdi, FocusRectAndSourceInvertAreUndoneBySecondCall) {
  Canvas canvas(20, 20);
  canvas.FillPattern();
  const std::vector<COLORREF> before = canvas.Pixels();
  Canvas stamp(8, 8, RGB(0x12, 0x34, 0x56));
  RECT focus{3, 3, 17, 15};
  // The focus rectangle and the 8 x 8 stamp overlap and alternate. Both combine with the
  // destination by XOR, so the second round undoes the first even though the calls are not undone
  // in reverse order.
  for (int pass = 0; pass < 2; ++pass) {
    DrawFocusRect(canvas.dc(), &focus);
    BitBlt(canvas.dc(), 6, 6, 8, 8, stamp.dc(), 0, 0, SRCINVERT);
  }
  EXPECT_EQ(canvas.Pixels(), before);
}

TEST(Gdi, DottedPenLeavesGapsOrFillsThemWithTheBackground) {
  for (int mode : {TRANSPARENT, OPAQUE}) {
    Canvas canvas(40, 3);
    Selected pen(canvas.dc(), CreatePen(PS_DOT, 1, kRed));
    SetBkMode(canvas.dc(), mode);
    SetBkColor(canvas.dc(), kBlue);
    MoveToEx(canvas.dc(), 0, 1, nullptr);
    LineTo(canvas.dc(), 40, 1);
    const int red = canvas.Count(kRed);
    // The bounds accept a range of dot patterns but reject a solid or nearly empty line. The line
    // crosses all 40 columns, so in OPAQUE mode whatever is not red must be blue, and in
    // TRANSPARENT mode no blue may appear.
    EXPECT_GT(red, 10);
    EXPECT_LT(red, 30);
    EXPECT_EQ(canvas.Count(kBlue), mode == OPAQUE ? 40 - red : 0);
  }
}

TEST(Gdi, DrawTextPlacesTextByItsFlags) {
  Canvas canvas(120, 40);
  Selected font(canvas.dc(), Font(-12, "Tahoma"));
  SetBkMode(canvas.dc(), TRANSPARENT);
  const std::string text = "Kalo 88";
  SIZE extent;
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), text.data(), static_cast<int>(text.size()), &extent));

  // DT_CALCRECT grows this empty rectangle from its left top corner to the size of the text.
  // Starting at (10, 5) instead of the origin shows that the size, not an absolute position,
  // matches the extent.
  RECT calc{10, 5, 10, 5};
  const int calcHeight = DrawTextA(canvas.dc(), text.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right - calc.left, extent.cx);
  EXPECT_EQ(calcHeight, extent.cy);
  EXPECT_EQ(canvas.Ink(kWhite).right, -1) << "calculating draws nothing";

  RECT box{0, 0, 120, 40};
  const int offset = DrawTextA(canvas.dc(), text.c_str(), -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  // With DT_VCENTER the return value is the distance from the top of the box to the bottom of the
  // text, not the text height. For a height of 14, top is 13 and the result 27.
  const int left = (120 - extent.cx) / 2, top = (40 - extent.cy) / 2;
  EXPECT_EQ(offset, top + extent.cy);
  const RECT ink = canvas.Ink(kWhite);
  // Glyphs rarely fill their cell, so the ink is only required to stay inside it.
  EXPECT_GE(ink.left, left);
  EXPECT_LE(ink.right, left + extent.cx);
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.bottom, top + extent.cy);
  // Centred: the margins either side of the ink differ by little more than the side bearings.
  EXPECT_LE(std::abs((ink.left - 0) - (120 - ink.right)), 3);
}

TEST(Gdi, DrawTextWrapsAndClipsToTheRectangle) {
  Canvas canvas(60, 60);
  Selected font(canvas.dc(), Font(-12, "Arial"));
  const std::string text = "one two three four five six";
  // The width of 60 is the wrapping limit and the zero height is replaced by the calculated one.
  RECT calc{0, 0, 60, 0};
  const int height = DrawTextA(canvas.dc(), text.c_str(), -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  SIZE line;
  GetTextExtentPoint32A(canvas.dc(), "x", 1, &line);
  EXPECT_GE(height, 3 * line.cy);
  EXPECT_LE(calc.right, 60);

  // This box is only 25 by 15, too small for the wrapped text, so without clipping the ink would
  // run past it.
  RECT clip{5, 5, 30, 20};
  DrawTextA(canvas.dc(), text.c_str(), -1, &clip, DT_WORDBREAK);
  const RECT ink = canvas.Ink(kWhite);
  EXPECT_GE(ink.left, 5);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.right, 30);
  EXPECT_LE(ink.bottom, 20);
}

TEST(Gdi, ChineseTextInSongtiPutsInkInsideItsExtent) {
  Canvas canvas(100, 30);
  Selected font(canvas.dc(), Font(-12, "宋体"));
  SetTextColor(canvas.dc(), kRed);
  SetBkMode(canvas.dc(), TRANSPARENT);
  // Each of the four characters takes two bytes in GBK. The text calls count bytes, hence 8 and
  // not 4.
  const std::string text = Gbk("卡洛星盘");
  ASSERT_EQ(text.size(), 8u);
  SIZE extent;
  GetTextExtentPoint32A(canvas.dc(), text.data(), 8, &extent);
  EXPECT_EQ(extent.cx, 4 * 12) << "full-width glyphs are one em wide";
  EXPECT_GE(extent.cy, 12);
  ASSERT_TRUE(TextOutA(canvas.dc(), 7, 5, text.data(), 8));
  const RECT ink = canvas.Ink(kWhite);
  EXPECT_GE(ink.left, 7);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.right, 7 + extent.cx);
  EXPECT_LE(ink.bottom, 5 + extent.cy);
  // Three glyphs of 12 pixels span at most 36, so wider ink must reach into the fourth.
  EXPECT_GT(ink.right - ink.left, 3 * 12) << "all four characters drew";
}

TEST(Gdi, DrawTextPrefixesAndEllipsis) {
  Canvas canvas(200, 20);
  Selected font(canvas.dc(), Font(-12, "Tahoma"));
  // Measures through DT_CALCRECT, so the result is the right edge of a rectangle that starts at 0,
  // and nothing is drawn on the canvas.
  auto width = [&](const char* text, UINT flags) {
    RECT r{0, 0, 0, 0};
    DrawTextA(canvas.dc(), text, -1, &r, flags | DT_SINGLELINE | DT_CALCRECT);
    return r.right;
  };
  // A single & marks the next letter and takes no width, while && stands for one visible &.
  // DT_NOPREFIX switches both meanings off, which gives the plain widths to compare with.
  EXPECT_EQ(width("&File", 0), width("File", DT_NOPREFIX));
  EXPECT_EQ(width("a&&b", 0), width("a&b", DT_NOPREFIX));
  EXPECT_GT(width("&File", DT_NOPREFIX), width("File", DT_NOPREFIX));

  RECT narrow{0, 0, 40, 20};
  // DT_NOCLIP is set so that clipping cannot hide an overrun: the ink stays within 40 only if the
  // text itself was shortened.
  DrawTextA(canvas.dc(), "a rather long caption", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LE(canvas.Ink(kWhite).right, 40) << "shortened to fit instead of running on";
}

TEST(Gdi, WidePensCoverTheirWidthAndUndoInXor) {
  Canvas canvas(30, 30);
  canvas.FillPattern();
  const std::vector<COLORREF> before = canvas.Pixels();
  Selected pen(canvas.dc(), CreatePen(PS_SOLID, 3, RGB(0x40, 0x80, 0xC0)));
  SetROP2(canvas.dc(), R2_XORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(canvas.dc(), 5, 15, nullptr);
    LineTo(canvas.dc(), 25, 15);
    if (pass == 0) {
      // A pen 3 wide is centred on y 15 and so covers rows 14 to 16. The snapshot is stored row by
      // row, 30 pixels each, so (15, 14) is at index 14 * 30 + 15 = 435.
      for (int y : {14, 15, 16}) EXPECT_NE(GetPixel(canvas.dc(), 15, y), before[y * 30 + 15]) << y;
      EXPECT_EQ(GetPixel(canvas.dc(), 15, 12), before[12 * 30 + 15]);
    }
  }
  EXPECT_EQ(canvas.Pixels(), before);
}

TEST(Gdi, OpaqueTextFillsItsCellAndAlignmentMovesIt) {
  Canvas canvas(80, 40);
  Selected font(canvas.dc(), Font(-11, "Tahoma"));
  SetBkColor(canvas.dc(), kBlue);
  SIZE extent;
  GetTextExtentPoint32A(canvas.dc(), "42", 2, &extent);
  // The given point becomes the right bottom corner of the text cell, itself excluded. The
  // background mode is left at its opaque default, so the whole cell is painted and the edges can
  // be compared exactly, unlike bare glyph ink.
  SetTextAlign(canvas.dc(), TA_RIGHT | TA_BOTTOM);
  TextOutA(canvas.dc(), 70, 35, "42", 2);
  const RECT ink = canvas.Ink(kWhite);
  EXPECT_EQ(ink.left, 70 - extent.cx);
  EXPECT_EQ(ink.right, 70);
  EXPECT_EQ(ink.top, 35 - extent.cy);
  EXPECT_EQ(ink.bottom, 35);
}

TEST(Gdi, FontHeightsFollowGdi) {
  Canvas canvas(10, 10);
  for (int height : {12, 16, 24}) {
    Selected font(canvas.dc(), Font(height, "Arial"));
    SIZE extent;
    GetTextExtentPoint32A(canvas.dc(), "Ag", 2, &extent);
    // One pixel of tolerance allows for fonts whose ascent and descent round differently.
    EXPECT_NEAR(extent.cy, height, 1) << "positive height is the cell";
  }
  Selected font(canvas.dc(), Font(-20, "宋体", FW_BOLD));
  SIZE extent;
  const std::string one = Gbk("中");
  GetTextExtentPoint32A(canvas.dc(), one.data(), 2, &extent);
  EXPECT_EQ(extent.cx, 20) << "negative height is the em";
}

// A 24-bit bottom-up buffer the caller owns, as an off-screen bitmap holder has.
struct Dib {
  int width, height, stride;
  std::vector<unsigned char> bits;
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (120 + 31) / 32
  // * 4 = 16. The bits are sized from the stride member, which must therefore stay declared before
  // them.
  Dib(int w, int h) : width(w), height(h), stride((w * 24 + 31) / 32 * 4), bits(static_cast<size_t>(stride) * h, 0) {}
  COLORREF At(int x, int y) const {
    // Row 0 is the top of the picture but the last in memory, and each pixel is stored blue,
    // green, red. In a 5 x 4 buffer, (1, 0) starts at 3 * 16 + 3 = 51.
    const unsigned char* p = &bits[static_cast<size_t>(height - 1 - y) * stride + 3 * x];
    return RGB(p[2], p[1], p[0]);
  }
};

TEST(Gdi, ExternalBottomUpBitsAreATargetAndASource) {
  Dib dib(5, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap draws straight into the buffer, as the checks below rely on, so the vector must be
  // neither resized nor destroyed while the bitmap is in use.
  HBITMAP over = CreateBitmapOverBits(dib.bits.data(), dib.width, dib.height, dib.stride);
  ASSERT_NE(over, nullptr);
  HGDIOBJ old = SelectObject(dc, over);
  SetPixel(dc, 1, 0, RGB(1, 2, 3));
  RECT r{0, 3, 5, 4};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &r, red);
  EXPECT_EQ(dib.At(1, 0), RGB(1, 2, 3));
  EXPECT_EQ(dib.bits[static_cast<size_t>(3) * dib.stride + 3], 3) << "top row is stored last, blue first";
  EXPECT_EQ(dib.bits[0], 0);
  EXPECT_EQ(dib.bits[2], 255) << "bottom row is stored first";

  Canvas copy(5, 4);
  BitBlt(copy.dc(), 0, 0, 5, 4, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(copy.dc(), 1, 0), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(copy.dc(), 4, 3), kRed);

  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(over);
  DeleteDC(dc);
}

TEST(Gdi, TextOnBottomUpBitsMatchesTextOnAnImage) {
  Dib dib(60, 20);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP over = CreateBitmapOverBits(dib.bits.data(), dib.width, dib.height, dib.stride);
  HGDIOBJ old = SelectObject(dc, over);
  // Black matches the zeroed buffer, so both targets start equal and any difference comes from the
  // text drawing.
  Canvas image(60, 20, RGB(0, 0, 0));
  const std::string text = Gbk("涨跌 7%");
  for (HDC target : {dc, image.dc()}) {
    HFONT font = Font(-14, "宋体");
    HGDIOBJ oldFont = SelectObject(target, font);
    SetBkMode(target, TRANSPARENT);
    SetTextColor(target, kWhite);
    TextOutA(target, 2, 3, text.data(), static_cast<int>(text.size()));
    SelectObject(target, oldFont);
    DeleteObject(font);
  }
  int differing = 0, inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      differing += dib.At(x, y) != GetPixel(image.dc(), x, y);
      inked += dib.At(x, y) != 0;
    }
  // Two blank pictures would also be equal, so some ink is required first.
  EXPECT_GT(inked, 20);
  EXPECT_EQ(differing, 0);
  SelectObject(dc, old);
  DeleteObject(over);
  DeleteDC(dc);
}

TEST(Gdi, BlitsWithTransparencyBlendingAndOverlap) {
  Canvas icon(4, 4, RGB(255, 0, 255));
  SetPixel(icon.dc(), 1, 1, kRed);
  Canvas canvas(10, 10);
  // Magenta is the colour left out. The 4 x 4 icon is doubled, so its red pixel at (1, 1) covers
  // (4, 4) to (5, 5) on the canvas.
  ASSERT_TRUE(TransparentBlt(canvas.dc(), 2, 2, 8, 8, icon.dc(), 0, 0, 4, 4, RGB(255, 0, 255)));
  EXPECT_EQ(canvas.Count(kRed), 4) << "one source pixel stretched 2x2";
  EXPECT_EQ(canvas.Count(RGB(255, 0, 255)), 0);

  Canvas grey(2, 2, RGB(0, 0, 0));
  // A constant alpha of 128 keeps 127 of 255 parts of the destination: white under black becomes
  // 127.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(canvas.dc(), 0, 0, 2, 2, grey.dc(), 0, 0, 2, 2, half));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(127, 127, 127));
  EXPECT_FALSE(AlphaBlend(canvas.dc(), 0, 0, 2, 2, grey.dc(), 1, 1, 2, 2, half)) << "source outside its bitmap";

  // Scrolling within one bitmap reads the pixels as they were before.
  Canvas strip(6, 1);
  // Each pixel holds its own index, so copying left to right in place without care would spread
  // pixel 0 along the strip.
  for (int x = 0; x < 6; ++x) SetPixel(strip.dc(), x, 0, RGB(x, 0, 0));
  BitBlt(strip.dc(), 1, 0, 5, 1, strip.dc(), 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(GetPixel(strip.dc(), x, 0), RGB(x - 1, 0, 0));
  // And rows moved up or down over themselves (a list scrolled by rows).
  for (const int by : {2, -2}) {
    SCOPED_TRACE(by);
    Canvas rows(3, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 3; ++x) SetPixel(rows.dc(), x, y, RGB(x, y, 0));
    // Moving down reads rows 0 to 5 and writes 2 to 7; moving up reads 2 to 7 and writes 0 to 5.
    // The blit also shifts one column right, so both directions overlap themselves.
    const int from = by > 0 ? 0 : 2;
    BitBlt(rows.dc(), 1, from + by, 2, 6, rows.dc(), 0, from, SRCCOPY);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(GetPixel(rows.dc(), x + 1, from + by + y), RGB(x, from + y, 0)) << x << "," << y;
    EXPECT_EQ(GetPixel(rows.dc(), 0, 4), RGB(0, 4, 0)) << "the column left of the move";
  }
}

TEST(Gdi, VerticalGradientRunsFromTopColourToBottomColour) {
  Canvas canvas(4, 11);
  // Colour channels have 16 bits with the value in the high byte, so 0xFF00 is full strength. The
  // second vertex is the excluded corner: rows 0 to 9 are painted and row 10 of the canvas stays
  // white.
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0xFF00, 0}, {4, 10, 0xFF00, 0, 0, 0}};
  GRADIENT_RECT mesh{0, 1};
  // Fetched by name, as the menu painter does.
  using GradientFillProc = BOOL (*)(HDC, const TRIVERTEX*, DWORD, const void*, DWORD, DWORD);
  auto fill = reinterpret_cast<GradientFillProc>(platform::BuiltInImagingProc("GradientFill"));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(platform::BuiltInImagingProc("Nothing"), nullptr);
  ASSERT_TRUE(fill(canvas.dc(), v, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), kBlue);
  // Row 5 is halfway, where both channels would be 127.5. The rising red is expected as 127 and
  // the falling blue as 128, which together still make 255.
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 5), RGB(127, 0, 128));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 10), kWhite) << "bottom edge excluded";
}

TEST(Gdi, SelectedAndStockObjectsCannotBeDeleted) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ oldPen = SelectObject(a, pen);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
  HBITMAP bitmap = CreateCompatibleBitmap(a, 3, 3);
  HGDIOBJ oldBitmap = SelectObject(a, bitmap);
  EXPECT_EQ(SelectObject(b, bitmap), nullptr) << "a bitmap sits in one DC at a time";
  // The selected bitmap is 3 x 3, so this point lies outside it.
  EXPECT_EQ(GetPixel(a, 5, 5), CLR_INVALID);
  // Putting the old objects back releases the pen and the bitmap; the same DeleteObject call that
  // was refused for the pen above now succeeds.
  SelectObject(a, oldPen);
  SelectObject(a, oldBitmap);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(bitmap));
  DeleteDC(a);
  DeleteDC(b);
}

TEST(Gdi, LoadsBmpFiles) {
  // 2x2, 24 bits, bottom-up: bottom row blue, red; top row white, black.
  const unsigned char file[] = {'B', 'M', 70,  0, 0, 0,   0, 0, 0, 0, 54, 0, 0, 0,                     // file header
                                40,  0,   0,   0, 2, 0,   0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
                                16,  0,   0,   0, 0, 0,   0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  //
                                255, 0,   0,   0, 0, 255, 0, 0,   // bottom row + padding
                                255, 255, 255, 0, 0, 0,   0, 0};  // top row + padding
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "kalo_gdi_test.bmp";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
  // The system names files Windows-style, in any letter case.
  const std::string windowsStyle = path.parent_path().string() + "\\KALO_GDI_TEST.BMP";
  HBITMAP bitmap = LoadBitmapFile(windowsStyle.c_str());
  // Removed before the assertion, so that a failed load does not leave the file behind.
  std::filesystem::remove(path);
  ASSERT_NE(bitmap, nullptr);
  SIZE size;
  ASSERT_TRUE(GetBitmapSize(bitmap, &size));
  EXPECT_EQ(size.cx, 2);
  EXPECT_EQ(size.cy, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The row stored last is the top one. Each row has 6 colour bytes padded to 8, so the 54 header
  // bytes and two rows give the 70 bytes named in the header.
  EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 1), kBlue);
  EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(LoadBitmapFile("/nonexistent/none.bmp"), nullptr);
}

}  // namespace
