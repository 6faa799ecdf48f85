// A page with chart views over a small market, headless: a stock market
// (stocks and an index class), a Hong Kong market, a futures market and one
// user block; a test chart view derived from the chart base that renders a
// plain picture and counts its renders; hosts that record what the views ask
// of the main window.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartViewHost.h"
#include "charts/TDrawView.h"
#include "market/CDataAgent.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "pages/PageWindowFixture.h"
#include "platform/painting/Dc.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"

namespace charttest {

inline constexpr int kStockMarket = 0;
inline constexpr int kHongKong = 1;
inline constexpr int kFuturesMarket = 2;
inline constexpr int kForeignFutures = 3;

// Colour for a 1-based scheme number. The default formula keeps each channel between 40 and 239,
// so no other number comes out as number 1's black: 2 gives RGB(114, 222, 146). Tests recompute
// expected colours with this function instead of reading the settings.
inline COLORREF SchemeKey(int n) {
  switch (n) {
    case 1:
      return RGB(0, 0, 0);
    case 16:
      return RGB(200, 200, 200);
    case 21:
      return RGB(240, 0, 0);
    default:
      return RGB((n * 37) % 200 + 40, (n * 91) % 200 + 40, (n * 53) % 200 + 40);
  }
}

// The chart the tests derive: a background, a red diagonal, a render count.
class TestChartView : public TDrawView {
 public:
  explicit TestChartView(const ViewBuildArgs& a) : TDrawView(a) {}
  // The base paints first, so the block and the diagonal lie on top of its picture. Both counters
  // go up before any drawing, one step per call, which lets a test prove that an action caused no
  // new render.
  void PaintChart() override {
    ++renders;
    // Bit 0 of PrintState marks a render made while printing; such a render raises both counters.
    if (PrintState & 1) ++printRenders;
    TDrawView::PaintChart();
    HDC dc = GetDC(Handle());
    // A light colour outside the scheme's backgrounds: ink on paper all the same.
    RECT block{20, 20, 120, 120};
    // FillRect leaves out the right and bottom edges, so the block covers 20 to 119 both ways. The
    // print test samples its middle at (70, 70).
    HBRUSH light = CreateSolidBrush(RGB(240, 240, 255));
    FillRect(dc, &block, light);
    DeleteObject(light);
    HPEN pen = CreatePen(PS_SOLID, 1, SchemeKey(21));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 200, 200);
    // A pen still selected into a device context must not be deleted, so the old object goes back
    // in first.
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(Handle(), dc);
  }
  void ShowSubPage(int code) override { subPages.push_back(code); }
  // The base's result is dropped and 1 is returned for every code. For code 1 the instrument is
  // stored after the base has run, so the base still sees the previous one in m_Attr.
  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override {
    TDrawView::HandleCommand(code, instrument, arg1, arg2);
    if (code == 1) m_Attr.instrument = instrument;
    return 1;
  }
  using TDrawView::HandleCommand;
  int renders = 0;
  int printRenders = 0;
  std::vector<int> subPages;
};

// One object serves as both hosts. Calls from the views are appended to lists or counted, while
// answers come from public fields that a test fills before it acts.
class RecordingHosts : public QuoteViewHost, public ChartViewHost {
 public:
  TBlockGroup* Blocks() override { return blocks; }
  HWND MainWindow() override { return main; }
  // Keeps the index but not the market of the instrument, and drops the last argument; a test that
  // needs either must extend Notice.
  void NotifyViews(int code, const STKPTR& s, int a, int) override { notices.push_back({code, s.index, a}); }
  void UncheckLinkItem() override { ++linkUnchecked; }
  bool ChooseInstrument(HWND, int market, STKPTR* chosen) override {
    // The market is recorded before the choice is looked at, so a refused chooser leaves a trace
    // too. With no choice, *chosen stays as it was.
    chooserMarkets.push_back(market);
    if (choice.IsNone()) return false;
    *chosen = choice;
    return true;
  }
  bool HasAlarmEngine() override { return alarmEngine; }
  bool EditNewAlarm(HWND, const STKPTR&) override {
    ++alarmEdits;
    return alarmAccepted;
  }
  void RequestBrokerQueue(const STKPTR& s) override { brokerQueues.push_back(s.index); }
  // The map is keyed by UTF-8 text while the view asks in GBK, so the name is converted on the way
  // in and the key text on the way out. An unknown command yields an empty string.
  std::string HotkeyCaption(const std::string& commandGbk) override {
    auto it = keys.find(platform::GbkToUtf8(commandGbk));
    return it == keys.end() ? std::string() : platform::GBK(it->second);
  }
  void SetOrderPriceFromView(const STKPTR& s, double price) override { prices.push_back({s.index, price}); }
  // Joins the two codes with a bar, so an empty second code shows as "cu1301|". The mark arrays
  // are left untouched.
  void GetChartTradeMarks(const char* code, const char* second, PositionMark*, int, OrderMark*, int) override {
    codes.push_back(std::string(code) + "|" + second);
  }
  struct Notice {
    int code;
    int index;
    int block;
  };
  TBlockGroup* blocks = nullptr;
  HWND main = 0;
  std::vector<Notice> notices;
  std::vector<std::pair<int, double>> prices;
  std::vector<std::string> codes;
  std::map<std::string, std::string> keys;  // command name -> key text
  int linkUnchecked = 0;
  std::vector<int> chooserMarkets;
  STKPTR choice{255, 255, 0xFFFF};
  bool alarmEngine = false, alarmAccepted = false;
  int alarmEdits = 0;
  std::vector<int> brokerQueues;
};

