// The main window's message hub, its quote and download fan-out and its
// timers, headless: messages go to the frame's window procedure and every
// neighbour records what it was asked, in one shared log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/InfoSession.h"
#include "app/TMFrame.h"
#include "app/bars/StatusBar.h"
#include "app/commands/CommandExecutor.h"
#include "app/commands/CommandTable.h"
#include "app/commands/CommandTarget.h"
#include "app/support/IdleParts.h"
#include "controls/EMenuBar.h"
#include "core/PackedTime.h"
#include "market/LiveQuotes.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "net/MessageFiles.h"
#include "net/NetMessages.h"
#include "net/RealTestSupport.h"
#include "net/TRealDataClnt.h"
#include "pages/ViewHistory.h"
#include "pages/ViewRequest.h"
#include "platform/clock/TimerTable.h"
#include "platform/files/FileApi.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowState.h"

namespace {

using Log = std::vector<std::string>;

// Only the market and the index go into the log, so the middle constructor argument of an STKPTR
// can't be checked through it. STKPTR(0, 0, 8) reads "0:8"; the "0:65535" in the timer tests is an
// index with all 16 bits set.
std::string Str(const STKPTR& s) { return std::to_string(s.market) + ":" + std::to_string(s.index); }

// A view that answers from its public fields and writes what it is asked to the shared log, with
// its name in front. A test sets the fields before it sends a message, and the name in each line
// tells which view was reached.
class RecView : public apptest::IdleView {
 public:
  // The log is held by reference, so it has to outlive the view. In the fixture log_ is declared
  // ahead of frame_, which owns the page and its views.
  RecView(Log& log, std::string name, int kind) : log_(log), name_(std::move(name)), kind_(kind) {}
  int Kind() const override { return kind_; }
  STKPTR Instrument() const override { return instrument; }
  bool Linked() const override { return linked; }
  std::int32_t CurrentBlock() const override { return block; }
  // Writes the same field that CurrentBlock() reads, and no log line. A test that wants to know
  // whether the frame changed the block reads the field afterwards, as the contract pick test
  // does.
  void SetCurrentBlock(std::int32_t id) override { block = id; }
  // The line reads name, "cmd", code, instrument, then the two numbers. "chart cmd 0 0:8 0 33" is
  // code 0 for index 8 of market 0 with a = 0 and b = 33.
  void HandleCommand(int code, const STKPTR& s, std::uint32_t a, std::uint32_t b) override {
    log_.push_back(name_ + " cmd " + std::to_string(code) + " " + Str(s) + " " + std::to_string(a) + " " +
                   std::to_string(b));
  }
  void Attach() override { log_.push_back(name_ + " attach"); }
  void ApplyDisplaySettings() override { log_.push_back(name_ + " display"); }
  // The enum goes in as its number, in the format CallText() builds. The two must change together,
  // or the expected lines stop matching.
  void Call(app::ViewCall call, std::int64_t arg) override {
    log_.push_back(name_ + " call " + std::to_string(static_cast<int>(call)) + " " + std::to_string(arg));
  }
  bool InTickMode() const override { return tickMode; }
  std::uint32_t NewsFilter() const override { return filter; }
  std::string ArticleFile() const override { return article; }
  // The brackets keep leading blanks visible: the expected headline text begins with two spaces.
  void InsertHeadline(const std::string& line, std::uint32_t id) override {
    log_.push_back(name_ + " headline " + std::to_string(id) + " [" + line + "]");
  }
  std::uint32_t ExchangeNumber() const override { return exchange; }
  // Send and Post log different words, so the tables also check whether a message was delivered
  // directly or queued.
  void Send(UINT msg, WPARAM w, LPARAM l) override {
    log_.push_back(name_ + " send " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l));
  }
  void Post(UINT msg, WPARAM w, LPARAM l) override {
    log_.push_back(name_ + " post " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l));
  }

  STKPTR instrument;
  bool linked = false;
  std::int32_t block = -1;
  bool tickMode = false;
  std::uint32_t filter = 0;
  std::string article;
  std::uint32_t exchange = 0;

 private:
  Log& log_;
  std::string name_;
  int kind_;
};

// Builds the line RecView::Call() logs, so expectations name the enumerator and not its number.
// Leaving arg out matches a call made with 0.
std::string CallText(const std::string& view, app::ViewCall call, std::int64_t arg = 0) {
  return view + " call " + std::to_string(static_cast<int>(call)) + " " + std::to_string(arg);
}

// A page of recording views. The view switch destroys the request's holder
// the way a quote list that is replaced takes its request with it.
class RecPage : public apptest::IdlePage {
 public:
  explicit RecPage(Log& log) : log_(log) {}
  std::string PagePath() const override { return "page"; }
  int ViewCount() const override { return static_cast<int>(views.size()); }
  // The index is not checked: callers have to stay between 0 and ViewCount() - 1.
  app::PageView* ViewAt(int i) const override { return views[i].get(); }
  app::PageView* ActiveView() const override { return active; }
  bool HasMaximisedPane() const override { return maximised; }
  // The result comes from linkedServes. With 0 the frame goes on to SwitchPaneView(); with 1 the
  // request counts as served and no switch line follows.
  int ShowInLinkedViews(const ViewRequest& r, bool maximise) override {
    log_.push_back("linked " + std::to_string(r.attr.kind) + " " + std::to_string(maximise));
    return linkedServes;
  }
  // The log text is finished before heldRequest is reset, because the request being destroyed may
  // be the one the message came with. The returned view is whatever the test put in switched, null
  // unless set.
  app::PageView* SwitchPaneView(const ViewRequest& r) override {
    std::string text = "switch " + std::to_string(r.attr.kind);
    // The list part appears only for a request that carries instruments, so a plain "switch 4098"
    // also proves that no list came along.
    if (r.list.items)
      text += " list " + std::to_string(r.list.items->size()) + " at " + std::to_string(r.list.position);
    log_.push_back(text);
    heldRequest.reset();  // the sender is gone
    return switched;
  }
  // The returned pointer stays good while the page lives: the vector holds unique_ptrs, so adding
  // further views moves the pointers and not the views.
  RecView* Add(const std::string& name, int kind) {
    views.push_back(std::make_unique<RecView>(log_, name, kind));
    return views.back().get();
  }

  std::vector<std::unique_ptr<RecView>> views;
  app::PageView* active = nullptr;
  app::PageView* switched = nullptr;
  bool maximised = false;
  int linkedServes = 0;
  std::unique_ptr<ViewRequest> heldRequest;

 private:
  Log& log_;
};

