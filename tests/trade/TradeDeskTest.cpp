// The trading side as one object, end to end against the stand-in broker
// library: quotes are encoded by the test quote service's own writer and
// stored by the live-quote client's rules, then handed to the desk as the
// main window does. A stop closes a position through the real order-task
// queue, a condition order fires through the same queue, and the engine's
// quotes reach a registered link peer.
#include "trade/TradeDesk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "AutoOrderHarness.h"
#include "PositionFixture.h"
#include "SessionPositionHost.h"
#include "market/LiveQuotes.h"
#include "market/MarketTestEnv.h"
#include "quoteserver/ByteWriter.h"
#include "quoteserver/WireRecords.h"
#include "trade/PositionStops.h"
#include "trade/TradeLink.h"
#include "tradelinkpeer/TradeLinkPeer.h"

namespace {

// The main window's part: every position and automation hook of the trade
// event handler goes to the desk, one line each.
class DeskFrame : public RecordingFrame {
 public:
  // Gives rb2310 a default stop loss of 10 ticks, which is where the stops of plain opening orders
  // in these tests come from. A buy at 3721 is expected to get its stop at 3711, so a tick counts
  // as 1 here.
  void FillContractDefaults(CContractInfo& info) override {
    if (std::string(info.InstrumentID) == "rb2310") info.StopLossTicks[0] = 10;
  }
  void LoadOpeningOrders() override { desk->LoadOpeningOrders(); }
  void LoadConditionOrders(const std::string& day) override { desk->LoadConditionOrders(day); }
  bool HasAutoOrders() const override { return desk->HasAutoOrders(); }
  void SendOpeningOrders(const std::string& exchange) override { desk->SendOpeningOrders(exchange); }
  void FireOpenConditionOrders(const std::string& exchange) override { desk->FireOpenConditionOrders(exchange); }
  void LogAutomationSnapshots() override { desk->LogAutomationSnapshots(); }
  bool OnTaskCancelError(const char* record) override { return desk->OnTaskCancelError(record); }
  bool OnOrderRefused(const std::string& ref, const std::string& text) override {
    return desk->OnOrderRefused(ref, text);
  }
  void OnTaskOrderStatus(const CKaloOrderField* entry) override { desk->OnTaskOrderStatus(entry); }
  bool AddPosition(const PositionReplyRecord& r) override { return desk->AddPosition(r); }
  void PositionListAsked() override { desk->PositionListAsked(); }
  void StartPositionList() override { desk->StartPositionList(); }
  bool ClosePositionList() override { return desk->ClosePositionList(); }
  void PositionListFailed() override { desk->PositionListFailed(); }
  void OnPositionRecord(const PositionReplyRecord& r) override { desk->OnPositionRecord(r); }
  void ApplyTradeToPositions(const Trade_Lite& t) override { desk->ApplyTradeToPositions(t); }
  void RecalcFrozenVolumes() override { desk->RecalcFrozenVolumes(); }
  void RecalcFrozenVolume(const CKaloOrderField& o) override { desk->RecalcFrozenVolume(o); }

  // Set in SetUp before the first login, because the hooks above use it without a null check. It
  // cannot be a constructor argument: the desk is built from the handler's model, and the handler
  // is built from this frame.
  TradeDesk* desk = nullptr;
};

// The automatic orders read the same quote tables.
class HostQuotes : public AutoOrderQuotes {
 public:
  // Keeps a reference, so the host must outlive this object; the fixture declares the host first
  // for that reason.
  explicit HostQuotes(FakePositionHost& host) : host_(host) {}
  const STKREAL* Quote(std::uint32_t item) const override { return host_.LiveQuote(item); }
  const STKSNAP* RecentQuotes(std::uint32_t item) const override { return host_.QuoteHistory(item); }
  std::uint32_t PriceDivisor(std::uint32_t item) const override { return host_.PriceDivisor(item); }

