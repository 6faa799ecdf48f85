#include "net/InfoRequestService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../platform/LoopbackPeer.h"
#include "MarketFixtures.h"
#include "NetTestSupport.h"
#include "core/MemAlloc.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "market/TradingCalendar.h"
#include "net/InfoDispatcher.h"
#include "net/LoginState.h"
#include "net/NetMessages.h"
#include "net/RequestQueue.h"
#include "net/TNormalClnt.h"
#include "platform/files/FileApi.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"

namespace {

using fixtures::Packed;

class NoDispatch : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt&, const BYTE*, int) override { return 0; }
};

class FrameWindow : public platform::Window {
 public:
  FrameWindow() { CreateHandle(platform::WindowParams{}); }
  ~FrameWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_SERVER_DISCONNECTED) ++disconnects;
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  int disconnects = 0;
};

// Rights to market 0 class 0 only.
void GrantMarketZero() {
  BYTE info[kLoginInfoBytes] = {};
  info[kInfoMarketRights] = 0x80;
  FillLoginState(info);
}

// Market 0 (futures, two securities) with its clock at Wednesday 2026-03-04 10:00 market time.
class RequestServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().dataRoot = "..\\";
    Settings().currentTime = Packed(2026, 3, 4, 2, 0);
    fixtures::MarketDesc m;
    m.number = 2;
    fixtures::WriteMkinfo(tree_.tree.path("cfg/mkinfo.cfg"), {m});
    fixtures::WriteNameTable(tree_.tree.path("data/m/nametbl.dat"),
                             {{0, 0, "cu2505", "Cu", 1, 1, 0, 0}, {0, 0, "al2505", "Al", 1, 1, 0, 1}});
    LoadHolidays();
    ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
    GrantMarketZero();
  }
  void TearDown() override {
    TDataIO::DeleteMarkets();
    const BYTE none[kLoginInfoBytes] = {};
    FillLoginState(none);
  }
  const REQITEM& Last() const { return queue_.Unanswered(queue_.Count() - 1); }

  NetTestTree tree_;
  platform::TestDriver driver_{1'772'589'600'000};  // 2026-03-04 02:00 UTC
  RequestQueue queue_;
  InfoRequestService service_{queue_};
};

TEST_F(RequestServiceTest, BarsNeedTheRightAndAreAskedForOnce) {
  service_.RequestBars(0, 0, 8, 0, 0, 11);  // no day file yet
  ASSERT_EQ(queue_.Count(), 1);
  EXPECT_EQ(Last().kind, 7);
  EXPECT_EQ(Last().variant, 8);
  EXPECT_STREQ(Last().code, "cu2505");
  EXPECT_EQ(Last().tag, 11u);
  service_.RequestBars(0, 0, 10, 0, 0, 12);  // the same day file: already outstanding
  EXPECT_EQ(queue_.Count(), 1);
  service_.RequestBars(0, 1, 3, 120, 0, 13);  // 120 minutes: the 60-minute file
  ASSERT_EQ(queue_.Count(), 2);
  EXPECT_EQ(Last().kind, 6);
  EXPECT_EQ(Last().variant, 7);

  BYTE none[kLoginInfoBytes] = {};
  FillLoginState(none);
  service_.RequestBars(0, 0, 1, 0, 0, 14);
  service_.RequestTicks(0, 0, 14);
  service_.RequestRecentTicks(0, 0, 50, 14);
  service_.RequestTrendDay(0, 0, Packed(2026, 3, 2, 10, 5), 14);
  EXPECT_EQ(queue_.Count(), 2);
}

