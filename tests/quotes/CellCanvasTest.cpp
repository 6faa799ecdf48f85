// The list's painter draws remembered glyphs: the pixels must be those of
// Qt's own text drawing in the same font at the same place, for numbers,
// Chinese names, pairs, texts too wide for their cell and decorated fonts.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <memory>
#include <string>

#include "platform/painting/Gdi.h"
#include "platform/painting/GdiObject.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "quotes/CellCanvas.h"
#include "quotes/FittedText.h"

namespace {

// A COLORREF holds red in its lowest byte: RGB(255, 0, 0) is 0x0000FF, which read as Qt's 0xRRGGBB
// would be blue.
QColor Colour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Owns its handle and deletes it at the end, so the test cases hold pointers to fonts; a copy
// would delete the same handle twice.
struct Font {
  Font(const char* faceUtf8, int height, bool underline) {
    LOGFONTA d{};
    // A negative height asks for the height of the characters, not of the whole line cell.
    d.lfHeight = height;
    d.lfUnderline = underline ? 1 : 0;
    const std::string face = platform::GBK(faceUtf8);
    // The face name is cut one byte short of the field, and the zeroed structure then keeps it
    // terminated.
    std::memcpy(d.lfFaceName, face.data(), std::min(face.size(), sizeof d.lfFaceName - 1));
    handle = CreateFontIndirectA(&d);
  }
  ~Font() { DeleteObject(handle); }
  HFONT handle;
};

// Qt's plain drawing of a fitted text, or of the stars that stand for it.
void PlainText(QImage& image, HFONT font, COLORREF colour, const RECT& r, const QString& s) {
  QPainter p(&image);
  p.setFont(font->font());
  p.setPen(Colour(colour));
  const QFontMetrics m(font->font());
  int x = 0, y = 0;
  // FitText answers false when the text does not fit. The stars then start 2 pixels inside the top
  // left corner: for the narrow cell at (10, 4), x is 12 and the top is 6.
  if (!FitText(r, m.horizontalAdvance(s), m.ascent() + m.descent(), kAlignRight, kAlignMiddle, &x, &y)) {
    p.drawText(QPoint(r.left + 2, r.top + 2 + m.ascent()), QStringLiteral("***"));
    return;
  }
  // FitText gives the top of the text while drawText wants the baseline, hence the added ascent.
  p.drawText(QPoint(x, y + m.ascent()), s);
}

TEST(CellCanvasTest, TextsAndPairsArePaintedAsQtDrawsThem) {
  // Fonts and their metrics need the application object, so it comes before the first font.
  platform::EnsureQtApplication();
  const Font arial("Arial", -12, false), song("宋体", -14, false), underlined("Arial", -12, true);
  const RECT cell{10, 4, 130, 24}, narrow{10, 4, 30, 24};
  struct Case {
    const Font* font;
    RECT r;
    const char* utf8;
  } cases[] = {
      {&arial, cell, "3456.78"}, {&arial, cell, "-12.5%"},    {&song, cell, "螺纹2405"},
      {&song, cell, "12345"},    {&arial, narrow, "3456.78"}, {&underlined, cell, "3456.78"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    QImage drawn(160, 30, QImage::Format_RGB32), plain(160, 30, QImage::Format_RGB32);
    // A new QImage has undefined pixels; without the same fill in both, the comparison would mean
    // nothing.
    drawn.fill(Qt::black);
    plain.fill(Qt::black);
    {
      // The canvas lives in a block of its own, so it has finished with the image before the
      // comparison.
      CellCanvas canvas(drawn);
      canvas.Text(c.font->handle, RGB(255, 255, 0), c.r, platform::GBK(c.utf8), kAlignRight, kAlignMiddle);
    }
    PlainText(plain, c.font->handle, RGB(255, 255, 0), c.r, QString::fromUtf8(c.utf8));
    EXPECT_EQ(drawn, plain);
  }

  // A pair: three texts side by side, each in its colour.
  QImage drawn(200, 30, QImage::Format_RGB32), plain(200, 30, QImage::Format_RGB32);
  drawn.fill(Qt::black);
  plain.fill(Qt::black);
  const RECT wide{0, 4, 190, 24};
  {
    CellCanvas canvas(drawn);
    // The colours are given as first text, second text, separator: red 1234, green 5678 and a blue
    // slash between them.
    canvas.Pair(arial.handle, RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), wide, "1234", "5678", kAlignRight,
                kAlignMiddle);
  }
  {
    QPainter p(&plain);
    p.setFont(arial.handle->font());
    const QFontMetrics m(arial.handle->font());
    const QString a = "1234", sep = " / ", b = "5678";
    const int wa = m.horizontalAdvance(a), ws = m.horizontalAdvance(sep), wb = m.horizontalAdvance(b);
    int x = 0, y = 0;
    // The three widths are fitted as one text, so the pair is aligned as a whole; each part then
    // starts where the one before it ends.
    ASSERT_TRUE(FitText(wide, wa + ws + wb, m.ascent() + m.descent(), kAlignRight, kAlignMiddle, &x, &y));
    p.setPen(QColor(255, 0, 0));
    p.drawText(QPoint(x, y + m.ascent()), a);
    p.setPen(QColor(0, 0, 255));
    p.drawText(QPoint(x + wa, y + m.ascent()), sep);
    p.setPen(QColor(0, 255, 0));
    p.drawText(QPoint(x + wa + ws, y + m.ascent()), b);
  }
  EXPECT_EQ(drawn, plain);
}

}  // namespace