 private:
  FakePositionHost& host_;
};

class ShortCodes final : public LinkCodeSource {
 public:
  // An instrument without an entry gives an empty string rather than an error, and find() keeps
  // the lookup from adding one.
  std::string ShortCodeOf(std::uint32_t instrument) override {
    const auto it = codes.find(instrument);
    return it == codes.end() ? std::string() : it->second;
  }
  std::map<std::uint32_t, std::string> codes;
};

class TradeDeskSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    // The script lines are written before the library is loaded and long before Login, since the
    // library reads its control file at each login.
    Script(std::string("quotes=") + (data ? data : ".") + "/quotes.txt");
    Script("trading_date=20230901");
    Script("login_flags=11");  // no notice pages to confirm
    std::filesystem::create_directories(paths_.cfgFolder);
    std::filesystem::create_directories(paths_.programFolder);
    // Closes the circle between frame, handler and desk. Both pointers must be in place before any
    // trade event is handled.
    frame_.handler = &handler_;
    frame_.desk = &desk_;
    SetTradeMessageOwner(frame_.Window());
    desk_.SetServiceRights(0x0C);
    ASSERT_EQ(LoadLoggerDll(), 1);
    ASSERT_EQ(LoadTraderDll(), 1);
  }
  void TearDown() override {
    // The desk and the trade log are closed while the library is still loaded. The variable is
    // removed last because it names a script in this test's temporary folder, which is about to
    // vanish.
    desk_.Clear();
    handler_.Log().CloseTradeLog();
    UnloadTraderDll();
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }
  void Script(const std::string& line) {
    std::ofstream(script_, std::ios::app) << line << "\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
  }
  // Runs the session until it is quiet. Handling an event can send new requests to the library,
  // whose answers post new events, so both sides are drained in turn until a round finds nothing
  // pending. The limit of 1000 rounds turns an endless exchange into a failure. waitIdle() returns
  // a function pointer, hence the second pair of parentheses.
  void Pump() {
    for (int i = 0; i < 1000; ++i) {
      TradeEventSink::waitIdle()();
      if (platform::ProcessPending() == 0) return;
    }
    FAIL() << "the session never came to rest";
  }
  void Login() {
    handler_.Login(1, "80001", "111111", "");
    Pump();
    // Some logins stop at the check list page and go on only after it is confirmed, which starts
    // another exchange to wait for.
    if (handler_.Model().page == tradepage::kCheckList) {
      handler_.CheckListConfirmed();
      Pump();
    }
    ASSERT_TRUE(handler_.Model().automationActive) << view_.status();
  }
  // A missing contract is recorded as a failure and gives 0. ASSERT_NE cannot be used here,
  // because it returns without a value.
  std::uint32_t Item(const char* code) {
    const CContractInfo* c = FindContractInfo(handler_.Model().contracts, code);
    EXPECT_NE(c, nullptr) << code;
    return c != nullptr ? c->Item : 0;
  }
  // Returns a pointer into the desk's book, or nullptr when the account holds nothing in the
  // contract. The tests ask again after trades instead of keeping the pointer, since a fill may
  // change the entries.
  const InvestorPosition_Lite* Position(const char* code) {
    for (const auto& e : desk_.Book().Entries()) {
      if (std::string(e.contract) == code) return &e;
    }
    return nullptr;
  }

  // One traded full quote: encoded as the quote service pushes it, stored as
  // the live-quote client stores it, given to the broker library as its
  // matching price, then handed to the desk.
  void Quote(const char* code, double last, double bid, double ask) {
    const std::uint32_t item = Item(code);
    // The served quote is kept per contract between calls, so high, low and volume build up over a
    // test as they would over a trading day.
    quoteserver::Quote& q = served_[code];
    q.last = Raw(last);
    q.high = std::max(q.high, q.last);
    // A low of 0 means no price yet. Without that case the minimum would stay at 0 for good.
    q.low = q.low == 0 ? q.last : std::min(q.low, q.last);
    q.volume += 1;
    q.currentVolume = 1;
    q.bid[0] = Raw(bid);
    q.ask[0] = Raw(ask);
    q.bidVolume[0] = q.askVolume[0] = 5;
    quoteserver::Instrument inst;
    // The upper 16 bits of an item are the instrument's index within its market; the lower 16 bits
    // are the market.
    inst.index = static_cast<std::uint16_t>(item >> 16);
    inst.code = code;
    quoteserver::ByteWriter w;
    quoteserver::WireRecords::fullQuote(w, inst, q);
    ASSERT_EQ(w.data().size(), quoteserver::WireRecords::kPushSize);
    QuoteTraits traits;
    traits.marketType = kMarketFutures;
    ApplyFullQuote(host_.quotes[item], host_.history[item], w.data().data(), traits);

    char line[128];
    std::snprintf(line, sizeof line, "quote %s %.3f %.3f %.3f", code, last, bid, ask);
    // The library must know the new price before the desk does. The desk may send a close or an
    // opening order from inside the next call, and that order has to be matched at this quote.
    TradeEventSink::Command(line);
    // This one call drives the stops, the condition orders and the forwarding to the link peer, so
    // each test below needs nothing but Quote to set them off.
    desk_.CheckStopsOnTick(item, host_.quotes[item]);
    Pump();
  }
  static std::uint32_t Raw(double price) { return FakePositionHost::Raw(price); }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::string script_ = folder_.path("bridge.ini");
  TradeSessionPaths paths_{folder_.path("data") + "/", folder_.path("cfg") + "/", folder_.path("prog") + "/",
                           "../svcclient/svcclient", "../svcclient/"};
  RecordingView view_;
  DeskFrame frame_;
  TradeEventHandler handler_{frame_, view_, paths_};
  SessionHost host_{handler_.Model()};
  HostQuotes quotes_{host_};
  RecordingTaskPage page_;
  RecordingPanel panel_;
  ShortCodes codes_;
  TradeLink link_{frame_.Window(), codes_};
  std::map<std::uint32_t, bool> watched_;  // items the automation does not watch map to false
  // The last service tells the desk whether an item is watched. It looks at whether watched_ has
  // an entry and not at the value stored, so an item that was never entered counts as watched.
  TradeDesk desk_{TradeDeskServices{handler_.Model(), handler_.Log(), host_, quotes_, page_, panel_, link_,
                                    paths_.dataPrefix,
                                    [this](std::uint32_t item) { return watched_.count(item) == 0; }}};
  std::map<std::string, quoteserver::Quote> served_;
};