class ChartViewEnv {
 public:
  // Order matters: the markets are built first, then the colours are set, and the block file is on
  // disk before the block group is created, so that the group can find its one block.
  ChartViewEnv() {
    fixtures::ClassDesc stock{"A", false};
    fixtures::ClassDesc index{"I", true};
    fixtures::MarketDesc sh{0, 1, "SH", "sh", "sh", 8, 100, {stock, index}};
    fixtures::MarketDesc hk{1, 6, "HK", "hk", "hk", 8, 100, {stock}};
    fixtures::ClassDesc fut{"F", false};
    // Three classes are needed because SR1309 below belongs to class 2.
    fixtures::MarketDesc sf{2, 2, "SF", "sf", "sf", 8, 100, {fut, {"G", false}, {"H", false}}};
    // The index is row 0 and the stock row 1, so Stk(kStockMarket, 0) is the index and
    // Stk(kStockMarket, 1) the stock.
    std::vector<fixtures::NameDesc> stocks = {
        {0, 1, "000001", "IDX", 100, 100, 2, 0},
        {0, 0, "600000", "STK", 100, 100, 2, 1},
    };
    std::vector<fixtures::NameDesc> hongkong = {{1, 0, "00700", "HK700", 1000, 100, 3, 0}};
    std::vector<fixtures::NameDesc> futures = {{2, 0, "cu1301", "cu1301", 1, 1, 0, 0},
                                               {2, 0, "cu1302", "cu1302", 1, 1, 0, 1},
                                               {2, 2, "SR1309", "SR1309", 1, 1, 0, 2}};
    fixtures::MarketDesc ff{3, 7, "FF", "ff", "ff", 8, 100, {fut}};
    std::vector<fixtures::NameDesc> foreign = {{3, 0, "CL", "CRUDE", 100, 1, 2, 0}};
    // The result is only stored, because a fatal gtest assertion cannot be used in a constructor;
    // SetUp asserts it.
    ok = env.Build({sh, hk, sf, ff}, {stocks, hongkong, futures, foreign});
    // Slots count from 0 and scheme numbers from 1: slot 15 holds SchemeKey(16).
    for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = SchemeKey(i + 1);
    const std::string file = UserFile("blocks.ini");
    mkt::WriteProfileString(file, "FileInfo", "Version", "1");
    mkt::WriteProfileString(file, platform::GBK("自选一"), "Note", "0");
    blocks = std::make_unique<TBlockGroup>();
  }
  ~ChartViewEnv() { blocks.reset(); }

  STKPTR Stk(int market, int index) {
    return STKPTR(static_cast<std::uint8_t>(market), 0, static_cast<std::uint16_t>(index));
  }
  // Gives a reference into the market's own quotes, so a test's writes change the market data
  // itself. The index must be a row the market has.
  STKREAL& Quote(int market, int index) { return TDataIO::Market(market)->Quotes()[index]; }

  MarketTestEnv env;
  bool ok = false;
  std::unique_ptr<TBlockGroup> blocks;
};

class DrawViewTest : public ::testing::Test {
 protected:
  // The application comes before any widget, and the hosts and the factory's view kinds are in
  // place before the page that uses them is built.
  void SetUp() override {
    ASSERT_TRUE(e.ok);
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    main_ = std::make_unique<pages::testing::MainStandIn>();
    main_->resize(800, 500);
    main_->show();
    pageHost_.main = main_->Handle();
    hosts_.blocks = e.blocks.get();
    hosts_.main = main_->Handle();
    SetQuoteHost(&hosts_);
    SetChartHost(&hosts_);
    factory_.Register(VIEW_TREND, [](const ViewBuildArgs& a) { return new TestChartView(a); });
    factory_.Register(VIEW_KLINE, [](const ViewBuildArgs& a) { return new TestChartView(a); });
    page_ = std::make_unique<TMultiViewMain>(&pageHost_, main_.get(), kPageNewEmpty, "", &factory_);
    e.env.driver.ProcessPending();
  }
  // Takes things down in reverse. The hosts stay registered until the pending messages are
  // drained, so late calls from closing views still find them.
  void TearDown() override {
    page_.reset();
    main_.reset();
    e.env.driver.ProcessPending();
    SetQuoteHost(nullptr);
    SetChartHost(nullptr);
  }

  // Shows a chart of the instrument in the pane (the page's first by default).
  TestChartView& Open(STKPTR instrument, const InstrumentList& list = {}, TMultiViewChild* pane = nullptr,
                      std::uint32_t property = 0, int16_t kind = VIEW_TREND) {
    if (pane == nullptr) pane = page_->Views()[0];
    // The pane data is written before the switch, so the new view starts with this property and an
    // open side panel.
    pane->m_pData->Property = property;
    pane->m_pData->sidePanel = 1;
    VIEW_ATTR_13 request{};
    InitViewAttributes(kind, &request, pageHost_.tables);
    request.instrument = instrument;
    TMultiViewChild* view = page_->SwitchPaneView(pane->node, &request, 1, false, list);
    e.env.driver.ProcessPending();
    auto* chart = dynamic_cast<TestChartView*>(view);
    EXPECT_NE(chart, nullptr);
    return *chart;
  }
  // Pixels of the form's picture.
  static QImage Picture(TDrawView& v) { return v.Canvas().copy(); }

  ChartViewEnv e;
  std::unique_ptr<pages::testing::MainStandIn> main_;
  pages::testing::HostStandIn pageHost_;
  RecordingHosts hosts_;
  ViewFactory factory_;
  std::unique_ptr<TMultiViewMain> page_;
};

}  // namespace charttest
