// Icons: the colour picture with either an AND mask or its own alpha.
#include <QImage>
#include <vector>

#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"
#include "platform/painting/PictureFile.h"
#include "platform/qt/QtApplication.h"

namespace platform {

// The three arrays run row by row with width * height entries each, so pixel (x, y) sits at y *
// width + x in all of them.
struct Icon {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  std::vector<COLORREF> colour;  // premultiplied when hasAlpha
  std::vector<std::uint8_t> alpha;
  std::vector<bool> maskWhite;  // AND mask: white keeps the destination
};

}  // namespace platform

using platform::Icon;

namespace {

constexpr std::int64_t kMaxIconFileBytes = 4 << 20;

// Converting first guarantees 32-bit premultiplied rows, which the QRgb cast below and the blend
// in Over() rely on. The mask is derived from alpha, white only where a pixel is fully
// transparent, for draws that ask for the mask or the image alone.
std::unique_ptr<Icon> FromImage(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  auto icon = std::make_unique<Icon>();
  icon->width = image.width();
  icon->height = image.height();
  icon->hasAlpha = true;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      icon->colour.push_back(RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
      icon->alpha.push_back(static_cast<std::uint8_t>(qAlpha(row[x])));
      icon->maskWhite.push_back(qAlpha(row[x]) == 0);
    }
  }
  return icon;
}

// Source-over for a premultiplied source: the source is added as it is and only the destination is
// scaled, with 127 added to round. For s = 100, a = 128, d = 200 this gives 100 + (200 * 127 +
// 127) / 255 = 200. The cap at 255 stops a channel larger than its alpha from carrying into the
// next one.
COLORREF Over(COLORREF src, unsigned a, COLORREF dst) {
  COLORREF out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= std::min(255u, s + (d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info || !info->hbmMask) return nullptr;
  const platform::PixelSurface& mask = info->hbmMask->surface();
  auto icon = std::make_unique<Icon>();
  icon->width = mask.width();
  // Without a colour bitmap the mask holds both halves: AND on top, XOR below.
  const bool split = info->hbmColor == nullptr;
  // A 32 x 64 mask without a colour bitmap makes a 32 x 32 icon whose colours are read from rows
  // 32 to 63.
  icon->height = split ? mask.height() / 2 : mask.height();
  if (icon->width < 1 || icon->height < 1) return nullptr;
  const platform::PixelSurface& colour = split ? mask : info->hbmColor->surface();
  const int colourTop = split ? icon->height : 0;
  // The mask sets the icon's size. A larger colour bitmap is accepted and its surplus ignored; a
  // smaller one would be read out of bounds.
  if (colour.width() < icon->width || colour.height() < colourTop + icon->height) return nullptr;
  icon->hasAlpha = info->hbmColor && info->hbmColor->hasAlpha();
  for (int y = 0; y < icon->height; ++y) {
    for (int x = 0; x < icon->width; ++x) {
      icon->colour.push_back(colour.get(x, colourTop + y));
      icon->alpha.push_back(icon->hasAlpha ? colour.alpha(x, colourTop + y) : 255);
      icon->maskWhite.push_back(mask.get(x, y) != RGB(0, 0, 0));
    }
  }
  // The pixels were copied, so the icon does not depend on the caller's bitmaps. The caller owns
  // it until DestroyIcon.
  return icon.release();
}

HICON LoadIconFile(const char* path) {
  const QByteArray bytes = platform::ReadPictureFile(path, kMaxIconFileBytes);
  if (bytes.isEmpty()) return nullptr;
  platform::EnsureQtApplication();
  const QImage image = QImage::fromData(bytes);
  return image.isNull() ? nullptr : FromImage(image).release();
}

BOOL DestroyIcon(HICON icon) {
  if (!icon) return FALSE;
  delete icon;
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  if (!dc || !icon || !(flags & DI_NORMAL)) return FALSE;
  const platform::PixelSurface s = dc->surface();
  if (!s.valid()) return FALSE;
  if (width <= 0) width = icon->width;
  if (height <= 0) height = icon->height;
  for (int j = 0; j < height; ++j) {
    // Nearest source row, rounded down: a 32-row icon drawn 48 high takes row 47 * 32 / 48 = 31
    // for its last line, so the index stays inside the icon.
    const int iy = static_cast<int>(static_cast<long long>(j) * icon->height / height);
    for (int i = 0; i < width; ++i) {
      if (!s.contains(x + i, y + j)) continue;
      const size_t k = static_cast<size_t>(iy) * icon->width + static_cast<size_t>(i * icon->width / width);
      COLORREF d = s.get(x + i, y + j);
      if (icon->hasAlpha && (flags & DI_IMAGE) && (flags & DI_MASK)) {
        d = Over(icon->colour[k], icon->alpha[k], d);
      } else {
        // AND, then XOR: black mask pixels clear the destination so the XOR leaves the icon's
        // colour. Under a white mask, black keeps the destination and white inverts it.
        if (flags & DI_MASK) d = icon->maskWhite[k] ? d : RGB(0, 0, 0);
        if (flags & DI_IMAGE) d ^= icon->colour[k];
      }
      s.set(x + i, y + j, d & 0x00FFFFFF);
    }
  }
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
