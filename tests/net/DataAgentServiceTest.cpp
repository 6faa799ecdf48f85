// Data agents against the test quote service: from an empty cache the agents
// of one instrument fill through the information client, follow the pushed
// quotes for an hour of simulated time, and then serve the same data offline.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "../market/MarketTestEnv.h"
#include "ServiceTables.h"
#include "market/CDataAgent.h"
#include "market/LiveQuotes.h"
#include "market/PackedDate.h"
#include "net/InfoDispatcher.h"
#include "net/InfoLogin.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "net/NetMessages.h"
#include "net/RequestQueue.h"
#include "net/TNormalClnt.h"
#include "net/TRealDataClnt.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// 2026-12-14 (Monday) 10:00:30 market time (UTC+8).
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;
// Index of the market in the tables; its sessions matter because the simulated hour from 10:00 to
// 11:00 must fall inside the morning one.
constexpr int kMarket = 4;  // index futures: 09:30-11:30, 13:00-15:00

// The client needs a dispatcher when it is constructed, but the real one needs the queue, the
// service and the window, which come later. This link stands between them, and answers 0 until a
// test sets the target after login.
class ForwardingDispatch : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) override {
    return target ? target->DispatchInfo(client, body, length) : 0;
  }
  InfoDispatcher* target = nullptr;
};

// The main window's part: pushed quotes and finished downloads go to the agents.
class AgentFrame : public platform::Window {
 public:
  AgentFrame() { CreateHandle(platform::WindowParams{}); }
  // Destroyed here and not left to the base class: once the base destructor runs, virtual calls no
  // longer reach this WndProc.
  ~AgentFrame() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_REALTIME_EVENT && wParam == kRealEventQuote) {
      // lParam points to the sender's event, so it is copied before the agents run.
      const RealEvent e = *reinterpret_cast<const RealEvent*>(lParam);
      TMarketData* m = TDataIO::Market(e.instrument.market);
      // An unknown market or an index past the table is dropped and not counted.
      if (m && e.instrument.index < m->Count()) {
        CDataAgent::DispatchQuote(e.instrument.Value(), m->Quotes()[e.instrument.index], e.flags);
        ++quotes;
      }
    } else if (msg == UM_SERVER_DATA) {
      const auto handle = static_cast<std::uint32_t>(lParam);
      // The upper part of wParam names the kind of download and the low word carries the
      // percentage, so 10 << 16 | 100 reports a finished trend download.
      switch (wParam >> 16) {
        case 10:
          CDataAgent::DispatchDownload(handle, kDownloadTrend, 0, wParam & 0xFFFF);
          break;
        case 20:
          CDataAgent::DispatchDownload(handle, kDownloadTicks, 0, wParam & 0xFFFF);
          break;
        case 11:
          CDataAgent::DispatchDownload(handle, kDownloadRecentTicks, 0, wParam & 0xFFFF);
          break;
        case 12: {
          // Bar downloads split the low word again: bar type in the low byte, percentage in the
          // next. For example 0xC6404 is kind 12, 100 percent, type 4, and goes to the five-minute
          // agents.
          const int type = static_cast<int>(wParam & 0xFF);
          const WPARAM percent = (wParam >> 8) & 0xFF;
          if (type == 1 || type == 4 || type == 7) {
            CDataAgent::DispatchDownload(handle, kDownloadMinuteBars, type == 1 ? 1 : type == 4 ? 5 : 60, percent);
          } else {
            CDataAgent::DispatchDownload(handle, kDownloadDayBars, 1, percent);
          }
          break;
        }
        default:
          break;
      }
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  int quotes = 0;
};

// A copy of an agent's records that stays valid after the agent is released. Equality compares the
// count and the bytes.
struct Snapshot {
  int count;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Snapshot&) const = default;
};

// GetData() yields a pointer into the agent's data and a count of records, not bytes, so the
// length is the count times the agent's record size.
Snapshot Take(int agent) {
  const void* p = nullptr;
  int n = 0;
  CDataAgent::GetData(agent, &p, &n);
  const auto* b = static_cast<const std::uint8_t*>(p);
  return {n, std::vector<std::uint8_t>(b, b + static_cast<std::size_t>(n) * CDataAgent::At(agent)->recordSize)};
}

