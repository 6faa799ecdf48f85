// The blocking start-up downloads against the test quote service.
#include "net/StartupSync.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "../market/MarketTestEnv.h"
#include "NetTestSupport.h"
#include "core/PackedTime.h"
#include "market/CacheFile.h"
#include "market/CacheMerge.h"
#include "net/InfoDispatcher.h"
#include "net/InfoLogin.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/NetMessages.h"
#include "net/RequestQueue.h"
#include "net/TNormalClnt.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ShellRecorder.h"
#include "platform/text/GbkCodec.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// Hands replies to the reply handlers once they exist (the blocking start-up reads its replies itself).
class ForwardingDispatch : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) override {
    return target ? target->DispatchInfo(client, body, length) : 0;
  }
  InfoDispatcher* target = nullptr;
};

// The main window's part: an incomplete code table asks for the next part.
class FrameWindow : public RecordingWindow {
 public:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_INFO_CLIENT_DEFERRED && (wParam & 0xFFFF) == 1 && service) {
      service->RequestCodeTable(static_cast<int>(wParam >> 16), static_cast<int>(lParam));
    }
    return RecordingWindow::WndProc(msg, wParam, lParam);
  }
  InfoRequestService* service = nullptr;
};

class StartupSyncTest : public ::testing::Test {
 protected:
  void Start(std::uint32_t serverVersion = 1) {
    ServerOptions o;
    o.serverVersion = serverVersion;
    o.extraBlocks = 17;  // 23 block files in all
    o.maxBody = 600;     // files and block lists span several packets
    o.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back(line);
    };
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    Write("bin/server.ini", "[Server]\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(server_->addressPort()) +
                                "\r\nPort1=" + std::to_string(server_->infoPort()) + "\r\nNetTimeout=2000\r\n");
    Write("user/SERVER.INI", "[Server]\r\nUserName=demo\r\nPassword=demo\r\n");
    ASSERT_EQ(LoginInfoServer(client_, 0, false), kLoginOk) << client_.MessageText();
  }
  void TearDown() override { SetProgramArguments({}); }

  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(env_.tree.path(rel)).parent_path());
    std::ofstream(env_.tree.path(rel), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  }
  std::string Read(const std::string& rel) const {
    auto bytes = mkt::ReadWholeFile(env_.tree.path(rel));
    return std::string(bytes.begin(), bytes.end());
  }
  std::int64_t WriteTime(const std::string& rel) const {
    std::int64_t ms = -1;
    platform::GetFileLastWriteUtcMs(env_.tree.path(rel), &ms);
    return ms;
  }
  std::vector<std::string> BlockRequests() {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::vector<std::string> out;
    for (const std::string& l : log_) {
      if (l.rfind("block files asked", 0) == 0) out.push_back(l);
    }
    return out;
  }

  MarketTestEnv env_;
  RecordingWindow progress_;
  std::unique_ptr<QuoteServer> server_;
  ForwardingDispatch dispatch_;
  TNormalClnt client_{0, dispatch_};
  StartupSync sync_{client_};
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_F(StartupSyncTest, NewerServerVersionStartsTheUpdater) {
  Start(7);
  Write("bin/version.txt", "6");
  EXPECT_EQ(sync_.CheckClientVersion(progress_.Handle()), 0);
  ASSERT_EQ(env_.driver.Shell().Events().size(), 1u);
  EXPECT_EQ(env_.driver.Shell().Events()[0].args, (std::vector<std::string>{"-Silently", "-runbykalo"}));
  EXPECT_EQ(progress_.messages, (std::vector<RecordingWindow::Message>{{UM_VERSION_CHECKED, 1, 1}}));

  Write("bin/version.txt", "7");
  EXPECT_EQ(sync_.CheckClientVersion(progress_.Handle()), 0);
  EXPECT_EQ(env_.driver.Shell().Events().size(), 1u);

  // An updater that cannot start is reported, and the login goes on.
  std::filesystem::remove(env_.tree.path("bin/version.txt"));
  env_.driver.Shell().FailProgram(env_.driver.Shell().Events()[0].target);
  EXPECT_EQ(sync_.CheckClientVersion(progress_.Handle()), 0);
  ASSERT_EQ(env_.driver.Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(env_.driver.Dialogs().Boxes()[0].caption, "提示");  // boxes take UTF-8 texts
  EXPECT_EQ(sync_.SendClientVersion(), 0);
}

TEST_F(StartupSyncTest, ConfigurationFilesAndBlocksComeUpToDate) {
  Start();
  ASSERT_EQ(sync_.UpdateConfigFiles(progress_.Handle()), 0);
  std::vector<RecordingWindow::Message> steps;
  for (LPARAM s = 1; s <= 8; ++s) steps.push_back({UM_UPDATE_STEP, 0, s});
  EXPECT_EQ(progress_.messages, steps);

  // mkinfo.cfg is larger than one packet: fetched in parts, dated with the server's date.
  const quoteserver::ServedFile* mkinfo = server_->files().find("mkinfo.cfg");
  ASSERT_GT(mkinfo->data.size(), 600u);
  EXPECT_EQ(Read("cfg/mkinfo.cfg"), std::string(mkinfo->data.begin(), mkinfo->data.end()));
  const std::uint32_t d = mkinfo->date;
  EXPECT_EQ(WriteTime("cfg/mkinfo.cfg"), UtcMsOfPacked(MakePackedTime(d / 10000, d / 100 % 100, d % 100)));
  EXPECT_FALSE(std::filesystem::exists(env_.tree.path("bin/updt.tmp")));

  // 23 block files in requests of 10, 10 and 3, each stored whole.
  EXPECT_EQ(BlockRequests(),
            (std::vector<std::string>{"block files asked: 10", "block files asked: 10", "block files asked: 3"}));
  for (const auto& b : server_->files().blocks()) {
    EXPECT_EQ(Read("cfg/Block/" + std::to_string(b.id) + ".dat"), std::string(b.file.begin(), b.file.end())) << b.id;
  }
  const auto index = server_->files().blockIndex();
  EXPECT_EQ(Read("cfg/Block/BlockIndex.idx"), std::string(index.begin(), index.end()));

  // A second run finds everything current and touches nothing.
  const std::int64_t before = WriteTime("cfg/hldy.ini");
  std::filesystem::remove(env_.tree.path("cfg/Block/1005.dat"));  // one missing block file is fetched again
  ASSERT_EQ(sync_.UpdateConfigFiles(progress_.Handle()), 0);
  EXPECT_EQ(WriteTime("cfg/hldy.ini"), before);
  EXPECT_EQ(BlockRequests().size(), 3u);  // the index is current: nothing asked
}

TEST_F(StartupSyncTest, NameTablesAndFinanceLoaded) {
  Start();
  ASSERT_EQ(sync_.UpdateConfigFiles(progress_.Handle()), 0);
  RequestQueue queue;
  InfoRequestService service(queue, &client_, &sync_);
  SetInfoClient(&service);
  ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    EXPECT_EQ(static_cast<std::size_t>(TDataIO::Market(m)->Count()), server_->market().countOf(m)) << m;
  }
  const std::string names = Read("data/" + std::string(TDataIO::MarketRecord(0).folder) + "/nametbl." +
                                 std::string(TDataIO::MarketRecord(0).ext));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(TDataIO::Market(0)->Count()) * 32);
  // Finance records of a stock (not an index) arrived.
  bool anyFinance = false;
  for (int i = 0; i < TDataIO::Market(0)->Count(); ++i) anyFinance |= TDataIO::Market(0)->Finance()[i].values[4] > 0;
  EXPECT_TRUE(anyFinance);
  // Futures markets get their short codes.
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    TMarketData* md = TDataIO::Market(m);
    if (md->Info().type != kMarketFutures || md->Count() == 0) continue;
    EXPECT_NE(md->ShortCodes()[0].code[0], '\0') << m;
  }
  SetInfoClient(nullptr);
}

}  // namespace

