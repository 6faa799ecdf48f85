// Data agents: shared subscriptions, the loaders on gapped cache files, live
// quotes, bars of file history and today's minutes, downloads and requests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "MarketTestEnv.h"
#include "core/MemAlloc.h"
#include "market/CDataAgent.h"
#include "market/ProfileAccess.h"
#include "platform/files/FileApi.h"

using fixtures::Packed;

namespace {

std::int64_t UtcMs(int y, int mo, int d, int h, int mi) {
  // The third member of SYSTEMTIME is the day of the week, left at 0; the day of the month comes
  // after it.
  SYSTEMTIME st{static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                static_cast<WORD>(h), static_cast<WORD>(mi), 0, 0};
  return platform::UtcMsFromSystemTime(st, 0);
}

// A futures market trading 09:30-11:30 and 13:00-15:00 (market time UTC+8),
// tick window 09:00-15:15; three instruments, the last counting volume in tens.
class DataAgents : public ::testing::Test {
 protected:
  void SetUp() override {
    // currentTime is UTC, eight hours behind the market, while the At() helper below takes market
    // time.
    Settings().currentTime = Packed(2013, 8, 9, 2, 0);  // Friday 10:00 market time
    fixtures::MarketDesc fut;
    fut.type = 2;
    fut.folder = "fut";
    fut.ext = "ft";
    ASSERT_TRUE(env.Build(
        {fut}, {{{0, 0, "CU", "C", 100, 1, 0, 0}, {0, 0, "AL", "A", 1, 1, 0, 1}, {0, 0, "ZN", "Z", 1, 10, 0, 2}}}));
    // Requests go to a recorder, so a test can check what would have been asked of the server.
    // Subscribing asks too, which is why several tests clear the calls first.
    SetInfoClient(&env.requests);
  }
  // Agents live in a static array shared by all tests. Releasing them here keeps one test's
  // subscriptions out of the next, and it happens while env still exists.
  void TearDown() override { CDataAgent::ReleaseAll(); }

  static std::uint32_t H(int i) { return STKPTR(0, 0, static_cast<std::uint16_t>(i)).Value(); }
  static TMarketData* M() { return TDataIO::Market(0); }
  // A reference into the market's quote table, so that a test can set the values the loaders and
  // the day bars read.
  static STKREAL& Q(int i) { return M()->Quotes()[i]; }
  // Moves the market clock (market time) and the minute indexes with it.
  static void At(int hour, int minute) {
    M()->SetMarketTime(Packed(2013, 8, 9, hour, minute));
    M()->RefreshMinuteIndexes();
  }
  // Cache files of today carry today's write time, else they are stale.
  std::string Today(const std::string& rel) {
    const std::string path = env.data("fut", rel);
    // 01:30 UTC is 09:30 market time on the same date.
    EXPECT_TRUE(platform::SetFileLastWriteUtcMs(path, UtcMs(2013, 8, 9, 1, 30)));
    return path;
  }
  // Tick agents read the .tik file and recent-tick agents the .nnt file. Volumes in both are
  // cumulative; the loader turns them into volumes per tick.
  void WriteTicks(const std::string& code, const std::vector<fixtures::TickDesc>& ticks, const char* ext = ".tik") {
    fixtures::WriteTicks(env.data("fut", "tick/" + code + ext), ticks);
    Today("tick/" + code + ext);
  }
  // Trend records 0..n-1: price 1000 + k, cumulative volume 10 k, amount 500 + k.
  void WriteTrend(const std::string& code, int n, std::vector<std::uint32_t> header = {0, 0, 0, 0}) {
    // The header's first two words are the bits of the outer and inner volume as floats and the
    // third is the open. All zero means that the file gives none of them.
    std::vector<fixtures::MinuteDesc> minutes;
    for (int k = 0; k < n; ++k) {
      const std::uint32_t p = 1000 + k;
      minutes.push_back({p, 10.0f * k, 500.0f + k, 10.0 * k * p, p, p, p});
    }
    fixtures::WriteTickDetail(env.data("fut", "tick/" + code + ".tr3"), header, minutes);
    Today("tick/" + code + ".tr3");
  }
  // Returns a copy, so the records stay valid when a later quote or reload moves the agent's
  // buffer. An agent without data gives an empty vector.
  template <class T>
  static std::vector<T> Records(int agent) {
    const void* p = nullptr;
    int n = 0;
    CDataAgent::GetData(agent, &p, &n);
    const T* r = static_cast<const T*>(p);
    return std::vector<T>(r, r + n);
  }
  // Goes from the chart's period to agent kind and cycle, as a chart would, and subscribes w as a
  // window. Small numbers stand in for a window handle where a test does not look at messages.
  static int BarAgent(std::uint32_t handle, int period, int n, HWND w) {
    int kind = 0;
    std::uint32_t cycle = 0;
    CycleToAgentKind(period, n, &kind, &cycle);
    return CDataAgent::Subscribe(handle, kind, cycle, static_cast<std::intptr_t>(w), kSubscriberWindow);
  }
  std::vector<RecordingRequests::Call> Requests(const std::string& kind) {
    std::vector<RecordingRequests::Call> out;
    for (const auto& c : env.requests.calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }

  MarketTestEnv env;
};

// A window that runs a test's code when agent data arrives.
class HookWindow : public RecordingWindow {
 public:
  // The message is recorded before the hook runs, so a hook that closes its own view does not lose
  // the message that triggered it.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    LRESULT r = RecordingWindow::WndProc(msg, wParam, lParam);
    if (msg == UM_AGENT_DATA && onData) onData(wParam, lParam);
    return r;
  }
  std::function<void(WPARAM, LPARAM)> onData;
};

}  // namespace

// ---- subscriptions

TEST_F(DataAgents, ViewsOfOneBarPeriodShareTheBarAndTrendAgentsUntilBothClose) {
  const int a = BarAgent(H(0), 4, 0, 11);
  const int b = BarAgent(H(0), 4, 0, 12);
  ASSERT_GE(a, 0);
  EXPECT_EQ(a, b);
  const CDataAgent* bars = CDataAgent::At(a);
  EXPECT_EQ(bars->kind, kAgentMinuteBars);
  // Period 4 is the 5-minute chart, and the agent's cycle holds the minutes.
  EXPECT_EQ(bars->cycle, 5u);
  EXPECT_EQ(bars->windowCount, 2);
  // Minute bars need today's trend as well as the file, so the bar agent holds a trend agent of
  // its own. It counts there as one dependent however many windows the bar agent has.
  const int trend = bars->baseAgent;
  ASSERT_GE(trend, 0);
  EXPECT_EQ(CDataAgent::At(trend)->kind, kAgentTrend);
  EXPECT_EQ(CDataAgent::At(trend)->dependentCount, 1);
  // A trend view of the same instrument joins the trend agent the bars use.
  EXPECT_EQ(CDataAgent::Subscribe(H(0), kAgentTrend, 0, 13, kSubscriberWindow), trend);
  CDataAgent::Unsubscribe(trend, 13, kSubscriberWindow);

  CDataAgent::Unsubscribe(a, 99, kSubscriberWindow);  // not subscribed: nothing changes
  EXPECT_EQ(CDataAgent::At(a)->windowCount, 2);
  // One window is left, so both agents stay. Only when window 12 goes is the bar agent released,
  // and it then lets go of the trend agent, which has neither windows nor dependents any more.
  CDataAgent::Unsubscribe(a, 11, kSubscriberWindow);
  EXPECT_TRUE(CDataAgent::At(trend)->IsActive());
  CDataAgent::Unsubscribe(a, 12, kSubscriberWindow);
  EXPECT_FALSE(CDataAgent::At(a)->IsActive());
  EXPECT_FALSE(CDataAgent::At(trend)->IsActive());
  EXPECT_EQ(CDataAgent::At(a)->data, nullptr);
  EXPECT_EQ(CDataAgent::At(a)->baseAgent, -1);
  // Released slots are used again before the array grows.
  const int count = CDataAgent::Agents().GetCount();
  BarAgent(H(1), 8, 0, 14);
  EXPECT_EQ(CDataAgent::Agents().GetCount(), count);
}

