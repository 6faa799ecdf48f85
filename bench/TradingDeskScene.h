// A trading benchmark's scene: the trading panel of a session docked in a
// 1100x300 frame under offscreen Qt and the fake loop, the market the
// benchmark's own.
#pragma once

#include <QWidget>
#include <memory>

#include "OffscreenQt.h"
#include "platform/windows/TestDriver.h"
#include "tradeui/TradingSession.h"

namespace benchpages {

template <class Market>
struct TradingDeskScene {
  static constexpr int kWidth = 1100, kHeight = 300;

  TradingDeskScene() {
    frame.resize(kWidth, kHeight);
    session = std::make_unique<tradeui::TradingSession>(&frame, window.Handle(), market, paths);
  }
  // Opens the panel on the page, filling the frame.
  void OpenPanel(int page) {
    session->Model().page = page;
    session->ToggleTradingPanel();
    session->PlaceInFrame(0, 0, kWidth, kHeight);
  }

  OffscreenQt qt;
  platform::TestDriver driver;
  QWidget frame;
  HandleWindow window;
  Market market;
  TradeSessionPaths paths{"./", "./", "./"};
  std::unique_ptr<tradeui::TradingSession> session;
};

}  // namespace benchpages
