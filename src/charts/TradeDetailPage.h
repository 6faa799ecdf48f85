// The trade-detail page (成交明细): every deal of the day in side-by-side
// blocks of columns, paged with PageUp and PageDown. What a page holds and
// where, and the values of one row; its painting comes with the trend view.
#pragma once

#include <cstdint>
#include <string>

#include "charts/ChartTypes.h"
#include "charts/DealNature.h"

// Text sizes in the page's font, measured by the painter.
struct TradeDetailFont {
  int digitWidth;  // "0"
  int digitHeight;
  int charWidth;  // "芝"
  int charHeight;
};

struct TradeDetailMetrics {
  int rowHeight;
  int digitTop, charTop;                                    // text offsets below a row's top
  int time, price, change, volume, opened, closed, nature;  // column widths (0: not shown)
  int blockWidth;                                           // with the widening
  int blocks;                                               // per page, at least 1
  int rowsPerBlock;                                         // at least 1
};

TradeDetailMetrics TradeDetailLayout(const TradeDetailFont& font, int panelWidth, int panelHeight, int marketType);

// The first deal shown: the panel's tag, or for -1 the start of the last page.
int TradeDetailFirstDeal(int tag, int dealCount, const TradeDetailMetrics& m);

// One row: deal `index` of `deals` (the first deal compared with the quote's
// previous open interest and settlement).
struct TradeDetailRow {
  char time[8];
  int hour, minute;
  double price, change;   // in price units
  int priceColor;         // colour key of the price against the previous settlement
  double volume;          // in volume units
  int directionColor;     // 21 buyer-, 19 seller-initiated, 20 neutral
  double opened, closed;  // market type 2
  int interestColor;      // colour key of the open-interest change against 0
  charts::DealNatureKind nature;
};
TradeDetailRow TradeDetailRowOf(const STKTICK* deals, int index, const STKPTR& instrument);
