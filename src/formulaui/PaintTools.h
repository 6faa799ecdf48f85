// Internal to the indicator painting: GDI objects that put back what they
// replaced, direct pixel writes into the off-screen picture and the pictures
// drawing statements load.
#pragma once

#include <string>

#include "core/EDibBitmap.h"
#include "platform/painting/Gdi.h"

class CVxIndexDraw;

namespace formulaui {

// A pen or brush created, selected and, at the end of the scope, deselected
// and deleted.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ old_;
};

inline void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// One pixel written straight into the bits; nothing outside the write box.
inline void PutPixel(EDibBitmap& picture, int x, int y, COLORREF colour) {
  if (!picture.Writable(x, y)) return;
  BYTE* p = picture.PixelAt(x, y);
  p[0] = static_cast<BYTE>(colour >> 16);
  p[1] = static_cast<BYTE>(colour >> 8);
  p[2] = static_cast<BYTE>(colour);
}

// A solid rectangle [left, right) x [top, bottom) written straight into the
// bits, clipped to the write box: what a fill or a one-pixel line along an axis
// paints, without a trip through the drawing interface.
void FillBits(EDibBitmap& picture, int left, int top, int right, int bottom, COLORREF colour);
// The outline of that rectangle, one pixel wide.
void FrameBits(EDibBitmap& picture, int left, int top, int right, int bottom, COLORREF colour);

inline COLORREF Complement(COLORREF c) { return (c ^ 0xFFFFFF) & 0xFFFFFF; }

// A candle body with its wicks in `colour`: one pixel (in dotColour) when it
// is one row high and zero wide, a line when it is one row high or zero wide,
// else a rectangle, filled or framed.
struct CandleShape {
  int left, right;
  int yOpen, yClose, yHigh, yLow;
  COLORREF colour, dotColour;
  bool filled;
};
void PaintCandleShape(EDibBitmap& picture, const CandleShape& candle);

// Installs the deleter of loaded pictures once, and hands the picture to the
// statement, which keeps it between paints.
void KeepStatementObject(CVxIndexDraw* draw, HBITMAP loaded);

// The bitmap of a picture drawing statement, "<config>Bmp\<name>" with ".bmp"
// added unless the name has it (any case); found without regard to case. A
// name that reaches outside the picture folder loads nothing.
HBITMAP LoadStatementPicture(const char* name);
// "<config>Icon\Icon<n>.bmp" with n clamped to 1-14 (taken unsigned).
HBITMAP LoadStatementIcon(std::int32_t number);
// The icon number's file name part, for the tests of the clamp.
unsigned IconFileNumber(std::int32_t number);

}  // namespace formulaui
