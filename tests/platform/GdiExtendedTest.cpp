// Pixel tests of the further drawing services: clipping, stretching,
// monochrome masks, per-pixel alpha, bits read back, flood fill, geometric
// pens, icons, rotated text and the queries.
#include "platform/painting/GdiExtended.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QImage>

#include "GdiCanvas.h"
#include "TempFolder.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// COLORREF keeps red in the lowest byte: kRed is 0x0000FF and kBlue is 0xFF0000, the reverse of
// the usual RRGGBB notation.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

RECT Box(const Canvas& c, COLORREF background) { return c.Ink(background); }
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Runs each drawing call under the same clip and then measures where ink landed. The calls reach
// beyond the clip on purpose, so a call that ignored it would show up in the bounding box.
TEST(GdiClip, EveryKindOfDrawingStaysInsideTheClipRectangle) {
  struct Row {
    const char* name;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*draw)(HDC);
  };
  const Row rows[] = {
      {"FillRect",
       [](HDC dc) {
         RECT all{0, 0, 40, 30};
         HBRUSH b = CreateSolidBrush(kRed);
         FillRect(dc, &all, b);
         DeleteObject(b);
       }},
      {"LineTo",
       [](HDC dc) {
         MoveToEx(dc, 0, 15, nullptr);
         LineTo(dc, 40, 15);
       }},
      {"wide pen",
       [](HDC dc) {
         HPEN p = CreatePen(PS_SOLID, 9, kRed);
         HGDIOBJ old = SelectObject(dc, p);
         MoveToEx(dc, 0, 15, nullptr);
         LineTo(dc, 40, 15);
         // A pen must be selected out of the DC before it is deleted.
         SelectObject(dc, old);
         DeleteObject(p);
       }},
      {"TextOut", [](HDC dc) { TextOutA(dc, 0, 8, "WWWWWWWW", 8); }},
      {"BitBlt", [](HDC dc) { BitBlt(dc, 0, 0, 40, 30, nullptr, 0, 0, BLACKNESS); }},
      {"SetPixel",
       [](HDC dc) {
         for (int x = 0; x < 40; ++x) SetPixel(dc, x, 15, kRed);
       }},
  };
  for (const Row& row : rows) {
    Canvas c(40, 30);
    HRGN region = CreateRectRgn(10, 5, 30, 25);
    EXPECT_EQ(SelectClipRgn(c.dc(), region), SIMPLEREGION);
    DeleteObject(region);                                              // the DC keeps its own copy
    // The new rectangle reaches down to 40, but an intersection can only shrink the clip, so the
    // bottom stays at 25.
    EXPECT_EQ(IntersectClipRect(c.dc(), 0, 0, 20, 40), SIMPLEREGION);  // now 10..20 x 5..25
    RECT box{};
    GetClipBox(c.dc(), &box);
    EXPECT_TRUE(SameRect(box, RECT{10, 5, 20, 25})) << row.name;
    row.draw(c.dc());
    EXPECT_EQ(GetPixel(c.dc(), 2, 15), CLR_INVALID) << "outside the clip cannot be read";
    // The clip has to go before measuring: GetPixel gives CLR_INVALID outside it, and Ink would
    // count those pixels as drawn.
    SelectClipRgn(c.dc(), nullptr);
    const RECT ink = Box(c, kWhite);
    EXPECT_GE(ink.left, 10) << row.name;
    EXPECT_GE(ink.top, 5) << row.name;
    EXPECT_LE(ink.right, 20) << row.name;
    EXPECT_LE(ink.bottom, 25) << row.name;
    // On an untouched canvas Ink returns left 40, top 30, right -1 and bottom -1, which passes the
    // four bounds above; this check catches that case.
    EXPECT_GT(ink.right, ink.left) << row.name << " drew nothing";
  }
}

