// The main window's fan-out of one pushed quote: the hub's window procedure,
// 16 stand-in views (each checks whether the instrument is its own), the
// stop engine, the alarm engine walking 100 alarms, the data agents, the
// status-bar indices and the quote board; the quotes go round 256
// instruments. The anchor does the stand-ins' own work with direct calls, so
// the ratio is the frame's share. Heap allocations per quote are counted with
// a replaced global operator new.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "HeapCounter.h"
#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "market/LiveQuotes.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "net/TRealDataClnt.h"
#include "pages/ViewHistory.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageQueue.h"

namespace {

constexpr int kInstruments = 256;
constexpr int kViews = 16;
constexpr int kAlarms = 100;

volatile std::uint32_t g_sink = 0;

class BenchView : public apptest::IdleView {
 public:
  BenchView(int kind, STKPTR instrument) : kind_(kind), instrument_(instrument) {}
  int Kind() const override { return kind_; }
  STKPTR Instrument() const override { return instrument_; }
  void HandleCommand(int code, const STKPTR& s, std::uint32_t, std::uint32_t flags) override {
    if (code == 0 && s.market == instrument_.market && s.index == instrument_.index) g_sink = g_sink + flags;
  }

 private:
  int kind_;
  STKPTR instrument_;
};

class BenchPage : public apptest::IdlePage {
 public:
  std::string PagePath() const override { return "bench"; }
  int ViewCount() const override { return static_cast<int>(views.size()); }
  app::PageView* ViewAt(int i) const override { return views[i].get(); }
  std::vector<std::unique_ptr<BenchView>> views;
};

// The walk has no early exit, so each quote costs the full 100 comparisons whether or not an alarm
// matches.
class BenchAlarms : public apptest::IdleAlarms {
 public:
  bool Exists() override { return true; }
  void CheckQuote(const STKPTR& s, const STKREAL& q) override {
    for (const STKMS& a : alarms) {
      if (a.market == s.market && a.index == s.index && q.last > 0) g_sink = g_sink + 1;
    }
  }
  std::vector<STKMS> alarms;
};

class BenchAgents : public apptest::IdleAgents {
 public:
  void DispatchQuote(const STKPTR& s, const STKREAL&, std::uint32_t) override { g_sink = g_sink + s.index; }
};

class BenchBoard : public apptest::IdleBoard {
 public:
  bool Visible() override { return true; }
  void RedrawCell(const STKPTR& s) override { g_sink = g_sink + s.market; }
};

class BenchTrade : public apptest::IdleTrade {
 public:
  void CheckStopsOnTick(const STKPTR& s, const STKREAL&, const STKNAME&) override { g_sink = g_sink + s.cls; }
};

struct FanOutBench {
  FanOutBench() {
    // The last argument 0 keeps a platform the caller has already set. This has to come before the
    // Qt application is created, which reads the variable at start-up.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i < kInstruments; ++i) names.push_back({0, 0, "C" + std::to_string(1000 + i), "N", 1, 1, 0, i});
    fixtures::MarketDesc market{0, 2, "F", "f", "ff", 8, kInstruments + 8, {fixtures::ClassDesc{}}};
    // Both files must be in the tree before InitMarkets runs.
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {market});
    fixtures::WriteNameTable(tree.path("data/f/nametbl.ff"), names);
    TDataIO::InitMarkets(true, 0);