// The trade side as the frame sees it, with answers set by the test. The library starts as not
// bound, so a test that needs one sets bound first.
class RecTrade : public apptest::IdleTrade {
 public:
  explicit RecTrade(Log& log) : log_(log) {}
  bool LibraryBound() override { return bound; }
  std::vector<std::string> LinkSubscriptionCodes() override { return links; }
  // Hands out waiting picks first in, first out, and removes the one it gives. With none waiting
  // it returns false and leaves *pick as it was.
  bool TakeLinkContractPick(LinkContractPick* pick) override {
    if (picks.empty()) return false;
    *pick = picks.front();
    picks.erase(picks.begin());
    return true;
  }
  // The instrument arrives as a packed number and is unpacked for the log. The last price goes in
  // too, which shows whose quote was sent: index 3 is logged as "0:3 103".
  void SendLinkQuote(std::uint32_t instrument, const STKREAL& q) override {
    log_.push_back("link quote " + Str(STKPTR::FromValue(instrument)) + " " + std::to_string(q.last));
  }
  void OnTradeEvent(WPARAM w, LPARAM l) override {
    log_.push_back("trade event " + std::to_string(w) + " " + std::to_string(l));
  }
  void CheckStopsOnTick(const STKPTR& s, const STKREAL&, const STKNAME&) override { log_.push_back("stops " + Str(s)); }
  int OrderEntryStyle() override { return style; }
  // Points into priceText, so the pointer holds only until that string is changed. The tests set
  // the text before sending the quote.
  const char* StandardPriceText() override { return priceText.c_str(); }
  void RefreshOrderPrice(const STKPTR& s, const STKREAL&) override { log_.push_back("order price " + Str(s)); }
  void ToggleTradingPanel() override { log_.push_back("trading panel"); }
  // Counted and not logged: it runs on each one-second tick, and a line per tick would get into
  // the logs that the timer tests compare.
  void TradePeriodicWork() override { ++periodic; }

  bool bound = false;
  int style = 0;
  std::string priceText;
  std::vector<std::string> links;
  std::vector<LinkContractPick> picks;
  int periodic = 0;

 private:
  Log& log_;
};

// Save and load are logged apart from the checks, so the code table test can see that the saving
// comes before the reloads and the loading after them.
class RecAlarms : public apptest::IdleAlarms {
 public:
  explicit RecAlarms(Log& log) : log_(log) {}
  bool Exists() override { return true; }
  void CheckQuote(const STKPTR& s, const STKREAL&) override { log_.push_back("alarm check " + Str(s)); }
  void ClearFiredStates() override { log_.push_back("alarms cleared"); }
  void Save() override { log_.push_back("alarms save"); }
  void Load() override { log_.push_back("alarms load"); }
  void ShowFired() override { log_.push_back("alarms fired"); }

 private:
  Log& log_;
};

class RecAgents : public apptest::IdleAgents {
 public:
  explicit RecAgents(Log& log) : log_(log) {}
  void DispatchQuote(const STKPTR& s, const STKREAL&, std::uint32_t flags) override {
    log_.push_back("agents quote " + Str(s) + " " + std::to_string(flags));
  }
  // The three numbers are logged as kind, cycle, percent: "agents download 0:5 6 5 80" is kind 6,
  // cycle 5, 80 percent.
  void DispatchDownload(const STKPTR& s, int kind, int cycle, int percent) override {
    log_.push_back("agents download " + Str(s) + " " + std::to_string(kind) + " " + std::to_string(cycle) + " " +
                   std::to_string(percent));
  }
  void ReloadMarket(int market, int cls) override {
    log_.push_back("agents reload " + std::to_string(market) + " " + std::to_string(cls));
  }

 private:
  Log& log_;
};

// The board starts hidden, and a quote then redraws no cell. Tests that expect a board line set
// visible first.
class RecBoard : public apptest::IdleBoard {
 public:
  explicit RecBoard(Log& log) : log_(log) {}
  bool Visible() override { return visible; }
  void RedrawCell(const STKPTR& s) override { log_.push_back("board cell " + Str(s)); }
  void Relayout() override { log_.push_back("board layout"); }
  bool visible = false;

 private:
  Log& log_;
};

class RecDialogs : public apptest::IdleDialogs {
 public:
  explicit RecDialogs(Log& log) : log_(log) {}
  void RepaintPanel(int panel) override { log_.push_back("panel " + std::to_string(panel)); }
  void RepaintIndexCell(int index) override { log_.push_back("index cell " + std::to_string(index)); }
  // Together with TextWidth() this fixes the ticker's arithmetic: a four-byte headline is 4 wide
  // and has left the 100-wide panel at offset 104.
  int NewsPanelWidth() override { return 100; }
  void ShowSystemMessages() override { log_.push_back("system messages"); }
  void ShowUpdateNotice(const char* caption) override { log_.push_back(std::string("update notice ") + caption); }
  void RefillChooser() override { log_.push_back("chooser"); }
  // One unit per byte, not per character, which keeps the sums exact for the ASCII titles used in
  // the ticker tests.
  int TextWidth(const char* text) override { return static_cast<int>(std::strlen(text)); }

 private:
  Log& log_;
};

// Builds two small markets and a frame whose neighbours are the recorders. Tests add views through
// page_, send a message and compare Take() with the expected lines, so both the content and the
// order of the calls are checked.
class FrameHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    std::vector<fixtures::NameDesc> m0;
    // Indexes 0 to 7 are C1000 to C1007, so C1003 is index 3. 000001 follows at index 8 and SR1405
    // at 9; the expected log lines depend on these positions.
    for (int i = 0; i < 8; ++i) m0.push_back({0, 0, "C" + std::to_string(1000 + i), "N", 1, 1, 0, i});
    m0.push_back({0, 0, "000001", "N", 1, 1, 0, 8});
    m0.push_back({0, 0, "SR1405", "N", 1, 1, 0, 9});
    const fixtures::ClassDesc cls;
    ASSERT_TRUE(env_.Build({fixtures::MarketDesc{0, 2, "F", "f", "ff", 8, 40, {cls}},
                            fixtures::MarketDesc{1, 2, "G", "g", "gg", 8, 20, {cls}}},
                           {m0, {{1, 0, "399001", "N", 1, 1, 0, 0}}}));
    // The list of futures markets belongs to TDataIO and not to the fixture, so it is emptied
    // before use here and again in TearDown().
    TDataIO::ClearFuturesMarkets();
    TDataIO::AddFuturesMarket(0);
    // The trade link knows C1002 as SR1405's short code and C1003 as AU1309.
    BYTE shortCodes[2][14] = {};
    // Each 14-byte row is two 7-byte halves, and the zeroed array leaves a terminator behind a
    // six-character code. Row 0 has SR1405 in both halves; row 1 pairs AU1309 with C1003, which is
    // how AU1309 leads to index 3 later on.
    std::memcpy(shortCodes[0], "SR1405", 6);
    std::memcpy(shortCodes[0] + 7, "SR1405", 6);
    std::memcpy(shortCodes[1], "AU1309", 6);
    std::memcpy(shortCodes[1] + 7, "C1003", 5);
    ApplyShortCodes(*TDataIO::Market(0), &shortCodes[0][0], 2);
    // Each price differs and gives away its index: index 8 starts at 108 and index 9 at 109.
    for (int i = 0; i < TDataIO::Market(0)->Count(); ++i) TDataIO::Market(0)->Quotes()[i].last = 100 + i;

    // The parts are plain pointers into the fixture. The recorders are declared before frame_ and
    // so are destroyed after it.
    app::FrameParts parts;
    parts.trade = &trade_;
    parts.alarms = &alarms_;
    parts.agents = &agents_;
    parts.quoteBoard = &board_;
    parts.dialogs = &dialogs_;
    parts.loadIndexStores = [] {};
    // The frame takes ownership of the page; page_ only keeps its address for the tests and must
    // not be used once the frame is gone.
    parts.pageWindow = [this] {
      auto page = std::make_unique<RecPage>(log_);
      page_ = page.get();
      return page;
    };
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->FormShow();
    // Startup may leave queued messages. They are worked off before the log is cleared, so that a
    // test's first Take() holds nothing from the start.
    env_.driver.ProcessPending();
    log_.clear();
  }
  void TearDown() override {
    // The frame goes first, while the recorders, the log and the market environment it may still
    // reach are alive.
    frame_.reset();
    TDataIO::ClearFuturesMarkets();
  }

  // SendMessage returns after the window procedure has run. Tests can therefore pass the address
  // of a local variable and read the log on the next line.
  LRESULT Send(UINT msg, WPARAM w, LPARAM l) { return SendMessage(frame_->Handle(), msg, w, l); }
  // The log since the last call.
  Log Take() {
    // Swapping leaves log_ empty, so each check covers just the messages since the one before. A
    // step whose lines are not taken spills them into the next check.
    Log out;
    out.swap(log_);
    return out;
  }
  static STKPTR M0(int i) { return STKPTR(0, 0, static_cast<std::uint16_t>(i)); }

  // The order of these members matters: destruction runs from the bottom up, so the frame goes
  // before the recorders, and they go before the log they refer to.
  MarketTestEnv env_;
  Log log_;
  RecTrade trade_{log_};
  RecAlarms alarms_{log_};
  RecAgents agents_{log_};
  RecBoard board_{log_};
  RecDialogs dialogs_{log_};
  RecPage* page_ = nullptr;
  std::unique_ptr<app::TMFrame> frame_;
};