TEST_F(DataAgents, TheSixtyFifthWindowGetsASecondAgentWithTheSameData) {
  WriteTrend("CU", 32);
  std::vector<int> agents;
  // One agent holds 64 windows. Windows 1 to 64 share the first, and number 65 has to get another
  // for the same instrument and kind.
  for (int w = 1; w <= 65; ++w) agents.push_back(CDataAgent::Subscribe(H(0), kAgentTrend, 0, w, kSubscriberWindow));
  for (int w = 1; w < 64; ++w) EXPECT_EQ(agents[w], agents[0]);
  ASSERT_GE(agents[64], 0);
  EXPECT_NE(agents[64], agents[0]);
  const auto first = Records<TrendMinuteRecord>(agents[0]);
  const auto second = Records<TrendMinuteRecord>(agents[64]);
  ASSERT_EQ(first.size(), 32u);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(TrendMinuteRecord)), 0);
  // Each agent has its own sequence, the tag on its download requests, so the two can be told
  // apart although their data is the same.
  EXPECT_NE(CDataAgent::At(agents[0])->sequence, CDataAgent::At(agents[64])->sequence);
}

TEST_F(DataAgents, SubscribingQueuesADownloadTaggedWithTheAgentsSequence) {
  // The last number of each request is the agent's sequence. Before it comes the amount wanted:
  // recent ticks ask for 50, ticks and trend pass 0.
  const int ticks = CDataAgent::Subscribe(H(0), kAgentTicks, 0, 1, kSubscriberWindow);
  const int recent = CDataAgent::Subscribe(H(0), kAgentRecentTicks, 0, 1, kSubscriberWindow);
  const int trend = CDataAgent::Subscribe(H(1), kAgentTrend, 0, 1, kSubscriberWindow);
  EXPECT_EQ(Requests("ticks"),
            (std::vector<RecordingRequests::Call>{{"ticks", 0, 0, 0, CDataAgent::At(ticks)->sequence}}));
  EXPECT_EQ(Requests("recent"),
            (std::vector<RecordingRequests::Call>{{"recent", 0, 0, 50, CDataAgent::At(recent)->sequence}}));
  EXPECT_EQ(Requests("detail"),
            (std::vector<RecordingRequests::Call>{{"detail", 0, 1, 0, CDataAgent::At(trend)->sequence}}));
  // A missing cache file gives an empty agent.
  EXPECT_EQ(CDataAgent::At(ticks)->count, 0);
  // The request on subscribing carries the chart period and the cycle, 2 * 1000 + 3.
  // RequestHistory uses another code for the same chart, 1003, built on the server's 1-minute
  // cycle.
  const int bars = BarAgent(H(2), 2, 0, 1);
  EXPECT_EQ(Requests("bars"),
            (std::vector<RecordingRequests::Call>{{"bars", 0, 2, 2003, CDataAgent::At(bars)->sequence}}));
}

TEST_F(DataAgents, RecentTicksShowTheNewestFifty) {
  std::vector<fixtures::TickDesc> ticks;
  // Tick i has price 1000 + i and cumulative volume i + 1. The newest fifty are therefore ticks 30
  // to 79, with prices 1030 to 1079.
  for (int i = 0; i < 80; ++i) ticks.push_back({Packed(2013, 8, 9, 9, 31), 1000u + i, 1.0f * (i + 1), 0, 2});
  WriteTicks("CU", ticks, ".nnt");
  const int a = CDataAgent::Subscribe(H(0), kAgentRecentTicks, 0, 1, kSubscriberWindow);
  const auto shown = Records<STKTICK>(a);
  ASSERT_EQ(shown.size(), 50u);
  EXPECT_EQ(shown.front().price, 1030u);
  EXPECT_EQ(shown.back().price, 1079u);
  EXPECT_EQ(shown.back().volume, 1.0f);  // per tick
  // GetData hands out only the last fifty, while count still covers all eighty loaded ticks.
  EXPECT_EQ(CDataAgent::At(a)->count, 80);
}

// ---- loaders

TEST_F(DataAgents, TickLoaderFillsPricesKeepsVolumesRisingAndSplitsTheVolume) {
  struct Case {
    std::uint32_t prevClose;
    std::uint32_t firstPrice;
  } cases[] = {{990, 990},
               {0, 0}};  // without a previous close the first tick stays without a price (never the divisor)
  for (const Case& c : cases) {
    Q(0) = STKREAL{};
    Q(0).prevClose = c.prevClose;
    Q(0).high = 1005;
    Q(0).low = 0;
    // The columns are time, price, cumulative volume, amount and direction, with 0 for outer, 1
    // for inner and 2 for neutral. A price of 0 takes the price of the tick before, so tick 4 gets
    // 1010.
    WriteTicks("CU", {{1, 0, 5, 0, 0},
                      {2, 0, 7, 0, 1},
                      {3, 1010, 6, 0, 2},  // a cumulative volume that fell back
                      {4, 0, 12, 0, 0},
                      {5, 995, 20, 0, 1}});
    const int a = CDataAgent::Subscribe(H(0), kAgentTicks, 0, 1, kSubscriberWindow);
    const auto t = Records<STKTICK>(a);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].price, c.firstPrice);
    EXPECT_EQ(t[1].price, c.firstPrice);
    EXPECT_EQ(t[3].price, 1010u);
    // The cumulative volumes 5, 7, 6, 12, 20 are first kept from falling, which makes the third
    // one 7, and then differenced: 5, 2, 0, 5, 8.
    const float volumes[] = {5, 2, 0, 5, 8};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i].volume, volumes[i]) << i;
    const CDataAgent* agent = CDataAgent::At(a);
    EXPECT_EQ(agent->totals[0], 5.0f + 5.0f);  // outer plus half the neutral 0
    EXPECT_EQ(agent->totals[1], 2.0f + 8.0f);
    // The tick at 1010 lies above the quote's high of 1005 and raises it. The unary plus passes
    // the field to the macro by value.
    EXPECT_EQ(+Q(0).high, 1010u);  // widened; a zero low stays zero
    EXPECT_EQ(+Q(0).low, 0u);
    // Without this the second case would join the agent that is already loaded and see the first
    // case's ticks.
    CDataAgent::Unsubscribe(a, 1, kSubscriberWindow);
  }
}

