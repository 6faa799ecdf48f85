// The trading panel in the running terminal: logged in to the test quote
// service, the trade button opens the panel on its login page, the trader
// logs in to the stand-in broker library, buys, and sees the position; the
// panel is pictured on its login page, logged in and docked, and floating.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../formula/IndexStoreTestSupport.h"
#include "AppTestSupport.h"
#include "app/FramePages.h"
#include "app/ProgramViews.h"
#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "app/trade/ProgramTradeSide.h"
#include "formula/VxIndexManager.h"
#include "kline/TTechForm.h"
#include "market/MarketTestEnv.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewRequest.h"
#include "platform/LoopbackPeer.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "quoteserver/QuoteServer.h"
#include "trade/AutoOrderText.h"
#include "trade/CleanStandInBroker.h"
#include "trade/ConditionOrderFile.h"
#include "trade/TraderDll.h"
#include "tradeui/AutoOrderCheck.h"
#include "tradeui/QueryPage.h"
#include "tradeui/TradePanelPages.h"
#include "tradeui/TradingSession.h"
#include "tradeui/reports/TTongJiDlg.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// 2026-12-14 10:00:30 market time (UTC+8): the morning session trades.
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;
const std::filesystem::path kBuildFolder = std::filesystem::current_path();
constexpr int kTradeButton = 14;  // "交易 F12" of the tool bar

// The candles of the K-line chart's main pane.
void DefineCandles() {
  CVxIndexManager& m = IndexManager();
  m.Clear();
  index_test::AddGroup(m, "G")->AddIndex(index_test::Def("K", "K:C,KSTICK;", kIndexPaneMain));
}

