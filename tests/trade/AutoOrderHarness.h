// Test support for the automatic orders: stand-ins for the market's quotes,
// the task page and the trading panel, a main window that hands the trade
// event handler's hooks to a TradeAutomation, and a session fixture that logs
// in at the stand-in broker library so that orders are really placed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TradeEventSink.h"
#include "TradeSessionHarness.h"
#include "platform/TempFolder.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "trade/LoggerDll.h"
#include "trade/TradeAutomation.h"
#include "trade/TradeContracts.h"
#include "trade/TraderDll.h"

// Live quotes by instrument handle, in contract prices (divisor 1000).
class StubQuotes : public AutoOrderQuotes {
 public:
  // One divisor serves every instrument: Raw() scales by it and PriceDivisor() reports it, so the
  // two must stay equal or the code under test would read the stub's prices at the wrong scale.
  static constexpr std::uint32_t kDivisor = 1000;
  // Adding 0.5 before the cast rounds to the nearest thousandth, as the cast alone truncates.
  // 3502.2 becomes 3502200 even if the product lands a hair below it. The result is unsigned, so
  // prices must not be negative.
  static std::uint32_t Raw(double price) { return static_cast<std::uint32_t>(price * kDivisor + 0.5); }

  // Writes the last price and the first bid and ask level only; limits stored earlier by
  // SetLimits() stay, so the two can be called in either order. A bid or ask of 0 stands for a
  // side without a quote.
  void Set(std::uint32_t item, double last, double bid, double ask) {
    STKREAL& q = quotes[item];
    q.last = Raw(last);
    q.bids[0].price = Raw(bid);
    q.asks[0].price = Raw(ask);
  }
  void SetLimits(std::uint32_t item, double up, double down) {
    quotes[item].limitUp = Raw(up);
    quotes[item].limitDown = Raw(down);
  }
  // The five quotes before the current one, newest first, all kinds alike.
  void SetHistory(std::uint32_t item, std::vector<double> last, std::vector<double> bid, std::vector<double> ask) {
    STKSNAP& s = snaps[item];
    // All five slots are written, with 0 where a list is short, so nothing of an earlier history
    // survives. A list of {3501} gives 3501000 followed by four zeros.
    for (std::size_t i = 0; i < 5; ++i) {
      s.lastPrices[i] = i < last.size() ? Raw(last[i]) : 0;
      s.bid1Prices[i] = i < bid.size() ? Raw(bid[i]) : 0;
      s.ask1Prices[i] = i < ask.size() ? Raw(ask[i]) : 0;
    }
  }
  // Null means that nothing was set for the handle. Otherwise the pointer goes into the map, where
  // adding other instruments does not move it and a later Set() shows through it.
  const STKREAL* Quote(std::uint32_t item) const override {
    const auto it = quotes.find(item);
    return it == quotes.end() ? nullptr : &it->second;
  }
  const STKSNAP* RecentQuotes(std::uint32_t item) const override {
    const auto it = snaps.find(item);
    return it == snaps.end() ? nullptr : &it->second;
  }
  std::uint32_t PriceDivisor(std::uint32_t) const override { return kDivisor; }
  int PriceDecimals(std::uint32_t) const override { return decimals; }

  std::map<std::uint32_t, STKREAL> quotes;
  std::map<std::uint32_t, STKSNAP> snaps;
  int decimals = 1;
};

