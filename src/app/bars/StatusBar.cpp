/*
 * Turns the bar's state into pixels in two layers: free functions that work out texts, panel
 * rectangles and hit tests from plain numbers, and a painter that draws with them. Paint brings
 * the cached background and the panel rectangles up to date, then repaints the panels that the
 * dirty region touches; most begin by copying their own piece of the background over the old
 * pixels. Painting and hit testing share the strip's column table and the ticker gap, so a change
 * to either must suit both. The caller has to hand the same picture back each time, because
 * untouched panels keep their earlier pixels.
 */
#include "app/bars/StatusBar.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "app/TMFrame.h"
#include "platform/text/GbkQt.h"
#include "quotes/QuoteFields.h"

namespace app {

namespace {

// The fonts the bar names, with a family that has the Chinese characters.
QFont BarFont(int pixels, bool bold, const char* latin = nullptr) {
  // Sizes are set in pixels, not points, so the text keeps fitting the fixed pixel columns
  // whatever the screen's DPI.
  QFont f(latin != nullptr ? QString::fromLatin1(latin) : QStringLiteral("WenQuanYi Micro Hei"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Offsets from the strip's left edge. labelX is where the label starts, while priceX, changeX and
// amountX are right edges that the figures end at, so longer numbers grow to the left.
struct StripColumns {
  const char* label;
  int labelX, priceX, changeX, amountX, separatorX;
};
constexpr StripColumns kStrip[3] = {
    {"沪", 9, 79, 142, 212, 220}, {"深", 230, 307, 370, 440, 448}, {"300", 458, 535, 598, 668, 676}};

}  // namespace

// The double modulo brings negative or overlong minutes into 0..1439 before the eight hours are
// added: -30 becomes 1410, which is 23:30 UTC and gives "07:30".
std::string ClockText(int utcMinuteOfDay) {
  const int m = ((utcMinuteOfDay % 1440) + 1440) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", (m / 60 + 8) % 24, m % 60);
  return text;
}

// With divisor 1000, last 3012340 and prevClose 3000000 give "3012.34", "+12.34" and an up trend.
// Both prices are unsigned, so they are cast to double before subtracting; a falling index would
// otherwise wrap to a huge number. The amount is shown in units of 亿 (1e8): 2.5e10 reads
// "250.00亿".
IndexCell FormatIndex(const IndexFigures& f) {
  IndexCell c;
  const double div = f.divisor > 0 ? f.divisor : 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", f.last / div);
  c.price = text;
  const double change = (f.last == 0 || f.prevClose == 0) ? 0.0 : (double(f.last) - double(f.prevClose)) / div;
  std::snprintf(text, sizeof text, "%+.2f", change);
  c.change = text;
  std::snprintf(text, sizeof text, "%.2f亿", f.amount * 1e-8);
  c.amount = text;
  c.trend = f.last == f.prevClose ? Trend::kFlat : (f.last > f.prevClose ? Trend::kUp : Trend::kDown);
  return c;
}

bool operator==(const IndexCell& a, const IndexCell& b) {
  return a.trend == b.trend && a.price == b.price && a.change == b.change && a.amount == b.amount;
}

// Compares the formatted cells, not the raw figures: with divisor 1000, a last price going from
// 3012341 to 3012342 still prints the same two decimals and counts as unchanged.
bool IndexCellChanged(const IndexFigures& before, const IndexFigures& after) {
  return !(FormatIndex(before) == FormatIndex(after));
}

// The areas meet without gap or overlap: 0..220, 221..448, then 449 to the end, each separator
// belonging to the index on its left. Intersecting with the strip cuts areas on a narrow bar,
// possibly to nothing, and a bad index gives an empty rectangle.
QRect IndexCellRect(const QRect& strip, int index) {
  if (index < 0 || index > 2) return {};
  const int left = index == 0 ? 0 : kStrip[index - 1].separatorX + 1;
  const int right = index == 2 ? strip.width() : kStrip[index].separatorX + 1;  // past the end
  return QRect(strip.left() + left, strip.top(), std::max(0, right - left), strip.height()).intersected(strip);
}

// Undoes the placing in PaintTickerPanel, so x becomes the distance from the first headline's left
// edge. Each gap of 30 is split in half between its neighbours. With widths 100 and 60, offset
// 300, panel 500 and mouse 320, x is 120; that is past 115, so 130 comes off and -10 falls to
// headline 1.
int TickerHit(const std::vector<TickerItem>& items, int offset, int panelWidth, int mouseX) {
  int x = offset + mouseX - panelWidth;
  if (x < -15) return -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (x < items[i].width + 15) return static_cast<int>(i);
    x -= items[i].width + kTickerGap;
  }
  return -1;
}

// The limits repeat the first two separatorX values of kStrip and must move with them.
int IndexAt(int x) { return x < 220 ? 0 : (x < 448 ? 1 : 2); }

// Fixed panels are placed from the right edge and the strip from the left; the ticker gets what
// remains. A bar 1000 wide has the clock at 964, the indicator at 881 and the page name, if shown,
// at 799. QRect::right() is the last column inside, hence the +1 and -1 around the ticker. On a
// narrow bar the strip is cut first to the space left, and the ticker may end up empty.
StatusPanels LayOutStatusPanels(int width, int height, bool pageNameShown) {
  StatusPanels p;
  const int stripW = std::max(0, IndexStripWidth(width, kClockPanelWidth, kIndicatorPanelWidth));
  p.clock = QRect(width - kClockPanelWidth, 0, kClockPanelWidth, height);
  p.indicator = QRect(p.clock.left() - kIndicatorPanelWidth, 0, kIndicatorPanelWidth, height);
  int tickerEnd = p.indicator.left();
  if (pageNameShown) {
    p.pageName = QRect(p.indicator.left() - kPageNamePanelWidth, 0, kPageNamePanelWidth, height);
    tickerEnd = p.pageName.left();
  }
  p.strip = QRect(0, 0, std::min(stripW, std::max(0, tickerEnd)), height);
  p.ticker = QRect(p.strip.right() + 1, 0, std::max(0, tickerEnd - p.strip.right() - 1), height);
  return p;
}

QPoint PageNameMenuPoint(const QRect& r) { return QPoint(r.left() + r.width() + 1, r.top() - 1); }

// The size is the cache key, and SetSkin empties the image to force a rebuild. The panels are laid
// out here too, so they always belong to the same size as the background.
bool StatusBarPainter::EnsureBackground(int width, int height) {
  if (!background_.isNull() && background_.width() == width && background_.height() == height) return false;
  panels_ = LayOutStatusPanels(width, height, pageNameShown_);
  const QColor fill = skin_ != nullptr ? ToQColor(skin_->statusCol) : QColor(Qt::black);
  background_ = skin_ != nullptr ? BuildStatusBackground(skin_->leftBottom, skin_->rightBottom, width, height, fill)
                                 : BuildStatusBackground({}, {}, width, height, fill);
  return true;
}

// Source and target use the same bar coordinates, so separately repainted panels still join into
// one continuous picture.
void StatusBarPainter::Slice(QPainter& p, const QRect& r) { p.drawImage(r.topLeft(), background_, r); }

void StatusBarPainter::Paint(QImage& out, int width, int height, const StatusBarState& state, const QRegion& dirty) {
  if (width <= 0 || height <= 0) return;
  bool all = dirty.isEmpty();
  // Must come before EnsureBackground, which lays the panels out with pageNameShown_ and does
  // nothing when the size is unchanged.
  if (state.pageNameShown != pageNameShown_) {
    pageNameShown_ = state.pageNameShown;
    panels_ = LayOutStatusPanels(width, height, pageNameShown_);
    all = true;
  }
  if (EnsureBackground(width, height)) all = true;
  // A new QImage holds undefined pixels, so every panel has to be painted into it.
  if (out.size() != QSize(width, height)) {
    out = QImage(width, height, QImage::Format_RGB32);
    all = true;
  }
  // The panels tile the bar: painting those the change touches leaves the
  // others' pixels as they were (the ticker's 30 ms step repaints it alone;
  // an index's pushed quote its area of the strip).
  const auto wanted = [&](const QRect& r) { return all || dirty.intersects(r); };
  QPainter p(&out);
  if (wanted(panels_.strip)) PaintStrip(p, panels_.strip, state, all, dirty);
  if (wanted(panels_.ticker)) PaintTickerPanel(p, panels_.ticker, state);
  if (!panels_.pageName.isEmpty() && wanted(panels_.pageName)) PaintPageName(p, panels_.pageName, state.pageName);
  if (wanted(panels_.indicator)) PaintIndicator(p, panels_.indicator, state.indicatorTag);
  if (wanted(panels_.clock)) PaintClock(p, panels_.clock, state.utcMinute);
}

void StatusBarPainter::PaintStrip(QPainter& p, const QRect& r, const StatusBarState& s, bool all,
                                  const QRegion& dirty) {
  if (r.width() <= 0) return;
  const QFont font = BarFont(12, true);
  p.save();
  p.setFont(font);
  const QFontMetrics fm(font);
  const int th = fm.height();
  const int y = r.top() + (r.height() - th) / 2;
  const FrameSkin def;
  const FrameSkin& k = skin_ != nullptr ? *skin_ : def;
  // Draws text ending at column x of the strip.
  auto right = [&](int x, const QString& text, COLORREF colour) {
    p.setPen(ToQColor(colour));
    const int w = fm.horizontalAdvance(text);
    p.drawText(QRect(r.left() + x - w, y, w, th), Qt::AlignRight | Qt::AlignVCenter, text);
  };
  for (int i = 0; i < 3; ++i) {
    // Each index is clipped to its own area, whole repaint or not, so a
    // repaint of one area alone gives the same pixels.
    const QRect area = IndexCellRect(r, i);
    if (area.isEmpty() || !(all || dirty.intersects(area))) continue;
    p.setClipRect(area);
    Slice(p, area);
    const StripColumns& c = kStrip[i];
    const IndexCell cell = FormatIndex(s.index[i]);
    const COLORREF trend = cell.trend == Trend::kFlat ? k.statusText
                           : cell.trend == Trend::kUp ? k.statusTextRed
                                                      : k.statusTextGreen;
    const QString label = QString::fromUtf8(c.label);
    // The label is placed by its left edge, so its own width is added to give the helper a right
    // edge.
    right(c.labelX + fm.horizontalAdvance(label), label, k.statusText);
    right(c.priceX, QString::fromStdString(cell.price), trend);
    right(c.changeX, QString::fromStdString(cell.change), trend);
    right(c.amountX, QString::fromUtf8(cell.amount.c_str()), k.statusTextYellow);
    p.setPen(ToQColor(k.statusCol));
    p.drawLine(r.left() + c.separatorX, y + 1, r.left() + c.separatorX, y + th - 2);
  }
  p.restore();
}

void StatusBarPainter::PaintTickerPanel(QPainter& p, const QRect& r, const StatusBarState& s) {
  if (r.width() <= 0) return;
  Slice(p, r);
  if (s.headlines == nullptr || s.headlines->empty()) return;
  p.save();
  p.setClipRect(r);
  const QFont font = BarFont(12, false);
  p.setFont(font);
  const QFontMetrics fm(font);
  p.setPen(skin_ != nullptr ? ToQColor(skin_->statusText) : QColor(Qt::black));
  const int y = r.top() + (r.height() - fm.height()) / 2;
  // At offset 0 the first headline starts just beyond the right edge, and a growing offset moves
  // it left. Headlines already past the left edge are still walked, since their widths place the
  // later ones; the clip hides them.
  int x = r.width() - s.tickerOffset;
  for (const TickerItem& item : *s.headlines) {
    if (x > r.width()) break;
    p.drawText(QPoint(r.left() + x, y + fm.ascent()), platform::QStringFromGbk(item.text));
    x += item.width + kTickerGap;
  }
  p.restore();
}

void StatusBarPainter::PaintIndicator(QPainter& p, const QRect& r, int tag) {
  Slice(p, r);
  const FrameSkin def;
  const FrameSkin& k = skin_ != nullptr ? *skin_ : def;
  p.save();
  p.setClipRect(r);
  const QFont font = BarFont(16, true, "Tahoma");
  p.setFont(font);
  const QFontMetrics fm(font);
  // The size of the tag picks the lit letter and its sign the state: -2 lights the second letter,
  // with a red plug and two bars, while 2 gives four bars in the normal colour. 0 lights no letter
  // and draws the cross.
  const int lit = tag < 0 ? -tag : tag;
  int x = r.left() + 11;
  const int baseY = r.top() + (r.height() + fm.ascent() - fm.descent()) / 2;
  static const char kLetters[] = "kalo";
  for (int i = 0; i < 4; ++i) {
    p.setPen(ToQColor(i == lit - 1 ? k.statusTextRed : k.statusText));
    const QString letter(QChar::fromLatin1(kLetters[i]));
    p.drawText(QPoint(x, baseY), letter);
    x += fm.horizontalAdvance(letter);
  }
  // The plug, then a cross (offline) or the signal bars.
  const QColor ink = ToQColor(tag < 0 ? k.statusTextRed : k.statusText);
  p.setPen(ink);
  const int base = r.top() + r.height() / 2 + 6;
  x += 4;
  p.drawRect(x, base - 7, 4, 5);
  p.drawLine(x + 4, base - 5, x + 7, base - 5);
  x += 10;
  if (tag == 0) {
    p.drawLine(x, base - 10, x + 8, base - 2);
    p.drawLine(x, base - 2, x + 8, base - 10);
  } else {
    const int bars = tag < 0 ? 2 : 4;
    // Bars are 2, 5, 8 and 11 pixels high, 5 apart, and all stand on base.
    for (int b = 0; b < bars; ++b) p.fillRect(x + b * 5, base - (2 + 3 * b), 2, 2 + 3 * b, ink);
  }
  p.restore();
}

void StatusBarPainter::PaintPageName(QPainter& p, const QRect& r, const std::string& name) {
  // Drawn in the colour scheme, not the skin: the page name follows the
  // scheme the views use.
  p.fillRect(r, ToQColor(SchemeColor(54)));
  p.save();
  p.setClipRect(r);
  const QFont font = BarFont(14, true, "Tahoma");
  p.setFont(font);
  p.setPen(ToQColor(SchemeColor(52)));
  // The name arrives in GBK, unlike the UTF-8 index texts, so it needs its own conversion.
  // drawText with a point takes the baseline, hence the ascent.
  p.drawText(QPoint(r.left() + 2, r.top() - 1 + QFontMetrics(font).ascent()), platform::QStringFromGbk(name));
  p.restore();
}

void StatusBarPainter::PaintClock(QPainter& p, const QRect& r, int minute) {
  Slice(p, r);
  p.save();
  p.setClipRect(r);
  p.setFont(BarFont(16, false, "Arial"));
  p.setPen(skin_ != nullptr ? ToQColor(skin_->statusText) : QColor(Qt::black));
  p.drawText(r.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(ClockText(minute)));
  p.restore();
}

}  // namespace app
