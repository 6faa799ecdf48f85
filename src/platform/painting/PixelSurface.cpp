/*
 * Reads and writes pixels in place through a view that hides row order and pixel size from its
 * callers. Clipped and Sub return further views of the same memory, so drawing through one shows
 * in the others. Both fill and paint first cut their area to the clip, then pick a direct route
 * for 32-bit pixels or a slower one that handles the bytes singly. ApplyRop3 stands apart and
 * combines single colours.
 */
#include "platform/painting/PixelSurface.h"

#include <algorithm>
#include <cstring>

#include "platform/painting/Gdi.h"

namespace platform {

PixelSurface::PixelSurface(std::uint8_t* bits, int width, int height, int stride, int bytesPerPixel, bool bottomUp)
    : bits_(bits),
      width_(width),
      height_(height),
      stride_(stride),
      bytesPerPixel_(bytesPerPixel),
      bottomUp_(bottomUp),
      clip_(0, 0, width, height) {}

// A clip can only shrink, since the new one is intersected with the one already held. Size and
// coordinates stay those of the full surface.
PixelSurface PixelSurface::Clipped(const QRect& clip) const {
  PixelSurface out = *this;
  out.clip_ = clip_.intersected(clip);
  if (out.clip_.isEmpty()) out.clip_ = QRect(0, 0, 0, 0);
  return out;
}

PixelSurface PixelSurface::OfImage(QImage& image) {
  if (image.isNull()) return {};
  // The view borrows the image's memory, so the image must outlive it. It assumes four bytes per
  // pixel, and bits() detaches shared data first, so writes do not reach other copies of the
  // image.
  return PixelSurface(image.bits(), image.width(), image.height(), static_cast<int>(image.bytesPerLine()), 4, false);
}

PixelSurface PixelSurface::Sub(int left, int top, int width, int height) const {
  const int l = std::max(left, 0), t = std::max(top, 0);
  // The request is cut to the surface: left 90 and width 20 on a 100-wide surface leave columns 90
  // to 99, ten in all.
  const int r = std::min(left + width, width_), b = std::min(top + height, height_);
  if (!bits_ || r <= l || b <= t) return {};
  PixelSurface sub = *this;
  sub.width_ = r - l;
  sub.height_ = b - t;
  // The inherited clip moves into the new coordinates, so a sub-surface cannot draw where its
  // parent was not allowed to.
  sub.clip_ = clip_.translated(-l, -t).intersected(QRect(0, 0, sub.width_, sub.height_));
  // Bottom-up rows: the sub-surface's last row is the lowest in memory.
  sub.bits_ = at(l, bottomUp_ ? b - 1 : t);
  return sub;
}

void PixelSurface::span(int x0, int x1, int y, COLORREF colour, int rop2) const {
  fill(x0, y, x1, y + 1, colour, rop2);
}

// x1 and y1 are exclusive, so an empty or reversed range draws nothing.
void PixelSurface::fill(int x0, int y0, int x1, int y1, COLORREF colour, int rop2) const {
  x0 = std::max(x0, clip_.left());
  x1 = std::min(x1, clipRight());
  y0 = std::max(y0, clip_.top());
  y1 = std::min(y1, clipBottom());
  if (!bits_ || x0 >= x1 || y0 >= y1 || rop2 == R2_NOP) return;
  if (bytesPerPixel_ != 4) return fillBytes(x0, y0, x1, y1, colour, rop2);
  const std::uint32_t pen = PixelWord(colour);
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(at(x0, y));
    if (rop2 == R2_COPYPEN) {
      std::fill(row, row + (x1 - x0), pen);
    } else {
      for (int x = x0; x < x1; ++x) CombineWord(row++, pen, rop2);
    }
  }
}

void PixelSurface::fillBytes(int x0, int y0, int x1, int y1, COLORREF colour, int rop2) const {
  const std::uint8_t blue = static_cast<std::uint8_t>(colour >> 16), green = static_cast<std::uint8_t>(colour >> 8),
                     red = static_cast<std::uint8_t>(colour);
  const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * bytesPerPixel_;
  const std::uint8_t* first = nullptr;
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* p = at(x0, y);
    // Only a plain copy may reuse the first row; other operations depend on what each destination
    // pixel already holds.
    if (rop2 == R2_COPYPEN && first != nullptr) {
      std::memcpy(p, first, rowBytes);  // every row of a copy is the same
      continue;
    }
    for (int x = x0; x < x1; ++x, p += bytesPerPixel_) {
      if (rop2 == R2_COPYPEN) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
      } else {
        const COLORREF c = ApplyRop2(rop2, colour, RGB(p[2], p[1], p[0]));
        p[0] = static_cast<std::uint8_t>(c >> 16);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c);
      }
    }
    first = at(x0, y);
  }
}

void PixelSurface::paint(const QRect& area, const std::function<void(QPainter&)>& draw) const {
  const QRect clipped = area.intersected(clip_);
  if (!bits_ || clipped.isEmpty()) return;
  if (bytesPerPixel_ == 4 && !bottomUp_) {
    // This QImage wraps the surface's own memory without copying, so the painter draws straight
    // into it.
    QImage target(bits_, width_, height_, stride_, QImage::Format_RGB32);
    QPainter painter(&target);
    painter.setClipRect(clipped);
    draw(painter);
    return;
  }
  // Other layouts go through a scratch image. It is loaded with the current pixels first, so
  // blending sees the real background and untouched pixels are written back unchanged.
  QImage scratch(clipped.size(), QImage::Format_RGB32);
  for (int y = 0; y < clipped.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(scratch.scanLine(y));
    const std::uint8_t* p = at(clipped.left(), clipped.top() + y);
    for (int x = 0; x < clipped.width(); ++x, p += bytesPerPixel_) row[x] = qRgb(p[2], p[1], p[0]);
  }
  {
    // The inner scope ends the painter before the scratch rows are read back. The translation lets
    // draw keep using surface coordinates.
    QPainter painter(&scratch);
    painter.translate(-clipped.topLeft());
    draw(painter);
  }
  for (int y = 0; y < clipped.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    std::uint8_t* p = at(clipped.left(), clipped.top() + y);
    for (int x = 0; x < clipped.width(); ++x, p += bytesPerPixel_) {
      p[0] = static_cast<std::uint8_t>(qBlue(row[x]));
      p[1] = static_cast<std::uint8_t>(qGreen(row[x]));
      p[2] = static_cast<std::uint8_t>(qRed(row[x]));
      if (bytesPerPixel_ == 4) p[3] = 0xFF;
    }
  }
}

COLORREF ApplyRop3(DWORD rop, COLORREF pattern, COLORREF src, COLORREF dst) {
  // The operation's second byte is an 8-bit table indexed by (P << 2) | (S << 1) | D.
  const unsigned table = (rop >> 16) & 0xFF;
  COLORREF result = 0;
  // Each set table bit adds the pixels matching that P, S, D combination, for all colour bits at
  // once. SRCCOPY has table 0xCC, bits 2, 3, 6 and 7, which are the entries with S set, so the
  // result is src.
  for (unsigned i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    const COLORREF p = (i & 4) ? pattern : ~pattern;
    const COLORREF s = (i & 2) ? src : ~src;
    const COLORREF d = (i & 1) ? dst : ~dst;
    result |= p & s & d;
  }
  // The complements above also set the top byte, which a COLORREF must keep zero.
  return result & 0x00FFFFFF;
}

}  // namespace platform
