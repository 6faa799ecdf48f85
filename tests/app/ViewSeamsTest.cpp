// The seams the views plug into, in the running program: the frame built as
// the program builds it (the program's view table, stand-ins for every kind),
// logged in to the test quote service, its start page on screen. A pushed
// quote reaches every view through the hub, F5 and Ctrl+F4 reach the page
// through the key filter and the commands, a wheel turn on a quote list
// resubscribes once, and a list's request to open a chart carries its
// instrument list into the new pane while the list itself is replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "app/FramePages.h"
#include "app/ProgramViews.h"
#include "app/support/StandInViews.h"
#include "app/TMFrame.h"
#include "app/keys/HotKeyTable.h"
#include "app/support/IdleParts.h"
#include "market/MarketTestEnv.h"
#include "market/TMarketData.h"
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// 2026-12-14 10:00:30 market time (UTC+8): the morning session trades.
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

app::StandInView* StandIn(TMultiViewChild* v) { return dynamic_cast<app::StandInView*>(v); }

class ViewSeamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    HotKeys().Load(HotKeyFile());  // no file: the default keys
    ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=" << kDefaultNetTimeoutMs
        << "\r\n";  // a loaded machine may answer late
    std::ofstream(env_.user("SERVER.INI"), std::ios::binary) << "[Server]\r\nUserName=demo\r\nPassword=demo\r\n";
    for (std::size_t m = 0; m < server_->market().markets().size(); ++m) {
      if (server_->market().markets()[m].type == 2) futures_ = static_cast<std::uint8_t>(m);
    }
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
    if (server_) server_->stop();
    CurrentLogin() = LoginState{};
  }

  // The frame as the program makes it, logged in online, with its page shown.
  // Null, with the boxes the login showed reported, when no page opened.
  TMultiViewMain* Start() {
    app::FrameParts parts;
    parts.views = apptest::RegisterStandInViews;
    parts.trade = &trade_;
    parts.loadIndexStores = [] {};
    parts.loginDialog = [](bool, app::LoginService& service) {
      std::atomic<bool> done{false};
      std::atomic<int> outcome{3};
      std::thread connect([&] {
        if (service.LoginQuoteService(0, 0, false, false, 0) == 0) {
          service.CreateQuoteClients(0, false);
          outcome = 1;
        }
        done = true;
      });
      while (!done) platform::RunModalLoop([&] { return done.load(); });
      connect.join();
      return outcome.load();
    };
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->FormCreate();
    frame_->setWindowState(Qt::WindowNoState);
    frame_->resize(900, 600);
    frame_->show();
    frame_->FormShow();
    env_.driver.ProcessPending();
    auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
    if (pages == nullptr || pages->Page() == nullptr) {
      ADD_FAILURE() << "the frame opened no page; boxes shown:" << env_.ShownBoxes();
      return nullptr;
    }
    return pages->Page();
  }

  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  apptest::ListTrade trade_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
  std::uint8_t futures_ = 0;
};

TEST_F(ViewSeamsTest, QuotesKeysWheelAndAnOpenRequestReachThePagesViews) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  // The default page: one quote list, a counting stand-in in its place.
  ASSERT_EQ(page.Views().size(), 1u);
  app::StandInView* list = StandIn(page.Views()[0]);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->m_Attr.kind, VIEW_REPORT);
  VIEW_ATTR_13 kline{};
  InitViewAttributes(VIEW_KLINE, &kline, dynamic_cast<app::FramePages&>(*frame_->Pages()).Resolver());
  ASSERT_TRUE(page.SplitPane(list, false, &kline));
  ASSERT_TRUE(Pump([&] {
    for (TMultiViewChild* v : page.Views())
      if (!v->m_bAttached) return false;
    return true;
  }));
  ASSERT_EQ(page.Views().size(), 2u);
  ASSERT_EQ(page.ActiveView(), list);

  // A pushed quote reaches every view through the hub's walk of the page.
  trade_.positions = {{futures_, 0}};
  frame_->RebuildPushList(false);
  ASSERT_TRUE(Pump([&] {
    for (TMultiViewChild* v : page.Views())
      if (StandIn(v)->commands[0] == 0) return false;
    return true;
  })) << "every view counts the quote";

  // A wheel turn over the quote list resubscribes once, after the scrolling stops.
  SetActiveWindow(frame_->Handle());
  SetFocus(list->Handle());
  for (TMultiViewChild* v : page.Views()) StandIn(v)->watchedCalls = 0;
  env_.driver.Wheel(-120, POINT{10, 10});
  env_.driver.Wheel(-120, POINT{10, 10});
  env_.driver.ProcessPending();
  EXPECT_EQ(list->wheelScrolls, 2);
  EXPECT_EQ(list->watchedCalls, 0) << "not while the wheel turns";
  env_.driver.RunFor(400);
  EXPECT_EQ(list->watchedCalls, 1);
  EXPECT_EQ(StandIn(page.Views()[1])->watchedCalls, 1);

  // The list asks for a chart of its second row: the request and the rows
  // beside it reach a new K-line pane in its place, while the list (the
  // sender) is closed by the switch.
  std::vector<STKPTR> rows;
  for (std::uint16_t i = 0; i < 3; ++i) rows.push_back(STKPTR(futures_, 0, i));
  list->rows = rows;
  list->gridRow = 2;
  const LPARAM sender = reinterpret_cast<LPARAM>(list);
  list->OpenChartForCurrentRow(VIEW_KLINE);
  ASSERT_EQ(page.Views().size(), 2u);
  app::StandInView* chart = StandIn(page.ActiveView());
  ASSERT_NE(chart, nullptr);
  EXPECT_NE(reinterpret_cast<LPARAM>(chart), sender) << "the sender was replaced";
  EXPECT_EQ(chart->m_Attr.kind, VIEW_KLINE);
  EXPECT_EQ(chart->m_Attr.instrument.index, 1);
  ASSERT_TRUE(chart->m_HandOver.items);
  EXPECT_EQ(chart->m_HandOver.items->size(), 3u);
  EXPECT_EQ(chart->m_HandOver.position, 1);
  for (uint8_t b : chart->m_Attr.handOver) EXPECT_EQ(b, 0) << "the list travels beside the record";
  // A link message naming the closed sender is not read.
  SendMessage(frame_->Handle(), app::UM_LINK_VIEWS, 0, sender);

  // F5 on the chart reaches the active view: the pane turns to a trend chart.
  SetActiveWindow(frame_->Handle());
  SetFocus(chart->Handle());
  env_.driver.Key(VK_F5);
  env_.driver.ProcessPending();
  ASSERT_NE(page.ActiveView(), nullptr);
  EXPECT_EQ(page.ActiveView()->m_Attr.kind, VIEW_TREND);

  // Ctrl+F4 closes the active pane.
  env_.driver.KeyDown(VK_CONTROL);
  env_.driver.Key(VK_F4);
  env_.driver.KeyUp(VK_CONTROL);
  env_.driver.ProcessPending();
  EXPECT_EQ(page.Views().size(), 1u);
  EXPECT_EQ(page.Views()[0]->m_Attr.kind, VIEW_KLINE);

  // The shutdown tells the support client started at log-in to quit.
  env_.driver.Shell().Clear();
  frame_->FormClose();
  bool quitSupport = false;
  for (const auto& e : env_.driver.Shell().Events())
    quitSupport |= e.kind == platform::ShellRecorder::Kind::kQuit && e.target.find("svcclient") != std::string::npos;
  EXPECT_TRUE(quitSupport);
  frame_.reset();
}

}  // namespace
