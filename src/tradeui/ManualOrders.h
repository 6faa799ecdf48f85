// Orders placed by hand from the order panels: the panel's entry read and
// priced, confirmed, sent to the trade library and logged before and after;
// a refusal explained, and while the market is closed the order kept as an
// opening-trigger order for the next open. The automatic open/close split
// of the standard panel. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"
#include "trade/OpeningOrders.h"
#include "trade/PositionBook.h"
#include "trade/TradeLog.h"
#include "trade/TradeSession.h"
#include "tradeui/OrderPricing.h"
#include "tradeui/TradeOptions.h"

namespace tradeui {

// What the current UI mode's entry panel holds (UTF-8 texts).
struct OrderEntry {
  std::string contract;
  bool market = false;  // "3.市价" chosen
  std::string volumeText;
  int volumeMin = 1;
  int volumeMax = 10000;
  std::string priceText;
  char hedge = '1';
  // The fast-order panel's one click: no confirmation. (A volume outside
  // the range is refused on every panel.)
  bool oneClick = false;
};

// The order panels and the quotes, as the placement needs them.
class OrderPanelAccess {
 public:
  virtual ~OrderPanelAccess() = default;
  virtual OrderEntry Entry() = 0;
  // The up-down takes the clamped volume.
  virtual void SetVolume(int volume) {}
  // "警告: 按下买入或卖出将直接下单" in red over the standard panel.
  virtual void ShowExpressWarning() {}
  // The focus goes back to the price field (after a box).
  virtual void Refocus() {}
  // After a refusal, while the panel is visible.
  virtual void RefocusTradePanel() {}
  // The orders list is refilled from the book.
  virtual void OrdersChanged() {}
  // The live quote of an instrument in contract units, and its decimals.
  virtual OrderQuote QuoteOf(std::uint32_t item, int* decimals) = 0;
  virtual bool ExchangeUsesCloseToday(const std::string& exchange) = 0;
};

class ManualOrders {
 public:
  ManualOrders(TradeSessionModel& model, const TradeEventLog& log, OpeningOrders& opening, const TradeOptions& options,
               OrderPanelAccess& panel, HWND owner);

  // offset '0' open, '1' close, '3' close today; volume 0 takes the panel's.
  // 1 when the order was sent or kept.
  int PlaceManualOrder(bool buy, char offset, int volume = 0);
  // Closes today's, then the older opposite position, then opens the rest.
  void PlaceAutoOffsetOrder(bool buy, const std::vector<InvestorPosition_Lite>& positions);

 private:
  int keepForOpen(const CContractInfo& c, bool buy, char offset, char hedge, double price, int volume);
  int box(const std::string& text, const char* caption, UINT type);

  TradeSessionModel& model_;
  const TradeEventLog& log_;
  OpeningOrders& opening_;
  const TradeOptions& options_;
  OrderPanelAccess& panel_;
  HWND owner_;
};

// The entry of the contract table with this code, letter case ignored; null when none.
const CContractInfo* FindContract(const std::vector<CContractInfo>& table, const std::string& code);

// How PlaceAutoOffsetOrder splits V lots against closeable today (T) and
// older (Y) opposite lots: the orders in turn, as (offset, volume).
std::vector<std::pair<char, int>> AutoOffsetSplit(int volume, int today, int older);

}  // namespace tradeui
