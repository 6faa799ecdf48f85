/*
 * Wraps single GDI drawing calls so that callers pass a colour and never own a pen or brush. Each
 * helper that needs one creates it, uses it and deletes it, and puts back what was selected
 * before, leaving the device context's pen and brush unchanged.
 */
#include "controls/PaintKit.h"

namespace controls {

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  // LineTo leaves out the end point: from 0,0 to 10,0 it colours x = 0 to 9.
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Polyline(HDC dc, const POINT* points, int count, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  ::Polyline(dc, points, count);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Pixel(HDC dc, int x, int y, COLORREF colour) { SetPixelV(dc, x, y, colour); }

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  const RECT r{left, top, right, bottom};
  Fill(dc, r, colour);
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  // The right and bottom edges are excluded, so 0,0,10,5 fills columns 0 to 9 and rows 0 to 4.
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT r{left, top, right, bottom};
  // Draws a border one pixel wide inside the rectangle and leaves the interior untouched, unlike
  // Box.
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

void Box(HDC dc, int left, int top, int right, int bottom, COLORREF pen, COLORREF brush) {
  HPEN p = CreatePen(PS_SOLID, 1, pen);
  HBRUSH b = CreateSolidBrush(brush);
  HGDIOBJ oldPen = SelectObject(dc, p);
  HGDIOBJ oldBrush = SelectObject(dc, b);
  Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(p);
  DeleteObject(b);
}

}  // namespace controls