TEST_F(TradeDeskSession, AStopClosesThePositionThroughTheOrderTasks) {
  Login();
  desk_.SetServiceRights(0x04);  // the stop right alone is enough for stops and their tasks
  const std::string stopFile = paths_.dataPrefix + "80001/stoporder/rb231021.sto";
  Quote("rb2310", 3721, 3720, 3721);
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  // A buy ('0') that opens ('0') 2 units at 3721. The ask is also 3721, so it fills at once and
  // the position exists after Pump.
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3721, 2, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  Pump();
  const InvestorPosition_Lite* rb = Position("rb2310");
  ASSERT_NE(rb, nullptr);
  ASSERT_EQ(rb->volume, 2);
  ASSERT_NE(rb->stops, nullptr);
  // 3721 less the default of 10 ticks gives 3711.
  EXPECT_DOUBLE_EQ(rb->stops->Nodes().at(0).order.stopPrice, 3711);
  EXPECT_TRUE(desk_.HasAutoOrders());  // a stop counts as an automatic order

  Quote("rb2310", 3716, 3715, 3717);
  // The stop needs two quotes in a row at or below its price. 3716 is above 3711, so this quote is
  // the first of the two and nothing may be sent yet; the quote of 3709 is the second.
  Quote("rb2310", 3711, 3710, 3712);  // at the stop, but the quote before was above it
  ASSERT_NE(Position("rb2310"), nullptr);
  EXPECT_TRUE(page_.allLines.empty());
  Quote("rb2310", 3709, 3708, 3710);  // confirmed: the close is queued, placed and filled

  // Quote returns after the session has come to rest, so the whole chain of task, order and fill
  // is already over here.
  EXPECT_EQ(Position("rb2310"), nullptr);
  EXPECT_TRUE(desk_.Automation().Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("执行止损")) << (page_.allLines.empty() ? "" : page_.allLines.front());
  // The stop must also be gone from disk, or the next login would attach it again. The day passed
  // is the trading date set in the script.
  EXPECT_TRUE(ReadStopFile(stopFile, 20230901).empty());
  const Trade_Lite& close = handler_.Model().trades.back();
  EXPECT_EQ(close.Direction, tradecode::kSell);
  EXPECT_NE(close.OffsetFlag, tradecode::kOpen);
  EXPECT_EQ(close.Volume, 2);
  EXPECT_FALSE(desk_.HasAutoOrders());
}

