// What the trade engine's fuzz targets share: a private account folder, the
// platform's fake loop (message boxes are answered, never shown), quotes and
// pages that record nothing, a contract table, and an order entry of the
// broker library that checks every order the engine sends: a damaged file
// must never become an order of no volume, no price or no known side.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"
#include "trade/PositionBook.h"
#include "trade/TradeAutomation.h"
#include "trade/TradeContracts.h"
#include "trade/TradeLog.h"
#include "trade/TraderDll.h"

namespace tradefuzz {

inline std::string Folder() {
  static const std::string path = [] {
    const std::string folder = fuzzing::MakeFolder("trade");
    ::mkdir((folder + "/80001").c_str(), 0700);
    return folder + "/";
  }();
  return path;
}

inline int gSent = 0;

// The library's order entry: traps on an order no sound file could make.
inline std::int32_t CheckedInsert(const char* contract, const char*, double price, std::int32_t volume, char direction,
                                  char offset, char, char* ref, std::int32_t refSize, char*, std::int32_t) {
  if (contract == nullptr || contract[0] == 0 || volume < 1 || !std::isfinite(price) || price < 0 ||
      (direction != '0' && direction != '1') || offset < '0' || offset > '4')
    __builtin_trap();
  std::snprintf(ref, static_cast<std::size_t>(refSize), "%d", 100 + gSent++);
  return 0;
}
inline std::int32_t AcceptCancel(const CKaloOrderField*, const char*) { return 0; }
inline std::int32_t NoCloseToday(const char*) { return 0; }
inline std::int32_t BackendZero(char*, std::int32_t) { return 0; }

class Quotes : public AutoOrderQuotes {
 public:
  const STKREAL* Quote(std::uint32_t) const override { return &quote; }
  const STKSNAP* RecentQuotes(std::uint32_t) const override { return &history; }
  std::uint32_t PriceDivisor(std::uint32_t) const override { return 1000; }
  STKREAL quote{};
  STKSNAP history{};
};

class Page : public OrderTaskPage {
 public:
  void ClearLines() override {}
  void AddLine(const std::string&) override {}
  void SetButtonCaption(const std::string&) override {}
  int CurrentPage() const override { return 12; }
  void ShowPage(int) override {}
};

// The four contracts the targets trade (tick 1, 10 units a lot), each with
// its quote item; stopTicks the default stop distance of both sides.
inline void AddContracts(std::vector<CContractInfo>& out, std::int32_t stopTicks) {
  const char* codes[][2] = {{"cu2309", "SHFE"}, {"rb2310", "SHFE"}, {"SR309", "CZCE"}, {"IF2309", "CFFEX"}};
  std::uint16_t index = 0;
  for (const auto& c : codes) {
    CContractInfo info{};
    std::strncpy(info.InstrumentID, c[0], sizeof info.InstrumentID - 1);
    std::strncpy(info.ExchangeID, c[1], sizeof info.ExchangeID - 1);
    info.PriceTick = 1;
    info.VolumeMultiple = 10;
    info.StopLossTicks[0] = info.StopLossTicks[1] = stopTicks;
    info.Item = static_cast<std::uint32_t>(index++) << 16;
    out.push_back(info);
  }
}

// The positions book's view of the market: SHFE closes today's lots apart,
// every contract of the table has one quote, prices in thousandths.
struct Host : PositionHost {
  explicit Host(const TradeSessionModel& m) : model(m) {}
  bool ExchangeUsesCloseToday(const std::string& exchange) override { return exchange == "SHFE"; }
  std::uint32_t FindQuoteItem(const std::string& contract) override {
    const CContractInfo* info = FindContractInfo(model.contracts, contract);
    return info != nullptr ? info->Item : kNoQuoteItem;
  }
  const STKREAL* LiveQuote(std::uint32_t) override { return &quote; }
  const STKSNAP* QuoteHistory(std::uint32_t) override { return &history; }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 1000; }
  std::int32_t TradeDate() override { return 20230901; }
  const TradeSessionModel& model;
  STKREAL quote{};
  STKSNAP history{};
};

// One session: the model with a contract table, the automation around it.
struct Session {
  platform::TestDriver driver;
  TradeSessionModel model;
  TradeEventLog log;
  Quotes quotes;
  Page page;
  AutoOrderPanel panel;
  TradeAutomation automation{model, log, quotes, page, panel, Folder()};

  Session() {
    auto& dll = TraderDll();
    dll = {};
    dll.OrderInsert = CheckedInsert;
    dll.OrderAction = AcceptCancel;
    dll.ProcessCloseToday = NoCloseToday;
    dll.GetShortNameOfTradeSystem = BackendZero;
    model.investorId = "80001";
    model.tradingDay = "20230901";
    model.automationActive = true;
    AddContracts(model.contracts, 0);
    SetQuote(3700, 3699, 3701);
  }
  ~Session() { TraderDll() = {}; }
  void SetQuote(double last, double bid, double ask) {
    quotes.quote.last = static_cast<std::uint32_t>(last * 1000);
    quotes.quote.bids[0].price = static_cast<std::uint32_t>(bid * 1000);
    quotes.quote.asks[0].price = static_cast<std::uint32_t>(ask * 1000);
    quotes.quote.limitUp = static_cast<std::uint32_t>(last * 1100);
    quotes.quote.limitDown = static_cast<std::uint32_t>(last * 900);
    for (int i = 0; i < 5; ++i) {
      quotes.history.lastPrices[i] = quotes.quote.last;
      quotes.history.bid1Prices[i] = quotes.quote.bids[0].price;
      quotes.history.ask1Prices[i] = quotes.quote.asks[0].price;
    }
  }
  std::string AccountFile(const char* name) const { return Folder() + "80001/" + name; }
  bool Put(const char* name, const std::uint8_t* data, std::size_t size) const {
    return platform::SaveFileContents(AccountFile(name), std::string(reinterpret_cast<const char*>(data), size));
  }
  // The queue runs and its time-outs pass, so every task ends.
  void RunTasks() {
    automation.Tasks().StartOrderTasks();
    for (int s = 0; s < 25 && !automation.Tasks().IsEmpty(); ++s) {
      driver.RunFor(1000);
      automation.Tasks().CheckTaskTimeouts();
    }
    automation.Tasks().RemoveAll();
  }
};

}  // namespace tradefuzz
