// A randomized run of the trading engine against the stand-in broker: each
// seed draws trader actions (orders, cancels, stops, quotes, 刷新) and the
// broker's behaviour (refusals, the exchange's own cancels, partial fills,
// refused and failed queries, drops, delayed, reordered, lost and duplicated
// pushes, a market without a bid). After every step the session is let come
// to rest and the books are compared with what the broker's account holds.
//
// KALO_TRADE_SIM_SEEDS sets how many seeds run (default a CI-sized handful);
// KALO_TRADE_SIM_FIRST the first one. A failing seed prints its whole
// sequence; kFixedSeeds keeps the ones that once found a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AutoOrderHarness.h"
#include "PositionFixture.h"
#include "SessionPositionHost.h"
#include "market/LiveQuotes.h"
#include "platform/text/GbkCodec.h"
#include "trade/PositionStops.h"
#include "trade/TradeDesk.h"
#include "trade/TradeLink.h"

namespace {

// Every hook of the handler goes to the desk, as the main window does.
class SimFrame : public RecordingFrame {
 public:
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
  void OrderListRefreshed() override { desk->OrderListRefreshed(); }

  TradeDesk* desk = nullptr;
};

class SimQuotes : public AutoOrderQuotes {
 public:
  explicit SimQuotes(FakePositionHost& host) : host_(host) {}
  const STKREAL* Quote(std::uint32_t item) const override { return host_.LiveQuote(item); }
  const STKSNAP* RecentQuotes(std::uint32_t item) const override { return host_.QuoteHistory(item); }
  std::uint32_t PriceDivisor(std::uint32_t item) const override { return host_.PriceDivisor(item); }

 private:
  FakePositionHost& host_;
};

class NoCodes final : public LinkCodeSource {
 public:
  std::string ShortCodeOf(std::uint32_t) override { return {}; }
};

// One seed's session: the handler, the desk and what they talk to.
struct SimSession {
  explicit SimSession(const std::string& root)
      : paths{root + "/data/", root + "/cfg/", root + "/prog/", "../svcclient/svcclient", "../svcclient/"} {
    std::filesystem::create_directories(paths.cfgFolder);
    std::filesystem::create_directories(paths.programFolder);
    frame.handler = &handler;
    frame.desk = &desk;
    SetTradeMessageOwner(frame.Window());
    desk.SetServiceRights(0x0C);
  }
  ~SimSession() {
    desk.Clear();
    handler.Log().CloseTradeLog();
  }

  TradeSessionPaths paths;
  RecordingView view;
  SimFrame frame;
  TradeEventHandler handler{frame, view, paths};
  SessionHost host{handler.Model()};
  SimQuotes quotes{host};
  RecordingTaskPage page;
  RecordingPanel panel;
  NoCodes codes;
  TradeLink link{frame.Window(), codes};
  TradeDesk desk{TradeDeskServices{handler.Model(), handler.Log(), host, quotes, page, panel, link, paths.dataPrefix,
                                   [](std::uint32_t) { return true; }}};
};

struct SimContract {
  const char* code;
  double tick;
};
constexpr SimContract kContracts[] = {{"rb2310", 1}, {"cu2309", 10}, {"SR309", 1}, {"IF2309", 0.2}};
constexpr int kTraded = 2;  // orders and quotes go to the first ones; the others are held from the start

// Held volume by "contract direction". The list's date kinds and the
// book's yesterday/today entries split a position differently, so the
// comparison is of the totals.
using Holdings = std::map<std::string, int>;

std::string StripBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string Key(const char* contract, char direction) { return std::string(contract) + " " + direction; }

std::string Describe(const Holdings& h) {
  std::string out;
  for (const auto& [key, volume] : h) out += " [" + key + "]=" + std::to_string(volume);
  return out.empty() ? " none" : out;
}

class TradeSimulation : public ::testing::Test {
 protected:
  void TearDown() override {
    session_.reset();
    UnloadTraderDll();
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }

  // Runs one seed; false (with the failures reported) when an invariant broke.
  bool RunSeed(std::uint32_t seed, int steps) {
    rng_.seed(seed);
    log_.clear();
    failure_.clear();
    if (!Start(seed)) return false;
    for (int step = 0; step < steps; ++step) {
      std::string fault = DrawFault();
      Act(fault);
      if (!Quiet(fault)) return false;
      if (!CheckBooks()) return false;
    }
    return true;
  }