class RecordingTaskPage : public OrderTaskPage {
 public:
  // Clears the visible lines but keeps allLines, so Saw() still finds a message after the page was
  // emptied.
  void ClearLines() override { lines.clear(); }
  void AddLine(const std::string& utf8) override {
    lines.push_back(utf8);
    allLines.push_back(utf8);
  }
  void SetButtonCaption(const std::string& utf8) override { caption = utf8; }
  bool TradingLocked() const override { return locked; }
  int CurrentPage() const override { return page; }
  // Each request is recorded, also one for the page already shown; shown.front() is therefore the
  // first page asked for since the list was last cleared.
  void ShowPage(int p) override {
    page = p;
    shown.push_back(p);
  }
  // Whether any line since the start ends with this text (lines carry a time prefix).
  bool Saw(const std::string& utf8) const {
    // A plain substring search: the text counts wherever it stands in the line.
    for (const auto& l : allLines)
      if (l.find(utf8) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> lines;
  std::vector<std::string> allLines;
  std::string caption;
  int page = tradepage::kPositionsPage;
  std::vector<int> shown;
  bool locked = false;
};

class RecordingPanel : public AutoOrderPanel {
 public:
  void OrdersChanged() override { ++ordersChanged; }
  void ConditionOrdersChanged() override { ++conditionPageRefreshes; }
  void TradeMarksChanged() override { ++tradeMarks; }
  // The two queries answer from plain fields, so a test switches a position stop or the condition
  // right on and off between calls.
  bool AnyPositionStop() const override { return positionStop; }
  bool ConditionRight() const override { return right; }

  int ordersChanged = 0;
  int conditionPageRefreshes = 0;
  int tradeMarks = 0;
  bool positionStop = false;
  bool right = true;
};

// The main window's part: the handler's hooks go to the automation.
class AutomationFrame : public RecordingFrame {
 public:
  void LoadOpeningOrders() override {
    if (automation) automation->LoadOpeningOrders();
  }
  void LoadConditionOrders(const std::string& day) override {
    if (automation) automation->LoadConditionOrders(day);
  }
  // Without an automation the hooks that return a value answer false and the others do nothing.
  bool HasAutoOrders() const override { return automation && automation->HasAutoOrders(); }
  void SendOpeningOrders(const std::string& exchange) override {
    if (automation) automation->SendOpeningOrders(exchange);
  }
  void FireOpenConditionOrders(const std::string& exchange) override {
    if (automation) automation->FireOpenConditionOrders(exchange);
  }
  bool OnTaskCancelError(const char* record) override { return automation && automation->OnTaskCancelError(record); }
  bool OnOrderRefused(const std::string& ref, const std::string& text) override {
    return automation && automation->OnOrderRefused(ref, text);
  }
  void OnTaskOrderStatus(const CKaloOrderField* entry) override {
    if (automation) automation->OnTaskOrderStatus(entry);
  }
  // A refreshed order list is the moment at which the queued tasks are compared with the orders.
  void OrderListRefreshed() override {
    if (automation) automation->Tasks().SettleFromOrders();
  }
  // Not owned. It stays null until the fixture's SetUp() sets it, because the frame is constructed
  // before the automation.
  TradeAutomation* automation = nullptr;
};

// A session logged in at the stand-in broker library with the automation wired.
class AutoOrderSession : public ::testing::Test {
 protected:
  // The order matters: script lines and folders first, then the links between frame, handler and
  // automation, and the libraries last, so that the script variable is set and the message owner
  // known when they are loaded.
  void SetUp() override {
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    Script(std::string("quotes=") + (data ? data : ".") + "/quotes.txt");
    Script("trading_date=20230901");
    Script("login_flags=11");  // no notice pages to confirm
    std::filesystem::create_directories(paths_.cfgFolder);
    std::filesystem::create_directories(paths_.programFolder);
    std::filesystem::create_directories(paths_.dataPrefix + "80001");
    // The handler is constructed with a reference to the frame, so the way back can only be set
    // here, once both exist.
    frame_.handler = &handler_;
    frame_.automation = &automation_;
    SetTradeMessageOwner(frame_.Window());
    ASSERT_EQ(LoadLoggerDll(), 1);
    ASSERT_EQ(LoadTraderDll(), 1);
  }
  void TearDown() override {
    // The log is closed while the session is still whole, and the script variable is removed at
    // the end so that the next test does not inherit this one's path.
    handler_.Log().CloseTradeLog();
    UnloadTraderDll();
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }
  void Script(const std::string& line) {
    // The temporary stream is closed at the end of the statement, so the line is on disk before
    // the variable points to the file. Appending lets several calls build up one script.
    std::ofstream(script_, std::ios::app) << line << "\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
  }
  static void Command(const std::string& line) { TradeEventSink::Command(line.c_str()); }
  // Lets the library answer and the handler react until both are quiet.
  void Pump() {
    // Handling a message can give the library new work, so each round waits for the library first
    // and then processes what arrived. A round that processed nothing ends the wait; the limit
    // turns an endless exchange into a failure.
    for (int i = 0; i < 1000; ++i) {
      TradeEventSink::waitIdle()();
      if (platform::ProcessPending() == 0) return;
    }
    FAIL() << "the session never came to rest";
  }
  void Login() {
    handler_.Login(1, "80001", "111111", "");
    Pump();
    // The check page appears only in some logins; confirming it sets off more traffic, hence the
    // second Pump().
    if (Model().page == tradepage::kCheckList) {
      handler_.CheckListConfirmed();
      Pump();
    }
    // A failed assertion leaves this helper only, not the test that called it.
    ASSERT_TRUE(Model().automationActive)
        << "page " << Model().page << " status " << view_.status() << " boxes " << driver_.Dialogs().Boxes().size();
  }
  // A second of the main timer: the clock moves, the time-outs are checked.
  void Second() {
    driver_.RunFor(1000);
    automation_.PeriodicWork();
    Pump();
  }
  TradeSessionModel& Model() { return handler_.Model(); }
  std::uint32_t Item(const char* code) {
    const CContractInfo* c = FindContractInfo(Model().contracts, code);
    EXPECT_NE(c, nullptr) << code;
    return c != nullptr ? c->Item : 0;
  }
  // Sets the terminal's quote and the library's matching price together.
  void Quote(const char* code, double last, double bid, double ask) {
    quotes_.Set(Item(code), last, bid, ask);
    char line[128];
    // Three decimals match the divisor of 1000, so the library gets the price at the same
    // precision as the terminal.
    std::snprintf(line, sizeof line, "quote %s %.3f %.3f %.3f", code, last, bid, ask);
    Command(line);
  }
  std::string AccountFile(const char* name) { return paths_.dataPrefix + "80001/" + name; }
  // The trade log's lines as "code|text" in UTF-8.
  std::vector<std::string> LogLines() {
    std::ifstream in(TradeLogPath(paths_.dataPrefix, "80001", 20230901));
    std::vector<std::string> lines;
    // Everything up to the first bar is cut off. In a line without a bar, find() gives npos, which
    // wraps to 0 with the added 1, so the whole line is kept.
    for (std::string line; std::getline(in, line);)
      lines.push_back(platform::GbkToUtf8(line.substr(line.find('|') + 1)));
    return lines;
  }
  bool Logged(const std::string& utf8) {
    for (const auto& l : LogLines())
      if (l == utf8) return true;
    return false;
  }
  int BoxesWith(const std::string& part) {
    int n = 0;
    for (const auto& b : driver_.Dialogs().Boxes()) n += b.text.find(part) != std::string::npos;
    return n;
  }
  const CKaloOrderField* Order(const char* ref) {
    const std::string wanted = ref;
    for (const auto& o : Model().orders) {
      // The field may fill its array without a terminator, so the length is bounded. Leading
      // blanks are dropped, so "   12" matches "12". The returned pointer goes into the model's
      // list and holds only until that list changes.
      std::string r(o.OrderRef, strnlen(o.OrderRef, sizeof o.OrderRef));
      r.erase(0, r.find_first_not_of(' '));
      if (r == wanted) return &o;
    }
    return nullptr;
  }

  // The declaration order is the construction order: the paths need the folder, the handler needs
  // frame, view and paths, and the automation takes parts of nearly all of them, so it comes last
  // and is destroyed first.
  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::string script_ = folder_.path("bridge.ini");
  TradeSessionPaths paths_{folder_.path("data") + "/", folder_.path("cfg") + "/", folder_.path("prog") + "/",
                           "../svcclient/svcclient", "../svcclient/"};
  RecordingView view_;
  AutomationFrame frame_;
  TradeEventHandler handler_{frame_, view_, paths_};
  StubQuotes quotes_;
  RecordingTaskPage page_;
  RecordingPanel panel_;
  TradeAutomation automation_{handler_.Model(), handler_.Log(), quotes_, page_, panel_, paths_.dataPrefix};
};

// The automatic orders without a session: a contract table laid by hand, the
// broker library's order entry replaced by a recorder, and the fake clock.
class AutoOrderBook : public ::testing::Test {
 public:
  struct Sent {
    std::string contract, exchange;
    double price;
    int volume;
    char direction, offset;
  };
  // Static, because the recorders are plain functions in the library's table and have no fixture
  // object to reach. The data outlives a test, so SetUp() clears it.
  static inline std::vector<Sent> sent;
  // Refusal text by contract (UTF-8); contracts not listed are accepted.
  static inline std::map<std::string, std::string> refusals;
  // Not reset in SetUp(), so references keep rising from one test to the next.
  static inline int nextRef = 100;
  static inline int cancels = 0;

  static std::int32_t RecordInsert(const char* contract, const char* exchange, double price, std::int32_t volume,
                                   char direction, char offset, char, char* ref, std::int32_t refSize, char* text,
                                   std::int32_t textSize) {
    // Recorded before the refusal is looked up, so refused orders count in the list as well.
    sent.push_back({contract, exchange, price, volume, direction, offset});
    const auto it = refusals.find(contract);
    if (it != refusals.end()) {
      // The refusal text is handed over in GBK and cut to the caller's buffer; the result 3 tells
      // the caller that no reference was written.
      std::snprintf(text, static_cast<std::size_t>(textSize), "%s", platform::GBK(it->second).c_str());
      return 3;
    }
    std::snprintf(ref, static_cast<std::size_t>(refSize), "%d", nextRef++);
    return 0;
  }
  static std::int32_t RecordCancel(const CKaloOrderField*, const char*) {
    ++cancels;
    return 0;
  }

 protected:
  void SetUp() override {
    sent.clear();
    refusals.clear();
    cancels = 0;
    auto& t = TraderDll();
    // The whole table is emptied first, which leaves order insert and cancel as its only entries.
    t = {};
    t.OrderInsert = RecordInsert;
    t.OrderAction = RecordCancel;
    std::filesystem::create_directories(prefix_ + "80001");
    model_.investorId = "80001";
    model_.tradingDay = "20230901";
    model_.automationActive = true;
    AddContract("cu2309", "SHFE", 10, 1);
    AddContract("rb2310", "SHFE", 1, 2);
    AddContract("SR309", "CZCE", 1, 3);
    AddContract("IF2309", "CFFEX", 0.2, 4);
  }
  void TearDown() override { TraderDll() = {}; }
  void AddContract(const char* code, const char* exchange, double tick, std::uint16_t index) {
    CContractInfo c{};
    std::strncpy(c.InstrumentID, code, sizeof c.InstrumentID - 1);
    std::strncpy(c.ExchangeID, exchange, sizeof c.ExchangeID - 1);
    c.PriceTick = tick;
    c.VolumeMultiple = 10;
    // The index goes into the upper 16 bits, so index 4 gives 262144. The cast comes first so that
    // the shift is done in unsigned 32 bits.
    c.Item = static_cast<std::uint32_t>(index) << 16;
    model_.contracts.push_back(c);
  }
  // The code must be one of the contracts added in SetUp(), as the lookup's result is dereferenced
  // unchecked.
  std::uint32_t Item(const char* code) { return FindContractInfo(model_.contracts, code)->Item; }
  std::string AccountFile(const char* name) { return prefix_ + "80001/" + name; }
  int BoxesWith(const std::string& part) {
    int n = 0;
    for (const auto& b : driver_.Dialogs().Boxes()) n += b.text.find(part) != std::string::npos;
    return n;
  }
  // Local market time (UTC+8) on the trading day.
  void SetLocalTime(int hour, int minute, int second) {
    SYSTEMTIME st{};
    st.wYear = 2023;
    st.wMonth = 9;
    st.wDay = 1;
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    // The clock runs in UTC: 14:59:30 market time is set as 06:59:30, and 0:00:20 falls on the day
    // before in UTC.
    driver_.Clock().setUtcMs(platform::UtcMsFromSystemTime(st, platform::kMarketUtcOffsetHours));
  }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::string prefix_ = folder_.path("data") + "/";
  TradeSessionModel model_;
  TradeEventLog log_;
  StubQuotes quotes_;
  RecordingTaskPage page_;
  RecordingPanel panel_;
  TradeAutomation automation_{model_, log_, quotes_, page_, panel_, prefix_};
};
