// The smooth line on an off-screen picture, and picture conversion.
#include "controls/SmoothLine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "core/EDibBitmap.h"
#include "platform/qt/QtApplication.h"

namespace controls {
namespace {

COLORREF PixelOf(const EDibBitmap& dib, int x, int y) {
  const BYTE* p = dib.GetBits() + static_cast<std::ptrdiff_t>(dib.GetHeight() - 1 - y) * dib.GetStride() + 3 * x;
  return RGB(p[2], p[1], p[0]);
}

// A picture whose every byte (padding included) is a pattern, so any stray
// write shows.
void Pattern(EDibBitmap& dib, int w, int h) {
  dib.SetSize(nullptr, w, h);
  for (int i = 0; i < dib.GetImageSize(); ++i) dib.GetBits()[i] = static_cast<BYTE>(37 * i + 11);
}

TEST(SmoothLineOnDib, MatchesTheLineOnADeviceContextPixelForPixel) {
  struct Row {
    int x0, y0, x1, y1;
    COLORREF ink;
  } rows[] = {
      {1, 1, 1, 1, RGB(200, 10, 10)},   {2, 4, 17, 4, RGB(0, 0, 0)},      {3, 13, 3, 1, RGB(255, 255, 255)},
      {1, 1, 11, 11, RGB(9, 99, 199)},  {2, 1, 7, 13, RGB(0, 0, 0)},      {17, 2, 1, 9, RGB(255, 255, 255)},
      {15, 13, 2, 3, RGB(40, 200, 90)}, {0, 0, 18, 1, RGB(250, 240, 10)},
  };
  for (const Row& r : rows) {
    EDibBitmap viaDib, viaDc;
    Pattern(viaDib, 19, 14);
    Pattern(viaDc, 19, 14);
    DrawSmoothLineOnDib(viaDib, r.x0, r.y0, r.x1, r.y1, r.ink);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP over = CreateBitmapOverBits(viaDc.GetBits(), 19, 14, viaDc.GetStride());
    HGDIOBJ old = SelectObject(dc, over);
    DrawSmoothLine(dc, r.x0, r.y0, r.x1, r.y1, r.ink);
    SelectObject(dc, old);
    DeleteObject(over);
    DeleteDC(dc);
    EXPECT_EQ(std::memcmp(viaDib.GetBits(), viaDc.GetBits(), viaDib.GetImageSize()), 0)
        << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1;
    EXPECT_EQ(PixelOf(viaDib, r.x0, r.y0), r.ink);
    EXPECT_EQ(PixelOf(viaDib, r.x1, r.y1), r.ink);
  }
}

TEST(SmoothLineOnDib, StraightLinesAreUnblendedAndSlantedOnesShareComplementaryWeights) {
  EDibBitmap dib;
  dib.SetSize(nullptr, 20, 20);
  std::memset(dib.GetBits(), 0, dib.GetImageSize());
  DrawSmoothLineOnDib(dib, 2, 3, 15, 3, RGB(10, 20, 30));
  DrawSmoothLineOnDib(dib, 18, 2, 18, 17, RGB(10, 20, 30));
  for (int x = 2; x <= 15; ++x) EXPECT_EQ(PixelOf(dib, x, 3), RGB(10, 20, 30));
  for (int y = 2; y <= 17; ++y) EXPECT_EQ(PixelOf(dib, 18, y), RGB(10, 20, 30));
  // White on black, then black on white: in every column between the ends
  // the two pixels of the pair add up to one full pixel of ink.
  for (bool whiteInk : {true, false}) {
    std::memset(dib.GetBits(), whiteInk ? 0 : 255, dib.GetImageSize());
    DrawSmoothLineOnDib(dib, 1, 6, 16, 11, whiteInk ? RGB(255, 255, 255) : RGB(0, 0, 0));
    for (int x = 2; x <= 15; ++x) {
      int ink = 0, touched = 0;
      for (int y = 0; y < 20; ++y) {
        const int v = PixelOf(dib, x, y) & 0xFF;
        const int share = whiteInk ? v : 255 - v;
        ink += share;
        touched += share != 0;
      }
      EXPECT_LE(touched, 2) << x;
      EXPECT_NEAR(ink, 255, 1) << x << (whiteInk ? " white" : " black");
    }
  }
}

TEST(SmoothLineOnDib, LinesPartlyOutsideTouchOnlyPixelsInside) {
  // Width 5 leaves one padding byte per row: a pixel past the right edge must
  // neither wrap onto the next row nor land in the padding.
  EDibBitmap dib, before;
  Pattern(dib, 5, 6);
  Pattern(before, 5, 6);
  const struct {
    int x0, y0, x1, y1;
  } lines[] = {{3, 2, 40, 2}, {-7, 4, 2, 4}, {1, -9, 1, 30}, {-4, -3, 12, 7}, {30, -2, -20, 9}, {6, 0, 60, 5}};
  for (const auto& l : lines) DrawSmoothLineOnDib(dib, l.x0, l.y0, l.x1, l.y1, RGB(255, 255, 255));
  for (int y = 0; y < 6; ++y) {
    const BYTE* row = dib.GetBits() + static_cast<std::ptrdiff_t>(5 - y) * dib.GetStride();
    const BYTE* old = before.GetBits() + static_cast<std::ptrdiff_t>(5 - y) * before.GetStride();
    EXPECT_EQ(row[15], old[15]) << "padding of row " << y;
  }
  EXPECT_EQ(PixelOf(dib, 3, 2), RGB(255, 255, 255));
  EXPECT_EQ(PixelOf(dib, 4, 2), RGB(255, 255, 255));
  EXPECT_EQ(PixelOf(dib, 0, 3), PixelOf(before, 0, 3)) << "nothing wrapped onto the next row";
  // Inside pixels of a blended line that starts outside blend against what
  // they hold; a picture without bits is left alone.
  EDibBitmap empty;
  DrawSmoothLineOnDib(empty, 0, 0, 10, 3, RGB(1, 2, 3));
}

TEST(ConvertBitmapFile, WritesPngAndJpgAndRefusesAFormatQtCannotWrite) {
  platform::EnsureQtApplication();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage source(16, 8, QImage::Format_RGB888);
  source.fill(qRgb(200, 30, 40));
  const QString bmp = dir.filePath("capture.bmp");
  ASSERT_TRUE(source.save(bmp, "BMP"));
  const std::string from = bmp.toStdString();
  for (const char* name : {"capture.png", "capture.jpg", "CAPTURE2.PNG"}) {
    const std::string to = dir.filePath(name).toStdString();
    ASSERT_TRUE(ConvertBitmapFile(from.c_str(), to.c_str())) << name;
    QImage back(QString::fromStdString(to));
    ASSERT_EQ(back.size(), QSize(16, 8)) << name;
    EXPECT_NEAR(qRed(back.pixel(8, 4)), 200, 6) << name;
  }
  const std::string gif = dir.filePath("capture.gif").toStdString();
  EXPECT_FALSE(ConvertBitmapFile(from.c_str(), gif.c_str()));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(gif)));
  const std::string missing = dir.filePath("none.bmp").toStdString();
  EXPECT_FALSE(ConvertBitmapFile(missing.c_str(), dir.filePath("x.png").toStdString().c_str()));
  EXPECT_TRUE(IsAntialiasLibraryLoaded());
}

}  // namespace
}  // namespace controls