class TradePanelEndToEnd : public ::testing::Test {
 protected:
  // The program's own views (K-line charts) instead of the stand-ins.
  bool programViews_ = false;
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
  }
  void TearDown() override {
    apptest::CloseTradingFrame(env_.driver, frame_);
    server_->stop();
    CurrentLogin() = LoginState{};
  }
  void MakeFrame() {
    app::FrameParts parts;
    parts.trade = &trade_;
    parts.loadIndexStores = [] {};
    parts.views = programViews_ ? app::RegisterProgramViews : apptest::RegisterStandInViews;
    if (programViews_) parts.loadIndexStores = DefineCandles;
    parts.loginDialog = [this](bool, app::LoginService& service) {
      return apptest::LoginOnline(service, frame_->Handle());
    };
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
  }
  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }
  tradeui::TradingSession& Session() { return *trade_.Session(); }
  // The login page filled and confirmed as the trader does it, up to the logged-in page.
  bool LogInThroughThePanel() {
    Panel().servers->setCurrentRow(0);
    Panel().account->setText("80001");
    Panel().password->setText("111111");
    Panel().code->setText(QString::fromStdString(Panel().Drawn().digits));
    Panel().loginButton->click();
    const bool in = Pump([&] {
      const int page = Session().Model().page;
      if (page == 1 || page == 2 || page == 7 || page == 8) Panel().confirm->click();
      return page == 12;
    });
    env_.driver.ProcessPending();
    return in;
  }
  void StartFrame() {
    MakeFrame();
    frame_->FormCreate();
    frame_->resize(1100, 760);
    frame_->show();
    frame_->FormShow();
    env_.driver.ProcessPending();
  }
  tradeui::TradePanelView& Panel() { return Session().View(); }
  QImage Shot(const char* name) {
    frame_->PaintFrame();
    const QImage shot = frame_->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / name).string()), "PNG"));
    return shot;
  }
  // Pixels of one colour inside a rectangle of the frame's picture.
  static int Count(const QImage& shot, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(shot.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(shot.width() - 1, r.right()); ++x)
        n += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  }
  // Pixels whose one channel stands out: text drawn in (anti-aliased) blue,
  // the buy button's red and the sell button's green under the style's shading.
  template <typename Pick>
  static int Where(const QImage& shot, const QRect& r, Pick pick) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(shot.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(shot.width() - 1, r.right()); ++x) n += pick(shot.pixel(x, y));
    return n;
  }
  static bool Blue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110; }
  static bool Red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 160 && qBlue(p) < 160; }
  static bool Green(QRgb p) { return qGreen(p) > 110 && qRed(p) < 110 && qBlue(p) < 130; }
  QRect InFrame(QWidget* w) { return QRect(w->mapTo(frame_.get(), QPoint(0, 0)), w->size()); }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  app::ProgramTradeSide trade_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(TradePanelEndToEnd, TradeButtonLoginBuyFilledPositionShownDockedAndFloating) {
  MakeFrame();
  frame_->FormCreate();
  ASSERT_NE(trade_.Session(), nullptr);
  ASSERT_TRUE(trade_.LibraryBound());
  frame_->resize(1100, 760);
  frame_->show();
  frame_->FormShow();
  env_.driver.ProcessPending();
  const QRect fullArea = frame_->Chrome()->PageArea();

  // The panel opens at start; the trade button hides it and shows it again,
  // docked at the bottom of the page area.
  ASSERT_TRUE(Panel().isVisible());
  frame_->ToolButtonClick(kTradeButton, false);
  env_.driver.ProcessPending();
  EXPECT_FALSE(Panel().isVisible());
  EXPECT_EQ(frame_->PageAreaBesideTrade(), fullArea);
  frame_->ToolButtonClick(kTradeButton, false);
  env_.driver.ProcessPending();
  ASSERT_TRUE(Panel().isVisible());
  EXPECT_EQ(Session().Model().page, 0);
  const QRect docked = InFrame(&Panel());
  EXPECT_EQ(docked.bottom(), fullArea.bottom());
  EXPECT_EQ(docked.width(), fullArea.width());
  EXPECT_EQ(frame_->PageAreaBesideTrade().bottom(), docked.top() - 1) << "the page gives the panel its room";
  QImage shot = Shot("trade_login_page.png");
  // The login page: the panel's colour, the blue hint on the status line, the server list.
  EXPECT_GT(Count(shot, docked, qRgb(236, 240, 248)), 1000);
  EXPECT_GT(Where(shot, InFrame(Panel().status), Blue), 10);
  EXPECT_GT(Panel().servers->count(), 0);

  // Log in as the trader does.
  ASSERT_TRUE(LogInThroughThePanel());

  // A buy of rb2310 at a price above the market, confirmed, filled.
  Panel().entry->contract->setCurrentText("rb2310");
  Panel().entry->price->setText("3800");
  Panel().entry->volume->setText("2");
  env_.driver.Dialogs().AnswerBox(IDYES);
  Panel().entry->buy->click();
  auto hasPosition = [&] {
    tradeui::TradeListView* positions = Panel().lists->positions->list;
    for (int i = 0; i < positions->RowCount(); ++i) {
      if (positions->CellText(i, 0) == "rb2310") return true;
    }
    return false;
  };
  // The fill comes as a trade and then as the order's new state, two events:
  // the position can be listed before the order shows its fill.
  auto filled = [&] {
    for (const auto& o : Session().Model().orders)
      if (std::string(o.InstrumentID) == "rb2310" && o.TradedVolume == 2) return true;
    return false;
  };
  ASSERT_TRUE(Pump(hasPosition));
  EXPECT_NE(env_.Boxes().back().find("rb2310 买入 开仓 2手 价格: 3800.000"), std::string::npos);
  EXPECT_TRUE(Pump(filled));

  shot = Shot("trade_panel_docked.png");
  // Logged in and docked: the page tree, the red buy and green sell buttons, the lists.
  EXPECT_TRUE(Panel().tree->isVisible());
  EXPECT_FALSE(Panel().tabs->isVisible());
  // The buy button's caption and price line in red, the sell button's in green.
  EXPECT_GT(Where(shot, InFrame(Panel().entry->buy), Red), 40);
  EXPECT_GT(Where(shot, InFrame(Panel().entry->sell), Green), 40);
  EXPECT_EQ(Where(shot, InFrame(Panel().entry->buy), Green), 0);
  EXPECT_EQ(Where(shot, InFrame(Panel().entry->sell), Red), 0);
  EXPECT_FALSE(Panel().entry->BuyHint().empty()) << "the price line follows the quote";
  EXPECT_TRUE(Panel().lists->parts[0]->isVisible());
  EXPECT_TRUE(Panel().lists->parts[1]->isVisible());

  // Floating: over the page, with its own frame, caption band and tabs.
  Panel().commandButtons[1]->click();
  env_.driver.ProcessPending();
  EXPECT_FALSE(Panel().Docked());
  // The quick-deal bar takes its line at the top of the page area.
  tradeui::QuickDealBar& bar = Session().QuickDeal();
  ASSERT_TRUE(bar.isVisible());
  EXPECT_EQ(frame_->PageAreaBesideTrade(), fullArea.adjusted(0, tradeui::QuickDealBar::kHeight, 0, 0))
      << "the page has its area back but for the bar";
  EXPECT_EQ(bar.contract->currentText().toStdString(), "rb2310") << "the bar mirrors the panel";
  shot = Shot("trade_panel_floating.png");
  const QRect barArea = InFrame(&bar);
  EXPECT_EQ(barArea.top(), fullArea.top());
  EXPECT_EQ(barArea.height(), tradeui::QuickDealBar::kHeight);
  // 买开仓 all red; 卖平今 a green first character and blue after it.
  EXPECT_GT(Where(shot, InFrame(bar.buttons[0]), Red), 20);
  EXPECT_EQ(Where(shot, InFrame(bar.buttons[0]), Green), 0);
  EXPECT_GT(Where(shot, InFrame(bar.buttons[1]), Green), 5);
  EXPECT_GT(Where(shot, InFrame(bar.buttons[1]), Blue), 5);
  const QRect floating = InFrame(&Panel());
  EXPECT_EQ(floating.width(), 800);
  EXPECT_TRUE(Panel().tabs->isVisible());
  EXPECT_FALSE(Panel().tree->isVisible());
  EXPECT_EQ(shot.pixel(floating.left() + 100, floating.top()) & 0xFFFFFF, qRgb(0, 19, 140) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(floating.left() + 100, floating.top() + 2) & 0xFFFFFF, qRgb(0, 72, 241) & 0xFFFFFF);
  EXPECT_GT(Count(shot, QRect(floating.left() + 3, floating.top() + 3, 300, 21), qRgb(255, 255, 255)), 20)
      << "the title in white on the caption band";
}

