// The side panel's quote board: the value, label and group of each board
// item, worked out from one instrument's live records. The view paints them
// (SidePanelBoard.cpp); this part only reads records and formats, so it can
// be checked without a window. GUI thread only (the market tables are).
#pragma once

#include <cstdint>
#include <string>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"

namespace charts {

// Colour-table slots of the board (slot i is COLOR(i + 1)).
inline constexpr int kSlotDown = 18;     // COLOR19
inline constexpr int kSlotFlat = 19;     // COLOR20
inline constexpr int kSlotUp = 20;       // COLOR21
inline constexpr int kSlotNeutral = 32;  // COLOR33

inline constexpr int kBoardCodes = 47;  // value codes 0 ... 46
inline constexpr char kNoValue[] = "---";

// What the board reads of one instrument.
struct BoardSource {
  STKPTR instrument{255, 255, 0xFFFF};
  const STKNAME* name = nullptr;
  const STKREAL* quote = nullptr;
  const STKFINANCE* finance = nullptr;  // null: the market keeps none
  int marketType = 0;
  bool indexClass = false;
  // The trend agent's day totals (outer, inner, sum of price x volume, sum of
  // volume); null when the view holds no trend agent.
  const float* trendTotals = nullptr;
  // Foreign-futures unit conversion: prices times `multiplier`, printed with
  // `convertedDecimals` when `converted`.
  bool converted = false;
  double multiplier = 1.0;
  int convertedDecimals = 0;
};

// A source filled from the market tables for an instrument (name, quote,
// finance, market type and class); the view adds its agent and conversion.
BoardSource BoardSourceOf(const STKPTR& instrument);

// Text (UTF-8) and colour slot of a value code; "---" and flat when there is
// nothing to show (a zero price, a zero divisor, no source).
void FormatBoardValue(const BoardSource& source, int code, std::string* text, int* slot);
// The label of a value code (empty for codes without one).
std::string QuoteItemLabel(const BoardSource& source, int code);
// The group of a board item (1 asks, 2 bids, 3 the quote items, 4 the
// average pair, 0 the rest): a separator runs between groups.
int QuoteItemGroup(int item);
// A price in units: raw / divisor x the multiplier, with the decimals the
// source prints (its own, or the converted ones).
std::string FormatBoardPrice(const BoardSource& source, double raw);
// An amount scaled to 万亿, 亿 or 万 with two decimals.
std::string FormatAmount(double amount);
// The colour slot of a value against another: flat when the value is 0 or
// equal, up when above, down when below.
int CompareSlot(double value, double against);

}  // namespace charts