namespace {

// Each login downloads the code tables again; one the cache holds already is
// left as it is (no new file, no flush), one that differs is replaced.
TEST_F(StartupSyncTest, AnUnchangedCodeTableIsNotWrittenAgain) {
  Start();
  ASSERT_EQ(sync_.UpdateConfigFiles(progress_.Handle()), 0);
  RequestQueue queue;
  InfoRequestService service(queue, &client_, &sync_);
  SetInfoClient(&service);
  ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
  // The name and short-code tables of every market, by their file's identity.
  auto tables = [this] {
    std::map<std::string, ino_t> out;
    for (int m = 0; m < TDataIO::MarketCount(); ++m) {
      const MKINFO& r = TDataIO::MarketRecord(m);
      for (const char* kind : {"nametbl", "nametble"}) {
        const std::string rel = "data/" + std::string(r.folder) + "/" + kind + "." + std::string(r.ext);
        struct stat st {};
        if (::stat(env_.tree.path(rel).c_str(), &st) == 0) out[rel] = st.st_ino;
      }
    }
    return out;
  };
  const std::map<std::string, ino_t> first = tables();
  ASSERT_GE(first.size(), 2u);
  ASSERT_TRUE(std::any_of(first.begin(), first.end(),
                          [](const auto& t) { return t.first.find("nametble") != std::string::npos; }));
  // A table damaged on disk since.
  const std::string damaged = first.begin()->first;
  const std::string good = Read(damaged);
  std::string bad = good;
  bad[0] = static_cast<char>(bad[0] ^ 0x55);
  Write(damaged, bad);

  ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
  const std::map<std::string, ino_t> second = tables();
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [rel, inode] : first) {
    if (rel == damaged) continue;
    EXPECT_EQ(second.at(rel), inode) << rel << " was written again";
  }
  EXPECT_EQ(Read(damaged), good) << "the damaged table is replaced";
  SetInfoClient(nullptr);
}