// A fill pushed during a login before its position list has no book to go
// to: it waits for the list, and the position's stored stops stay.
TEST_F(TradeDeskSession, AFillPushedBeforeTheLoginsPositionListKeepsTheStoredStops) {
  Login();
  Quote("rb2310", 3721, 3720, 3721);
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3721, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  // 3600 is far below the ask of 3721, so this order for 2 rests at the broker while the order for
  // 1 is filled.
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3600, 2, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  Pump();
  // Counts the units under a stop, taking a missing position or a position without stops as 0, so
  // it can be asked at any moment.
  auto stopUnits = [this] {
    const InvestorPosition_Lite* rb = Position("rb2310");
    return rb != nullptr && rb->stops != nullptr ? rb->stops->GetStopVolume() : 0;
  };
  ASSERT_EQ(stopUnits(), 1);
  // Empties the desk's memory as a real logout does. The stop for 1 unit survives in its file and
  // the order for 2 survives at the broker, and the next login must bring both together.
  handler_.LogOut();
  desk_.Clear();
  // The resting order fills while the next login asks for the trades.
  TradeEventSink::Command("fault=fill-during QueryTrade");
  Login();
  const InvestorPosition_Lite* rb = Position("rb2310");
  ASSERT_NE(rb, nullptr);
  // 1 unit from before the logout plus the 2 filled during the login. Counting the early fill
  // twice would give 5, and losing it would give 1.
  EXPECT_EQ(rb->volume, 3);
  EXPECT_EQ(stopUnits(), 3) << "the stored stop for 1 and the new one for 2";
}

TEST_F(TradeDeskSession, AConditionOrderFiresThroughTheTaskRunnerAndOpensAStoppedPosition) {
  Login();
  Quote("rb2310", 3700, 3699, 3700);
  ConditionOrder o{};
  std::strncpy(o.InstrumentID, "rb2310", sizeof o.InstrumentID - 1);
  o.Direction = tradecode::kBuy;
  o.OffsetFlag = tradecode::kOpen;
  o.HedgeFlag = '1';
  o.TriggerKind = conditiontrigger::kPriceAtOrAbove;
  o.Level = 3705;
  // One quote at or above the level is enough to fire, unlike the stop above, which waits for a
  // second.
  o.TickCount = 1;
  o.PriceKind = conditionprice::kOpponent;
  o.Volume = 3;
  o.StopLoss = 3650;
  o.Item = Item("rb2310");
  desk_.Automation().Conditions().Orders().push_back(o);
  EXPECT_EQ(desk_.ConditionOrderItems(), std::vector<std::uint32_t>{Item("rb2310")});

  // One below the level of 3705, so the order has to stay in the list.
  Quote("rb2310", 3704, 3703, 3704);
  EXPECT_EQ(desk_.Automation().Conditions().Orders().size(), 1u);
  Quote("rb2310", 3706, 3705, 3706);
  // A condition order leaves the list when it fires; otherwise the next quote above the level
  // would open the position again.
  EXPECT_TRUE(desk_.Automation().Conditions().Orders().empty());
  EXPECT_GE(panel_.conditionPageRefreshes, 1);

  const InvestorPosition_Lite* rb = Position("rb2310");
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->volume, 3);
  // The task noted the order's stop; the book attached it to the opened units.
  ASSERT_NE(rb->stops, nullptr);
  // A single node at 3650 shows that the order's own stop took the place of the 10-tick default,
  // which would lie just under the fill.
  ASSERT_EQ(rb->stops->Nodes().size(), 1u);
  EXPECT_DOUBLE_EQ(rb->stops->Nodes()[0].order.stopPrice, 3650);
  EXPECT_EQ(rb->stops->Nodes()[0].order.volume, 3);
  EXPECT_TRUE(desk_.Automation().Tasks().IsEmpty());
}