  // A fresh stand-in and a fresh session for the seed.
  bool Start(std::uint32_t seed) {
    session_.reset();
    UnloadTraderDll();
    root_ = folder_.path("seed" + std::to_string(seed));
    std::filesystem::create_directories(root_);
    script_ = root_ + "/bridge.ini";
    requests_ = root_ + "/requests.log";
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    std::ofstream(script_) << "quotes=" << (data ? data : ".") << "/quotes.txt\n"
                           << "trading_date=20230901\nlogin_flags=11\nrequest_log=" << requests_ << "\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
    session_ = std::make_unique<SimSession>(root_);
    if (LoadLoggerDll() != 1 || LoadTraderDll() != 1) return Fail("the libraries did not load");
    TradeEventSink::Command("reset");
    Handler().Login(1, "80001", "111111", "");
    if (!Pump()) return Fail("the login never came to rest");
    if (Handler().Model().page == tradepage::kCheckList) {
      Handler().CheckListConfirmed();
      if (!Pump()) return Fail("the login never came to rest");
    }
    if (!Handler().Model().automationActive) return Fail("not logged in: " + session_->view.status());
    last_.clear();
    SetQuote("rb2310", 3720, 3719, 3721);
    SetQuote("cu2309", 68500, 68490, 68510);
    SetQuote("SR309", 6850, 6849, 6851);
    SetQuote("IF2309", 3800, 3799.8, 3800.2);
    trader_ = 0;
    armed_.clear();
    stopUnits_.clear();
    seenLines_ = 0;
    traderRefs_.clear();
    stopUnitsSet_.clear();
    ruleUnits_.clear();
    refusals_.clear();
    seenBoxes_ = driver_.Dialogs().Boxes().size();
    refusalLines_ = 0;
    session_->frame.intercept = watcher();
    return CheckBooks();
  }

  TradeEventHandler& Handler() { return session_->handler; }
  TradeDesk& Desk() { return session_->desk; }

  bool Pump() {
    for (int i = 0; i < 1000; ++i) {
      TradeEventSink::waitIdle()();
      if (platform::ProcessPending() == 0) return true;
    }
    return false;
  }

  int Draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Draw(100) < percent; }

  std::uint32_t Item(const char* code) {
    const CContractInfo* c = FindContractInfo(Handler().Model().contracts, code);
    return c != nullptr ? c->Item : 0;
  }

  // A quote for the stand-in's matching and for the stops; bid or ask 0: none.
  void SetQuote(const char* code, double last, double bid, double ask) {
    last_[code] = last;
    const std::uint32_t item = Item(code);
    // Through the quote history, as the live-quote client stores a quote:
    // stops confirm a price over the quotes before it.
    session_->host.Tick(item, last, bid, ask);
    STKREAL& q = session_->host.quotes[item];
    q.bids[0].volume = bid > 0 ? 5 : 0;
    q.asks[0].volume = ask > 0 ? 5 : 0;
    char line[128];
    std::snprintf(line, sizeof line, "quote %s %.3f %.3f %.3f", code, last, bid, ask);
    TradeBridgeCommandLine(line);
    Desk().CheckStopsOnTick(item, q);
    Pump();
  }
  void TradeBridgeCommandLine(const std::string& line) { TradeEventSink::Command(line.c_str()); }

  // The broker's behaviour for this step; empty: a quiet broker.
  std::string DrawFault() {
    if (!Chance(45)) return {};
    static const char* const kFaults[] = {
        "fault=refuse-order",
        "fault=exchange-cancel",
        "fault=partial-cancel fill=1",
        "fault=twice event=21",
        "fault=twice event=22",
        "fault=delay event=22 ms=150",
        "fault=delay event=21 ms=150",
        "fault=reorder event=21",
        "fault=reorder event=22",
        "fault=lose event=22",
        "fault=lose event=21",
        "fault=drop on=OrderInsert",
        "fault=drop after=1",
        "fault=drop on=QueryInvestorPosition",
        "fault=fill-during QueryInvestorPosition",
        "fault=fill-during QueryOrder",
        "fault=rate per=1",
        "refuse.QueryInvestorPosition=7",
        "fail.QueryInvestorPosition=查询过于频繁",
        "refuse.OrderInsert=-1|报单被拒绝",
        "fault=twice event=11 at=2",
        "fault=next-day",
    };
    // A record of a position list overtaken by the list's end: drawn only
    // when asked for (KALO_TRADE_SIM_LIST_FAULTS), so that the seeds kept
    // below replay as they were found.
    static const char* const kListFaults[] = {"fault=delay event=11 at=2 ms=200"};
    const int plain = static_cast<int>(std::size(kFaults));
    const int n = listFaults_ ? plain + static_cast<int>(std::size(kListFaults)) : plain;
    const int k = Draw(n);
    const std::string f = k < plain ? kFaults[k] : kListFaults[k - plain];
    TradeBridgeCommandLine(f);
    armed_.push_back(f);
    log_.push_back("broker: " + f);
    return f;
  }

