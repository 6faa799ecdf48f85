// The quote list in the running program against the test quote service: the
// default page's list filled from the service, a pushed quote changing and
// lighting its cell, a sort by 幅度% following the service's ranking, and a
// picture of the main window with the list.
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
#include "app/TMFrame.h"
#include "market/MarketTestEnv.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "net/LoginState.h"
#include "pages/TMultiViewMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "quotes/QuoteFields.h"
#include "quotes/ReportColumns.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;

// 2026-12-14 10:00:30 market time (UTC+8): the morning session trades.
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

// Where ctest runs the program: the picture goes there (the test's own tree
// is the working folder while it runs).
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

// A colour scheme whose keys the checks tell apart: dark backgrounds, white
// names, red rise, green fall, blue highlight.
void UseTestColours() {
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

class QuoteListRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    UseTestColours();
    quoteserver::ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=2000\r\n";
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

  TReport* List() {
    auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
    if (pages == nullptr || pages->Page() == nullptr || pages->Page()->Views().empty()) return nullptr;
    return dynamic_cast<TReport*>(pages->Page()->Views()[0]);
  }
  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }
  int ColumnOf(const TReport& r, int id) {
    for (uint32_t c = 0; c < r.m_Attr.columnCount; ++c)
      if (r.m_Attr.columns[c] == id) return static_cast<int>(c);
    return -1;
  }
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
  double Field(const ReportRow& row, int column) {
    double v = 0;
    GetQuoteFieldValue(RowInstrument(row), column, &v);
    return v;
  }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  apptest::ListTrade trade_;
  std::unique_ptr<ReadyWindow> ready_;
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(QuoteListRunTest, DefaultPageListFillsLightsAPushedQuoteAndFollowsTheRanking) {
  TReport* r = List();
  ASSERT_NE(r, nullptr) << "the default page's pane is the real quote list";
  ASSERT_FALSE(r->Failed());
  ASSERT_GT(r->RowCount(), 2) << "rows from the service's market tables";
  const int lastCol = ColumnOf(*r, kColLast);
  ASSERT_GE(lastCol, 0);

  // The list subscribes its visible rows; the service's pushed quotes fill
  // the price cells and light the changed ones.
  ReportRow* rows = const_cast<ReportRow*>(r->RowEntries());
  const int shown = std::min(r->RowCount(), r->Model().VisibleRowCount());
  int litRow = -1;
  ASSERT_TRUE(Pump([&] {
    for (int i = 0; i < shown && litRow < 0; ++i)
      if (r->IsRowFlashing(rows[i]) && r->IsCellFlashing(kColLast, rows[i])) litRow = i;
    return litRow >= 0;
  })) << "a pushed quote lit a visible last price";
  const std::uint32_t litPrice = TDataIO::Market(rows[litRow].market)->Quotes()[rows[litRow].index].last;
  EXPECT_NE(litPrice, 0u);
  r->GridControl().PaintAll();
  EXPECT_GT(Inked(r->GridImage(), r->Model().CellRect(lastCol, litRow + 1), SchemeColor(25)), 10)
      << "the changed price on the highlight colour";

  // Sort by 幅度% through the service: the rows follow its ranking, the
  // change against the previous close, largest first (the pushed quotes carry
  // the prices the ranking used, the clock standing still).
  auto serviceChange = [&](const ReportRow& row) {
    const auto& q = TDataIO::Market(row.market)->Quotes()[row.index];
    return q.prevClose == 0 ? 0.0 : (double(q.last) - q.prevClose) * 100.0 / q.prevClose;
  };
  auto ranked = [&](auto value) {
    for (int i = 1; i < r->RowCount(); ++i)
      if (value(rows[i - 1]) < value(rows[i]) - 1e-3) return false;
    return value(rows[0]) != value(rows[r->RowCount() - 1]);
  };
  const std::int32_t sequence = r->SortSequence();
  ASSERT_FALSE(ranked(serviceChange)) << "the block's order is not the ranking's";
  PostMessage(r->Handle(), UM_REPORT_RELOAD, kColChangePct, 0);
  env_.driver.ProcessPending();
  EXPECT_EQ(r->SortSequence(), sequence + 1);
  EXPECT_TRUE(Pump([&] { return ranked(serviceChange); })) << "rows ranked by the service's change, largest first";
  EXPECT_LT(Field(rows[r->RowCount() - 1], kColChangePct), Field(rows[0], kColChangePct));
  EXPECT_EQ(r->m_Attr.sortColumn, static_cast<uint32_t>(kColChangePct));
}

TEST_F(QuoteListRunTest, ScreenshotOfTheMainWindowWithTheQuoteList) {
  TReport* r = List();
  ASSERT_NE(r, nullptr);
  const STKPTR first = RowInstrument(r->RowEntries()[0]);
  ASSERT_TRUE(Pump([&] {
    const auto& q = TDataIO::Market(first.market)->Quotes()[first.index];
    return q.last != 0;
  }));
  env_.driver.RunFor(2000);
  InvalidateRect(r->Handle(), nullptr, TRUE);
  r->GridControl().PaintAll();
  env_.driver.ProcessPending();
  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "main_window_quote_list.png").string()), "PNG"));

  // Where the list's grid sits in the picture.
  const QPoint at = r->GridControl().mapTo(frame_.get(), QPoint(0, 0));
  const int nameCol = ColumnOf(*r, kColName), lastCol = ColumnOf(*r, kColLast);
  ASSERT_GE(nameCol, 0);
  ASSERT_GE(lastCol, 0);
  // The header: titles (Chinese glyphs) drawn on COLOR34 over the name and
  // the price columns.
  const int visible = std::min(r->RowCount(), r->Model().VisibleRowCount());
  ASSERT_GT(visible, 2);
  for (int col : {nameCol, lastCol}) {
    const RECT header = r->Model().CellRect(col, 0);
    EXPECT_GT(Inked(shot, header, SchemeColor(34), at.x(), at.y()), 100) << "header background " << col;
    int ink = 0;
    for (int y = header.top; y < header.bottom; ++y)
      for (int x = header.left; x < header.right; ++x)
        ink += Near(shot.pixel(x + at.x(), y + at.y()), SchemeColor(34), 150) ? 0 : 1;
    EXPECT_GT(ink, 20) << "the title is drawn " << col;
  }
  // Data rows on COLOR17 and COLOR63 by turns.
  EXPECT_GT(Inked(shot, r->Model().CellRect(lastCol, 2), SchemeColor(63), at.x(), at.y()), 100);
  EXPECT_GT(Inked(shot, r->Model().CellRect(lastCol, 3), SchemeColor(17), at.x(), at.y()), 100);
  // Prices: red where the last is above the reference, green where below.
  int checked = 0;
  for (int row = 1; row <= visible; ++row) {
    double change = 0;
    if (GetQuoteFieldValue(RowInstrument(r->RowEntries()[row - 1]), kColChange, &change) == 0 || change == 0) continue;
    const RECT c = r->Model().CellRect(lastCol, row);
    const int red = Inked(shot, c, SchemeColor(21), at.x(), at.y());
    const int green = Inked(shot, c, SchemeColor(19), at.x(), at.y());
    if (change > 0) {
      EXPECT_GT(red, 5) << row;
      EXPECT_EQ(green, 0) << row;
    } else {
      EXPECT_GT(green, 5) << row;
      EXPECT_EQ(red, 0) << row;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "some rows moved since the reference price";
}

}  // namespace
