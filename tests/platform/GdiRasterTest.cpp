// 32-bit images are drawn a whole pixel word at a time and their text
// through a painter that stays open on the DC; 24-bit bottom-up bits take
// the pixel-by-pixel path. Both must give the same picture, and an open
// painter must not carry one call's state (clip, turn, target) into the next.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GdiCanvas.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/painting/GdiObject.h"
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
  const POINT ends[][2] = {{{2, 3}, {40, 3}},  {{45, 6}, {1, 6}},   {{4, 1}, {4, 30}},  {{7, 30}, {7, 0}},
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

// The walk every one-pixel pen must match: each step of Bresenham from a to b
// (b left out) takes the next place in the dash pattern, whether its pixel
// lies inside the clip or not; XOR or copy, gaps in the background when opaque.
struct ReferencePen {
  std::vector<int> runs;  // on, off, on, ...; empty: solid
  COLORREF colour, background;
  bool xorMode, opaque;
  QRect clip;
  int run = 0, left = 0;

  void Segment(std::vector<COLORREF>& pixels, POINT a, POINT b) {
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx - dy, x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
      bool on = true;
      if (!runs.empty()) {
        if (left == 0) left = runs[0];
        on = run % 2 == 0;
        if (--left == 0) {
          run = (run + 1) % static_cast<int>(runs.size());
          left = runs[static_cast<std::size_t>(run)];
        }
      }
      if (clip.contains(x, y) && (on || opaque)) {
        COLORREF& p = pixels[static_cast<std::size_t>(y * kW + x)];
        const COLORREF c = on ? colour : background;
        p = xorMode ? (p ^ c) : c;
      }
      const int e2 = 2 * err;
      if (e2 > -dy) {
        err -= dy;
        x += sx;
      }
      if (e2 < dx) {
        err += dx;
        y += sy;
      }
    }
  }
};

// Segments from far outside the picture at every slope, each end in or out.
std::vector<POINT> FarPoints() {
  std::vector<POINT> points;
  unsigned seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
  };
  for (int i = 0; i < 160; ++i) points.push_back(POINT{next(700) - 330, next(600) - 290});
  return points;
}

TEST(GdiRaster, LongLinesClippedAtTheEdgesMatchAWalkOfEveryStep) {
  struct Case {
    const char* name;
    int style;
    std::vector<int> runs;
    int rop, bkMode;
    bool clipped;
  };
  const Case cases[] = {
      {"solid xor", PS_SOLID, {}, R2_XORPEN, TRANSPARENT, false},
      {"solid copy, clipped", PS_SOLID, {}, R2_COPYPEN, TRANSPARENT, true},
      {"dot xor", PS_DOT, {3, 3}, R2_XORPEN, TRANSPARENT, false},
      {"dot xor, clipped", PS_DOT, {3, 3}, R2_XORPEN, TRANSPARENT, true},
      {"dash-dot-dot opaque copy, clipped", PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}, R2_COPYPEN, OPAQUE, true},
      {"dash xor opaque", PS_DASH, {18, 6}, R2_XORPEN, OPAQUE, false},
  };
  const std::vector<POINT> points = FarPoints();
  // Two very long lines (200,000 steps, most outside), one steep, then a
  // polyline whose middle segment never enters the picture.
  const POINT longLines[][2] = {{{-100000, 3}, {100000, 29}}, {{9, -70000}, {40, 90000}}};
  const POINT detour[] = {{2, 2}, {-400, 9}, {-400, 500}, {45, 30}};
  const COLORREF colour = RGB(0x5A, 0xC3, 0x11), background = RGB(0x20, 0x40, 0xF0);
  const QRect clip(5, 4, 35, 23);
  for (const Case& c : cases) {
    Canvas words(kW, kH);
    BottomUp bytes;
    for (HDC dc : {words.dc(), bytes.dc()}) {
      FillPattern(dc);
      HPEN pen = CreatePen(c.style, 1, colour);
      HGDIOBJ old = SelectObject(dc, pen);
      SetROP2(dc, c.rop);
      SetBkMode(dc, c.bkMode);
      SetBkColor(dc, background);
      if (c.clipped) IntersectClipRect(dc, clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
      for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        MoveToEx(dc, points[i].x, points[i].y, nullptr);
        LineTo(dc, points[i + 1].x, points[i + 1].y);
      }
      for (const auto& l : longLines) {
        MoveToEx(dc, l[0].x, l[0].y, nullptr);
        LineTo(dc, l[1].x, l[1].y);
      }
      Polyline(dc, points.data(), static_cast<int>(points.size()));
      Polyline(dc, detour, 4);
      SelectClipRgn(dc, nullptr);  // to read every pixel back
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    Canvas fresh(kW, kH);
    FillPattern(fresh.dc());
    std::vector<COLORREF> expected = Pixels(fresh.dc());
    const std::vector<COLORREF> before = expected;
    auto pen = [&] {
      return ReferencePen{
          c.runs, colour, background, c.rop == R2_XORPEN, c.bkMode == OPAQUE, c.clipped ? clip : QRect(0, 0, kW, kH)};
    };
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) pen().Segment(expected, points[i], points[i + 1]);
    for (const auto& l : longLines) pen().Segment(expected, l[0], l[1]);
    ReferencePen one = pen();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) one.Segment(expected, points[i], points[i + 1]);
    ReferencePen other = pen();
    for (int i = 0; i < 3; ++i) other.Segment(expected, detour[i], detour[i + 1]);
    ASSERT_NE(expected, before) << c.name;
    EXPECT_EQ(Pixels(words.dc()), expected) << c.name << ": 32-bit";
    EXPECT_EQ(Pixels(bytes.dc()), expected) << c.name << ": 24-bit bottom-up";
  }
}

