// The K-line model over the test quote service: bars downloaded through the
// information client into real data agents, history requests by mode, the
// service's ex-rights weights and the adjustment rules on its bars, and the
// time axis merged with an overlay of another market (interleaved sessions).
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "../net/ServiceTables.h"
#include "KLineTestSupport.h"
#include "market/PackedDate.h"
#include "net/InfoDispatcher.h"
#include "net/InfoLogin.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/NetMessages.h"
#include "net/RequestQueue.h"
#include "net/TNormalClnt.h"
#include "platform/files/FileApi.h"
#include "quoteserver/QuoteServer.h"

using namespace kline_test;

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// 2026-12-14 (Monday) 10:00:30 market time (UTC+8).
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;
constexpr int kStocks = 0;  // 600000 at index 2, 600036 at index 3
constexpr int kMetals = 2;  // CU2309 at index 0
constexpr std::uint16_t kMain = 3;

// Breaks a construction cycle: client_ needs its dispatcher when it is built, but the real one,
// replies_, needs the service, which in turn needs client_. The fixture builds this stand-by first
// and sets target once the login is done.
class ForwardingDispatch : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) override {
    // With no target, a body is dropped and 0 returned; that holds during the login in SetUp and
    // again after TearDown clears the pointer.
    return target ? target->DispatchInfo(client, body, length) : 0;
  }
  InfoDispatcher* target = nullptr;
};

// The main window's part: finished bar downloads go to the agents.
class AgentFrame : public platform::Window {
 public:
  AgentFrame() { CreateHandle(platform::WindowParams{}); }
  ~AgentFrame() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // wParam is packed: the part above bit 16 must be 12, bits 8 to 15 hold the percentage and the
    // low byte the period code. For example 0xC6408 gives 12, 100 percent and code 8, which goes
    // to the day bars. lParam carries the handle that DispatchDownload receives.
    if (msg == UM_SERVER_DATA && (wParam >> 16) == 12) {
      const int type = static_cast<int>(wParam & 0xFF);
      const WPARAM percent = (wParam >> 8) & 0xFF;
      const auto handle = static_cast<std::uint32_t>(lParam);
      if (type == 1 || type == 4 || type == 7) {
        CDataAgent::DispatchDownload(handle, kDownloadMinuteBars, type == 1 ? 1 : type == 4 ? 5 : 60, percent);
      } else {
        CDataAgent::DispatchDownload(handle, kDownloadDayBars, 1, percent);
      }
    }
    // Runs for handled messages too, so the base class sees every message this window gets.
    return platform::Window::WndProc(msg, wParam, lParam);
  }
};

// The real request service, with a record of the bar requests that asked for more history.
class RecordingService : public InfoRequestService {
 public:
  using InfoRequestService::InfoRequestService;
  void RequestBars(int market, int index, int periodCode, int n, int moreHistory, std::uint32_t tag) override {
    // Recorded before forwarding, in call order, so the tests can compare the exact sequence.
    // Index 3 of market 0 gives 3, and index 0 of market 2 gives 2000; the keys stay distinct
    // while an index is below 1000.
    if (moreHistory) history.push_back(market * 1000 + index);
    InfoRequestService::RequestBars(market, index, periodCode, n, moreHistory, tag);
  }
  std::vector<int> history;  // market x 1000 + index
};

// Returns a copy, so a test can keep the raw bars while the agent or the chart is reloaded. If
// GetData leaves its outputs untouched, the null pointer and zero count give an empty vector.
std::vector<KLineBar> AgentBars(int agent) {
  const void* p = nullptr;
  int n = 0;
  CDataAgent::GetData(agent, &p, &n);
  const auto* b = static_cast<const KLineBar*>(p);
  return std::vector<KLineBar>(b, b + n);
}

