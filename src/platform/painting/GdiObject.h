// Internal to the platform layer: what a pen, brush, font or bitmap handle
// points at. Callers see only the opaque handles of Gdi.h.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/painting/Gdi.h"
#include "platform/painting/PixelSurface.h"

namespace platform {

class Dc;
class FontFace;

class GdiObject {
 public:
  enum class Kind { kPen, kBrush, kFont, kBitmap, kRegion };

  static std::unique_ptr<GdiObject> Pen(int style, int width, COLORREF colour);
  static std::unique_ptr<GdiObject> Brush(COLORREF colour, bool hollow);
  static std::unique_ptr<GdiObject> Font(const LOGFONTA& description);
  // Owns a 32-bit image of the size, cleared to black.
  static std::unique_ptr<GdiObject> Bitmap(int width, int height);
  static std::unique_ptr<GdiObject> BitmapOf(QImage image);
  // Borrows pixel memory the caller keeps alive.
  static std::unique_ptr<GdiObject> BitmapOver(const PixelSurface& surface);
  // Owns 32-bit memory whose fourth byte is the caller's (per-pixel alpha),
  // rows bottom-up unless topDown; cleared to zero.
  static std::unique_ptr<GdiObject> DibSection(int width, int height, bool topDown);
  // A black-and-white bitmap (kept as black and white 32-bit pixels).
  static std::unique_ptr<GdiObject> Monochrome(int width, int height);
  // A rectangular clip region.
  static std::unique_ptr<GdiObject> Region(const QRect& rect);

  Kind kind() const { return kind_; }
  bool monochrome() const { return monochrome_; }
  bool hasAlpha() const { return hasAlpha_; }  // a DIB section: the fourth byte is alpha
  const QRect& region() const { return region_; }
  const LOGFONTA& description() const { return description_; }
  // Geometric pens (ExtCreatePen): dash runs scale with the width and
  // ends are flat; PS_ALTERNATE sets every other pixel.
  bool geometric() const { return geometric_; }
  void setGeometric(bool on) { geometric_ = on; }
  bool stock() const { return stock_; }
  void markStock() { stock_ = true; }

  // Pens and brushes.
  int penStyle() const { return penStyle_; }
  int penWidth() const { return penWidth_; }
  COLORREF colour() const { return colour_; }
  bool hollow() const { return hollow_; }  // PS_NULL pen or NULL_BRUSH

  // Fonts: the Qt font for the description, with the pixel size GDI's height
  // asks for; made on first use, so DCs that never draw text need no fonts.
  const QFont& font() const;
  // Its metrics, and the advance width of a text, remembered: views measure
  // and draw the same texts paint after paint.
  const QFontMetrics& metrics() const;
  // Its ascent, descent and line height, remembered with the metrics.
  int ascent() const;
  int descent() const;
  int lineHeight() const;
  int advance(const QString& text) const;
  // The shaped glyphs of a one-line text, the pen at (0, 0) on the baseline;
  // remembered like the widths (shaping is most of a short text's drawing).
  QList<QGlyphRun> glyphs(const QString& text) const;

  // Bitmaps, and the DC a bitmap is selected into (at most one).
  const PixelSurface& surface() const { return surface_; }
  Dc* selectedInto() const { return selectedInto_; }
  void setSelectedInto(Dc* dc) { selectedInto_ = dc; }

  // How many DCs hold the object selected; it cannot be deleted meanwhile,
  // so a DC never draws with a freed object.
  int selections() const { return selections_; }
  void addSelection() { ++selections_; }
  void dropSelection() { --selections_; }

 private:
  explicit GdiObject(Kind kind) : kind_(kind) {}

  Kind kind_;
  bool stock_ = false;
  bool monochrome_ = false;
  bool hasAlpha_ = false;
  bool geometric_ = false;
  QRect region_;
  int penStyle_ = PS_SOLID;
  int penWidth_ = 1;
  COLORREF colour_ = 0;
  bool hollow_ = false;
  LOGFONTA description_{};
  mutable std::shared_ptr<const FontFace> face_;
  QImage image_;  // owned pixels; empty when the bitmap borrows memory
  PixelSurface surface_;
  Dc* selectedInto_ = nullptr;
  int selections_ = 0;
};

// The Qt font for a GDI description: face names mapped to installed fonts,
// CJK text always falling back to the installed CJK face.
QFont FontFromDescription(const LOGFONTA& description);

// A font with its metrics and the advance widths of the texts measured in
// it, shared by every font object of the same description: painters create
// and delete the same few fonts over and over.
class FontFace {
 public:
  explicit FontFace(const QFont& font)
      : font_(font), metrics_(font_), cell_{metrics_.ascent(), metrics_.descent(), metrics_.height()} {}
  static std::shared_ptr<const FontFace> For(const LOGFONTA& description);

  const QFont& font() const { return font_; }
  const QFontMetrics& metrics() const { return metrics_; }
  // The metrics every text drawn needs, asked of the font engine once.
  struct Cell {
    int ascent, descent, lineHeight;
  };
  const Cell& cell() const { return cell_; }
  int advance(const QString& text) const;
  QList<QGlyphRun> glyphs(const QString& text) const;

 private:
  QFont font_;
  QFontMetrics metrics_;
  Cell cell_;
  struct Advances;
  std::shared_ptr<Advances> advances_;
};

}  // namespace platform
