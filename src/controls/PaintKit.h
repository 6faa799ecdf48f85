// Small drawing steps the control painters are written in: one-pixel lines
// that exclude their end point, single pixels, filled and framed rectangles.
// Each step creates its GDI object, uses it and deletes it, restoring what the
// device context had selected. GUI thread only.
#pragma once

#include "platform/painting/Gdi.h"

namespace controls {

// One-pixel line from (x1, y1) up to, not including, (x2, y2).
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour);
// A polyline through the points (the last point is not set).
void Polyline(HDC dc, const POINT* points, int count, COLORREF colour);
void Pixel(HDC dc, int x, int y, COLORREF colour);
// Right and bottom excluded, as FillRect.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
void Fill(HDC dc, const RECT& rect, COLORREF colour);
void Frame(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
// A rectangle outlined with the pen colour and filled with the brush colour.
void Box(HDC dc, int left, int top, int right, int bottom, COLORREF pen, COLORREF brush);

}  // namespace controls