// Straight and slanted XOR lines, solid and styled, overlapping each other
// and cut by the picture's edges or a clip, some in polylines that carry the
// dash phase into the next segment: the pixels of the walk, and the same
// lines drawn again erase them.
TEST(GdiRaster, OverlappingXorLinesMatchTheWalkAndEraseThemselves) {
  struct Line {
    int style;
    std::vector<int> runs;
    std::vector<POINT> points;
  };
  const std::vector<Line> lines = {
      {PS_DOT, {3, 3}, {{7, -5}, {7, 40}}},                                          // down, past both edges
      {PS_DOT, {3, 3}, {{8, 35}, {8, -9}}},                                          // up, the next column
      {PS_SOLID, {}, {{7, 2}, {7, 20}}},                                             // over the first
      {PS_SOLID, {}, {{12, 31}, {12, -4}}},                                          // up, past the top
      {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}, {{-20, 5}, {20, 5}, {20, 31}, {30, 31}}},  // phase carried on
      {PS_DOT, {3, 3}, {{0, 9}, {47, 9}}},                                           // across the columns
      {PS_DOT, {3, 3}, {{60, 11}, {-6, 11}}},                                        // leftwards, both ends out
      {PS_SOLID, {}, {{45, 13}, {2, 13}}},                                           // leftwards, solid
      {PS_DOT, {3, 3}, {{47, 0}, {47, 31}}},                                         // the right edge
      {PS_DASH, {18, 6}, {{20, 40}, {20, -3}}},                                      // up over the polyline's column
      {PS_DOT, {3, 3}, {{-10, -7}, {52, 30}, {3, 40}}},                              // slanted, in and out
      {PS_DASHDOT, {9, 6, 3, 6}, {{46, 1}, {1, 29}}},                                // slanted over the rest
      {PS_DOT, {3, 3}, {{-3, 0}, {-3, 31}}},                                         // beside the picture
  };
  const COLORREF colour = RGB(0x5A, 0xC3, 0x11);
  const QRect clip(5, 4, 35, 23);
  for (bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "whole picture");
    Canvas canvas(kW, kH);
    HDC dc = canvas.dc();
    FillPattern(dc);
    const std::vector<COLORREF> before = Pixels(dc);
    std::vector<COLORREF> expected = before;
    for (const Line& l : lines) {
      ReferencePen pen{l.runs, colour, 0, true, false, clipped ? clip : QRect(0, 0, kW, kH)};
      for (std::size_t i = 0; i + 1 < l.points.size(); ++i) pen.Segment(expected, l.points[i], l.points[i + 1]);
    }
    auto draw = [&] {
      if (clipped) IntersectClipRect(dc, clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
      for (const Line& l : lines) {
        Selected pen(dc, CreatePen(l.style, 1, colour));
        Polyline(dc, l.points.data(), static_cast<int>(l.points.size()));
      }
      SelectClipRgn(dc, nullptr);  // to read every pixel back
    };
    SetROP2(dc, R2_XORPEN);
    SetBkMode(dc, TRANSPARENT);
    draw();
    EXPECT_EQ(Pixels(dc), expected);
    draw();
    EXPECT_EQ(Pixels(dc), before);
  }
}

