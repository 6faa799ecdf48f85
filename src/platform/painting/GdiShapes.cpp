// Lines, rectangles, polygons and pixels with GDI's rules: one-pixel pens are
// rasterised here so that end points and right/bottom edges are left out and
// every pixel of an outline is touched exactly once (an XOR outline drawn
// twice vanishes); wide pens and curved or filled shapes are rasterised by
// Qt into a coverage mask, then combined with the raster operation.
#include <QPainterPath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"

using platform::Dc;
using platform::GdiObject;
using platform::PixelSurface;

namespace {

// On and off runs of the styled one-pixel pens.
std::span<const int> DashPattern(int style) {
  static constexpr int kDash[] = {18, 6};
  static constexpr int kDot[] = {3, 3};
  static constexpr int kDashDot[] = {9, 6, 3, 6};
  static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH:
      return kDash;
    case PS_DOT:
      return kDot;
    case PS_DASHDOT:
      return kDashDot;
    case PS_DASHDOTDOT:
      return kDashDotDot;
    default:
      return {};
  }
}

// Runs of geometric pens, in pen widths.
std::span<const int> GeometricUnits(int style) {
  static constexpr int kDash[] = {3, 1};
  static constexpr int kDot[] = {1, 1};
  static constexpr int kDashDot[] = {3, 1, 1, 1};
  static constexpr int kDashDotDot[] = {3, 1, 1, 1, 1, 1};
  switch (style) {
    case PS_DASH:
      return kDash;
    case PS_DOT:
      return kDot;
    case PS_DASHDOT:
      return kDashDot;
    case PS_DASHDOTDOT:
      return kDashDotDot;
    default:
      return {};
  }
}

constexpr int kAlternateStyle = 8;  // PS_ALTERNATE: every other pixel

// The on and off runs in pixels of a one-pixel walk with the pen (none: solid).
struct DashRuns {
  int runs[6] = {};
  int count = 0;
  void add(int run) { runs[count++] = std::max(run, 1); }
};

DashRuns PatternOf(const GdiObject& pen) {
  DashRuns out;
  if (pen.penStyle() == kAlternateStyle) {
    out.add(1);
    out.add(1);
  } else if (pen.geometric()) {
    for (int unit : GeometricUnits(pen.penStyle())) out.add(unit * pen.penWidth());
  } else {
    for (int run : DashPattern(pen.penStyle())) out.add(run);
  }
  return out;
}

std::uint32_t& Word(std::uint8_t* p) { return *reinterpret_cast<std::uint32_t*>(p); }

// A raster operation on a pixel of three bytes (blue, green, red).
void CombineBytes(std::uint8_t* p, COLORREF pen, int rop2) {
  if (rop2 == R2_NOP) return;
  const COLORREF c = rop2 == R2_COPYPEN ? pen : platform::ApplyRop2(rop2, pen, RGB(p[2], p[1], p[0]));
  p[0] = static_cast<std::uint8_t>(c >> 16);
  p[1] = static_cast<std::uint8_t>(c >> 8);
  p[2] = static_cast<std::uint8_t>(c);
}

// A one-pixel pen walking along lines; the dash phase runs on across the
// segments of one call. A segment's steps outside the clip are never visited
// (the dash phase still counts them), and each run of the dash pattern is
// walked as one loop over pixel addresses.
class PenWalker {
 public:
  explicit PenWalker(const Dc& dc)
      : surface_(dc.surface()),
        pattern_(PatternOf(*dc.pen())),
        colour_(dc.pen()->colour()),
        background_(dc.bkColour),
        penWord_(platform::PixelWord(colour_)),
        backgroundWord_(platform::PixelWord(dc.bkColour)),
        rop2_(dc.rop2),
        opaque_(dc.bkMode == OPAQUE) {
    runLeft_ = pattern_.runs[0];
    for (int i = 0; i < pattern_.count; ++i) period_ += pattern_.runs[i];
  }

