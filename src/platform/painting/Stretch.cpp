// Stretched block transfers, and the colour rules of monochrome bitmaps.
#include <algorithm>
#include <vector>

#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"
#include "platform/painting/Monochrome.h"

using platform::Dc;
using platform::PixelSurface;

namespace platform {

// A DC without a bitmap counts as colour.
bool IsMonochrome(const Dc& dc) { return dc.bitmap() && dc.bitmap()->monochrome(); }

// Only a transfer between a monochrome and a colour bitmap changes anything. From monochrome,
// black takes the destination's text colour and anything else its background colour. To
// monochrome, pixels equal to the source's background colour turn white and all others black, so
// the source DC's bkColour decides the picture.
COLORREF ConvertForBlit(const Dc& dst, const Dc& src, COLORREF colour) {
  const bool fromMono = IsMonochrome(src), toMono = IsMonochrome(dst);
  if (fromMono && !toMono) return colour == RGB(0, 0, 0) ? dst.textColour : dst.bkColour;
  if (toMono && !fromMono) return colour == src.bkColour ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return colour;
}

}  // namespace platform

namespace {

// The plain copy between colour bitmaps, wholly inside the source and not
// onto itself: pixel bytes straight from row to row, no colour conversion.
bool FastCopy(const Dc& dst, const Dc& src, DWORD rop, const PixelSurface& target, const PixelSurface& source,
              const std::vector<int>& columns, const std::vector<int>& rows, int x0, int y0) {
  // Other raster operations need the destination pixel, and monochrome bitmaps need
  // ConvertForBlit; the loops in StretchBlt do both.
  if (rop != SRCCOPY || platform::IsMonochrome(dst) || platform::IsMonochrome(src)) return false;
  // Surfaces starting at the same pixel are refused, because a direct copy could overwrite pixels
  // it has yet to read. StretchBlt then goes through its block buffer.
  if (source.at(0, 0) == target.at(0, 0)) return false;
  const auto [cMin, cMax] = std::minmax_element(columns.begin(), columns.end());
  const auto [rMin, rMax] = std::minmax_element(rows.begin(), rows.end());
  // The copy loop has no bounds test of its own, so the extremes are checked once here. One index
  // outside sends the whole transfer to the slower path, which reads such pixels as black.
  if (*cMin < 0 || *cMax >= source.width() || *rMin < 0 || *rMax >= source.height()) return false;
  const int sStep = source.bytesPerPixel(), dStep = target.bytesPerPixel();
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::uint8_t* from = source.at(0, rows[r]);
    std::uint8_t* to = target.at(x0, y0 + static_cast<int>(r));
    for (int column : columns) {
      const std::uint8_t* p = from + static_cast<std::ptrdiff_t>(column) * sStep;
      to[0] = p[0];
      to[1] = p[1];
      to[2] = p[2];
      if (dStep == 4) to[3] = 0xFF;
      to += dStep;
    }
  }
  return true;
}

}  // namespace

// Returns the previous mode. A null DC or a mode out of range gives 0 and changes nothing.
int SetStretchBltMode(HDC dc, int mode) {
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = dc->stretchMode;
  dc->stretchMode = mode;
  return previous;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop) {
  if (!dst || !dst->surface().valid() || !src || !src->surface().valid()) return FALSE;
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return FALSE;
  // A sign that differs between source and destination mirrors that axis.
  const bool mirrorX = (width < 0) != (srcWidth < 0), mirrorY = (height < 0) != (srcHeight < 0);
  // A negative extent runs left or up from its starting pixel, which stays included: x = 100 with
  // width = -10 becomes x = 91 with width = 10, covering 91 to 100. The mirror flags must be taken
  // before this, while the signs are still there.
  if (width < 0) x += width + 1, width = -width;
  if (height < 0) y += height + 1, height = -height;
  if (srcWidth < 0) srcX += srcWidth + 1, srcWidth = -srcWidth;
  if (srcHeight < 0) srcY += srcHeight + 1, srcHeight = -srcHeight;
  const PixelSurface target = dst->surface();
  const PixelSurface source = src->unclippedSurface();
  const COLORREF pattern = dst->brush()->hollow() ? 0 : dst->brush()->colour();
  const QRect b = target.bounds();
  // Only the loop limits are clipped. x and width stay whole, so the scale and the source pixel
  // chosen for each column don't depend on the clip.
  const int x0 = std::max(x, b.left()), x1 = std::min(x + width, b.left() + b.width());
  const int y0 = std::max(y, b.top()), y1 = std::min(y + height, b.top() + b.height());
  // Nothing visible to draw counts as success.
  if (x0 >= x1 || y0 >= y1) return TRUE;
  // Source columns and rows by nearest pixel, read before writing: the
  // source may be the destination.
  std::vector<int> columns(static_cast<size_t>(x1 - x0));
  for (int dx = x0; dx < x1; ++dx) {
    // With srcX = 10, srcWidth = 2 and width = 4, i runs 0 to 3 and picks columns 10, 10, 11, 11;
    // mirrored, 11, 11, 10, 10. Since i stays below width, the offset stays below srcWidth. The
    // product is taken in 64 bits so that large extents don't overflow.
    const int i = mirrorX ? x + width - 1 - dx : dx - x;
    columns[static_cast<size_t>(dx - x0)] = srcX + static_cast<int>(static_cast<long long>(i) * srcWidth / width);
  }
  std::vector<int> rows(static_cast<size_t>(y1 - y0));
  for (int dy = y0; dy < y1; ++dy) {
    const int j = mirrorY ? y + height - 1 - dy : dy - y;
    rows[static_cast<size_t>(dy - y0)] = srcY + static_cast<int>(static_cast<long long>(j) * srcHeight / height);
  }
  if (FastCopy(*dst, *src, rop, target, source, columns, rows, x0, y0)) return TRUE;
  std::vector<COLORREF> block(columns.size() * static_cast<size_t>(y1 - y0));
  for (int dy = y0; dy < y1; ++dy) {
    const int sy = rows[static_cast<size_t>(dy - y0)];
    for (size_t c = 0; c < columns.size(); ++c) {
      const int sx = columns[c];
      const bool inside = sx >= 0 && sy >= 0 && sx < source.width() && sy < source.height();
      // Black stands in for pixels beyond the source, and it is converted like any other pixel:
      // from a monochrome source it becomes the text colour.
      const COLORREF raw = inside ? source.get(sx, sy) : RGB(0, 0, 0);
      block[static_cast<size_t>(dy - y0) * columns.size() + c] = platform::ConvertForBlit(*dst, *src, raw);
    }
  }
  for (int dy = y0; dy < y1; ++dy) {
    for (int dx = x0; dx < x1; ++dx) {
      const COLORREF sc = block[static_cast<size_t>(dy - y0) * columns.size() + static_cast<size_t>(dx - x0)];
      target.set(dx, dy, rop == SRCCOPY ? sc : platform::ApplyRop3(rop, pattern, sc, target.get(dx, dy)));
    }
  }
  return TRUE;
}
