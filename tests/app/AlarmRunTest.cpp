// Price alarms in the whole program against the test quote service: an
// alarm fires on a live quote, the fired-alarm window lists it and the
// beep is heard, the list opens the trend chart, the alarms survive a
// code-table rebuild and a restart, and the menus reach both windows.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "AppTestSupport.h"
#include "app/FrameAlarms.h"
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/menus/FrameMenus.h"
#include "market/LiveQuotes.h"
#include "market/MarketTestEnv.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "net/InfoSettings.h"
#include "net/NetMessages.h"
#include "net/TRealDataClnt.h"
#include "pages/PagePaths.h"
#include "pages/TMultiViewMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmWindows.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

const std::filesystem::path kBuildFolder = std::filesystem::current_path();
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

class AlarmRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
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
    frame_.reset();
    server_->stop();
  }

  void MakeFrame() {
    app::FrameParts parts;
    parts.trade = &trade_;
    parts.loadIndexStores = [] {};
    parts.alarms = &alarms_;
    parts.loginDialog = [this](bool, app::LoginService& service) {
      RecordingWindow progress;
      std::atomic<bool> done{false};
      std::atomic<int> outcome{3};
      std::thread connect([&] {
        if (service.LoginQuoteService(0, progress.Handle(), false, false, 0) == 0) {
          service.CreateQuoteClients(progress.Handle(), false);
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
    frame_->show();
    frame_->FormShow();
  }
  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }
  STKPTR Contract(int index) { return STKPTR(futures_, 0, static_cast<std::uint16_t>(index)); }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  apptest::ListTrade trade_;
  app::FrameAlarms alarms_;
  std::unique_ptr<app::TMFrame> frame_;
  std::uint8_t futures_ = 0;
};

TEST_F(AlarmRunTest, ALiveQuoteFiresTheAlarmThatSurvivesRebuildAndRestart) {
  MakeFrame();
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  ASSERT_NE(quotes::AlarmEngine, nullptr);
  ASSERT_NE(frame_->Menu(), nullptr);
  ASSERT_TRUE(frame_->Menu()->Checked("O1")) << "预警开关 is on at start";

  // An alarm of the first contract that any price reaches; the subscription
  // takes the armed alarm's instrument.
  quotes::AlarmData alarm;
  alarm.instrument = Contract(0);
  alarm.limits[quotes::kLimitUpper] = 0.001f;
  ASSERT_EQ(quotes::AlarmEngine->Add(alarm), 0);
  frame_->RebuildPushList(false);
  ASSERT_TRUE(Pump([] { return quotes::AlarmEngine->Item(0).fired != 0; }));
  EXPECT_EQ(quotes::AlarmEngine->Item(0).fired, quotes::kAlarmPriceAbove);

  // 2530 reached the main window: the fired-alarm window shows the contract.
  ASSERT_TRUE(Pump([] { return quotes::FiredAlarmWindow != nullptr && quotes::FiredAlarmWindow->isVisible(); }));
  quotes::TAlarmWin& list = *quotes::FiredAlarmWindow;
  const STKNAME* name = quotes::AlarmNameRecord(Contract(0));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(list.Grid->Cell(3, 1), QString::fromUtf8("超过价格上限"));
  EXPECT_FALSE(list.Grid->Cell(2, 1).isEmpty());
  // The beep through the platform's sound service.
  auto beeps = [&] {
    std::vector<DWORD> hz;
    for (const auto& e : env_.driver.Shell().Events())
      if (e.kind == platform::ShellRecorder::Kind::kBeep) hz.push_back(e.flags);
    return hz;
  };
  ASSERT_TRUE(Pump([&] { return !beeps().empty(); }));
  EXPECT_EQ(beeps()[0], 597u);

  // The picture: the reason in dark text on the grid's light cells.
  const QImage shot = list.grab().toImage();
  shot.save(QString::fromStdString((kBuildFolder / "alarm_run_fired_window.png").string()));
  const QRect reason = list.Grid->CellRect(3, 1).translated(list.Grid->viewport()->mapTo(&list, QPoint(0, 0)));
  int dark = 0, light = 0;
  for (int y = reason.top(); y <= reason.bottom(); ++y)
    for (int x = reason.left(); x <= reason.right(); ++x) {
      const QColor c(shot.pixel(x, y));
      dark += c.lightness() < 100;
      light += c.lightness() > 200;
    }
  EXPECT_GT(dark, 15);
  EXPECT_GT(light, dark);

  // 查看走势: the trend chart of the contract on the page.
  list.Grid->setCurrentCell(1, 0);
  list.TrendClick();
  env_.driver.ProcessPending();
  EXPECT_FALSE(list.isVisible());
  auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
  ASSERT_NE(pages, nullptr);
  ASSERT_NE(pages->Page(), nullptr);
  bool trend = false;
  for (const TMultiViewChild* v : pages->Page()->Views())
    trend = trend || (v->m_Attr.kind == VIEW_TREND && v->m_Attr.instrument.index == 0 &&
                      v->m_Attr.instrument.market == futures_);
  EXPECT_TRUE(trend);

  // The menus: 预警设置(&S) shows the settings window with the alarm, fired.
  frame_->RunMenuCommand(app::MenuCommand::kAlarmSettings);
  ASSERT_NE(quotes::AlarmSettingsWindow, nullptr);
  EXPECT_TRUE(quotes::AlarmSettingsWindow->isVisible());
  EXPECT_EQ(quotes::AlarmSettingsWindow->BaseGrid->Cell(7, 1), "  ");
  // The switch off: quotes reach the engine no more. The alarm armed again
  // and a quote of its contract delivered as the push client does.
  frame_->RunMenuCommand(app::MenuCommand::kAlarmSwitch);
  EXPECT_FALSE(frame_->Menu()->Checked("O1"));
  const quotes::AlarmData armed = quotes::AlarmEngine->Item(0);
  ASSERT_EQ(quotes::AlarmEngine->Replace(0, armed), 0);
  ASSERT_EQ(quotes::AlarmEngine->Item(0).fired, 0);
  RealEvent quote{Contract(0), 0x21};
  SendMessage(frame_->Handle(), UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&quote));
  EXPECT_EQ(quotes::AlarmEngine->Item(0).fired, 0) << "the switch is off";
  frame_->RunMenuCommand(app::MenuCommand::kAlarmSwitch);
  EXPECT_TRUE(frame_->Menu()->Checked("O1"));
  SendMessage(frame_->Handle(), UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&quote));
  EXPECT_EQ(quotes::AlarmEngine->Item(0).fired, quotes::kAlarmPriceAbove) << "the switch is on";

  // A code-table rebuild saves and reloads: the alarm is matched again by
  // code (and armed again).
  SendMessage(frame_->Handle(), UM_SERVER_DATA, WPARAM{51} << 16, 1);
  ASSERT_EQ(quotes::AlarmEngine->Count(), 1);
  EXPECT_EQ(quotes::AlarmEngine->Item(0).instrument.Value(), Contract(0).Value());

  // The close saves ALARM.SET; the next start finds the alarm.
  frame_->FormClose();
  EXPECT_EQ(quotes::AlarmEngine, nullptr);
  frame_.reset();
  MakeFrame();
  ASSERT_NE(quotes::AlarmEngine, nullptr);
  ASSERT_EQ(quotes::AlarmEngine->Count(), 1);
  EXPECT_EQ(quotes::AlarmEngine->Item(0).instrument.Value(), Contract(0).Value());
  EXPECT_EQ(quotes::AlarmEngine->Item(0).limits[quotes::kLimitUpper], 0.001f);
  frame_->FormClose();
}

}  // namespace