TEST_F(TradeDeskSession, WithoutTheRightsNeitherStopsNorConditionOrdersFire) {
  Login();
  // Taken away after the login, so the session itself is in order and the missing rights are the
  // one thing that can hold the orders back.
  desk_.SetServiceRights(0x00);
  Quote("rb2310", 3721, 3720, 3721);
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3721, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  Pump();
  ConditionOrder o{};
  std::strncpy(o.InstrumentID, "rb2310", sizeof o.InstrumentID - 1);
  o.Direction = tradecode::kSell;
  o.OffsetFlag = tradecode::kClose;
  o.HedgeFlag = '1';
  o.TriggerKind = conditiontrigger::kPriceAtOrBelow;
  o.Level = 3600;
  o.TickCount = 1;
  o.Volume = 1;
  o.Item = Item("rb2310");
  desk_.Automation().Conditions().Orders().push_back(o);
  // Adds a stop by hand, so there is certainly one that the falling prices below would hit.
  desk_.Book().Stops().AddPositionStop(0, 1, 3711, 0, 0, 0, 1);

  // 3705, 3600 and 3590 are below the stop of 3711, so two quotes in a row would confirm it, and
  // the last two meet the condition of 3600 or lower. Neither may act.
  for (double p : {3705.0, 3600.0, 3590.0}) Quote("rb2310", p, p - 1, p);
  ASSERT_NE(Position("rb2310"), nullptr);
  EXPECT_EQ(desk_.Automation().Conditions().Orders().size(), 1u);
  EXPECT_TRUE(page_.allLines.empty());
}

TEST_F(TradeDeskSession, TheEnginesQuotesReachARegisteredLinkPeer) {
  Login();
  // Port 0 lets the system choose a free port, which Port() then reports to the peer.
  ASSERT_TRUE(link_.Start(0));
  tradelinkpeer::TradeLinkPeer peer(link_.Port());
  ASSERT_TRUE(peer.Ok());
  ASSERT_TRUE(peer.Register(7));
  ASSERT_TRUE(peer.ReceiveTag("ACP|", 5000));
  ASSERT_TRUE(link_.HasPeer());
  codes_.codes[Item("rb2310")] = "rb2310";
  // cu2309 has a short code too, so a missing code cannot be the reason its quote stays away.
  codes_.codes[Item("cu2309")] = "cu2309";
  watched_[Item("cu2309")] = false;

  Quote("cu2309", 68000, 67990, 68010);  // a market the automation does not watch: not forwarded
  Quote("rb2310", 3712, 3711, 3712);
  // The cu2309 quote went first. If it had been forwarded, it would be the first "QTE|" to arrive
  // here.
  const auto qte = peer.ReceiveTag("QTE|", 5000);
  ASSERT_TRUE(qte);
  EXPECT_EQ(qte->Text(tradelink::kQuoteCode, tradelink::kQuoteCodeWidth), "rb2310");
  EXPECT_EQ(qte->U32(64), Raw(3712));
  EXPECT_EQ(qte->U32(tradelink::kQuoteBids), Raw(3711));
  EXPECT_TRUE(link_.Stop());
}

