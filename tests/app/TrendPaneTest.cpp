// The trend chart in the running program: the frame as the program builds it
// (its own view table), logged in to the test quote service. Enter on the
// quote list opens a trend pane of the row's instrument, whose minute chart
// fills from the service and follows the quotes it pushes; a picture of the
// main window is written as trend_pane.png and checked for what it must show.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "app/FramePages.h"
#include "app/ProgramViews.h"
#include "app/TMFrame.h"
#include "app/keys/HotKeyTable.h"
#include "charts/TRendForm.h"
#include "market/CDataAgent.h"
#include "market/MarketTestEnv.h"
#include "market/TMarketData.h"
#include "net/LoginState.h"
#include "pages/TMultiViewMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/painting/GdiWindowDcs.h"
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

// Where ctest runs the program: the picture goes there (the install tree of a
// test is the working folder while it runs).
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

QRgb AsRgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF; }

class TrendPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    // A scheme of distinct colours on black, so that each part of the chart is known by its colour.
    for (int i = 0; i < kColorSlots; ++i)
      Settings().colors[i] = RGB((i * 37) % 200 + 50, (i * 91) % 200 + 50, (i * 53) % 190 + 60);
    Settings().colors[0] = RGB(0, 0, 0);
    HotKeys().Load(HotKeyFile());
    ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    o.ticksPerMinute = 60;  // a trade a second, so that pushes follow one another within the test
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=2000\r\n";
    std::ofstream(env_.user("SERVER.INI"), std::ios::binary) << "[Server]\r\nUserName=demo\r\nPassword=demo\r\n";
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
    if (server_) server_->stop();
    CurrentLogin() = LoginState{};
  }

  TMultiViewMain& Start() {
    app::FrameParts parts;
    parts.views = app::RegisterProgramViews;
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
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->FormCreate();
    frame_->setWindowState(Qt::WindowNoState);
    frame_->resize(1000, 640);
    frame_->show();
    frame_->FormShow();
    env_.driver.ProcessPending();
    return *dynamic_cast<app::FramePages&>(*frame_->Pages()).Page();
  }

  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  apptest::ListTrade trade_;
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(TrendPaneTest, EnterOnTheQuoteListOpensALiveTrendPane) {
  TMultiViewMain& page = Start();
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  ASSERT_EQ(page.Views().size(), 1u);
  TMultiViewChild* list = page.Views()[0];
  ASSERT_EQ(list->m_Attr.kind, VIEW_REPORT);
  ASSERT_TRUE(Pump([&] { return !list->Rows().empty(); })) << "the list fills from the service";

  SetActiveWindow(frame_->Handle());
  SetFocus(list->Grid());
  env_.driver.Key(VK_RETURN);
  env_.driver.ProcessPending();
  ASSERT_EQ(page.Views().size(), 1u);
  auto* trend = dynamic_cast<TRendForm*>(page.ActiveView());
  ASSERT_NE(trend, nullptr) << "the program's trend view, not a stand-in";
  EXPECT_EQ(trend->m_Attr.kind, VIEW_TREND);
  ASSERT_GE(trend->TrendAgent(), 0);

  // Pushed quotes reach the chart through its trend agent and render it again.
  const int renders = trend->Renders();
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    return trend->Renders() > renders + 1;
  })) << "pushed quotes render again";
  const _TickData* day = trend->MultiTrend.GetDay(trend->MultiTrend.GetDayCount() - 1);
  ASSERT_NE(day, nullptr);

  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "trend_pane.png").string()), "PNG"));

  // The pane in the picture: the price line, the grid and the title.
  const QPoint origin = trend->mapTo(frame_.get(), QPoint(0, 0));
  const RECT chart = trend->Chart();
  // Smoothed text: a pixel near the colour counts.
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
  };
  auto count = [&](int x0, int y0, int x1, int y1, COLORREF c) {
    int n = 0;
    for (int y = origin.y() + y0; y < origin.y() + y1 && y < shot.height(); ++y)
      for (int x = origin.x() + x0; x < origin.x() + x1 && x < shot.width(); ++x) n += near(shot.pixel(x, y), AsRgb(c));
    return n;
  };
  const auto& colours = Settings().colors;
  // The instrument's chart: its grid, its legends and its name in the title row.
  EXPECT_GT(count(chart.left, 18, chart.right, chart.bottom - 16, colours[11]), 200) << "the grid";
  EXPECT_GT(count(chart.left, 0, chart.left + 200, 18, colours[29]), 5) << "the title";
  EXPECT_GT(count(chart.left, 18, chart.left + 200, 40, colours[43]), 3) << "the legend 分时走势";
  EXPECT_GT(count(chart.left, 18, chart.left + 200, 40, colours[44]), 3) << "the legend 均线";
  EXPECT_GT(count(chart.left, 18, chart.right, chart.bottom - 16, colours[13]), 300) << "the pane borders";
  // The day's minutes from the service: the price line crosses the plot.
  ASSERT_GT(day->RecordCount, 10) << "the day's minutes reached the chart";
  EXPECT_GT(count(chart.left + 60, 45, chart.right - 60, chart.bottom / 2, colours[43]), 100) << "the price line";
}

}  // namespace