  void Act(const std::string& fault) {
    // A fault that plays on a query goes with a refresh more often.
    const bool query = fault.find("Query") != std::string::npos || fault.find("event=11") != std::string::npos ||
                       fault.find("rate") != std::string::npos;
    int action = Draw(10);
    if (query && Chance(70)) action = 9;
    if (action <= 3)
      PlaceOrder();
    else if (action == 4)
      CancelOrder();
    else if (action == 5)
      SetStop();
    else if (action <= 8)
      MoveMarket();
    else
      Refresh();
  }

  void PlaceOrder() {
    const SimContract& c = kContracts[Draw(kTraded)];
    const bool buy = Chance(50);
    const int o = Draw(10);
    const char offset = o < 6 ? '0' : (o < 8 ? '1' : '3');
    const double last = last_[c.code];
    // Marketable across the spread, or resting away from it.
    const bool marketable = Chance(60);
    const double away = (marketable ? -2 : 3 + Draw(10)) * c.tick;
    const double price = buy ? last - away : last + away;
    const int volume = 1 + Draw(3);
    char ref[kOrderRefSize] = {};
    char text[kOrderTextSize] = "手工下单";
    const int rc =
        TraderDll().OrderInsert(c.code, "", price, volume, buy ? '0' : '1', offset, '1', ref, sizeof ref, text, sizeof text);
    ++trader_;
    if (rc == 0) traderRefs_.insert(StripBlanks(ref));
    std::ostringstream s;
    s << "trader: order " << c.code << (buy ? " buy " : " sell ") << offset << " " << price << " x" << volume
      << " -> " << rc << " ref=" << ref;
    log_.push_back(s.str());
    Pump();
  }

  void CancelOrder() {
    std::vector<CKaloOrderField> resting;
    for (const auto& o : Handler().Model().orders)
      if (o.Status == '1' || o.Status == '3') resting.push_back(o);
    if (resting.empty()) {
      log_.push_back("trader: cancel (nothing resting)");
      return;
    }
    const CKaloOrderField& o = resting[static_cast<std::size_t>(Draw(static_cast<int>(resting.size())))];
    const int rc = TraderDll().OrderAction(&o, "");
    log_.push_back(std::string("trader: cancel ref=") + o.OrderRef + " -> " + std::to_string(rc));
    Pump();
  }

  void SetStop() {
    auto& entries = Desk().Book().Entries();
    if (entries.empty()) {
      log_.push_back("trader: stop (no position)");
      return;
    }
    const int index = Draw(static_cast<int>(entries.size()));
    const InvestorPosition_Lite& e = entries[static_cast<std::size_t>(index)];
    if (e.volume < 1) return;
    double tick = 1;
    for (const auto& c : kContracts)
      if (std::string(c.code) == e.contract) tick = c.tick;
    const double last = last_[e.contract];
    const bool isLong = e.direction == '2';
    const double price = isLong ? last - (2 + Draw(6)) * tick : last + (2 + Draw(6)) * tick;
    const int units = 1 + Draw(e.volume);
    // As the stop dialog does: added, then kept in the account's stop file.
    bool ok = Desk().Book().Stops().AddPositionStop(index, units, price, 0, 0, 0, 0);
    if (ok && Desk().Book().Stops().SavePositionStops(index, false)) ok = false;
    if (ok) stopUnits_[Key(e.contract, e.direction)] += units;
    if (ok) stopUnitsSet_[Key(e.contract, e.direction)] += units;
    std::ostringstream s;
    s << "trader: stop " << e.contract << " " << e.direction << " kind " << int(e.kind) << " x" << units << " at "
      << price << (ok ? "" : " (refused)");
    log_.push_back(s.str());
  }

