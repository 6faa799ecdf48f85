// The trading panel as the benchmarks set it up: one contract's market, the
// main window's handle, Qt offscreen, and a logged-in session in a 1100 x 300
// frame.
#pragma once

#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/QtApplication.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "tradeui/TradingSession.h"

namespace benchpanel {

struct OneMarket : tradeui::TradeMarket {
  bool FindInstrument(const std::string&, std::uint32_t* item) override {
    *item = 1u << 16;
    return true;
  }
  const STKREAL* LiveQuote(std::uint32_t) override { return nullptr; }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 10; }
  int PriceDecimals(std::uint32_t) override { return 1; }
  std::uint8_t Rights() override { return 0xFF; }
};

// The main window's handle (message 2566 would go there).
struct Frame : platform::Window {
  Frame() { CreateHandle({}); }
};

struct Qt {
  Qt() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
  }
};

// A session logged in (page 12), its panel docked in the frame.
struct Desk {
  Desk() {
    frame.resize(1100, 300);
    session = std::make_unique<tradeui::TradingSession>(&frame, window.Handle(), market, paths);
    session->Model().page = 12;
    session->ToggleTradingPanel();
    session->PlaceInFrame(0, 0, 1100, 300);
  }
  Qt qt;
  platform::TestDriver driver;
  QWidget frame;
  Frame window;
  OneMarket market;
  TradeSessionPaths paths{"./", "./", "./"};
  std::unique_ptr<tradeui::TradingSession> session;
};

}  // namespace benchpanel
