#pragma once
// The book's main-window side for tests that log in through the stand-in
// broker library: quote items are those the handler gave the contract table,
// and close-today is what the library says of the exchange.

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
  const TradeSessionModel& model;
};