// Logs in on the panel's login page in a UI mode, confirming every page.
template <typename Driver>
void LogInAs(tradeui::TradingSession& s, int mode, Driver& driver) {
  tradeui::TradePanelView& p = s.View();
  p.servers->setCurrentRow(0);
  p.account->setText("80001");
  p.password->setText("111111");
  p.code->setText(QString::fromStdString(p.Drawn().digits));
  p.uiButtons[mode]->setChecked(true);
  p.loginButton->click();
  ASSERT_TRUE(PumpUntil(
      driver,
      [&] {
        const int page = s.Model().page;
        if (page == 1 || page == 2 || page == 7 || page == 8) p.confirm->click();
        return page == 12;
      },
      10'000));
}

TEST_F(TradePanelEndToEnd, KeyboardPanelTakesItsKeysAndIsPictured) {
  MakeFrame();
  frame_->FormCreate();
  frame_->resize(1100, 760);
  frame_->show();
  frame_->FormShow();
  env_.driver.ProcessPending();
  LogInAs(Session(), 1, env_.driver);
  env_.driver.ProcessPending();
  tradeui::KeyboardOrderPanel& k = *Panel().keyboard;
  ASSERT_TRUE(k.isVisible());
  k.contract->setCurrentText("rb2310");
  k.price->setText("3718");
  k.volume->setText("1");
  ASSERT_TRUE(Pump([&] { return !k.openable->text().isEmpty(); })) << "the openable volume answers";
  // The digit 4 pressed on 买开仓 sends the 卖开仓 order.
  env_.driver.Dialogs().AnswerBox(IDYES);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, "4");
  QCoreApplication::sendEvent(k.orders[3], &press);
  ASSERT_TRUE(Pump([&] {
    for (const auto& o : Session().Model().orders)
      if (std::string(o.InstrumentID) == "rb2310" && o.Direction == '1' && o.OffsetFlag == '0') return true;
    return false;
  }));
  k.orders[3]->setFocus();
  const QImage shot = Shot("trade_keyboard_panel.png");
  // Buy buttons red, sell buttons green, the key digits black, the bid green and the ask red.
  EXPECT_GT(Where(shot, InFrame(k.orders[3]), Red), 30);
  EXPECT_EQ(Where(shot, InFrame(k.orders[3]), Green), 0);
  EXPECT_GT(Where(shot, InFrame(k.orders[0]), Green), 30);
  EXPECT_GT(Count(shot, QRect(InFrame(k.orders[0]).topLeft(), QSize(14, 32)), qRgb(0, 0, 0)), 5) << "key 4";
  EXPECT_GT(Where(shot, InFrame(k.bid), Green), 10);
  EXPECT_GT(Where(shot, InFrame(k.ask), Red), 10);
}

TEST_F(TradePanelEndToEnd, FastOrderRowSendsInOneClickAndIsPictured) {
  MakeFrame();
  frame_->FormCreate();
  frame_->resize(1100, 760);
  frame_->show();
  frame_->FormShow();
  env_.driver.ProcessPending();
  LogInAs(Session(), 2, env_.driver);
  env_.driver.ProcessPending();
  tradeui::FastOrderPanel& f = *Panel().fast;
  ASSERT_TRUE(f.isVisible());
  EXPECT_FALSE(Panel().entry->isVisible());
  // The row starts in its one-click layout; the trader switches it off to use the row.
  ASSERT_TRUE(f.oneClick->isChecked());
  f.oneClick->click();
  ASSERT_TRUE(f.send->isVisible());
  f.contract->setCurrentText("rb2310");
  f.volume->setText("2");
  f.price->setText("3722");
  const std::size_t boxes = env_.Boxes().size();
  f.send->click();
  ASSERT_TRUE(Pump([&] {
    for (const auto& o : Session().Model().orders)
      if (std::string(o.InstrumentID) == "rb2310" && o.Direction == '0' && o.TradedVolume == 2) return true;
    return false;
  }));
  EXPECT_EQ(env_.Boxes().size(), boxes) << "one click, no confirmation";
  const QImage shot = Shot("trade_fast_panel.png");
  // The row white (OrderColor 0), the direction's buy item red, the open item black.
  EXPECT_GT(Count(shot, InFrame(f.left), qRgb(255, 255, 255)), 2000);
  EXPECT_GT(Where(shot, InFrame(f.direction), Red), 10);
}

TEST_F(TradePanelEndToEnd, TheConditionBankAndOptionsPagesOpenFromThePageTree) {
  StartFrame();
  ASSERT_TRUE(Panel().isVisible());
  ASSERT_TRUE(LogInThroughThePanel());

  // 条件单: the condition-order page in the lists' place, its tabs and buttons.
  Panel().SelectTreeRow(4);
  env_.driver.ProcessPending();
  EXPECT_EQ(Session().Model().page, 22);
  QWidget* conditions = Panel().findChild<QWidget*>("PanelConditionOrder");
  ASSERT_NE(conditions, nullptr);
  ASSERT_TRUE(conditions->isVisible());
  EXPECT_FALSE(Panel().lists->isVisible());
  QImage shot = Shot("trade_condition_page.png");
  const QRect page = InFrame(conditions);
  EXPECT_GT(Count(shot, page, qRgb(255, 255, 255)), 5000) << "the white list";
  auto* tabs = conditions->findChild<QTabBar*>("XPTabControl4");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "未触发的条件单");

  // 银期转帐: the bank page with its two tabs, banks and balances to query.
  Panel().SelectTreeRow(8);
  env_.driver.ProcessPending();
  QWidget* bank = Panel().findChild<QWidget*>("BankPage");
  ASSERT_NE(bank, nullptr);
  ASSERT_TRUE(bank->isVisible());
  EXPECT_FALSE(conditions->isVisible());
  auto* banks = bank->findChild<QComboBox*>("XPComboBoxBank");
  ASSERT_NE(banks, nullptr);
  EXPECT_EQ(banks->count(), 2);
  auto* balance = bank->findChild<QLabel*>("PanelBank3");
  ASSERT_NE(balance, nullptr);
  EXPECT_EQ(balance->text().toStdString(), "待查");
  shot = Shot("trade_bank_page.png");
  EXPECT_GT(Where(shot, InFrame(bank), [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; }), 100)
      << "the page's texts";

  // 参数设置: the options dialog opens instead of a page; the panel keeps its page.
  QImage dialogShot;
  env_.driver.Dialogs().AnswerDialog("TOptionDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* dialog = static_cast<QWidget*>(call.dialog);
    dialog->show();
    dialogShot = dialog->grab().toImage();
    dialogShot.save(QString::fromStdString((kBuildFolder / "trade_options_dialog.png").string()), "PNG");
  });
  Panel().SelectTreeRow(6);
  env_.driver.ProcessPending();
  ASSERT_FALSE(dialogShot.isNull()) << "the dialog was shown";
  EXPECT_EQ(dialogShot.size(), QSize(648, 443));
  EXPECT_EQ(Session().Model().page, 17);
  EXPECT_EQ(Panel().TreeRow(), 8);
}

