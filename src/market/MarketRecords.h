// Fixed records of the market record file (mkinfo.cfg) and of the per-market
// cache: packed, little-endian, in memory exactly as on disk. Text fields are
// GBK bytes, NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#pragma pack(push, 1)

// One instrument class of a market (102 bytes).
struct MKCLASS {
  std::uint8_t isIndex;  // 1: the class holds indices (volume is an amount)
  char name[9];
  std::uint8_t sessionCount;      // 1-4
  std::uint16_t sessionStart[4];  // minute of day; a session is start <= m < end
  std::uint16_t sessionEnd[4];
  std::uint8_t reserved1[65];
  std::uint16_t curMinuteIndex;  // run time: index of the current trading minute
  std::uint16_t totalMinutes;    // run time: sum of the sessions
  std::uint16_t reserved2;
  std::uint16_t dayStart;  // the trading date changes 2 minutes after it
  std::uint16_t dayEnd;    // with dayStart bounds the live tick window
};
static_assert(sizeof(MKCLASS) == 102);
static_assert(offsetof(MKCLASS, sessionCount) == 10);
static_assert(offsetof(MKCLASS, sessionStart) == 11);
static_assert(offsetof(MKCLASS, sessionEnd) == 19);
static_assert(offsetof(MKCLASS, curMinuteIndex) == 92);
static_assert(offsetof(MKCLASS, totalMinutes) == 94);
static_assert(offsetof(MKCLASS, dayStart) == 98);
static_assert(offsetof(MKCLASS, dayEnd) == 100);

inline constexpr int kMaxClasses = 15;
inline constexpr int kMaxMarkets = 48;

// Market types of MKINFO::type.
enum MarketType : std::uint8_t {
  kMarketStocks = 1,
  kMarketFutures = 2,
  kMarketForex = 3,
  kMarketGlobalIndex = 4,
  kMarketHongKong = 6,
  kMarketForeignFutures = 7,
  kMarketSpot = 8,
};

// Stocks and Hong Kong stocks count turnover (amount) where other markets
// carry open interest.
inline constexpr bool IsStockMarket(int type) { return type == kMarketStocks || type == kMarketHongKong; }

// One market record of ..\cfg\mkinfo.cfg (1590 bytes).
struct MKINFO {
  std::uint8_t number;  // the market number of the holiday test
  std::uint8_t type;    // MarketType
  char name[15];
  char folder[9];           // sub-folder of the data folder
  char ext[11];             // extension of the market's cache files
  std::int16_t hourOffset;  // market clock = UTC + hourOffset
  std::uint16_t capacity;
  std::uint16_t classCount;
  MKCLASS classes[kMaxClasses];
  std::uint8_t reserved[17];
};
static_assert(sizeof(MKINFO) == 1590);
static_assert(offsetof(MKINFO, folder) == 17);
static_assert(offsetof(MKINFO, ext) == 26);
static_assert(offsetof(MKINFO, hourOffset) == 37);
static_assert(offsetof(MKINFO, capacity) == 39);
static_assert(offsetof(MKINFO, classCount) == 41);
static_assert(offsetof(MKINFO, classes) == 43);
static_assert(offsetof(MKINFO, reserved) == 1573);

// Name-table record (32 bytes), file "%sdata\%s\nametbl.%s".
struct STKNAME {
  std::uint8_t market;
  std::uint8_t cls;
  char code[7];
  char name[9];
  std::uint32_t priceDivisor;
  std::uint32_t volumeUnit;
  std::uint8_t decimals;
  std::uint8_t reserved1;
  std::uint16_t codeIndex;
  std::uint8_t reserved2[2];
};
static_assert(sizeof(STKNAME) == 32);
static_assert(offsetof(STKNAME, code) == 2);
static_assert(offsetof(STKNAME, name) == 9);
static_assert(offsetof(STKNAME, priceDivisor) == 18);
static_assert(offsetof(STKNAME, volumeUnit) == 22);
static_assert(offsetof(STKNAME, decimals) == 26);
static_assert(offsetof(STKNAME, codeIndex) == 28);

// The code of a name record: at most its 7 bytes. A 7-character code fills the
// field with no NUL, so it must never be read as a C string.
inline std::string_view CodeOf(const STKNAME& record) {
  return std::string_view(record.code, strnlen(record.code, sizeof record.code));
}

// Short (contract) code of a futures instrument (7 bytes), parallel to the name table.
struct STKSHORTCODE {
  char code[7];
};
static_assert(sizeof(STKSHORTCODE) == 7);

