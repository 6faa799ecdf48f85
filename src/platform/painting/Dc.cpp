#include "platform/painting/Dc.h"

#include <QPainter>

namespace platform {

// A painter kept open over the pixels the DC last painted: opening one costs
// more than most texts take to draw.
class Dc::PainterCache {
 public:
  explicit PainterCache(const PixelSurface& whole)
      : key_(whole), image_(whole.bits(), whole.width(), whole.height(), whole.stride(), QImage::Format_RGB32) {
    painter_.begin(&image_);
  }
  bool Over(const PixelSurface& whole) const { return whole.SameMemory(key_); }
  QPainter& Painter() { return painter_; }

 private:
  PixelSurface key_;
  QImage image_;
  QPainter painter_;
};

namespace {

GdiObject* Hold(GdiObject* object) {
  object->addSelection();
  return object;
}

}  // namespace

Dc::Dc()
    : defaultBitmap_(GdiObject::Bitmap(1, 1)),
      pen_(Hold(GetStockObject(BLACK_PEN))),
      brush_(Hold(GetStockObject(WHITE_BRUSH))),
      font_(Hold(GetStockObject(SYSTEM_FONT))) {
  defaultBitmap_->markStock();
  bitmap_ = Hold(defaultBitmap_.get());
  bitmap_->setSelectedInto(this);
}

Dc::Dc(QImage& target) : Dc(PixelSurface::OfImage(target)) {}

Dc::Dc(const PixelSurface& target)
    : target_(target),
      pen_(Hold(GetStockObject(BLACK_PEN))),
      brush_(Hold(GetStockObject(WHITE_BRUSH))),
      font_(Hold(GetStockObject(SYSTEM_FONT))) {}

Dc::~Dc() {
  painter_.reset();
  // Whatever is still selected becomes free to delete again.
  for (GdiObject* object : {pen_, brush_, font_, bitmap_}) {
    if (!object) continue;
    object->dropSelection();
    if (object->selectedInto() == this) object->setSelectedInto(nullptr);
  }
}

PixelSurface Dc::unclippedSurface() const { return bitmap_ ? bitmap_->surface() : target_; }

PixelSurface Dc::surface() const {
  const PixelSurface whole = unclippedSurface();
  return clip ? whole.Clipped(*clip) : whole;
}

void Dc::paint(const QRect& area, const std::function<void(QPainter&)>& draw) {
  const PixelSurface whole = unclippedSurface();
  if (!whole.paintsInPlace()) return surface().paint(area, draw);
  const QRect clipped = area.intersected(surface().bounds());
  if (!whole.valid() || clipped.isEmpty()) return;
  if (!painter_ || !painter_->Over(whole)) {
    painter_.reset();
    painter_ = std::make_unique<PainterCache>(whole);
  }
  QPainter& painter = painter_->Painter();
  painter.resetTransform();
  painter.setClipRect(clipped);
  draw(painter);
}

GdiObject* Dc::select(GdiObject* object) {
  GdiObject** slot = nullptr;
  switch (object->kind()) {
    case GdiObject::Kind::kPen:
      slot = &pen_;
      break;
    case GdiObject::Kind::kBrush:
      slot = &brush_;
      break;
    case GdiObject::Kind::kFont:
      slot = &font_;
      break;
    case GdiObject::Kind::kBitmap:
      // Only memory DCs take bitmaps, and a bitmap sits in one DC at a time.
      if (!isMemoryDc()) return nullptr;
      if (object->selectedInto() && object->selectedInto() != this) return nullptr;
      painter_.reset();  // it painted the old bitmap's pixels
      bitmap_->setSelectedInto(nullptr);
      object->setSelectedInto(this);
      slot = &bitmap_;
      break;
    case GdiObject::Kind::kRegion:
      return nullptr;  // regions are copied into the clip (SelectClipRgn), never held
  }
  GdiObject* previous = *slot;
  previous->dropSelection();
  *slot = Hold(object);
  return previous;
}

}  // namespace platform
