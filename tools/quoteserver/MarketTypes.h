// The synthetic market's plain data: markets, classes, instruments, bars and
// ticks as the server keeps them in memory. These are the server's own types;
// the bytes they become on the wire and in files are written by ByteWriter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quoteserver {

// A trading session [start, end) in minutes of the day; end below start crosses midnight.
struct Session {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
};

struct ClassDef {
  std::string name;  // UTF-8
  bool index = false;
  std::vector<Session> sessions;
  std::uint16_t dayStart = 0;
  std::uint16_t dayEnd = 0;
};

struct MarketDef {
  std::uint8_t number = 0;
  std::uint8_t type = 0;  // 1 stocks, 2 domestic futures, 3 forex, 6 Hong Kong, 7 foreign futures
  std::string name;       // UTF-8
  std::string folder;
  std::string ext;
  std::int16_t hourOffset = 8;
  std::uint16_t capacity = 0;
  std::vector<ClassDef> classes;
};

struct Bar {
  std::uint32_t time = 0;  // packed; date only for day bars
  std::uint32_t close = 0, open = 0, high = 0, low = 0;
  float volume = 0;
  float amount = 0;  // amount on stock markets, open interest elsewhere
  std::uint32_t settle = 0;
};

// Fields ordered so a tick takes 32 bytes: large markets keep millions.
struct Tick {
  std::uint32_t time = 0;  // packed minute
  std::uint32_t price = 0;
  float volume = 0;                 // cumulative of the day
  float amount = 0;                 // cumulative amount, or open interest
  std::uint32_t high = 0, low = 0;  // of the day so far
  std::uint32_t tradingDay = 0;     // packed date the tick belongs to
  std::uint8_t second = 0;
  std::uint8_t direction = 2;
};

struct Instrument {
  std::uint8_t market = 0;
  std::uint8_t cls = 0;
  std::uint16_t index = 0;
  std::string code;
  std::string shortCode;  // futures contract code; empty elsewhere
  std::string name;       // UTF-8
  std::uint32_t divisor = 1;
  std::uint32_t volumeUnit = 1;
  std::uint8_t decimals = 0;
  std::uint32_t prevClose = 0, prevSettle = 0, limitUp = 0, limitDown = 0;
  float prevInterest = 0;
  std::vector<Bar> olderDays;              // day bars before the minute history
  std::vector<Tick> ticks;                 // every tick of the days with minute history, in time order
  std::vector<std::uint32_t> weightDates;  // ex-rights dates (stocks)
  std::vector<std::uint32_t> minuteDays;   // the trading days `ticks` holds, oldest first
  // Most minutes pass without a trade: each such minute keeps one tick that
  // repeats the last price and the day's totals (nothing traded).
  bool illiquid = false;

  // Where the instrument's walk stands; its data is made on first use and grows
  // a day at a time as the clock moves on.
  struct Walk {
    std::uint64_t rng = 0;
    std::uint32_t basePrice = 0;
    std::uint32_t close = 0;   // last close generated
    std::uint32_t settle = 0;  // last settlement generated
    float interest = 0;
    std::uint32_t throughDay = 0;  // 0 until generated
  } walk;
};

}  // namespace quoteserver