TEST_F(TradePanelEndToEnd, APositionIsListedMarkedOnTheKLineChartAndClosedByQuickClose) {
  programViews_ = true;
  platform::UseGdiWindowDcs();  // the chart's own painting shows in the frame's picture
  // Distinct colours on black: the position's line is known by its own colour.
  for (int i = 0; i < kColorSlots; ++i)
    Settings().colors[i] = RGB((i * 37) % 200 + 50, (i * 91) % 200 + 50, (i * 53) % 190 + 60);
  Settings().colors[0] = RGB(0, 0, 0);
  StartFrame();
  ASSERT_TRUE(LogInThroughThePanel());
  // A K-line chart of rb2310 in the page.
  const STKNAME* rb = nullptr;
  for (int i = 0; i < TDataIO::GetFuturesMarketCount() && rb == nullptr; ++i)
    rb = TDataIO::FindSecurityByShortCode("rb2310", TDataIO::GetFuturesMarket(i));
  ASSERT_NE(rb, nullptr);
  auto* framePages = dynamic_cast<app::FramePages*>(frame_->Pages());
  ASSERT_NE(framePages, nullptr);
  auto& pages = *framePages;
  ViewRequest request;
  InitViewAttributes(VIEW_KLINE, &request.attr, pages.Resolver());
  request.attr.instrument = STKPTR(rb->market, 0, rb->codeIndex);
  SendMessage(frame_->Handle(), 2026, 0, reinterpret_cast<LPARAM>(&request));
  env_.driver.ProcessPending();
  auto* chart = dynamic_cast<TTechForm*>(pages.Page()->ActiveView());
  ASSERT_NE(chart, nullptr) << "the program's K-line view";
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(100);
    return chart->Model().BarCount > 5;
  }));

  // A buy of 2 rb2310, filled: the position in the list and as a mark on the chart.
  auto& positions = *Panel().lists->positions->list;
  auto row = [&]() {
    for (int i = 0; i < positions.RowCount(); ++i)
      if (positions.CellText(i, 0) == "rb2310" && positions.CellText(i, 1) == "买　") return i;
    return -1;
  };
  Panel().entry->contract->setCurrentText("rb2310");
  Panel().entry->price->setText("3800");
  Panel().entry->volume->setText("2");
  env_.driver.Dialogs().AnswerBox(IDYES);
  Panel().entry->buy->click();
  ASSERT_TRUE(Pump([&] { return row() >= 0; }));
  EXPECT_EQ(positions.CellText(row(), 3), "2");
  ASSERT_TRUE(Pump([&] { return chart->PositionMarks[0].Volume == 2; }))
      << "message 2565 makes the chart fetch its marks";
  EXPECT_EQ(chart->PositionMarks[0].Direction, '0');
  chart->RenderAndRefresh();
  frame_->PaintFrame();
  QImage shot = frame_->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "trade_kline_mark.png").string()), "PNG"));
  shot = Shot("trade_lists_in_frame.png");
  // The mark: a line of the position colour across the chart's main pane.
  const RECT plot = chart->PlotRect(0);
  const QPoint origin = chart->mapTo(frame_.get(), QPoint(0, 0));
  const COLORREF mark = Settings().colors[44];
  int markPixels = 0;
  for (int y = origin.y() + plot.top; y < origin.y() + plot.bottom && y < shot.height(); ++y)
    for (int x = origin.x() + plot.left; x < origin.x() + plot.right && x < shot.width(); ++x)
      markPixels +=
          (shot.pixel(x, y) & 0xFFFFFF) == (qRgb(mark & 0xFF, (mark >> 8) & 0xFF, (mark >> 16) & 0xFF) & 0xFFFFFF);
  EXPECT_GT(markPixels, (plot.right - plot.left) / 2) << "the position's line";
  // The candles themselves are there (rising or falling colours).
  int candles = 0;
  for (int slot : {2, 3}) {
    const COLORREF c = Settings().colors[slot - 1];
    for (int y = origin.y() + plot.top; y < origin.y() + plot.bottom && y < shot.height(); ++y)
      for (int x = origin.x() + plot.left; x < origin.x() + plot.right && x < shot.width(); ++x)
        candles += (shot.pixel(x, y) & 0xFFFFFF) == (qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF);
  }
  EXPECT_GT(candles, 50);
  // The list drawn in the frame: the long in red on its row.
  const QRect list(positions.viewport()->mapTo(frame_.get(), QPoint(0, 0)), positions.viewport()->size());
  EXPECT_GT(Where(shot, list, Red), 20);

  // Quick close from the positions part: the position goes, and so does its mark.
  positions.SelectRows({row()});
  Panel().lists->positions->buttons[0]->click();
  ASSERT_TRUE(Pump([&] { return row() < 0; })) << "the sell-close task fills";
  ASSERT_TRUE(Pump([&] { return chart->PositionMarks[0].Volume == 0; }));
  IndexManager().Clear();
}

}  // namespace

