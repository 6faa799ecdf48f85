// The whole program against the test quote service with the program's own
// views on its default page: logged in online, shown, with a colour scheme
// whose keys the picture checks tell apart.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "market/MarketTestEnv.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "pages/TMultiViewMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "quotes/QuoteFields.h"
#include "quoteserver/QuoteServer.h"

namespace apptest {

// 2026-12-14 10:00:30 market time (UTC+8): the morning session trades.
inline constexpr std::int64_t kServiceMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

// Where ctest runs the program: the picture goes there (the test's own tree
// is the working folder while it runs).
inline const std::filesystem::path kBuildFolder = std::filesystem::current_path();

// A colour scheme whose keys the checks tell apart: dark backgrounds, white
// names, red rise, green fall, blue highlight.
inline void UseTestColours() {
  auto& c = Settings().colors;
  for (int i = 0; i < static_cast<int>(std::size(c)); ++i) c[i] = RGB(128, 128, 128);
  c[17 - 1] = RGB(0, 0, 0);
  c[63 - 1] = RGB(32, 32, 32);
  c[64 - 1] = RGB(64, 0, 64);
  c[34 - 1] = RGB(48, 48, 96);
  c[19 - 1] = RGB(0, 220, 0);
  c[20 - 1] = RGB(220, 220, 220);
  c[21 - 1] = RGB(240, 0, 0);
  c[25 - 1] = RGB(0, 0, 230);
  c[47 - 1] = c[42 - 1] = RGB(255, 255, 255);
}

class ReadyWindow : public platform::Window {
 public:
  ReadyWindow() { CreateHandle(platform::WindowParams{}); }
};

class QuoteServiceFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();  // as the Qt backend does at start
    UseTestColours();
    quoteserver::ServerOptions o;
    o.simulatedStartMs = kServiceMorningMs;
    server_ = std::make_unique<quoteserver::QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=" << kDefaultNetTimeoutMs
        << "\r\n";  // a loaded machine may answer late
    std::ofstream(env_.user("SERVER.INI"), std::ios::binary) << "[Server]\r\nUserName=demo\r\nPassword=demo\r\n";
    std::filesystem::remove(env_.user("LP3.DAT"));  // the built-in default page: one quote list

    app::FrameParts parts;
    parts.trade = &trade_;
    parts.loadIndexStores = [] {};
    parts.loginDialog = [this](bool, app::LoginService& service) {
      ready_ = std::make_unique<ReadyWindow>();
      std::atomic<bool> done{false};
      std::atomic<int> outcome{3};
      std::thread connect([&] {
        if (service.LoginQuoteService(0, ready_->Handle(), false, false, 0) == 0) {
          service.CreateQuoteClients(ready_->Handle(), false);
          outcome = 1;
        }
        done = true;
      });
      while (!done) platform::RunModalLoop([&] { return done.load(); });
      connect.join();
      return outcome.load();
    };
    DressParts(parts);
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->FormCreate();
    ASSERT_EQ(frame_->GetConnectionState(), 3);
    frame_->resize(1000, 640);
    frame_->show();
    frame_->FormShow();
    env_.driver.ProcessPending();
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    if (server_) server_->stop();
    CurrentLogin() = LoginState{};
  }

  // A test that wants more of the program's own parts puts them in here.
  virtual void DressParts(app::FrameParts& parts) {}

  // The view of the page's first pane as its class (null when it is not one).
  template <class View>
  View* FirstView() {
    auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
    if (pages == nullptr || pages->Page() == nullptr || pages->Page()->Views().empty()) return nullptr;
    return dynamic_cast<View*>(pages->Page()->Views()[0]);
  }
  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }
  static int Near(QRgb p, COLORREF c, int tolerance = 60) {
    return std::abs(qRed(p) - static_cast<int>(c & 0xFF)) + std::abs(qGreen(p) - static_cast<int>((c >> 8) & 0xFF)) +
               std::abs(qBlue(p) - static_cast<int>((c >> 16) & 0xFF)) <=
           tolerance;
  }
  static int Inked(const QImage& image, RECT r, COLORREF c, int dx = 0, int dy = 0) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < image.width() && y + dy < image.height())
          n += Near(image.pixel(x + dx, y + dy), c) ? 1 : 0;
    return n;
  }

  MarketTestEnv env_;
  std::unique_ptr<quoteserver::QuoteServer> server_;
  apptest::ListTrade trade_;
  std::unique_ptr<ReadyWindow> ready_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
};

}  // namespace apptest
