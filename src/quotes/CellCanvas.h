// The quote list's painter: one QPainter over the grid's off-screen image for
// a whole repaint (or a row), with GDI's rules where the list relies on them:
// fitted right-aligned text or "***", exclusive line ends, GBK texts. Opening
// a painter per text and measuring through the DC for every cell cost several
// times more than the list's budget. GUI thread only.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <string_view>

#include "platform/painting/Gdi.h"

class CellCanvas {
 public:
  explicit CellCanvas(QImage& image);

  void Fill(const RECT& r, COLORREF colour);
  // Text in the font and colour, placed as DrawFittedText places it.
  void Text(HFONT font, COLORREF colour, const RECT& r, std::string_view gbk, int align, int valign);
  // Text a, " / " in the separator colour, text b, as DrawFittedTextPair does.
  void Pair(HFONT font, COLORREF a, COLORREF b, COLORREF separator, const RECT& r, std::string_view textA,
            std::string_view textB, int align, int valign);
  // A GDI line from (x0, y0) to (x1, y1), the last point left out.
  void Line(COLORREF colour, int x0, int y0, int x1, int y1);

 private:
  struct Face {
    HFONT handle = nullptr;
    QFont font;
    QFontMetrics metrics{QFont()};
    int ascent = 0, height = 0;
  };
  const Face& Use(HFONT font);
  int Width(const Face& f, const QString& s) const;
  void Draw(const Face& f, const QPoint& baseline, const QString& s);
  void Stars(const Face& f, COLORREF colour, const RECT& r);
  void Pen(COLORREF colour);

  QPainter painter_;
  Face faces_[4];
  int used_ = 0;
  HFONT current_ = nullptr;
  COLORREF pen_ = 0;
  bool penSet_ = false;
};

// GBK bytes as a QString; plain ASCII without the codec.
QString TextOfGbk(std::string_view gbk);
