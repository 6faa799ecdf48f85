/*
 * Measures a text in the DC's current font, lets FitText decide whether and where it goes, and
 * draws it whole or puts stars in its place. Measuring and drawing must happen with the same font
 * selected, or the computed position is wrong.
 */
#include "quotes/FittedText.h"

#include "platform/painting/Gdi.h"
#include "quotes/QuoteFields.h"

namespace {

SIZE Measure(HDC dc, std::string_view text) {
  SIZE s{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

int OffsetX(const RECT& r, int width, int align) {
  const int room = r.right - r.left;
  if (align == kAlignLeft) return 3;
  if (align == kAlignRight) return room - width - 3;
  return (room - width) / 2;
}

int OffsetY(const RECT& r, int height, int valign) {
  const int room = r.bottom - r.top;
  if (valign == kAlignTop) return 3;
  if (valign == kAlignBottom) return room - height - 3;
  return (room - height) / 2;
}

void Stars(HDC dc, const RECT& r) { TextOutA(dc, r.left + 2, r.top + 2, "***", 3); }

}  // namespace

bool FitText(const RECT& r, int width, int height, int align, int valign, int* x, int* y) {
  // The 6 is the margin on both sides: a text 40 wide needs a cell 46 wide, and centred in one of
  // 60 it starts 10 from the left. On false, x and y are left unset.
  if (r.right - r.left < width + 6 || r.bottom - r.top < height + 6) return false;
  *x = r.left + OffsetX(r, width, align);
  *y = r.top + OffsetY(r, height, valign);
  return true;
}

void DrawFittedText(HDC dc, const RECT& r, std::string_view text, int align, int valign) {
  const SIZE s = Measure(dc, text);
  int x = 0, y = 0;
  if (!FitText(r, s.cx, s.cy, align, valign, &x, &y)) {
    Stars(dc, r);
    return;
  }
  TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
}

void DrawFittedTextPair(HDC dc, const RECT& r, COLORREF a, COLORREF b, std::string_view textA, std::string_view textB,
                        int align, int valign) {
  static constexpr std::string_view kSeparator = " / ";
  const SIZE sa = Measure(dc, textA), sb = Measure(dc, textB), ss = Measure(dc, kSeparator);
  int x = 0, y = 0;
  // The pair fits or fails as a whole. All three pieces use one font, so the first one's height
  // serves for the line.
  if (!FitText(r, sa.cx + ss.cx + sb.cx, sa.cy, align, valign, &x, &y)) {
    Stars(dc, r);
    return;
  }
  // The DC belongs to the caller, so its text colour is put back after the three pieces.
  const COLORREF before = GetTextColor(dc);
  SetTextColor(dc, a);
  TextOutA(dc, x, y, textA.data(), static_cast<int>(textA.size()));
  x += sa.cx;
  SetTextColor(dc, SchemeColor(47));
  TextOutA(dc, x, y, kSeparator.data(), static_cast<int>(kSeparator.size()));
  x += ss.cx;
  SetTextColor(dc, b);
  TextOutA(dc, x, y, textB.data(), static_cast<int>(textB.size()));
  SetTextColor(dc, before);
}