  void MoveMarket() {
    const SimContract& c = kContracts[Draw(kTraded)];
    const double last = last_[c.code] + (Draw(13) - 6) * c.tick;
    double bid = last - c.tick, ask = last + c.tick;
    const int shape = Draw(10);
    if (shape == 0) bid = 0;  // locked at the limit-down: no bid
    if (shape == 1) ask = 0;  // at the limit-up: no ask
    std::ostringstream s;
    s << "market: " << c.code << " " << last << " " << bid << "/" << ask;
    log_.push_back(s.str());
    SetQuote(c.code, last, bid, ask);
    TradeBridgeCommandLine("match");
    Pump();
  }

  void Refresh() {
    const bool positions = Chance(50);
    log_.push_back(positions ? "trader: 刷新 positions" : "trader: 刷新 orders");
    if (positions)
      Handler().RefreshPositions(true);
    else
      Handler().RefreshOrders(true);
    Pump();
  }

  // The broker turns quiet and the session is let run its timers until
  // nothing more is owed. A lost push cannot be known but by asking: the
  // trader presses 刷新 then.
  bool Quiet(const std::string& fault) {
    TradeBridgeCommandLine("fault=");
    for (const char* entry : {"QueryInvestorPosition", "OrderInsert"}) {
      TradeBridgeCommandLine(std::string("refuse.") + entry + "=");
      TradeBridgeCommandLine(std::string("fail.") + entry + "=");
    }
    if (Handler().Model().connectionState < 0) TradeBridgeCommandLine("reconnect");
    if (!Pump()) return Fail("the session never came to rest");
    for (int i = 0; i < 20; ++i) {
      driver_.RunFor(1000);
      Handler().CheckRefresh();
      Desk().PeriodicWork();
      if (!Pump()) return Fail("the session never came to rest");
    }
    if (fault.find("lose") != std::string::npos) {
      log_.push_back("trader: 刷新 (a push was lost)");
      Handler().RefreshOrders(true);
      if (!Pump()) return Fail("the session never came to rest");
      for (int i = 0; i < 20; ++i) {
        driver_.RunFor(1000);
        Handler().CheckRefresh();
        Desk().PeriodicWork();
        if (!Pump()) return Fail("the session never came to rest");
      }
    }
    return true;
  }

  // What the broker's account holds, from a position list asked for while
  // the engine is kept from seeing it.
  bool BrokerHoldings(Holdings* out) {
    bool ended = false, failed = false;
    session_->frame.intercept = [&](WPARAM wParam, LPARAM lParam) {
      const int event = static_cast<int>(wParam & 0xFFFF);
      const bool error = ((wParam >> 16) & 0xFFFF) != 0;
      if (event != teInvestorPosition) return false;
      if (error) {
        failed = true;
        if (lParam != 0) TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
      } else if (lParam == 0) {
        ended = true;
      } else {
        PositionReplyRecord r;
        std::memcpy(&r, reinterpret_cast<const void*>(lParam), sizeof r);
        TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
        char code[sizeof r.InstrumentID + 1] = {};
        std::memcpy(code, r.InstrumentID, sizeof r.InstrumentID);
        if (r.Volume != 0) (*out)[Key(code, r.PosiDirection)] += r.Volume;
      }
      return true;
    };
    const int rc = TraderDll().QueryInvestorPosition(0);
    const bool pumped = Pump();
    session_->frame.intercept = watcher();
    return rc == 0 && pumped && ended && !failed;
  }

  Holdings BookHoldings(std::string* doubled) {
    Holdings out;
    std::map<std::string, int> entries;
    for (const auto& e : Desk().Book().Entries()) {
      const std::string key = Key(e.contract, e.direction);
      if (++entries[key + " " + std::to_string(e.kind)] > 1) *doubled += " " + key + " kind " + std::to_string(e.kind);
      if (e.volume != 0) out[key] += e.volume;
    }
    return out;
  }