// The members are declared in dependency order: service_ takes queue_ and client_, and replies_
// takes the window handle of frame_, queue_ and service_. Reordering them would hand unbuilt
// objects to the constructors, and would also change the reverse order of destruction.
class ServiceBars : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    // Hour 2 matches the 2 * 3600 in kMorningMs, so the program's clock and the service's
    // simulated clock stand at the same minute.
    Settings().currentTime = MakePackedTime(2026, 12, 14, 2, 0);
    ASSERT_TRUE(BuildTablesFromService(*server_, env_));
    // Written only after start(), because the ports are asked from the running service. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // login.
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\ndsAddr=127.0.0.1\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=2000\r\n";
    fixtures::WriteText(env_.user("SERVER.INI"), "[Server]\r\nUserName=demo\r\nPassword=demo\r\n");
    ASSERT_EQ(LoginInfoServer(client_, 0, false), kLoginOk) << client_.MessageText();
    SetInfoClient(&service_);
    dispatch_.target = &replies_;
    queue_.SetClient(&client_);
    ASSERT_TRUE(client_.ArmSelect());
    KLineSettingsRef() = KLineSettings{};
    DefineIndicators();
  }
  // The chart goes before the agents it draws its bars from. The global info client, the queue's
  // client and the dispatch target point at fixture members, so they are cleared here, before
  // those members are destroyed.
  void TearDown() override {
    chart_.reset();
    CDataAgent::ReleaseAll();
    IndexManager().Clear();
    SetInfoClient(nullptr);
    queue_.SetClient(nullptr);
    dispatch_.target = nullptr;
    // TearDown also runs when an assertion in SetUp fails, so the server may not exist yet.
    if (server_) server_->stop();
  }

  // Drives the whole exchange on the test's own thread: each round delivers pending messages,
  // sends queued requests and then tests the condition. The poll reads nothing; it only waits up
  // to 2 ms for the socket, which keeps the loop from spinning. After 10 seconds of real time the
  // condition gets one last try.
  bool Pump(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      env_.driver.ProcessPending();
      queue_.SendQueuedRequests();
      if (done()) return true;
      pollfd p{static_cast<int>(client_.m_hSocket), POLLIN, 0};
      poll(&p, 1, 2);
    }
    return done();
  }
  // The test for -1 must come first, since At would otherwise be asked for an agent that does not
  // exist. The queue must be empty as well, so that no request is still waiting to be sent when
  // the test goes on.
  bool Filled(int agent) { return agent != -1 && CDataAgent::At(agent)->count > 0 && queue_.Count() == 0; }

  // A chart of the stock in `period`, its bars downloaded and loaded.
  void OpenChart(int period) {
    KLineViewState v;
    v.instrument = STKPTR(kStocks, 0, kMain).Value();
    v.period = static_cast<std::uint8_t>(period);
    chart_ = std::make_unique<KLineModel>(v, Panes({"K", "VOL"}), window_.Handle(), &host_);
    chart_->ChartRect = RECT{0, 0, 800, 600};
    chart_->SubscribeChartData(0, true);
    ASSERT_TRUE(Pump([&] { return Filled(chart_->BarAgent); }));
    ASSERT_TRUE(chart_->LoadBars(true, true, kHistoryOverlaysLater));
  }
  void Overlay(STKPTR stock) {
    ASSERT_TRUE(chart_->AddOverlay(stock, true, false));
    // The new overlay is expected at the end of the list, so the walk to the last node finds the
    // agent to wait for.
    COverlappedStock* last = chart_->Overlays.get();
    while (last->Next) last = last->Next.get();
    ASSERT_TRUE(Pump([&] { return Filled(last->Agent); }));
  }
  std::string CacheFile(int market, const char* sub, const char* code, const char* suffix) {
    return platform::ResolvePath(TDataIO::Market(market)->CachePath(sub, code, suffix));
  }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  ForwardingDispatch dispatch_;
  TNormalClnt client_{0, dispatch_};
  RequestQueue queue_;
  RecordingService service_{queue_, &client_};
  AgentFrame frame_;
  InfoReplies replies_{frame_.Handle(), queue_, &service_};
  RecordingWindow window_;
  RecordingHost host_;
  std::unique_ptr<KLineModel> chart_;
};

