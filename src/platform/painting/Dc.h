// Internal to the platform layer: a device context, the drawing state that an
// HDC names. A memory DC draws into the bitmap selected into it; a DC over a
// surface (a window's off-screen image) draws into memory someone else owns.
// GUI thread only.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "platform/painting/GdiObject.h"

namespace platform {

class Dc {
 public:
  class PainterCache;

  // A memory DC with its own 1x1 default bitmap selected.
  Dc();
  // A DC over pixels owned elsewhere (a window's image); bitmaps cannot be
  // selected into it. The image must outlive the DC.
  explicit Dc(QImage& target);
  // A DC over part of someone else's pixels (a child window's area).
  explicit Dc(const PixelSurface& target);
  ~Dc();
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  // Where drawing goes now: the selected bitmap's pixels or the target's,
  // limited to the clip rectangle when one is set.
  PixelSurface surface() const;
  // The whole of those pixels, ignoring the clip (reading bits back).
  PixelSurface unclippedSurface() const;

  // Runs `draw` with a painter in the picture's coordinates that can touch
  // only `area` of the current pixels (and the clip). The painter stays open
  // on 32-bit top-down pixels between calls, so a paint of many texts opens
  // it once; the caller sets the painter's font, pen and brush each time.
  void paint(const QRect& area, const std::function<void(QPainter&)>& draw);

  GdiObject* select(GdiObject* object);
  bool isMemoryDc() const { return defaultBitmap_ != nullptr; }

  GdiObject* pen() const { return pen_; }
  GdiObject* brush() const { return brush_; }
  GdiObject* font() const { return font_; }
  GdiObject* bitmap() const { return bitmap_; }

  COLORREF textColour = RGB(0, 0, 0);
  COLORREF bkColour = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT position{0, 0};
  std::optional<QRect> clip;  // the clip region (rectangles only); none: the whole surface
  int stretchMode = 1;        // SetStretchBltMode; every mode samples the nearest pixel

 private:
  std::unique_ptr<GdiObject> defaultBitmap_;
  PixelSurface target_;
  GdiObject* pen_;
  GdiObject* brush_;
  GdiObject* font_;
  GdiObject* bitmap_ = nullptr;
  std::unique_ptr<PainterCache> painter_;
};

}  // namespace platform
