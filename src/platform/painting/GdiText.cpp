// Text output with GDI's placement: TextOut's y is the top of the character
// cell (or its baseline/bottom by the text alignment), DrawText lays out lines
// inside a rectangle by its flags and clips to it unless told not to.
#include <QFontMetrics>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkQt.h"

using platform::Dc;
using platform::GdiObject;

namespace {

struct CellMetrics {
  int ascent;
  int height;  // ascent + descent, GDI's cell height
};

CellMetrics CellOf(const GdiObject& font) { return {font.ascent(), font.ascent() + font.descent()}; }

QColor ColourOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Whether a text's remembered glyphs draw it as the painter would: one plain
// line (no line or tab characters) without drawn decorations.
bool ByGlyphs(const QString& text, const QFont& font) {
  if (font.underline() || font.strikeOut() || font.overline()) return false;
  return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// Draws one run of the given advance width with its top-left cell corner at
// (x, y), honouring the background mode; `clip` limits all pixels touched.
void DrawRun(Dc& dc, int x, int y, const QString& text, int width, const std::optional<QRect>& clip) {
  const GdiObject& font = *dc.font();
  const CellMetrics cell = CellOf(font);
  // Glyphs may reach past their cell (italics, overhangs): allow an em around it.
  const int slack = font.lineHeight();
  QRect area(x - slack, y - slack, width + 2 * slack, cell.height + 2 * slack);
  if (clip) area = area.intersected(*clip);
  dc.paint(area, [&](QPainter& painter) {
    if (dc.bkMode == OPAQUE) painter.fillRect(QRect(x, y, width, cell.height), ColourOf(dc.bkColour));
    painter.setPen(ColourOf(dc.textColour));
    const QPoint origin(x, y + cell.ascent);
    // A glyph run carries its own font; only the painter's text needs one.
    if (!ByGlyphs(text, font.font())) {
      painter.setFont(font.font());
      return painter.drawText(origin, text);
    }
    for (const QGlyphRun& run : font.glyphs(text)) painter.drawGlyphRun(origin, run);
  });
}

// A run turned by the font's escapement (tenths of a degree, counter-
// clockwise) about the reference point (x, y); (left, top) is where the
// unturned cell would start.
void DrawTurnedRun(Dc& dc, int x, int y, int left, int top, const QString& text, int width, int escapement) {
  const CellMetrics cell = CellOf(*dc.font());
  const int reach = std::abs(left - x) + std::abs(top - y) + width + cell.height + dc.font()->lineHeight();
  dc.paint(QRect(x - reach, y - reach, 2 * reach, 2 * reach), [&](QPainter& painter) {
    painter.translate(x, y);
    painter.rotate(-escapement / 10.0);
    const QPoint origin(left - x, top - y);
    if (dc.bkMode == OPAQUE) painter.fillRect(QRect(origin, QSize(width, cell.height)), ColourOf(dc.bkColour));
    painter.setFont(dc.font()->font());
    painter.setPen(ColourOf(dc.textColour));
    painter.drawText(origin + QPoint(0, cell.ascent), text);
  });
}

// '&' marks an accelerator: it is dropped, and "&&" stands for one '&'.
QString WithoutPrefixes(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size()) {
      out += text[++i];
    }
  }
  return out;
}

bool IsWide(QChar c) { return c.unicode() >= 0x2E80; }

// Breaks a paragraph into lines no wider than `width`: at spaces, and between
// Chinese characters; a single word wider than the line stays whole.
void BreakParagraph(const QString& paragraph, int width, const GdiObject& font, std::vector<QString>& lines) {
  std::vector<QString> tokens;
  for (qsizetype i = 0; i < paragraph.size();) {
    qsizetype j = i + 1;
    if (!IsWide(paragraph[i])) {
      const bool space = paragraph[i] == u' ';
      while (j < paragraph.size() && !IsWide(paragraph[j]) && (paragraph[j] == u' ') == space) ++j;
    }
    tokens.push_back(paragraph.mid(i, j - i));
    i = j;
  }
  QString line;
  for (const QString& token : tokens) {
    const QString candidate = line + token;
    if (line.isEmpty() || font.advance(candidate) <= width) {
      line = candidate;
      continue;
    }
    lines.push_back(line);
    line = token.trimmed().isEmpty() ? QString() : token;  // a break eats the spaces it replaces
  }
  lines.push_back(line);
}