    // Alarms sit on the even indices 0 to 198, so 100 of the 256 instruments have exactly one
    // alarm and the others have none.
    for (int i = 0; i < kAlarms; ++i) alarms.alarms.push_back(STKMS{0, static_cast<std::uint16_t>(i * 2)});
    app::FrameParts parts;
    parts.trade = &trade;
    parts.alarms = &alarms;
    parts.agents = &agents;
    parts.quoteBoard = &board;
    parts.loadIndexStores = [] {};
    parts.pageWindow = [this] {
      auto p = std::make_unique<BenchPage>();
      for (int i = 0; i < kViews; ++i) {
        const int kind = i % 3 == 0 ? VIEW_REPORT : i % 3 == 1 ? VIEW_TREND : VIEW_KLINE;
        // Views own instruments 0, 7, 14 up to 105, so at most one view matches a quote and 240 of
        // the 256 quotes match none.
        p->views.push_back(std::make_unique<BenchView>(kind, STKPTR(0, 0, static_cast<std::uint16_t>(i * 7))));
      }
      // The frame receives ownership; this plain pointer is kept so that the anchor can reach the
      // same views, and it is valid only while the frame keeps the page.
      page = p.get();
      return p;
    };
    frame = std::make_unique<app::TMFrame>(std::move(parts));
    frame->FormShow();
    frame->SetAlarmSwitch(true);
    frame->LookUpStatusIndices();
    for (int i = 0; i < kInstruments; ++i) events[i] = RealEvent{STKPTR(0, 0, static_cast<std::uint16_t>(i)), 0x21};
  }
  ~FanOutBench() {
    frame.reset();
    TDataIO::DeleteMarkets();
  }

  fixtures::TempInstallTree tree;
  BenchTrade trade;
  BenchAlarms alarms;
  BenchAgents agents;
  BenchBoard board;
  BenchPage* page = nullptr;
  std::unique_ptr<app::TMFrame> frame;
  RealEvent events[kInstruments];
};

FanOutBench& Fixture() {
  static FanOutBench b;
  return b;
}

void BM_QuoteFanOut(benchmark::State& state) {
  FanOutBench& b = Fixture();
  const HWND window = b.frame->Handle();
  // Per-quote times for the p99, kept in a buffer sized before the loop.
  std::vector<std::uint32_t> ns;
  // Room for 1,048,576 samples. Once it is full, later quotes are no longer recorded, so push_back
  // never reallocates.
  ns.reserve(1 << 20);
  std::size_t allocs = 0, quotes = 0;
  int i = 0;
  for (auto _ : state) {
    const std::size_t before = BenchHeapAllocations();
    const auto t0 = std::chrono::steady_clock::now();
    // SendMessage returns only after the window procedure has handled the quote, so the interval
    // covers the whole fan-out.
    SendMessage(window, UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&b.events[i]));
    const auto t1 = std::chrono::steady_clock::now();
    // Read before the sample is stored, so the count covers the send and not the bookkeeping
    // below.
    allocs += BenchHeapAllocations() - before;
    if (ns.size() < ns.capacity()) {
      ns.push_back(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
    }
    ++quotes;
    i = (i + 1) % kInstruments;
  }
  std::sort(ns.begin(), ns.end());
  // With 1,000 sorted samples this picks element 990; the index stays below the size for any
  // non-empty buffer.
  state.counters["p99_ns"] = ns.empty() ? 0.0 : static_cast<double>(ns[ns.size() * 99 / 100]);
  state.counters["allocs_per_quote"] = quotes ? static_cast<double>(allocs) / static_cast<double>(quotes) : 0.0;
}
BENCHMARK(BM_QuoteFanOut);

// The stand-ins' own work for the same quotes, called directly.
void BM_QuoteFanOutAnchor(benchmark::State& state) {
  FanOutBench& b = Fixture();
  TMarketData* m = TDataIO::Market(0);
  int i = 0;
  for (auto _ : state) {
    const RealEvent& e = b.events[i];
    const STKREAL& q = m->Quotes()[e.instrument.index];
    // Code 0 is the one the views react to; each of the 16 compares the instrument with its own.
    for (int v = kViews - 1; v >= 0; --v) b.page->views[v]->HandleCommand(0, e.instrument, 0, e.flags);
    b.trade.CheckStopsOnTick(e.instrument, q, m->Names()[e.instrument.index]);
    b.alarms.CheckQuote(e.instrument, q);
    b.agents.DispatchQuote(e.instrument, q, e.flags);
    b.board.RedrawCell(e.instrument);
    i = (i + 1) % kInstruments;
  }
}
BENCHMARK(BM_QuoteFanOutAnchor);

}  // namespace