// A day file written yesterday asks for its last days again; requests answered
// with nothing (a server text, a lost reply) never cost it a bar.
TEST_F(RequestServiceTest, BarRequestsAnsweredWithNothingKeepEveryStoredBar) {
  const std::string path = TDataIO::Market(0)->CachePath("DAY", "cu2505", ".DA1");
  std::vector<fixtures::BarDesc> bars;
  for (int d = 1; d <= 20; ++d) bars.push_back(fixtures::BarDesc{Packed(2026, 2, d), 100, 100, 100, 100});
  fixtures::WriteBars(platform::ResolvePath(path), bars);
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(path, 1'772'589'600'000 - 86'400'000));
  for (int ask = 0; ask < 3; ++ask) {
    service_.RequestBars(0, 0, 8, 0, 0, 11);
    ASSERT_EQ(queue_.Outstanding(), 1);
    EXPECT_EQ(queue_.Unanswered(0).arg1, Packed(2026, 2, 16));
    PKTHEAD refused{};
    refused.type = 2;
    refused.count = 1;
    queue_.CompleteRequest(refused);
  }
  std::uint64_t size = 0;
  ASSERT_TRUE(platform::GetFileSizeByPath(path, &size));
  EXPECT_EQ(size, 20 * sizeof(KLineBar));
}

// A chart opened on a short day file written yesterday asks for the missing
// days and, at once, for older history. The history ask meets the pending one
// for the same file: it waits and goes out when that one is answered, refused
// or given up (also when nothing else is asked meanwhile, by the connection's
// clock), and is forgotten with the connection.
TEST_F(RequestServiceTest, AHistoryAskBehindAPendingBarRequestGoesOutWhenThatOneIsSettled) {
  const std::string path = TDataIO::Market(0)->CachePath("DAY", "cu2505", ".DA1");
  fixtures::WriteBars(platform::ResolvePath(path), {fixtures::BarDesc{Packed(2026, 2, 10), 100, 100, 100, 100},
                                                    fixtures::BarDesc{Packed(2026, 2, 11), 100, 100, 100, 100}});
  enum class Settle { kAnswered, kRefused, kGivenUp, kNeverAnswered, kReset };
  for (const Settle settle :
       {Settle::kAnswered, Settle::kRefused, Settle::kGivenUp, Settle::kNeverAnswered, Settle::kReset}) {
    SCOPED_TRACE(static_cast<int>(settle));
    queue_.ResetRequestQueue();
    ASSERT_TRUE(platform::SetFileLastWriteUtcMs(path, 1'772'589'600'000 - 86'400'000));
    service_.RequestBars(0, 0, 8, 0, 0, 11);  // the missing days
    ASSERT_EQ(queue_.Count(), 1);
    EXPECT_EQ(queue_.Unanswered(0).arg2, 0u);
    service_.RequestBars(0, 0, 8, 0, 1, 12);  // older history: waits
    service_.RequestBars(0, 0, 8, 0, 1, 13);  // asked twice, waits once
    EXPECT_EQ(queue_.Count(), 1);
    PKTHEAD head{};
    head.count = 1;
    switch (settle) {
      case Settle::kAnswered:
        head.type = 12;
        queue_.CompleteRequest(head);
        break;
      case Settle::kRefused:
        head.type = 2;
        queue_.CompleteRequest(head);
        break;
      case Settle::kGivenUp:
        driver_.RunFor(RequestQueue::kRetireMs);
        service_.RequestBars(0, 1, 8, 0, 0, 14);  // any request retires what got no answer
        break;
      case Settle::kNeverAnswered:
        driver_.RunFor(RequestQueue::kRetireMs);
        service_.RetireUnanswered();  // the connection's clock, with nothing else asked
        break;
      case Settle::kReset:
        queue_.ResetRequestQueue();
        head.type = 12;
        queue_.CompleteRequest(head);
        break;
    }
    if (settle == Settle::kReset) {
      EXPECT_EQ(queue_.Count(), 0) << "nothing of the old connection is asked on the new one";
      continue;
    }
    bool asked = false;
    for (int i = 0; i < queue_.Count(); ++i) {
      const REQITEM& item = queue_.Unanswered(i);
      if (std::strcmp(item.code, "cu2505") != 0) continue;
      EXPECT_FALSE(asked) << "the history is asked once";
      asked = true;
      EXPECT_EQ(item.arg1, 0u);
      EXPECT_EQ(item.arg2, Packed(2026, 2, 9)) << "the day before the oldest bar";
      EXPECT_EQ(item.tag, 13u);
    }
    EXPECT_TRUE(asked) << "the waiting history ask went out";
  }
}

