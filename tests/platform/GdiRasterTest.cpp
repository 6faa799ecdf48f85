// 32-bit images are drawn a whole pixel word at a time and their text
// through a painter that stays open on the DC; 24-bit bottom-up bits take
// the pixel-by-pixel path. Both must give the same picture, and an open
// painter must not carry one call's state (clip, turn, target) into the next.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "GdiCanvas.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/text/GbkCodec.h"

namespace {

constexpr int kW = 48, kH = 32;

HFONT Font(int height, const char* utf8Face, int escapement = 0) {
  LOGFONTA d{};
  d.lfHeight = height;
  d.lfWeight = FW_NORMAL;
  d.lfEscapement = escapement;
  const std::string face = platform::GBK(utf8Face);
  face.copy(d.lfFaceName, sizeof d.lfFaceName - 1);
  return CreateFontIndirectA(&d);
}

// 24-bit bottom-up bits of kW x kH selected into their own memory DC.
class BottomUp {
 public:
  BottomUp() : bits_(static_cast<size_t>(kStride) * kH) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmapOverBits(bits_.data(), kW, kH, kStride);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~BottomUp() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  static constexpr int kStride = (kW * 24 + 31) / 32 * 4;
  std::vector<unsigned char> bits_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

void FillPattern(HDC dc) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) SetPixel(dc, x, y, RGB(x * 5 + y, y * 7 + x * 3, (x ^ y) * 9));
}

std::vector<COLORREF> Pixels(HDC dc) {
  std::vector<COLORREF> all;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) all.push_back(GetPixel(dc, x, y));
  return all;
}

// Draws on a 32-bit canvas and on 24-bit bottom-up bits over the same
// picture and expects the same pixels; the draw must change something.
void ExpectSamePictures(const char* what, void (*draw)(HDC)) {
  Canvas image(kW, kH);
  BottomUp dib;
  FillPattern(image.dc());
  FillPattern(dib.dc());
  const std::vector<COLORREF> before = Pixels(image.dc());
  draw(image.dc());
  draw(dib.dc());
  EXPECT_NE(Pixels(image.dc()), before) << what << ": drew nothing";
  EXPECT_EQ(Pixels(image.dc()), Pixels(dib.dc())) << what;
}

void Lines(HDC dc, int style, int rop, int bkMode) {
  HPEN pen = CreatePen(style, 1, RGB(0x5A, 0xC3, 0x11));
  HGDIOBJ old = SelectObject(dc, pen);
  SetROP2(dc, rop);
  SetBkMode(dc, bkMode);
  SetBkColor(dc, RGB(0x20, 0x40, 0xF0));
  // Right, left, down, up, both diagonals and a steep one, then a polyline
  // that crosses itself (XOR pixels met twice).
  const POINT ends[][2] = {{{2, 3}, {40, 3}}, {{45, 6}, {1, 6}},  {{4, 1}, {4, 30}},  {{7, 30}, {7, 0}},
                           {{0, 0}, {31, 31}}, {{47, 0}, {16, 31}}, {{20, 2}, {27, 29}}};
  for (const auto& e : ends) {
    MoveToEx(dc, e[0].x, e[0].y, nullptr);
    LineTo(dc, e[1].x, e[1].y);
  }
  const POINT zigzag[] = {{-5, 20}, {50, 20}, {30, 10}, {30, 40}, {10, 12}};
  Polyline(dc, zigzag, 5);
  SelectObject(dc, old);
  DeleteObject(pen);
}