// ---------------------------------------------------------------- pushed advice

TEST_F(FrameHubTest, PushedAdviceIsWrittenToTheInstrumentsFile) {
  frame_->AdoptClients(std::make_unique<app::InfoSession>(frame_->Handle()), nullptr);
  // The assertion ends the test here if adopting the session did not make the links available,
  // before a client is set to work on the data.
  ASSERT_NE(RealDataLinks(), nullptr);
  TRealDataClnt client(frame_->Handle());
  // Market 1: a record of market 0 without a code is the server clock.
  const std::string pushed = realtest::Advice(1, 0, 5) + realtest::Advice(1, 0, 7);
  // The return value is the number of bytes consumed. Equality with the whole size shows that both
  // records were taken, not just the first.
  ASSERT_EQ(client.DispatchRealData(8, reinterpret_cast<const BYTE*>(pushed.data()), static_cast<int>(pushed.size())),
            static_cast<int>(pushed.size()));
  std::ifstream file(env_.data("g", "advice/399001.adv"), std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Two records of 108 bytes, so the second starts at offset 108. Its first byte is the 7 given to
  // the second Advice() call: records are appended in the order they arrive.
  ASSERT_EQ(stored.size(), 2u * 108);
  EXPECT_EQ(stored.substr(4, 6), "advice");
  EXPECT_EQ(stored[108], 7);
}

// ---------------------------------------------------------------- fan-out

TEST_F(FrameHubTest, PushedQuoteFansOutInOrder) {
  // The list is added before the chart, yet the chart's lines come first in the expected logs: the
  // frame goes through the views from the last to the first.
  page_->Add("list", VIEW_REPORT);
  page_->Add("chart", VIEW_KLINE);
  frame_->LookUpStatusIndices();  // 000001 is code index 8 of market 0
  frame_->SetOrderContract(M0(8));
  frame_->SetAlarmSwitch(true);
  // With style 1 the order price is refreshed although priceText is empty. Style 0 would make it
  // depend on the text.
  trade_.style = 1;
  board_.visible = true;

  // The index moved: the strip repaints that index's area.
  TDataIO::Market(0)->Quotes()[8].last = 1108;
  // The flags 0x21 show up as 33 in the view and agent lines.
  RealEvent e{M0(8), 0x21};
  Send(UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&e));
  // The whole sequence is compared, so moving a step fails the test as surely as dropping one:
  // views, stop check, order price, alarms, agents, index strip, board.
  const Log full = {"chart cmd 0 0:8 0 33", "list cmd 0 0:8 0 33", "stops 0:8",    "order price 0:8",
                    "alarm check 0:8",      "agents quote 0:8 33", "index cell 0", "board cell 0:8"};
  EXPECT_EQ(Take(), full);
  EXPECT_EQ(frame_->StatusState().index[0].last, 1108u);

  // A patch of the static block does not run the stop engine; an instrument
  // that is neither the order contract nor an index skips those steps. The
  // index's figures are as the strip shows them: it is not repainted.
  Send(UM_REALTIME_EVENT, kRealEventPatch, reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(Take(), (Log{"chart cmd 0 0:8 0 33", "list cmd 0 0:8 0 33", "order price 0:8", "alarm check 0:8",
                         "agents quote 0:8 33", "board cell 0:8"}));
  // Index 3 is neither the order contract nor a status index, and the alarms and the board are
  // switched off as well. What remains is the views, the stop check and the agents.
  RealEvent other{M0(3), 1};
  frame_->SetAlarmSwitch(false);
  board_.visible = false;
  Send(UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(Take(), (Log{"chart cmd 0 0:3 0 1", "list cmd 0 0:3 0 1", "stops 0:3", "agents quote 0:3 1"}));

  // Other groups and details do nothing.
  for (WPARAM w : {WPARAM{1}, WPARAM{3}, WPARAM{0x10004}, WPARAM{0x20005}}) {
    // The same event is passed as before, so the silence is due to the message's first parameter
    // alone.
    Send(UM_REALTIME_EVENT, w, reinterpret_cast<LPARAM>(&e));
  }
  EXPECT_TRUE(Take().empty());
}

// Under style 0 the price text must equal one of the two price kinds exactly: a typed price such
// as 3512 or a trailing blank keeps the order price as it is. Styles 2 and 3 refresh whatever the
// text, even when it is empty, and style 4 does not refresh.
TEST_F(FrameHubTest, StandardPanelFollowsPriceKindsOnly) {
  // The order contract is the instrument of the event. Otherwise the price step would be skipped
  // in all cases and the table would show nothing about the styles.
  frame_->SetOrderContract(M0(2));
  RealEvent e{M0(2), 1};
  struct Case {
    int style;
    const char* text;
    bool refreshed;
  };
  const Case cases[] = {{0, "对手价", true}, {0, "最新价", true}, {0, "3512", false},  {0, "对手价 ", false},
                        {2, "3512", true},   {3, "", true},       {4, "对手价", false}};
  for (const Case& c : cases) {
    trade_.style = c.style;
    trade_.priceText = c.text;
    Send(UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&e));
    const Log log = Take();
    const bool refreshed = std::find(log.begin(), log.end(), "order price 0:2") != log.end();
    EXPECT_EQ(refreshed, c.refreshed) << c.style << " " << c.text;
  }
}

// The clock event carries minutes of the UTC day, and the market is 480 minutes ahead. 959 + 480 =
// 1439 is 23:59; 960 + 480 = 1440 is midnight and clears the alarms; 961 is past it and must not
// clear them again.
TEST_F(FrameHubTest, DayRolloverAtMarketMidnightOnly) {
  Send(UM_REALTIME_EVENT, kRealEventClock, 15 * 60 + 59);  // 23:59 in UTC+8
  EXPECT_EQ(Take(), (Log{"panel 6"}));
  EXPECT_EQ(app::ClockText(frame_->StatusState().utcMinute), "23:59") << "the clock shows the feed's minute";
  Send(UM_REALTIME_EVENT, kRealEventClock, 16 * 60);  // 00:00
  EXPECT_EQ(Take(), (Log{"panel 6", "alarms cleared"}));
  // The stored minute stays in UTC: 960, not the 0 of market time.
  EXPECT_EQ(frame_->ServerMinute(), 960);
  Send(UM_REALTIME_EVENT, kRealEventClock, 16 * 60 + 1);
  EXPECT_EQ(Take(), (Log{"panel 6"}));
}

TEST_F(FrameHubTest, OpenViewWorksOnACopyOfTheRequest) {
  RecView* trend = page_->Add("trend", VIEW_TREND);
  // The switch hands back a trend view that is not in tick mode. As tick charts are preferred, the
  // frame then has to toggle it.
  page_->switched = trend;
  frame_->SetTickChartPreferred(true);
  // The page owns the request and drops it inside SwitchPaneView(), in the middle of the frame's
  // handling. A frame that went on using the sender's pointer would read freed memory.
  page_->heldRequest = std::make_unique<ViewRequest>();
  page_->heldRequest->attr.kind = VIEW_TREND;
  page_->maximised = true;
  // The switch destroys the sender's request; the tick preference still
  // reads the kind (the sanitizer sees any read of the destroyed one).
  Send(UM_REALTIME_EVENT, 0, reinterpret_cast<LPARAM>(page_->heldRequest.get()));
  // 4097 is the trend kind, and the 1 after it asks for maximising because the page has a
  // maximised pane. The linked views are asked before the pane is switched.
  EXPECT_EQ(Take(), (Log{"linked 4097 1", "switch 4097", CallText("trend", app::ViewCall::kToggleTickMode)}));

  // Served by a linked view: no switch.
  page_->linkedServes = 1;
  ViewRequest request;
  request.attr.kind = VIEW_KLINE;
  Send(UM_REALTIME_EVENT, 0, reinterpret_cast<LPARAM>(&request));
  EXPECT_EQ(Take(), (Log{"linked 4098 1"}));
  // A null request is ignored: neither the linked views nor the switch is reached.
  Send(UM_REALTIME_EVENT, 0, 0);
  EXPECT_TRUE(Take().empty());
}

TEST_F(FrameHubTest, OpenViewReadsABareViewRecordNoFurtherThanItsEnd) {
  page_->switched = page_->Add("kline", VIEW_KLINE);
  // A sender that passes the 504-byte view record alone, on the heap where the
  // sanitizer sees any read past its end.
  auto record = std::make_unique<VIEW_ATTR_13>();
  // This record has no instrument list behind it. The log must show the kind without a list part,
  // and the handler must not look for one.
  record->kind = VIEW_KLINE;
  Send(UM_REALTIME_EVENT, 0, reinterpret_cast<LPARAM>(record.get()));
  EXPECT_EQ(Take(), (Log{"linked 4098 0", "switch 4098"}));
  // A whole request sent as such keeps the instrument list beside it.
  ViewRequest whole;
  whole.attr.kind = VIEW_KLINE;
  whole.list.items = std::make_shared<const std::vector<STKPTR>>(3);
  whole.list.position = 2;
  // SendViewRequest() is used here in place of the plain Send(). The list then comes through with
  // its three entries and position 2.
  SendViewRequest(frame_->Handle(), UM_REALTIME_EVENT, whole);
  EXPECT_EQ(Take(), (Log{"linked 4098 0", "switch 4098 list 3 at 2"}));
}

// The upper half of the first parameter names what arrived and the lower half gives the detail.
// The second parameter is mostly the instrument's packed value, but for some kinds it is an
// article or exchange number.
TEST_F(FrameHubTest, DownloadsReachAgentsAndViews) {
  RecView* news = page_->Add("news", VIEW_NEWS);
  // The article's number is matched against this file name: 42 fits 00000042.TXT and refreshes the
  // view, 43 fits nothing.
  news->article = "00000042.TXT";
  RecView* f10 = page_->Add("f10", VIEW_F10);
  f10->instrument = M0(5);
  RecView* other = page_->Add("f10b", VIEW_F10);
  // A second view of the same kind on another instrument. It must stay silent in the rows for
  // index 5, which shows that the instrument is compared and not just the kind.
  other->instrument = M0(6);
  RecView* notes = page_->Add("notes", VIEW_NOTICE);
  notes->exchange = 3;
  page_->Add("chart", VIEW_KLINE)->instrument = M0(5);
  const LPARAM c5 = static_cast<LPARAM>(M0(5).Value());
  const LPARAM c6 = static_cast<LPARAM>(M0(6).Value());

  struct Case {
    WPARAM w;
    LPARAM l;
    Log expected;
  };
  // In the rows of group 12 the detail is split again: percent in the high byte, a period code in
  // the low one. 80 << 8 | 4 gives kind 6, cycle 5, 80 percent; code 7 gives cycle 60, and code 8
  // moves to kind 7 with cycle 1. An empty list means that nobody may be called.
  const Case cases[] = {
      {10u << 16 | 50, c5, {"agents download 0:5 3 0 50"}},
      {11u << 16 | 100, c5, {"agents download 0:5 2 0 100"}},
      {20u << 16 | 7, c5, {"agents download 0:5 1 0 7"}},
      {12u << 16 | 80u << 8 | 1, c5, {"agents download 0:5 6 1 80"}},
      {12u << 16 | 80u << 8 | 4, c5, {"agents download 0:5 6 5 80"}},
      {12u << 16 | 80u << 8 | 7, c5, {"agents download 0:5 6 60 80"}},
      {12u << 16 | 100u << 8 | 8, c5, {"agents download 0:5 7 1 100"}},
      {15u << 16, 0, {CallText("news", app::ViewCall::kRefreshNewsList)}},
      {15u << 16 | 2, 42, {CallText("news", app::ViewCall::kShowArticle)}},
      {15u << 16 | 2, 43, {}},
      {16u << 16, 3, {CallText("notes", app::ViewCall::kLoadNoteList, 3)}},
      {16u << 16, 4, {}},
      {21u << 16, c5, {CallText("f10", app::ViewCall::kLoadItemText, 1)}},
      {40u << 16 | 1, c5, {"f10 cmd 14 0:5 0 0"}},
      {41u << 16 | 1, c5, {"f10 cmd 14 0:5 1 0"}},
      {40u << 16 | 2, c5, {"chart cmd 14 0:5 0 0"}},
      {18u << 16, c5, {"chart cmd 17 0:5 0 0"}},
      {33u << 16, c5, {"chart cmd 16 0:5 0 0"}},
      {102u << 16, c5, {CallText("chart", app::ViewCall::kRepaintSideGrid)}},
      {102u << 16, c6, {}},
      {99u << 16, c5, {}},
  };
  for (const Case& c : cases) {
    Send(UM_SERVER_DATA, c.w, c.l);
    EXPECT_EQ(Take(), c.expected) << (c.w >> 16) << "/" << (c.w & 0xFFFF);
  }

  // A trend day names its own instrument and date.
  page_->Add("trend", VIEW_TREND);
  // Here the second parameter is an address, unlike in the table: two 32-bit values, the
  // instrument and the date. The view was given no instrument, and the command takes 0:7 from the
  // data.
  const std::uint32_t day[2] = {M0(7).Value(), 20261214};
  Send(UM_SERVER_DATA, 31u << 16, reinterpret_cast<LPARAM>(day));
  EXPECT_EQ(Take(), (Log{"trend cmd 18 0:7 20261214 0"}));
}

TEST_F(FrameHubTest, CodeTableOfMarketOneRefreshesBothMarkets) {
  // The list's block number comes back as the first number of its command 10.
  page_->Add("list", VIEW_REPORT)->block = 5;
  page_->Add("t0", VIEW_TREND)->instrument = M0(1);
  RecView* far = page_->Add("t2", VIEW_KLINE);
  // A chart of market 2 must not be rebuilt when the tables of markets 0 and 1 change, so its name
  // is missing from the expected log.
  far->instrument = STKPTR(2, 0, 0);

  Send(UM_SERVER_DATA, 51u << 16, 0);  // market 0 only asks for market 1 (no client here)
  EXPECT_TRUE(Take().empty());

  Send(UM_SERVER_DATA, 51u << 16, 1);
  // One message for market 1 reloads both markets. The order counts: the alarms are saved before
  // the reloads start and loaded again after the last view has been told.
  EXPECT_EQ(Take(), (Log{"alarms save", "chooser", "agents reload 0 0", "agents reload 1 0",
                         CallText("t0", app::ViewCall::kRebuildData), "list cmd 10 0:0 5 0", "alarms load"}));
}

TEST_F(FrameHubTest, VersionNoticeBranches) {
  // Equal to the running build (0 here, none compiled in): the first start.
  Send(UM_SERVER_DATA, 203u << 16, 0);
  EXPECT_EQ(Take(), (Log{"update notice 欢迎使用"}));
  const std::string updateFile = platform::ResolvePath(net::MessageFile('u'));
  EXPECT_FALSE(std::filesystem::exists(env_.tree.path("bin/update.txt")));  // per user, not in the program folder
  std::ifstream written(updateFile, std::ios::binary);
  std::stringstream text;
  text << written.rdbuf();
  // rfind with position 0 can match only at the start, so this checks that the text begins with
  // "URL:".
  EXPECT_EQ(text.str().rfind("URL:", 0), 0u) << text.str();

  // A stored version not below the build shows the system messages and writes nothing.
  mkt::WriteProfileString("..\\cfg\\Version.ini", "General", "AppVersion", "60000038");
  // The file from the first half is removed, so that its absence after the second message proves
  // that none was written.
  std::filesystem::remove(updateFile);
  Send(UM_SERVER_DATA, 203u << 16, 0);
  EXPECT_EQ(Take(), (Log{"system messages"}));
  EXPECT_FALSE(std::filesystem::exists(updateFile));
  // The stored version stays as it was; the 0 that came with the message does not replace it.
  EXPECT_EQ(mkt::ProfileInt("..\\cfg\\Version.ini", "General", "AppVersion", 0), 60000038);
}

// ---------------------------------------------------------------- hub table

TEST_F(FrameHubTest, ViewMessagesReachTheirKinds) {
  RecView* trend = page_->Add("trend", VIEW_TREND);
  page_->Add("kline", VIEW_KLINE);
  page_->Add("list", VIEW_REPORT);
  // The activation and mouse messages go to the active view alone, so the trend view is the one
  // that logs them.
  page_->active = trend;
  struct Case {
    UINT msg;
    WPARAM w;
    LPARAM l;
    Log expected;
  };
  // For a theme change the second parameter picks the part: 1 reaches all three views, a panel and
  // the board, 2 and 4 the K-line display, 3 its zoom and 5 the trend view's tick zoom. The mouse
  // message is passed on with both parameters zeroed, not with the 3 and 4 it came with. Number
  // 2528 has no handler and leaves the log empty.
  const Case cases[] = {
      {app::UM_INDICATOR_CHANGED, 7, 0, {"kline send 2125 7 0"}},
      {app::UM_INDICATOR_PARAMS_CHANGED, 1, 5, {"kline send 2126 1 5"}},
      {app::UM_THEME_CHANGED, 0, 4, {"kline display"}},
      {app::UM_THEME_CHANGED, 0, 2, {"kline display"}},
      {app::UM_THEME_CHANGED, 0, 3, {CallText("kline", app::ViewCall::kSetZoomLevel, 16)}},
      {app::UM_THEME_CHANGED, 0, 5, {CallText("trend", app::ViewCall::kSetTickZoom, 3)}},
      {app::UM_THEME_CHANGED, 0, 1, {"list display", "kline display", "trend display", "panel 3", "board layout"}},
      {app::UM_KLINE_SETTINGS_CHANGED, 0, 0, {CallText("kline", app::ViewCall::kReloadSettings)}},
      {app::UM_CHART_RELAYOUT, 0, 0, {"trend attach"}},
      {WM_ACTIVATE, 0, 0, {"trend post 45057 0 0"}},
      {WM_ACTIVATE, 1, 0, {"trend post 45056 0 0"}},
      {WM_NCMOUSEMOVE, 3, 4, {"trend post 160 0 0"}},
      {app::UM_TRADE_EVENT, 9, 77, {"trade event 9 77"}},
      {app::UM_ALARM_FIRED, 0, 0, {"alarms fired"}},
      {app::UM_OPEN_TRADE_PANEL_AT_START, 0, 0, {}},  // no trade library
      {controls::UM_START_SUPPORT, 1, 0, {"trading panel"}},
      {controls::UM_START_SUPPORT, 2, 0, {}},
      {2528, 0, 0, {}},
  };
  for (const Case& c : cases) {
    Send(c.msg, c.w, c.l);
    EXPECT_EQ(Take(), c.expected) << c.msg << " " << c.w << " " << c.l;
  }
  // The same message did nothing in the table while no library was bound. With one bound it opens
  // the trading panel.
  trade_.bound = true;
  Send(app::UM_OPEN_TRADE_PANEL_AT_START, 0, 0);
  EXPECT_EQ(Take(), (Log{"trading panel"}));
}

// The right band starts at 200 - 4 = 196 and the bottom band at 100 - 4 = 96, so 195 and 95 still
// count as inside. The left and top borders begin at -1, outside the area, which is why (0, 0)
// hits nothing.
TEST(FrameBorderHitTest, CornersBordersAndTheInside) {
  struct Case {
    int x, y;
    LRESULT hit;
  };
  // A 200 x 100 window: the right and bottom bands are 4 pixels wide.
  const Case cases[] = {{-1, -1, HTTOPLEFT}, {-1, 50, HTLEFT},         {-1, 96, HTBOTTOMLEFT}, {196, -1, HTTOPRIGHT},
                        {196, 50, HTRIGHT},  {199, 99, HTBOTTOMRIGHT}, {50, -1, HTTOP},        {50, 96, HTBOTTOM},
                        {50, 95, HTNOWHERE}, {195, 50, HTNOWHERE},     {0, 0, HTNOWHERE}};
  for (const Case& c : cases) EXPECT_EQ(app::FrameBorderHit(c.x, c.y, 200, 100), c.hit) << c.x << "," << c.y;
}

TEST_F(FrameHubTest, SupportClientStartsOnlyWithAConnection) {
  // Without a data client the request starts no program, and no shell event is recorded.
  Send(controls::UM_START_SUPPORT, 0, 0);
  EXPECT_TRUE(env_.driver.Shell().Events().empty());
  frame_->AdoptClients(nullptr, std::make_unique<TRealDataClnt>(frame_->Handle()));
  Send(controls::UM_START_SUPPORT, 0, 0);
  ASSERT_EQ(env_.driver.Shell().Events().size(), 1u);
  const auto& e = env_.driver.Shell().Events()[0];
  EXPECT_NE(e.target.find("svcclient"), std::string::npos) << e.target;
  // The arguments are compared as a whole list, so an additional one would fail the test too.
  EXPECT_EQ(e.args, (std::vector<std::string>{"-HIDE-", "1"}));  // no user logged in here
  EXPECT_NE(e.workDir.find("svcclient"), std::string::npos) << e.workDir;
}

TEST_F(FrameHubTest, LinkedChartsFollowTheSender) {
  RecView* a = page_->Add("a", VIEW_TREND);
  RecView* b = page_->Add("b", VIEW_KLINE);
  RecView* c = page_->Add("c", VIEW_KLINE);
  // This one is linked as well, but it is a quote list. It must not follow the sender, because
  // linking applies to charts.
  page_->Add("d", VIEW_REPORT)->linked = true;
  a->linked = b->linked = true;
  a->instrument = M0(4);
  a->block = 2;
  // The message carries a PageView address. The cast to the base comes first, since turning the
  // RecView pointer straight into a number need not give the same address.
  Send(app::UM_LINK_VIEWS, 0, reinterpret_cast<LPARAM>(static_cast<app::PageView*>(a)));
  // Just b follows: it gets the sender's instrument 0:4 and block 2. The sender itself is not
  // called back, and c is not linked.
  EXPECT_EQ(Take(), (Log{"b cmd 1 0:4 2 0"}));
  Send(app::UM_LINK_VIEWS, 0, reinterpret_cast<LPARAM>(static_cast<app::PageView*>(c)));  // not linked
  EXPECT_TRUE(Take().empty());
}

TEST_F(FrameHubTest, BlockDeletedLeavesTheBoardAndTheTabs) {
  page_->Add("list", VIEW_REPORT);
  board_.visible = true;
  // Static storage keeps the buffer alive beyond the test body, up to and past the point where
  // TearDown() destroys the frame.
  static char block[32] = "X";
  frame_->SetBoardBlock(block, 7);
  // Block 6 is not the one on the board. The list still drops its tab, while the board keeps block
  // 7 and is not laid out again.
  Send(app::UM_BLOCK_DELETED, 6, 0);
  EXPECT_EQ(Take(), (Log{CallText("list", app::ViewCall::kRemoveBlockTab, 6)}));
  EXPECT_EQ(frame_->BoardBlockId(), 7);
  // Only the low half is the block's id: 0x10007 stands for block 7. As that is the board's block,
  // the board lets go of it, its id becomes -1 and it is laid out anew.
  Send(app::UM_BLOCK_DELETED, 0x10007, 0);
  EXPECT_EQ(Take(), (Log{"board layout", CallText("list", app::ViewCall::kRemoveBlockTab, 7)}));
  EXPECT_EQ(frame_->BoardBlockId(), -1);
}

TEST_F(FrameHubTest, TradeLinkPicksAndSubscriptions) {
  RecView* chart = page_->Add("chart", VIEW_KLINE);
  RecView* list = page_->Add("list", VIEW_REPORT);
  page_->active = chart;

  auto pick = [](const char* code, std::size_t n) {
    // The record is zeroed first, so a copied code shorter than the field is followed by a zero.
    // The copy itself adds none.
    LinkContractPick p{};
    std::memcpy(p.Code, code, n);
    return p;
  };
  // SR405 exists only as SR1405 (code index 9); AU1309 is C1003.
  trade_.picks.push_back(pick("SR405", 5));
  // First parameter 1 means that a pick is waiting. The five-character SR405 is found as SR1405 at
  // index 9, and the active chart is moved there with its block set to 0.
  Send(app::UM_TRADE_CONTRACTS, 1, 0);
  EXPECT_EQ(Take(), (Log{"chart cmd 1 0:9 0 0"}));
  EXPECT_EQ(chart->block, 0);

  // A code filling its whole field, with no terminator, is read within it.
  LinkContractPick full = pick("AU13090000000000000000000000000X", 32);
  // The second code does not start with a zero either, so the long code cannot rely on it to be
  // cut off.
  full.SecondCode[0] = 'Z';
  trade_.picks.push_back(full);
  page_->active = list;
  Send(app::UM_TRADE_CONTRACTS, 1, 0);
  EXPECT_TRUE(Take().empty());
  // A four- or seven-character code is tried only in its own form.
  for (const char* code : {"SR45", "SR14050"}) {
    // Both come close to a known code, yet neither may be completed or shortened into SR1405.
    // Nothing is logged, and the pick is used up all the same.
    trade_.picks.push_back(pick(code, std::strlen(code)));
    Send(app::UM_TRADE_CONTRACTS, 1, 0);
    EXPECT_TRUE(Take().empty()) << code;
  }
  trade_.picks.push_back(pick("AU1309", 6));
  Send(app::UM_TRADE_CONTRACTS, 1, 0);
  // With a quote list active the pick is only located in the list, by its packed value; a chart is
  // switched to the instrument.
  EXPECT_EQ(Take(), (Log{CallText("list", app::ViewCall::kLocateStock, M0(3).Value())}));
  Send(app::UM_TRADE_CONTRACTS, 1, 0);  // no pick waiting
  EXPECT_TRUE(Take().empty());

  // First parameter 2 sends the quotes of the subscribed codes. AU1309 gives index 3 at 103 and
  // SR405 gives index 9 at 109; the unknown code between them is passed over without stopping the
  // rest.
  trade_.links = {"AU1309", "NOPE", "SR405"};
  Send(app::UM_TRADE_CONTRACTS, 2, 0);
  EXPECT_EQ(Take(), (Log{"link quote 0:3 103", "link quote 0:9 109"}));

  Send(app::UM_TRADE_CONTRACTS, 0, 0);
  // Trade marks: charts only, a quote list has none.
  EXPECT_EQ(Take(),
            (Log{CallText("chart", app::ViewCall::kFetchPositionsAndOrders),
                 CallText("chart", app::ViewCall::kRenderChart), CallText("chart", app::ViewCall::kRefreshChart, 1)}));
}

TEST_F(FrameHubTest, HeadlinesGoToTheTickerAndMatchingNewsViews) {
  page_->Add("all", VIEW_NEWS);
  // A filter of 0, as in the first view, takes headlines of every kind; another value takes only
  // its own.
  page_->Add("three", VIEW_NEWS)->filter = 3;
  page_->Add("two", VIEW_NEWS)->filter = 2;
  NEWSHEAD h{};
  // The kind sits above the lowest bit of the flags, hence the shift: 3 << 1 matches the view with
  // filter 3 and not the one with filter 2.
  h.flags = 3 << 1;
  // Time of day and date are decimal digits packed into one number: 930 above bit 20 is 9:30, and
  // 1214 below it is 12/14.
  h.time = (930u << 20) | 1214u;  // 12-14 09:30 (UTC+8 with no reference zone)
  h.id = 55;
  std::memcpy(h.title, "abc", 3);
  Send(UM_NEWS_HEADLINE, 0, reinterpret_cast<LPARAM>(&h));
  EXPECT_EQ(Take(), (Log{"three headline 55 [  12/14  9:30 abc]", "all headline 55 [  12/14  9:30 abc]"}));
  h.flags = 5 << 1;
  std::memset(h.title, 'x', sizeof h.title);  // no terminator: cut at the record's end
  Send(UM_NEWS_HEADLINE, 0, reinterpret_cast<LPARAM>(&h));
  // Kind 5 has no view of its own, so only the unfiltered view gets the headline. The ticker takes
  // both headlines whatever their kind.
  EXPECT_EQ(Take().size(), 1u);
  ASSERT_EQ(frame_->Headlines().size(), 2u);
  EXPECT_EQ(frame_->Headlines()[0].text, "abc");
  EXPECT_EQ(frame_->Headlines()[1].text.size(), sizeof h.title);
}

// ---------------------------------------------------------------- timers

TEST_F(FrameHubTest, IndicatorCountsPhasesAndFollowsTheBlockedFlag) {
  struct Step {
    bool blocked;
    int tag;
    const char* hint;
  };
  // The number runs 1, 2, 3, 4 and starts over, and it turns negative while quotes are blocked.
  // The phase carries on across the change: 2 is followed by -3, and -1 by 2.
  const Step steps[] = {{false, 1, "已联机，网络正常"}, {false, 2, "已联机，网络正常"}, {true, -3, "已联机，行情堵塞"},
                        {true, -4, "已联机，行情堵塞"}, {true, -1, "已联机，行情堵塞"}, {false, 2, "已联机，网络正常"},
                        {false, 3, "已联机，网络正常"}, {false, 4, "已联机，网络正常"}, {false, 1, "已联机，网络正常"}};
  for (const Step& s : steps) {
    frame_->AdvanceIndicator(s.blocked);
    EXPECT_EQ(frame_->StatusState().indicatorTag, s.tag);
    EXPECT_EQ(frame_->StatusState().indicatorHint, s.hint);
  }
  // A lost connection shows "not connected".
  env_.driver.Dialogs().AnswerBox(IDNO);
  // The box that appears on a lost connection has its answer prepared beforehand. Afterwards the
  // phase is 0, outside the cycle of 1 to 4.
  Send(UM_SERVER_DISCONNECTED, 1, 0);
  EXPECT_EQ(frame_->StatusState().indicatorTag, 0);
  EXPECT_EQ(frame_->StatusState().indicatorHint, "未联机");
}

TEST_F(FrameHubTest, ViewNoticeCadence) {
  page_->Add("list", VIEW_REPORT);
  page_->Add("chart", VIEW_KLINE);
  // The periods' defaults: sort 30, page 15, refresh 30 seconds.
  std::vector<int> sorts, pages, refreshes;
  int perSecond = 0;
  for (int tick = 1; tick <= 90; ++tick) {
    // Cycling is switched on just before tick 61 is run, so that tick already turns a page. The
    // next turn is due 15 ticks later, at 76, and the one after that would fall on 91, beyond the
    // loop.
    if (tick == 61) frame_->SetPageCycling(true);
    frame_->Timer1Timer();
    for (const std::string& line : Take()) {
      if (line == "list cmd 8 0:65535 1 0") sorts.push_back(tick);
      if (line == "list cmd 8 0:65535 0 0") pages.push_back(tick);
      if (line == "list cmd 8 0:65535 2 0") refreshes.push_back(tick);
      if (line == "chart cmd 8 0:65535 3 0") ++perSecond;
      // The notice sent each second is for charts; the list must not get it.
      EXPECT_NE(line, "list cmd 8 0:65535 3 0");
    }
  }
  EXPECT_EQ(sorts, (std::vector<int>{30, 60, 90}));
  EXPECT_EQ(pages, (std::vector<int>{61, 76}));  // cycling only once switched on
  EXPECT_EQ(refreshes, (std::vector<int>{30, 60, 90}));
  EXPECT_EQ(perSecond, 90);
  // The trade side's periodic work runs on each tick, even with no library bound.
  EXPECT_EQ(trade_.periodic, 90);

  // Cycling needs a positive period.
  for (int period : {0, -5}) {
    // Cycling is still on from above, so the period alone keeps the pages from turning.
    frame_->SetPageTime(period);
    for (int i = 0; i < 5; ++i) {
      frame_->Timer1Timer();
      for (const std::string& line : Take()) EXPECT_NE(line, "list cmd 8 0:65535 0 0") << period;
    }
  }
}

TEST_F(FrameHubTest, WheelScrollsResubscribeOnce350msAfterTheLast) {
  page_->Add("list", VIEW_REPORT);
  env_.driver.Clock().advance(1000);
  const std::string cleared = CallText("list", app::ViewCall::kClearWheelScrolling);
  std::vector<std::uint64_t> at;
  std::uint64_t elapsed = 0;
  for (int step = 0; step < 40; ++step) {
    // The stamp is taken before the clock moves on, so steps 0, 5 and 9 scroll at 0, 150 and 270
    // ms. Each later stamp replaces the one before and starts the wait again.
    if (step == 0 || step == 5 || step == 9) frame_->SetWheelStamp(GetTickCount());  // three scroll steps
    env_.driver.Clock().advance(30);
    elapsed += 30;
    frame_->Timer2Timer();
    // The log is emptied on each step, which ties a line to the tick that caused it.
    for (const std::string& line : Take()) {
      if (line == cleared) at.push_back(elapsed);
    }
  }
  // The last scroll was at 270 ms: one resubscription at the first tick 350 ms later.
  EXPECT_EQ(at, (std::vector<std::uint64_t>{630}));
  // The stamp is spent: later ticks resubscribe no more.
  for (int step = 0; step < 20; ++step) {
    // Twenty steps make 600 ms, longer than the 350 ms wait, so a stamp left standing would show
    // up here.
    env_.driver.Clock().advance(30);
    frame_->Timer2Timer();
    for (const std::string& line : Take()) EXPECT_NE(line, cleared);
  }
}

// The 30 ms timer wakes the program only while it has something to do: a
// wheel scroll waiting for its resubscription, or a headline in the ticker.
TEST_F(FrameHubTest, TheThirtyMillisecondTimerRunsOnlyWhileItHasSomethingToDo) {
  page_->Add("list", VIEW_REPORT);
  // Asks the timer table itself whether the frame's second timer is set, so the test sees the
  // timer and not just its effects.
  const auto armed = [&] { return platform::TimerTable::Instance().Armed(frame_->Handle(), app::kTimer2); };
  EXPECT_FALSE(armed()) << "nothing scrolled and no headline";
  env_.driver.Clock().advance(1000);
  Take();
  frame_->SetWheelStamp(GetTickCount());
  EXPECT_TRUE(armed());
  // The timer fires by itself here, where the test before calls the handler by hand. The first 30
  // ms tick past 350 is at 360, within the 400 that are run.
  env_.driver.RunFor(400);
  const Log lines = Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), CallText("list", app::ViewCall::kClearWheelScrolling)), 1)
      << "the resubscription went out";
  EXPECT_FALSE(armed());

  NEWSHEAD h{};
  std::memcpy(h.title, "abcd", 4);
  Send(UM_NEWS_HEADLINE, 0, reinterpret_cast<LPARAM>(&h));
  EXPECT_TRUE(armed());
  env_.driver.RunFor(300);
  // 300 ms are ten ticks of 30 ms, and the ticker moves one pixel per tick.
  EXPECT_EQ(frame_->TickerOffset(), 10);
  EXPECT_TRUE(armed()) << "the last headline scrolls on";
  frame_->FormClose();
  EXPECT_FALSE(armed());
  // Closing has to do more than stop the timer: a headline that arrives later would otherwise set
  // it again.
  Send(UM_NEWS_HEADLINE, 0, reinterpret_cast<LPARAM>(&h));
  EXPECT_FALSE(armed()) << "a headline after the close wakes nothing";
}

