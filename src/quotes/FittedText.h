// Text drawn into a cell when it fits with a 3-pixel margin, else "***".
// Texts are GBK bytes. GUI thread only.
#pragma once

#include <string_view>

#include "platform/windows/WinTypes.h"

enum FitAlign : int { kAlignCentre = 0, kAlignLeft = 1, kAlignRight = 2 };   // horizontal
enum FitVAlign : int { kAlignMiddle = 0, kAlignTop = 1, kAlignBottom = 2 };  // vertical

// Where a text of the given size starts in the rectangle; false when it does
// not fit (then "***" goes at left + 2, top + 2).
bool FitText(const RECT& r, int width, int height, int align, int valign, int* x, int* y);

// In the DC's current font and text colour.
void DrawFittedText(HDC dc, const RECT& r, std::string_view text, int align, int valign);
// Text a in colour a, " / " in COLOR47, text b in colour b, side by side.
void DrawFittedTextPair(HDC dc, const RECT& r, COLORREF a, COLORREF b, std::string_view textA, std::string_view textB,
                        int align, int valign);
