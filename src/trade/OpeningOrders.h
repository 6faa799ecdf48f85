// Opening-trigger orders: orders an exchange refused because it was not open
// yet, kept in the order book with status 'p' and in the account's
// Pending.dat, and sent by the terminal itself when the trade library reports
// the exchange open or when the login sequence completes. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "trade/AutoOrderServices.h"
#include "trade/TradeLog.h"
#include "trade/TradeSession.h"

// Pending.dat: this magic, then the 216-byte records of the kept orders.
inline constexpr char kPendingMagic[] = "VXPO02";
inline constexpr int kPendingMagicSize = 6;
// The largest volume a kept order read from Pending.dat may have.
inline constexpr int kMaxKeptVolume = 100000;

class OpeningOrders {
 public:
  OpeningOrders(TradeSessionModel& model, const TradeEventLog& log, AutoOrderPanel& panel, std::string dataPrefix);

  // True when the order book holds a kept order.
  bool HasOpeningOrders() const;
  // Drops the kept orders of the book and reads Pending.dat again; a file of
  // another version is replaced by one holding the magic only.
  void LoadOpeningOrders();
  // Writes every kept order to Pending.dat (crash-safe replace), logs the
  // snapshot (3005) and tells the charts their trade marks changed. False
  // (and the trader told) when the file could not be written whole.
  bool SaveOpeningOrders();
  // Removes the kept orders a cancel command marked (sub-status '1').
  void DropCancelledOpeningOrders();
  // Sends the kept orders of one exchange (case-insensitive), or of every
  // exchange when `exchange` is empty. Needs the automation-active mark.
  void SendOpeningOrders(std::string_view exchange);
  // The next local order number: [Config] Pending of the account's
  // Consign.ini (default 10000001), stored incremented.
  unsigned NextOpeningOrderNumber();
  // 3005: the kept orders, then an empty text.
  void LogSnapshot() const;

  std::string PendingPath() const;
  AutoOrderPanel& Panel() { return panel_; }

 private:
  std::string accountFile(const char* name) const;

  TradeSessionModel& model_;
  const TradeEventLog& log_;
  AutoOrderPanel& panel_;
  std::string dataPrefix_;
};

// Whether a refusal text says the exchange is not open yet (GBK text).
bool IsNotOpenYetText(std::string_view gbkText);
// The refusal text without the library's "Server message:" tail.
std::string CutServerMessage(std::string_view text);
