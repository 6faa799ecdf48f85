/*
 * Draws antialiased one-pixel lines with one template that works on either a device context or a
 * bitmap in memory, each wrapped in a small surface with Read and Write. Horizontal, vertical and
 * exactly diagonal lines are written in the plain colour. Other lines step along their longer axis
 * and share each step between two neighbouring pixels, weighted by a 16-bit fraction. Text output
 * and the conversion of bitmap files stand apart from the line code.
 */
#include "controls/SmoothLine.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/EDibBitmap.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkQt.h"

namespace controls {

namespace {

int Red(COLORREF c) { return c & 0xFF; }
int Green(COLORREF c) { return (c >> 8) & 0xFF; }
int Blue(COLORREF c) { return (c >> 16) & 0xFF; }
// The weights add up to 1000 and the sum is left undivided, since it is only compared with other
// values of this function.
int Luminance(COLORREF c) { return 299 * Red(c) + 587 * Green(c) + 114 * Blue(c); }

struct DcSurface {
  HDC dc;
  bool Read(int x, int y, COLORREF& c) const {
    c = GetPixel(dc, x, y);
    // GetPixel gives CLR_INVALID outside the clipping region; Blend then leaves the pixel alone.
    return c != CLR_INVALID;
  }
  void Write(int x, int y, COLORREF c) const { SetPixelV(dc, x, y, c); }
};

// Holds a reference, so the bitmap must outlive the surface. A pixel that is not writable reads as
// black, and a write to it is dropped, so a line may run past the edge.
struct DibSurface {
  const EDibBitmap& picture;
  BYTE* At(int x, int y) const {
    if (!picture.Writable(x, y)) return nullptr;
    return picture.PixelAt(x, y);
  }
  bool Read(int x, int y, COLORREF& c) const {
    const BYTE* p = At(x, y);
    c = p ? RGB(p[2], p[1], p[0]) : RGB(0, 0, 0);
    return true;
  }
  void Write(int x, int y, COLORREF c) const {
    if (BYTE* p = At(x, y)) {
      // Bytes in the bitmap run blue, green, red, the reverse of a COLORREF.
      p[0] = static_cast<BYTE>(Blue(c));
      p[1] = static_cast<BYTE>(Green(c));
      p[2] = static_cast<BYTE>(Red(c));
    }
  }
};

// The primary pixel takes weight w when the line is darker than the pixel,
// 255 - w otherwise; the caller passes 255 - w for the secondary one.
template <class Surface>
void Blend(const Surface& s, int x, int y, COLORREF colour, int lineLuminance, int w) {
  COLORREF p;
  if (!s.Read(x, y, p)) return;
  s.Write(x, y, SmoothBlend(colour, p, lineLuminance < Luminance(p) ? w : 255 - w));
}

template <class Surface>
void SmoothLine(const Surface& s, int x0, int y0, int x1, int y1, COLORREF colour) {
  // Lines always run downwards, so y only grows and just x needs a direction. Swapping the ends
  // also makes a line and its reverse take the same path.
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  s.Write(x0, y0, colour);
  const int step = x1 >= x0 ? 1 : -1;
  const int n = std::abs(x1 - x0);
  const int m = y1 - y0;
  if (m == 0) {
    for (int i = 1; i <= n; ++i) s.Write(x0 + step * i, y0, colour);
    return;
  }
  if (n == 0) {
    for (int i = 1; i <= m; ++i) s.Write(x0, y0 + i, colour);
    return;
  }
  if (n == m) {
    for (int i = 1; i <= m; ++i) s.Write(x0 + step * i, y0 + i, colour);
    return;
  }
  const int lum = Luminance(colour);
  // Holds how far the line lies past the current pixel on the shorter axis, in 1/65536 of a pixel.
  std::uint16_t error = 0;
  int x = x0, y = y0;
  if (n < m) {
    // n < m keeps the quotient below 65536, so it fits 16 bits; the product is formed in 64 bits.
    // For n = 3 and m = 4 it is 49152, three quarters of a pixel per row.
    const auto adjust = static_cast<std::uint16_t>((65536LL * n) / m);
    // One step fewer than the length, as the end pixel is written in full after the loop.
    for (int i = 0; i < m - 1; ++i) {
      const std::uint16_t before = error;
      error = static_cast<std::uint16_t>(error + adjust);
      // A sum no larger than before has wrapped past 65535, meaning a whole pixel was crossed.
      // With 49152 per row the fraction runs 49152, 32768, 16384, and x moves on the second and
      // third rows.
      if (error <= before) x += step;
      ++y;
      const int w = error >> 8;
      // The fraction's top byte is the weight: a quarter pixel (16384) gives 64, so a black line
      // on white leaves 64 in the near pixel and 191 in the far one.
      Blend(s, x, y, colour, lum, w);
      Blend(s, x + step, y, colour, lum, 255 - w);
    }
  } else {
    // The same walk with the axes exchanged: x moves at every step and y when the fraction wraps.
    const auto adjust = static_cast<std::uint16_t>((65536LL * m) / n);
    for (int i = 0; i < n - 1; ++i) {
      const std::uint16_t before = error;
      error = static_cast<std::uint16_t>(error + adjust);
      if (error <= before) ++y;
      x += step;
      const int w = error >> 8;
      Blend(s, x, y, colour, lum, w);
      Blend(s, x, y + 1, colour, lum, 255 - w);
    }
  }
  s.Write(x1, y1, colour);
}

}  // namespace

// Each channel goes from the smaller of the two values at b = 0 to the larger at b = 255,
// whichever colour it belongs to. That is why Blend turns the weight round for a line lighter than
// the pixel.
COLORREF SmoothBlend(COLORREF c, COLORREF p, int b) {
  auto channel = [b](int cv, int pv) { return static_cast<BYTE>(std::min(cv, pv) + b * std::abs(cv - pv) / 255); };
  return RGB(channel(Red(c), Red(p)), channel(Green(c), Green(p)), channel(Blue(c), Blue(p)));
}

void DrawSmoothLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  SmoothLine(DcSurface{dc}, x0, y0, x1, y1, colour);
}