TEST_F(DataAgents, TrendLoaderCarriesMissingMinutesForwardUpToTheCurrentMinute) {
  At(9, 35);  // slot 6: five trading minutes done, the sixth running
  Q(0) = STKREAL{};
  Q(0).volume = 100;
  // The columns are price, cumulative volume, amount, sum of price times volume, open, high and
  // low. The NaN and the volume that falls from 10 to 5 stand for values that must not reach the
  // chart.
  std::vector<fixtures::MinuteDesc> minutes = {
      {0, 0, 0, 0, 0, 0, 0},                    // before the open: takes the header's open
      {1001, 10, 500, 10010, 1000, 1002, 999},  //
      {0, 0, 0, 0, 0, 0, 0},                    // no trade: the minute before
      {1003, 5, 502, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
      {1004, 40, 503, 40000, 1004, 1004, 1004},
      {1005, 50, 504, 50000, 1005, 1005, 1005},
      {1006, 60, 505, 60000, 1006, 1006, 1006},
      {1007, 70, 506, 70000, 1007, 1007, 1007},  // beyond the current minute
  };
  float outer = 123, inner = 45;
  std::uint32_t ow, iw;
  // The header holds words, so the floats are copied bit for bit; a conversion would store 123 as
  // an integer and be read back as another number.
  std::memcpy(&ow, &outer, 4);
  std::memcpy(&iw, &inner, 4);
  fixtures::WriteTickDetail(env.data("fut", "tick/CU.tr3"), {ow, iw, 998, 0}, minutes);
  Today("tick/CU.tr3");
  const int a = CDataAgent::Subscribe(H(0), kAgentTrend, 0, 1, kSubscriberWindow);
  const auto r = Records<TrendMinuteRecord>(a);
  // Slots 0 to 6 make seven records; the eighth in the file lies after the current minute and is
  // left out.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].price, 998u);
  EXPECT_EQ(r[0].open, 998u);
  EXPECT_EQ(r[2].price, 1001u);
  EXPECT_EQ(r[2].high, 1002u);
  EXPECT_EQ(r[2].volume, 10.0f);
  EXPECT_EQ(+r[2].priceVolumeSum, 10010.0);
  EXPECT_EQ(r[3].volume, 10.0f);             // never falls
  EXPECT_EQ(+r[3].priceVolumeSum, 10010.0);  // a NaN sum takes the minute before's
  EXPECT_EQ(r[3].open, 1003u);               // open, high and low of 0 take the price
  const CDataAgent* agent = CDataAgent::At(a);
  EXPECT_EQ(agent->totals[0], 123.0f);
  EXPECT_EQ(agent->totals[1], 45.0f);
  // The last two totals are the price-volume sum and the volume of the last record shown, minute
  // 6, and not those of the file's last record.
  EXPECT_EQ(agent->totals[2], 60000.0f);
  EXPECT_EQ(agent->totals[3], 60.0f);

  // A quote with an open gives the first minute its price.
  CDataAgent::Unsubscribe(a, 1, kSubscriberWindow);
  // The quote's open 997 goes before the header's 998, which was used above while the quote had
  // none.
  Q(0).open = 997;
  const int b = CDataAgent::Subscribe(H(0), kAgentTrend, 0, 1, kSubscriberWindow);
  EXPECT_EQ(Records<TrendMinuteRecord>(b)[0].price, 997u);
}

TEST_F(DataAgents, TrendSlotFollowsTheSessions) {
  // The count is the current slot plus one, as slot 0 lies before the open. At 09:30 slot 1 is
  // running, so 2. In the midday break the count stays at 1 + 120, and 13:00 starts slot 121.
  // After the close it is 1 + 240.
  struct Row {
    int hour, minute, count;
  } rows[] = {{9, 10, 1}, {9, 30, 2}, {11, 40, 121}, {13, 0, 122}, {15, 10, 241}};
  WriteTrend("CU", 300);
  for (const Row& row : rows) {
    At(row.hour, row.minute);
    const int a = CDataAgent::Subscribe(H(0), kAgentTrend, 0, 1, kSubscriberWindow);
    EXPECT_EQ(CDataAgent::At(a)->count, row.count) << row.hour << ":" << row.minute;
    CDataAgent::Unsubscribe(a, 1, kSubscriberWindow);
  }
}

// A day that begins the evening before (the trading date rolls at 20:02 to
// that evening's date) is still today's from midnight through its day
// session: the trend fills up to the current minute instead of jumping to
// the end of the day, as for a class whose day begins in the morning.
TEST_F(DataAgents, ADayBegunTheEveningBeforeIsStillTodayInTheMorning) {
  WriteTrend("CU", 300);
  // Subscribes anew for each time, because the count is fixed when the agent loads.
  auto countAt = [&](int hour, int minute) {
    At(hour, minute);
    const int a = CDataAgent::Subscribe(H(0), kAgentTrend, 0, 1, kSubscriberWindow);
    const int n = CDataAgent::At(a)->count;
    CDataAgent::Unsubscribe(a, 1, kSubscriberWindow);
    return n;
  };
  const int morning = countAt(10, 0);
  MKCLASS& c = M()->MutableInfo().classes[0];
  // Minutes of the day: 1200 is 20:00 and 910 is 15:10. The start is later than the end, which
  // marks a day that begins on the evening before.
  c.dayStart = 1200;
  c.dayEnd = 910;
  M()->SetTradingDate(0, Packed(2013, 8, 8, 0, 0));  // Thursday evening's roll
  // At 10:00 slot 31 is running, so both kinds of day must show 32 records and not all 241.
  EXPECT_EQ(countAt(10, 0), morning);
  EXPECT_EQ(countAt(15, 20), 241) << "after the day's end: the whole day";
  M()->SetTradingDate(0, Packed(2013, 8, 7, 0, 0));  // older than the trading day before: not today
  EXPECT_EQ(countAt(10, 0), 241);
}

// ---- live quotes

TEST_F(DataAgents, QuotesAppendTicksInsideTheTickWindowOnly) {
  WriteTicks("CU", {{1, 1000, 5, 300, 0}});
  RecordingWindow w;
  const int a = CDataAgent::Subscribe(H(0), kAgentTicks, 0, static_cast<std::intptr_t>(w.Handle()), kSubscriberWindow);
  // A quote's volume is the day's total and currentVolume the last trade: 8 is the file tick's 5
  // plus 3.
  STKREAL q{};
  q.last = 1001;
  q.volume = 8;
  q.currentVolume = 3;
  q.amount = 301;

  // The tick window opens at 09:00. Before that a quote is dropped without telling the windows.
  At(8, 50);  // before the day start
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded | kAgentOuter);
  EXPECT_EQ(CDataAgent::At(a)->count, 1);
  EXPECT_TRUE(w.messages.empty());

  At(10, 1);
  CDataAgent::DispatchQuote(H(0), q, kAgentOuter);  // no trade: the windows hear, nothing is added
  EXPECT_EQ(CDataAgent::At(a)->count, 1);
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded | kAgentOuter);
  auto t = Records<STKTICK>(a);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].time, Packed(2013, 8, 9, 10, 1));
  EXPECT_EQ(t[1].price, 1001u);
  EXPECT_EQ(t[1].volume, 3.0f);
  EXPECT_EQ(t[1].direction, 0);
  // For a tick agent cycle counts the ticks that came live. A reload uses it to know which ticks
  // at the end did not come from the file.
  EXPECT_EQ(CDataAgent::At(a)->cycle, 1u);
  EXPECT_EQ(CDataAgent::At(a)->totals[0], 5.0f + 3.0f);
  q.volume = 3;  // not above the last tick's volume: nothing appended on futures
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  EXPECT_EQ(CDataAgent::At(a)->count, 2);
  // One message each for the quote without a trade, the appended tick and the one whose volume was
  // too low.
  const std::vector<RecordingWindow::Message> three(3, {UM_AGENT_DATA, 0, a});
  EXPECT_EQ(w.messages, three);
  EXPECT_TRUE(Requests("ticks").size() == 1);  // only the subscription's

  // Another market type appends even when the volume stands still.
  M()->MutableInfo().type = kMarketForex;
  // The volume is still 3, below the last tick's 8, so on futures this quote would add nothing.
  // The new tick counts its currentVolume 3 as inner.
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded | kAgentInner);
  EXPECT_EQ(CDataAgent::At(a)->count, 3);
  EXPECT_EQ(CDataAgent::At(a)->totals[1], 3.0f);
}