TEST_F(ServiceBars, HistoryIsAskedForByMode) {
  OpenChart(8);
  EXPECT_EQ(host_.lineLoads, 1);
  const std::vector<KLineBar> agent = AgentBars(chart_->BarAgent);
  ASSERT_GT(agent.size(), 20u);
  ASSERT_EQ(chart_->BarCount, agent.size());
  EXPECT_EQ(std::memcmp(chart_->Bars, agent.data(), agent.size() * sizeof(KLineBar)), 0);
  Overlay(STKPTR(kStocks, 0, 2));

  // Drops what opening the chart and adding the overlay recorded, so only the calls below count.
  service_.history.clear();
  chart_->LoadBars(false, false, kHistoryNone);
  chart_->LoadBars(false, false, kHistoryOverlaysLater);  // both start on the same day
  EXPECT_TRUE(service_.history.empty());
  chart_->LoadBars(false, false, kHistoryMore);
  EXPECT_EQ(service_.history, (std::vector<int>{kStocks * 1000 + kMain, kStocks * 1000 + 2}));

  // The overlay's file loses its first days: its bars now start later than the chart's.
  const std::string file = CacheFile(kStocks, "DAY", "600000", ".DA1");
  std::vector<std::uint8_t> bytes = fixtures::ReadBytes(file);
  ASSERT_GT(bytes.size(), 5 * sizeof(KLineBar));
  // The file is treated as a bare array of bars with no header, so cutting five whole records from
  // the front keeps the rest aligned.
  bytes.erase(bytes.begin(), bytes.begin() + 5 * sizeof(KLineBar));
  fixtures::WriteBytes(file, bytes);
  SetInfoClient(nullptr);  // the reload reads the file only
  CDataAgent::Reload(chart_->Overlays->Agent);
  SetInfoClient(&service_);
  service_.history.clear();
  chart_->LoadBars(false, false, kHistoryOverlaysLater);
  EXPECT_EQ(service_.history, (std::vector<int>{kStocks * 1000 + 2}));
}

TEST_F(ServiceBars, TheServicesWeightsAdjustItsBars) {
  OpenChart(8);
  EXPECT_TRUE(chart_->LoadWeightFile());  // asks the service for the file
  const std::string file = CacheFile(kStocks, "weight", "600036", ".wgt");
  ASSERT_TRUE(Pump([&] { return std::filesystem::exists(file) && queue_.Count() == 0; }));
  ASSERT_TRUE(chart_->LoadWeightFile());
  ASSERT_EQ(chart_->Weights.size(), 2u);
  const WeightRecord bonus = chart_->Weights[0], cash = chart_->Weights[1];
  ASSERT_EQ(bonus.bonus, 20000u);
  ASSERT_EQ(cash.dividend, 150u);
  const std::vector<KLineBar> raw = AgentBars(chart_->BarAgent);
  // A bar on the event's own date counts as after it.
  auto after = [](const KLineBar& b, const WeightRecord& w) { return CompareDates(b.time, w.date) >= 0; };

  chart_->Adjust = ExRightsMode::kBackward;
  chart_->LoadBars(false, false, kHistoryNone);
  // Backward adjustment keeps the oldest prices and raises the later ones, cash first, then bonus,
  // truncating after each step. A raw 1000 after both becomes 1015, then 1319.5, cut to 1319; the
  // other order would give 1315.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    double c = raw[i].close;
    if (after(raw[i], cash)) c = std::trunc((10 * c + 150) * 0.1);
    if (after(raw[i], bonus)) c = std::trunc(13 * c * 0.1);
    ASSERT_EQ(chart_->Bars[i].close, static_cast<std::uint32_t>(c)) << i;
  }
  chart_->Adjust = ExRightsMode::kForward;
  chart_->LoadBars(false, false, kHistoryNone);
  // Forward adjustment keeps the newest prices and lowers the earlier ones, in the opposite order.
  // A raw 1300 before both becomes 1000 by the bonus and 985 by the cash.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    double c = raw[i].close;
    if (!after(raw[i], bonus)) c = std::trunc(10 * c / 13);
    if (!after(raw[i], cash)) c = std::trunc((10 * c - 150) / 10);
    ASSERT_EQ(chart_->Bars[i].close, static_cast<std::uint32_t>(c)) << i;
  }
}

