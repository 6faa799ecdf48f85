// Internal to the platform layer: pixel memory a device context draws into.
// Pixels are blue, green, red bytes (plus an unused fourth byte that stays
// 0xFF in 32-bit images), rows top-down or bottom-up. The surface never owns
// its memory.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>

#include "platform/painting/Gdi.h"
#include "platform/windows/WinTypes.h"

namespace platform {

// The binary raster operation: each result bit from the pen bit and the
// destination bit, by the operation's truth table.
inline COLORREF ApplyRop2(int rop2, COLORREF pen, COLORREF dst) {
  // R2 codes are 1 + a 4-bit table indexed by (pen bit << 1) | destination bit.
  const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
  COLORREF result = 0;
  if (table & 1) result |= ~pen & ~dst;
  if (table & 2) result |= ~pen & dst;
  if (table & 4) result |= pen & ~dst;
  if (table & 8) result |= pen & dst;
  return result & 0x00FFFFFF;
}

// A COLORREF as the 32-bit word of an opaque pixel in memory (0xFFRRGGBB).
inline std::uint32_t PixelWord(COLORREF c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Combines a 32-bit pixel with a pen word by a binary raster operation; the
// operation is bitwise, so it works on the memory order of the channels too.
inline void CombineWord(std::uint32_t* pixel, std::uint32_t pen, int rop2) {
  switch (rop2) {
    case R2_COPYPEN:
      *pixel = pen;
      return;
    case R2_XORPEN:
      *pixel = (*pixel ^ pen) | 0xFF000000u;
      return;
    case R2_NOP:
      return;
    default:
      *pixel = 0xFF000000u | ApplyRop2(rop2, pen, *pixel);
  }
}

class PixelSurface {
 public:
  PixelSurface() = default;
  PixelSurface(std::uint8_t* bits, int width, int height, int stride, int bytesPerPixel, bool bottomUp);
  // A view of a QImage in Format_RGB32 or Format_ARGB32_Premultiplied (kept opaque).
  static PixelSurface OfImage(QImage& image);

  // The part of this surface inside the rectangle, as a surface of its own
  // whose (0, 0) is the rectangle's top-left; clipped to this surface.
  PixelSurface Sub(int left, int top, int width, int height) const;

  bool valid() const { return bits_ != nullptr; }
  std::uint8_t* bits() const { return bits_; }
  int stride() const { return stride_; }
  // 32-bit rows top-down: a painter can draw on the memory itself.
  bool paintsInPlace() const { return bits_ != nullptr && bytesPerPixel_ == 4 && !bottomUp_; }
  // The same pixel memory laid out the same way (clips aside).
  bool SameMemory(const PixelSurface& other) const {
    return bits_ == other.bits_ && width_ == other.width_ && height_ == other.height_ && stride_ == other.stride_ &&
           bytesPerPixel_ == other.bytesPerPixel_ && bottomUp_ == other.bottomUp_;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerPixel() const { return bytesPerPixel_; }
  // Inside the surface and its clip rectangle: the only pixels drawing may touch.
  bool contains(int x, int y) const {
    return x >= clip_.left() && y >= clip_.top() && x < clipRight() && y < clipBottom();
  }
  // The same pixels with drawing limited to the rectangle (a DC's clip region).
  PixelSurface Clipped(const QRect& clip) const;
  // Where drawing may go: the whole surface unless clipped.
  QRect bounds() const { return clip_; }
  // The fourth byte of 32-bit memory (a DIB section's own alpha); 255 otherwise.
  std::uint8_t alpha(int x, int y) const { return bytesPerPixel_ == 4 ? at(x, y)[3] : 255; }
  std::uint8_t* at(int x, int y) const {
    const int row = bottomUp_ ? height_ - 1 - y : y;
    return bits_ + static_cast<std::ptrdiff_t>(row) * stride_ + static_cast<std::ptrdiff_t>(x) * bytesPerPixel_;
  }

  // Colours are COLORREF (0x00BBGGRR); callers check contains() first.
  COLORREF get(int x, int y) const {
    const std::uint8_t* p = at(x, y);
    return RGB(p[2], p[1], p[0]);
  }
  void set(int x, int y, COLORREF colour) const {
    std::uint8_t* p = at(x, y);
    p[0] = static_cast<std::uint8_t>(colour >> 16);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour);
    if (bytesPerPixel_ == 4) p[3] = 0xFF;
  }
  // Combines `pen` with the pixel by a binary raster operation (R2_*).
  void combine(int x, int y, COLORREF pen, int rop2) const {
    if (rop2 == R2_COPYPEN) {
      set(x, y, pen);
    } else if (rop2 != R2_NOP) {
      set(x, y, ApplyRop2(rop2, pen, get(x, y)));
    }
  }
  // Sets or combines a run of pixels on row y, clipped to the surface.
  void span(int x0, int x1, int y, COLORREF colour, int rop2) const;
  // The same over the rows y0 .. y1 - 1.
  void fill(int x0, int y0, int x1, int y1, COLORREF colour, int rop2) const;

  // Runs `draw` with a painter in the picture's coordinates (top-left
  // origin, y down) that can touch only `area`. 32-bit top-down memory is
  // painted in place; other layouts through a 32-bit copy of the area, so
  // Qt renders glyphs the same way on every surface.
  void paint(const QRect& area, const std::function<void(QPainter&)>& draw) const;

 private:
  std::uint8_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int bytesPerPixel_ = 0;
  bool bottomUp_ = false;
  QRect clip_;
  // fill() on memory of other than 32-bit pixels, byte by byte.
  void fillBytes(int x0, int y0, int x1, int y1, COLORREF colour, int rop2) const;
  int clipRight() const { return clip_.left() + clip_.width(); }
  int clipBottom() const { return clip_.top() + clip_.height(); }
};

// The ternary raster operation of a block transfer (pattern, source, destination).
COLORREF ApplyRop3(DWORD rop, COLORREF pattern, COLORREF src, COLORREF dst);

}  // namespace platform
