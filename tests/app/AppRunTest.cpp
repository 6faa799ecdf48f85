// The whole program headless against the test quote service: the login
// through the main window's login service, the start-up downloads, the
// live quotes, a lost and regained connection, the close with its files,
// and a second start offline from the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "app/TMFrame.h"
#include "app/commands/CommandTarget.h"
#include "app/support/IdleParts.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "market/TMarketData.h"
#include "net/LoginState.h"
#include "net/NetMessages.h"
#include "net/RequestQueue.h"
#include "pages/PagePaths.h"
#include "platform/LoopbackPeer.h"
#include "platform/qt/QtApplication.h"
#include "platform/security/DataProtection.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// 2026-12-14 10:00:30 market time (UTC+8): the morning session trades.
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

// The login dialog's stand-in: its progress window notes what the GUI
// thread could see of the clients while the connect thread built the tables.
class ProgressProbe : public platform::Window {
 public:
  explicit ProgressProbe(app::TMFrame& frame) : frame_(frame) { CreateHandle(platform::WindowParams{}); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_MARKETS_READY) {
      readySeen = true;
      stateWhileBuilding = frame_.GetConnectionState();
      connectingWhileBuilding = frame_.Connecting();
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  bool readySeen = false;
  int stateWhileBuilding = -1;
  bool connectingWhileBuilding = false;

 private:
  app::TMFrame& frame_;
};

class AppRunTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::EnsureQtApplication(); }
  void TearDown() override {
    frame_.reset();
    if (server_) server_->stop();
    CurrentLogin() = LoginState{};
  }

  void StartServer(const std::string& faults) {
    ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    if (!faults.empty()) o.faults = *quoteserver::FaultScript::parse(faults);
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=2000\r\n";
    std::ofstream(env_.user("SERVER.INI"), std::ios::binary) << "[Server]\r\nUserName=demo\r\nPassword=demo\r\n";
    for (std::size_t m = 0; m < server_->market().markets().size(); ++m) {
      if (server_->market().markets()[m].type == 2) futures_ = static_cast<std::uint8_t>(m);
    }
  }

  // A frame whose login dialog logs in online through the frame (result 1),
  // or answers `result` without connecting.
  void MakeFrame(int result, bool ownPage) {
    app::FrameParts parts;
    parts.trade = &trade_;
    parts.loadIndexStores = [] {};
    parts.loginDialog = [this, result](bool again, app::LoginService& service) {
      ++dialogs_;
      if (result != 1) return result;
      probe_ = std::make_unique<ProgressProbe>(*frame_);
      return apptest::LoginOnline(service, probe_->Handle());
    };
    if (ownPage) parts.pageWindow = [this] { return std::make_unique<apptest::WatchingPage>(pagePath_, &watched_); };
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
  }

  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }
  std::uint32_t Last(int row) { return TDataIO::Market(futures_)->Quotes()[row].last; }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  apptest::ListTrade trade_;
  std::unique_ptr<ProgressProbe> probe_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
  std::vector<STKMS> watched_;
  std::string pagePath_;
  std::uint8_t futures_ = 0;
  int dialogs_ = 0;
};

