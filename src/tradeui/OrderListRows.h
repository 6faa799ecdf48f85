// The rows of the trading panel's orders, trades and positions lists as
// texts: what each cell says, how trades are grouped, the profit and stop
// columns of positions, and the colour each cell is drawn in. Pure functions
// over the trade engine's books; the widgets (OrderLists.h) only show them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "market/MarketRecords.h"
#include "trade/PositionBook.h"
#include "trade/StopOrder.h"
#include "trade/TradeRecords.h"
#include "trade/TradeSession.h"

namespace tradeui {

// "%.3f" and "%.2f" texts shortened: ".000" or ".00" cut (and "-0" then
// becomes "0"), otherwise the trailing zeros after a point dropped.
std::string TrimPriceText(const std::string& text);
std::string TrimmedPrice(double price, int decimals = 3);

// Texts of the lists (UTF-8).
const char* ListHedgeName(char hedge);              // '2' 套利, '3' 保值, else 投机
const char* ListHedgeShortName(char hedge);         // '2' "  套", '3' "  保", else "投"
const char* ListOffsetName(char offset);            // '1' 平仓, '3' 平今, else 开仓
const char* ListDirectionText(char direction);      // orders and trades: low 7 bits '0' "买　", '1' "　卖"
const char* PositionDirectionText(char direction);  // '2' "买　", '3' "　卖"
const char* ListOffsetText(char offset);

// The three lists and their columns (the caption column first).
enum class ListKind { kOrders, kTrades, kPositions };
struct ListColumn {
  const char* caption;
  int width;   // pixels; 0 hidden
  bool right;  // right-aligned
};
const std::vector<ListColumn>& ListColumns(ListKind kind);

// One row: the book index it shows and its texts, the caption first
// (texts[1 + k] is the cell k of the lists' own numbering).
struct ListRow {
  int index = -1;
  std::vector<std::string> texts;
  // What the row stands for (an order, a trade or a group, a position): a
  // refill selects the rows of the same keys again.
  std::string key;
};

// Orders, newest first; with `cancellableOnly` only those that can still be cancelled.
std::vector<ListRow> BuildOrderRows(const std::vector<CKaloOrderField>& orders, bool cancellableOnly);
// Trades, newest first, in detail or grouped by order or by contract. A
// grouped row's average is taken from its shown (trimmed) texts, as the
// list always did.
std::vector<ListRow> BuildTradeRows(const std::vector<Trade_Lite>& trades, TradeGrouping grouping);

// What a positions row needs beside the book.
class PositionQuotes {
 public:
  virtual ~PositionQuotes() = default;
  // The instrument's live quote record (null when unknown) and its price divisor (never 0).
  virtual const STKREAL* Quote(std::uint32_t item) = 0;
  virtual std::uint32_t Divisor(std::uint32_t item) = 0;
  virtual int Decimals(std::uint32_t item) = 0;
};

// Cells 8 and 9: the nearest stop-loss and take-profit with their volumes,
// "%.<d>f/%i" with the instrument's decimals (2 without a quote item); empty without volume.
std::array<std::string, 2> StopColumnTexts(const NearestStops& stops, int decimals);

// Text of a contract multiplier of 0: nothing derived from it can be shown.
inline constexpr const char* kNoValueText = "---";

// The positions, in book order (row i shows entry i).
std::vector<ListRow> BuildPositionRows(const std::vector<InvestorPosition_Lite>& entries,
                                       const std::vector<CContractInfo>& contracts, PositionQuotes& quotes);
// One row alone (rewritten after a fill).
ListRow BuildPositionRow(const InvestorPosition_Lite& entry, int index, const std::vector<CContractInfo>& contracts,
                         PositionQuotes& quotes);

// The colour rule of column `column` (0: caption) for the text shown; none:
// the list's font colour.
std::optional<std::uint32_t> CellColour(ListKind kind, int column, const std::string& text);
inline constexpr std::uint32_t Rgb(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}
// Row background of an unselected row: odd rows (245, 245, 245), even white.
inline std::uint32_t RowShade(int row) { return row % 2 == 1 ? Rgb(245, 245, 245) : Rgb(255, 255, 255); }

}  // namespace tradeui