  bool CheckBooks() {
    Holdings broker;
    if (!BrokerHoldings(&broker)) return Fail("the broker's position list could not be read");
    std::string doubled;
    const Holdings book = BookHoldings(&doubled);
    if (!doubled.empty()) return Fail("a position is in the book twice:" + doubled);
    if (book != broker) return Fail("the book holds" + Describe(book) + " but the broker" + Describe(broker));
    // Stops: nothing stuck on its way, and no stop covers units that are not held.
    if (!Desk().Book().PendingStops().empty())
      return Fail("a fired stop's order is still on its way at rest (" +
                  std::to_string(Desk().Book().PendingStops().size()) + ")");
    // Every stop unit the trader set is armed while its units are held, or it
    // closed them, or the trader was told why it is gone.
    std::map<std::string, int> covered;
    std::map<std::string, const StopOrderPointer*> lists;
    for (const auto& e : Desk().Book().Entries())
      if (e.stops != nullptr) lists[Key(e.contract, e.direction)] = e.stops;
    for (const auto& [key, stops] : lists) covered[key] = stops->GetStopVolume();
    const bool told = page_told_stop();
    for (auto& [key, expected] : stopUnits_) {
      const int held = book.count(key) ? book.at(key) : 0;
      expected = std::min(expected, held);
      if (covered[key] < expected && !told)
        return Fail("the stops of " + key + " cover " + std::to_string(covered[key]) + " of the " +
                    std::to_string(expected) + " units the trader set, and nothing was told");
      expected = std::min(expected, covered[key]);
    }
    for (const auto& e : Desk().Book().Entries()) {
      if (e.stopOrderedVolume != 0)
        return Fail(std::string("stop-ordered volume left on ") + e.contract + ": " +
                    std::to_string(e.stopOrderedVolume));
    }
    return CheckOrdersMeant() && CheckRefusalsTold();
  }

  // Watches the refusals of accepted orders (event 6) on their way to the
  // engine, which still gets them.
  std::function<bool(WPARAM, LPARAM)> watcher() {
    return [this](WPARAM wParam, LPARAM lParam) {
      const bool error = ((wParam >> 16) & 0xFFFF) != 0;
      if ((wParam & 0xFFFF) == teOrderInsertError && error && lParam != 0) {
        const char* record = reinterpret_cast<const char*>(lParam);
        refusals_.push_back({StripBlanks(std::string_view(record, strnlen(record, kOrderRefusalTextOffset))),
                             platform::GbkToUtf8(record + kOrderRefusalTextOffset)});
      }
      return false;
    };
  }

  // No order went to the broker that the trader or a stop did not mean, and
  // none twice: every order that is not the trader's closes a position the
  // trader set stops on, and what such orders traded or still work never
  // comes to more units than he put under stops there.
  bool CheckOrdersMeant() {
    std::vector<CKaloOrderField> orders;
    bool ended = false, failed = false;
    session_->frame.intercept = [&](WPARAM wParam, LPARAM lParam) {
      const bool error = ((wParam >> 16) & 0xFFFF) != 0;
      if ((wParam & 0xFFFF) != teOrder) return false;
      if (error) {
        failed = true;
        if (lParam != 0) TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
      } else if (lParam == 0) {
        ended = true;
      } else {
        CKaloOrderField o;
        std::memcpy(&o, reinterpret_cast<const void*>(lParam), sizeof o);
        TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
        orders.push_back(o);
      }
      return true;
    };
    const int rc = TraderDll().QueryOrder(0);
    const bool pumped = Pump();
    session_->frame.intercept = watcher();
    if (rc != 0 || !pumped || !ended || failed) return Fail("the broker's order list could not be read");
    for (const CKaloOrderField& o : orders) {
      const std::string ref = StripBlanks(std::string_view(o.OrderRef, strnlen(o.OrderRef, sizeof o.OrderRef)));
      if (traderRefs_.count(ref) != 0 || ref == "1") continue;  // the trader's, or the account's first
      const char side = (o.Direction & 0x7F) == '1' ? '2' : '3';  // a sell closes a long
      const std::string key = Key(std::string(o.InstrumentID, strnlen(o.InstrumentID, sizeof o.InstrumentID)).c_str(), side);
      if (o.OffsetFlag == '0' || stopUnitsSet_.count(key) == 0)
        return Fail("order " + ref + " on " + key + " (offset " + o.OffsetFlag + ") was sent by nobody's stop");
      ruleUnits_[ref] = {key, tradecode::IsFinalStatus(o.Status) ? o.TradedVolume : o.Volume};
    }
    std::map<std::string, int> units;
    for (const auto& [ref, u] : ruleUnits_) units[u.first] += u.second;
    for (const auto& [key, n] : units)
      if (n > stopUnitsSet_[key])
        return Fail("the stops of " + key + " ordered " + std::to_string(n) + " units of the " +
                    std::to_string(stopUnitsSet_[key]) + " the trader put under them");
    return true;
  }