  // Bresenham from a to b, b itself left out.
  void segment(POINT a, POINT b) {
    if (pattern_.count == 0 && (a.x == b.x || a.y == b.y)) return straightRun(a, b);
    const std::int64_t dx = std::abs(std::int64_t{b.x} - a.x), dy = std::abs(std::int64_t{b.y} - a.y);
    const bool xMajor = dx >= dy;
    Walk w;
    w.major = xMajor ? dx : dy;
    w.minor = xMajor ? dy : dx;
    if (w.major == 0) return;
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const QRect clip = surface_.bounds();
    const Axis ax{a.x, sx, clip.left(), clip.left() + clip.width()};
    const Axis ay{a.y, sy, clip.top(), clip.top() + clip.height()};
    const Axis& onMajor = xMajor ? ax : ay;
    const Axis& onMinor = xMajor ? ay : ax;
    // Steps [first, last) whose pixel lies inside the clip on both axes.
    std::int64_t first = 0, last = w.major, minorSteps = 0;
    w.remainder = w.major - 1;
    if (!clip.contains(a.x, a.y) || !clip.contains(b.x, b.y)) {
      // Ends inside the clip keep the whole walk inside; otherwise cut it.
      std::tie(first, last) = onMajor.StepsInside();
      const auto [minorLow, minorHigh] = onMinor.StepsInside();
      first = std::max<std::int64_t>({first, 0, w.FirstStepWithMinor(minorLow)});
      last = std::min<std::int64_t>({last, w.major, w.FirstStepWithMinor(minorHigh)});
      if (first < last) {
        minorSteps = w.MinorStepsAfter(first);
        w.remainder = w.RemainderAfter(first);
      }
    }
    if (surface_.valid() && first < last) {
      advance(first);
      const int x = static_cast<int>(xMajor ? a.x + sx * first : a.x + sx * minorSteps);
      const int y = static_cast<int>(xMajor ? a.y + sy * minorSteps : a.y + sy * first);
      std::uint8_t* p = surface_.at(x, y);
      const std::ptrdiff_t stepX = sx * surface_.bytesPerPixel();
      const std::ptrdiff_t stepY = sy * (surface_.height() > 1 ? surface_.at(0, 1) - surface_.at(0, 0) : 0);
      walk(w, p, xMajor ? stepX : stepY, xMajor ? stepY : stepX, last - first);
      advance(w.major - last);
    } else {
      advance(w.major);
    }
  }

 private:
  struct Axis {
    std::int64_t start;
    int sign;
    std::int64_t low, high;  // the clip's [low, high) on this axis
    // Counts of steps along this axis that end inside [low, high).
    std::pair<std::int64_t, std::int64_t> StepsInside() const {
      if (sign > 0) return {low - start, high - start};
      return {start - high + 1, start - low + 1};
    }
  };

  // Products of two coordinate spans: wider than 64 bits for the longest lines.
  using Wide = __int128;

  // The closed form of the walk: after k major steps the minor axis has
  // moved floor((2 k minor + major - 1) / (2 major)) times.
  struct Walk {
    std::int64_t major = 0, minor = 0;
    std::int64_t remainder = 0;  // (2 k minor + major - 1) mod 2 major at the current step
    std::int64_t MinorStepsAfter(std::int64_t k) const {
      return static_cast<std::int64_t>((Wide{2} * k * minor + major - 1) / (Wide{2} * major));
    }
    std::int64_t RemainderAfter(std::int64_t k) const {
      return static_cast<std::int64_t>((Wide{2} * k * minor + major - 1) % (Wide{2} * major));
    }
    // The first step after which the minor axis has moved n times.
    std::int64_t FirstStepWithMinor(std::int64_t n) const {
      if (n <= 0) return 0;
      if (minor == 0) return major;  // never moves
      const Wide need = Wide{2} * n * major - major + 1;
      const Wide k = (need + 2 * minor - 1) / (2 * minor);
      return k > major ? major : static_cast<std::int64_t>(k);
    }
  };