TEST(GdiRaster, PensDrawTheSamePixelsOnWordAndByteSurfaces) {
  struct Case {
    const char* name;
    void (*draw)(HDC);
  };
  const Case cases[] = {
      {"solid copy", [](HDC dc) { Lines(dc, PS_SOLID, R2_COPYPEN, TRANSPARENT); }},
      {"solid xor", [](HDC dc) { Lines(dc, PS_SOLID, R2_XORPEN, TRANSPARENT); }},
      {"solid not-xor", [](HDC dc) { Lines(dc, PS_SOLID, R2_NOTXORPEN, TRANSPARENT); }},
      {"solid merge-not-pen", [](HDC dc) { Lines(dc, PS_SOLID, R2_MERGENOTPEN, TRANSPARENT); }},
      {"dot xor", [](HDC dc) { Lines(dc, PS_DOT, R2_XORPEN, TRANSPARENT); }},
      {"dot opaque", [](HDC dc) { Lines(dc, PS_DOT, R2_COPYPEN, OPAQUE); }},
      {"dash-dot-dot opaque xor", [](HDC dc) { Lines(dc, PS_DASHDOTDOT, R2_XORPEN, OPAQUE); }},
      {"dash mask", [](HDC dc) { Lines(dc, PS_DASH, R2_MASKPEN, TRANSPARENT); }},
      {"alternate",
       [](HDC dc) {
         const LOGBRUSH brush{BS_SOLID, RGB(200, 10, 90), 0};
         HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
         HGDIOBJ old = SelectObject(dc, pen);
         SetROP2(dc, R2_XORPEN);
         const POINT box[] = {{3, 3}, {40, 3}, {40, 28}, {3, 28}, {3, 3}};
         Polyline(dc, box, 5);
         SelectObject(dc, old);
         DeleteObject(pen);
       }},
      {"focus rect",
       [](HDC dc) {
         const RECT r{2, 3, 45, 29};
         DrawFocusRect(dc, &r);
       }},
  };
  for (const Case& c : cases) ExpectSamePictures(c.name, c.draw);
}

TEST(GdiRaster, EveryRasterOperationFillsTheSameOnWordAndByteSurfaces) {
  static int rop = 0;
  for (rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    if (rop == R2_NOP) continue;
    ExpectSamePictures(("rop " + std::to_string(rop)).c_str(), [](HDC dc) {
      HBRUSH brush = CreateSolidBrush(RGB(0x3C, 0xA5, 0x0F));
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
      SetROP2(dc, rop);
      Rectangle(dc, -3, 4, 30, 25);  // reaches past the left edge
      IntersectClipRect(dc, 10, 0, 40, 20);
      Rectangle(dc, 20, 10, 60, 40);  // cut by the clip
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(brush);
    });
  }
}

TEST(GdiRaster, DashPhaseRunsOnAcrossTheSegmentsOfOnePolyline) {
  Canvas canvas(14, 10);
  Selected pen(canvas.dc(), CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
  const POINT corner[] = {{0, 1}, {10, 1}, {10, 8}};
  Polyline(canvas.dc(), corner, 3);
  // Three on, three off, the turn at (10, 1) in the middle of a gap.
  std::string row, column;
  for (int x = 0; x <= 10; ++x) row += GetPixel(canvas.dc(), x, 1) == RGB(0, 0, 0) ? '#' : '.';
  for (int y = 2; y <= 8; ++y) column += GetPixel(canvas.dc(), 10, y) == RGB(0, 0, 0) ? '#' : '.';
  EXPECT_EQ(row, "###...###..");
  EXPECT_EQ(column, ".###...");
}

// The texts of one paint through one DC: a turned text, a clipped one, a
// change of font and colour, then plain text again.
void TextsOfOnePaint(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  HFONT turned = Font(-12, "Arial", 900);
  HFONT plain = Font(-12, "Arial");
  HFONT song = Font(-14, "宋体");
  HGDIOBJ old = SelectObject(dc, turned);
  SetTextColor(dc, RGB(255, 255, 0));
  TextOutA(dc, 6, 30, "up", 2);
  SelectObject(dc, plain);
  RECT cell{14, 2, 30, 14};
  DrawTextA(dc, "12345678", 8, &cell, DT_LEFT | DT_SINGLELINE);  // cut at x = 30
  SelectObject(dc, song);
  SetTextColor(dc, RGB(0, 255, 255));
  const std::string name = platform::GBK("涨跌");
  TextOutA(dc, 16, 15, name.data(), static_cast<int>(name.size()));
  SelectObject(dc, plain);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 0, 128));
  TextOutA(dc, 34, 2, "7", 1);
  SelectObject(dc, old);
  for (HFONT f : {turned, plain, song}) DeleteObject(f);
}