  // Every refusal of an accepted order is told once, to the order it names:
  // the trader's own in a box, an automatic one on the task page.
  bool CheckRefusalsTold() {
    const auto& boxes = driver_.Dialogs().Boxes();
    const auto& lines = session_->page.allLines;
    std::vector<std::string> told;
    for (std::size_t i = seenBoxes_; i < boxes.size(); ++i) told.push_back(boxes[i].text);
    seenBoxes_ = boxes.size();
    std::vector<std::string> pageLines(lines.begin() + static_cast<std::ptrdiff_t>(refusalLines_), lines.end());
    refusalLines_ = lines.size();
    std::vector<std::pair<std::string, std::string>> refusals;
    refusals.swap(refusals_);
    for (const auto& [ref, text] : refusals) {
      auto count = [&](const std::vector<std::string>& in) {
        return std::count_if(in.begin(), in.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
      };
      const bool trader = traderRefs_.count(ref) != 0;
      log_.push_back("refusal of " + ref + (trader ? " (trader)" : " (automatic)") + ": " + text + " boxes " +
                     std::to_string(count(told)) + ", page lines " + std::to_string(count(pageLines)));
      if (trader ? count(told) != 1 || count(pageLines) != 0 : count(told) != 0 || count(pageLines) != 1)
        return Fail("the refusal of order " + ref + " was not told once, to its order");
    }
    return true;
  }

  // Whether the task page told of a stop since the last look.
  bool page_told_stop() {
    const auto& lines = session_->page.allLines;
    bool told = false;
    for (std::size_t i = seenLines_; i < lines.size(); ++i) {
      log_.push_back("page: " + lines[i]);
      told = told || lines[i].find("止损") != std::string::npos;
    }
    seenLines_ = lines.size();
    return told;
  }

  bool Fail(const std::string& what) {
    failure_ = what;
    return false;
  }

  std::string Sequence() const {
    std::string out;
    for (std::size_t i = 0; i < log_.size(); ++i) out += "  " + std::to_string(i + 1) + ". " + log_[i] + "\n";
    return out;
  }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::unique_ptr<SimSession> session_;
  std::mt19937 rng_;
  std::string root_, script_, requests_;
  std::map<std::string, double> last_;
  std::vector<std::string> log_;
  std::vector<std::string> armed_;
  std::string failure_;
  int trader_ = 0;
  bool listFaults_ = false;
  std::map<std::string, int> stopUnits_;  // stop-loss units the trader set, by position
  std::size_t seenLines_ = 0;
  std::set<std::string> traderRefs_;          // orders the trader placed, blanks removed
  std::map<std::string, int> stopUnitsSet_;   // every stop unit the trader ever set, by position
  std::map<std::string, std::pair<std::string, int>> ruleUnits_;  // automatic orders: position, units
  std::vector<std::pair<std::string, std::string>> refusals_;    // event 6: reference, text
  std::size_t seenBoxes_ = 0, refusalLines_ = 0;
};

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

constexpr int kSteps = 25;

TEST_F(TradeSimulation, RandomSeedsKeepTheBooksWhatTheBrokerHolds) {
  const int count = EnvInt("KALO_TRADE_SIM_SEEDS", 60);
  const int first = EnvInt("KALO_TRADE_SIM_FIRST", 1);
  const int steps = EnvInt("KALO_TRADE_SIM_STEPS", kSteps);
  listFaults_ = EnvInt("KALO_TRADE_SIM_LIST_FAULTS", 0) != 0;
  int clean = 0;
  for (int seed = first; seed < first + count; ++seed) {
    if (RunSeed(static_cast<std::uint32_t>(seed), steps)) {
      ++clean;
      continue;
    }
    ADD_FAILURE() << "seed " << seed << " (" << steps << " steps): " << failure_ << "\nsequence:\n" << Sequence();
  }
  std::printf("trade simulation: %d of %d seeds ran clean (%d steps each, first %d)\n", clean, count, steps, first);
}

// Found by the simulation: a position record that arrives after its list's
// end took the book down to that one position.
TEST_F(TradeSimulation, APositionRecordOvertakenByItsListsEndLeavesTheBookWhole) {
  ASSERT_TRUE(Start(1)) << failure_;
  for (int round = 0; round < 2; ++round) {
    TradeBridgeCommandLine("fault=delay event=11 at=2 ms=200");
    log_.push_back("broker: fault=delay event=11 at=2 ms=200");
    Handler().RefreshPositions(true);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(Quiet("")) << failure_;
    EXPECT_TRUE(CheckBooks()) << failure_ << "\nsequence:\n" << Sequence();
  }
}

// Found by the simulation: a record the broker pushed twice within one
// position list was booked twice, so the book held double the volume.
TEST_F(TradeSimulation, APositionRecordPushedTwiceWithinItsListIsBookedOnce) {
  ASSERT_TRUE(Start(1)) << failure_;
  for (const char* fault : {"fault=twice event=11 at=1", "fault=twice event=11 at=2"}) {
    TradeBridgeCommandLine(fault);
    log_.push_back(std::string("broker: ") + fault);
    Handler().RefreshPositions(true);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(Quiet("")) << failure_;
    EXPECT_TRUE(CheckBooks()) << failure_ << "\nsequence:\n" << Sequence();
  }
}

// The broker moves on to the next trading day while the trader stays logged
// in: what was opened today is yesterday's, the day's orders and trades are
// gone, and a stop set for the day ends with it.
TEST_F(TradeSimulation, ANewTradingDayWhileLoggedInRollsTheBooksAndEndsTheDayStops) {
  ASSERT_TRUE(Start(1)) << failure_;
  PositionBook& book = Desk().Book();
  int index = -1;
  for (std::size_t i = 0; i < book.Entries().size(); ++i)
    if (book.Entries()[i].kind == positionkind::kToday && book.Entries()[i].volume >= 1) index = static_cast<int>(i);
  ASSERT_GE(index, 0) << "the account starts with a position opened today";
  const InvestorPosition_Lite held = book.Entries()[static_cast<std::size_t>(index)];
  const double price = held.direction == '2' ? last_[held.contract] - 50 : last_[held.contract] + 50;
  // One unit under a day stop, one under a permanent one, kept in the stop file.
  ASSERT_TRUE(book.Stops().AddPositionStop(index, 1, price, 0, 0, 0, 1));
  ASSERT_TRUE(book.Stops().AddPositionStop(index, 1, price - 10, 0, 0, 0, 0));
  ASSERT_FALSE(book.Stops().SavePositionStops(index, false));

  TradeBridgeCommandLine("fault=next-day");
  ASSERT_TRUE(Pump());
  ASSERT_TRUE(Quiet("")) << failure_;
  ASSERT_TRUE(CheckBooks()) << failure_;
  EXPECT_EQ(Handler().Model().tradingDay, "20230904");
  for (const auto& e : book.Entries())
    EXPECT_NE(e.kind, positionkind::kToday) << e.contract << " " << e.direction << ": a today part on a new day";
  EXPECT_TRUE(Handler().Model().trades.empty()) << "the day's trades are the old day's";
  for (const auto& o : Handler().Model().orders) EXPECT_EQ(o.Status, tradecode::kOpeningTrigger) << o.OrderRef;
  const StopOrderPointer* stops = nullptr;
  for (const auto& e : book.Entries())
    if (std::string(e.contract) == held.contract && e.direction == held.direction && e.stops != nullptr) stops = e.stops;
  ASSERT_NE(stops, nullptr) << "the permanent stop is gone";
  EXPECT_EQ(stops->GetStopVolume(), 1) << "the day stop outlived its day";

  // The trader presses 刷新 on the positions alone: they split as on the new day too.
  Handler().RefreshPositions(true);
  ASSERT_TRUE(Pump());
  ASSERT_TRUE(Quiet("")) << failure_;
  ASSERT_TRUE(CheckBooks()) << failure_;
  for (const auto& e : book.Entries())
    EXPECT_NE(e.kind, positionkind::kToday) << e.contract << " " << e.direction << ": a today part on a new day";
}

// Seeds that once found a fault, run as they were found.
TEST_F(TradeSimulation, SeedsThatFoundFaultsRunClean) {
  // 160, 290: a stop fired into a request the dropped connection lost (the
  // session here did not pass the order list's arrival on to the desk).
  for (const std::uint32_t seed : {160u, 290u})
    EXPECT_TRUE(RunSeed(seed, kSteps)) << "seed " << seed << ": " << failure_ << "\nsequence:\n" << Sequence();
}

// A stop's close refused after the library took it: the refusal is told on
// the task page, once, and no box blames the trader's orders for it.
TEST_F(TradeSimulation, AStopsRefusedCloseIsToldOnceToItsOrder) {
  ASSERT_TRUE(Start(1)) << failure_;
  PositionBook& book = Desk().Book();
  int index = -1;
  for (std::size_t i = 0; i < book.Entries().size(); ++i)
    if (std::string(book.Entries()[i].contract) == "rb2310" && book.Entries()[i].volume >= 1) index = static_cast<int>(i);
  if (index < 0) {
    // The account holds no rb2310: the trader buys one.
    char ref[kOrderRefSize] = {};
    char text[kOrderTextSize] = "手工下单";
    ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3722, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
    traderRefs_.insert(StripBlanks(ref));
    ASSERT_TRUE(Quiet("")) << failure_;
    for (std::size_t i = 0; i < book.Entries().size(); ++i)
      if (std::string(book.Entries()[i].contract) == "rb2310" && book.Entries()[i].volume >= 1) index = static_cast<int>(i);
  }
  ASSERT_GE(index, 0);
  const InvestorPosition_Lite e = book.Entries()[static_cast<std::size_t>(index)];
  const bool isLong = e.direction == '2';
  ASSERT_TRUE(book.Stops().AddPositionStop(index, 1, isLong ? 3715 : 3725, 0, 0, 0, 0));
  ASSERT_FALSE(book.Stops().SavePositionStops(index, false));
  stopUnits_[Key(e.contract, e.direction)] += 1;
  stopUnitsSet_[Key(e.contract, e.direction)] += 1;

  TradeBridgeCommandLine("fault=refuse-order");
  for (int i = 0; i < 4; ++i) SetQuote("rb2310", isLong ? 3710 : 3730, isLong ? 3709 : 3729, isLong ? 3711 : 3731);
  ASSERT_TRUE(Quiet("")) << failure_;
  EXPECT_TRUE(CheckBooks()) << failure_ << "\nsequence:\n" << Sequence();
  bool refused = false;
  for (const std::string& line : log_) refused = refused || line.rfind("refusal of", 0) == 0;
  EXPECT_TRUE(refused) << "the stop's close was not refused:\n" << Sequence();
}

// Found by the simulation with list faults: a position whose record came
// after its list's end lost its stop file to that list, and its stops did not
// come back with the next list.
TEST_F(TradeSimulation, AListThatLacksAHeldPositionDoesNotCostItsStops) {
  listFaults_ = true;
  for (const std::uint32_t seed : {8u, 18u})
    EXPECT_TRUE(RunSeed(seed, kSteps)) << "seed " << seed << ": " << failure_ << "\nsequence:\n" << Sequence();
}

// A position closed behind the engine's back (its fills never reached it)
// loses its stop file once a second list confirms it is gone: stops of the
// old position must not come back on a new one.
TEST_F(TradeSimulation, APositionClosedOutOfSightLosesItsStopFile) {
  ASSERT_TRUE(Start(1)) << failure_;
  PositionBook& book = Desk().Book();
  int index = -1;
  for (std::size_t i = 0; i < book.Entries().size(); ++i)
    if (std::string(book.Entries()[i].contract) == "SR309") index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  const InvestorPosition_Lite e = book.Entries()[static_cast<std::size_t>(index)];
  ASSERT_TRUE(book.Stops().AddPositionStop(index, 1, e.direction == '2' ? 6800 : 6900, 0, 0, 0, 0));
  ASSERT_FALSE(book.Stops().SavePositionStops(index, false));
  const std::string file = book.Stops().StopFilePath(e);
  ASSERT_TRUE(std::filesystem::exists(file));

  // The whole position is closed; neither its order nor its fill is heard of.
  TradeBridgeCommandLine("fault=lose event=21 count=10");
  TradeBridgeCommandLine("fault=lose event=22 count=10");
  SetQuote("SR309", 6850, 6849, 6851);
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  const bool isLong = e.direction == '2';
  ASSERT_EQ(TraderDll().OrderInsert("SR309", "", isLong ? 6840 : 6860, e.volume, isLong ? '1' : '0', '1', e.hedge, ref,
                                    sizeof ref, text, sizeof text),
            0);
  ASSERT_TRUE(Pump());
  TradeBridgeCommandLine("fault=");
  Handler().RefreshPositions(true);
  ASSERT_TRUE(Pump());
  ASSERT_TRUE(Quiet("")) << failure_;
  for (const auto& entry : book.Entries()) EXPECT_NE(std::string(entry.contract), "SR309");
  EXPECT_FALSE(std::filesystem::exists(file)) << "the stops of a closed position were kept";
}

}  // namespace
