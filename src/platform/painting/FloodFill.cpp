// Flood fill by scan lines with the DC's brush (copy, whatever the ROP2).
#include <vector>

#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"

using platform::PixelSurface;

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type) {
  if (!dc || dc->brush()->hollow() || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
  const PixelSurface s = dc->surface();
  if (!s.contains(x, y)) return FALSE;
  colour &= 0x00FFFFFF;
  const COLORREF fill = dc->brush()->colour();
  const bool border = type == FLOODFILLBORDER;
  // With FLOODFILLBORDER a pixel is inside while it differs from colour; with FLOODFILLSURFACE,
  // while it equals it.
  auto inside = [&](int px, int py) { return (s.get(px, py) == colour) != border; };
  if (!inside(x, y)) return FALSE;
  // A fill colour that itself counts as inside would never stop: track the
  // visited pixels instead of trusting the colour.
  const QRect b = s.bounds();
  std::vector<bool> done(static_cast<size_t>(b.width()) * b.height());
  auto seen = [&](int px, int py) -> std::vector<bool>::reference {
    // The clip can start away from 0, so indexes count from the corner of the bounds: with left 5,
    // column 7 is index 2 in its row.
    return done[static_cast<size_t>(py - b.top()) * b.width() + (px - b.left())];
  };
  std::vector<POINT> stack{POINT{x, y}};
  while (!stack.empty()) {
    const POINT p = stack.back();
    stack.pop_back();
    // A pixel can be pushed several times, from the rows above and below, before it is popped, so
    // it is checked again here.
    if (seen(p.x, p.y) || !inside(p.x, p.y)) continue;
    int left = p.x, right = p.x;
    while (s.contains(left - 1, p.y) && !seen(left - 1, p.y) && inside(left - 1, p.y)) --left;
    while (s.contains(right + 1, p.y) && !seen(right + 1, p.y) && inside(right + 1, p.y)) ++right;
    for (int px = left; px <= right; ++px) {
      seen(px, p.y) = true;
      // Each open neighbour is pushed, though popping one fills its whole run; the others of that
      // run are then dropped as seen.
      for (int ny : {p.y - 1, p.y + 1})
        if (s.contains(px, ny) && !seen(px, ny) && inside(px, ny)) stack.push_back(POINT{px, ny});
    }
    for (int px = left; px <= right; ++px) s.set(px, p.y, fill);
  }
  return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF colour) { return ExtFloodFill(dc, x, y, colour, FLOODFILLBORDER); }