TEST_F(AppRunTest, OnlineStartReconnectCloseThenOfflineStartFromTheCache) {
  StartServer("close-after 4 port=realtime conn=1\n");
  pagePath_ = UserPagePath(Settings().userFolder, 3);
  MakeFrame(1, true);
  frame_->FormCreate();
  ASSERT_EQ(dialogs_, 1);
  // Nothing on the GUI thread saw the clients while the tables were built.
  ASSERT_TRUE(probe_->readySeen);
  EXPECT_EQ(probe_->stateWhileBuilding, 0);
  EXPECT_TRUE(probe_->connectingWhileBuilding);
  EXPECT_FALSE(frame_->Connecting());
  EXPECT_EQ(frame_->GetConnectionState(), 3);
  EXPECT_EQ(frame_->ReconnectLeft(), 12);
  EXPECT_STREQ(frame_->UserName(), "demo");
  EXPECT_EQ(trade_.linkStarts, 1);
  ASSERT_GE(TDataIO::Market(futures_)->Count(), 3);
  EXPECT_TRUE(std::filesystem::exists(env_.cfg("mkinfo.cfg")));

  frame_->show();
  frame_->FormShow();
  ASSERT_NE(frame_->Pages(), nullptr);
  watched_ = {{futures_, 0}, {futures_, 1}, {futures_, 2}};
  frame_->RebuildPushList(false);
  ASSERT_TRUE(Pump([&] { return Last(0) != 0 && Last(2) != 0; }));

  // The market moves until the service drops the push connection; the next
  // tick reconnects at once.
  for (int minute = 0; minute < 20 && (frame_->GetConnectionState() & 2) != 0; ++minute) {
    server_->clock().advance(60'000);
    PumpUntil(
        env_.driver, [&] { return (frame_->GetConnectionState() & 2) == 0; }, 500);
  }
  ASSERT_EQ(frame_->GetConnectionState() & 2, 0);
  EXPECT_EQ(frame_->GetConnectionState(), 1);
  env_.driver.RunFor(1000);  // the attempt runs on its own thread
  ASSERT_TRUE(Pump([&] { return frame_->GetConnectionState() == 3; }));
  EXPECT_EQ(frame_->ReconnectLeft(), 12);
  EXPECT_EQ(server_->accepted(quoteserver::Port::Realtime), 2);
  EXPECT_EQ(trade_.log, (std::vector<std::string>{"3072 1|0|", "3072 1|1|"}));
  ASSERT_TRUE(Pump([&] { return Last(0) != 0; }));  // quotes again after the reset

  // Close: a page of the user's own, so the plain question.
  env_.driver.Dialogs().AnswerBox(IDYES);
  ASSERT_TRUE(frame_->CloseFrame());
  EXPECT_EQ(env_.Boxes().back(), "确认:退出金融投资分析系统？  ");
  EXPECT_EQ(frame_->GetConnectionState(), 0);
  EXPECT_EQ(ReadStartPage(Settings().userFolder), pagePath_);
  std::ifstream lp3(env_.user("LP3.DAT"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lp3), {}).size(), 260u);
  EXPECT_EQ(mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "TickFirst", ""), "1");
  EXPECT_FALSE(mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "WndPos", "").empty());
  frame_.reset();
  server_->stop();
  server_.reset();

  // Second run: offline from the cache, the page from LP3.DAT (a file now,
  // for the frame's own page container).
  std::filesystem::copy_file(apptest::InstallTemplateFile("cfg/vxpage0.ppg"), pagePath_);
  MakeFrame(3, false);
  frame_->FormCreate();
  EXPECT_EQ(env_.Boxes().back(), "警告:脱机浏览时不会显示即时数据。  ");
  EXPECT_FALSE(frame_->CloseWithoutAsking());
  EXPECT_EQ(frame_->GetConnectionState(), 0);
  ASSERT_GE(TDataIO::Market(futures_)->Count(), 3);
  frame_->FormShow();
  ASSERT_NE(frame_->Pages(), nullptr);
  EXPECT_EQ(frame_->Pages()->PagePath(), pagePath_);
}