// A data root of any length: the check looks at the file the replies write.
TEST_F(RequestServiceTest, NoticeListCheckFindsTheFileUnderALongDataRoot) {
  const std::string folder(90, 'd');
  Settings().dataRoot = "..\\" + folder + "\\";
  tree_.Write(folder + "/data/notes/notes0.ls2", std::string(108, '\0'));
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(Settings().dataRoot + "data\\notes\\notes0.ls2", 1'772'589'600'000));
  service_.RequestNotesList(0);
  EXPECT_EQ(queue_.Count(), 0);  // written today: current
  service_.RequestNotesList(1);  // no list of exchange 1 yet
  ASSERT_EQ(queue_.Count(), 1);
  EXPECT_EQ(Last().kind, kReqNoticeList);
}

TEST_F(RequestServiceTest, KeptTickFileFeedsTheQuoteAndAsksForTheRest) {
  const std::string tik = TDataIO::Market(0)->CachePath("TICK", "cu2505", ".TIK");
  fixtures::WriteTicks(platform::ResolvePath(tik),
                       {{Packed(2026, 3, 4, 9, 31), 500, 10}, {Packed(2026, 3, 4, 9, 32), 510, 12}});
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(tik, 1'772'588'400'000));  // 09:40 market time
  STKREAL& quote = TDataIO::Market(0)->Quotes()[0];
  quote.volume = 11;
  quote.last = 505;
  service_.RequestTicks(0, 0, 1);
  const float volume = quote.volume;  // the record is packed: read by value
  const std::uint32_t last = quote.last;
  EXPECT_EQ(volume, 12.0f);
  EXPECT_EQ(last, 510u);
  ASSERT_EQ(queue_.Count(), 1);
  EXPECT_EQ(Last().kind, 14);
  EXPECT_EQ(Last().arg1, 2u);

  // Asked again within the second after the answer: dropped.
  queue_.CompleteRequest(MakeRequestHead(20, 0));
  service_.RequestTicks(0, 0, 2);
  EXPECT_EQ(queue_.Count(), 0);
  driver_.RunFor(1000);
  service_.RequestTicks(0, 0, 2);
  EXPECT_EQ(queue_.Count(), 1);
}

TEST_F(RequestServiceTest, NewsListAsksAroundTheKnownIds) {
  // Steps in order: each adds headlines to the index, then asks.
  const struct {
    const char* name;
    std::vector<std::uint32_t> addIds;  // headlines of type `type` (type 0: of type 1)
    bool older;
    int type;
    bool queued;
    std::uint32_t id, direction;
  } steps[] = {
      {"nothing known, newer", {}, false, 0, true, 0, 0},
      {"nothing known, older asks for the newest", {}, true, 0, true, 0, 0},
      {"newer than the newest", {40, 41}, false, 3, true, 42, 0},
      {"older than the oldest", {}, true, 3, true, 39, 1},
      {"other types do not count", {}, false, 4, true, 0, 0},
      {"oldest id 0: nothing older", {}, true, 5, false, 0, 0},
  };
  NewsIndex().Load();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    for (std::uint32_t id : step.addIds) {
      NEWSHEAD h{};
      h.flags = static_cast<std::uint32_t>(step.type == 0 ? 1 : step.type) << 1;
      h.id = id;
      ASSERT_TRUE(NewsIndex().Add(h, false));
    }
    if (step.name == std::string("oldest id 0: nothing older")) {
      NEWSHEAD h{};
      h.flags = 5u << 1;
      h.id = 0;
      ASSERT_TRUE(NewsIndex().Add(h, false));
    }
    queue_.ResetRequestQueue();
    service_.RequestNewsList(step.older, step.type);
    ASSERT_EQ(queue_.Count(), step.queued ? 1 : 0);
    if (!step.queued) continue;
    EXPECT_EQ(Last().kind, 9);
    EXPECT_EQ(Last().market, step.type);
    EXPECT_EQ(Last().arg1, step.id);
    EXPECT_EQ(Last().arg2, step.direction);
  }
}