TEST_F(DataAgents, AFuturesOpenInterestJumpCountsAsVolumeAndFetchesTheMissedTicks) {
  WriteTicks("CU", {{1, 1000, 5, 300, 0}});
  WriteTicks("CU", {{1, 1000, 5, 300, 0}}, ".nnt");
  const int ticks = CDataAgent::Subscribe(H(0), kAgentTicks, 0, 1, kSubscriberWindow);
  const int recent = CDataAgent::Subscribe(H(0), kAgentRecentTicks, 0, 1, kSubscriberWindow);
  env.requests.calls.clear();
  STKREAL q{};
  q.last = 1001;
  q.volume = 20;
  q.currentVolume = 2;
  // The open interest rose by 12 while the trade accounts for 2, so trades must have been missed.
  // The tick takes 12 as its volume, and each agent asks for its own ticks again.
  q.amount = 312;  // 12 more than the last tick: more than this trade's 2
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  EXPECT_EQ(Records<STKTICK>(ticks).back().volume, 12.0f);
  EXPECT_EQ(env.requests.calls,
            (std::vector<RecordingRequests::Call>{{"ticks", 0, 0, 0, CDataAgent::At(ticks)->sequence},
                                                  {"recent", 0, 0, 50, CDataAgent::At(recent)->sequence}}));
}

TEST_F(DataAgents, LiveTicksSurviveAReloadWithinTheQuotesVolume) {
  WriteTicks("CU", {{1, 1000, 5, 300, 0}});
  const int a = CDataAgent::Subscribe(H(0), kAgentTicks, 0, 1, kSubscriberWindow);
  STKREAL q{};
  q.last = 1001;
  q.amount = 300;
  for (float v : {7.0f, 10.0f, 14.0f}) {
    q.volume = v;
    // Gives the volume of each trade as the step from the one before: 5 to 7, 7 to 10 and 10 to
    // 14, so 2, 3 and 4.
    q.currentVolume = v - (v == 7.0f ? 5.0f : v == 10.0f ? 7.0f : 10.0f);
    CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  }
  ASSERT_EQ(CDataAgent::At(a)->count, 4);
  Q(0).last = 1001;
  // The quote's total 12 less the file's 5 leaves room for 7. Going back from the newest, 4 and 3
  // fill it and 2 no longer fits.
  Q(0).volume = 12;  // the file's 5 and the newest live trades that fit: 4 and 3, not 2
  CDataAgent::At(a)->LoadTicks(false);
  const auto t = Records<STKTICK>(a);
  ASSERT_EQ(t.size(), 3u);
  // The kept live ticks follow the file's tick in time order, 3 before 4, although they were
  // chosen from the newest back.
  EXPECT_EQ(t[1].volume, 3.0f);
  EXPECT_EQ(t[2].volume, 4.0f);
  EXPECT_EQ(CDataAgent::At(a)->cycle, 2u);
}

TEST_F(DataAgents, QuotesUpdateTheTrendMinuteAndFillSkippedMinutes) {
  At(9, 33);  // slot 4
  WriteTrend("CU", 5);
  RecordingWindow tw, bw;
  const int trend =
      CDataAgent::Subscribe(H(0), kAgentTrend, 0, static_cast<std::intptr_t>(tw.Handle()), kSubscriberWindow);
  const int bars = BarAgent(H(0), 1, 0, bw.Handle());
  ASSERT_EQ(CDataAgent::At(bars)->baseAgent, trend);
  ASSERT_EQ(CDataAgent::At(trend)->count, 5);
  // Five trend records make four bars, because record 0 lies before the open and is no minute of
  // its own.
  ASSERT_EQ(CDataAgent::At(bars)->count, 4);
  STKREAL q{};
  q.last = 1010;
  q.volume = 45;
  q.currentVolume = 5;
  q.amount = 504;
  q.partial[0] = 7;
  q.partial[2] = 0xFF9C;  // a leading-index change of -100: a fall, not 65436
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  auto r = Records<TrendMinuteRecord>(trend);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(static_cast<std::int32_t>(r[4].value3), -100);
  EXPECT_EQ(r[4].price, 1010u);
  EXPECT_EQ(r[4].high, 1010u);
  // The quote lies above the minute's range 1004 to 1004, so it moves the high only.
  EXPECT_EQ(r[4].low, 1004u);
  EXPECT_EQ(r[4].volume, 45.0f);
  // The sum grows by the volume gained since the stored record, 45 - 40 = 5, times the quote's
  // price 1010.
  EXPECT_EQ(+r[4].priceVolumeSum, 40.0 * 1004 + 5.0 * 1010);
  EXPECT_EQ(r[4].value1, 7);
  EXPECT_EQ(Records<KLineBar>(bars).back().close, 1010u);  // the bars were rebuilt

  // The quote jumps from slot 4 to slot 7. Slots 5 and 6 are filled with the last price 1010 and
  // volume 45 and so show no trade, and slot 7 starts its own range at 1020.
  At(9, 36);  // slot 7: minutes 5 and 6 had no trade
  q.last = 1020;
  q.volume = 50;
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  r = Records<TrendMinuteRecord>(trend);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[5].price, 1010u);
  EXPECT_EQ(r[6].open, 1010u);
  EXPECT_EQ(r[6].volume, 45.0f);
  EXPECT_EQ(r[7].open, 1020u);
  EXPECT_EQ(r[7].volume, 50.0f);
  EXPECT_EQ(+r[7].priceVolumeSum, +r[6].priceVolumeSum + 5.0 * 1020);
  EXPECT_EQ(Records<KLineBar>(bars).size(), 7u);

  // Outside the tick window the trend's windows still hear, but nothing changes.
  tw.messages.clear();
  // Both lists are cleared so that only the quote at 16:00, after the window's end at 15:15, is
  // seen.
  bw.messages.clear();
  At(16, 0);
  q.volume = 60;
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  EXPECT_EQ(Records<TrendMinuteRecord>(trend).size(), 8u);
  EXPECT_EQ(tw.messages, (std::vector<RecordingWindow::Message>{{UM_AGENT_DATA, 0, trend}}));
  EXPECT_TRUE(bw.messages.empty());
}