TEST_F(AppRunTest, ReconnectPolicyOnTheFakeClockThenTheQuestion) {
  StartServer("");
  pagePath_ = "Default";
  MakeFrame(1, true);
  frame_->FormCreate();
  frame_->FormShow();
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  server_->stop();
  ASSERT_TRUE(Pump([&] { return frame_->GetConnectionState() == 0; }));

  struct Step {
    int tick;
    int counter;
  };
  // One attempt at once, then one on every fifth tick until the budget is spent.
  const Step steps[] = {{1, 11}, {4, 11}, {5, 10}, {9, 10}, {10, 9}, {54, 1}, {55, 0}, {59, 0}};
  int tick = 0;
  for (const Step& s : steps) {
    while (tick < s.tick) {
      env_.driver.RunFor(1000);
      ++tick;
    }
    EXPECT_EQ(frame_->ReconnectLeft(), s.counter) << "tick " << s.tick;
  }
  EXPECT_EQ(env_.driver.Dialogs().Boxes().size(), 0u);
  env_.driver.Dialogs().AnswerBox(IDNO);
  env_.driver.RunFor(1000);  // tick 60: the budget is gone, the user is asked
  EXPECT_EQ(frame_->ReconnectLeft(), -1);
  ASSERT_EQ(env_.Boxes().size(), 1u);
  EXPECT_EQ(env_.Boxes()[0], "错误:网络故障，与服务器的连接已断开。是否重新连接？  ");
  env_.driver.RunFor(10'000);  // no more attempts
  EXPECT_EQ(frame_->ReconnectLeft(), -1);
  EXPECT_EQ(frame_->GetConnectionState(), 0);
  frame_->FormClose();
}

// The connection lost just before a tick divisible by five: the budget's
// first step makes the attempt, the tick's own step makes no second one.
TEST_F(AppRunTest, OneReconnectionAttemptOnAFirstTickDivisibleByFive) {
  StartServer("");
  pagePath_ = "Default";
  MakeFrame(1, true);
  frame_->FormCreate();
  frame_->FormShow();
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  while ((frame_->TickCount() + 1) % 5 != 0) env_.driver.RunFor(1000);
  server_->stop();
  ASSERT_TRUE(Pump([&] { return frame_->GetConnectionState() == 0; }));
  env_.driver.RunFor(1000);
  EXPECT_EQ(frame_->TickCount() % 5, 0u);
  EXPECT_EQ(frame_->ReconnectLeft(), 11);
  frame_->FormClose();
}

// A silent address server holds the reconnection's login up to the network
// time-out: the attempt runs on its own thread, the window's thread goes on
// ticking meanwhile (its ticks start no second attempt), and the clients
// arrive by message.
TEST_F(AppRunTest, ReconnectionRunsOffTheWindowsThread) {
  StartServer("");
  pagePath_ = "Default";
  MakeFrame(1, true);
  frame_->FormCreate();
  frame_->FormShow();
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  // The service goes away and comes back on the same ports, its address
  // server silent to the first login.
  ServerOptions o;
  o.simulatedStartMs = kMorningMs;
  o.addressPort = server_->addressPort();
  o.infoPort = server_->infoPort();
  o.realtimePort = server_->realtimePort();
  o.faults = *quoteserver::FaultScript::parse("stall port=address conn=1\n");
  server_->stop();
  ASSERT_TRUE(Pump([&] { return frame_->GetConnectionState() == 0; }));
  server_ = std::make_unique<QuoteServer>(std::move(o));
  ASSERT_TRUE(server_->start());
  std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
      << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
      << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=4000\r\n";

  env_.driver.RunFor(1000);  // the tick starts an attempt and returns at once
  EXPECT_EQ(frame_->ReconnectLeft(), 11);
  ASSERT_TRUE(Pump([&] { return server_->accepted(quoteserver::Port::Address) == 1; }));
  env_.driver.RunFor(5000);  // five ticks while the login waits, one of them a fifth
  EXPECT_EQ(frame_->ReconnectLeft(), 10);
  EXPECT_EQ(server_->accepted(quoteserver::Port::Address), 1) << "no second attempt while the first waits";
  EXPECT_EQ(frame_->GetConnectionState(), 0);
  // Once the stalled login gave up, a later attempt reaches a server that answers.
  for (int tick = 0; tick < 40 && frame_->GetConnectionState() != 3; ++tick) {
    env_.driver.RunFor(1000);
    PumpUntil(
        env_.driver, [&] { return frame_->GetConnectionState() == 3; }, 300);
  }
  EXPECT_EQ(frame_->GetConnectionState(), 3);
  EXPECT_EQ(frame_->ReconnectLeft(), 12);
  EXPECT_EQ(server_->accepted(quoteserver::Port::Address), 2);
  frame_->FormClose();
}

TEST_F(AppRunTest, ExitFromTheLoginDialogEndsWithoutAQuestion) {
  // The account as the dialog saved it, the password sealed.
  std::ofstream(env_.user("SERVER.INI"), std::ios::binary)
      << "[Server]\r\nUserName=zhang\r\nPassword=" << *platform::ProtectText("s3cret") << "\r\n";
  MakeFrame(2, false);
  frame_->FormCreate();
  EXPECT_TRUE(frame_->CloseWithoutAsking());
  EXPECT_STREQ(frame_->UserName(), "zhang");
  EXPECT_STREQ(frame_->Password(), "s3cret");
  frame_->FormShow();
  EXPECT_EQ(frame_->Pages(), nullptr);
  env_.driver.ProcessPending();  // the posted close
  EXPECT_TRUE(frame_->Closed());
  EXPECT_TRUE(env_.Boxes().empty());
}

}  // namespace

