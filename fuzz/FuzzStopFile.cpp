// Stop files: any bytes as a ".sto" file. What is read must be active nodes of
// the day or permanent ones with a cleared link, and writing them back and
// reading again must give the same nodes. The nodes then protect a long and
// a short position while the stop engine sees a run of quotes: it must come
// back from every quote (a far trailing reference once looped for ever) and
// queue only close tasks with a volume and a finite price.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"
#include "trade/PositionStops.h"
#include "trade/StopEngine.h"
#include "trade/StopOrder.h"
#include "trade/TradeLog.h"

namespace {

std::string folder() {
  static const std::string path = fuzzing::MakeFolder("stop");
  return path;
}

class Host : public PositionHost {
 public:
  bool ExchangeUsesCloseToday(const std::string&) override { return false; }
  std::uint32_t FindQuoteItem(const std::string&) override { return 0; }
  const STKREAL* LiveQuote(std::uint32_t) override { return &quote; }
  const STKSNAP* QuoteHistory(std::uint32_t) override { return &history; }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 1000; }
  std::int32_t TradeDate() override { return 20230901; }
  STKREAL quote{};
  STKSNAP history{};
};

class Hooks : public StopEngineHooks {
 public:
  bool IsAutomationMarket(std::uint32_t) override { return true; }
  bool TaskQueueEmpty() override { return true; }
  void QueueStopTask(const StopTask& task) override {
    if (task.volume < 1 || !std::isfinite(task.priceField)) __builtin_trap();
  }
  void StartOrderTasks() override {}
  void RunOrderTasks() override {}
};

// The nodes on a long and a short position of rb2310, then quotes from far
// below to far above.
void RunThroughTheEngine(const std::vector<StopOrder>& nodes) {
  platform::TestDriver driver;
  TradeSessionModel model;
  model.automationActive = true;
  model.investorId = "80001";
  CContractInfo info{};
  std::strcpy(info.InstrumentID, "rb2310");
  std::strcpy(info.ExchangeID, "SHFE");
  info.PriceTick = 1;
  info.VolumeMultiple = 10;
  model.contracts.push_back(info);
  TradeEventLog log;
  Host host;
  PositionContext context{model, log, host, folder() + "/"};
  PositionBook book(context);
  Hooks hooks;
  StopEngine engine(book, hooks);
  engine.stopRight = true;
  engine.settings.stopTrigger = 1;
  for (char direction : {'2', '3'}) {
    PositionReplyRecord r{};
    std::strcpy(r.InstrumentID, "rb2310");
    r.PosiDirection = direction;
    r.HedgeFlag = '1';
    r.Volume = 5;
    if (!book.AddPosition(r)) return;
  }
  for (auto& e : book.Entries()) {
    e.stops = new StopOrderPointer;
    for (const StopOrder& s : nodes) e.stops->Append(s);
  }
  for (double last : {1.0, 3700.0, 1e6, 3700.0, 0.5}) {
    host.quote.last = static_cast<std::uint32_t>(last * 1000);
    host.quote.bids[0].price = host.quote.asks[0].price = host.quote.last;
    for (int i = 0; i < 5; ++i) host.history.lastPrices[i] = host.quote.last;
    engine.CheckStopsOnTick(0, host.quote);
  }
  book.ClearPendingStops();
  book.ReleaseAllStops();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = folder() + "/fuzz.sto";
  if (!platform::SaveFileContents(file, std::string(reinterpret_cast<const char*>(data), size))) return 0;
  constexpr std::int32_t kDay = 20230901;
  const std::vector<StopOrder> nodes = ReadStopFile(file, kDay);
  StopOrderPointer list;
  for (const StopOrder& s : nodes) {
    if (!IsActiveStop(s) || s.next != 0 || (s.validDay != 0 && s.validDay < kDay)) __builtin_trap();
    list.Append(s);
  }
  if (!WriteStopFile(file, &list)) return 0;
  const std::vector<StopOrder> again = ReadStopFile(file, kDay);
  if (again.size() != nodes.size()) __builtin_trap();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (std::memcmp(&again[i], &nodes[i], sizeof(StopOrder)) != 0) __builtin_trap();
  }
  RunThroughTheEngine(nodes);
  return 0;
}