TEST_F(DataAgents, ATrendVolumeBelowThePreviousMinuteIsNotTaken) {
  At(9, 33);
  WriteTrend("CU", 5);  // minutes 2 and 3 hold 20 and 30
  const int trend = CDataAgent::Subscribe(H(0), kAgentTrend, 0, 1, kSubscriberWindow);
  STKREAL q{};
  q.last = 1010;
  q.currentVolume = 1;
  // Trend volumes are cumulative and must not fall from minute to minute. If the quote is below
  // the minute before, that minute is brought down as long as the one before it allows this;
  // otherwise the quote's volume is refused.
  q.amount = 504;
  // Below minute 3's 30 but not below minute 2's 20: minute 3 is lowered to 20.
  q.volume = 25;
  // On futures the quote's 25 would be stopped earlier, as it is not above minute 4's 40.
  M()->MutableInfo().type = kMarketForex;  // passes the volume gate
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  auto r = Records<TrendMinuteRecord>(trend);
  EXPECT_EQ(r[3].volume, 20.0f);
  EXPECT_EQ(r[4].volume, 25.0f);
  // Below minute 2's too: the current minute keeps minute 3's values.
  q.volume = 15;
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  r = Records<TrendMinuteRecord>(trend);
  // Minute 3 was lowered to 20 by the first quote, so both minutes now hold 20, and the quote's 15
  // appears nowhere.
  EXPECT_EQ(r[4].volume, r[3].volume);
  EXPECT_EQ(+r[4].priceVolumeSum, +r[3].priceVolumeSum);
}

TEST_F(DataAgents, AFuturesTrendOpenInterestJumpFetchesTheTrend) {
  At(9, 33);
  WriteTrend("CU", 5);
  const int trend = CDataAgent::Subscribe(H(0), kAgentTrend, 0, 1, kSubscriberWindow);
  env.requests.calls.clear();
  STKREAL q{};
  q.last = 1010;
  q.volume = 45;
  q.currentVolume = 5;
  q.amount = 504;  // 0 more than minute 4's 504: no request
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  EXPECT_TRUE(env.requests.calls.empty());
  q.volume = 46;
  q.currentVolume = 1;
  // 16 more than the stored 504 while the trade is only 1, so minutes were missed and the trend is
  // fetched again under the agent's sequence.
  q.amount = 520;
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  EXPECT_EQ(env.requests.calls,
            (std::vector<RecordingRequests::Call>{{"detail", 0, 0, 0, CDataAgent::At(trend)->sequence}}));
}

// ---- bars

TEST_F(DataAgents, MinuteBarsAreTheFileBarsFollowedByTodaysMinutes) {
  // Yesterday's 1- and 5-minute files; today's trend up to 10:00 (31 minutes).
  std::vector<fixtures::BarDesc> ones, fives;
  for (int i = 0; i < 6; ++i) ones.push_back({Packed(2013, 8, 8, 14, 55 + i), 900u + i, 900, 910, 890, 1, 0});
  for (int i = 0; i < 2; ++i) fives.push_back({Packed(2013, 8, 8, 14, 55 + 5 * i), 950u + i, 950, 960, 940, 5, 0});
  fixtures::WriteBars(env.data("fut", "min1/CU.m11"), ones);
  fixtures::WriteBars(env.data("fut", "min/CU.mi1"), fives);
  WriteTrend("CU", 32);
  // Today's 31 minutes make 31 bars, 10 * 3 + 1 = 11 bars or 6 * 5 + 1 = 7 bars. A bar carries the
  // time of its last minute's end, so the first 3-minute bar is 09:33 with volume 3 * 10 and the
  // close of record 3. The running minute 10:00 gives 10:01. The 3-minute history comes from the
  // six 1-minute bars, the 5-minute history from its own file.
  struct Case {
    int period;
    int history, today;
    std::uint32_t firstTodayTime, lastTime;
    float firstTodayVolume, lastVolume;
    std::uint32_t firstTodayClose;
  } cases[] = {
      {1, 6, 31, Packed(2013, 8, 9, 9, 31), Packed(2013, 8, 9, 10, 1), 10, 10, 1001},
      {2, 2, 11, Packed(2013, 8, 9, 9, 33), Packed(2013, 8, 9, 10, 1), 30, 10, 1003},  // the last holds one minute
      {4, 2, 7, Packed(2013, 8, 9, 9, 35), Packed(2013, 8, 9, 10, 1), 50, 10, 1005},
  };
  for (const Case& c : cases) {
    const int a = BarAgent(H(0), c.period, 0, 1);
    const auto b = Records<KLineBar>(a);
    ASSERT_EQ(static_cast<int>(b.size()), c.history + c.today) << c.period;
    EXPECT_EQ(CDataAgent::At(a)->historyCount, c.history);
    EXPECT_EQ(b[c.history].time, c.firstTodayTime) << c.period;
    EXPECT_EQ(b[c.history].volume, c.firstTodayVolume) << c.period;
    EXPECT_EQ(b[c.history].close, c.firstTodayClose) << c.period;
    EXPECT_EQ(b.back().time, c.lastTime) << c.period;
    EXPECT_EQ(b.back().volume, c.lastVolume) << c.period;
    // Times must rise strictly across the seam between file and today too, or a chart would show
    // one minute twice.
    for (std::size_t i = 1; i < b.size(); ++i) EXPECT_LT(b[i - 1].time, b[i].time) << c.period << " " << i;
    CDataAgent::Unsubscribe(a, 1, kSubscriberWindow);
  }
}

