/*
 * Builds each kind of drawing object through a factory that sets just the fields its kind uses and
 * leaves the rest at their defaults. A font holds only its description at first; the first call
 * that needs a face fetches it with FontFace::For and keeps it in face_ for the later ones.
 * Bitmaps are reached through surface_, which describes either the object's own image_ or memory
 * that somebody else keeps alive. Factories that allocate pixels return null when Qt cannot make
 * the image.
 */
#include "platform/painting/GdiObject.h"

namespace platform {

std::unique_ptr<GdiObject> GdiObject::Pen(int style, int width, COLORREF colour) {
  std::unique_ptr<GdiObject> pen(new GdiObject(Kind::kPen));
  pen->penStyle_ = style;
  // Widths of 0 or less become 1, so dash runs multiplied by the width never collapse to nothing.
  pen->penWidth_ = width < 1 ? 1 : width;
  // Drops the top byte: 0x02102030 is stored as 0x00102030.
  pen->colour_ = colour & 0x00FFFFFF;
  pen->hollow_ = style == PS_NULL;
  return pen;
}

std::unique_ptr<GdiObject> GdiObject::Brush(COLORREF colour, bool hollow) {
  std::unique_ptr<GdiObject> brush(new GdiObject(Kind::kBrush));
  brush->colour_ = colour & 0x00FFFFFF;
  brush->hollow_ = hollow;
  return brush;
}

std::unique_ptr<GdiObject> GdiObject::Font(const LOGFONTA& description) {
  std::unique_ptr<GdiObject> font(new GdiObject(Kind::kFont));
  font->description_ = description;
  return font;
}

const QFont& GdiObject::font() const {
  // Filling the cache in a const method works because face_ is mutable. Nothing changes
  // description_ after Font(), so the face never goes stale.
  if (!face_) face_ = FontFace::For(description_);
  return face_->font();
}

const QFontMetrics& GdiObject::metrics() const {
  if (!face_) face_ = FontFace::For(description_);
  return face_->metrics();
}

int GdiObject::ascent() const {
  if (!face_) face_ = FontFace::For(description_);
  return face_->cell().ascent;
}

int GdiObject::descent() const {
  if (!face_) face_ = FontFace::For(description_);
  return face_->cell().descent;
}

int GdiObject::lineHeight() const {
  if (!face_) face_ = FontFace::For(description_);
  return face_->cell().lineHeight;
}

int GdiObject::advance(const QString& text) const {
  if (!face_) face_ = FontFace::For(description_);
  return face_->advance(text);
}

QList<QGlyphRun> GdiObject::glyphs(const QString& text) const {
  if (!face_) face_ = FontFace::For(description_);
  return face_->glyphs(text);
}

std::unique_ptr<GdiObject> GdiObject::Bitmap(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return nullptr;
  image.fill(0xFF000000u);
  return BitmapOf(std::move(image));
}

std::unique_ptr<GdiObject> GdiObject::BitmapOf(QImage image) {
  if (image.isNull()) return nullptr;
  std::unique_ptr<GdiObject> bitmap(new GdiObject(Kind::kBitmap));
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  bitmap->image_ = std::move(image);
  // Taken only once the image sits in the object, since the surface must describe pixels that live
  // as long as the bitmap.
  bitmap->surface_ = PixelSurface::OfImage(bitmap->image_);
  return bitmap;
}

std::unique_ptr<GdiObject> GdiObject::BitmapOver(const PixelSurface& surface) {
  std::unique_ptr<GdiObject> bitmap(new GdiObject(Kind::kBitmap));
  bitmap->surface_ = surface;
  return bitmap;
}

std::unique_ptr<GdiObject> GdiObject::DibSection(int width, int height, bool topDown) {
  std::unique_ptr<GdiObject> bitmap(new GdiObject(Kind::kBitmap));
  bitmap->image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  if (bitmap->image_.isNull()) return nullptr;
  bitmap->image_.fill(0u);
  QImage& image = bitmap->image_;
  // The last argument asks for bottom-up rows, hence the negation.
  bitmap->surface_ = PixelSurface(image.bits(), width, height, static_cast<int>(image.bytesPerLine()), 4, !topDown);
  bitmap->hasAlpha_ = true;
  return bitmap;
}

std::unique_ptr<GdiObject> GdiObject::Monochrome(int width, int height) {
  std::unique_ptr<GdiObject> bitmap = Bitmap(width, height);
  if (bitmap) bitmap->monochrome_ = true;
  return bitmap;
}

std::unique_ptr<GdiObject> GdiObject::Region(const QRect& rect) {
  std::unique_ptr<GdiObject> region(new GdiObject(Kind::kRegion));
  region->region_ = rect;
  return region;
}

}  // namespace platform
