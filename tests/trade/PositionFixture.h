// Test support for the position book, its stops and the stop engine: a main
// window stand-in that answers the book's questions from tables the test
// fills, and a fixture with a session model, a real trade event log (over the
// logger stand-in) and the account folder in a temporary data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/TempFolder.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "trade/LoggerDll.h"
#include "trade/PositionBook.h"
#include "trade/PositionStops.h"
#include "trade/TradeLog.h"

// Lookups are answered from maps the test fills, and notifications are only recorded, as counts or
// in call order, so nothing here calls back into the book. Tick changes the quote tables and no
// more: a test has to hand the quote to the engine itself afterwards. The pointers given out by
// LiveQuote and QuoteHistory point into the maps; adding another item leaves them valid, clearing
// the maps does not.
struct FakePositionHost : PositionHost {
  bool ExchangeUsesCloseToday(const std::string& exchange) override { return closeToday.count(exchange) != 0; }
  std::uint32_t FindQuoteItem(const std::string& contract) override {
    const auto it = items.find(contract);
    return it == items.end() ? kNoQuoteItem : it->second;
  }
  const STKREAL* LiveQuote(std::uint32_t item) override {
    const auto it = quotes.find(item);
    return it == quotes.end() ? nullptr : &it->second;
  }
  const STKSNAP* QuoteHistory(std::uint32_t item) override {
    const auto it = history.find(item);
    return it == history.end() ? nullptr : &it->second;
  }
  // Must agree with the factor in Raw, or the prices read back from the tables would be off:
  // 3500.5 is stored as 3500500.
  std::uint32_t PriceDivisor(std::uint32_t) override { return 1000; }
  std::int32_t TradeDate() override { return tradeDate; }
  std::uint32_t Now() override { return now; }
  void PositionCellsChanged(int index, int first, int last) override { cells.push_back({index, first, last}); }
  void PositionListRefilled() override { ++refills; }
  void RebuildPushList() override { ++pushRebuilds; }
  void UpdatePositionStopColumns(int index) override { stopColumns.push_back(index); }
  void ShowCloseableVolumes() override { ++closeableShown; }

  // A full quote as the live-quote client stores it: the stored prices move
  // into the history first when the update trades.
  void Tick(std::uint32_t item, double last, double bid = 0, double ask = 0) {
    // operator[] creates zeroed records for an item seen for the first time, so the first quote
    // finds a last price of 0 and leaves the history empty.
    STKREAL& q = quotes[item];
    STKSNAP& h = history[item];
    // Index 0 is the newest price. The four newest move down one place and the oldest falls out:
    // {99, 98, 0, 0, 0} with 100 pushed becomes {100, 99, 98, 0, 0}. The ranges overlap, hence
    // memmove and not memcpy.
    auto push = [](std::uint32_t(&prices)[5], std::uint32_t value) {
      std::memmove(prices + 1, prices, 4 * sizeof prices[0]);
      prices[0] = value;
    };
    // This has to run before the new prices are stored below, as it saves the ones they overwrite.
    if (q.last != 0) {
      push(h.lastPrices, q.last);
      // A side without a price takes the last price, because a 0 in the history would count as a
      // missing quote and fail a confirmation that looks back at it.
      push(h.bid1Prices, q.bids[0].price != 0 ? q.bids[0].price : q.last);
      push(h.ask1Prices, q.asks[0].price != 0 ? q.asks[0].price : q.last);
    }
    q.last = Raw(last);
    q.bids[0].price = Raw(bid);
    q.asks[0].price = Raw(ask);
  }
  // Adding 0.5 rounds to the nearest thousandth; a product of 99799.9999 would otherwise be cut to
  // 99799. The price must not be negative and must stay below about 4294967, the range of the
  // 32-bit result.
  static std::uint32_t Raw(double price) { return static_cast<std::uint32_t>(price * 1000 + 0.5); }

  std::set<std::string> closeToday;
  std::map<std::string, std::uint32_t> items;
  std::map<std::uint32_t, STKREAL> quotes;
  std::map<std::uint32_t, STKSNAP> history;
  std::int32_t tradeDate = 20230901;
  // Packed from the top down: year less 2000 from bit 26, month from 22, day from 17, hour from
  // 12, minute from 6, second in the lowest six bits. The day agrees with tradeDate.
  std::uint32_t now = (23u << 26) | (9u << 22) | (1u << 17) | (10u << 12) | (5u << 6) | 7u;  // 2023-09-01 10:05:07
  struct Cells {
    int index, first, last;
  };
  std::vector<Cells> cells;
  std::vector<int> stopColumns;
  int refills = 0, pushRebuilds = 0, closeableShown = 0;
};

