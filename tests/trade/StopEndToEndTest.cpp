// A stop end to end against the stand-in broker library: the session logs
// in, a position is opened and gets the contract's automatic stop, the price
// walks through the stop, the stop's close task is placed and the position
// ends flat, its stop file emptied.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PositionFixture.h"
#include "SessionPositionHost.h"
#include "TradeEventSink.h"
#include "TradeSessionHarness.h"
#include "platform/windows/MessageQueue.h"
#include "trade/StopEngine.h"
#include "trade/TradeContracts.h"
#include "trade/TraderDll.h"

namespace {

// The main window's part: the handler's position hooks go to the book.
class BookFrame : public RecordingFrame {
 public:
  void FillContractDefaults(CContractInfo& info) override {
    // Ten ticks below the opening price for a long position. Other contracts get no default from
    // here and so no automatic stop.
    if (std::string(info.InstrumentID) == "rb2310") info.StopLossTicks[0] = 10;
  }
  // This and the hooks below pass straight through to the book, so the fixture has to set the
  // pointer before the session logs in.
  bool AddPosition(const PositionReplyRecord& r) override { return book->AddPosition(r); }
  void PositionListAsked() override { book->PositionListAsked(); }
  void StartPositionList() override { book->StartPositionList(); }
  bool ClosePositionList() override { return book->ClosePositionList(); }
  void PositionListFailed() override { book->PositionListFailed(); }
  void OnPositionRecord(const PositionReplyRecord& r) override { book->OnPositionRecord(r); }
  void ApplyTradeToPositions(const Trade_Lite& t) override { book->ApplyTradeToPositions(t); }
  void RecalcFrozenVolumes() override { book->RecalcFrozenVolumes(); }
  void RecalcFrozenVolume(const CKaloOrderField& o) override { book->RecalcFrozenVolume(o); }

