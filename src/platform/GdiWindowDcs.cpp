/*
 * Hands out DCs that draw straight into a form's canvas, and measures text. A window with its own
 * peer gets its whole canvas, and one without gets its part of the nearest ancestor's.
 * UseGdiWindowDcs installs the single provider.
 */
#include "platform/GdiWindowDcs.h"

#include "platform/Dc.h"
#include "platform/Gdi.h"
#include "platform/WindowPeer.h"
#include "platform/WindowRegistry.h"

namespace platform {
namespace {

// The window's area in the pixels of the nearest form above it (or itself).
PixelSurface WindowSurface(HWND hwnd) {
  auto record = WindowRegistry::Instance().Find(hwnd);
  if (!record) return {};
  if (record->peer) {
    auto* canvas = static_cast<QImage*>(record->peer->PeerCanvas());
    return canvas ? PixelSurface::OfImage(*canvas) : PixelSurface();
  }
  const int width = record->rect.right - record->rect.left;
  const int height = record->rect.bottom - record->rect.top;
  int left = 0, top = 0;
  // Sums offsets up to the first window with a peer: a window at (10, 20) in a parent at (5, 30)
  // inside the form starts at (15, 50). The form's own position is left out, as the canvas begins
  // at its corner.
  for (auto r = record; r; r = WindowRegistry::Instance().Find(r->parent)) {
    if (r->peer) {
      auto* canvas = static_cast<QImage*>(r->peer->PeerCanvas());
      return canvas ? PixelSurface::OfImage(*canvas).Sub(left, top, width, height) : PixelSurface();
    }
    left += r->rect.left;
    top += r->rect.top;
    if (r->parent == 0) break;
  }
  return {};
}

}  // namespace

HDC GdiWindowDcs::GetWindowDc(HWND hwnd) {
  const PixelSurface surface = hwnd ? WindowSurface(hwnd) : PixelSurface();
  if (surface.valid()) return new Dc(surface);
  // Without a canvas the caller still gets a DC, which ReleaseWindowDc deletes in the same way.
  return CreateCompatibleDC(nullptr);
}

int GdiWindowDcs::ReleaseWindowDc(HWND, HDC dc) { return DeleteDC(dc); }

SIZE GdiWindowDcs::TextExtent(HDC dc, std::string_view gbkText, GdiObject* font) {
  SIZE size{0, 0};
  if (!dc) return size;
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32A(dc, gbkText.data(), static_cast<int>(gbkText.size()), &size);
  if (previous) SelectObject(dc, previous);
  return size;
}

void UseGdiWindowDcs() {
  static GdiWindowDcs dcs;
  SetWindowDcProvider(&dcs);
}

}  // namespace platform
