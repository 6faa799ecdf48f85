#pragma once
// The frame as the program builds it (its own view table), logged in to the
// test quote service, with a scheme of distinct colours on black so that each
// part of a chart is known by its colour in a picture of the main window.

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "app/FrameAlarms.h"
#include "app/FramePages.h"
#include "app/ProgramViews.h"
#include "app/TMFrame.h"
#include "app/keys/HotKeyTable.h"
#include "app/support/IdleParts.h"
#include "kline/TTechForm.h"
#include "market/MarketTestEnv.h"
#include "market/UtilSettings.h"
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "pages/TMultiViewMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/TReport.h"
#include "quoteserver/QuoteServer.h"

namespace apptest {

// 2026-12-14 10:00:30 market time (UTC+8): the morning session trades.
inline constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

// The fixture's read and connect budget: the program's own default, since a
// loaded test machine can take seconds to answer a login on the loopback.
inline constexpr int kServiceTimeoutMs = kDefaultNetTimeoutMs;

inline QRgb AsRgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF; }

// Pixels of a picture near one colour (smoothed text counts), in a rectangle
// given relative to `origin`.
inline int CountNear(const QImage& shot, QPoint origin, int x0, int y0, int x1, int y1, COLORREF c) {
  const QRgb want = AsRgb(c);
  int n = 0;
  for (int y = std::max(0, origin.y() + y0); y < origin.y() + y1 && y < shot.height(); ++y)
    for (int x = std::max(0, origin.x() + x0); x < origin.x() + x1 && x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y);
      n += std::abs(qRed(a) - qRed(want)) + std::abs(qGreen(a) - qGreen(want)) + std::abs(qBlue(a) - qBlue(want)) < 60;
    }
  return n;
}

class OnlineFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    for (int i = 0; i < kColorSlots; ++i)
      Settings().colors[i] = RGB((i * 37) % 200 + 50, (i * 91) % 200 + 50, (i * 53) % 190 + 60);
    Settings().colors[0] = RGB(0, 0, 0);
    HotKeys().Load(HotKeyFile());
    quoteserver::ServerOptions o;
    o.simulatedStartMs = startMs_;
    if (ticksPerMinute_ > 0) o.ticksPerMinute = ticksPerMinute_;
    if (serviceLog_) o.log = serviceLog_;
    server_ = std::make_unique<quoteserver::QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=" << kServiceTimeoutMs << "\r\n";
    std::ofstream(env_.user("SERVER.INI"), std::ios::binary) << "[Server]\r\nUserName=demo\r\nPassword=demo\r\n";
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
    if (server_) server_->stop();
    CurrentLogin() = LoginState{};
  }

  // The start page of a frame logged in online; null, with the boxes the
  // login showed reported as a failure, when the frame opened none.
  TMultiViewMain* Start() {
    app::FrameParts parts;
    parts.views = app::RegisterProgramViews;
    parts.trade = tradeSide_ != nullptr ? tradeSide_ : &trade_;
    parts.loadIndexStores = indexStores_;
    if (alarms_) parts.alarms = &frameAlarms_;
    parts.loginDialog = [](bool, app::LoginService& service) { return LoginOnline(service, 0); };
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->FormCreate();
    frame_->setWindowState(Qt::WindowNoState);
    frame_->resize(1000, 640);
    frame_->show();
    frame_->FormShow();
    env_.driver.ProcessPending();
    auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
    if (pages == nullptr || pages->Page() == nullptr) {
      ADD_FAILURE() << "the frame opened no page (connections " << frame_->GetConnectionState()
                    << "); boxes shown:" << env_.ShownBoxes();
      return nullptr;
    }
    return pages->Page();
  }

  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }
  // With the K-line chart preferred over the trend, Enter on the start page's
  // quote list opens a K-line of its first row; null unless the chart opens
  // and more than `bars` bars arrive. The page goes to `page` when asked.
  TTechForm* OpenKLineFromList(int bars, TMultiViewMain** page = nullptr) {
    std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
    TMultiViewMain* started = Start();
    if (page != nullptr) *page = started;
    if (started == nullptr || started->Views().empty()) return nullptr;
    TMultiViewChild* list = started->Views()[0];
    if (!Pump([&] { return !list->Rows().empty(); })) return nullptr;
    SetActiveWindow(frame_->Handle());
    SetFocus(list->Grid());
    env_.driver.Key(VK_RETURN);
    env_.driver.ProcessPending();
    auto* chart = dynamic_cast<TTechForm*>(started->ActiveView());
    if (chart == nullptr) return nullptr;
    const bool loaded = Pump([&] {
      env_.driver.RunFor(250);
      return chart->Model().BarCount > static_cast<std::uint32_t>(bars);
    });
    return loaded ? chart : nullptr;
  }
  // A key pressed where the focus is, and everything it posted handled.
  void Press(UINT key) {
    env_.driver.Key(key);
    env_.driver.ProcessPending();
  }
  // The user's mouse at a point of `window`'s client area: moved over the
  // main window, it reaches whatever window lies there (the button state as
  // the message says), and everything it posted is handled.
  void MouseAt(UINT msg, HWND window, int x, int y) {
    const POINT at = InFrame(window, x, y);
    env_.driver.Mouse(msg, frame_->Handle(), at.x, at.y);
    env_.driver.ProcessPending();
  }
  // A point of `window`'s client area in the main window's.
  POINT InFrame(HWND window, int x, int y) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    ScreenToClient(frame_->Handle(), &at);
    return at;
  }
  // The focus on the page's active view (a quote list's grid for a list).
  void FocusActive(TMultiViewMain& page) {
    SetActiveWindow(frame_->Handle());
    ASSERT_NE(page.ActiveView(), nullptr);
    HWND target = page.ActiveView()->Handle();
    if (auto* r = dynamic_cast<TReport*>(page.ActiveView())) target = r->Grid();
    SetFocus(target);
  }

  MarketTestEnv env_;
  std::unique_ptr<quoteserver::QuoteServer> server_;
  ListTrade trade_;
  // The program's trading side in place of the list (null: the list).
  app::TradeSide* tradeSide_ = nullptr;
  // The service's trades a minute (0: its default).
  int ticksPerMinute_ = 0;
  // Where the service's simulated clock starts (UTC ms).
  std::int64_t startMs_ = kMorningMs;
  // The service's event lines, on its own thread (none by default).
  std::function<void(const std::string&)> serviceLog_;
  // The indicator definitions the frame loads at start (none by default).
  std::function<void()> indexStores_ = [] {};
  // The program's price alarms (off: the frame runs without an alarm engine).
  bool alarms_ = false;
  app::FrameAlarms frameAlarms_{[this]() -> PageResolver* {
    auto* pages = frame_ ? dynamic_cast<app::FramePages*>(frame_->Pages()) : nullptr;
    return pages != nullptr ? &pages->Resolver() : nullptr;
  }};
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
};

}  // namespace apptest
