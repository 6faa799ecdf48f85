// The time-projection table of the K-line chart's main pane: for nine
// Fibonacci numbers F and four cycle lengths P (days) it shows the date
// trunc(sqrt(F) x P) days after a base date. Dates are YYYYMMDD numbers; only
// the last two digits of the year are printed, and February has 29 days in
// years whose two-digit number is divisible by 4. GUI thread only (drawing).
#pragma once

#include "platform/painting/Gdi.h"

inline constexpr int kLuoliRows = 9;
inline constexpr int kLuoliColumns = 4;

// The cell's date: the base date with the cell's offset added to its day
// digits, less the whole hundreds of days, which go to *carry (the day digits
// always stay below 100). A row outside 0..8 counts as row 0.
double LuoliCellDate(double date, int row, int column, int* carry);
// "%02d-%02d-%02d" of the truncated date number plus carry x 100 days,
// walked forward through the month lengths. Returns the text's length.
int FormatLuoliDate(char* text, int date, int carry = 0);
// Draws the table with its top-left corner at (left, top) for the base date
// (YYYYMMDD) in the scheme's FONT10 and colours; answers the box drawn.
RECT DrawLuoliTable(HDC dc, int left, int top, int baseDate);
