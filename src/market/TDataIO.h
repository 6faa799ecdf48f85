// The market directory: one TMarketData per record of ..\cfg\mkinfo.cfg in a
// process-wide table, look-ups of instruments, reads of cached data that queue
// a download when the cache lacks it, and bars of every chart period built by
// aggregation. Built on the login dialog's connect thread (or offline by the
// main window); afterwards GUI thread only. The object holds no data itself.
#pragma once

#include <cstdint>
#include <vector>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "market/TMarketData.h"
#include "platform/windows/WinTypes.h"

// Sent (not posted) to the progress window while the table is built.
inline constexpr UINT UM_MARKETS_FAILED = 2725;
inline constexpr UINT UM_MARKET_PROGRESS = 2726;  // wParam market count, lParam market index
inline constexpr UINT UM_MARKETS_READY = 2727;

class TDataIO {
 public:
  explicit TDataIO(HWND progressWindow);
  ~TDataIO();
  TDataIO(const TDataIO&) = delete;
  TDataIO& operator=(const TDataIO&) = delete;

  // ---- directory
  static int LoadMarketInfo();
  static int InitMarkets(bool deleteFirst, HWND window);
  static void DeleteMarkets();
  static TMarketData* Market(int index);
  static int MarketCount();
  static const MKINFO& MarketRecord(int index);
  static int Status();

  // ---- look-ups (handles as 32-bit STKPTR values)
  static STKNAME* GetNameRecord(std::uint32_t handle);
  static STKSHORTCODE* GetShortCodeRecord(std::uint32_t handle);
  static STKNAME* FindSecurityInMarket(const char* code, int market);
  static STKNAME* FindSecurityFromMarket(const char* code, int* market);
  static int FindSecurityId(const char* code, int* market, STKPTR* handle, bool searchAll);
  static STKNAME* FindSecurity(const char* code, int* market, bool searchAll);
  static STKNAME* FindSecurityByShortCode(const char* code, int market);
  static TMarketData* FindMarketByFolder(const char* folder);
  static STKNAME* FindSecurityInMarketData(const char* code, TMarketData* market);
  static int IsMainIndexCode(int market, const char* code);
  static int IsIndexClassSecurity(int market, const char* code);

  static int GetFuturesMarketCount();
  static int GetFuturesMarket(int i);
  static int AddFuturesMarket(int market);
  static void ClearFuturesMarkets();
  static int GetExtraCodeMarketCount();
  static int GetExtraCodeMarket(int i);
  static int AddExtraCodeMarket(int market);
  static void ClearExtraCodeMarkets();

  // ---- reads that may queue a download (tag 0: read only)
  static int ReadTickFile(std::vector<STKTICK>& buffer, std::uint32_t handle, int* count, std::uint32_t tag);
  static int ReadRecentTicks(std::vector<STKTICK>& buffer, std::uint32_t handle, int* count, std::uint32_t tag);
  static int ReadTickDetail(std::vector<TrendMinuteRecord>& buffer, std::uint32_t handle, int* count,
                            std::uint32_t header[4], std::uint32_t tag);
  static int CountTicksOf(std::uint32_t handle);
  static int ReadTrendHistoryDay(std::uint32_t handle, std::uint32_t date, std::vector<TrendDayRecord>& buffer,
                                 int* count, std::uint32_t* extra, std::uint32_t tag);
  static int MergeTrendHistoryDay(std::uint32_t handle, std::uint32_t date);
  static int ReadDayBarPairOf(int market, const char* code, std::uint32_t date, KLineBar* pair);

  // ---- bars of a chart period
  // An empty buffer is sized for MaxDataRecords bars; a given one is never overrun.
  static int LoadCycleBars(std::vector<KLineBar>& buffer, int market, const char* code, int* count, int period, int n,
                           int wanted, int requestFlag, std::uint32_t tag, int* lastComplete);
  static void AggregateBars(int period, int n, const KLineBar* source, int sourceCount, KLineBar* target,
                            int targetCapacity, int* outCount, int marketType, int* lastComplete);
  static void AggregateMinuteBars(int period, int n, const KLineBar* source, int sourceCount, KLineBar* target,
                                  int targetCapacity, int* outCount, int marketType);
  static int TrendToMinuteBars(std::uint32_t handle, const TrendMinuteRecord* records, int count, KLineBar* target,
                               int targetCapacity);
};
