#pragma once
// The book's main-window side for tests that log in through the stand-in
// broker library: quote items are those the handler gave the contract table,
// and close-today is what the library says of the exchange.

#include <cstdlib>
#include <string>

#include "PositionFixture.h"
#include "trade/TradeContracts.h"
#include "trade/TradeSession.h"
#include "trade/TraderDll.h"

struct SessionHost : FakePositionHost {
  explicit SessionHost(const TradeSessionModel& m) : model(m) {}
  bool ExchangeUsesCloseToday(const std::string& exchange) override {
    return TraderDll().ProcessCloseToday(exchange.c_str()) != 0;
  }
  std::uint32_t FindQuoteItem(const std::string& contract) override {
    const CContractInfo* info = FindContractInfo(model.contracts, contract);
    return info != nullptr ? info->Item : kNoQuoteItem;
  }
  // As the main window does: the library's trade date of the moment.
  std::int32_t TradeDate() override {
    char day[16] = {};
    if (TraderDll().GetTradeDate == nullptr) return tradeDate;
    TraderDll().GetTradeDate(day, sizeof day);
    return std::atoi(day);
  }
  const TradeSessionModel& model;
};
