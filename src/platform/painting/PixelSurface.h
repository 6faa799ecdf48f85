// Internal to the platform layer: pixel memory a device context draws into.
// Pixels are blue, green, red bytes (plus an unused fourth byte that stays
// 0xFF in 32-bit images), rows top-down or bottom-up. The surface never owns
// its memory.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>

#include "platform/windows/WinTypes.h"

namespace platform {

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
  std::uint8_t* at(int x, int y) const;

  // Colours are COLORREF (0x00BBGGRR); callers check contains() first.
  COLORREF get(int x, int y) const;
  void set(int x, int y, COLORREF colour) const;
  // Combines `pen` with the pixel by a binary raster operation (R2_*).
  void combine(int x, int y, COLORREF pen, int rop2) const;
  // Sets or combines a run of pixels on row y, clipped to the surface.
  void span(int x0, int x1, int y, COLORREF colour, int rop2) const;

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
  int clipRight() const { return clip_.left() + clip_.width(); }
  int clipBottom() const { return clip_.top() + clip_.height(); }
};

// The binary raster operation: each result bit from the pen bit and the
// destination bit, by the operation's truth table.
COLORREF ApplyRop2(int rop2, COLORREF pen, COLORREF dst);
// The ternary raster operation of a block transfer (pattern, source, destination).
COLORREF ApplyRop3(DWORD rop, COLORREF pattern, COLORREF src, COLORREF dst);

}  // namespace platform