TEST_F(FrameHubTest, TickerScrollsItemsThroughThePanel) {
  NEWSHEAD h{};
  std::memcpy(h.title, "abcd", 4);  // width 4 with the recording measure
  Send(UM_NEWS_HEADLINE, 0, reinterpret_cast<LPARAM>(&h));
  // The record is cleared before the shorter title goes in. Copying "ef" over "abcd" would leave
  // "efcd".
  h = NEWSHEAD{};
  std::memcpy(h.title, "ef", 2);
  Send(UM_NEWS_HEADLINE, 0, reinterpret_cast<LPARAM>(&h));
  for (int i = 0; i < 103; ++i) frame_->Timer2Timer();
  EXPECT_EQ(frame_->TickerOffset(), 103);
  frame_->Timer2Timer();  // 104 = width + panel: the next item, 30 pixels behind
  ASSERT_EQ(frame_->Headlines().size(), 1u);
  // At offset 104 the first item, 4 wide, is gone. The second starts 30 pixels behind its end, so
  // it has already moved 104 - 4 - 30 = 70.
  EXPECT_EQ(frame_->TickerOffset(), 70);
  // The second item is 2 wide and finishes at 2 + 100 = 102, which is 32 ticks after 70. With
  // nothing behind it, it is kept and starts again at 0.
  for (int i = 0; i < 32; ++i) frame_->Timer2Timer();  // 102: the last item scrolls again from 0
  EXPECT_EQ(frame_->TickerOffset(), 0);
  EXPECT_EQ(frame_->Headlines().size(), 1u);
}

}  // namespace

