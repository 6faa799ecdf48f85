// One market: its record from mkinfo.cfg with classes and sessions, its clock,
// the per-instrument arrays (names, short codes, quotes, finance, snapshots,
// broker queues) and the reads of its cache files. Owned by the market
// directory; GUI thread only once the directory is built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"

inline constexpr int kErrorNoMemory = 3001;

// A zero-filled array from calloc: fresh pages stay untouched (and unfaulted)
// until a record is written, so a market of 5,000 instruments costs only the
// records it uses. Honours the allocator's failure hook for tests.
struct FreeDeleter {
  void operator()(void* p) const;
};
template <class T>
using ZeroedArray = std::unique_ptr<T[], FreeDeleter>;
// populate: fault every page in at once (for arrays that are filled at start-up).
void* AllocZeroedBytes(std::size_t count, std::size_t size, bool populate = false);

class TMarketData {
 public:
  TMarketData(int marketIndex, MKINFO record);
  ~TMarketData();
  TMarketData(const TMarketData&) = delete;
  TMarketData& operator=(const TMarketData&) = delete;

  // ---- construction and storage
  int LoadMarket(bool loadNames, bool download);
  void ReadNameTable();
  // Makes the first Count() name records this market's own: market byte and
  // code index from their position, trailing blanks of code and name cut.
  void AdoptNames();
  int DownloadMarketNames();
  void ClearClassQuotes(int cls);
  // Every class's live quotes and tick histories cleared, the quote file
  // written once (a reconnection clears the whole market).
  void ClearAllQuotes();
  void ResetClassForNewDay(int cls) { ClearClassQuotes(cls); }

  // ---- lookups
  std::uint8_t GetClass(int index) const;
  int FindCodeIndex(const char* code) const;
  STKPTR NextSecurity(STKPTR handle) const;
  STKPTR PrevSecurity(STKPTR handle) const;

  // ---- market clock
  int MinutesSinceOpen(int minuteOfDay, int cls) const;
  int MinuteOfSessionIndex(int n, int cls) const;
  int TotalSessionMinutes(int cls) const;
  void RefreshMinuteIndexes();
  bool HasTradingDayBegun(int cls) const { return IsAfterDayStart(cls, minuteOfDay_); }
  bool IsAfterDayStart(int cls, int minute) const;
  bool IsInSession(int cls) const;
  bool IsTradingNow() const;
  bool IsInTickWindow(int cls) const;
  // Sets the market time (packed) and minute of day, as the real-time client does.
  void SetMarketTime(std::uint32_t packed);

  // ---- tick and trend files
  int CountTicks(int index);
  int CountRecentTicks(int index);
  int ReadTicks(std::vector<STKTICK>& buffer, int index, int* count);
  int ReadNnt(std::vector<STKTICK>& buffer, int index, int* count);
  int CountTickDetail(int index);
  int ReadTickDetail(std::vector<TrendMinuteRecord>& buffer, int index, int* count, std::uint32_t header[4]);
  int ReadTrendDay(int index, std::uint32_t date, std::vector<TrendDayRecord>& buffer, int* count,
                   std::uint32_t* extra);
  int MergeTrendDay(int index, std::uint32_t date);

  // ---- bars
  // Reads the newest bars of the 1-minute (1), 5-minute (4), 60-minute (7) or
  // day (8) file. An empty buffer is sized here; a given one is never overrun.
  int LoadBars(std::vector<KLineBar>& buffer, const char* code, int* count, int cycle, int wanted);
  int LoadBarsInto(KLineBar* buffer, int capacity, const char* code, int* count, int cycle, int wanted);
  int ReadDayBarPair(const char* code, std::uint32_t date, KLineBar pair[2]);

  // ---- state
  int MarketIndex() const { return marketIndex_; }
  const MKINFO& Info() const { return info_; }
  MKINFO& MutableInfo() { return info_; }
  int Error() const { return error_; }
  int Count() const { return count_; }
  void SetCount(int count) { count_ = count; }
  int Capacity() const { return capacity_; }
  std::uint32_t MarketTime() const { return marketTime_; }
  std::uint32_t TradingDate(int cls) const { return tradingDates_[cls]; }
  void SetTradingDate(int cls, std::uint32_t date) { tradingDates_[cls] = date; }
  bool TradesToday() const;
  // A tick or trend file written at `written` (market time) holds another
  // trading day: another market date, or today before the class's day start
  // once today's session has begun.
  bool IsStaleWrittenAt(std::uint32_t written, int cls) const;
  int MinuteOfDay() const { return minuteOfDay_; }
  int LongestDay() const { return longestDay_; }
  STKNAME* Names() { return names_.get(); }
  const STKNAME* Names() const { return names_.get(); }
  STKSHORTCODE* ShortCodes() { return shortCodes_.get(); }
  const STKSHORTCODE* ShortCodes() const { return shortCodes_.get(); }
  STKREAL* Quotes() { return quotes_.get(); }
  STKFINANCE* Finance() { return finance_.get(); }
  STKSNAP* Snapshots() { return snapshots_.get(); }
  STKBROKERQ* BrokerQueues() { return brokerQueues_.get(); }

  // "%sdata\%s\<sub>\<code><suffix>", or empty when the code could reach outside the folder.
  std::string CachePath(const char* sub, std::string_view code, const char* suffix) const;
  std::string MarketFile(const char* base) const;  // "%sdata\%s\<base>.<ext>"
  bool IsIndexInstrument(int index) const;

  // The layout of an instrument's multi-day trend file, shared by its reader
  // and its merger: a 4-byte record count, then one block per day of a date,
  // 4 extra bytes for index instruments, and the day's records.
  struct TrendLayout {
    std::uint32_t n;    // records per day
    std::size_t extra;  // 4 for index instruments
    std::size_t block;  // date + extra + n records
  };
  TrendLayout TrendLayoutOf(int index) const;

 private:
  struct Span {
    int start;
    int length;
  };
  int SessionCount(int cls) const;
  // Clears the records of class cls (every record for -1) and writes the quote file.
  void ClearQuotesOf(int cls);
  Span SessionSpan(int cls, int k) const;
  int ClassOf(int index) const;
  bool IsStale(const std::string& path, int cls) const;
  int CountFile(const std::string& path, int cls, int header, int record);
  void InitClock();

  std::uint8_t marketIndex_;
  int capacity_;
  MKINFO info_;
  int error_ = 0;
  int count_ = 0;
  std::uint32_t marketTime_ = 0;
  std::uint32_t tradingDates_[kMaxClasses] = {};
  int minuteOfDay_ = 0;
  int longestDay_ = 0;
  ZeroedArray<STKNAME> names_;
  ZeroedArray<STKSHORTCODE> shortCodes_;
  ZeroedArray<STKREAL> quotes_;
  ZeroedArray<STKFINANCE> finance_;
  ZeroedArray<STKSNAP> snapshots_;
  ZeroedArray<STKBROKERQ> brokerQueues_;
};

// True when a code may become part of a cache file name: not empty, no "..",
// no "\" or "/" (codes come from the server and from user input).
bool IsSafeCode(std::string_view code);
// A C string against a fixed text field of `width` bytes (NUL-terminated or
// full), ignoring ASCII case: codes, short codes, market folders.
bool SameCode(const char* text, const char* field, std::size_t width);
// The market folder's error box: caption "错误", topmost.
void ShowErrorBox(const char* text);
// Folder and extension of a market's cache files. Both come from the downloaded
// market table and become path components, so a name that would leave the data
// folder ("..", "\" or "/") or an empty folder is refused (false).
bool CacheFolderOf(const MKINFO& record, std::string* folder, std::string* ext);
