// The time-projection table: cell dates against a calendar's day counting,
// the two-digit leap-year rule, and the drawn box.
#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <cmath>
#include <string>

#include "formulaui/IndexPaintHost.h"
#include "kline/Luoli.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"

namespace {

std::string Cell(int base, int row, int column) {
  int carry = 0;
  const double date = LuoliCellDate(base, row, column, &carry);
  char text[16];
  FormatLuoliDate(text, static_cast<int>(date), carry);
  return text;
}

TEST(TimeProjection, WorkedCellsAndLeapYears) {
  struct Case {
    int base, row, column;
    const char* shown;
  } cases[] = {
      {20130809, 0, 1, "13-09-07"},   // F 1, Moon: 29 days
      {20130809, 8, 2, "15-05-23"},   // F 55, Mer2: 652 days
      {20120201, 0, 1, "12-03-01"},   // across 29 February 2012
      {20130201, 0, 1, "13-03-02"},   // 2013 has no 29 February
      {20000201, 0, 1, "00-03-01"},   // "00" counts as a leap year
      {20131231, 0, 0, "14-01-25"},   // into the next year
      {20130809, 42, 1, "13-09-07"},  // an unknown row counts as row 0
  };
  for (const Case& c : cases) EXPECT_EQ(Cell(c.base, c.row, c.column), c.shown) << c.base << " " << c.row;
}

// Every cell is the base date plus trunc(sqrt(F) x P) days, for bases at
// month ends, year ends and around February.
TEST(TimeProjection, EveryCellCountsWholeDays) {
  const double fib[] = {1, 2, 3, 5, 8, 13, 21, 34, 55};
  const double cycle[] = {25.2, 29.53, 87.97, 58.6};
  for (const QDate base : {QDate(2013, 8, 9), QDate(2011, 1, 31), QDate(2015, 12, 31), QDate(2016, 2, 28),
                           QDate(2019, 11, 30), QDate(2023, 2, 1)}) {
    const int number = base.year() * 10000 + base.month() * 100 + base.day();
    for (int row = 0; row < kLuoliRows; ++row) {
      for (int column = 0; column < kLuoliColumns; ++column) {
        const QDate want = base.addDays(static_cast<int>(std::sqrt(fib[row]) * cycle[column]));
        EXPECT_EQ(Cell(number, row, column), want.toString("yy-MM-dd").toStdString())
            << base.toString().toStdString() << " row " << row << " column " << column;
      }
    }
  }
}

class Scheme : public IndexPaintHost {
 public:
  COLORREF SchemeColour(int slot) override {
    switch (slot) {
      case SchemeSlot(1):
        return RGB(0, 0, 0);
      case SchemeSlot(13):
        return RGB(200, 0, 0);
      case SchemeSlot(30):
        return RGB(255, 255, 0);
      default:
        return RGB(0, 0, 255);
    }
  }
};

TEST(TimeProjection, DrawsItsBoxInTheSchemeColours) {
  platform::EnsureQtApplication();
  Scheme scheme;
  SetIndexPaintHost(&scheme);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 400, 300);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT back{0, 0, 400, 300};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &back, white);
  DeleteObject(white);

  IndexPaintHost& host = GetIndexPaintHost();
  const COLORREF frame = host.SchemeColour(SchemeSlot(13));
  const COLORREF fill = host.SchemeColour(SchemeSlot(1));
  const COLORREF ink = host.SchemeColour(SchemeSlot(30));
  const int h = std::abs(host.SchemeFont(10).lfHeight);
  const RECT box = DrawLuoliTable(dc, 10, 20, 20130809);
  EXPECT_EQ(box.right - box.left, 4 * (4 * h + 5) - 2);
  EXPECT_EQ(box.bottom - box.top, 11 * (h + 1));
  EXPECT_EQ(GetPixel(dc, 10, 20), frame);
  EXPECT_EQ(GetPixel(dc, box.right - 1, box.bottom - 1), frame);
  EXPECT_EQ(GetPixel(dc, box.right, box.bottom), RGB(255, 255, 255));  // nothing outside
  // Text of the last row in the text colour, on the fill.
  int inked = 0, filled = 0;
  for (int y = box.top + 10 * (h + 1); y < box.bottom - 1; ++y)
    for (int x = box.left + 1; x < box.right - 1; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      inked += p == ink;
      filled += p == fill;
    }
  EXPECT_GT(inked, 5);
  EXPECT_GT(filled, inked);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  SetIndexPaintHost(nullptr);
}

}  // namespace