std::vector<QString> LayoutLines(const QString& text, UINT format, int width, const GdiObject& font) {
  std::vector<QString> lines;
  if (format & DT_SINGLELINE) {
    QString line = text;
    line.remove(u'\r');
    line.remove(u'\n');
    lines.push_back(line);
    return lines;
  }
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalised.replace(u'\r', u'\n');
  for (const QString& paragraph : normalised.split(u'\n')) {
    if (format & DT_WORDBREAK) {
      BreakParagraph(paragraph, width, font, lines);
    } else {
      lines.push_back(paragraph);
    }
  }
  return lines;
}

// Shortens a line that does not fit, ending it with "...".
QString WithEndEllipsis(const QString& line, int width, const GdiObject& font) {
  if (font.advance(line) <= width) return line;
  const QString dots = QStringLiteral("...");
  QString head = line;
  while (!head.isEmpty() && font.advance(head + dots) > width) head.chop(1);
  return head + dots;
}

int LineX(const RECT& rect, UINT format, int lineWidth) {
  if (format & DT_CENTER) return rect.left + (rect.right - rect.left - lineWidth) / 2;
  if (format & DT_RIGHT) return rect.right - lineWidth;
  return rect.left;
}

int FirstLineY(const RECT& rect, UINT format, int lineHeight) {
  if (!(format & DT_SINGLELINE)) return rect.top;
  if (format & DT_VCENTER) return rect.top + (rect.bottom - rect.top - lineHeight) / 2;
  if (format & DT_BOTTOM) return rect.bottom - lineHeight;
  return rect.top;
}

int TextLength(const char* text, int length) { return length < 0 ? static_cast<int>(std::strlen(text)) : length; }

}  // namespace

BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
  if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
  const QString s = platform::QStringFromGbk(std::string_view(text ? text : "", static_cast<size_t>(length)));
  const GdiObject& font = *dc->font();
  const CellMetrics cell = CellOf(font);
  const int width = font.advance(s);
  const bool updateCp = dc->textAlign & TA_UPDATECP;
  if (updateCp) {
    x = dc->position.x;
    y = dc->position.y;
  }
  const UINT horizontal = dc->textAlign & TA_CENTER;
  const int left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
  const UINT vertical = dc->textAlign & TA_BASELINE;
  const int top = vertical == TA_BASELINE ? y - cell.ascent : vertical == TA_BOTTOM ? y - cell.height : y;
  const int escapement = font.description().lfEscapement % 3600;
  if (escapement != 0)
    DrawTurnedRun(*dc, x, y, left, top, s, width, escapement);
  else
    DrawRun(*dc, left, top, s, width, std::nullopt);
  if (updateCp && horizontal == TA_LEFT) dc->position.x += width;
  if (updateCp && horizontal == TA_RIGHT) dc->position.x -= width;
  return TRUE;
}

int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  if (!dc || !rect || !text) return 0;
  QString s = platform::QStringFromGbk(std::string_view(text, static_cast<size_t>(TextLength(text, length))));
  if (!(format & DT_NOPREFIX)) s = WithoutPrefixes(s);
  const GdiObject& font = *dc->font();
  const int lineHeight = CellOf(font).height;
  const int width = rect->right - rect->left;
  std::vector<QString> lines = LayoutLines(s, format, width, font);
  if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE)) lines[0] = WithEndEllipsis(lines[0], width, font);
  const int totalHeight = static_cast<int>(lines.size()) * lineHeight;

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, font.advance(line));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + totalHeight;
    return totalHeight;
  }
  const int top = FirstLineY(*rect, format, lineHeight);
  std::optional<QRect> clip;
  if (!(format & DT_NOCLIP)) clip = QRect(rect->left, rect->top, width, rect->bottom - rect->top);
  int y = top;
  for (const QString& line : lines) {
    const int lineWidth = font.advance(line);
    DrawRun(*dc, LineX(*rect, format, lineWidth), y, line, lineWidth, clip);
    y += lineHeight;
  }
  if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return top - rect->top + lineHeight;
  return totalHeight;
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
  if (!dc || !size || length < 0 || (length > 0 && !text)) return FALSE;
  const GdiObject& font = *dc->font();
  size->cx = font.advance(platform::QStringFromGbk(std::string_view(text ? text : "", static_cast<size_t>(length))));
  size->cy = CellOf(font).height;
  return TRUE;
}
