// Trade events from the stand-in broker library's thread to the handler on
// the GUI thread, through the platform's PostMessage: a login-sized load of
// 5,000 order pushes, 5,000 trade pushes and a 200-line position list, each
// buffer copied by the handler and given back with TraderDllFree. The anchor
// posts the same number of messages from a plain thread with no buffers, so
// the ratio shows what the library's allocation, copy and free add.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "TradeBridgeTesting.h"
#include "platform/files/Library.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "trade/TraderDll.h"

namespace {

constexpr int kOrders = 5000;
constexpr int kTrades = 5000;
constexpr int kPositions = 200;
constexpr int kEvents = kOrders + kTrades + kPositions + 1;  // and the end of the position list

class HandlerWindow : public platform::Window {
 public:
  HandlerWindow() { CreateHandle({}); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kUmTradeEvent) return platform::Window::WndProc(msg, wParam, lParam);
    ++arrived;
    const int code = LOWORD(wParam);
    if (lParam == 0 || !buffers || code == teConnectState || code == teServerIndex) return 0;
    const std::size_t size = code == teOrderReturn   ? sizeof(CKaloOrderField)
                             : code == teTradeReturn ? sizeof(TradeReplyRecord)
                             : code == teLoginInfo   ? sizeof(TradeLoginRecord)
                                                     : sizeof(PositionReplyRecord);
    std::memcpy(copy, reinterpret_cast<const void*>(lParam), size);
    if (code == teLoginInfo) std::remove(reinterpret_cast<const TradeLoginRecord*>(copy)->NoticeFile);
    TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
    return 0;
  }
  int arrived = 0;
  bool buffers = true;
  char copy[sizeof(TradeLoginRecord)];
};

void drain(platform::TestDriver& driver, HandlerWindow& window) {
  while (window.arrived < kEvents) {
    if (platform::ProcessPending() == 0) driver.WaitForWork(10'000);
  }
}

void BM_TradeBridgeLoginLoad(benchmark::State& state) {
  platform::TestDriver driver;
  HandlerWindow window;
  if (LoadTraderDll() != 1 ||
      TraderDll().TradeInitialize(window.Handle(), kUmTradeEvent, 0, "80001", "111111", "", "") != 0) {
    state.SkipWithError("the stand-in library did not bind");
    return;
  }
  HMODULE module = LoadLibraryA("TradeBridge.dll");
  const auto command = reinterpret_cast<PFN_TradeBridgeCommand>(GetProcAddress(module, "TradeBridgeCommand"));
  const auto waitIdle = reinterpret_cast<PFN_TradeBridgeWaitIdle>(GetProcAddress(module, "TradeBridgeWaitIdle"));
  waitIdle();
  platform::ProcessPending();
  for (auto _ : state) {
    window.arrived = 0;
    command("burst 5000 5000 200");
    drain(driver, window);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  FreeLibrary(module);
  UnloadTraderDll();
}
BENCHMARK(BM_TradeBridgeLoginLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainThreadPostAnchor(benchmark::State& state) {
  platform::TestDriver driver;
  HandlerWindow window;
  window.buffers = false;
  for (auto _ : state) {
    window.arrived = 0;
    std::thread poster([hwnd = window.Handle()] {
      for (int i = 0; i < kEvents; ++i) PostMessage(hwnd, kUmTradeEvent, teOrderReturn, 0);
    });
    drain(driver, window);
    poster.join();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainThreadPostAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
