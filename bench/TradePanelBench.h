// The trading panel as the benchmarks set it up: one contract's market, the
// main window's handle, Qt offscreen, and a logged-in session in a 1100 x 300
// frame.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "OffscreenQt.h"
#include "platform/windows/TestDriver.h"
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

using Qt = benchpages::OffscreenQt;
// The main window's handle (message 2566 would go there).
using Frame = benchpages::HandleWindow;

// A session over the market, logged in (page 12) with its panel docked in the
// frame, at once or when the benchmark has set the session up (OpenPanel).
template <class Market>
struct DeskOf {
  explicit DeskOf(bool open = true) {
    frame.resize(1100, 300);
    session = std::make_unique<tradeui::TradingSession>(&frame, window.Handle(), market, paths);
    if (open) OpenPanel();
  }
  void OpenPanel() {
    session->Model().page = 12;
    session->ToggleTradingPanel();
    session->PlaceInFrame(0, 0, 1100, 300);
  }
  Qt qt;
  platform::TestDriver driver;
  QWidget frame;
  Frame window;
  Market market;
  TradeSessionPaths paths{"./", "./", "./"};
  std::unique_ptr<tradeui::TradingSession> session;
};

using Desk = DeskOf<OneMarket>;

}  // namespace benchpanel