TEST_F(StartupSyncTest, AFileThatCannotBeStoredIsAFailure) {
  Start();
  Write("cfg/hldy.ini", "old");
  // forex.ini cannot be replaced (a folder is in its way): the run fails there, earlier files stay replaced.
  std::filesystem::create_directories(env_.tree.path("cfg/forex.ini"));
  EXPECT_EQ(sync_.UpdateConfigFiles(progress_.Handle()), -1);
  EXPECT_NE(Read("cfg/hldy.ini"), "old");
  EXPECT_EQ(progress_.messages.size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(env_.tree.path("bin/updt.tmp")));
  EXPECT_FALSE(std::filesystem::exists(env_.tree.path("cfg/Block/BlockIndex.idx")));
}

}  // namespace

namespace {

// Replies of the service through the notification path: bars into their
// file, and a code table in parts through the deferred-request message.
TEST_F(StartupSyncTest, RepliesFromTheServiceFillTheCache) {
  Start();
  ASSERT_EQ(sync_.UpdateConfigFiles(progress_.Handle()), 0);
  RequestQueue queue;
  InfoRequestService service(queue, &client_, &sync_);
  SetInfoClient(&service);
  ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
  FrameWindow frame;
  frame.service = &service;
  InfoReplies replies(frame.Handle(), queue, &service);
  dispatch_.target = &replies;
  queue.SetClient(&client_);
  ASSERT_TRUE(client_.ArmSelect());

  auto pumpUntil = [&](auto done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
      env_.driver.ProcessPending();
      queue.SendQueuedRequests();
      pollfd p{static_cast<int>(client_.m_hSocket), POLLIN, 0};
      poll(&p, 1, 5);  // bounded wait for the service's next bytes
    }
    return done();
  };
  auto has = [&](UINT msg, WPARAM w) {
    for (const auto& m : frame.messages) {
      if (m.msg == msg && m.wParam == w) return true;
    }
    return false;
  };

  // Day bars of the first stock of market 0.
  TMarketData* m0 = TDataIO::Market(0);
  int stock = 0;
  while (stock < m0->Count() && m0->IsIndexInstrument(stock)) ++stock;
  ASSERT_LT(stock, m0->Count());
  service.RequestBars(0, stock, 8, 1, 0, 1);  // 8: day bars
  ASSERT_TRUE(pumpUntil([&] { return has(UM_SERVER_DATA, 12 << 16 | 100 << 8 | 8); }));
  const std::string code = m0->Names()[stock].code;
  const std::string bars = Read("data/" + std::string(TDataIO::MarketRecord(0).folder) + "/day/" + code + ".da1");
  ASSERT_GE(bars.size(), 40u);
  EXPECT_EQ(bars.size() % 40, 0u);
  for (std::size_t at = 40; at < bars.size(); at += 40) {
    std::uint32_t a, b;
    std::memcpy(&a, bars.data() + at - 40, 4);
    std::memcpy(&b, bars.data() + at, 4);
    EXPECT_LT(a, b);
  }

  // The whole code table again, in parts.
  frame.messages.clear();
  service.RequestCodeTable(1, 0);
  ASSERT_TRUE(pumpUntil([&] { return has(UM_SERVER_DATA, 51 << 16) || has(UM_INFO_CLIENT_DEFERRED, 1 << 16 | 2); }));
  EXPECT_EQ(static_cast<std::size_t>(TDataIO::Market(1)->Count()), server_->market().countOf(1));

  // The queued password change is answered and its notice shown.
  ASSERT_TRUE(pumpUntil([&] { return queue.Count() == 0; }));
  frame.messages.clear();
  const char next[12] = "fresh";
  service.QueueChangePassword(next);
  ASSERT_TRUE(pumpUntil([&] { return has(UM_SERVER_NOTICE, 0); }));
  EXPECT_EQ(client_.MessageText(), platform::GBK("用户密码修改成功，下次登录时请使用新密码。  "));
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(server_->accounts().find("demo")->password, "fresh");
  queue.SetClient(nullptr);
  dispatch_.target = nullptr;
  SetInfoClient(nullptr);
}

}  // namespace
