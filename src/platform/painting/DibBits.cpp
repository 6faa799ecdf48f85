// Bitmaps made from and read back into the caller's bits, object queries and
// device capabilities.
#include <algorithm>
#include <cstring>

#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"

using platform::GdiObject;
using platform::PixelSurface;

namespace {

// Rounds the bits up to whole bytes, then the bytes up to a multiple of alignBytes: 5 pixels of 24
// bits are 15 bytes, 16 when aligned to 4.
int RowBytes(int width, int bitsPerPixel, int alignBytes) {
  const int bytes = (width * bitsPerPixel + 7) / 8;
  return (bytes + alignBytes - 1) / alignBytes * alignBytes;
}

// The lowest address of a surface's pixel memory (its first row in memory).
void* MemoryStart(const PixelSurface& s) { return std::min(s.at(0, 0), s.at(0, s.height() - 1)); }

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD) {
  // Cleared before any check, so a failed call leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth < 1 || h.biHeight == 0) return nullptr;
  // A negative height asks for rows stored top-down; the size uses its magnitude and the sign
  // travels separately as the last argument of DibSection.
  const long height = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
  // Multiplied in 64 bits so the product cannot wrap before the comparison; 16384 x 16384 is
  // exactly the limit and still passes.
  if (static_cast<long long>(h.biWidth) * height > (1LL << 28)) return nullptr;  // far beyond any screen
  auto bitmap = GdiObject::DibSection(h.biWidth, static_cast<int>(height), h.biHeight < 0);
  if (!bitmap) return nullptr;
  // In a bottom-up section the picture's last row comes first in memory, so the address of row 0
  // would not be the start of the block.
  if (bits) *bits = MemoryStart(bitmap->surface());
  return bitmap.release();
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 1 || height < 1 || planes != 1) return nullptr;
  if (bitsPerPixel == 1) {
    auto bitmap = GdiObject::Monochrome(width, height);
    if (!bitmap) return nullptr;
    const int stride = RowBytes(width, 1, 2);
    const auto* rows = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit of its byte: x = 10 tests byte 1 with mask 0x20.
        // Null bits make every pixel black.
        const bool white = rows && (rows[y * stride + x / 8] & (0x80 >> (x % 8)));
        bitmap->surface().set(x, y, white ? RGB(255, 255, 255) : RGB(0, 0, 0));
      }
    }
    return bitmap.release();
  }
  if (bitsPerPixel == 32) {
    auto bitmap = GdiObject::Bitmap(width, height);
    if (!bitmap) return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(bits);
    // 32-bit rows need no padding, so p runs straight on from one row to the next. With null bits
    // the loop is skipped and the bitmap stays as created.
    for (int y = 0; p && y < height; ++y) {
      for (int x = 0; x < width; ++x, p += 4) bitmap->surface().set(x, y, RGB(p[2], p[1], p[0]));
    }
    return bitmap.release();
  }
  return nullptr;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  if (!bitmap || bitmap->kind() != GdiObject::Kind::kBitmap || !info || usage != DIB_RGB_COLORS) return 0;
  const PixelSurface& s = bitmap->surface();
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer the call only describes the bitmap: the header is filled in for 32-bit rows,
  // and the positive height means bottom-up.
  if (!bits) {
    h.biWidth = s.width();
    h.biHeight = s.height();
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(RowBytes(s.width(), 32, 4) * s.height());
    return s.height();
  }
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth != s.width()) return 0;
  const bool topDown = h.biHeight < 0;
  const int height = std::min(topDown ? -h.biHeight : h.biHeight, static_cast<LONG>(s.height()));
  if (start >= static_cast<UINT>(height)) return 0;
  const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(height) - start));
  const int step = h.biBitCount / 8, stride = RowBytes(s.width(), h.biBitCount, 4);
  auto* out = static_cast<std::uint8_t*>(bits);
  // Scan lines count from the bottom of the picture, as in the bits' own order.
  for (int line = 0; line < count; ++line) {
    const int fromBottom = static_cast<int>(start) + line;
    const int y = topDown ? fromBottom : height - 1 - fromBottom;
    // Rows are placed by line, not by start, so the first requested scan line lands at the
    // beginning of the buffer.
    std::uint8_t* row = out + static_cast<std::ptrdiff_t>(line) * stride;
    for (int x = 0; x < s.width(); ++x) {
      const COLORREF c = s.get(x, y);
      // A COLORREF holds blue in bits 16 to 23 and red in the lowest byte, while the buffer wants
      // blue first.
      row[x * step] = static_cast<std::uint8_t>(c >> 16);
      row[x * step + 1] = static_cast<std::uint8_t>(c >> 8);
      row[x * step + 2] = static_cast<std::uint8_t>(c);
      if (step == 4) row[x * step + 3] = s.alpha(x, y);
    }
  }
  return count;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  if (!object) return 0;
  // A null out returns the size needed, a buffer that is too small returns 0 and stays untouched,
  // and a larger one is filled only up to that size.
  auto put = [&](const auto& value) -> int {
    const int need = static_cast<int>(sizeof value);
    if (!out) return need;
    if (size < need) return 0;
    std::memcpy(out, &value, sizeof value);
    return need;
  };
  switch (object->kind()) {
    case GdiObject::Kind::kPen: {
      const int style = object->penStyle() | (object->geometric() ? static_cast<int>(PS_GEOMETRIC) : 0);
      return put(LOGPEN{static_cast<UINT>(style), POINT{object->penWidth(), 0}, object->colour()});
    }
    case GdiObject::Kind::kBrush:
      return put(LOGBRUSH{object->hollow() ? 1u /* BS_NULL */ : BS_SOLID, object->colour(), 0});
    case GdiObject::Kind::kFont:
      return put(object->description());
    case GdiObject::Kind::kBitmap: {
      const PixelSurface& s = object->surface();
      // Monochrome bitmaps report depth 1 whatever their surface uses per pixel, and the row size
      // follows from that depth.
      const WORD depth = object->monochrome() ? 1 : static_cast<WORD>(s.bytesPerPixel() * 8);
      return put(BITMAP{0, s.width(), s.height(), RowBytes(s.width(), depth, 2), 1, depth,
                        object->hasAlpha() ? MemoryStart(s) : nullptr});
    }
    case GdiObject::Kind::kRegion:
      return 0;
  }
  return 0;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  const PixelSurface s = dc->unclippedSurface();
  switch (index) {
    case HORZRES:
      return s.width();
    case VERTRES:
      return s.height();
    case BITSPIXEL:
      // A DC over a surface has no bitmap and reports 32.
      return dc->bitmap() && dc->bitmap()->monochrome() ? 1 : 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}