TEST_F(DataAgents, TodayMinOnlyDropsTheFileBarsOfShortMinutePeriods) {
  std::vector<fixtures::BarDesc> ones, hours;
  for (int i = 0; i < 3; ++i) ones.push_back({Packed(2013, 8, 8, 14, 55 + i), 900, 900, 910, 890, 1, 0});
  for (int i = 0; i < 3; ++i) hours.push_back({Packed(2013, 8, 8, 10 + i, 30), 900, 900, 910, 890, 1, 0});
  fixtures::WriteBars(env.data("fut", "min1/CU.m11"), ones);
  fixtures::WriteBars(env.data("fut", "MIN60/CU.hr1"), hours);
  WriteTrend("CU", 32);
  // The setting is written before the agents subscribe, because it is applied when the bars are
  // built.
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "TodayMinOnly", "1");
  const int one = BarAgent(H(0), 1, 0, 1);
  EXPECT_EQ(CDataAgent::At(one)->historyCount, 0);
  EXPECT_EQ(CDataAgent::At(one)->lastBarFlag, 1);
  EXPECT_EQ(Records<KLineBar>(one).size(), 31u);
  // Hour bars keep their file history under this setting, and today's 31 minutes add one
  // unfinished hour.
  const int hour = BarAgent(H(0), 7, 0, 1);
  EXPECT_EQ(CDataAgent::At(hour)->historyCount, 3);
  EXPECT_EQ(Records<KLineBar>(hour).size(), 3u + 1u);
}

TEST_F(DataAgents, DayAndWeekBarsTakeTodayFromTheQuote) {
  // Day bars of last week's Thursday, then Wednesday and Thursday of this week; ZN counts in tens.
  std::vector<fixtures::BarDesc> days = {{Packed(2013, 8, 1), 900, 900, 950, 880, 1000, 5000, 0},
                                         {Packed(2013, 8, 7), 960, 950, 970, 940, 2000, 6000, 0},
                                         {Packed(2013, 8, 8), 980, 960, 990, 955, 3000, 7000, 0}};
  // Both instruments get the same file, so the different results come from the volume unit alone.
  // The price columns of a bar are close, open, high and low.
  fixtures::WriteBars(env.data("fut", "day/CU.da1"), days);
  fixtures::WriteBars(env.data("fut", "day/ZN.da1"), days);
  for (int i : {0, 2}) {
    Q(i) = STKREAL{};
    Q(i).last = 1000;
    Q(i).open = 985;
    Q(i).high = 1005;
    Q(i).low = 930;
    Q(i).volume = 400;
    Q(i).amount = 8000;
  }
  const int day = BarAgent(H(0), 8, 0, 1);
  auto b = Records<KLineBar>(day);
  // Three bars from the file and one built from the quote, dated with the day alone.
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[3].time, Packed(2013, 8, 9));
  EXPECT_EQ(b[3].open, 985u);
  EXPECT_EQ(b[3].close, 1000u);
  EXPECT_EQ(b[3].settle, 1000u);  // no settlement in the quote: the last price
  EXPECT_EQ(b[3].volume, 400.0f);

  const int week = BarAgent(H(0), 9, 0, 1);
  b = Records<KLineBar>(week);
  // August 1 belongs to the week before and stays a bar of its own. August 7, 8 and today form the
  // second: the high 1005 and low 930 come from the quote, and the volume is 2000 + 3000 + 400.
  ASSERT_EQ(b.size(), 2u);  // this week's bar is extended by today
  EXPECT_EQ(b[1].time, Packed(2013, 8, 9));
  EXPECT_EQ(b[1].high, 1005u);
  EXPECT_EQ(b[1].low, 930u);
  EXPECT_EQ(b[1].close, 1000u);
  EXPECT_EQ(b[1].volume, 400.0f + 5000.0f);
  EXPECT_EQ(b[1].amount, 8000.0f);  // futures open interest: today's, not a sum

  // Volumes (and on futures the open interest) in the instrument's unit of ten.
  const int zn = BarAgent(H(2), 8, 0, 1);
  b = Records<KLineBar>(zn);
  ASSERT_EQ(b.size(), 4u);
  // The file's 1000 over 10; today's 400 becomes 40 in the same way. File and quote must be scaled
  // alike, or today's bar would look ten times too large.
  EXPECT_EQ(b[0].volume, 100.0f);
  EXPECT_EQ(b[0].amount, 500.0f);
  EXPECT_EQ(b[3].volume, 40.0f);
  EXPECT_EQ(b[3].amount, 800.0f);
  const int znWeek = BarAgent(H(2), 9, 0, 1);
  EXPECT_EQ(Records<KLineBar>(znWeek)[1].volume, 40.0f + 500.0f);
}

// The service's day history may end with today's bar as it stood when it was
// sent: the quote replaces it, at once and at every live rebuild.
TEST_F(DataAgents, TodaysBarInTheFileIsReplacedByTheQuote) {
  fixtures::WriteBars(env.data("fut", "day/CU.da1"), {{Packed(2013, 8, 8), 980, 960, 990, 955, 3000, 7000, 0},
                                                      {Packed(2013, 8, 9), 990, 980, 995, 975, 100, 7100, 0}});
  Q(0) = STKREAL{};
  Q(0).last = 1000;
  Q(0).open = 985;
  Q(0).high = 1005;
  Q(0).low = 930;
  Q(0).volume = 400;
  Q(0).amount = 8000;
  const int day = BarAgent(H(0), 8, 0, 1);
  auto b = Records<KLineBar>(day);
  // Yesterday and today: the file's bar of the 9th must not stand beside the one from the quote.
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].time, Packed(2013, 8, 9));
  EXPECT_EQ(b[1].close, 1000u);
  EXPECT_EQ(b[1].volume, 400.0f);
  Q(0).last = 1002;
  Q(0).volume = 410;
  // A live rebuild starts from the kept history. If the file's bar of today had been counted as
  // history, this would add a third bar.
  ASSERT_TRUE(CDataAgent::At(day)->BuildBars(false, false));
  b = Records<KLineBar>(day);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].close, 980u) << "yesterday's bar is kept";
  EXPECT_EQ(b[1].close, 1002u);
  EXPECT_EQ(b[1].volume, 410.0f);
}

TEST_F(DataAgents, CleanUpDropsBarsNotLaterThanTheOneBeforeAndMovesTheFileBoundary) {
  // The file's last bar goes back in time: it and today's bars up to 09:33 go.
  std::vector<fixtures::BarDesc> ones = {{Packed(2013, 8, 9, 9, 31), 1, 1, 1, 1, 7, 0},
                                         {Packed(2013, 8, 9, 9, 32), 2, 2, 2, 2, 8, 0},
                                         {Packed(2013, 8, 9, 9, 33), 3, 3, 3, 3, 9, 0},
                                         {Packed(2013, 8, 9, 9, 32), 4, 4, 4, 4, 6, 0}};
  fixtures::WriteBars(env.data("fut", "min1/CU.m11"), ones);
  WriteTrend("CU", 32);
  const int a = BarAgent(H(0), 1, 0, 1);
  const auto b = Records<KLineBar>(a);
  const CDataAgent* agent = CDataAgent::At(a);
  // The fourth file bar at 09:32 is not later than 09:33 and goes, so the boundary between file
  // and today moves from 4 to 3.
  EXPECT_EQ(agent->historyCount, 3);
  EXPECT_EQ(agent->lastBarFlag, 1);
  // Taken from the last file bar that is kept, 09:33 with volume 9, and not from the dropped one
  // with 6.
  EXPECT_EQ(agent->carriedVolume, 9.0f);
  // Today's bars of 09:31, 09:32 and 09:33 are covered by the file, which leaves 31 - 3 = 28,
  // starting at 09:34.
  ASSERT_EQ(b.size(), 3u + 28u);
  EXPECT_EQ(b[3].time, Packed(2013, 8, 9, 9, 34));
}