namespace {

TEST_F(AppRunTest, ConnectMenuItemAsksBeforeDisconnectingThenLogsInAgain) {
  StartServer("");
  pagePath_ = "Default";
  MakeFrame(1, true);
  frame_->FormCreate();
  frame_->FormShow();
  ASSERT_EQ(frame_->GetConnectionState(), 3);

  env_.driver.Dialogs().AnswerBox(IDNO);
  frame_->C1Click();
  EXPECT_EQ(env_.Boxes().back(), "确认:断开与服务器的连接？  ");
  EXPECT_EQ(frame_->GetConnectionState(), 3);  // No leaves both connections

  env_.driver.RunFor(1000);  // the connection light is lit
  ASSERT_NE(frame_->StatusState().indicatorTag, 0);
  env_.driver.Dialogs().AnswerBox(IDYES);
  frame_->C1Click();
  EXPECT_EQ(frame_->GetConnectionState(), 0);
  EXPECT_EQ(frame_->ReconnectLeft(), -1);
  EXPECT_EQ(trade_.log, (std::vector<std::string>{"3072 1|0|"}));
  EXPECT_EQ(frame_->StatusState().indicatorTag, 0) << "the light goes out";
  EXPECT_EQ(frame_->StatusState().indicatorHint, "未联机");
  env_.driver.RunFor(30'000);  // the user disconnected: the timer leaves it
  EXPECT_EQ(frame_->GetConnectionState(), 0);

  // Offline: the login dialog again, then the live quotes. The menu item
  // reaches the handler through the command side.
  frame_->CommandSide().RunFrameHandler(FrameHandler::kConnect);
  EXPECT_EQ(dialogs_, 2);
  EXPECT_EQ(frame_->GetConnectionState(), 3);
  EXPECT_EQ(frame_->ReconnectLeft(), 12);
  EXPECT_EQ(trade_.log.back(), "3072 1|1|");
  EXPECT_EQ(server_->accepted(quoteserver::Port::Realtime), 2);
  frame_->FormClose();
}

TEST_F(AppRunTest, FailedLoginsReportAndLeaveNoClient) {
  struct Case {
    const char* faults;
    bool serverUp;
    int result;
    bool box;
  };
  // A refusal shows the server's reason; an unreachable server only its code.
  for (const Case& c : {Case{"refuse-login port=address\n", true, 4, true}, Case{"", false, 1, false}}) {
    StartServer(c.faults);
    if (!c.serverUp) server_->stop();
    MakeFrame(1, false);
    RecordingWindow progress;
    env_.driver.Dialogs().Clear();
    const int e = frame_->LoginQuoteService(0, progress.Handle(), false, false, 0);
    EXPECT_EQ(e, c.result) << c.faults;
    EXPECT_FALSE(frame_->Connecting());
    EXPECT_EQ(frame_->GetConnectionState(), 0);
    ASSERT_FALSE(progress.messages.empty());
    EXPECT_EQ(progress.messages.back(), (RecordingWindow::Message{UM_MARKETS_FAILED, 0, static_cast<LPARAM>(e)}));
    EXPECT_EQ(env_.driver.Dialogs().Boxes().size(), c.box ? 1u : 0u) << c.faults;
    if (c.box) {
      EXPECT_EQ(env_.driver.Dialogs().Boxes()[0].caption, "错误");
    }
    frame_.reset();
    server_->stop();
    server_.reset();
  }
}

TEST_F(AppRunTest, CloseQuestionOnTheDefaultPage) {
  struct Case {
    const char* path;
    int answer;
    bool emptyPane;
    bool closes;
    const char* lastBox;
  };
  const Case cases[] = {
      {"Default", IDNO, false, true, "确认:对默认页面所作的修改不会被保存，是否另存当前页面？  "},
      {"..\\cfg\\default.PPG", IDCANCEL, false, false, "确认:对默认页面所作的修改不会被保存，是否另存当前页面？  "},
      {"", IDYES, true, false, "提示:请先指定空白窗口的内容。  "},
      {"Default", IDYES, false, true, "确认:对默认页面所作的修改不会被保存，是否另存当前页面？  "},
      {"..\\cfg\\user\\vxpage1.ppg", IDNO, false, false, "确认:退出金融投资分析系统？  "},
  };
  for (const Case& c : cases) {
    pagePath_ = c.path;
    MakeFrame(3, true);
    frame_->FormShow();
    auto* page = static_cast<apptest::WatchingPage*>(frame_->Pages());
    page->emptyPane = c.emptyPane;
    int saves = 0;
    page->saves = &saves;
    env_.driver.Dialogs().Clear();
    env_.driver.Dialogs().AnswerBox(c.answer);
    EXPECT_EQ(frame_->CloseFrame(), c.closes) << c.path << " " << c.answer;
    EXPECT_EQ(frame_->Closed(), c.closes);
    ASSERT_FALSE(env_.Boxes().empty());
    EXPECT_EQ(env_.Boxes().back(), c.lastBox) << c.path;
    EXPECT_EQ(saves, c.answer == IDYES && !c.emptyPane ? 1 : 0);
    if (!c.closes) frame_->FormClose();
    frame_.reset();
  }
}

}  // namespace

namespace {

TEST_F(AppRunTest, TheWindowsCloseButtonAsksFirst) {
  pagePath_ = "..\\cfg\\user\\vxpage1.ppg";
  MakeFrame(3, true);
  frame_->show();
  frame_->FormShow();
  env_.driver.Dialogs().AnswerBox(IDNO);
  frame_->close();
  env_.driver.ProcessPending();
  EXPECT_FALSE(frame_->Closed());
  EXPECT_TRUE(frame_->isVisible());
  env_.driver.Dialogs().AnswerBox(IDYES);
  frame_->close();
  env_.driver.ProcessPending();
  EXPECT_TRUE(frame_->Closed());
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(env_.Boxes(), (std::vector<std::string>(2, "确认:退出金融投资分析系统？  ")));
}

}  // namespace

namespace {

TEST_F(AppRunTest, AnotherLoginOfTheSameUserDropsBothConnections) {
  StartServer("kick port=realtime at=2\n");
  pagePath_ = "Default";
  MakeFrame(1, true);
  frame_->FormCreate();
  frame_->FormShow();
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  watched_ = {{futures_, 0}};
  frame_->RebuildPushList(false);
  for (int minute = 0; minute < 20 && frame_->GetConnectionState() != 0; ++minute) {
    server_->clock().advance(60'000);
    PumpUntil(
        env_.driver, [&] { return frame_->GetConnectionState() == 0; }, 500);
  }
  ASSERT_EQ(frame_->GetConnectionState(), 0);
  EXPECT_EQ(frame_->ReconnectLeft(), -1);
  ASSERT_EQ(env_.Boxes().size(), 1u);
  EXPECT_EQ(env_.Boxes()[0], "提示:您的账号已在其他地方登录，本连接被断开。");
  env_.driver.RunFor(30'000);  // no reconnection after a kick
  EXPECT_EQ(frame_->GetConnectionState(), 0);
  frame_->FormClose();
}

}  // namespace