// Searches everything the window has received so far, so downloads may finish in any order before
// the test looks.
bool Heard(const RecordingWindow& w, int agent, WPARAM wParam) {
  for (const auto& m : w.messages)
    if (m.msg == UM_AGENT_DATA && m.lParam == agent && m.wParam == wParam) return true;
  return false;
}

class DataAgentService : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    o.pushIntervalMs = 20;
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    // 02:00 here is UTC, the same moment as 10:00 market time on the server.
    Settings().currentTime = MakePackedTime(2026, 12, 14, 2, 0);
    ASSERT_TRUE(BuildTablesFromService(*server_, env_));
    // Clock state and event ring are shared by the whole process and may hold what an earlier test
    // left.
    ServerClock() = ServerClockState{};
    RealEvents().Reset();
    // Written after start(), because the ports come from the running server. The temporary stream
    // closes at the end of the statement, so the file is complete before a login reads it.
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\ndsAddr=127.0.0.1\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=2000\r\n";
    fixtures::WriteText(env_.user("SERVER.INI"), "[Server]\r\nUserName=demo\r\nPassword=demo\r\n");
  }
  void TearDown() override {
    // The agents go first, while the client they may use still exists. Then the pointers to the
    // fixture's members are cleared before those members are destroyed, and the push connection
    // closes before its server stops.
    CDataAgent::ReleaseAll();
    SetInfoClient(nullptr);
    queue_.SetClient(nullptr);
    dispatch_.target = nullptr;
    realtime_.reset();
    if (server_) server_->stop();
  }

  // Runs both connections until done() holds (bounded).
  bool Pump(const std::function<bool()>& done) {
    // The limit is real time; the server's simulated clock has no part in it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      // Messages are handled before requests are sent, so a request queued by a handler leaves in
      // the same round.
      env_.driver.ProcessPending();
      queue_.SendQueuedRequests();
      if (done()) return true;
      // Waits at most 2 ms, and on the information socket alone. The push connection is not in the
      // poll, so a longer wait would delay its quotes.
      pollfd p{static_cast<int>(client_.m_hSocket), POLLIN, 0};
      poll(&p, 1, 2);
    }
    return done();
  }
  bool Idle() { return queue_.Count() == 0; }

  // The order matters: dispatch_, client_, queue_, service_, frame_ and replies_ refer to members
  // declared above them, and destruction runs the other way, with env_ last.
  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  ForwardingDispatch dispatch_;
  TNormalClnt client_{0, dispatch_};
  RequestQueue queue_;
  InfoRequestService service_{queue_, &client_};
  AgentFrame frame_;
  InfoReplies replies_{frame_.Handle(), queue_, &service_};
  std::unique_ptr<TRealDataClnt> realtime_;
};