  // `count` steps from pixel p, the dash runs taken whole.
  void walk(Walk& w, std::uint8_t* p, std::ptrdiff_t majorStep, std::ptrdiff_t minorStep, std::int64_t count) {
    const std::int64_t twoMajor = 2 * w.major, twoMinor = 2 * w.minor;
    while (count > 0) {
      const bool on = pattern_.count == 0 || run_ % 2 == 0;
      const std::int64_t n = pattern_.count == 0 ? count : std::min<std::int64_t>(count, runLeft_);
      if (on || opaque_) {
        const std::uint32_t word = on ? penWord_ : backgroundWord_;
        if (surface_.bytesPerPixel() == 4) {
          switch (rop2_) {
            case R2_XORPEN:
              Run(w, p, majorStep, minorStep, n, twoMajor, twoMinor,
                  [word](std::uint8_t* q) { Word(q) = (Word(q) ^ word) | 0xFF000000u; });
              break;
            case R2_COPYPEN:
              Run(w, p, majorStep, minorStep, n, twoMajor, twoMinor, [word](std::uint8_t* q) { Word(q) = word; });
              break;
            default:
              Run(w, p, majorStep, minorStep, n, twoMajor, twoMinor,
                  [word, rop = rop2_](std::uint8_t* q) { platform::CombineWord(&Word(q), word, rop); });
          }
        } else {
          const COLORREF colour = on ? colour_ : background_;
          Run(w, p, majorStep, minorStep, n, twoMajor, twoMinor,
              [colour, rop = rop2_](std::uint8_t* q) { CombineBytes(q, colour, rop); });
        }
      } else {
        // A gap of a transparent pen: straight to its end.
        const std::int64_t moved = w.remainder + n * twoMinor;
        p += n * majorStep + (moved / twoMajor) * minorStep;
        w.remainder = moved % twoMajor;
      }
      count -= n;
      advance(n);
    }
  }

  template <class Pixel>
  static void Run(Walk& w, std::uint8_t*& p, std::ptrdiff_t majorStep, std::ptrdiff_t minorStep, std::int64_t n,
                  std::int64_t twoMajor, std::int64_t twoMinor, Pixel pixel) {
    std::int64_t r = w.remainder;
    for (std::int64_t i = 0; i < n; ++i) {
      pixel(p);
      p += majorStep;
      r += twoMinor;
      if (r >= twoMajor) {
        r -= twoMajor;
        p += minorStep;
      }
    }
    w.remainder = r;
  }

  // A solid horizontal or vertical segment: one run of pixels.
  void straightRun(POINT a, POINT b) {
    if (a.y == b.y) {
      if (a.x < b.x) surface_.fill(a.x, a.y, b.x, a.y + 1, colour_, rop2_);
      if (a.x > b.x) surface_.fill(b.x + 1, a.y, a.x + 1, a.y + 1, colour_, rop2_);
    } else if (a.y < b.y) {
      surface_.fill(a.x, a.y, a.x + 1, b.y, colour_, rop2_);
    } else {
      surface_.fill(a.x, b.y + 1, a.x + 1, a.y + 1, colour_, rop2_);
    }
  }

  // Moves the dash phase on by `steps` pixels; the runs alternate on, off, on, ...
  void advance(std::int64_t steps) {
    if (pattern_.count == 0 || steps <= 0) return;
    steps %= period_;
    while (steps >= runLeft_) {
      steps -= runLeft_;
      run_ = run_ + 1 == pattern_.count ? 0 : run_ + 1;
      runLeft_ = pattern_.runs[run_];
    }
    runLeft_ -= static_cast<int>(steps);
  }

  PixelSurface surface_;
  DashRuns pattern_;
  COLORREF colour_;
  COLORREF background_;
  std::uint32_t penWord_;
  std::uint32_t backgroundWord_;
  int rop2_;
  bool opaque_;
  int period_ = 0;
  int run_ = 0;
  int runLeft_ = 0;
};

