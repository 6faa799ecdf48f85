/*
 * Hands out a Dc over a window's pixels, falling back to a memory DC when WindowSurface yields no
 * usable area. GetWindowDc allocates a DC on either path, so each one has to come back through
 * ReleaseWindowDc, which deletes it. UseGdiWindowDcs registers a single static provider, so
 * repeated calls install the same object.
 */
#include "platform/painting/GdiWindowDcs.h"

#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {

// The window's area in the pixels of the nearest form above it (or itself).
PixelSurface WindowSurface(HWND hwnd) {
  auto record = WindowRegistry::Instance().Find(hwnd);
  POINT origin{0, 0};
  auto* canvas = static_cast<QImage*>(WindowRegistry::Instance().CanvasOf(hwnd, &origin));
  if (!record || !canvas) return {};
  const PixelSurface whole = PixelSurface::OfImage(*canvas);
  if (record->peer) return whole;
  return whole.Sub(origin.x, origin.y, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top);
}

}  // namespace

HDC GdiWindowDcs::GetWindowDc(HWND hwnd) {
  const PixelSurface surface = hwnd ? WindowSurface(hwnd) : PixelSurface();
  if (surface.valid()) return new Dc(surface);
  return CreateCompatibleDC(nullptr);
}

int GdiWindowDcs::ReleaseWindowDc(HWND, HDC dc) { return DeleteDC(dc); }

SIZE GdiWindowDcs::TextExtent(HDC dc, std::string_view gbkText, GdiObject* font) {
  SIZE size{0, 0};
  if (!dc) return size;
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32A(dc, gbkText.data(), static_cast<int>(gbkText.size()), &size);
  // The measuring font is selected only for the call; the DC goes back with the font it came with.
  if (previous) SelectObject(dc, previous);
  return size;
}

void UseGdiWindowDcs() {
  static GdiWindowDcs dcs;
  SetWindowDcProvider(&dcs);
}

}  // namespace platform
