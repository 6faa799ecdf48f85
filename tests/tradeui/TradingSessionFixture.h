// The trading session against the stand-in broker library, as the tests of
// the trading panel drive it: a fake market, the main window that takes
// message 2566, and the login walk.
#pragma once

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include "platform/TempFolder.h"
#include "platform/profile/Profile.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"
#include "trade/TradeEventSink.h"
#include "trade/TraderDll.h"
#include "tradeui/TradingSession.h"

namespace tradeui_testing {

namespace fs = std::filesystem;
using namespace tradeui;

// Quotes of the test's contracts, raw prices with a divisor of 10.
class FakeMarket : public TradeMarket {
 public:
  FakeMarket() {
    Set("rb2310", 3720, 3719, 3721);
    Set("cu2309", 68500, 68490, 68510);
    Set("IF2309", 3800, 3799.8, 3800.2);
    Set("SR309", 6850, 6849, 6851);
  }
  void Set(const std::string& code, double last, double bid, double ask) {
    std::uint32_t item = 0;
    FindInstrument(code, &item);
    STKREAL& q = quotes[item];
    q.last = static_cast<std::uint32_t>(last * 10 + 0.5);
    q.bids[0].price = static_cast<std::uint32_t>(bid * 10 + 0.5);
    q.asks[0].price = static_cast<std::uint32_t>(ask * 10 + 0.5);
    q.prevClose = q.last;
  }
  bool FindInstrument(const std::string& code, std::uint32_t* item) override {
    auto [it, added] = items.emplace(code, static_cast<std::uint32_t>(items.size() + 1) << 16);
    *item = it->second;
    return true;
  }
  const STKREAL* LiveQuote(std::uint32_t item) override {
    const auto it = quotes.find(item);
    return it == quotes.end() ? nullptr : &it->second;
  }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 10; }
  int PriceDecimals(std::uint32_t) override { return 1; }
  std::uint8_t Rights() override { return rights; }
  void SetOrderContract(std::uint32_t item) override { orderContract = item; }
  bool TradingHoursNow() override { return trading; }

  std::map<std::string, std::uint32_t> items;
  std::map<std::uint32_t, STKREAL> quotes;
  std::uint8_t rights = 0xFF;
  bool trading = false;  // the trading-time clock's market trades now
  std::uint32_t orderContract = kNoOrderContract;
};

// The main window: message 2566 goes to the session.
class MainWindow : public platform::Window {
 public:
  MainWindow() { CreateHandle({}); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == 2566 && session != nullptr) {
      session->OnTradeEvent(wParam, lParam);
      return 0;
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  TradingSession* session = nullptr;
};

class TradingSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    Script(std::string("quotes=") + (data ? data : ".") + "/../../trade/data/quotes.txt");
    Script("trading_date=20230901");
    Script("login_flags=10");
    fs::create_directories(paths_.cfgFolder);
    fs::create_directories(paths_.dataPrefix);
    frameWidget_ = std::make_unique<QWidget>();
    frameWidget_->resize(1000, 700);
    std::unique_ptr<PanelWidgets> made;
    if (madeAhead_) {
      // As the main window makes them during its login, shown before the session comes.
      made = std::make_unique<PanelWidgets>(frameWidget_.get());
      madeView_ = made->View();
      madeBar_ = made->Bar();
      frameWidget_->show();
      QCoreApplication::processEvents();
      madeShownEarly_ = madeView_->isVisible() || madeBar_->isVisible();
    }
    session_ = std::make_unique<TradingSession>(frameWidget_.get(), window_.Handle(), market_, paths_, std::move(made));
    window_.session = session_.get();
    View().onPageShown = [this](int page) {
      if (pages_.empty() || pages_.back() != page) pages_.push_back(page);
    };
    frameWidget_->show();
    session_->Create();
    ASSERT_TRUE(session_->LibraryBound());
    session_->ToggleTradingPanel();
    session_->PlaceInFrame(0, 0, 1000, 700);
  }
  void TearDown() override {
    window_.session = nullptr;
    session_.reset();
    frameWidget_.reset();
    UnloadTraderDll();
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }
  void Script(const std::string& line) { AppendBridgeScript(script_, line); }
  void Pump() { ASSERT_TRUE(SettleTradeSession()) << "the session never came to rest"; }
  TradePanelView& View() { return session_->View(); }
  void FillLoginPage(const char* password = "111111") {
    View().servers->setCurrentRow(0);
    View().account->setText("80001");
    View().password->setText(password);
    View().code->setText(QString::fromStdString(View().Drawn().digits));
  }
  // Logs in, pressing the confirmation button on every page that waits for it.
  // uiMode -1: the mode the page shows already.
  void LogIn(int uiMode = -1) {
    FillLoginPage();
    if (uiMode >= 0) View().uiButtons[uiMode]->setChecked(true);
    session_->LoginClick();
    for (int i = 0; i < 20 && session_->Model().page != 12; ++i) {
      Pump();
      const int page = session_->Model().page;
      if (page == 1 || page == 2 || page == 7 || page == 8) session_->ConfirmClick();
    }
    Pump();
    ASSERT_EQ(session_->Model().page, 12);
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : driver_.Dialogs().Boxes()) out.push_back(b.text);
    return out;
  }
  // The trade log's lines of today, "code|text" in UTF-8.
  std::vector<std::string> LogLines() {
    session_->Handler().Log().CloseTradeLog();
    std::vector<std::string> lines;
    for (const auto& e : fs::directory_iterator(paths_.dataPrefix + "80001/tradelog")) {
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);)
        lines.push_back(platform::GbkToUtf8(line.substr(line.find('|') + 1)));
    }
    return lines;
  }
  int Count(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // A contract picked asks for its openable volume: the answer is taken in.
  void Order(const char* contract, const char* price, const char* volume) {
    View().entry->contract->setCurrentText(contract);
    View().entry->price->setText(QString::fromUtf8(price));
    View().entry->volume->setText(volume);
    Pump();
  }
  // A one-lot buy to open kept for the open (status 'p'), as the book holds it.
  static CKaloOrderField KeptOrder(const char* contract, const char* ref, double price = 0) {
    CKaloOrderField o{};
    std::strncpy(o.InstrumentID, contract, sizeof o.InstrumentID - 1);
    std::strncpy(o.OrderRef, ref, sizeof o.OrderRef - 1);
    o.Direction = '0';
    o.OffsetFlag = '0';
    o.HedgeFlag = '1';
    o.Status = 'p';
    o.Volume = 1;
    o.Price = price;
    return o;
  }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::string script_ = folder_.path("bridge.ini");
  TradeSessionPaths paths_{folder_.path("data") + "/", folder_.path("cfg") + "/", folder_.path("prog") + "/",
                           "../svcclient/svcclient", "../svcclient/"};
  std::unique_ptr<QWidget> frameWidget_;
  MainWindow window_;
  FakeMarket market_;
  std::unique_ptr<TradingSession> session_;
  std::vector<int> pages_;
  // The panel's widgets made before the session (PanelWidgets), and whether
  // either showed with the frame before the session took them.
  bool madeAhead_ = false;
  QWidget* madeView_ = nullptr;
  QWidget* madeBar_ = nullptr;
  bool madeShownEarly_ = false;
};

}  // namespace tradeui_testing
