// The login's lists through the trade event handler: 5,000 orders, 5,000
// trades and 200 positions from the first order event to the logged-in page
// (sorting, list fills, the bank and floor steps by re-post). The records are
// laid out by hand and the library's table is a stub, so the figure is the
// handler's own work. The anchor hands the same events to a handler that only
// gives the buffers back, as the bare message hub would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/FileApi.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "trade/TradeEventHandler.h"
#include "trade/TraderDll.h"

namespace {

constexpr int kOrders = 5000;
constexpr int kTrades = 5000;
constexpr int kPositions = 200;

void StubFree(void*) {}
std::int32_t StubVersion() { return kTraderDllVersion; }
std::int32_t StubQueryFlag(std::int32_t) { return 0; }
std::int32_t StubQueryTrade(const char*, const char*, std::int32_t) { return 0; }
std::int32_t StubCloseToday(const char*) { return 1; }

struct NullView : TradeView {
  void SetText(TradeText, const std::string&, TextColor) override {}
  std::string Text(TradeText) const override { return {}; }
  void ShowPage(int) override {}
};

class BenchFrame : public TradeFrame {
 public:
  BenchFrame() : window_(*this) {}
  HWND Window() const override { return window_.Handle(); }
  bool FindInstrument(const std::string&, std::uint32_t* item) override {
    *item = 1;
    return true;
  }
  TradeEventHandler* handler = nullptr;

 private:
  class MainWindow : public platform::Window {
   public:
    explicit MainWindow(BenchFrame& frame) : frame_(frame) { CreateHandle({}); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg == kUmTradeEvent && frame_.handler != nullptr) return frame_.handler->OnTradeEvent(wParam, lParam);
      return msg == kUmTradeContracts ? 0 : platform::Window::WndProc(msg, wParam, lParam);
    }

   private:
    BenchFrame& frame_;
  };
  MainWindow window_;
};

struct Lists {
  std::vector<CKaloOrderField> orders;
  std::vector<TradeReplyRecord> trades;
  std::vector<PositionReplyRecord> positions;
  Lists() : orders(kOrders), trades(kTrades), positions(kPositions) {
    for (int i = 0; i < kOrders; ++i) {
      auto& o = orders[static_cast<std::size_t>(i)];
      std::snprintf(o.OrderRef, sizeof o.OrderRef, "%12d", (i * 7919) % kOrders + 1);  // not in order
      std::strcpy(o.InstrumentID, i % 2 ? "cu2309" : "SR309");
      std::strcpy(o.InsertTime, "09:30:00");
      o.Volume = 1;
      o.Status = tradecode::kNoTradeQueueing;
    }
    for (int i = 0; i < kTrades; ++i) {
      auto& t = trades[static_cast<std::size_t>(i)];
      std::snprintf(t.TradeID, sizeof t.TradeID, "%d", i + 1);
      std::snprintf(t.OrderRef, sizeof t.OrderRef, "%12d", i % kOrders + 1);
      std::snprintf(t.TradeTime, sizeof t.TradeTime, "%02d:%02d:%02d", 9 + (i * 13 % 6), i * 7 % 60, i % 60);
      std::strcpy(t.InstrumentID, "cu2309");
      std::strcpy(t.OrderSysID, "1");
      t.Direction = tradecode::kBuy;
      t.OffsetFlag = tradecode::kCloseToday;
      t.Volume = 1;
      t.Price = 68500 + i % 10;
    }
    for (int i = 0; i < kPositions; ++i) positions[static_cast<std::size_t>(i)].Volume = i + 1;
  }
};

template <class Handle>
void Feed(const Lists& lists, Handle handle) {
  for (const auto& o : lists.orders) handle(teOrder, reinterpret_cast<LPARAM>(&o));
  handle(teOrder, 0);
  for (const auto& t : lists.trades) handle(teTrade, reinterpret_cast<LPARAM>(&t));
  handle(teTrade, 0);
  for (const auto& p : lists.positions) handle(teInvestorPosition, reinterpret_cast<LPARAM>(&p));
  handle(teInvestorPosition, 0);
}

void InstallStubLibrary() {
  auto& t = TraderDll();
  t = {};
  t.GetTraderDllVersion = StubVersion;
  t.TraderDllFree = StubFree;
  t.QueryOrder = StubQueryFlag;
  t.QueryTrade = StubQueryTrade;
  t.QueryInvestorPosition = StubQueryFlag;
  t.ProcessCloseToday = StubCloseToday;
}

void BM_LoginListsThroughTheHandler(benchmark::State& state) {
  platform::TestDriver driver;
  InstallStubLibrary();
  const Lists lists;
  NullView view;
  BenchFrame frame;
  for (auto _ : state) {
    // Nothing of these lists is written to the account folder.
    TradeEventHandler handler(frame, view, {platform::GetTempFolder() + "kalo-bench-session/"});
    frame.handler = &handler;
    handler.Model().investorId = "80001";
    handler.Model().page = tradepage::kOrders;
    Feed(lists, [&](int event, LPARAM lParam) { handler.OnTradeEvent(MakeTradeEventWParam(event, false), lParam); });
    platform::ProcessPending();  // the bank and floor steps come back as posts
    if (handler.Model().page != tradepage::kLoggedIn || handler.Model().trades.size() != kTrades)
      state.SkipWithError("the login did not end");
    frame.handler = nullptr;
  }
  TraderDll() = {};
}
BENCHMARK(BM_LoginListsThroughTheHandler)->Unit(benchmark::kMillisecond);

void BM_LoginListsAnchorBuffersOnly(benchmark::State& state) {
  InstallStubLibrary();
  const Lists lists;
  for (auto _ : state) {
    int handled = 0;
    Feed(lists, [&](int, LPARAM lParam) {
      ++handled;
      if (lParam != 0) TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
    });
    benchmark::DoNotOptimize(handled);
  }
  TraderDll() = {};
}
BENCHMARK(BM_LoginListsAnchorBuffersOnly)->Unit(benchmark::kMillisecond);

}  // namespace
