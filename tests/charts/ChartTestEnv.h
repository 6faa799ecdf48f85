// Market tables for the chart models: a futures market with day, evening,
// past-midnight and 24-hour classes, a stock market, a foreign market eight
// hours behind and a spot market, each with a few instruments.
#pragma once

#include <cstring>
#include <vector>

#include "core/MemAlloc.h"
#include "market/CDataAgent.h"

#include <string>
#include <vector>

#include "../market/MarketTestEnv.h"
#include "charts/ChartTypes.h"
#include "market/TMarketData.h"

namespace charttest {

// Markets 0 and 1 are the stock exchanges, whose class 0 holds indices.
enum Market { kStocks = 0, kForeign = 1, kSpot = 2, kFutures = 3 };
// Instruments of the futures market, by code index.
enum FuturesCode { kDayContract = 0, kEveningContract = 1, kNightContract = 2, kAllDayContract = 3 };

// Sessions are start and end minutes counted from midnight: {540, 690} runs from 9:00 to 11:30.
inline fixtures::ClassDesc Class(const char* name, std::vector<std::pair<int, int>> sessions) {
  fixtures::ClassDesc c;
  c.name = name;
  c.sessions = std::move(sessions);
  return c;
}

// The code doubles as the display name. Prices are whole numbers scaled by the divisor, so with
// 100 a stored 3010 means 30.10. The index must equal the instrument's place in its market's list.
inline fixtures::NameDesc Name(int market, int cls, const char* code, int index, std::uint32_t divisor = 100,
                               int decimals = 2, std::uint32_t volumeUnit = 1) {
  fixtures::NameDesc n;
  n.market = market;
  n.cls = cls;
  n.code = code;
  n.name = code;
  n.divisor = divisor;
  n.volumeUnit = volumeUnit;
  n.decimals = decimals;
  n.codeIndex = index;
  return n;
}

// Builds the whole set of markets on construction, so a test needs just one of these alive before
// it uses the static helpers. ok keeps what Build returned.
class ChartTestEnv : public MarketTestEnv {
 public:
  ChartTestEnv() {
    fixtures::MarketDesc futures;
    futures.number = 3;
    futures.type = 2;
    futures.folder = "fut";
    futures.ext = "ft";
    // The evening session is listed before the day sessions that follow it. In class N it runs
    // from 1260 to 150, where an end below the start means it passes midnight: 21:00 to 2:30.
    futures.classes = {Class("D", {{540, 690}, {780, 900}}), Class("E", {{1260, 1380}, {540, 690}, {780, 900}}),
                       Class("N", {{1260, 150}, {540, 690}, {810, 900}}), Class("A", {{0, 1440}})};
    fixtures::MarketDesc stocks;
    stocks.number = 0;
    stocks.type = 1;
    stocks.folder = "stk";
    stocks.ext = "sk";
    stocks.classes = {Class("S", {{570, 690}, {780, 900}})};
    fixtures::MarketDesc foreign;
    // This number is not the market's position. The helpers address this market as 1, its place in
    // the list given to Build.
    foreign.number = 7;
    foreign.type = 7;
    foreign.hourOffset = 0;
    foreign.folder = "lme";
    foreign.ext = "lm";
    foreign.classes = {Class("L", {{120, 240}}), Class("Z", {{1380, 1439}})};
    fixtures::MarketDesc spot;
    spot.number = 8;
    spot.type = 8;
    spot.folder = "spot";
    spot.ext = "sp";
    // The markets must stand in the order of the Market enum, and the lists of names in the same
    // order, because instruments and quotes are found by position.
    ok = Build({stocks, foreign, spot, futures}, {{Name(kStocks, 0, "600000", 0), Name(kStocks, 0, "000300", 1)},
                                                  {Name(kForeign, 0, "LX01", 0), Name(kForeign, 1, "LZ01", 1)},
                                                  {Name(kSpot, 0, "SP01", 0)},
                                                  {Name(kFutures, 0, "IF01", 0), Name(kFutures, 1, "NT01", 1),
                                                   Name(kFutures, 2, "MN01", 2), Name(kFutures, 3, "AD01", 3)}});
  }

  static STKPTR Instrument(int market, int index) { return STKPTR(market, 0, index); }
  static ChartViewAttr Attr(int market, int index, std::uint32_t property = 0) {
    ChartViewAttr a;
    a.instrument = Instrument(market, index);
    a.Property = property;
    return a;
  }
  // Returns the live quote, not a copy, so a test sets previous settlement or interest by writing
  // through it.
  static STKREAL& Quote(int market, int index) { return TDataIO::Market(market)->Quotes()[index]; }

  bool ok = false;
};

// Cumulative minute records as the cache holds them.
inline std::vector<MinuteRecord> Minutes(const std::vector<std::uint32_t>& prices, float volumeStep = 10,
                                         float interest = 1000) {
  std::vector<MinuteRecord> out(prices.size());
  // Volume is a running total: with a step of 10, three prices give 10, 20 and 30. The amount
  // field carries the open interest, which stays the same in every record.
  float volume = 0;
  for (std::size_t i = 0; i < prices.size(); ++i) {
    volume += volumeStep;
    out[i] = MinuteRecord{};
    out[i].price = out[i].open = out[i].high = out[i].low = prices[i];
    out[i].volume = volume;
    out[i].amount = interest;
  }
  return out;
}

// The amount field carries the open interest after the deal. Direction 0 counts as bought and 1 as
// sold.
inline STKTICK Deal(std::uint32_t price, float volume, float interest, int direction, std::uint32_t time = 0) {
  STKTICK t{};
  t.time = time;
  t.price = price;
  t.volume = volume;
  t.amount = interest;
  t.direction = static_cast<std::uint8_t>(direction);
  return t;
}

// Puts the deals into a subscribed agent's buffer, as a load would leave them.
inline void FeedAgent(int agent, const std::vector<STKTICK>& deals) {
  CDataAgent* a = CDataAgent::At(agent);
  if (a == nullptr) return;
  // The old buffer is released before its pointer is replaced, or it would leak. An index without
  // an agent has already returned, leaving nothing changed.
  MemFree(a->data);
  const int n = static_cast<int>(deals.size());
  // An empty list still asks for room for one record, so the size is never zero, while count and
  // capacity below become 0.
  a->data = MemAlloc(static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(STKTICK));
  if (n > 0) std::memcpy(a->data, deals.data(), deals.size() * sizeof(STKTICK));
  a->count = a->capacity = n;
  a->recordSize = sizeof(STKTICK);
}

}  // namespace charttest