TEST(GdiRaster, TextsThroughOneDcMatchTextsThroughAPainterEach) {
  // A DC over an image keeps its painter open across the calls; bottom-up
  // bits paint every text through a painter of its own.
  QImage image(kW, kH, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    platform::Dc dc(image);
    TextsOfOnePaint(&dc);
  }
  BottomUp each;
  Canvas black(kW, kH, RGB(0, 0, 0));
  BitBlt(each.dc(), 0, 0, kW, kH, black.dc(), 0, 0, SRCCOPY);
  TextsOfOnePaint(each.dc());
  int inked = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const QRgb k = image.pixel(x, y);
      const COLORREF kept = RGB(qRed(k), qGreen(k), qBlue(k));
      ASSERT_EQ(kept, GetPixel(each.dc(), x, y)) << x << "," << y;
      inked += kept != 0;
    }
  EXPECT_GT(inked, 40);
  // The clipped text stops at its cell's right edge.
  for (int y = 0; y < 14; ++y) EXPECT_EQ(GetPixel(each.dc(), 30, y), 0u) << y;
}

TEST(GdiRaster, TextFollowsTheBitmapSelectedIntoTheDc) {
  Canvas first(kW, kH, RGB(0, 0, 0));
  HBITMAP second = CreateCompatibleBitmap(first.dc(), kW, kH);
  Selected font(first.dc(), Font(-14, "Arial"));
  SetTextColor(first.dc(), RGB(255, 255, 255));
  SetBkMode(first.dc(), TRANSPARENT);
  TextOutA(first.dc(), 2, 2, "A", 1);
  const std::vector<COLORREF> firstPicture = Pixels(first.dc());
  HGDIOBJ old = SelectObject(first.dc(), second);
  TextOutA(first.dc(), 20, 10, "B", 1);
  const std::vector<COLORREF> secondPicture = Pixels(first.dc());
  SelectObject(first.dc(), old);
  EXPECT_EQ(Pixels(first.dc()), firstPicture) << "B went to the second bitmap only";
  int inkA = 0, inkB = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      inkA += firstPicture[y * kW + x] != 0 && x < 18;
      inkB += secondPicture[y * kW + x] != 0;
    }
  EXPECT_GT(inkA, 5);
  EXPECT_GT(inkB, 5);
  for (int x = 0; x < 18; ++x) EXPECT_EQ(secondPicture[5 * kW + x], 0u) << "no A on the second bitmap";
  DeleteObject(second);
}

TEST(GdiRaster, FontsOfOneDescriptionShareWidthsAndOutliveEachOther) {
  Canvas canvas(kW, kH);
  HFONT a = Font(-13, "Tahoma"), b = Font(-13, "Tahoma"), wider = Font(-26, "Tahoma");
  SIZE sa{}, sb{}, sw{};
  HGDIOBJ old = SelectObject(canvas.dc(), a);
  GetTextExtentPoint32A(canvas.dc(), "3456.78", 7, &sa);
  SelectObject(canvas.dc(), old);
  DeleteObject(a);
  old = SelectObject(canvas.dc(), b);
  GetTextExtentPoint32A(canvas.dc(), "3456.78", 7, &sb);
  SelectObject(canvas.dc(), wider);
  GetTextExtentPoint32A(canvas.dc(), "3456.78", 7, &sw);
  SelectObject(canvas.dc(), old);
  DeleteObject(b);
  DeleteObject(wider);
  EXPECT_EQ(sa.cx, sb.cx);
  EXPECT_EQ(sa.cy, sb.cy);
  EXPECT_GT(sw.cx, sa.cx * 3 / 2);
}

}  // namespace
