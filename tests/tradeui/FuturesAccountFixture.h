// A logged-in-able session on a fake futures market, its account's stops
// watching the latest price, and the stand-in's request log: what the stop,
// condition and trading-day tests share.
#pragma once

#include <fstream>
#include <string>

#include "TradingSessionFixture.h"
#include "market/MarketTestEnv.h"

namespace tradeui_testing {

class FuturesAccountTest : public TradingSessionTest {
 protected:
  void SetUp() override {
    fixtures::MarketDesc futures;
    futures.type = kMarketFutures;
    futures.folder = "f";
    ASSERT_TRUE(env_.Build({futures}, {}));
    platform::SetDialogHost(&driver_.Dialogs());
    TradingSessionTest::SetUp();
    fs::create_directories(Account(""));
    WritePrivateProfileString("Script", "StopTrigger", "1", Account("Consign.ini").c_str());
    Script("request_log=" + requests_);
  }
  std::string Account(const std::string& name) { return paths_.dataPrefix + "80001/" + name; }
  // A quote of the fake market handed to the automation as the frame hands it.
  void Walk(const char* code, double last, double bid, double ask) {
    market_.Set(code, last, bid, ask);
    const std::uint32_t item = market_.items[code];
    session_->Desk().CheckStopsOnTick(item, *market_.LiveQuote(item));
    Pump();
  }
  int HeldVolume(const char* code) {
    int v = 0;
    for (const auto& e : session_->Desk().Book().Entries()) v += std::string(e.contract) == code ? e.volume : 0;
    return v;
  }
  // The order requests that reached the library, from its request log.
  int OrderRequests() {
    std::ifstream in(requests_);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("OrderInsert ", 0) == 0;
    return n;
  }
  void RunTimer(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      driver_.RunFor(1000);
      session_->TradePeriodicWork();
      Pump();
    }
  }

  MarketTestEnv env_;
  std::string requests_ = folder_.path("requests.log");
};

}  // namespace tradeui_testing
