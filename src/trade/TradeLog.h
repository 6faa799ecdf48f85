// The per-day trade event log of the logged-in investor, written through the
// logger library: "<data prefix><investor>/tradelog/<yyyymmdd>.phl". Each
// event is a code and a text whose fields are joined by "|". The main window
// owns one TradeEventLog. GUI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "market/MarketRecords.h"
#include "trade/TradeRecords.h"

class TradeEventLog {
 public:
  TradeEventLog() = default;
  ~TradeEventLog() { CloseTradeLog(); }
  TradeEventLog(const TradeEventLog&) = delete;
  TradeEventLog& operator=(const TradeEventLog&) = delete;

  // Closes an open log, creates the folders and opens the day's file. On
  // failure shows "无法创建日志，%s。\n\n%s" and returns false. An investor id
  // that is not a plain name is refused the same way. Without the logger
  // library it opens nothing and returns true: trading goes on unlogged.
  bool OpenTradeLog(const std::string& dataPrefix, const std::string& investor, int tradingDay);
  // The trading day moved on under an open session: the new day's file is
  // opened, then the old one closed. When the new one cannot be opened the
  // same box is shown, the old file stays open and false is returned.
  bool MoveToTradingDay(const std::string& dataPrefix, const std::string& investor, int tradingDay);
  void CloseTradeLog();
  bool IsOpen() const { return handle_ != 0; }
  std::uint32_t Handle() const { return handle_; }

  // Written with the current handle, also when none is open (the library
  // then ignores the call). Texts are GBK.
  void TradeLog(int code, const std::string& text) const;
  void TradeLogPair(int code, const std::string& first, const std::string& second) const;

  // 3001: free megabytes of the data folder's volume; nothing when unknown.
  void LogDiskSpace(const std::string& dataPrefix) const;
  // 3002: the program version from its build number.
  void LogProgramVersion(std::uint32_t buildNumber) const;

 private:
  // Opens the day's file into handle_ (which must be free); shows the box on failure.
  bool openDayFile(const std::string& dataPrefix, const std::string& investor, int tradingDay);

  std::uint32_t handle_ = 0;
};

// A log text from a printf format (GBK format, GBK arguments), at most 511 bytes.
template <typename... Values>
std::string FormatLogText(const std::string& format, Values... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format.c_str(), values...);
  return buffer;
}

// "<data prefix><investor>/tradelog/<day>.phl"; empty for an unsafe investor id.
std::string TradeLogPath(const std::string& dataPrefix, const std::string& investor, int tradingDay);

// Deletes the *.phl files of the investor's tradelog folder whose name is a
// date more than 30 days before the trading day; a name that is not a date,
// and folders, are left alone. Returns how many were deleted.
int PurgeOldEventLogs(const std::string& dataPrefix, const std::string& investor, int tradingDay);

// Snapshot writers. Each writes one event per item, then an empty text.

// 3003: the contract, last, bid 1, bid 1 volume, ask 1, ask 1 volume, then the
// recent-quote history interleaved by depth; raw prices divided by 1000.
void LogQuoteSnapshot(const TradeEventLog& log, const char* contract, const STKREAL& real, const STKSNAP& snap);

// 3004: the trading options, 34 fields each followed by "|"; field 10 is the
// hedge flag character, the others integers.
struct TradeSettingsSnapshot {
  std::int32_t fields[34];
};
void LogTradeSettings(const TradeEventLog& log, const TradeSettingsSnapshot& settings);

// 3005: every order of the book with status 'p'.
void LogOpeningOrders(const TradeEventLog& log, const CKaloOrderField* orders, int count);

// 3006: one stop node, as the stop book gives it.
struct StopSnapshotRow {
  std::string contract;
  char direction;
  char hedge;
  std::int32_t volume;
  double stopPrice;
  double trailStep;
  double takeProfit;
  double trailReference;
  std::int32_t validDay;
};
void LogStopOrders(const TradeEventLog& log, const std::vector<StopSnapshotRow>& rows);

// 3007: condition orders, already in the order of writing (last to first);
// each row is the 34-field text the condition-order book formats.
void LogConditionOrders(const TradeEventLog& log, const std::vector<std::string>& rows);