TEST(GdiStretch, StretchesByNearestPixelAndMirrors) {
  // The pixel at (1, 1) is never set and keeps the canvas's white.
  Canvas src(2, 2);
  SetPixel(src.dc(), 0, 0, kRed);
  SetPixel(src.dc(), 1, 0, kBlue);
  SetPixel(src.dc(), 0, 1, kBlack);
  Canvas dst(8, 4);
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 8, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  // Each source pixel covers a block 4 wide and 2 high, so the colour changes between x = 3 and x
  // = 4, and between y = 1 and y = 2.
  EXPECT_EQ(GetPixel(dst.dc(), 3, 1), kRed);
  EXPECT_EQ(GetPixel(dst.dc(), 4, 1), kBlue);
  EXPECT_EQ(GetPixel(dst.dc(), 0, 2), kBlack);
  EXPECT_EQ(GetPixel(dst.dc(), 7, 3), kWhite);
  // A negative destination width mirrors left and right.
  ASSERT_TRUE(StretchBlt(dst.dc(), 7, 0, -8, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  // Starting at x = 7 with width -8, the picture runs leftwards over columns 7 to 0, so the left
  // source column ends up on the right.
  EXPECT_EQ(GetPixel(dst.dc(), 7, 0), kRed);
  EXPECT_EQ(GetPixel(dst.dc(), 0, 0), kBlue);
  // Shrinking with a raster operation: inverting twice restores.
  Canvas pattern(6, 6);
  pattern.FillPattern();
  const auto before = pattern.Pixels();
  // SRCINVERT is XOR. Each source pixel covers the same 3x3 block both times, so the second pass
  // cancels the first.
  StretchBlt(pattern.dc(), 0, 0, 6, 6, src.dc(), 0, 0, 2, 2, SRCINVERT);
  StretchBlt(pattern.dc(), 0, 0, 6, 6, src.dc(), 0, 0, 2, 2, SRCINVERT);
  EXPECT_EQ(pattern.Pixels(), before);
  // A destination of zero width is refused.
  EXPECT_FALSE(StretchBlt(dst.dc(), 0, 0, 0, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
}

TEST(GdiMonochrome, MasksTakeTheDestinationColoursAndColourTurnsIntoAMask) {
  // Rows padded to 16 bits: 0b1010 0000 -> white, black, white, black.
  const unsigned char bits[] = {0xA0, 0x00, 0x50, 0x00};
  // Four one-bit pixels fit in the first byte of a row, and the second byte is padding. The next
  // row, 0x50, is 0101: black, white, black, white.
  HBITMAP mask = CreateBitmap(4, 2, 1, 1, bits);
  ASSERT_NE(mask, nullptr);
  BITMAP info{};
  // GetObjectA returns the number of bytes it wrote, hence the comparison with the structure's
  // size.
  ASSERT_EQ(GetObjectA(mask, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDc, mask);
  Canvas dst(4, 2);
  SetTextColor(dst.dc(), kRed);  // black bits
  SetBkColor(dst.dc(), kBlue);   // white bits
  BitBlt(dst.dc(), 0, 0, 4, 2, maskDc, 0, 0, SRCCOPY);
  // Row 1010 becomes blue, red, blue, red, and row 0101 the reverse.
  EXPECT_EQ(dst.Pixels(), (std::vector<COLORREF>{kBlue, kRed, kBlue, kRed, kRed, kBlue, kRed, kBlue}));

  // Colour into monochrome: the source's background colour becomes white.
  Canvas colour(4, 2, kRed);
  SetPixel(colour.dc(), 1, 1, kBlue);
  // The background colour of the source DC decides here, so it is set on colour and not on maskDc.
  SetBkColor(colour.dc(), kRed);
  BitBlt(maskDc, 0, 0, 4, 2, colour.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(maskDc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(maskDc, 1, 1), kBlack);
  // Taking the mask out of the DC comes first, since a bitmap still selected should not be
  // deleted.
  SelectObject(maskDc, old);
  DeleteObject(mask);
  DeleteDC(maskDc);
  EXPECT_EQ(CreateBitmap(4, 2, 1, 8, bits), nullptr);
}

// Builds a square 32-bit bitmap filled with one premultiplied colour. The caller owns the bitmap
// and deletes it; the pointer stored in bitsOut refers to the bitmap's own pixels and is valid
// only as long as it exists.
HBITMAP AlphaSquare(int size, BYTE alpha, COLORREF colour, void** bitsOut = nullptr) {
  BITMAPINFO bi{};
  // The negative height asks for rows from the top down. The remaining header fields may stay zero
  // for uncompressed BI_RGB data.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<std::uint8_t*>(bits);
  for (int i = 0; i < size * size; ++i, p += 4) {  // premultiplied
    // Bytes lie in the order blue, green, red, alpha, while COLORREF has blue in bits 16 to 23.
    // Red at alpha 128 is stored as 0, 0, 255 * 128 / 255 = 128, 128.
    p[0] = static_cast<std::uint8_t>(((colour >> 16) & 0xFF) * alpha / 255);
    p[1] = static_cast<std::uint8_t>(((colour >> 8) & 0xFF) * alpha / 255);
    p[2] = static_cast<std::uint8_t>((colour & 0xFF) * alpha / 255);
    p[3] = alpha;
  }
  if (bitsOut) *bitsOut = bits;
  return bitmap;
}

TEST(GdiAlpha, PerPixelAlphaBlendsPremultipliedSources) {
  struct Row {
    BYTE pixelAlpha;
    BYTE constant;
    COLORREF expected;  // red over white
  };
  // Half-transparent red over white: red is 128 + 255 * 127 / 255 = 255, and green and blue are 0
  // + 127. A constant of 128 scales an opaque source to the same values, so the last two rows
  // agree.
  const Row rows[] = {
      {255, 255, kRed},
      {0, 255, kWhite},
      {128, 255, RGB(255, 127, 127)},
      {255, 128, RGB(255, 127, 127)},
  };
  for (const Row& row : rows) {
    HBITMAP picture = AlphaSquare(4, row.pixelAlpha, kRed);
    ASSERT_NE(picture, nullptr);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, picture);
    Canvas dst(4, 4);
    ASSERT_TRUE(
        AlphaBlend(dst.dc(), 0, 0, 4, 4, src, 0, 0, 4, 4, BLENDFUNCTION{AC_SRC_OVER, 0, row.constant, AC_SRC_ALPHA}));
    const COLORREF got = GetPixel(dst.dc(), 2, 2);
    // Channels are compared one by one with a tolerance of 1, because blending may round either
    // way.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((row.expected >> shift) & 0xFF), 1)
          << "alpha " << int(row.pixelAlpha) << " constant " << int(row.constant);
    SelectObject(src, old);
    DeleteObject(picture);
    DeleteDC(src);
  }
}

TEST(GdiBits, ReadBackGivesRowsInTheAskedOrderAndPadding) {
  Canvas c(3, 2);
  // Three different channel values, so a swapped byte order cannot go unnoticed.
  SetPixel(c.dc(), 0, 0, RGB(1, 2, 3));     // top-left
  SetPixel(c.dc(), 2, 1, RGB(10, 20, 30));  // bottom-right
  HBITMAP bitmap = CreateCompatibleBitmap(c.dc(), 3, 2);
  HDC other = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(other, bitmap);
  BitBlt(other, 0, 0, 3, 2, c.dc(), 0, 0, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before being
  // read.
  SelectObject(other, old);

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With biBitCount still 0 and no buffer, the call only describes the bitmap in the header.
  ASSERT_EQ(GetDIBits(other, bitmap, 0, 2, nullptr, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(bi.bmiHeader.biWidth, 3);
  EXPECT_EQ(bi.bmiHeader.biSizeImage, 24u);

  // 24-bit bottom-up: rows of 9 bytes padded to 12, the bottom row first.
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biHeight = 2;
  // Filled with 0xEE, so that bytes the call never wrote do not pass for black.
  std::vector<unsigned char> bits(24, 0xEE);
  ASSERT_EQ(GetDIBits(other, bitmap, 0, 2, bits.data(), &bi, DIB_RGB_COLORS), 2);
  // The bottom row starts at offset 0 and its third pixel at 2 * 3 = 6, stored as blue, green,
  // red. The top row follows at offset 12.
  EXPECT_EQ((std::vector<unsigned char>(bits.begin() + 6, bits.begin() + 9)), (std::vector<unsigned char>{30, 20, 10}));
  EXPECT_EQ((std::vector<unsigned char>(bits.begin() + 12, bits.begin() + 15)), (std::vector<unsigned char>{3, 2, 1}));
  // 32-bit top-down, one line from the second scan line.
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biHeight = -2;
  std::vector<unsigned char> one(12);
  ASSERT_EQ(GetDIBits(other, bitmap, 1, 5, one.data(), &bi, DIB_RGB_COLORS), 1);
  EXPECT_EQ((std::vector<unsigned char>(one.begin() + 8, one.end())), (std::vector<unsigned char>{30, 20, 10, 255}));
  bi.bmiHeader.biBitCount = 16;
  // A depth of 16 bits is not offered; the call reports 0 lines.
  EXPECT_EQ(GetDIBits(other, bitmap, 0, 2, one.data(), &bi, DIB_RGB_COLORS), 0);
  DeleteObject(bitmap);
  DeleteDC(other);
}

TEST(GdiFloodFill, FillsUpToTheBorderOrAcrossTheSurface) {
  // A blue frame with a gap-free outline; the fill must stay inside.
  Canvas c(12, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  HGDIOBJ oldPen = SelectObject(c.dc(), pen);
  // The null brush keeps Rectangle from filling the inside. This first call also returns the DC's
  // initial brush, the one to restore at the end.
  HGDIOBJ oldBrush = SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
  // Right and bottom are exclusive, so the outline runs over x 2 to 8 and y 2 to 7, and the inside
  // is 5 by 4 pixels.
  Rectangle(c.dc(), 2, 2, 9, 8);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(c.dc(), red);
  // Here kBlue names the border at which the fill stops; what it paints with is the selected
  // brush.
  ASSERT_TRUE(FloodFill(c.dc(), 5, 5, kBlue));
  EXPECT_EQ(c.Count(kRed), 5 * 4);  // the inside of the 7x6 frame
  EXPECT_EQ(GetPixel(c.dc(), 1, 1), kWhite);
  EXPECT_FALSE(FloodFill(c.dc(), 2, 2, kBlue));  // on the border: nothing to fill

  // Surface fill of white from outside: every white pixel outside the frame.
  HBRUSH black = CreateSolidBrush(kBlack);
  SelectObject(c.dc(), black);
  // In surface mode the colour names what is replaced, so the blue frame stops the fill and the
  // red inside keeps its 20 pixels.
  ASSERT_TRUE(ExtFloodFill(c.dc(), 0, 0, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(c.Count(kWhite), 0);
  EXPECT_EQ(c.Count(kRed), 20);
  // A fill colour equal to the one it replaces still ends.
  SelectObject(c.dc(), red);
  // The filled pixels still match the colour being searched for, so colour alone cannot tell the
  // fill where it has already been.
  EXPECT_TRUE(ExtFloodFill(c.dc(), 5, 5, kRed, FLOODFILLSURFACE));
  SelectObject(c.dc(), oldBrush);
  SelectObject(c.dc(), oldPen);
  DeleteObject(pen);
  DeleteObject(red);
  DeleteObject(black);
}

TEST(GdiPens, GeometricDotsScaleWithTheWidthAndAlternateLightsEveryOtherPixel) {
  LOGBRUSH brush{BS_SOLID, kRed, 0};
  struct Row {
    DWORD style;
    DWORD width;
    // Dots and gaps are one width long, dashes three widths with a gap of one. At width 2 that is
    // 6 on and 2 off; after 6 + 2 + 6 + 2 = 16 pixels the 20-pixel line has room for only 4 of the
    // next dash.
    std::vector<int> runs;  // on, off, on, ... along row y = 10 from x = 0
  };
  const Row rows[] = {
      {PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT, 4, {4, 4, 4, 4, 4}},
      {PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, {6, 2, 6, 2, 4}},
      {PS_COSMETIC | PS_ALTERNATE, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Row& row : rows) {
    Canvas c(20, 20);
    HPEN pen = ExtCreatePen(row.style, row.width, &brush, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    SetBkMode(c.dc(), TRANSPARENT);
    HGDIOBJ old = SelectObject(c.dc(), pen);
    MoveToEx(c.dc(), 0, 10, nullptr);
    LineTo(c.dc(), 20, 10);
    std::vector<int> runs;
    bool on = true;
    int length = 0;
    for (int x = 0; x < 20; ++x) {
      const bool lit = GetPixel(c.dc(), x, 10) == kRed;
      // The first pixel sets the starting state, so the list never begins with a run of length 0.
      if (x == 0) on = lit;
      if (lit != on) {
        runs.push_back(length);
        on = lit;
        length = 0;
      }
      ++length;
    }
    // The last run has no colour change after it, so it is added once the loop is done.
    runs.push_back(length);
    EXPECT_EQ(runs, row.runs) << "style " << row.style;
    LOGPEN described{};
    ASSERT_EQ(GetObjectA(pen, sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.lopnWidth.x, static_cast<LONG>(row.width));
    SelectObject(c.dc(), old);
    DeleteObject(pen);
  }
  // A cosmetic pen is one pixel wide; a width of 3 is refused.
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &brush, 0, nullptr), nullptr);
}

TEST(GdiIcons, MaskedAndAlphaIconsDrawOverTheBackground) {
  // 2x2: mask white (keep) at the top row; colour red below, nothing above.
  const unsigned char maskBits[] = {0xC0, 0, 0x00, 0};
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
  // Black where the mask keeps the background: the mask saves the pixel and a zero colour then
  // adds nothing to it.
  Canvas colour(2, 2, kBlack);
  SetPixel(colour.dc(), 0, 1, kRed);
  SetPixel(colour.dc(), 1, 1, kRed);
  // Canvas does not hand out its bitmap, so the picture is copied into one that can be given to
  // the icon.
  HBITMAP colourBitmap = CreateCompatibleBitmap(colour.dc(), 2, 2);
  HDC tmp = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(tmp, colourBitmap);
  BitBlt(tmp, 0, 0, 2, 2, colour.dc(), 0, 0, SRCCOPY);
  SelectObject(tmp, old);
  ICONINFO info{TRUE, 0, 0, mask, colourBitmap};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  Canvas c(4, 4, kBlue);
  // Size 0 by 0 means the icon's own size. Placed at (1, 1), its transparent row lies on y = 1 and
  // its red row on y = 2.
  ASSERT_TRUE(DrawIconEx(c.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(c.dc(), 1, 1), kBlue);  // transparent
  EXPECT_EQ(GetPixel(c.dc(), 1, 2), kRed);
  // Each icon pixel now covers 2x2, so (3, 3) belongs to the red bottom row.
  ASSERT_TRUE(DrawIconEx(c.dc(), 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL));  // stretched
  EXPECT_EQ(GetPixel(c.dc(), 3, 3), kRed);
  EXPECT_TRUE(DestroyIcon(icon));

  // The mask's bottom row would make the icon opaque there; four blue pixels show that the alpha
  // channel decides instead.
  HBITMAP alpha = AlphaSquare(2, 0, kRed);
  // The mask is used again after the first icon was destroyed, so an icon must not free the
  // bitmaps it was made from.
  ICONINFO alphaInfo{TRUE, 0, 0, mask, alpha};
  HICON clear = CreateIconIndirect(&alphaInfo);
  Canvas d(2, 2, kBlue);
  DrawIcon(d.dc(), 0, 0, clear);
  EXPECT_EQ(d.Count(kBlue), 4);  // fully transparent pixels leave the background
  DestroyIcon(clear);
  DeleteObject(alpha);
  DeleteObject(mask);
  DeleteObject(colourBitmap);
  DeleteDC(tmp);
}

TEST(GdiIcons, IconFilesKeepTheirAlpha) {
  platform::testing::TempFolder folder;
  QImage picture(3, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
  // Red with alpha 0: had the loader dropped the alpha, this pixel would come out red and not
  // white.
  picture.setPixel(1, 0, qRgba(255, 0, 0, 0));
  picture.setPixel(2, 0, qRgba(0, 0, 255, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString(folder.path("tray.png"))));
  HICON icon = LoadIconFile(folder.path("tray.png").c_str());
  ASSERT_NE(icon, nullptr);
  Canvas c(3, 1, kWhite);
  ASSERT_TRUE(DrawIcon(c.dc(), 0, 0, icon));
  EXPECT_EQ(c.Pixels(), (std::vector<COLORREF>{kRed, kWhite, kBlue}));
  DestroyIcon(icon);
  EXPECT_EQ(LoadIconFile(folder.path("missing.ico").c_str()), nullptr);
  // A null path gives a null icon, just like a missing file.
  EXPECT_EQ(LoadIconFile(nullptr), nullptr);
}

TEST(GdiText, EscapementTurnsTheTextAboutItsReferencePoint) {
  Canvas flat(120, 120);
  Canvas turned(120, 120);
  LOGFONTA d{};
  // A negative lfHeight gives the character height without internal leading, here 14 pixels.
  d.lfHeight = -14;
  d.lfWeight = FW_NORMAL;
  HFONT plain = CreateFontIndirectA(&d);
  d.lfEscapement = 900;  // 90 degrees counter-clockwise: the text runs upwards
  HFONT up = CreateFontIndirectA(&d);
  SetBkMode(flat.dc(), TRANSPARENT);
  SetBkMode(turned.dc(), TRANSPARENT);
  HGDIOBJ o1 = SelectObject(flat.dc(), plain);
  HGDIOBJ o2 = SelectObject(turned.dc(), up);
  TextOutA(flat.dc(), 60, 60, "HHHHHH", 6);
  TextOutA(turned.dc(), 60, 60, "HHHHHH", 6);
  const RECT a = flat.Ink(kWhite), b = turned.Ink(kWhite);
  EXPECT_GT(a.right - a.left, a.bottom - a.top);  // wide
  EXPECT_GT(b.bottom - b.top, b.right - b.left);  // tall
  // Ink's bottom is exclusive, so 61 allows ink on the reference row y = 60 itself but none below
  // it.
  EXPECT_LE(b.bottom, 61);                        // above the reference point
  EXPECT_GE(b.left, 60);                          // the cell's top lies to the left when turned up
  // The length of the line moves from the horizontal to the vertical axis; two pixels are allowed
  // for rasterising.
  EXPECT_NEAR(b.bottom - b.top, a.right - a.left, 2);
  SelectObject(flat.dc(), o1);
  SelectObject(turned.dc(), o2);
  DeleteObject(plain);
  DeleteObject(up);
}

TEST(GdiQueries, CapabilitiesObjectsAndSystemColours) {
  Canvas c(30, 20);
  // The resolution reported for a memory DC follows the bitmap selected into it, here 30 by 20.
  EXPECT_EQ(GetDeviceCaps(c.dc(), HORZRES), 30);
  EXPECT_EQ(GetDeviceCaps(c.dc(), VERTRES), 20);
  EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), 96);
  EXPECT_TRUE(GetDeviceCaps(c.dc(), RASTERCAPS) & RC_STRETCHBLT);

  LOGFONTA d{};
  d.lfHeight = -12;
  d.lfEscapement = 450;
  HFONT font = CreateFontIndirectA(&d);
  LOGFONTA back{};
  // Without a buffer, GetObjectA returns the size it would need.
  EXPECT_EQ(GetObjectA(font, sizeof back, nullptr), static_cast<int>(sizeof back));
  EXPECT_EQ(GetObjectA(font, 4, &back), 0);  // too small: nothing written
  ASSERT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof back));
  // Escapement is in tenths of a degree, so 450 is 45 degrees; it must come back as it was given.
  EXPECT_EQ(back.lfEscapement, 450);
  DeleteObject(font);

  void* bits = nullptr;
  HBITMAP dib = AlphaSquare(3, 255, kRed, &bits);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
  // The query returns the same pixel pointer that CreateDIBSection handed out, not a copy of the
  // pixels.
  EXPECT_EQ(bm.bmBits, bits);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  DeleteObject(dib);

  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  // An index that names no system colour gives 0.
  EXPECT_EQ(GetSysColor(99), 0u);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(DeleteObject(face));  // shared: never freed by a caller
  RECT all{0, 0, 30, 20};
  // Filling after the refused delete proves that the shared brush still works.
  FillRect(c.dc(), &all, face);
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(240, 240, 240));
}

}  // namespace
