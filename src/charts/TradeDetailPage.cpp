/*
 * Works out the geometry of a deal table set in side-by-side blocks, and the values and colour
 * keys of one row. Font and panel sizes become metrics, the metrics decide which deal a page
 * starts with, and rows are then built one index at a time. No state is kept between calls.
 */
#include "charts/TradeDetailPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/ChartInstrument.h"
#include "charts/GridMath.h"
#include "core/PackedTime.h"
#include "market/ReferZoneTable.h"

TradeDetailMetrics TradeDetailLayout(const TradeDetailFont& font, int panelWidth, int panelHeight, int marketType) {
  TradeDetailMetrics m{};
  const int w = std::max(1, font.digitWidth);
  m.rowHeight = std::max(1, charts::TruncInt(1.4 * std::max(font.digitHeight, font.charHeight)));
  m.digitTop = (m.rowHeight - font.digitHeight + 1) / 2;
  m.charTop = (m.rowHeight - font.charHeight + 1) / 2;
  m.time = 6 * w;
  m.price = 8 * w;
  m.change = 6 * w;
  const bool futures = marketType == kMarketFutures, spot = marketType == kMarketSpot;
  m.volume = futures || spot ? 5 * w : 9 * w;
  m.nature = futures || spot ? 2 * font.charWidth + w : 0;
  m.opened = m.closed = futures ? 5 * w : 0;
  // The factors are the sums of the column widths above: 6 + 8 + 6 + 5 + 5 + 5 = 35 for futures,
  // 25 for spot, 6 + 8 + 6 + 9 = 29 otherwise.
  int block = futures ? 35 * w + m.nature : spot ? 25 * w + m.nature : 29 * w;
  block = std::max(1, block);
  m.blocks = std::max(1, panelWidth / block);
  m.rowsPerBlock = std::max(1, panelHeight / m.rowHeight - 1);
  // Leftover width is shared out: a panel of 1000 with blocks of 290 holds 3, and 130 / 3 = 43
  // widens each to 333.
  m.blockWidth = block + std::max(0, (panelWidth - m.blocks * block) / m.blocks);
  return m;
}

int TradeDetailFirstDeal(int tag, int dealCount, const TradeDetailMetrics& m) {
  if (tag != -1) return tag;
  const int t = std::max(1, m.rowsPerBlock);
  const int pages = (dealCount + t - 1) / t;
  // Keeps the last page full of blocks: 100 deals at 30 rows make 4 blocks, so with 3 visible the
  // page starts at deal 30.
  return m.blocks < pages ? (pages - m.blocks) * t : 0;
}

namespace {
int PriceColorKey(double value, double reference) {
  if (value == 0 || value == reference) return 20;
  return value > reference ? 21 : 19;
}
}  // namespace

TradeDetailRow TradeDetailRowOf(const STKTICK* deals, int index, const STKPTR& instrument) {
  TradeDetailRow row{};
  const STKTICK& deal = deals[index];
  const STKREAL* quote = charts::QuoteOf(instrument);
  const double divisor = charts::DivisorOf(instrument);
  const double unit = charts::VolumeUnitOf(instrument);
  row.hour = static_cast<int>(PackedHour(deal.time));
  row.minute = static_cast<int>(PackedMinute(deal.time));
  ShiftHourToReferZone(&ReferZones(), instrument.market, charts::ClassOf(instrument), &row.hour);
  std::snprintf(row.time, sizeof row.time, "%02d:%02d", row.hour % 100, row.minute % 100);
  const std::uint32_t settle = quote ? quote->prevSettle : 0;
  row.price = deal.price / divisor;
  row.change = (static_cast<double>(deal.price) - settle) / divisor;
  row.priceColor = deal.price == 0 ? 20 : PriceColorKey(deal.price, settle);
  row.volume = deal.volume / unit;
  row.directionColor = deal.direction == 0 ? 21 : deal.direction == 1 ? 19 : 20;
  const double previous = index > 0 ? deals[index - 1].amount : quote ? quote->prevOpenInterest : 0;
  const double P = deal.amount - previous;
  const double V = row.volume;
  // V is opened plus closed and P is opened minus closed, so V = 10 and P = 4 give 7 and 3; class
  // 3 is not halved and gets 14 and 6.
  if (charts::ClassOf(instrument) == 3) {
    row.opened = P + V;
    row.closed = V - P;
  } else {
    row.opened = (P + V) / 2;
    row.closed = (V - P) / 2;
  }
  const std::int64_t change = charts::Trunc64(P);
  row.interestColor = change > 0 ? 21 : change < 0 ? 19 : 20;
  row.nature = charts::DealNatureOf(change, charts::Trunc64(V), deal.direction);
  return row;
}