void DrawSmoothLineOnDib(EDibBitmap& picture, int x0, int y0, int x1, int y1, COLORREF colour) {
  // The line and its blended neighbours stay within one pixel of its ends:
  // nothing to do when that misses the write box.
  const RECT box = picture.WriteBox();
  // The box's right and bottom edges lie outside it, hence >= there and < on the other two sides.
  if (std::max(x0, x1) + 1 < box.left || std::min(x0, x1) - 1 >= box.right || std::max(y0, y1) + 1 < box.top ||
      std::min(y0, y1) - 1 >= box.bottom)
    return;
  SmoothLine(DibSurface{picture}, x0, y0, x1, y1, colour);
}

bool IsAntialiasLibraryLoaded() { return true; }

void LoadAntialiasLibrary() {}

BOOL AntialiasTextOut(HDC dc, int x, int y, const char* text, int length) {
  LoadAntialiasLibrary();
  return TextOutA(dc, x, y, text, length);
}

bool ConvertBitmapFile(const char* source, const char* target) {
  LoadAntialiasLibrary();
  if (source == nullptr || target == nullptr) return false;
  const QString from = platform::QStringFromGbk(platform::ResolvePath(source));
  const QString to = platform::QStringFromGbk(platform::ResolvePath(target));
  QImage picture;
  // The source is read as BMP whatever its extension says.
  if (!picture.load(from, "BMP")) return false;
  // The format comes from the extension; one Qt cannot write fails before
  // the target is touched.
  const QByteArray format = QFileInfo(to).suffix().toLower().toLatin1();
  // Qt lists its formats in lower case, so the suffix is lowered first: "chart.PNG" is looked up
  // as "png". A target without an extension is refused.
  if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) return false;
  return picture.save(to, format.constData());
}

}  // namespace controls