TEST_F(DataAgentService, AgentsFillFollowAnHourOfQuotesAndServeTheSameOffline) {
  // Login runs while dispatch_ still has no target and the queue no client. Both are connected
  // before the socket begins to announce incoming data.
  ASSERT_EQ(LoginInfoServer(client_, 0, false), kLoginOk) << client_.MessageText();
  SetInfoClient(&service_);
  dispatch_.target = &replies_;
  queue_.SetClient(&client_);
  ASSERT_TRUE(client_.ArmSelect());

  TMarketData* m = TDataIO::Market(kMarket);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Info().type, kMarketFutures);
  const std::uint32_t h = STKPTR(kMarket, 0, 0).Value();
  // A reference into the live table, so q.last follows the pushed quotes through the whole test.
  const STKREAL& q = m->Quotes()[0];

  realtime_ = std::make_unique<TRealDataClnt>(frame_.Handle());
  const char user[16] = "demo";
  ASSERT_TRUE(realtime_->ConnectAndLogin(user));
  auto list = std::make_unique<EArray<STKMS>>(1);
  list->Add(STKMS{kMarket, 0});
  ASSERT_EQ(realtime_->SubscribeQuotes(list, 1, 1), 0);
  ASSERT_TRUE(Pump([&] { return q.last != 0; }));

  // From an empty cache: every agent starts empty and fills as its download lands.
  RecordingWindow view;
  const auto w = static_cast<std::intptr_t>(view.Handle());
  const int ticks = CDataAgent::Subscribe(h, kAgentTicks, 0, w, kSubscriberWindow);
  const int trend = CDataAgent::Subscribe(h, kAgentTrend, 0, w, kSubscriberWindow);
  const int bars = CDataAgent::Subscribe(h, kAgentMinuteBars, 5, w, kSubscriberWindow);
  ASSERT_TRUE(ticks >= 0 && trend >= 0 && bars >= 0);
  ASSERT_TRUE(Pump([&] { return Heard(view, ticks, 100) && Heard(view, trend, 100) && Heard(view, bars, 100); }));
  ASSERT_TRUE(Pump([&] { return Idle(); }));
  const int firstTicks = CDataAgent::At(ticks)->count;
  EXPECT_GT(firstTicks, 0);
  EXPECT_GT(CDataAgent::At(trend)->count, 1);
  EXPECT_GT(CDataAgent::At(bars)->historyCount, 0);

  // An hour of the market, minute by minute, each minute's quotes pushed.
  for (int minute = 1; minute <= 60; ++minute) {
    server_->clock().advance(60'000);
    // Counted from midnight: the run starts at 10:00, or 600, so minute 1 waits for 601. Waiting
    // for an empty queue as well keeps one minute's requests from piling onto the next.
    const int target = 600 + minute;
    ASSERT_TRUE(Pump([&] { return m->MinuteOfDay() >= target && Idle(); })) << minute;
    env_.driver.RunFor(60'000);  // the terminal's own clock keeps pace
  }
  ASSERT_TRUE(Pump([&] { return Idle(); }));
  // The newest minute record is the one of the last trade: the current minute,
  // or the one before when the minute's clock record came after its trades.
  const int cls = m->GetClass(0);
  const CDataAgent* t = CDataAgent::At(trend);
  const int slot = m->MinutesSinceOpen(m->MinuteOfDay(), cls) + 1;
  EXPECT_GE(t->count, slot);
  EXPECT_LE(t->count, slot + 1);
  EXPECT_GT(frame_.quotes, 60);
  const auto* minutes = static_cast<const TrendMinuteRecord*>(t->data);
  // The unary plus hands the macro a plain value instead of a reference to the record's field.
  EXPECT_EQ(+minutes[t->count - 1].price, +q.last);
  EXPECT_GT(CDataAgent::At(ticks)->count, firstTicks);
  EXPECT_EQ(+static_cast<const STKTICK*>(CDataAgent::At(ticks)->data)[CDataAgent::At(ticks)->count - 1].price, +q.last);
  const CDataAgent* b = CDataAgent::At(bars);
  const auto* k = static_cast<const KLineBar*>(b->data);
  // Records past historyCount did not come with the download but were built from pushed quotes;
  // the checks below look at the last of them.
  ASSERT_GT(b->count, b->historyCount);
  EXPECT_EQ(k[b->count - 1].close, +q.last);
  EXPECT_EQ(k[b->count - 1].time, mkt::MakePacked(2026, 12, 14, 11, 1));  // 11:00's minute alone so far
  // Strictly rising times also rule out a doubled bar where the history meets the live part.
  for (int i = 1; i < b->count; ++i) ASSERT_LT(k[i - 1].time, k[i].time) << i;

  // Reload online (the cache catches up with what came live), then offline.
  for (int a : {ticks, trend, bars}) CDataAgent::Reload(a);
  ASSERT_TRUE(Pump([&] { return Idle(); }));
  // An empty queue does not prove that nothing is left to do: a waiting message may queue a new
  // request. Twenty more rounds give that a chance to show before the data is copied.
  for (int i = 0; i < 20; ++i) env_.driver.ProcessPending(), queue_.SendQueuedRequests();
  ASSERT_TRUE(Idle());
  const Snapshot online[] = {Take(ticks), Take(trend), Take(bars)};
  EXPECT_GT(online[0].count, firstTicks);

  // The client is detached first, so neither the release nor the new subscriptions can send a
  // request. What the agents hold next has to come from the cache.
  SetInfoClient(nullptr);
  realtime_.reset();
  CDataAgent::ReleaseAll();
  RecordingWindow offline;
  const auto o = static_cast<std::intptr_t>(offline.Handle());
  const int agents[] = {CDataAgent::Subscribe(h, kAgentTicks, 0, o, kSubscriberWindow),
                        CDataAgent::Subscribe(h, kAgentTrend, 0, o, kSubscriberWindow),
                        CDataAgent::Subscribe(h, kAgentMinuteBars, 5, o, kSubscriberWindow)};
  // There is no Pump() before this, so the cached data must be present as soon as Subscribe()
  // returns.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Take(agents[i]), online[i]) << i;
}

// A thinly traded contract of the service leaves most minutes without a
// trade. Its past day lands in the multi-day trend file minute by minute as
// the service traded it: a quiet minute keeps the price before it and no
// volume, so the day's volumes add up to what it traded.
TEST_F(DataAgentService, APastDayOfAThinContractKeepsItsQuietMinutesEmpty) {
  ASSERT_EQ(LoginInfoServer(client_, 0, false), kLoginOk) << client_.MessageText();
  SetInfoClient(&service_);
  dispatch_.target = &replies_;
  queue_.SetClient(&client_);
  ASSERT_TRUE(client_.ArmSelect());
  constexpr int kZhengzhou = 3;
  TMarketData* m = TDataIO::Market(kZhengzhou);
  ASSERT_NE(m, nullptr);
  // Stays -1 when the code is not listed. The loop condition stops at the first match.
  int index = -1;
  for (int i = 0; i < m->Count() && index < 0; ++i)
    if (CodeOf(m->Names()[i]) == "PM2309") index = i;
  ASSERT_GE(index, 0) << "the service lists its thin contract";
  const std::uint32_t friday = mkt::MakePacked(2026, 12, 11);

  // What the service traded that day, minute by minute.
  const quoteserver::Instrument* listed = server_->market().find(kZhengzhou, "PM2309");
  ASSERT_NE(listed, nullptr);
  const quoteserver::Instrument& inst = server_->market().prepare(*listed);
  // A half-open range: first is the day's first tick and end is one past its last.
  const auto [first, end] = server_->market().dayTicks(inst, friday, inst.ticks.size());
  ASSERT_LT(first, end);
  // Tick volumes run up through the day, so the last one is the day's total.
  const float traded = inst.ticks[end - 1].volume;
  int quiet = 0;
  // A quiet minute is a tick with a new time and an unchanged running volume: 40 at one minute and
  // 40 at the next counts once. It starts at first + 1 because it looks back one tick.
  for (std::size_t i = first + 1; i < end; ++i)
    quiet += inst.ticks[i].time != inst.ticks[i - 1].time && inst.ticks[i].volume == inst.ticks[i - 1].volume;
  ASSERT_GT(quiet, 10) << "quiet minutes";

  service_.RequestTrendDay(kZhengzhou, index, friday, 1);
  std::vector<TrendDayRecord> recs;
  int count = 0;
  std::uint32_t extra = 0;
  // The reply is handled inside Pump(), so the file is read again in each round until the day is
  // there.
  ASSERT_TRUE(Pump([&] { return m->ReadTrendDay(index, friday, recs, &count, &extra) > 0; }));
  ASSERT_GT(count, quiet);
  float sum = 0;
  int empty = 0;
  for (int i = 0; i < count; ++i) {
    sum += recs[i].volume;
    ASSERT_GT(recs[i].price, 0u) << i;
    // The records hold the volume of their own minute, not the running total. The first one has no
    // earlier price to compare with.
    if (recs[i].volume == 0 && i > 0) {
      ++empty;
      EXPECT_EQ(recs[i].price, recs[i - 1].price) << i;
    }
  }
  // Exact equality of floats works as long as the volumes are whole numbers whose sum stays below
  // 2^24.
  EXPECT_EQ(sum, traded) << "no minute counts another's trades";
  EXPECT_GE(empty, quiet);
}

}  // namespace