namespace {

TEST_F(TradePanelEndToEnd, TheQueriesPageOpensFromThePageTreeAndShowsTheFunds) {
  StartFrame();
  ASSERT_TRUE(Panel().isVisible());
  ASSERT_TRUE(LogInThroughThePanel());

  // 查询: the queries page in the page area, the funds asked of the library.
  Panel().SelectTreeRow(5);
  env_.driver.ProcessPending();
  EXPECT_EQ(Session().Model().page, 16);
  auto* page = Panel().findChild<tradeui::QueryPage*>("QueryPage");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->isVisible());
  EXPECT_FALSE(Panel().lists->isVisible());
  ASSERT_EQ(page->tabs->count(), 7);
  EXPECT_EQ(page->tabs->tabText(0).toStdString(), "资金状况");
  EXPECT_EQ(page->tabs->tabText(6).toStdString(), "修改密码");
  EXPECT_FALSE(page->firstDate->text().isEmpty()) << "the trading day";
  page->query->click();
  ASSERT_TRUE(Pump([&] { return page->memo->toPlainText().contains(QString::fromUtf8("可用资金")); }));
  QImage shot = Shot("trade_query_page.png");
  const QRect memo = InFrame(page->memo);
  EXPECT_GT(Count(shot, memo, qRgb(255, 255, 255)), memo.width() * memo.height() / 2) << "the white memo";
  EXPECT_GT(Where(shot, memo, [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; }), 100)
      << "the funds' lines";
  EXPECT_GT(Where(shot, InFrame(page->status), Blue), 20) << "the blue date hint";