  // A pointer set later and not a reference, because the book is built on the handler's model and
  // the handler is itself built on this frame.
  PositionBook* book = nullptr;
};

// The order-task queue's stand-in: each stop task becomes a limit order at
// the bid (a sell) or the ask (a buy) of the quote that fired it.
struct PlacingHooks : StopEngineHooks {
  bool IsAutomationMarket(std::uint32_t) override { return true; }
  bool TaskQueueEmpty() override { return pending.empty(); }
  void QueueStopTask(const StopTask& task) override { pending.push_back(task); }
  // The tasks are placed within the call, so the queue is empty again when the engine goes on.
  void StartOrderTasks() override { RunOrderTasks(); }
  void RunOrderTasks() override {
    for (const StopTask& t : pending) {
      char ref[kOrderRefSize] = {};
      char text[kOrderTextSize] = {};
      // The buffer starts zeroed and its last byte is never written, so a text that is too long is
      // cut but still terminated.
      std::strncpy(text, t.text.c_str(), sizeof text - 1);
      // A result of 0 means the library took the order. The check does not stop the loop, so the
      // remaining tasks are still tried.
      EXPECT_EQ(TraderDll().OrderInsert(t.contract.c_str(), "", price, t.volume, t.direction, t.offset, t.hedge, ref,
                                        sizeof ref, text, sizeof text),
                0);
      placed.push_back(t);
    }
    pending.clear();
  }
  // One price for all pending tasks; it has to be set before the quote reaches the engine.
  double price = 0;
  std::vector<StopTask> pending, placed;
};

class StopEndToEnd : public ::testing::Test {
 protected:
  // The script is complete before the library is loaded, and the frame knows its handler and book
  // before any message can arrive.
  void SetUp() override {
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    Script(std::string("quotes=") + (data ? data : ".") + "/quotes.txt");
    Script("trading_date=20230901");
    Script("login_flags=11");
    std::filesystem::create_directories(paths_.cfgFolder);
    std::filesystem::create_directories(paths_.programFolder);
    frame_.handler = &handler_;
    frame_.book = &book_;
    engine_.stopRight = true;
    ASSERT_EQ(LoadTraderDll(), 1);
  }
  // The environment outlives the test, so the variable is removed to keep this script from
  // reaching the next one.
  void TearDown() override {
    UnloadTraderDll();
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }
  // Each call appends a line, so the settings add up. The stream closes with the statement,
  // leaving the line on disk before the path is announced.
  void Script(const std::string& line) {
    std::ofstream(script_, std::ios::app) << line << "\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
  }
  // Waits for the sink's work and then handles the messages it posted. Handling them can start new
  // work, so this repeats until a round finds no message; the bound of 1000 turns an endless
  // exchange into a failure instead of a hang.
  void Pump() {
    for (int i = 0; i < 1000; ++i) {
      TradeEventSink::waitIdle()();
      if (platform::ProcessPending() == 0) return;
    }
    FAIL() << "the session never came to rest";
  }
  // The result points into the book's list, so look it up again after a Pump, which may change or
  // remove the entry. It is null when no such position is held.
  const InvestorPosition_Lite* Rb() {
    for (const auto& e : book_.Entries()) {
      if (std::string(e.contract) == "rb2310") return &e;
    }
    return nullptr;
  }
  // The order matters: the host's tables first, as the engine reads the history there; then the
  // price, because a firing stop places its order inside CheckStopsOnTick; and Pump last, to bring
  // the fill back into the book.
  void Quote(std::uint32_t item, double last, double bid, double ask) {
    host_.Tick(item, last, bid, ask);
    hooks_.price = bid;
    engine_.CheckStopsOnTick(item, host_.quotes[item]);
    Pump();
  }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::string script_ = folder_.path("bridge.ini");
  TradeSessionPaths paths_{folder_.path("data") + "/", folder_.path("cfg") + "/", folder_.path("prog") + "/",
                           "../svcclient/svcclient", "../svcclient/"};
  RecordingView view_;
  BookFrame frame_;
  // Has to precede the host, the context and the book, which are all built from its model.
  TradeEventHandler handler_{frame_, view_, paths_};
  SessionHost host_{handler_.Model()};
  PositionContext ctx_{handler_.Model(), handler_.Log(), host_, paths_.dataPrefix, true, 0};
  PositionBook book_{ctx_};
  PlacingHooks hooks_;
  StopEngine engine_{book_, hooks_};
};

TEST_F(StopEndToEnd, PriceWalkingThroughTheStopClosesThePosition) {
  handler_.Login(1, "80001", "111111", "");
  Pump();
  ASSERT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  ASSERT_TRUE(handler_.Model().automationActive);
  ASSERT_EQ(Rb(), nullptr);
  const std::string stopFile = paths_.dataPrefix + "80001/stoporder/rb231021.sto";

  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  // Buys 2 units to open at 3721.
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3721, 2, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  Pump();
  const InvestorPosition_Lite* rb = Rb();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->volume, 2);
  ASSERT_NE(rb->stops, nullptr);
  // 3721 less 10 ticks of 1 is 3711.
  EXPECT_DOUBLE_EQ(rb->stops->Nodes().at(0).order.stopPrice, 3711);
  EXPECT_EQ(ReadStopFile(stopFile, 20230901).size(), 1u);

  // Copied now, since the entry behind the pointer goes away when the position is closed.
  const std::uint32_t item = rb->item;
  Quote(item, 3716, 3715, 3717);
  Quote(item, 3711, 3710, 3712);  // at the stop, but the quote before was above it
  EXPECT_TRUE(hooks_.placed.empty());
  // 3709 and the quote before it, 3711, are both at or below the stop of 3711, so this second
  // quote in a row confirms it. The close goes out at the bid, 3708.
  Quote(item, 3709, 3708, 3710);
  ASSERT_EQ(hooks_.placed.size(), 1u);
  EXPECT_EQ(hooks_.placed[0].volume, 2);
  EXPECT_EQ(Rb(), nullptr);  // flat
  EXPECT_TRUE(ReadStopFile(stopFile, 20230901).empty());
  // Only the 8-byte header is left: the file is emptied and not deleted.
  EXPECT_EQ(std::filesystem::file_size(stopFile), 8u);
}

}  // namespace