bool ThinPen(const Dc& dc) { return dc.pen()->penWidth() <= 1; }

QColor White() { return QColor(255, 255, 255); }

// Rasterises `draw` (in white, no anti-aliasing) over `bounds` and combines
// every covered pixel with `colour` by the raster operation.
void PaintMasked(const PixelSurface& surface, QRect bounds, COLORREF colour, int rop2,
                 const std::function<void(QPainter&)>& draw) {
  const QRect area = bounds.intersected(surface.bounds());
  if (area.isEmpty()) return;
  QImage mask(area.size(), QImage::Format_Grayscale8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-area.topLeft());
    draw(painter);
  }
  for (int row = 0; row < area.height(); ++row) {
    const uchar* line = mask.constScanLine(row);
    for (int col = 0; col < area.width(); ++col) {
      if (line[col] >= 128) surface.combine(area.left() + col, area.top() + row, colour, rop2);
    }
  }
}

QPen WidePen(const Dc& dc) {
  QPen pen(White(), dc.pen()->penWidth());
  if (!dc.pen()->geometric()) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;  // wide cosmetic pens are solid whatever their style
  }
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  const auto units = GeometricUnits(dc.pen()->penStyle());
  if (!units.empty()) pen.setDashPattern(QList<qreal>(units.begin(), units.end()));  // Qt counts in pen widths
  return pen;
}

QRect PolyBounds(const POINT* points, int count, int margin) {
  int l = points[0].x, r = l, t = points[0].y, b = t;
  for (int i = 1; i < count; ++i) {
    l = std::min(l, points[i].x);
    r = std::max(r, points[i].x);
    t = std::min(t, points[i].y);
    b = std::max(b, points[i].y);
  }
  return QRect(QPoint(l - margin, t - margin), QPoint(r + margin, b + margin));
}

QPolygon ToPolygon(const POINT* points, int count) {
  QPolygon polygon(count);
  for (int i = 0; i < count; ++i) polygon.setPoint(i, points[i].x, points[i].y);
  return polygon;
}

void StrokeWide(const Dc& dc, const POINT* points, int count, bool closed) {
  const QPolygon polygon = ToPolygon(points, count);
  const QPen pen = WidePen(dc);
  PaintMasked(dc.surface(), PolyBounds(points, count, pen.width()), dc.pen()->colour(), dc.rop2, [&](QPainter& p) {
    p.setPen(pen);
    if (closed) {
      p.drawPolygon(polygon);
    } else {
      p.drawPolyline(polygon);
    }
  });
}

// Words from a pixel to the one below it (negative for bottom-up rows).
std::ptrdiff_t RowWords(const PixelSurface& surface) {
  if (surface.height() < 2) return 0;
  return reinterpret_cast<std::uint32_t*>(surface.at(0, 1)) - reinterpret_cast<std::uint32_t*>(surface.at(0, 0));
}

// The outline of a closed or open point list with the selected pen.
void Stroke(const Dc& dc, const POINT* points, int count, bool closed) {
  if (dc.pen()->hollow() || count < 2) return;
  if (!ThinPen(dc)) return StrokeWide(dc, points, count, closed);
  PenWalker walker(dc);
  const auto line = [&](POINT a, POINT b) { walker.segment(a, b); };
  for (int i = 0; i + 1 < count; ++i) line(points[i], points[i + 1]);
  if (closed) line(points[count - 1], points[0]);
}

// A vertical run of pixels: rows top .. bottom - 1 of column x.
struct Column {
  int x, top, bottom;
};