// ---- downloads and history

TEST_F(DataAgents, DownloadsReachOnlyTheAgentsTheyConcern) {
  RecordingWindow w3, w5, w15, w30, w60, wDay, wWeek, wTicks, wOther;
  struct Sub {
    RecordingWindow* w;
    int period, n;
  } subs[] = {{&w3, 2, 0}, {&w5, 4, 0}, {&w15, 5, 0}, {&w30, 6, 0}, {&w60, 7, 0}, {&wDay, 8, 0}, {&wWeek, 9, 0}};
  for (const Sub& s : subs) BarAgent(H(0), s.period, s.n, s.w->Handle());
  CDataAgent::Subscribe(H(0), kAgentTicks, 0, static_cast<std::intptr_t>(wTicks.Handle()), kSubscriberWindow);
  BarAgent(H(1), 4, 0, wOther.Handle());
  env.requests.calls.clear();

  // A chart hears only of the file it is built from: 5-minute bars feed the 5, 15 and 30-minute
  // charts. The 3-minute chart reads the 1-minute file and the hour chart the hour file. The other
  // instrument's 5-minute chart must stay silent as well.
  CDataAgent::DispatchDownload(H(0), kDownloadMinuteBars, 5, 100);
  auto heard = [](const RecordingWindow& w) { return !w.messages.empty(); };
  EXPECT_TRUE(heard(w5) && heard(w15) && heard(w30));
  EXPECT_FALSE(heard(w3) || heard(w60) || heard(wDay) || heard(wWeek) || heard(wTicks) || heard(wOther));
  EXPECT_EQ(w5.messages.front().wParam, 100u);
  EXPECT_EQ(Requests("bars").size(), 3u);  // the reloads ask again, tagged

  for (auto* w : {&w3, &w5, &w15, &w30, &w60, &wDay, &wWeek}) w->messages.clear();
  CDataAgent::DispatchDownload(H(0), kDownloadDayBars, 1, 37);
  EXPECT_TRUE(heard(wDay) && heard(wWeek));
  EXPECT_FALSE(heard(w5) || heard(w3) || heard(w60));
  // The last argument of the download reaches the windows unchanged as wParam.
  EXPECT_EQ(wDay.messages.front().wParam, 37u);

  for (auto* w : {&wDay, &wWeek}) w->messages.clear();
  CDataAgent::DispatchDownload(H(0), kDownloadMinuteBars, 1, 100);
  EXPECT_TRUE(heard(w3));
  CDataAgent::DispatchDownload(H(0), kDownloadMinuteBars, 60, 100);
  EXPECT_TRUE(heard(w60));
  CDataAgent::DispatchDownload(H(0), kDownloadTicks, 0, 100);
  EXPECT_TRUE(heard(wTicks));
}

TEST_F(DataAgents, ATrendDownloadRebuildsTheBarsThatDependOnIt) {
  RecordingWindow bw;
  const int bars = BarAgent(H(0), 1, 0, bw.Handle());
  // Without a trend file and without bar history there is nothing to build yet.
  EXPECT_EQ(CDataAgent::At(bars)->count, 0);
  WriteTrend("CU", 32);
  // The download is for the trend alone. The trend agent loads 32 records and its dependent then
  // builds 31 bars, and the bar window is told with the number of the bar agent.
  CDataAgent::DispatchDownload(H(0), kDownloadTrend, 0, 100);
  EXPECT_EQ(CDataAgent::At(bars)->count, 31);
  EXPECT_EQ(bw.messages, (std::vector<RecordingWindow::Message>{{UM_AGENT_DATA, 100, bars}}));
}

TEST_F(DataAgents, RequestHistoryAsksForTheServerCycleOfEachPeriod) {
  // The code is the server's base cycle times 1000 plus how many of its bars make one chart bar.
  // 30 minutes is 4006, six 5-minute bars; 240 minutes is 7004, four hours; N = 3 days is 8003.
  struct Row {
    int period, n;
    std::uint32_t serverCycleAndCount;
  } rows[] = {{1, 0, 1001},  {2, 0, 1003},  {3, 7, 1007}, {4, 0, 4001},  {5, 0, 4003}, {6, 0, 4006},   {7, 0, 7001},
              {13, 0, 7002}, {14, 0, 7004}, {8, 0, 8001}, {12, 3, 8003}, {9, 0, 9001}, {10, 0, 10001}, {11, 0, 11001}};
  for (const Row& r : rows) {
    const int a = BarAgent(H(0), r.period, r.n, 1);
    // Subscribing has already sent a request of its own, which must not be counted here.
    env.requests.calls.clear();
    CDataAgent::RequestHistory(a);
    EXPECT_EQ(
        env.requests.calls,
        (std::vector<RecordingRequests::Call>{{"bars", 0, 0, r.serverCycleAndCount, CDataAgent::At(a)->sequence}}))
        << r.period;
    CDataAgent::Unsubscribe(a, 1, kSubscriberWindow);
  }
  env.requests.calls.clear();
  // A tick agent has no bar history, so the call does nothing for it.
  CDataAgent::RequestHistory(CDataAgent::Subscribe(H(0), kAgentTicks, 0, 1, kSubscriberWindow));
  EXPECT_TRUE(Requests("bars").empty());
  // A full agent asks for nothing: here one bar, today's, fills it.
  Settings().maxDataRecords = 1;
  Q(0).last = 1000;
  const int day = BarAgent(H(0), 8, 0, 1);
  ASSERT_EQ(CDataAgent::At(day)->count, 1);
  env.requests.calls.clear();
  CDataAgent::RequestHistory(day);
  EXPECT_TRUE(env.requests.calls.empty());
}

// ---- notification

