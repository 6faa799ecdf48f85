// Clip rectangles of a DC. Only rectangles: the views clip their panes and
// cells, never to other shapes.
#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"

using platform::GdiObject;

namespace {

int RegionType(const QRect& r) { return r.isEmpty() ? NULLREGION : SIMPLEREGION; }

// QRect takes a size, so edges 2 and 5 become width 3: columns 2 to 4, the right edge excluded.
QRect FromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  if (right < left || bottom < top) return nullptr;
  return GdiObject::Region(FromEdges(left, top, right, bottom)).release();
}

int SelectClipRgn(HDC dc, HRGN region) {
  if (!dc) return RGN_ERROR;
  if (!region) {
    dc->clip.reset();
    return SIMPLEREGION;
  }
  if (region->kind() != GdiObject::Kind::kRegion) return RGN_ERROR;
  // The DC keeps a copy of the rectangle, so later changes to the region object do not move the
  // clip.
  dc->clip = region->region();
  return RegionType(*dc->clip);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return RGN_ERROR;
  // Reversed or equal edges give an empty rectangle, which leaves an empty clip and returns
  // NULLREGION.
  const QRect rect = right > left && bottom > top ? FromEdges(left, top, right, bottom) : QRect();
  // Without a clip the whole surface is the start, so repeated calls can only shrink the area.
  const QRect current = dc->clip ? *dc->clip : dc->unclippedSurface().bounds();
  dc->clip = current.intersected(rect);
  return RegionType(*dc->clip);
}

int GetClipBox(HDC dc, RECT* rect) {
  if (!dc || !rect) return RGN_ERROR;
  const QRect r = dc->surface().bounds();
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return RegionType(r);
}