  // The password tab: its panel instead of the dates and the memo.
  page->tabs->setCurrentIndex(6);
  env_.driver.ProcessPending();
  EXPECT_TRUE(page->passwordPanel->isVisible());
  EXPECT_FALSE(page->memo->isVisible());
}

}  // namespace

namespace {

// 帮助及说明 and 交易统计 of the page tree: the help page in the page area, and
// the account report over the last week, walked through the library and drawn.
TEST_F(TradePanelEndToEnd, TheHelpPageAndTheAccountReportOpenFromThePageTree) {
  // The library's trading day is the terminal's: the last week's statements are issued.
  const std::string script = env_.tree.path("bridge.ini");
  std::ofstream(script, std::ios::binary) << "trading_date=20231115\n";
  setenv("KALO_TRADEBRIDGE_SCRIPT", script.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("KALO_TRADEBRIDGE_SCRIPT"); }
  } unset;
  StartFrame();
  ASSERT_TRUE(LogInThroughThePanel());

  Panel().SelectTreeRow(7);
  env_.driver.ProcessPending();
  EXPECT_EQ(Session().Model().page, 19);
  ASSERT_TRUE(Panel().helpPage->isVisible());
  EXPECT_FALSE(Panel().lists->isVisible());
  EXPECT_FALSE(Panel().pageStandIn->isVisible());
  QImage shot = Shot("trade_help_page.png");
  const QRect help = InFrame(Panel().helpPage);
  EXPECT_GT(Count(shot, help, qRgb(255, 255, 255)), help.width() * help.height() / 2) << "the white page";
  EXPECT_GT(Where(shot, help, [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; }), 50)
      << "the help texts";