TEST(GdiRaster, LinesAcrossTheWholeCoordinateRangeStayOnTheirCourse) {
  // About four thousand million steps, nearly 45 degrees: only the picture's
  // few are walked, and the position after so many steps must not overflow.
  Canvas canvas(kW, kH, RGB(0, 0, 0));
  Selected pen(canvas.dc(), CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  MoveToEx(canvas.dc(), -2000000000, -1999999995, nullptr);
  LineTo(canvas.dc(), 2000000000, 1999999995);
  for (int x = 0; x < kH; ++x) {
    int inked = 0, row = -1;
    for (int y = 0; y < kH; ++y)
      if (GetPixel(canvas.dc(), x, y) != 0) {
        ++inked;
        row = y;
      }
    EXPECT_EQ(inked, 1) << x;
    EXPECT_LE(std::abs(row - x), 1) << x;
  }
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

TEST(GdiRaster, TextsOnTopDownBitsOfTheCallerMatchAnImageAndStayOpaque) {
  // The caller's 32-bit rows, top row first, painted in place.
  std::vector<std::uint32_t> bits(kW * kH, 0xFF000000u);
  EXPECT_EQ(CreateBitmapOverTopDownBits(bits.data(), kW, kH, kW * 4 - 4), nullptr) << "rows too short";
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP over = CreateBitmapOverTopDownBits(bits.data(), kW, kH, kW * 4);
  ASSERT_NE(over, nullptr);
  HGDIOBJ old = SelectObject(dc, over);
  TextsOfOnePaint(dc);
  Canvas image(kW, kH, RGB(0, 0, 0));
  TextsOfOnePaint(image.dc());
  const std::vector<COLORREF> drawn = Pixels(dc);
  EXPECT_EQ(drawn, Pixels(image.dc()));
  int inked = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t word = bits[static_cast<std::size_t>(y * kW + x)];
      ASSERT_EQ(word >> 24, 0xFFu) << x << "," << y;
      ASSERT_EQ(RGB((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF), drawn[static_cast<std::size_t>(y * kW + x)]);
      inked += (word & 0xFFFFFF) != 0;
    }
  EXPECT_GT(inked, 40);
  SelectObject(dc, old);
  DeleteObject(over);
  DeleteDC(dc);
}

TEST(GdiRaster, RememberedGlyphsDrawTextsAsThePainterDoes) {
  struct Case {
    const char* utf8;
    int height;
    const char* face;
    int weight;
  };
  const Case cases[] = {
      {"3456.78", -12, "Arial", FW_NORMAL},
      {"MA5: 12.34  VOL", 13, "Tahoma", FW_NORMAL},
      {"卡洛 K线 -0.382%", -14, "宋体", FW_BOLD},
      {"fi fl ffi Wave", -15, "Times New Roman", FW_NORMAL},
  };
  for (const Case& c : cases) {
    LOGFONTA d{};
    d.lfHeight = c.height;
    d.lfWeight = c.weight;
    const std::string face = platform::GBK(c.face);
    face.copy(d.lfFaceName, sizeof d.lfFaceName - 1);
    const std::string gbk = platform::GBK(c.utf8);
    QImage viaDc(160, 48, QImage::Format_RGB32), viaPainter(160, 48, QImage::Format_RGB32);
    viaDc.fill(Qt::black);
    viaPainter.fill(Qt::black);
    {
      platform::Dc dc(viaDc);
      Selected font(&dc, CreateFontIndirectA(&d));
      SetBkMode(&dc, TRANSPARENT);
      SetTextColor(&dc, RGB(255, 255, 255));
      // The second text takes the glyphs the first one shaped.
      TextOutA(&dc, 3, 2, gbk.data(), static_cast<int>(gbk.size()));
      TextOutA(&dc, 7, 24, gbk.data(), static_cast<int>(gbk.size()));
    }
    {
      const QFont font = platform::FontFromDescription(d);
      QPainter painter(&viaPainter);
      painter.setFont(font);
      painter.setPen(Qt::white);
      const int ascent = QFontMetrics(font).ascent();
      painter.drawText(QPoint(3, 2 + ascent), QString::fromUtf8(c.utf8));
      painter.drawText(QPoint(7, 24 + ascent), QString::fromUtf8(c.utf8));
    }
    EXPECT_EQ(viaDc, viaPainter) << c.utf8;
    int inked = 0;
    for (int y = 0; y < viaDc.height(); ++y)
      for (int x = 0; x < viaDc.width(); ++x) inked += viaDc.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_GT(inked, 30) << c.utf8;
  }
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