struct PriceLevel {
  std::uint32_t price;
  float volume;
};
static_assert(sizeof(PriceLevel) == 8);

// Live quote record (154 bytes). Bytes 0-31 are the static block of the day.
struct STKREAL {
  std::uint32_t prevClose;
  std::uint32_t prevSettle;
  float prevOpenInterest;  // futures-like markets; volume-ratio base elsewhere
  std::uint32_t open;
  std::uint32_t staticPrice;
  std::uint32_t settle;
  std::uint32_t limitUp;
  std::uint32_t limitDown;
  std::uint16_t partial[3];
  std::uint32_t high;
  std::uint32_t low;
  std::uint32_t last;
  float volume;
  float amount;  // open interest in futures markets
  float currentVolume;
  float quickChange;
  std::uint32_t changeTime;
  PriceLevel bids[5];
  PriceLevel asks[5];
  std::uint32_t tail;
};
static_assert(sizeof(STKREAL) == 154);
static_assert(offsetof(STKREAL, partial) == 32);
static_assert(offsetof(STKREAL, high) == 38);
static_assert(offsetof(STKREAL, last) == 46);
static_assert(offsetof(STKREAL, amount) == 54);
static_assert(offsetof(STKREAL, changeTime) == 66);
static_assert(offsetof(STKREAL, bids) == 70);
static_assert(offsetof(STKREAL, asks) == 110);
static_assert(offsetof(STKREAL, tail) == 150);

// Tick history of one instrument (60 bytes), newest first.
struct STKSNAP {
  std::uint32_t lastPrices[5];
  std::uint32_t bid1Prices[5];
  std::uint32_t ask1Prices[5];
};
static_assert(sizeof(STKSNAP) == 60);

// Finance record (36 bytes): nine floats, markets 0 and 1 only.
struct STKFINANCE {
  float values[9];
};
static_assert(sizeof(STKFINANCE) == 36);

// Broker queue (244 bytes), memory only.
struct STKBROKERQ {
  std::uint16_t buyCount;
  std::uint16_t sellCount;
  std::uint8_t entries[240];
};
static_assert(sizeof(STKBROKERQ) == 244);

// Tick record (20 bytes) of the .tik and .nnt files.
struct STKTICK {
  std::uint32_t time;
  std::uint32_t price;
  float volume;
  float amount;
  std::uint8_t direction;  // 0 outer, 1 inner, 2 neither
  std::uint8_t reserved[3];
};
static_assert(sizeof(STKTICK) == 20);
static_assert(offsetof(STKTICK, direction) == 16);

// Bar record (40 bytes) of the bar files, oldest first.
struct KLineBar {
  std::uint32_t time;
  std::uint32_t close;
  std::uint32_t open;
  std::uint32_t high;
  std::uint32_t low;
  float volume;
  float amount;  // stock amount, futures open interest, spot order volume
  std::uint32_t settle;
  std::uint32_t extra[2];  // stored as received
};
static_assert(sizeof(KLineBar) == 40);
static_assert(offsetof(KLineBar, volume) == 20);
static_assert(offsetof(KLineBar, settle) == 28);

// Minute record of the intraday trend (48 bytes) and of the .tr3 file.
struct TrendMinuteRecord {
  std::uint32_t price;    // 0: no trade yet
  float volume;           // cumulative
  float amount;           // cumulative; futures: open interest
  double priceVolumeSum;  // running sum of price x volume
  std::uint32_t open;
  std::uint32_t high;
  std::uint32_t low;
  std::uint8_t reserved[8];
  std::uint16_t value1;
  std::uint16_t value2;
  std::uint32_t value3;
};
static_assert(sizeof(TrendMinuteRecord) == 48);
static_assert(offsetof(TrendMinuteRecord, priceVolumeSum) == 12);
static_assert(offsetof(TrendMinuteRecord, open) == 20);
static_assert(offsetof(TrendMinuteRecord, value1) == 40);
static_assert(offsetof(TrendMinuteRecord, value3) == 44);

// Head of the .tr3 file: four words taken from the first reply packet.
struct TickDetailHeader {
  std::uint32_t words[4];
};
static_assert(sizeof(TickDetailHeader) == 16);

// Minute record of the multi-day and day trend files (20 bytes).
struct TrendDayRecord {
  std::uint32_t price;  // 0: no trade in that minute
  float volume;
  float amount;        // outside stock markets: open interest
  std::int32_t value;  // carried with the price
  std::uint16_t extra[2];
};
static_assert(sizeof(TrendDayRecord) == 20);

#pragma pack(pop)
