#include "quotes/CellCanvas.h"

#include "platform/painting/GdiObject.h"
#include "platform/text/GbkQt.h"
#include "quotes/FittedText.h"

namespace {

QColor Colour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Glyph runs carry no decorations, and a run is one line.
bool ByGlyphs(const QFont& font, const QString& text) {
  if (font.underline() || font.strikeOut() || font.overline()) return false;
  for (QChar c : text)
    if (c.unicode() < 0x20) return false;
  return true;
}

}  // namespace

QString TextOfGbk(std::string_view gbk) {
  for (unsigned char c : gbk)
    if (c >= 0x80) return platform::QStringFromGbk(gbk);
  return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
}

CellCanvas::CellCanvas(QImage& image) : painter_(&image) {}

const CellCanvas::Face& CellCanvas::Use(HFONT font) {
  int i = 0;
  while (i < used_ && faces_[i].handle != font) ++i;
  if (i == used_) {
    if (used_ == 4) i = 3;  // more fonts than a list uses: reuse the last slot
    Face& f = faces_[i];
    f.handle = font;
    f.font = font != nullptr ? font->font() : QFont();
    f.metrics = QFontMetrics(f.font);
    f.ascent = f.metrics.ascent();
    f.height = f.metrics.ascent() + f.metrics.descent();
    if (used_ < 4) ++used_;
  }
  if (current_ != font) {
    painter_.setFont(faces_[i].font);
    current_ = font;
  }
  return faces_[i];
}

// Most cells of a row share a colour; a pen is not free to set.
void CellCanvas::Pen(COLORREF colour) {
  if (penSet_ && pen_ == colour) return;
  painter_.setPen(Colour(colour));
  pen_ = colour;
  penSet_ = true;
}

void CellCanvas::Fill(const RECT& r, COLORREF colour) {
  if (r.right > r.left && r.bottom > r.top)
    painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Colour(colour));
}

// The font object remembers each text's width and shaped glyphs: a list
// repaints the same few hundred texts again and again, and shaping them was
// most of a repaint.
int CellCanvas::Width(const Face& f, const QString& s) const {
  return f.handle != nullptr ? f.handle->advance(s) : f.metrics.horizontalAdvance(s);
}

void CellCanvas::Draw(const Face& f, const QPoint& baseline, const QString& s) {
  if (f.handle == nullptr || !ByGlyphs(f.font, s)) {
    painter_.drawText(baseline, s);
    return;
  }
  for (const QGlyphRun& run : f.handle->glyphs(s)) painter_.drawGlyphRun(baseline, run);
}

void CellCanvas::Stars(const Face& f, COLORREF colour, const RECT& r) {
  Pen(colour);
  Draw(f, QPoint(r.left + 2, r.top + 2 + f.ascent), QStringLiteral("***"));
}

void CellCanvas::Text(HFONT font, COLORREF colour, const RECT& r, std::string_view gbk, int align, int valign) {
  const Face& f = Use(font);
  const QString s = TextOfGbk(gbk);
  int x = 0, y = 0;
  if (!FitText(r, Width(f, s), f.height, align, valign, &x, &y)) {
    Stars(f, colour, r);
    return;
  }
  Pen(colour);
  Draw(f, QPoint(x, y + f.ascent), s);
}

void CellCanvas::Pair(HFONT font, COLORREF a, COLORREF b, COLORREF separator, const RECT& r, std::string_view textA,
                      std::string_view textB, int align, int valign) {
  const Face& f = Use(font);
  const QString sa = TextOfGbk(textA), sb = TextOfGbk(textB), ss = QStringLiteral(" / ");
  const int wa = Width(f, sa), wb = Width(f, sb);
  const int ws = Width(f, ss);
  int x = 0, y = 0;
  if (!FitText(r, wa + ws + wb, f.height, align, valign, &x, &y)) {
    Stars(f, a, r);
    return;
  }
  const int base = y + f.ascent;
  Pen(a);
  Draw(f, QPoint(x, base), sa);
  Pen(separator);
  Draw(f, QPoint(x + wa, base), ss);
  Pen(b);
  Draw(f, QPoint(x + wa + ws, base), sb);
}

void CellCanvas::Line(COLORREF colour, int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) return;
  // GDI leaves the last pixel out: end one step short along the line.
  const int dx = (x1 > x0) - (x1 < x0), dy = (y1 > y0) - (y1 < y0);
  Pen(colour);
  painter_.drawLine(QPoint(x0, y0), QPoint(x1 - dx, y1 - dy));
}