class PositionFixture : public ::testing::Test {
 protected:
  // The logger library has to be loaded before the log is opened. Opening the log also creates the
  // account's stoporder folder, which the stop file helpers write into, so a derived fixture calls
  // this first.
  void SetUp() override {
    ASSERT_EQ(LoadLoggerDll(), 1);
    model_.investorId = "80001";
    ASSERT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
  }

  std::string prefix() const { return data_.path() + "/"; }
  std::string account(const std::string& name) const { return data_.path("80001/" + name); }
  // A stop file is named after the contract, the direction digit ('2' long, '3' short) and the
  // hedge digit: rb2310, long, '1' gives rb231021.sto.
  std::string stopFile(const std::string& name) const { return account("stoporder/" + name); }

  // A contract of the table; its quote item is known to the host.
  CContractInfo& AddContract(const char* code, const char* exchange, int multiplier, double tick, std::uint32_t item) {
    CContractInfo c{};
    std::strncpy(c.InstrumentID, code, 7);
    std::strncpy(c.ExchangeID, exchange, 7);
    c.VolumeMultiple = multiplier;
    c.PriceTick = tick;
    c.Item = item;
    model_.contracts.push_back(c);
    // Without this entry FindQuoteItem would answer kNoQuoteItem for the contract.
    host_.items[code] = item;
    // The reference points into the model's list; use it before the next contract is added.
    return model_.contracts.back();
  }

  // The direction here is that of a position, '2' long and '3' short, unlike the '0' and '1' of a
  // trade. The two prices go to OpenPrice and HoldAmount in that order.
  static PositionReplyRecord Reply(const char* code, char direction, int volume, double first, double second,
                                   std::uint8_t dateKind = 0, double ref = 0, char hedge = '1') {
    PositionReplyRecord r{};
    std::strncpy(r.InstrumentID, code, 8);
    r.PosiDirection = direction;
    r.HedgeFlag = hedge;
    r.DateKind = dateKind;
    r.Volume = volume;
    r.OpenPrice = first;
    r.HoldAmount = second;
    r.RefPrice = ref;
    return r;
  }

  // The direction is '0' to buy and '1' to sell; the offset is '0' to open, '1' to close and '3'
  // to close today's units.
  static Trade_Lite Trade(const char* code, char direction, char offset, double price, int volume,
                          const char* orderRef = "1", char hedge = '1') {
    Trade_Lite t{};
    std::strncpy(t.InstrumentID, code, 7);
    t.Direction = direction;
    t.OffsetFlag = offset;
    t.HedgeFlag = hedge;
    std::strncpy(t.OrderRef, orderRef, 12);
    t.Price = price;
    t.Volume = volume;
    return t;
  }

  // As the event handler does: the trade is booked, then applied.
  void Book(const Trade_Lite& t) {
    model_.trades.push_back(t);
    book_.ApplyTradeToPositions(t);
  }

  // The log's lines without the time stamp, as UTF-8 "code|text".
  std::vector<std::string> LogLines() {
    log_.CloseTradeLog();
    std::ifstream in(account("tradelog/20230901.phl"));
    std::vector<std::string> lines;
    // A line without a bar is kept whole, since npos + 1 wraps to 0.
    for (std::string line; std::getline(in, line);)
      lines.push_back(platform::GbkToUtf8(line.substr(line.find('|') + 1)));
    // The log was closed for reading and is opened again here, so a test can look at the lines
    // midway and go on logging.
    EXPECT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
    return lines;
  }
  static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // An index past the end throws instead of reading beyond the list.
  InvestorPosition_Lite& Entry(int i) { return book_.Entries().at(i); }

  platform::TestDriver driver_;
  // Declared ahead of the log and the book, so the folder is destroyed after them, as members go
  // in reverse order.
  platform::testing::TempFolder data_;
  TradeSessionModel model_;
  TradeEventLog log_;
  FakePositionHost host_;
  // Built from the model, log and host, and the book from this in turn, so the order of these
  // declarations matters.
  PositionContext ctx_{model_, log_, host_, data_.path() + "/"};
  PositionBook book_{ctx_};
};