namespace {

// A frame that is neither shown nor given menus, filled with idle parts. It checks what the frame
// itself answers to its commands and its command side in that state.
TEST(FrameCommandsTest, FrameAnswersItsOwnHandlers) {
  platform::EnsureQtApplication();
  MarketTestEnv env;
  // Declared before the frame and so destroyed after it, as the frame works with these parts for
  // as long as it lives.
  apptest::IdleParts idle;
  app::FrameParts parts;
  parts.loadIndexStores = [] {};
  idle.Fill(parts);
  app::TMFrame frame(std::move(parts));

  // Page cycling is the 循环报价 item's (its dialog and check mark): a frame
  // without menus has nothing to run.
  frame.Commands().ExecuteCommand(kCmdPageCycling);
  EXPECT_FALSE(frame.PageCycling());
  // Not even the question for the period may appear: no dialog was opened at all.
  EXPECT_TRUE(env.driver.Dialogs().Dialogs().empty());

  // A wheel scroll through the command side wakes the frame's 30 ms timer.
  const auto armed = [&] { return platform::TimerTable::Instance().Armed(frame.Handle(), app::kTimer2); };
  EXPECT_FALSE(armed());
  // Setting the stamp is enough to start the timer; no view has to exist for it.
  frame.CommandSide().SetWheelStamp(1234);
  EXPECT_TRUE(armed());
  EXPECT_EQ(frame.CommandSide().MainWindow(), frame.Handle());
  frame.SetTickChartPreferred(false);
  EXPECT_FALSE(frame.CommandSide().TickChartPreferred());
}

}  // namespace