TEST_F(TradeDeskSession, ChartMarksComeFromTheLinkBeforeLoginAndFromTheBooksAfter) {
  PositionMark positions[4] = {};
  OrderMark orders[4] = {};
  EXPECT_EQ(desk_.GetChartTradeMarks("rb2310", "", positions, 4, orders, 4).positions, 0);  // no peer yet

  // Not logged in: the outside trading program's short position, as the link received it.
  ASSERT_TRUE(link_.Start(0));
  tradelinkpeer::TradeLinkPeer peer(link_.Port());
  ASSERT_TRUE(peer.Register(7));
  ASSERT_TRUE(peer.ReceiveTag("ACP|", 5000));
  tradelinkpeer::PositionDesc theirs;
  theirs.code = "rb2310";
  theirs.direction = '1';
  theirs.volume = 4;
  theirs.price = 3700000;
  theirs.multiplier = 10;
  // Noted before sending, because the list is received outside this thread and shows up as a
  // window message. The loop below waits for the count to move, for at most 50 rounds.
  const int posts = frame_.contractPosts;
  ASSERT_TRUE(peer.SendPositions({theirs}));
  for (int i = 0; i < 50 && frame_.contractPosts == posts; ++i) {
    driver_.WaitForWork(100);
    platform::ProcessPending();
  }
  // The peer sent the code in lower case; the lookup ignores case.
  const ChartMarkCounts before = desk_.GetChartTradeMarks("RB2310", "", positions, 4, orders, 4);
  ASSERT_EQ(before.positions, 1);
  EXPECT_EQ(positions[0].Direction, '1');
  EXPECT_EQ(positions[0].Volume, 4);

  Login();
  Quote("rb2310", 3721, 3720, 3721);
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3721, 2, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3600, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  Pump();
  // Logged in: the account's own position only.
  const ChartMarkCounts after = desk_.GetChartTradeMarks("RB2310", "", positions, 4, orders, 4);
  // The peer is still registered with its short position of 4, yet after the login the link's
  // marks no longer count.
  ASSERT_EQ(after.positions, 1);
  EXPECT_STREQ(positions[0].Code, "rb2310");
  EXPECT_EQ(positions[0].Direction, '0');
  EXPECT_EQ(positions[0].Volume, 2);
  // Prices in chart marks are thousandths: 3721 becomes 3721000.
  EXPECT_EQ(positions[0].Price, 3721000);
  EXPECT_EQ(positions[0].ListTotal, 0);
  ASSERT_EQ(after.orders, 1);  // the resting buy below the market; the filled one is not cancellable
  EXPECT_STREQ(orders[0].Exchange, "SHFE");
  EXPECT_EQ(orders[0].Direction, '0');
  EXPECT_EQ(orders[0].Offset, '0');
  EXPECT_EQ(orders[0].Price, 3600000);
  // ref was filled twice, and what it holds now belongs to the second order, the one still
  // resting.
  EXPECT_EQ(orders[0].OrderRef, std::atoi(ref));
  // A match on either code is enough, as when a chart knows its contract under two names.
  EXPECT_EQ(desk_.GetChartTradeMarks("rb2311", "RB2310", positions, 4, orders, 4).positions, 1);
  EXPECT_EQ(desk_.GetChartTradeMarks("rb2311", "", positions, 4, orders, 4).positions, 0);
  EXPECT_TRUE(link_.Stop());
}

TEST(TradeDeskMarkets, TheAutomationWatchesFuturesAndTheExtraCodeMarkets) {
  MarketTestEnv env;
  fixtures::MarketDesc stocks, futures, forex, indexes;
  stocks.type = kMarketStocks;
  futures.type = kMarketFutures;
  forex.type = kMarketForex;
  indexes.type = kMarketGlobalIndex;
  stocks.folder = "s", futures.folder = "f", forex.folder = "x", indexes.folder = "g";
  fixtures::WriteText(env.cfg("MarketEx.ini"), "[Option]\r\nExtraOnlineCodeAsk=2\r\n");
  ASSERT_TRUE(env.Build({stocks, futures, forex, indexes}, {}));
  // An item carries its market in the low 16 bits, here with index 7 above it. Market 1 is watched
  // for its futures type and market 2, a forex market, through the setting above; 40 is a market
  // that was never built and must give false.
  const struct {
    int market;
    bool watched;
  } rows[] = {{0, false}, {1, true}, {2, true}, {3, false}, {40, false}};
  for (const auto& row : rows) {
    EXPECT_EQ(IsAutomationMarketItem(0x00070000u | static_cast<std::uint32_t>(row.market)), row.watched)
        << "market " << row.market;
  }
}

}  // namespace