TEST_F(DataAgents, HandlersMaySubscribeAndUnsubscribeWhileTheyAreTold) {
  WriteTrend("CU", 32);
  HookWindow first, second;
  RecordingWindow third;
  const int trend =
      CDataAgent::Subscribe(H(0), kAgentTrend, 0, static_cast<std::intptr_t>(first.Handle()), kSubscriberWindow);
  CDataAgent::Subscribe(H(0), kAgentTrend, 0, static_cast<std::intptr_t>(second.Handle()), kSubscriberWindow);
  CDataAgent::Subscribe(H(0), kAgentTrend, 0, static_cast<std::intptr_t>(third.Handle()), kSubscriberWindow);
  // The third window watches both the trend and the bars built on it, so one reload has to reach
  // it twice.
  const int bars = BarAgent(H(0), 1, 0, third.Handle());
  std::vector<int> opened;
  // The first handler opens enough views to move the array; the second closes itself.
  first.onData = [&](WPARAM, LPARAM) {
    // Runs once only, as a later message would otherwise open another batch of agents.
    if (!opened.empty()) return;
    const int capacity = CDataAgent::Agents().GetCapacity();
    // Each n is a different cycle, so no two subscriptions share an agent. Ten more than the
    // capacity makes the array move in the middle of the notification, which breaks any agent
    // pointer held across the handler call.
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(capacity) + 10; ++n)
      opened.push_back(CDataAgent::Subscribe(H(1), kAgentEmpty, n, 77, kSubscriberWindow));
  };
  second.onData = [&](WPARAM, LPARAM agent) {
    // The window takes itself off the list that is being walked. The third window, which comes
    // after it, must still get its message.
    CDataAgent::Unsubscribe(static_cast<int>(agent), static_cast<std::intptr_t>(second.Handle()), kSubscriberWindow);
  };
  const CDataAgent* before = CDataAgent::Agents().GetData();
  CDataAgent::Reload(trend);
  // Proves that the array did move; otherwise the test would not cover the case it is meant for.
  EXPECT_NE(CDataAgent::Agents().GetData(), before);
  EXPECT_GT(opened.size(), 10u);
  EXPECT_EQ(third.messages,
            (std::vector<RecordingWindow::Message>{{UM_AGENT_DATA, 100, trend}, {UM_AGENT_DATA, 100, bars}}));
  EXPECT_EQ(CDataAgent::At(trend)->windowCount, 2);
  EXPECT_EQ(CDataAgent::At(bars)->count, 31);

  // The last window of an agent closing in its handler ends the agent; the loop stops there.
  first.onData = [&](WPARAM, LPARAM agent) {
    CDataAgent::Unsubscribe(static_cast<int>(agent), static_cast<std::intptr_t>(first.Handle()), kSubscriberWindow);
    CDataAgent::Unsubscribe(static_cast<int>(agent), static_cast<std::intptr_t>(third.Handle()), kSubscriberWindow);
    // The bars count as a dependent of the trend, so this view has to close too before the trend
    // agent can end.
    CDataAgent::Unsubscribe(bars, static_cast<std::intptr_t>(third.Handle()), kSubscriberWindow);
  };
  third.messages.clear();
  STKREAL q{};
  q.last = 1040;
  // Above the last record's 310, and the amount 531 equals that record's, so the quote is taken as
  // a plain trade without a new download.
  q.volume = 400;
  q.currentVolume = 10;
  q.amount = 531;
  CDataAgent::DispatchQuote(H(0), q, kAgentTraded);
  // The third window was unsubscribed before its turn came, so it hears of neither the trend nor
  // the bars.
  EXPECT_TRUE(third.messages.empty());
  EXPECT_FALSE(CDataAgent::At(trend)->IsActive());
}

TEST_F(DataAgents, ReloadMarketReloadsTheMarketsAgents) {
  RecordingWindow w;
  const int trend =
      CDataAgent::Subscribe(H(0), kAgentTrend, 0, static_cast<std::intptr_t>(w.Handle()), kSubscriberWindow);
  EXPECT_EQ(CDataAgent::At(trend)->count, 0);
  WriteTrend("CU", 32);
  // No agent belongs to market 1, so nothing is reloaded and the window stays silent.
  CDataAgent::ReloadMarket(1, 255);
  EXPECT_TRUE(w.messages.empty());
  CDataAgent::ReloadMarket(0, 255);
  EXPECT_EQ(CDataAgent::At(trend)->count, 32);
  EXPECT_EQ(w.messages, (std::vector<RecordingWindow::Message>{{UM_AGENT_DATA, 100, trend}}));
  // 255 stands for any market as it does for any class.
  CDataAgent::ReloadMarket(255, 255);
  EXPECT_EQ(w.messages.size(), 2u);
}

TEST_F(DataAgents, OutOfMemoryLeavesAnEmptyAgent) {
  WriteTrend("CU", 32);
  // From here every allocation through the failing allocator is refused, starting with the first.
  SetAllocationFailureAfter(0);
  const int trend = CDataAgent::Subscribe(H(0), kAgentTrend, 0, 1, kSubscriberWindow);
  const int bars = BarAgent(H(0), 4, 0, 1);
  // The bars are built once more while memory is still refused, so a rebuild has to fail cleanly
  // too. The index is checked first because a failed subscription has no agent to call.
  const bool built = bars >= 0 && CDataAgent::At(bars)->BuildBars(false, false);
  // Memory is given back before the first ASSERT, which leaves the test on failure and would
  // otherwise keep the refusal on for the tests that follow.
  SetAllocationFailureAfter(-1);
  ASSERT_GE(trend, 0);
  ASSERT_GE(bars, 0);
  EXPECT_EQ(CDataAgent::At(trend)->count, 0);
  EXPECT_EQ(CDataAgent::At(trend)->data, nullptr);
  EXPECT_FALSE(built);
  EXPECT_EQ(CDataAgent::At(bars)->data, nullptr);
  EXPECT_EQ(CDataAgent::At(bars)->minuteBars, nullptr);
  EXPECT_EQ(CDataAgent::At(bars)->count, 0);
}

TEST(DataAgentPeriods, PeriodCodesMapToAgentKindsAndBack) {
  // Kind 7 covers both day charts, and the cycle tells them apart on the way back: 1 gives period
  // 8, 4 gives period 12. The unknown periods 0 and 99 become day bars and therefore come back as
  // 8.
  struct Row {
    int period, n, kind;
    std::uint32_t cycle;
    int back;
  } rows[] = {{1, 0, 6, 1, 1},     {2, 0, 6, 3, 2},    {3, 7, 6, 7, 3},   {4, 0, 6, 5, 4},
              {5, 0, 6, 15, 5},    {6, 0, 6, 30, 6},   {7, 0, 6, 60, 7},  {13, 0, 6, 120, 13},
              {14, 0, 6, 240, 14}, {8, 0, 7, 1, 8},    {12, 4, 7, 4, 12}, {9, 0, 8, 1, 9},
              {10, 0, 9, 1, 10},   {11, 0, 10, 1, 11}, {0, 0, 7, 1, 8},   {99, 0, 7, 1, 8}};
  for (const Row& r : rows) {
    int kind = 0;
    std::uint32_t cycle = 0;
    CycleToAgentKind(r.period, r.n, &kind, &cycle);
    EXPECT_EQ(kind, r.kind) << r.period;
    EXPECT_EQ(cycle, r.cycle) << r.period;
    EXPECT_EQ(AgentKindToPeriod(kind, cycle), r.back) << r.period;
  }
}
