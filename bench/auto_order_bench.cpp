// The walk of the price condition orders on a full live quote: 500 condition
// orders spread over 256 instruments (about two per instrument), none of
// which fires, one call per quote with the instruments taken in turn, as 256
// instruments at 4 quotes a second give 1,024 calls a second. The anchor walks
// the same array and compares only the instrument handle, the least any walk
// must do, so the ratio shows what the checks themselves cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/windows/TestDriver.h"
#include "trade/TradeAutomation.h"

namespace {

constexpr int kInstruments = 256;
constexpr int kOrders = 500;

class Quotes : public AutoOrderQuotes {
 public:
  Quotes() : real(kInstruments), snaps(kInstruments) {
    for (int i = 0; i < kInstruments; ++i) {
      real[i].last = 3500000 + static_cast<std::uint32_t>(i);
      real[i].bids[0].price = real[i].last - 1000;
      real[i].asks[0].price = real[i].last + 1000;
      for (int d = 0; d < 5; ++d) snaps[i].lastPrices[d] = snaps[i].bid1Prices[d] = snaps[i].ask1Prices[d] = 3500000;
    }
  }
  const STKREAL* Quote(std::uint32_t item) const override { return &real[item >> 16]; }
  const STKSNAP* RecentQuotes(std::uint32_t item) const override { return &snaps[item >> 16]; }
  std::uint32_t PriceDivisor(std::uint32_t) const override { return 1000; }
  std::vector<STKREAL> real;
  std::vector<STKSNAP> snaps;
};

class Page : public OrderTaskPage {
 public:
  void ClearLines() override {}
  void AddLine(const std::string&) override {}
  void SetButtonCaption(const std::string&) override {}
  int CurrentPage() const override { return 12; }
  void ShowPage(int) override {}
};

struct Setup {
  Setup() {
    model.automationActive = true;
    model.investorId = "80001";
    for (int i = 0; i < kInstruments; ++i) {
      CContractInfo c{};
      std::snprintf(c.InstrumentID, sizeof c.InstrumentID, "c%04d", i % 10000);
      std::strcpy(c.ExchangeID, "SHFE");
      c.PriceTick = 1;
      c.Item = static_cast<std::uint32_t>(i) << 16;
      model.contracts.push_back(c);
    }
    auto& orders = automation.Conditions().Orders();
    for (int n = 0; n < kOrders; ++n) {
      const int i = n % kInstruments;
      ConditionOrder o{};
      std::memcpy(o.InstrumentID, model.contracts[i].InstrumentID, sizeof o.InstrumentID);
      o.Direction = '0';
      o.OffsetFlag = '0';
      o.TriggerKind = static_cast<std::uint8_t>(n % 2);  // >= far above, <= far below: never fires
      o.Level = n % 2 == 0 ? 9999 : 1;
      o.PriceSource = static_cast<std::uint8_t>(n % 3);
      o.TickCount = 3;
      o.PriceKind = 1;
      o.Volume = 1;
      o.Item = model.contracts[i].Item;
      orders.push_back(o);
    }
  }
  platform::TestDriver driver;
  TradeSessionModel model;
  TradeEventLog log;
  Quotes quotes;
  Page page;
  AutoOrderPanel panel;
  TradeAutomation automation{model, log, quotes, page, panel, "/nonexistent/"};
};

void BM_PriceConditionWalk(benchmark::State& state) {
  Setup s;
  int i = 0;
  for (auto _ : state) {
    const std::uint32_t item = static_cast<std::uint32_t>(i) << 16;
    benchmark::DoNotOptimize(s.automation.Conditions().CheckPriceConditions(item, s.quotes.real[i]));
    i = (i + 1) % kInstruments;
  }
  if (!s.automation.Conditions().Orders().empty() && s.automation.Conditions().Orders().size() != kOrders)
    state.SkipWithError("an order fired");
}
BENCHMARK(BM_PriceConditionWalk);

void BM_PriceConditionWalkAnchor(benchmark::State& state) {
  Setup s;
  const auto& orders = s.automation.Conditions().Orders();
  int i = 0;
  for (auto _ : state) {
    const std::uint32_t item = static_cast<std::uint32_t>(i) << 16;
    int matches = 0;
    for (const auto& o : orders) matches += o.Item == item;
    benchmark::DoNotOptimize(matches);
    i = (i + 1) % kInstruments;
  }
}
BENCHMARK(BM_PriceConditionWalkAnchor);

}  // namespace