TEST_F(ServiceBars, AdjustmentRulesOnTheServicesBars) {
  OpenChart(8);
  SetInfoClient(nullptr);  // the weights below are the test's own
  const std::vector<KLineBar> raw = AgentBars(chart_->BarAgent);
  ASSERT_GT(raw.size(), 30u);
  // The mask leaves only the date of the bar's time. Events at bars 20 and 25 leave bars before,
  // between and after them, and bar 30 lies beyond both.
  const std::uint32_t exDate = raw[20].time & kPackedDateMask, laterDate = raw[25].time & kPackedDateMask;
  auto weights = [&](std::vector<WeightRecord> events) {
    fixtures::WriteBytes(
        CacheFile(kStocks, "weight", "600036", ".wgt"),
        std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(events.data()),
                                  reinterpret_cast<const std::uint8_t*>(events.data() + events.size())));
    ASSERT_TRUE(chart_->LoadWeightFile());
    ASSERT_EQ(chart_->Weights.size(), events.size());
  };
  auto load = [&](ExRightsMode mode) {
    chart_->Adjust = mode;
    chart_->LoadBars(false, false, kHistoryNone);
  };
  auto close = [&](int i) { return static_cast<double>(raw[static_cast<std::size_t>(i)].close); };
  auto shown = [&](int i) { return chart_->Bars[i].close; };

  weights({WeightRecord{exDate, 10000}});  // one bonus share per 10
  load(ExRightsMode::kBackward);
  EXPECT_EQ(shown(19), close(19));
  EXPECT_EQ(shown(20), static_cast<std::uint32_t>(11 * close(20) * 0.1));  // 1000 -> 1100
  EXPECT_EQ(shown(30), static_cast<std::uint32_t>(11 * close(30) * 0.1));
  load(ExRightsMode::kForward);
  EXPECT_EQ(shown(19), static_cast<std::uint32_t>(10 * close(19) / 11));  // 1100 -> 1000
  EXPECT_EQ(shown(20), close(20));

  weights({WeightRecord{exDate, 0, 0, 0, 5}});  // a dividend of 5 per 10
  load(ExRightsMode::kForward);
  EXPECT_EQ(shown(0), close(0) - 1);  // 1000 -> 999.5 -> 999

  weights({WeightRecord{exDate, 10000}, WeightRecord{laterDate, 0, 0, 0, 50}});
  load(ExRightsMode::kBackward);
  // Bar 30 has both events behind it: 1000 becomes 1005 by the dividend, then 1105.5, cut to 1105.
  // The inner trunc matters, because each event works on an already whole price.
  EXPECT_EQ(shown(30), static_cast<std::uint32_t>(11 * std::trunc((10 * close(30) + 50) * 0.1) * 0.1));
  load(ExRightsMode::kForward);
  // Bar 0 lies before both events: 1100 becomes 1000, then 995.
  EXPECT_EQ(shown(0), static_cast<std::uint32_t>((10 * std::trunc(10 * close(0) / 11) - 50) / 10));

  load(ExRightsMode::kNone);  // weights present, bars exactly the agent's
  EXPECT_EQ(std::memcmp(chart_->Bars, raw.data(), raw.size() * sizeof(KLineBar)), 0);

  weights({WeightRecord{exDate, 0, 0, 0, 100000000}});  // a dividend beyond every price
  load(ExRightsMode::kForward);
  for (int i = 0; i < 20; ++i) {
    // The subtraction goes far below zero here, and prices are unsigned, so the result must stop
    // at 0 instead of wrapping to a huge number.
    ASSERT_EQ(chart_->Bars[i].close, 0u) << i;
    ASSERT_EQ(chart_->Bars[i].high, 0u) << i;
  }
  EXPECT_EQ(shown(20), close(20));
}

TEST_F(ServiceBars, OverlayTimesOfAnotherMarketMergeIntoTheAxis) {
  OpenChart(4);  // 5-minute bars of a stock
  const std::vector<KLineBar> main = AgentBars(chart_->BarAgent);
  Overlay(STKPTR(kMetals, 0, 0));  // a futures contract with its own sessions
  ASSERT_TRUE(chart_->LoadBars(false, false, kHistoryNone));
  const std::vector<KLineBar> over = AgentBars(chart_->Overlays->Agent);
  // The set sorts and removes duplicates, which makes it an independent model of the merge. Times
  // 10, 20 and 5, 10 would give 5, 10, 20: fewer than the four bars, more than the chart's two.
  std::set<std::uint32_t> all;
  for (const auto& b : main) all.insert(b.time);
  for (const auto& b : over) all.insert(b.time);
  const std::vector<std::uint32_t> axis(chart_->Axis.Data(), chart_->Axis.Data() + chart_->Axis.Count());
  EXPECT_EQ(axis, std::vector<std::uint32_t>(all.begin(), all.end()));
  EXPECT_LT(axis.size(), main.size() + over.size());  // shared times take one position
  EXPECT_GT(axis.size(), main.size());                // the futures' own session minutes fall between
  EXPECT_EQ(axis.back(), std::max(main.back().time, over.back().time));
}

}  // namespace