// Columns of one pixel word, clipped, written by tiles of 16 columns (a cache
// line of a 32-bit row) by 32 rows: a tall column of a wide picture touches a
// cache line per row, and bar by bar those rows leave the cache before the
// next bar needs them. The order is free because every pixel gets the word.
void WriteColumns(const PixelSurface& surface, std::uint32_t word, std::vector<Column>& columns) {
  constexpr int kTileWidth = 16, kTileRows = 32;
  const QRect clip = surface.bounds();
  std::erase_if(columns, [&](Column& c) {
    c.top = std::max(c.top, clip.top());
    c.bottom = std::min(c.bottom, clip.bottom() + 1);
    return c.x < clip.left() || c.x > clip.right() || c.top >= c.bottom;
  });
  if (columns.empty()) return;
  const auto byX = [](const Column& a, const Column& b) { return a.x < b.x; };
  if (!std::is_sorted(columns.begin(), columns.end(), byX)) std::sort(columns.begin(), columns.end(), byX);
  const std::ptrdiff_t down = RowWords(surface);
  for (std::size_t first = 0; first < columns.size();) {
    // The columns of one tile width, and the rows they span.
    const int tile = columns[first].x / kTileWidth;
    std::size_t end = first;
    int top = columns[first].top, bottom = columns[first].bottom;
    for (; end < columns.size() && columns[end].x / kTileWidth == tile; ++end) {
      top = std::min(top, columns[end].top);
      bottom = std::max(bottom, columns[end].bottom);
    }
    for (int band = top; band < bottom; band += kTileRows) {
      const int bandEnd = std::min(bottom, band + kTileRows);
      for (std::size_t i = first; i < end; ++i) {
        const int from = std::max(band, columns[i].top), to = std::min(bandEnd, columns[i].bottom);
        if (from >= to) continue;
        auto* p = reinterpret_cast<std::uint32_t*>(surface.at(columns[i].x, from));
        for (int y = from; y < to; ++y, p += down) *p = word;
      }
    }
    first = end;
  }
}

void FillArea(const PixelSurface& surface, int left, int top, int right, int bottom, COLORREF colour, int rop2) {
  surface.fill(left, top, right, bottom, colour, rop2);
}

void FillWithBrush(const Dc& dc, int left, int top, int right, int bottom) {
  if (dc.brush()->hollow()) return;
  FillArea(dc.surface(), left, top, right, bottom, dc.brush()->colour(), dc.rop2);
}

bool Drawable(HDC dc) { return dc && dc->surface().valid(); }

}  // namespace

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return FALSE;
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (!Drawable(dc)) return FALSE;
  const POINT points[] = {dc->position, {x, y}};
  Stroke(*dc, points, 2, false);
  dc->position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (!Drawable(dc) || !points || count < 2) return FALSE;
  Stroke(*dc, points, count, false);
  return TRUE;
}

BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!Drawable(dc) || !points || !counts) return FALSE;
  for (DWORD i = 0; i < polylines; ++i)
    if (counts[i] < 2) return FALSE;
  const PixelSurface surface = dc->surface();
  // A solid one-pixel copy pen on 32-bit pixels gives every pixel the same
  // word, so its vertical segments (bars) can wait and go by tiles; any
  // other pen draws each polyline as its own call.
  const bool oneWord = !dc->pen()->hollow() && ThinPen(*dc) && PatternOf(*dc->pen()).count == 0 &&
                       dc->rop2 == R2_COPYPEN && surface.bytesPerPixel() == 4;
  thread_local std::vector<Column> columns;
  columns.clear();
  for (DWORD i = 0; i < polylines; points += counts[i], ++i) {
    if (oneWord && counts[i] == 2 && points[0].x == points[1].x && points[0].y != points[1].y) {
      // The walk's pixels: from the first point towards the second, the second left out.
      const bool down = points[0].y < points[1].y;
      columns.push_back(
          Column{points[0].x, down ? points[0].y : points[1].y + 1, down ? points[1].y : points[0].y + 1});
      continue;
    }
    Stroke(*dc, points, static_cast<int>(counts[i]), false);
  }
  WriteColumns(surface, platform::PixelWord(dc->pen()->colour()), columns);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!Drawable(dc)) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 1 || bottom - top < 1) return TRUE;
  if (dc->pen()->hollow()) {
    // Without an outline the filled area is one pixel smaller each way.
    FillWithBrush(*dc, left, top, right - 1, bottom - 1);
    return TRUE;
  }
  FillWithBrush(*dc, left + 1, top + 1, right - 1, bottom - 1);
  if (ThinPen(*dc) && (right - left == 1 || bottom - top == 1)) {
    FillArea(dc->surface(), left, top, right, bottom, dc->pen()->colour(), dc->rop2);
    return TRUE;
  }
  const POINT corners[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  Stroke(*dc, corners, 4, true);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (!Drawable(dc) || !points || count < 2) return FALSE;
  if (!dc->brush()->hollow()) {
    const QPolygon polygon = ToPolygon(points, count);
    PaintMasked(dc->surface(), PolyBounds(points, count, 1), dc->brush()->colour(), dc->rop2, [&](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(White());
      p.drawPolygon(polygon, Qt::OddEvenFill);
    });
  }
  Stroke(*dc, points, count, true);
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  if (!Drawable(dc)) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  QPainterPath path;
  path.addRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), ellipseWidth / 2.0, ellipseHeight / 2.0);
  const QRect bounds(left - 1, top - 1, right - left + 2, bottom - top + 2);
  if (!dc->brush()->hollow()) {
    PaintMasked(dc->surface(), bounds, dc->brush()->colour(), dc->rop2, [&](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(White());
      p.drawPath(path);
    });
  }
  if (!dc->pen()->hollow()) {
    const QPen pen = ThinPen(*dc) ? QPen(White(), 0) : WidePen(*dc);
    PaintMasked(dc->surface(), bounds.adjusted(-pen.width(), -pen.width(), pen.width(), pen.width()),
                dc->pen()->colour(), dc->rop2, [&](QPainter& p) {
                  p.setPen(pen);
                  p.setBrush(Qt::NoBrush);
                  p.drawPath(path);
                });
  }
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!Drawable(dc) || !rect || !brush || brush->kind() != GdiObject::Kind::kBrush) return 0;
  if (!brush->hollow())
    FillArea(dc->surface(), rect->left, rect->top, rect->right, rect->bottom, brush->colour(), R2_COPYPEN);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!Drawable(dc) || !rect || !brush || brush->kind() != GdiObject::Kind::kBrush) return 0;
  if (brush->hollow() || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  const PixelSurface surface = dc->surface();
  const COLORREF c = brush->colour();
  const RECT& r = *rect;
  FillArea(surface, r.left, r.top, r.right, r.top + 1, c, R2_COPYPEN);
  FillArea(surface, r.left, r.bottom - 1, r.right, r.bottom, c, R2_COPYPEN);
  FillArea(surface, r.left, r.top, r.left + 1, r.bottom, c, R2_COPYPEN);
  FillArea(surface, r.right - 1, r.top, r.right, r.bottom, c, R2_COPYPEN);
  return 1;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!Drawable(dc) || !rect) return FALSE;
  const PixelSurface surface = dc->surface();
  const RECT& r = *rect;
  auto invertIfDot = [&](int x, int y) {
    if (surface.contains(x, y) && (x + y) % 2 == 0) surface.combine(x, y, 0, R2_NOT);
  };
  for (int x = r.left; x < r.right; ++x) {
    invertIfDot(x, r.top);
    if (r.bottom - 1 > r.top) invertIfDot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    invertIfDot(r.left, y);
    if (r.right - 1 > r.left) invertIfDot(r.right - 1, y);
  }
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  if (!Drawable(dc)) return CLR_INVALID;
  const PixelSurface surface = dc->surface();
  if (!surface.contains(x, y)) return CLR_INVALID;
  surface.set(x, y, colour & 0x00FFFFFF);
  return colour & 0x00FFFFFF;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF colour) { return SetPixel(dc, x, y, colour) != CLR_INVALID; }

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!Drawable(dc)) return CLR_INVALID;
  const PixelSurface surface = dc->surface();
  return surface.contains(x, y) ? surface.get(x, y) : CLR_INVALID;
}