TEST_F(RequestServiceTest, HeadlinePagingEndsOnAServerText) {
  // The reply dispatcher's loop: every full page of newest headlines asks for the next.
  std::uint32_t nextId = 100;
  int pages = 0;
  NewsIndex().Load();
  service_.RequestNewsList(false, 0);
  for (int reply = 0; reply < 4; ++reply) {
    const BYTE type = reply < 3 ? 15 : 2;  // three pages, then the server has nothing newer
    if (type == 15) {
      NEWSHEAD h{};
      h.flags = 1u << 1;
      h.id = nextId++;
      ASSERT_TRUE(NewsIndex().Add(h, false));
    }
    if (queue_.CompleteRequest(MakeRequestHead(type, 0)) == 1) {
      ++pages;
      service_.RequestNewsList(false, 0);
      EXPECT_EQ(Last().arg1, nextId);
    }
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(queue_.Count(), 0);
}

// With the connection: requests reach the wire, and a ranking the server
// cannot sort never takes the connection down.
TEST_F(RequestServiceTest, RankingOnTheWireAndUnsortableColumnRefused) {
  FrameWindow frame;
  NoDispatch dispatch;
  LoopbackPeer peer;
  TNormalClnt client(frame.Handle(), dispatch);
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
  ASSERT_TRUE(peer.Accept());
  queue_.SetClient(&client);

  STKMS* bad = static_cast<STKMS*>(MemAlloc(sizeof(STKMS)));
  EXPECT_EQ(service_.RequestRanking(1, 9, 1, bad, 5, 0), -1);
  EXPECT_EQ(queue_.Count(), 0);

  STKMS* keys = static_cast<STKMS*>(MemAlloc(sizeof(STKMS)));
  keys[0] = {0, 1};
  EXPECT_EQ(service_.RequestRanking(77, 3, 1, keys, 5, 1), RequestQueue::kAdded);
  EXPECT_EQ(peer.Receive(20), Hex("40 65 01 00 00 00 0A 00 00 00 | 01 | 00 00 00 00 | 01 00 | 00 01 00"));
  std::uint32_t tag = 0, value = 0;
  EXPECT_EQ(queue_.FindOutstandingRanking(&tag, &value), 1);
  EXPECT_EQ(value, 77u);
  driver_.ProcessPending();
  EXPECT_NE(client.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(frame.disconnects, 0);
  queue_.SetClient(nullptr);
}

}  // namespace

namespace {

TEST_F(RequestServiceTest, FailedSendClosesTheConnectionAndTheItemCountsAsSent) {
  FrameWindow frame;
  NoDispatch dispatch;
  LoopbackPeer peer;
  TNormalClnt client(frame.Handle(), dispatch);
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
  ASSERT_TRUE(peer.Accept());
  peer.Reset();
  // The reset reaches the client's socket at once on loopback; the first send may still be taken.
  queue_.SetClient(&client);
  for (int i = 0; i < 2 && client.m_hSocket != INVALID_SOCKET; ++i) service_.RequestInstantMessages(i);
  EXPECT_EQ(client.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(queue_.Outstanding(), queue_.Count());
  driver_.ProcessPending();
  EXPECT_EQ(frame.disconnects, 1);
  queue_.SetClient(nullptr);
}

}  // namespace