  QImage report;
  std::string range, account;
  env_.driver.Dialogs().AnswerDialog("TTongJiDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<tradeui::TTongJiDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    dialog->XPRadioButton2->click();
    dialog->XPButton1Click();
    ASSERT_TRUE(Pump([&] { return !dialog->Walk().Running() && dialog->XPButton1->isEnabled(); }))
        << "the week's statements arrive";
    range = dialog->Range().start + "-" + dialog->Range().end;
    account = dialog->Account().Id;
    env_.driver.ProcessPending();
    report = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    report.save(QString::fromStdString((kBuildFolder / "trade_account_report.png").string()), "PNG");
  });
  Panel().SelectTreeRow(9);
  env_.driver.ProcessPending();
  ASSERT_FALSE(report.isNull()) << "the report dialog was shown";
  EXPECT_EQ(range, "20231108-20231114");
  EXPECT_EQ(account, "80001") << "read from the statements";
  EXPECT_EQ(Session().Model().page, 19) << "the panel keeps its page";
  // Below the range bar: the white report with the equity curve drawn in orange.
  const QRect body(0, 77, report.width(), report.height() - 77);
  EXPECT_GT(Count(report, body, qRgb(255, 255, 255)), body.width() * body.height() / 3);
  EXPECT_GT(Count(report, body, qRgb(255, 127, 40)), 50) << "the equity curve";
  EXPECT_GT(Count(report, body, qRgb(0x13, 0x65, 0x8c)), 500) << "the tables' head rows";
}

}  // namespace

namespace {

// A condition order kept from an earlier session: after the login the panel
// shows the check page listing it before the trade page.
TEST_F(TradePanelEndToEnd, AKeptConditionOrderIsCheckedAfterTheLogin) {
  ConditionOrder kept{};
  autoorder::SetField(kept.InstrumentID, "IF2309");
  kept.Direction = '0';
  kept.OffsetFlag = '0';
  kept.HedgeFlag = '1';
  kept.TickCount = 1;
  kept.PriceKind = conditionprice::kOpponent;
  kept.Volume = 1;
  kept.Level = 3800;
  kept.CancelAfter = -1;
  const std::string account = Settings().userFolder + "80001";
  std::filesystem::create_directories(account);
  ASSERT_EQ(WriteConditionList(account + "/DEALLIST.SET", {kept}), ConditionSaveResult::kOk);
  StartFrame();
  Panel().servers->setCurrentRow(0);
  Panel().account->setText("80001");
  Panel().password->setText("111111");
  Panel().code->setText(QString::fromStdString(Panel().Drawn().digits));
  Panel().loginButton->click();
  ASSERT_TRUE(Pump([&] {
    const int page = Session().Model().page;
    if (page == 1 || page == 2 || page == 7 || page == 8) Panel().confirm->click();
    return page == 9;
  })) << "the check page";
  env_.driver.ProcessPending();
  ASSERT_TRUE(Panel().CheckPage()->isVisible());
  QTreeWidget& list = *Session().Pages().CheckPage()->List();
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(0).toStdString(), "价格触发");
  const QImage shot = Shot("trade_check_page.png");
  const QRect page = InFrame(Panel().CheckPage());
  EXPECT_GT(Count(shot, page, qRgb(0, 0, 255)), 10) << "the blue 删除 link";
  EXPECT_GT(Where(shot, QRect(page.topLeft(), QSize(page.width(), 24)),
                  [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; }),
            100)
      << "the instruction above the list";
  // 确认: on to the trade page.
  Panel().checkConfirm->click();
  ASSERT_TRUE(Pump([&] { return Session().Model().page == 12; }));
}

}  // namespace
