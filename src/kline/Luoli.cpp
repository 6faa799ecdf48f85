/*
 * Works out and paints a grid of projected dates. DrawLuoliTable passes the base date and a cell's
 * row and column to LuoliCellDate, which returns a date number whose day digits may exceed the
 * month, plus a carry of whole hundreds of days. FormatLuoliDate needs both parts to walk to a
 * real calendar day and print it.
 */
#include "kline/Luoli.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "formulaui/IndexPaintHost.h"

namespace {

constexpr double kFibonacci[kLuoliRows] = {1, 2, 3, 5, 8, 13, 21, 34, 55};
// Paired by index with kCycleNames, so the two arrays must change together.
constexpr double kCycleDays[kLuoliColumns] = {25.2, 29.53, 87.97, 58.6};
constexpr const char* kCycleNames[kLuoliColumns] = {"Sun", "Moon", "Mer2", "Mer1"};

// The month must be 1 to 12, since it indexes kDays; FormatLuoliDate brings it into that range
// first.
int MonthLength(int month, int year2) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year2 % 4 == 0) return 29;
  return kDays[month - 1];
}

}  // namespace

double LuoliCellDate(double date, int row, int column, int* carry) {
  if (row < 0 || row >= kLuoliRows) row = 0;
  if (column < 0 || column >= kLuoliColumns) column = 0;
  const double offset = std::sqrt(kFibonacci[row]) * kCycleDays[column];
  const double day = std::fmod(std::trunc(date), 100.0);
  // Left in the day digits, the hundreds would spill into the month. From 20240115, row 8 and
  // column 2 add about 652.4 days: 15 + 652.4 gives 6 hundreds, and the result is 20240167.4.
  const int hundreds = static_cast<int>((day + offset) / 100);
  if (carry != nullptr) *carry = hundreds;
  return date + offset - 100.0 * hundreds;
}

int FormatLuoliDate(char* text, int date, int carry) {
  int month = (date % 10000) / 100;
  int year = (date / 10000) % 100;
  if (month > 12) {
    // A month number past December carries into the year (12 is December).
    year = (year + (month - 1) / 12) % 100;
    // Month 13 of year 24 becomes month 1 of year 25.
    month = (month - 1) % 12 + 1;
  }
  if (month < 1) month = 1;
  int day = date % 100 + 100 * carry;
  // Day 40 of January 2024 loses 31 and prints as 24-02-09.
  while (day > MonthLength(month, year)) {
    day -= MonthLength(month, year);
    if (++month > 12) {
      month = 1;
      year = (year + 1) % 100;
    }
  }
  // The caller's buffer must hold at least 16 bytes.
  return std::snprintf(text, 16, "%02d-%02d-%02d", year, month, day);
}

RECT DrawLuoliTable(HDC dc, int left, int top, int baseDate) {
  IndexPaintHost& host = GetIndexPaintHost();
  LOGFONTA face = host.SchemeFont(10);
  const int h = face.lfHeight < 0 ? -face.lfHeight : face.lfHeight;
  face.lfHeight = -h;
  const int column = 4 * h + 5;
  const int row = h + 1;
  // Eleven rows: the base date, the cycle names and nine rows of cells.
  const RECT box{left, top, left + 4 * column - 2, top + 11 * row};

  HFONT font = CreateFontIndirectA(&face);
  HPEN pen = CreatePen(PS_SOLID, 1, host.SchemeColour(SchemeSlot(13)));
  HBRUSH brush = CreateSolidBrush(host.SchemeColour(SchemeSlot(1)));
  HGDIOBJ oldFont = SelectObject(dc, font);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const COLORREF oldColour = SetTextColor(dc, host.SchemeColour(SchemeSlot(30)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);

  Rectangle(dc, box.left, box.top, box.right, box.bottom);
  char text[16];
  int n = FormatLuoliDate(text, baseDate);
  TextOutA(dc, left + static_cast<int>(1.5 * column), top + 1, text, n);
  for (int j = 0; j < kLuoliColumns; ++j) {
    const char* name = kCycleNames[j];
    TextOutA(dc, left + h + j * column, top + row, name, static_cast<int>(std::strlen(name)));
  }
  for (int k = 0; k < kLuoliRows; ++k) {
    for (int j = 0; j < kLuoliColumns; ++j) {
      int carry = 0;
      const double cell = LuoliCellDate(baseDate, k, j, &carry);
      n = FormatLuoliDate(text, static_cast<int>(cell), carry);
      TextOutA(dc, left + 2 + j * column, top + (2 + k) * row, text, n);
    }
  }

  // The old objects go back into the DC before the deletes, because GDI objects must not be
  // deleted while selected.
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(brush);
  DeleteObject(pen);
  DeleteObject(font);
  return box;
}
