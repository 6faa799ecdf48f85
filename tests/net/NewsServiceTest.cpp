// Headlines and articles from the test quote service, in both of the forms a
// server may use: "nothing newer" said with a server text or with an empty
// headline list, and the first packet of an article naming it or not.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../market/MarketTestEnv.h"
#include "ServiceTables.h"
#include "market/CacheFile.h"
#include "market/PackedDate.h"
#include "market/TNewsIndex.h"
#include "net/InfoDispatcher.h"
#include "net/InfoLogin.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/NetMessages.h"
#include "net/RequestQueue.h"
#include "net/TNormalClnt.h"
#include "platform/text/GbkCodec.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;  // 2026-12-14 10:00:30 UTC+8

class ForwardingDispatch : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) override {
    return target ? target->DispatchInfo(client, body, length) : 0;
  }
  InfoDispatcher* target = nullptr;
};

struct ServerForm {
  const char* name;
  bool emptyHeadlineList;
  bool bareNewsTextHead;
};

class NewsServiceTest : public ::testing::TestWithParam<ServerForm> {
 protected:
  void SetUp() override {
    ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    o.emptyHeadlineList = GetParam().emptyHeadlineList;
    o.bareNewsTextHead = GetParam().bareNewsTextHead;
    o.logRequests = true;
    o.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back(line);
    };
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    Settings().currentTime = MakePackedTime(2026, 12, 14, 2, 0);
    ASSERT_TRUE(BuildTablesFromService(*server_, env_));
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nNetTimeout=2000\r\n";
    fixtures::WriteText(env_.user("SERVER.INI"), "[Server]\r\nUserName=demo\r\nPassword=demo\r\n");
    NewsIndex().Load();
    ASSERT_EQ(NewsIndex().Count(), 0);
    ASSERT_EQ(LoginInfoServer(client_, 0, false), kLoginOk) << client_.MessageText();
    dispatch_.target = &replies_;
    queue_.SetClient(&client_);
    queue_.SetMainWindow(frame_.Handle());
    ASSERT_TRUE(client_.ArmSelect());
  }
  void TearDown() override {
    NewsIndex().requestPending = false;
    SaveNewsIndex();  // inside this tree, not wherever the process stands at exit
    queue_.SetClient(nullptr);
    dispatch_.target = nullptr;
    if (server_) server_->stop();
  }

  // Runs the connection until done() holds (bounded).
  bool Pump(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      env_.driver.ProcessPending();
      if (done()) return true;
      pollfd p{static_cast<int>(client_.m_hSocket), POLLIN, 0};
      poll(&p, 1, 2);
    }
    return done();
  }
  int Logged(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(logMutex_);
    int n = 0;
    for (const std::string& line : log_) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  int HeadlinesHeard() const {
    int n = 0;
    for (const auto& m : frame_.messages) n += m.msg == UM_SERVER_DATA && m.wParam == (15u << 16) ? 1 : 0;
    return n;
  }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  ForwardingDispatch dispatch_;
  TNormalClnt client_{0, dispatch_};
  RequestQueue queue_;
  InfoRequestService service_{queue_, &client_};
  RecordingWindow frame_;
  InfoReplies replies_{frame_.Handle(), queue_, &service_};
};

// The frame's start-up fetch: pages of the newest headlines until the server
// has nothing newer, then the views are told once and flashes are taken again.
TEST_P(NewsServiceTest, NewestHeadlinesArePagedUntilNothingNewer) {
  NewsIndex().requestPending = true;
  service_.RequestNewsList(false, 0);
  // The service keeps 40 headlines and sends pages of 20: two pages, then "nothing newer".
  ASSERT_TRUE(Pump([&] { return !NewsIndex().requestPending || Logged("request: headlines newer") > 6; }));
  ASSERT_TRUE(Pump([&] { return queue_.Count() == 0; }));
  EXPECT_FALSE(NewsIndex().requestPending);
  EXPECT_EQ(Logged("request: headlines newer"), 3);
  EXPECT_EQ(NewsIndex().Count(), 40);
  EXPECT_EQ(HeadlinesHeard(), 1);
}

// An article is stored under the request it answers whatever its first packet holds.
TEST_P(NewsServiceTest, ArticleTextLandsUnderItsId) {
  service_.RequestNewsText(3 << 1, 7);
  ASSERT_TRUE(Pump([&] { return queue_.Count() == 0; }));
  const auto text = mkt::ReadWholeFile(env_.tree.path("data/info/00000007.txt"));
  EXPECT_NE(std::string(text.begin(), text.end()).find(platform::GBK("（7）")), std::string::npos);
  bool told = false;
  for (const auto& m : frame_.messages) told |= m.msg == UM_SERVER_DATA && m.wParam == (15u << 16 | 2) && m.lParam == 7;
  EXPECT_TRUE(told);
}

INSTANTIATE_TEST_SUITE_P(Forms, NewsServiceTest,
                         ::testing::Values(ServerForm{"ServerTextAndNamedArticle", false, false},
                                           ServerForm{"EmptyListAndBareArticle", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