namespace {

TEST_F(FrameHubTest, TradingDayRollsOverOnTheSixtyThirdTick) {
  page_->Add("list", VIEW_REPORT);
  page_->Add("trend", VIEW_TREND)->instrument = M0(2);
  page_->Add("far", VIEW_TREND)->instrument = STKPTR(1, 0, 0);
  // Monday 2026-12-14 10:00 market time: the class's day (from 09:00) has begun.
  TMarketData* m0 = TDataIO::Market(0);
  m0->SetMarketTime(MakePackedTime(2026, 12, 14, 10, 0));
  // The stored day is the 11th while the market clock is in the 14th, past the start of its day.
  // That difference is what makes the rollover due.
  m0->SetTradingDate(0, MakePackedTime(2026, 12, 11));
  TDataIO::Market(1)->SetMarketTime(MakePackedTime(2026, 12, 14, 8, 0));  // before its day start
  // A value that cannot be mistaken for a cleared quote; after the rollover it must read 0.
  m0->Quotes()[2].last = 777;

  // Keeps the agents' lines and the view calls. The one-second ticks also log timer notices as
  // "cmd 8" lines, which would hide whether a rollover took place.
  auto rollLines = [&] {
    Log out;
    for (const std::string& line : Take()) {
      if (line.rfind("agents", 0) == 0 || line.find(" call ") != std::string::npos) out.push_back(line);
    }
    return out;
  };
  // Ticks 1 to 62 must leave the day alone; the single call after the loop is the 63rd.
  for (int tick = 1; tick < 63; ++tick) frame_->Timer1Timer();
  EXPECT_TRUE(rollLines().empty());
  frame_->Timer1Timer();
  // Market 0 is rolled over and market 1 is not: there is no "agents reload 1 0", and the chart
  // named far is not rebuilt.
  EXPECT_EQ(rollLines(), (Log{CallText("list", app::ViewCall::kRepaintGrid), "agents reload 0 0",
                              CallText("trend", app::ViewCall::kRebuildData)}));
  EXPECT_EQ(m0->TradingDate(0), MakePackedTime(2026, 12, 14));
  const std::uint32_t last = m0->Quotes()[2].last;  // packed record: copied before comparing
  EXPECT_EQ(last, 0u);
  // Another 63 ticks, 64 to 126, give a second check the time to come round.
  for (int tick = 64; tick <= 126; ++tick) frame_->Timer1Timer();
  EXPECT_TRUE(rollLines().empty());  // the day is stored: no second rollover
}

}  // namespace
