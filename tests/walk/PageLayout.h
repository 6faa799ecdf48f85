// Where the default page shows what the walk looks at, in the main window's
// client coordinates (the page is laid out the same on every run: the screen
// size, the page file and the fonts are fixed), and the checks of what a
// region must show.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <algorithm>

#include "XScreen.h"

namespace walk {

// The quote list in the top-left pane.
struct QuoteListLayout {
  static constexpr int kHeaderY = 64;    // the middle of the header row
  static constexpr int kFirstRowY = 86;  // the middle of the first data row
  static constexpr int kRowHeight = 22;
  static constexpr int kCodeX = 130, kCodeW = 62;  // the 代码 column
  static constexpr int kNameX = 192, kNameW = 70;  // the 名称 column
  static constexpr int kOpenX = 272, kOpenW = 76;  // the 开盘 column
  static constexpr int kLastX = 352, kLastW = 80;  // the 最新 column
  static constexpr int kTabsY = 393;               // the block tabs
  static constexpr int kTabFutures = 75, kTabZhengzhou = 142, kTabShanghai = 213;
  static constexpr QRect kPane{33, 51, 557, 325};  // the list's rows and header

  static QPoint Row(int row, int x = kNameX + kNameW / 2) { return {x, kFirstRowY + (row - 1) * kRowHeight}; }
  static QRect Cell(int row, int x, int w) { return {x, kFirstRowY + (row - 1) * kRowHeight - 8, w, 17}; }
  // Whole rows of a column, from the top of the first row.
  static QRect Column(int x, int w, int rows) { return {x, kFirstRowY - kRowHeight / 2, w, rows * kRowHeight}; }
};

// The intraday chart in the top-right pane.
struct ChartLayout {
  static constexpr QRect kPane{600, 51, 415, 355};
  static constexpr QRect kTitle{600, 51, 300, 16};
  static constexpr QPoint kInside{800, 200};
};

// A cell shows a value (digits, several pixel rows of ink), not a dash ("---",
// one or two rows) or nothing.
inline bool ShowsValue(const QImage& cell) { return InkRows(cell, cell.pixel(1, 1)) >= 5; }

// The text of a column of rows, whatever the rows' colours: every pixel that
// differs from its row's background (the row's leftmost pixel at mid-height)
// is set. The image starts at a row's top and holds whole rows.
inline QImage InkMask(const QImage& image, int rowHeight = QuoteListLayout::kRowHeight) {
  QImage mask(image.size(), QImage::Format_Mono);
  mask.fill(0);
  for (int y = 0; y < image.height(); ++y) {
    const int mid = std::min(image.height() - 1, y / rowHeight * rowHeight + rowHeight / 2);
    const QRgb background = image.pixel(0, mid) & 0xFFFFFFu;
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) != background) mask.setPixel(x, y, 1);
  }
  return mask;
}

}  // namespace walk
