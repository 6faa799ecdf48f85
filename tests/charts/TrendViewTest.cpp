// The intraday trend view on a page, headless: its construction rules, its
// subscriptions, the coalesced rendering under a burst of arrivals, its keys
// and mouse, and what its picture must show, with a scheme whose colours
// are all distinct.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>

#include "ChartTestEnv.h"
#include "DrawViewFixture.h"
#include "charts/ChartInstrument.h"
#include "charts/HistoryDay.h"
#include "charts/TRendForm.h"
#include "controls/KaloTabSet.h"
#include "controls/OwnerDrawPanel.h"
#include "core/PackedTime.h"
#include "market/CDataAgent.h"
#include "market/IInfoRequests.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "pages/PageWindowFixture.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

using charttest::ChartTestEnv;
using charttest::kFutures;
using charttest::kStocks;

// Every scheme colour distinct, the background black.
COLORREF Scheme(int key) {
  if (key == 1) return RGB(0, 0, 0);
  return RGB((key * 37) % 200 + 50, (key * 91) % 200 + 50, (key * 53) % 190 + 60);
}

QRgb AsRgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF; }

class TrendViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env_.ok);
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = Scheme(i + 1);
    main_ = std::make_unique<pages::testing::MainStandIn>();
    main_->resize(900, 500);
    main_->show();
    pageHost_.main = main_->Handle();
    hosts_.main = main_->Handle();
    SetQuoteHost(&hosts_);
    SetChartHost(&hosts_);
    factory_.Register(VIEW_TREND, [](const ViewBuildArgs& a) { return new TRendForm(a); });
    factory_.Register(VIEW_KLINE, [](const ViewBuildArgs& a) { return new charttest::TestChartView(a); });
    page_ = std::make_unique<TMultiViewMain>(&pageHost_, main_.get(), kPageNewEmpty, "", &factory_);
    env_.driver.ProcessPending();
    // A traded day contract: 3000 the reference, 3020 the last.
    STKREAL& q = ChartTestEnv::Quote(kFutures, 0);
    q.prevSettle = 3000;
    q.prevClose = 3000;
    q.last = 3020;
  }
  void TearDown() override {
    page_.reset();
    main_.reset();
    env_.driver.ProcessPending();
    SetQuoteHost(nullptr);
    SetChartHost(nullptr);
    CDataAgent::ReleaseAll();
  }

  TRendForm& Open(STKPTR instrument, std::uint32_t property = 0, std::uint32_t flags = 0, std::uint32_t panes = 0,
                  bool sidePanel = false) {
    TMultiViewChild* pane = page_->Views()[0];
    pane->m_pData->Property = property;
    pane->m_pData->sidePanel = sidePanel ? 1 : 0;
    pane->m_pData->trendPanes = panes;
    VIEW_ATTR_13 request{};
    InitViewAttributes(VIEW_TREND, &request, pageHost_.tables);
    request.instrument = instrument;
    request.flags = flags;
    TMultiViewChild* view = page_->SwitchPaneView(pane->node, &request, 1, false, {});
    env_.driver.ProcessPending();
    auto* trend = dynamic_cast<TRendForm*>(view);
    EXPECT_NE(trend, nullptr);
    return *trend;
  }

  // Today's minutes straight into the chart, as an arrival from the agent would.
  static void Show(TRendForm& v, const std::vector<std::uint32_t>& prices, float step = 10) {
    const auto records = charttest::Minutes(prices, step);
    v.MultiTrend.LoadToday(records.data(), static_cast<int>(records.size()),
                           ChartViewAttr{v.m_Attr.instrument, v.m_Attr.Property});
    v.RebuildAndRender(false);
  }

  static QImage Picture(TRendForm& v) { return v.Canvas().copy(); }

  static int Count(const QImage& img, const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = std::max(0, int(r.top)); y < std::min(img.height(), int(r.bottom)); ++y)
      for (int x = std::max(0, int(r.left)); x < std::min(img.width(), int(r.right)); ++x)
        n += (img.pixel(x, y) & 0xFFFFFF) == AsRgb(c);
    return n;
  }

  static bool Subscribed(int agent, HWND window) {
    const CDataAgent* a = CDataAgent::At(agent);
    for (int i = 0; a != nullptr && i < a->windowCount; ++i)
      if (a->windows[i] == window) return true;
    return false;
  }

  ChartTestEnv env_;
  std::unique_ptr<pages::testing::MainStandIn> main_;
  pages::testing::HostStandIn pageHost_;
  struct Hosts : charttest::RecordingHosts {
    bool HasMarketRight(int, int) override { return rights; }
    bool rights = true;
    bool EditTrendOptions(HWND, const STKPTR&, TrendOptions* options) override {
      shown = *options;
      if (!edit) return false;
      edit(options);
      return true;
    }
    TrendOptions shown;
    std::function<void(TrendOptions*)> edit;
    bool PickDate(HWND, std::uint32_t* date) override {
      ++picks;
      if (picked == 0) return false;
      *date = picked;
      return true;
    }
    int picks = 0;
    std::uint32_t picked = 0;  // 0: the picker is cancelled
  } hosts_;
  ViewFactory factory_;
  std::unique_ptr<TMultiViewMain> page_;
};

TEST_F(TrendViewTest, ConstructionRulesForPanesTickModeAndIndexClasses) {
  struct Case {
    std::uint32_t panes, flags;
    bool index;
    int paneCount;
    double ratio;
    std::uint32_t flagsAfter;
  } cases[] = {
      {0, 0, false, 2, 0.7, 0},
      {1, 0, false, 1, 1.0, 0},
      {7, 0, false, 1, 1.0, 0},
      {3, 0, false, 2, 0.7, 0},
      {2, kTrendTickFlag, false, 2, 0.7, kTrendTickOnAttach},
      {2, kTrendTickFlag | kTrendDetailPage, true, 2, 0.7, 0},
  };
  for (const Case& c : cases) {
    TMarketData* m = TDataIO::Market(kFutures);
    m->MutableInfo().classes[0].isIndex = c.index ? 1 : 0;
    // Built outside the page, so that the attach (which consumes bit 0x10) does not run.
    MVCDATA_12 data{};
    data.trendPanes = c.panes;
    VIEW_ATTR_13 request{};
    InitViewAttributes(VIEW_TREND, &request, pageHost_.tables);
    request.instrument = ChartTestEnv::Instrument(kFutures, 0);
    request.flags = c.flags;
    const TMultiViewChild* pane = page_->Views()[0];
    ViewHistory history;
    ViewBuildArgs args;
    args.history = &history;
    args.request = &request;
    args.data = &data;
    args.page = page_.get();
    args.node = pane->node;
    TRendForm v(args);
    EXPECT_EQ(v.PaneCount(), c.paneCount) << c.panes;
    EXPECT_DOUBLE_EQ(v.PaneRatio(0), c.ratio) << c.panes;
    EXPECT_EQ(v.Flags(), c.flagsAfter) << c.panes << " " << c.index;
    m->MutableInfo().classes[0].isIndex = 0;
  }
}

TEST_F(TrendViewTest, AttachSubscribesTrendAndDetailAndTheTicksOnlyWhenNeeded) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  EXPECT_TRUE(Subscribed(v.TrendAgent(), v.Handle()));
  EXPECT_TRUE(Subscribed(v.TickDetailAgent(), v.Handle()));
  EXPECT_EQ(v.TickAgent(), -1);
  EXPECT_EQ(CDataAgent::At(v.TrendAgent())->kind, kAgentTrend);
  EXPECT_EQ(CDataAgent::At(v.TickDetailAgent())->kind, kAgentRecentTicks);

  // Saved in tick mode: the page switches it to the tick chart, which needs the tick list.
  TRendForm& t = Open(ChartTestEnv::Instrument(kFutures, 1), 0, kTrendTickFlag);
  env_.driver.ProcessPending();
  EXPECT_TRUE(t.TickShown());
  EXPECT_GE(t.TickAgent(), 0);
  EXPECT_TRUE(Subscribed(t.TickAgent(), t.Handle()));
  EXPECT_EQ(t.Flags() & kTrendTickOnAttach, 0u);

  // Closing leaves no subscription of this window.
  const HWND window = t.Handle();
  const int agents[] = {t.TrendAgent(), t.TickDetailAgent(), t.TickAgent()};
  SendMessage(window, WM_CLOSE, 0, 0);
  for (int a : agents) EXPECT_FALSE(Subscribed(a, window));
}

TEST_F(TrendViewTest, ProgressBarAndAtMostFourRendersASecondUnderABurst) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020});
  const int before = v.Renders();
  SendMessage(v.Handle(), UM_AGENT_DATA, 37, v.TrendAgent());
  EXPECT_EQ(v.LoadPercent, 37);
  EXPECT_EQ(v.Renders(), before) << "progress draws the bar, not the chart";
  QImage img = Picture(v);
  const RECT chart = v.Chart();
  const int barEnd = chart.left + RectWidth(chart) * 37 / 100;
  EXPECT_EQ(img.pixel(barEnd - 3, chart.top + 1) & 0xFFFFFF, AsRgb(Scheme(33)));
  EXPECT_NE(img.pixel(barEnd + 3, chart.top + 1) & 0xFFFFFF, AsRgb(Scheme(33)));
  // The label in the background colour over the bar (text is smoothed: a few exact pixels).
  EXPECT_GT(Count(img, RECT{chart.left, chart.top, chart.left + 40, chart.top + 18}, Scheme(1)), 0) << "37%";

  // A second 37 is ignored; 100 ends the bar at the next render.
  SendMessage(v.Handle(), UM_AGENT_DATA, 37, v.TrendAgent());
  EXPECT_EQ(v.Renders(), before);
  // A burst of 100 updates a second for two seconds: at most 8 renders.
  for (int i = 0; i < 200; ++i) {
    SendMessage(v.Handle(), UM_AGENT_DATA, 0, v.TrendAgent());
    env_.driver.RunFor(10);
  }
  env_.driver.RunFor(250);
  const int renders = v.Renders() - before;
  EXPECT_GE(renders, 7);
  EXPECT_LE(renders, 9);
  EXPECT_EQ(v.LoadPercent, 100);
  img = Picture(v);
  EXPECT_NE(img.pixel(barEnd - 3, chart.top + 1) & 0xFFFFFF, AsRgb(Scheme(33)));
}

TEST_F(TrendViewTest, ShowingTheSameInstrumentDoesNothingAndAnotherResubscribesOnce) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  const int trend = v.TrendAgent();
  const int renders = v.Renders();
  v.HandleCommand(1, ChartTestEnv::Instrument(kFutures, 0), 0, 0);
  EXPECT_EQ(v.TrendAgent(), trend);
  EXPECT_EQ(v.Renders(), renders);
  v.HandleCommand(1, ChartTestEnv::Instrument(kFutures, 1), 5, 0);
  EXPECT_EQ(v.m_Attr.instrument.index, 1);
  EXPECT_EQ(v.m_Attr.currentBlock, 5u);
  EXPECT_EQ(CDataAgent::At(v.TrendAgent())->instrument.index, 1);
  EXPECT_FALSE(Subscribed(trend, v.Handle()) && CDataAgent::At(trend)->instrument.index == 0);
  EXPECT_GT(v.Renders(), renders);
}

TEST_F(TrendViewTest, KeysEnterEscPagesSteppingAndTickZoom) {
  // Enter without bit 0x200 opens the K-line chart in the pane.
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020});
  v.FormKeyDown(13);
  env_.driver.ProcessPending();
  EXPECT_EQ(page_->Views()[0]->m_Attr.kind, VIEW_KLINE);

  // With the bit, Enter toggles the cross-hair; Esc puts it away.
  TRendForm& c = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyEnterCrossHair);
  Show(c, {3000, 3010, 3020});
  c.FormKeyDown(13);
  EXPECT_EQ(c.CrossHairOn, 1);
  c.FormKeyDown(27);
  EXPECT_EQ(c.CrossHairOn, 0);
  EXPECT_EQ(page_->Views()[0]->m_Attr.kind, VIEW_TREND);

  // Esc on a page leaves the page, Enter there does nothing; in the minute
  // trend the overlays go with the page, their agents released.
  c.AddTrendOverlay(ChartTestEnv::Instrument(kFutures, 1), true);
  ASSERT_TRUE(c.OverlaysShown());
  const int overlayAgent = c.Overlays[0].agent;
  c.ShowSubPage(30);
  EXPECT_EQ(c.SubPage(), 30);
  c.FormKeyDown(13);
  EXPECT_EQ(c.CrossHairOn, 0);
  c.FormKeyDown(27);
  EXPECT_EQ(c.SubPage(), 0);
  EXPECT_FALSE(c.OverlaysShown());
  EXPECT_FALSE(Subscribed(overlayAgent, c.Handle()));

  // PageDown held over three instruments: one resubscription, on release.
  env_.driver.ProcessPending();
  const int resubscribes = main_->Count(UM_RESUBSCRIBE);
  for (int i = 0; i < 3; ++i) c.FormKeyDown(34);
  env_.driver.ProcessPending();
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), resubscribes);
  EXPECT_EQ(c.m_Attr.instrument.index, 3);
  c.FormKeyUp(34);
  env_.driver.ProcessPending();
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), resubscribes + 1);
  c.FormKeyDown(33);
  EXPECT_EQ(c.m_Attr.instrument.index, 2);

  // Tick zoom: Up from 0.25 to 5, then no further.
  c.N16Click();
  ASSERT_TRUE(c.TickShown());
  c.Tick.Zoom = 0.25f;
  std::vector<float> zooms;
  for (int i = 0; i < 7; ++i) {
    c.FormKeyDown(38);
    zooms.push_back(c.Tick.Zoom);
  }
  EXPECT_EQ(zooms, (std::vector<float>{0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 5.0f}));
  c.FormKeyDown(40);
  EXPECT_FLOAT_EQ(c.Tick.Zoom, 4.0f);
}

TEST_F(TrendViewTest, DividerDragIsClampedAndHomeEndPutTheCrossHairOnTheEnds) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, std::vector<std::uint32_t>(60, 3000));
  RECT plot{};
  v.MultiTrend.GetPlotRect(&plot);
  for (const auto& [y, ratio] : {std::pair{int(plot.top), 0.1}, {int(plot.bottom) + 40, 0.9}}) {
    const int divider = v.MultiTrend.GetSeparatorY();
    v.FormMouseDown(100, divider + 2);
    ASSERT_TRUE(v.MultiTrend.IsSeparatorDrag());
    // While dragging, renders wait for the release.
    v.FormMouseMoveTrend(100, divider + 20, true);
    const int renders = v.Renders();
    v.RebuildAndRender(true);
    EXPECT_EQ(v.Renders(), renders);
    EXPECT_EQ(v.CursorIndex, 1);
    v.FormMouseUp(100, y);
    EXPECT_EQ(v.Renders(), renders + 1);
    EXPECT_NEAR(v.PaneRatio(0), ratio, 1e-9);
    EXPECT_FALSE(v.MultiTrend.IsSeparatorDrag());
  }
  Show(v, std::vector<std::uint32_t>(60, 3000));
  v.FormKeyDown(36);
  const CurvePoint* p = v.MultiTrend.GetDay(0)->GetPriceCurve();
  EXPECT_EQ(v.CrossHairOn, 1);
  EXPECT_EQ(v.LastMouseX, p[0].x);
  v.FormKeyDown(35);
  EXPECT_EQ(v.LastMouseX, p[59].x);
}

TEST_F(TrendViewTest, PriceVolumeBarsStandAtTheChartsPriceHeights) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), 0, 0, 0, true);
  ASSERT_TRUE(v.PanelShown());
  std::vector<std::uint32_t> prices;
  for (int i = 0; i < 40; ++i) prices.push_back(i % 2 == 0 ? 3020 : 2980);
  Show(v, prices, 50);
  v.TabChooser()->SetTabIndex(1);  // the price-volume tab needs every deal
  ASSERT_GE(v.TickAgent(), 0);
  charttest::FeedAgent(v.TickAgent(), {charttest::Deal(3020, 10, 0, 0), charttest::Deal(2980, 6, 0, 1)});
  const QImage box = v.PriceVolume()->Picture();
  const _TickData& day = *v.MultiTrend.GetDay(0);
  const int w = box.width();
  // The first row from the top holding a buy bar, and one holding a sell bar.
  auto firstRow = [&](int x0, int x1, COLORREF c) {
    for (int y = 19; y < box.height(); ++y)
      if (Count(box, RECT{x0, y, x1, y + 1}, c) > 3) return y;
    return -1;
  };
  const int buy = firstRow(0, w / 2, Scheme(21));
  const int sell = firstRow(w / 2 + 1, w, Scheme(19));
  EXPECT_NEAR(buy, day.GetPriceCurve()[0].y, 1) << "3020 on the chart";
  EXPECT_NEAR(sell, day.GetPriceCurve()[1].y, 1) << "2980 on the chart";
  // The larger side fills its half; the smaller is 6/10 of it.
  EXPECT_GE(Count(box, RECT{0, buy, w / 2, buy + 1}, Scheme(21)), w / 2 - 5);
  EXPECT_NEAR(Count(box, RECT{w / 2 + 1, sell, w, sell + 1}, Scheme(19)), (w / 2 - 4) * 6 / 10, 2);
  // Total mode: one bar per price from the left edge.
  v.PriceVolumeMouseDown(20, 8);
  EXPECT_EQ(v.CompareMode, 0);
  const QImage total = v.PriceVolume()->Picture();
  EXPECT_GE(Count(total, RECT{0, buy, w, buy + 1}, Scheme(33)), w - 5);
  EXPECT_EQ(Count(total, RECT{0, buy, w, buy + 1}, Scheme(21)), 0);
}

TEST_F(TrendViewTest, PictureGridLabelsReferenceLineAndRedGreenVolume) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyVolumeRedGreen);
  // Up, down, up: the bars take the direction of their minute's price.
  std::vector<std::uint32_t> prices;
  for (int i = 0; i < 40; ++i) prices.push_back(i % 2 == 0 ? 3020 : 2980);
  Show(v, prices, 50);
  const QImage img = Picture(v);
  const _TickData& day = *v.MultiTrend.GetDay(0);
  // The reference line: two pixels of the grid colour, labelled in the unchanged colour.
  const PriceGridLine* ref = nullptr;
  for (int k = 0; k < day.GetPriceGridCount(); ++k)
    if (day.GetPriceGrid()[k].kind == 2) ref = &day.GetPriceGrid()[k];
  ASSERT_NE(ref, nullptr);
  const int mid = (ref->x1 + ref->x2) / 2 + 37;
  EXPECT_EQ(img.pixel(mid, ref->y1) & 0xFFFFFF, AsRgb(Scheme(12)));
  EXPECT_EQ(img.pixel(mid, ref->y1 - 1) & 0xFFFFFF, AsRgb(Scheme(12)));
  EXPECT_GT(Count(img, RECT{0, ref->y1 - 6, ref->x1, ref->y1 + 8}, Scheme(20)), 0);
  // Labels above the reference rising, below it falling.
  const PriceGridLine& top = day.GetPriceGrid()[0];
  EXPECT_GT(Count(img, RECT{0, top.y1 - 6, top.x1, top.y1 + 8}, Scheme(21)), 0);
  EXPECT_EQ(Count(img, RECT{0, top.y1 - 6, top.x1, top.y1 + 8}, Scheme(19)), 0);
  // Volume bars in both colours, only inside the volume pane.
  int vt = 0, vb = 0;
  day.GetVolumePlotSpan(&vt, &vb);
  const RECT volume{day.VolumePane.left, vt, day.VolumePane.right, vb};
  EXPECT_GT(Count(img, volume, Scheme(21)), 20);
  EXPECT_GT(Count(img, volume, Scheme(19)), 20);
  EXPECT_EQ(Count(img, volume, Scheme(33)) > 0, true) << "the volume scale labels";
  // The legends and the price line.
  EXPECT_GT(Count(img, v.Chart(), Scheme(44)), 40);
  EXPECT_GT(Count(img, RECT{0, 0, v.Chart().right, 18}, Scheme(30)), 20) << "the title";
}

TEST_F(TrendViewTest, NoVolumePaneAboveRatioNineTenths) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyVolumeRedGreen, 0, 1);
  Show(v, std::vector<std::uint32_t>(40, 3010), 50);
  EXPECT_GT(v.MultiTrend.GetPaneRatio(), 0.9f);
  const QImage img = Picture(v);
  EXPECT_EQ(Count(img, v.Chart(), Scheme(33)), 0) << "no bars, no volume labels, no legend";
  EXPECT_EQ(Count(img, v.Chart(), Scheme(51)), 0) << "no open interest";
}

TEST_F(TrendViewTest, PlainVolumeBarsFillTheirColumnsFromTheBaseUpToTheirHeight) {
  STKREAL& q = ChartTestEnv::Quote(kStocks, 0);
  q.prevClose = q.last = 3000;
  TRendForm& v = Open(ChartTestEnv::Instrument(kStocks, 0));  // no open interest over the bars
  std::vector<std::uint32_t> prices;
  for (int i = 0; i < 60; ++i) prices.push_back(2990 + (i * 13) % 25);
  auto records = charttest::Minutes(prices);
  float volume = 0;
  for (int i = 0; i < 60; ++i) records[i].volume = volume += static_cast<float>(1 + (i * 7) % 23);
  v.MultiTrend.LoadToday(records.data(), 60, ChartViewAttr{v.m_Attr.instrument, v.m_Attr.Property});
  v.RebuildAndRender(false);
  const QImage img = Picture(v);
  const _TickData& day = *v.MultiTrend.GetDay(0);
  int top = 0, base = 0;
  day.GetVolumePlotSpan(&top, &base);
  const CurvePoint* bars = day.GetVolumeCurve();
  ASSERT_NE(bars, nullptr);
  int drawn = 0;
  for (int i = 0; i < day.RecordCount; ++i) {
    if (bars[i].y >= base - 2) continue;
    ++drawn;
    // Rows y + 1 .. base - 2 in the volume colour, the rows just above and below not.
    for (int y = bars[i].y + 1; y <= base - 2; ++y)
      ASSERT_EQ(img.pixel(bars[i].x, y) & 0xFFFFFF, AsRgb(Scheme(33))) << "bar " << i << " row " << y;
    EXPECT_NE(img.pixel(bars[i].x, bars[i].y) & 0xFFFFFF, AsRgb(Scheme(33))) << "bar " << i;
    EXPECT_NE(img.pixel(bars[i].x, base - 1) & 0xFFFFFF, AsRgb(Scheme(33))) << "bar " << i;
  }
  EXPECT_GT(drawn, 50);
}

TEST_F(TrendViewTest, OrderAndPositionBoxesSitAtTheirPricesWithTheFloatingProfit) {
  // A stock: divisor 100, so thousandths are not raw prices.
  STKREAL& q = ChartTestEnv::Quote(kStocks, 0);
  q.prevClose = 1000;
  q.last = 1050;
  TRendForm& v = Open(ChartTestEnv::Instrument(kStocks, 0));
  v.PositionMarks[0] = PositionMark{};
  v.PositionMarks[0].Direction = '0';
  v.PositionMarks[0].Volume = 2;
  v.PositionMarks[0].Price = 10200;  // 10.20
  v.PositionMarks[0].Multiplier = 100;
  v.OrderMarks[0] = OrderMark{};
  v.OrderMarks[0].Direction = '1';
  v.OrderMarks[0].Offset = '0';
  v.OrderMarks[0].Volume = 1;
  v.OrderMarks[0].Price = 9900;  // 9.90
  EXPECT_EQ(MarkToRaw(10200, 100), 1020);
  EXPECT_EQ(MarkToRaw(10200, 1000), 10200);
  Show(v, {1000, 990, 1010, 1050, 1020, 1030});
  const QImage img = Picture(v);
  const _TickData& day = *v.MultiTrend.GetDay(0);
  const int unit = GetPriceUnit(ChartViewAttr{v.m_Attr.instrument, 0});
  const int yPos = day.PriceToY(static_cast<double>((unit * 5 / 10 + 1020) / unit));
  const int yOrd = day.PriceToY(static_cast<double>((unit * 5 / 10 + 990) / unit));
  // The position's 2-pixel line and its label colour at its price.
  const int x = (v.MultiTrend.Bounds.left + v.MultiTrend.Bounds.right) / 2 + 13;
  EXPECT_TRUE((img.pixel(x, yPos) & 0xFFFFFF) == AsRgb(Scheme(45)) ||
              (img.pixel(x, yPos - 1) & 0xFFFFFF) == AsRgb(Scheme(45)));
  EXPECT_GT(Count(img, RECT{0, yPos - 17, v.Chart().right, yPos + 17}, Scheme(45)), 100);
  // Profit 100 x 2 x (10.50 - 10.20) = 60: a gain, in the profit colour.
  EXPECT_GT(Count(img, RECT{0, yPos - 17, v.Chart().right, yPos + 17}, Scheme(3)), 0);
  // Its amount: the ink of the profit colour in the label (the text is
  // smoothed, so every shade of that colour on the black box counts) is the
  // ink of "盈60" in the label's font, and not that of a neighbouring amount.
  auto ink = [](const QImage& picture, const RECT& r) {
    const int cr = Scheme(3) & 0xFF, cg = (Scheme(3) >> 8) & 0xFF, cb = (Scheme(3) >> 16) & 0xFF;
    long long total = 0;
    for (int y = std::max(0, int(r.top)); y < std::min(picture.height(), int(r.bottom)); ++y)
      for (int x = std::max(0, int(r.left)); x < std::min(picture.width(), int(r.right)); ++x) {
        const QRgb p = picture.pixel(x, y);
        const int pr = qRed(p), pg = qGreen(p), pb = qBlue(p);
        if (pr + pg + pb < 90) continue;
        if (std::abs(pr * cg - pg * cr) > 400 || std::abs(pg * cb - pb * cg) > 400) continue;
        total += pr + pg + pb;
      }
    return total;
  };
  auto inkOf = [&ink](const char* utf8) {
    QImage scratch(120, 30, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    platform::Dc dc(scratch);
    HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ oldFont = SelectObject(&dc, font);
    SetBkMode(&dc, TRANSPARENT);
    SetTextColor(&dc, Scheme(3));
    const std::string gbk = platform::GBK(utf8);
    TextOutA(&dc, 4, 4, gbk.c_str(), static_cast<int>(gbk.size()));
    SelectObject(&dc, oldFont);
    DeleteObject(font);
    return ink(scratch, RECT{0, 0, 120, 30});
  };
  EXPECT_EQ(ink(img, RECT{0, yPos - 17, v.Chart().right, yPos + 17}), inkOf("盈60"));
  EXPECT_NE(inkOf("盈60"), inkOf("盈6"));
  EXPECT_NE(inkOf("盈60"), inkOf("盈600"));
  EXPECT_EQ(Count(img, v.Chart(), Scheme(2)), 0);
  // The order's dotted line at its own price, its label in the price line's colour.
  EXPECT_GT(Count(img, RECT{0, yOrd, v.Chart().right, yOrd + 1}, Scheme(44)), 50);
  // Hidden by the option.
  v.m_Attr.Property |= kPropertyNoTradeMarks;
  v.RebuildAndRender(false);
  EXPECT_EQ(Count(Picture(v), v.Chart(), Scheme(3)), 0);
}

// An order line counts the lots still working, as the K-line's does: an
// order of 3 lots with 2 filled is labelled as an order of 1.
TEST_F(TrendViewTest, AnOrderLineShowsTheLotsStillWorking) {
  STKREAL& q = ChartTestEnv::Quote(kStocks, 0);
  q.prevClose = 1000;
  q.last = 1050;
  TRendForm& v = Open(ChartTestEnv::Instrument(kStocks, 0));
  Show(v, {1000, 990, 1010, 1050, 1020, 1030});
  const auto withOrder = [&](std::int32_t volume, std::int32_t traded) {
    v.OrderMarks[0] = OrderMark{};
    v.OrderMarks[0].Direction = '0';
    v.OrderMarks[0].Offset = '0';
    v.OrderMarks[0].Volume = volume;
    v.OrderMarks[0].Traded = traded;
    v.OrderMarks[0].Price = 10100;
    v.RebuildAndRender(false);
    return Picture(v);
  };
  const QImage partlyFilled = withOrder(3, 2);
  EXPECT_TRUE(partlyFilled == withOrder(1, 0)) << "labelled 1 lot";
  EXPECT_FALSE(partlyFilled == withOrder(3, 0)) << "not the whole order's 3";
}

TEST_F(TrendViewTest, CrossHairDrawsTheDataWindowAndAxisLabelsAndErasingRestoresThePicture) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyEnterCrossHair);
  Show(v, {3000, 3010, 3020, 2990});
  const QImage before = Picture(v);
  const int renders = v.Renders();
  const CurvePoint* p = v.MultiTrend.GetDay(0)->GetPriceCurve();
  v.FormKeyDown(13);
  v.FormMouseMoveTrend(200, 150, false);
  v.FormMouseMoveTrend(p[2].x, 120, false);
  const QImage on = Picture(v);
  // The data window at the chart's left: captions in COLOR31 on COLOR01.
  const RECT watch = v.WatchRect();
  EXPECT_EQ(watch.left, v.Chart().left + 1);
  EXPECT_EQ(watch.top, 19);
  EXPECT_GT(Count(on, watch, Scheme(14)), 2 * (RectHeight(watch) + RectWidth(watch)) - 8);  // its frame
  int changed = 0;
  for (int y = watch.top + 1; y < watch.bottom - 1; ++y)
    for (int x = watch.left + 1; x < watch.right - 1; ++x) changed += on.pixel(x, y) != before.pixel(x, y);
  EXPECT_GT(changed, 300) << "captions and values";
  // The price label at the right axis and the time label below the plot, blue boxes on the black scheme.
  const COLORREF blue = RGB(0, 97, 255);
  EXPECT_GT(Count(on, RECT{v.Chart().right - v.MultiTrend.RightMargin, 90, v.Chart().right, 121}, blue), 40);
  EXPECT_GT(Count(on, RECT{p[2].x, v.Chart().bottom - 16, v.Chart().right, v.Chart().bottom}, blue), 40);
  EXPECT_EQ(v.AxisTimeText.size(), std::string("01-02 09:31").size());
  EXPECT_EQ(v.AxisTimeText[2], '-');
  v.FormKeyDown(13);
  EXPECT_EQ(Picture(v), before);
  EXPECT_EQ(v.Renders(), renders);
  // With the cross-hair off the labels alone follow the mouse, the date written with a slash.
  v.FormMouseMoveTrend(p[1].x, 120, false);
  EXPECT_EQ(v.AxisTimeText[2], '/');
  EXPECT_EQ(Count(Picture(v), watch, Scheme(14)), Count(before, watch, Scheme(14)));
}

// The cross moves without leaving anything of its last place behind: every
// pixel that differs from the rendered picture belongs to the new cross, its
// two labels (copied from their label pictures) or the data window. A
// repaint keeps them; switching the cross-hair off gives the picture back
// exactly, and so does switching it on over labels drawn without it.
TEST_F(TrendViewTest, CrossHairMovesAndErasesLeaveThePictureExactlyAsRendered) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyEnterCrossHair);
  std::vector<std::uint32_t> prices;
  for (int i = 0; i < 400; ++i) prices.push_back(2990 + static_cast<std::uint32_t>(i * 7 % 31));
  Show(v, prices);
  const QImage clean = Picture(v);
  const int renders = v.Renders();
  const _TickData& day = *v.MultiTrend.GetDay(0);
  const CurvePoint* p = day.GetPriceCurve();
  const int n = day.RecordCount;
  ASSERT_GT(n, 100);
  const RECT chart = v.Chart();
  RECT area{};
  v.MultiTrend.GetPlotRect(&area);
  const int volumeY = (v.MultiTrend.GetSeparatorY() + area.bottom) / 2;
  const auto inside = [](int x, int y, const RECT& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  // Pixels that differ from the clean picture outside what is drawn now.
  const auto strays = [&](const QImage& shot, int cx, int cy, bool cross, bool watch) {
    int n = 0;
    for (int y = chart.top; y < chart.bottom; ++y)
      for (int x = chart.left; x < chart.right; ++x) {
        if (shot.pixel(x, y) == clean.pixel(x, y)) continue;
        const bool onCross =
            cross && ((y == cy && x >= area.left && x <= area.right) || (x == cx && y >= area.top && y <= area.bottom));
        if (onCross || inside(x, y, v.LabelPlaces[0]) || inside(x, y, v.LabelPlaces[1]) ||
            (watch && inside(x, y, v.WatchRect())))
          continue;
        ++n;
      }
    return n;
  };
  // A label on the window is its label picture, pixel for pixel.
  const auto labelCopied = [&](const QImage& shot, int i) {
    const RECT& r = v.LabelPlaces[i];
    if (r.right <= r.left || v.LabelBitmaps[i] == nullptr) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, v.LabelBitmaps[i]);
    bool same = true;
    // (The time label may reach past the window's bottom edge.)
    for (int y = r.top; y < std::min<int>(r.bottom, shot.height()) && same; ++y)
      for (int x = r.left; x < std::min<int>(r.right, shot.width()) && same; ++x)
        same = (shot.pixel(x, y) & 0xFFFFFF) == AsRgb(GetPixel(dc, x - r.left, y - r.top));
    SelectObject(dc, old);
    DeleteDC(dc);
    return same;
  };

  v.FormKeyDown(13);
  v.FormMouseMoveTrend(0, 0, false);  // the move after the key is ignored once
  struct Move {
    int x, y;
  };
  // Price pane, volume pane, back up, and the last minute (its time label moves left off the edge).
  for (const Move m : {Move{p[1].x, 60}, Move{p[n / 2].x, volumeY}, Move{p[n / 4].x, 75}, Move{p[n - 1].x, 90}}) {
    v.FormMouseMoveTrend(m.x, m.y, false);
    const QImage on = Picture(v);
    ASSERT_EQ(v.LabelState[0], m.y);
    ASSERT_EQ(v.LabelState[1], m.x);
    EXPECT_EQ(strays(on, m.x, m.y, true, true), 0) << "at " << m.x << "," << m.y;
    EXPECT_TRUE(labelCopied(on, 0)) << "the value label at " << m.x;
    EXPECT_TRUE(labelCopied(on, 1)) << "the time label at " << m.x;
    const int off = m.x == area.left + 3 ? area.left + 6 : area.left + 3;  // not where the lines cross
    EXPECT_NE(on.pixel(off, m.y), clean.pixel(off, m.y)) << "the XOR cross";
  }
  EXPECT_LE(v.LabelPlaces[1].right, chart.right) << "the time label stays inside";
  EXPECT_LT(v.LabelPlaces[1].left, p[n - 1].x);
  const QImage beforeRepaint = Picture(v);
  v.PaintChart();
  EXPECT_EQ(Picture(v), beforeRepaint) << "a repaint keeps the cross-hair, its labels and the data window";
  v.FormKeyDown(13);
  EXPECT_EQ(Picture(v), clean) << "the erase gives the picture back";
  EXPECT_EQ(v.LabelState[0], 0);

  // Without the cross-hair the labels alone follow the mouse, and nothing else changes.
  v.FormMouseMoveTrend(p[1].x, 60, false);
  v.FormMouseMoveTrend(p[n / 3].x, 80, false);
  EXPECT_EQ(strays(Picture(v), 0, 0, false, false), 0);
  SendMessage(v.Handle(), WM_LBUTTONDBLCLK, 0, 0);  // on: the labels drawn without it go
  EXPECT_EQ(Picture(v), clean);
  EXPECT_EQ(v.Renders(), renders) << "no render for any of it";
}

// The chart is painted straight into the window; the picture behind the
// cross-hair is taken from the window only before anything is drawn over it.
// A repaint after something else painted over the chart brings the chart
// back (not what covers it), and the data window drawn over a fresh chart
// with the mouse off the plot never becomes part of the picture.
TEST_F(TrendViewTest, WhatIsDrawnOverTheChartNeverStaysInItsPicture) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyEnterCrossHair);
  std::vector<std::uint32_t> prices;
  for (int i = 0; i < 300; ++i) prices.push_back(2990 + static_cast<std::uint32_t>(i * 11 % 37));
  Show(v, prices);
  const QImage clean = Picture(v);
  const int renders = v.Renders();
  const RECT chart = v.Chart();
  HDC window = GetDC(v.Handle());
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const RECT cover{chart.left + 40, chart.top + 30, chart.right - 40, chart.bottom - 30};
  FillRect(window, &cover, brush);
  DeleteObject(brush);
  ReleaseDC(v.Handle(), window);
  v.PaintChart();
  EXPECT_EQ(Picture(v), clean) << "the repaint shows the chart, not what covered it";
  EXPECT_EQ(v.Renders(), renders);

  const CurvePoint* p = v.MultiTrend.GetDay(0)->GetPriceCurve();
  RECT plot{};
  v.MultiTrend.GetPlotRect(&plot);
  v.FormKeyDown(13);
  v.FormMouseMoveTrend(0, 0, false);  // the move after the key is ignored once
  v.FormMouseMoveTrend(p[100].x, plot.top - 5, false);
  ASSERT_TRUE(v.WatchShown);
  v.RebuildAndRender(false);  // off the plot: the data window is drawn over the new chart
  EXPECT_GT(Count(Picture(v), v.WatchRect(), Scheme(14)), RectHeight(v.WatchRect())) << "the data window";
  v.FormMouseMoveTrend(p[120].x, plot.top + 40, false);
  v.FormKeyDown(13);
  EXPECT_EQ(Picture(v), clean) << "the cross-hair off leaves the chart as rendered";
}

TEST_F(TrendViewTest, DataWindowValuesColoursAndThePastDayLayout) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyEnterCrossHair);  // reference 30.00
  Show(v, {3000, 3010, 3020, 2990});
  const _TickData& day = *v.MultiTrend.GetDay(0);
  const CurvePoint* p = day.GetPriceCurve();
  v.FormKeyDown(13);
  v.FormMouseMoveTrend(0, 0, false);  // the move after the key is ignored once
  struct Case {
    int point;
    const char *price, *change, *percent;
    int colour, changeColour;
  };
  for (const Case& c :
       {Case{2, "30.20   ", "0.20    ", "+0.67%", 21, 21}, Case{3, "29.90   ", "-0.10   ", "-0.33%", 19, 19},
        Case{0, "30.00   ", "0.00    ", "+0.00%", 20, 20}}) {
    v.FormMouseMoveTrend(p[c.point].x, 120, false);
    const auto& w = v.Watch;
    ASSERT_TRUE(w.changeRows);
    EXPECT_EQ(w.values[TRendForm::kWatchPrice].text, c.price);
    EXPECT_EQ(w.values[TRendForm::kWatchPrice].colour, c.colour);
    EXPECT_EQ(w.values[TRendForm::kWatchChange].text, c.change);
    EXPECT_EQ(w.values[TRendForm::kWatchChange].colour, c.changeColour);
    EXPECT_EQ(w.values[TRendForm::kWatchPercent].text, c.percent);
    EXPECT_EQ(w.values[TRendForm::kWatchVolume].text, "10");
    EXPECT_EQ(w.values[TRendForm::kWatchLast].text, "1000");  // open interest on a futures market
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", p[c.point].hour, p[c.point].minute);
    EXPECT_EQ(w.values[TRendForm::kWatchTime].text, time);
  }
  EXPECT_FALSE(v.Watch.amountCaption);
  const int fullHeight = RectHeight(v.WatchRect());
  // A past day: no change rows, the lower rows moved up, the price in the unchanged colour.
  v.MultiTrend.GetDay(0)->IsHistoryDay = 1;
  v.FormMouseMoveTrend(p[2].x, 120, false);
  EXPECT_FALSE(v.Watch.changeRows);
  EXPECT_EQ(v.Watch.values[TRendForm::kWatchPrice].colour, 20);
  EXPECT_EQ(fullHeight - RectHeight(v.WatchRect()), 58);
  // No point under the cursor: dashes, and no time.
  v.FillDataWindow(0, nullptr, nullptr, false);
  EXPECT_EQ(v.Watch.values[TRendForm::kWatchPrice].text, "------");
  EXPECT_EQ(v.Watch.values[TRendForm::kWatchTime].text, "");
}

// On a Monday the night session opened on Friday evening and ran past
// midnight into Saturday: the data window dates each minute by the calendar,
// and the morning by the trading day.
TEST_F(TrendViewTest, NightMinutesInTheDataWindowCarryTheirCalendarDate) {
  using fixtures::Packed;
  TMarketData* m = TDataIO::Market(kFutures);
  m->SetMarketTime(Packed(2026, 12, 14, 10, 0));
  for (int c = 0; c < 4; ++c) m->SetTradingDate(c, Packed(2026, 12, 14));
  STKREAL& q = ChartTestEnv::Quote(kFutures, charttest::kNightContract);
  q.prevSettle = q.prevClose = q.last = 3000;
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, charttest::kNightContract));
  Show(v, std::vector<std::uint32_t>(345, 3000));
  ASSERT_EQ(v.MultiTrend.GetDay(0)->TradingDate & kPackedDateMask, Packed(2026, 12, 14));
  const CurvePoint* p = v.MultiTrend.GetDay(0)->GetPriceCurve();
  struct Case {
    int point, hour;
    const char* date;
  };
  for (const Case& c :
       {Case{0, 21, "20261211"}, Case{179, 23, "20261211"}, Case{200, 0, "20261212"}, Case{340, 9, "20261214"}}) {
    ASSERT_EQ(p[c.point].hour, c.hour) << c.point;
    v.FillDataWindow(p[c.point].x, &p[c.point], nullptr, false);
    EXPECT_EQ(v.Watch.values[TRendForm::kWatchDate].text, c.date) << c.point;
  }
}

// The first move arms mouse-leave tracking; the mouse leaving clears the data
// window's values, and the next move arms the tracking again.
TEST_F(TrendViewTest, TheMouseLeavingClearsTheDataWindowAndTheNextMoveTracksAgain) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), kPropertyEnterCrossHair);
  Show(v, {3000, 3010, 3020, 2990});
  const CurvePoint* p = v.MultiTrend.GetDay(0)->GetPriceCurve();
  v.FormKeyDown(13);
  v.FormMouseMoveTrend(0, 0, false);  // the move after the key is ignored once
  const auto move = [&](int x) { SendMessage(v.Handle(), WM_MOUSEMOVE, 0, static_cast<LPARAM>((120 << 16) | x)); };
  ASSERT_EQ(v.MouseTracked, 0);
  move(p[2].x);
  EXPECT_EQ(v.MouseTracked, 1);
  EXPECT_EQ(platform::MouseState::Instance().LeaveTracked(), v.Handle());
  EXPECT_EQ(v.Watch.values[TRendForm::kWatchPrice].text, "30.20   ");
  platform::MouseState::Instance().LeftTopLevel();
  EXPECT_EQ(v.MouseTracked, 0);
  EXPECT_EQ(v.Watch.values[TRendForm::kWatchPrice].text, "------");
  EXPECT_EQ(v.CrossHairOn, 1) << "the cross-hair stays on";
  move(p[3].x);
  EXPECT_EQ(v.MouseTracked, 1);
  EXPECT_EQ(v.Watch.values[TRendForm::kWatchPrice].text, "29.90   ");
}

TEST_F(TrendViewTest, LeftRightWalkTheMinutesAndPageOrDragTheTicks) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020, 2990});
  const CurvePoint* p = v.MultiTrend.GetDay(0)->GetPriceCurve();
  v.FormKeyDown(36);  // Home: the first minute
  ASSERT_EQ(v.LastMouseX, p[0].x);
  v.FormKeyDown(39);
  EXPECT_EQ(v.LastMouseX, p[1].x);
  EXPECT_EQ(v.CrossHairOn, 1);
  v.FormKeyDown(37);
  v.FormKeyDown(37);  // already at the first minute
  EXPECT_EQ(v.LastMouseX, p[0].x);
  const _TickData& day = *v.MultiTrend.GetDay(0);
  EXPECT_GE(v.LastMouseY, day.PricePane.top + 2 * v.MultiTrend.TitleHeight);
  EXPECT_LT(v.LastMouseY, day.PricePane.bottom);

  // The tick chart: 2000 deals at 2 pixels each do not fit.
  v.FormKeyDown(27);
  v.N16Click();
  ASSERT_TRUE(v.TickShown());
  std::vector<STKTICK> deals;
  for (int i = 0; i < 2000; ++i) deals.push_back(charttest::Deal(3000 + i % 7, 1, 100, i % 2));
  charttest::FeedAgent(v.TickAgent(), deals);
  v.Tick.Zoom = 2;
  v.RebuildAndRender(true);
  const int page = v.Tick.TicksPerPage;
  ASSERT_GT(page, 10);
  ASSERT_LT(page, 1000);
  const int newest = v.Tick.GetWindowFirst();
  v.FormKeyDown(37, TRendForm::kKeyCtrl);
  EXPECT_EQ(v.Tick.FirstVisible, newest - page);
  v.FormKeyDown(39, TRendForm::kKeyShift);
  EXPECT_EQ(v.Tick.FirstVisible, newest - page + page / 2);
  v.StepKey(37);  // the page's step back: Shift+Left
  EXPECT_EQ(v.Tick.FirstVisible, newest - page);
  for (int i = 0; i < 10; ++i) v.FormKeyDown(37, TRendForm::kKeyCtrl);
  EXPECT_EQ(v.Tick.FirstVisible, 0);
  // Left on the first shown deal scrolls by one, not below the first deal.
  v.Tick.FirstVisible = 5;
  v.RebuildAndRender(false);
  v.Tick.CursorTick = 5;
  v.FormKeyDown(37);
  EXPECT_EQ(v.Tick.FirstVisible, 4);
  EXPECT_EQ(v.Tick.CursorTick, 4);

  // Dragging in the time axis: less than one deal's width changes nothing, leftwards shows later deals.
  RECT axis{};
  v.Tick.GetAxisRect(&axis);
  const int y = (axis.top + axis.bottom) / 2, x = (axis.left + axis.right) / 2;
  v.FormMouseMoveTrend(x, y, false);  // ignored once after the key moved the cursor
  v.FormMouseDown(x, y);
  ASSERT_EQ(v.Tick.DraggingTicks, 1);
  v.FormMouseMoveTrend(x - 1, y, true);
  EXPECT_EQ(v.Tick.FirstVisible, 4);
  EXPECT_EQ(v.CursorIndex, 2);
  v.FormMouseMoveTrend(x - 21, y, true);
  EXPECT_EQ(v.Tick.FirstVisible, 14);
  v.FormMouseUp(x - 21, y);
  EXPECT_EQ(v.Tick.DraggingTicks, 0);
}

TEST_F(TrendViewTest, TradeDetailPagePaintsItsBlocksAndPagesToTheNewestTrades) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020});
  v.ShowSubPage(28);
  ASSERT_GE(v.TickAgent(), 0);
  // Deals above and below the previous settlement (3000), buyer- and seller-initiated.
  std::vector<STKTICK> deals;
  for (int i = 0; i < 1000; ++i) deals.push_back(charttest::Deal(i % 2 ? 3010 : 2990, 2, 100.0f + i, i % 2));
  charttest::FeedAgent(v.TickAgent(), deals);
  v.RebuildAndRender(false);
  const QImage shot = Picture(v);
  const RECT chart = v.Chart();
  EXPECT_GT(Count(shot, RECT{chart.left, 0, chart.right, 18}, Scheme(34)), RectWidth(chart) * 10) << "title row";
  const RECT list = v.DetailPanelRect();
  EXPECT_GT(Count(shot, list, Scheme(21)), 200) << "prices above the settlement";
  EXPECT_GT(Count(shot, list, Scheme(19)), 200) << "prices below it";
  EXPECT_EQ(Count(shot, chart, Scheme(44)), 0) << "no price line under the page";
  EXPECT_NE(v.PageTitle(true).find(platform::GBK("成交明细")), std::string::npos);

  // Paging: up one screen from the newest, down again returns to following them; End as well.
  ASSERT_EQ(v.DetailFirst, -1);
  v.FormKeyDown(33);
  const int first = v.DetailFirst;
  ASSERT_GT(first, 0);
  v.FormKeyDown(33);
  const int screen = first - v.DetailFirst;
  EXPECT_GT(screen, 20);
  v.FormKeyDown(34);
  EXPECT_EQ(v.DetailFirst, first);
  v.FormKeyDown(34);
  EXPECT_EQ(v.DetailFirst, -1);
  v.FormKeyDown(36);
  EXPECT_EQ(v.DetailFirst, 0);
  v.FormKeyDown(35);
  EXPECT_EQ(v.DetailFirst, -1);
  // Everything on one screen: Home keeps following the newest trades.
  charttest::FeedAgent(v.TickAgent(), std::vector<STKTICK>(deals.begin(), deals.begin() + 5));
  v.FormKeyDown(36);
  EXPECT_EQ(v.DetailFirst, -1);
}

TEST_F(TrendViewTest, PriceVolumePageShowsTheVolumeAtEachPriceAndByNature) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020});
  v.ShowSubPage(30);
  std::vector<STKTICK> deals;
  for (int i = 0; i < 60; ++i) deals.push_back(charttest::Deal(2990 + 10 * (i % 3), 5 + i % 4, 100.0f + i, i % 2));
  charttest::FeedAgent(v.TickAgent(), deals);
  v.RebuildAndRender(false);
  const QImage shot = Picture(v);
  const RECT chart = v.Chart();
  EXPECT_EQ(v.DistributePrice.Bars.size(), 3u);
  const RECT upper{chart.left, chart.top + 34, chart.right, chart.bottom - 127};
  EXPECT_GT(Count(shot, upper, Scheme(19)), 100) << "seller-initiated blocks";
  EXPECT_GT(Count(shot, upper, Scheme(21)), 100) << "buyer-initiated blocks";
  EXPECT_GT(Count(shot, RECT{chart.left, chart.bottom - 127, chart.right, chart.bottom}, Scheme(48)), 50)
      << "the natures table";
  EXPECT_EQ(Count(shot, chart, Scheme(44)), 0) << "no price line under the page";
}

// More traded prices than the upper table shows: on a futures market it opens
// on its last rows (the lowest prices) and keeps them in view as prices are
// added; the keys, the wheel and its scroll bar move it, and scrolled up it
// stays where the user put it.
TEST_F(TrendViewTest, PriceVolumeTableScrollsPastOneScreen) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020});
  v.ShowSubPage(30);
  std::vector<STKTICK> deals;
  for (int i = 0; i < 80; ++i) deals.push_back(charttest::Deal(2960 + i, 5, 100.0f, i % 2));  // 2960-3039
  charttest::FeedAgent(v.TickAgent(), deals);
  v.RebuildAndRender(false);
  const TRendForm::PriceTableView& t = v.PriceTable;
  ASSERT_EQ(t.rows, 80);
  ASSERT_GT(t.visible, 3);
  ASSERT_LT(t.visible, 40);
  const int last = t.rows - t.visible;
  const RECT chart = v.Chart();
  // The price column: prices above the reference 3000 in COLOR21, below it in COLOR19.
  const RECT prices{chart.left, chart.top + 34, chart.left + 50, chart.bottom - 127};
  const auto shows = [&](int key) { return Count(Picture(v), prices, Scheme(key)); };
  EXPECT_EQ(t.first, last) << "the last rows";
  EXPECT_GT(shows(19), 20);
  EXPECT_EQ(shows(21), 0);
  EXPECT_GT(RectHeight(t.bar), 0) << "a scroll bar";
  EXPECT_GT(t.thumb.top, (t.bar.top + t.bar.bottom) / 2) << "its thumb at the bottom";
  EXPECT_GT(Count(Picture(v), t.thumb, RGB(0xA8, 0xA8, 0xA8)), 20);

  const auto key = [&](int vk) { SendMessage(v.Handle(), WM_KEYDOWN, vk, 0); };
  struct Step {
    std::function<void()> act;
    int first;
  };
  const Step steps[] = {
      {[&] { key(VK_HOME); }, 0},
      {[&] { key(VK_NEXT); }, t.visible},
      {[&] { key(VK_DOWN); }, t.visible + 1},
      {[&] { key(VK_UP); }, t.visible},
      {[&] { key(VK_PRIOR); }, 0},
      {[&] { key(VK_PRIOR); }, 0},
      {[&] { key(VK_UP); }, 0},
      {[&] { SendMessage(v.Handle(), WM_MOUSEWHEEL, static_cast<WPARAM>(-120) << 16, 0); }, 1},
      {[&] { key(VK_END); }, last},
      {[&] { key(VK_DOWN); }, last},
      {[&] { SendMessage(v.Handle(), WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0); }, last - 1},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    EXPECT_EQ(t.first, steps[i].first) << "step " << i;
  }
  key(VK_HOME);
  EXPECT_GT(shows(21), 20) << "the highest prices";
  EXPECT_EQ(shows(19), 0);
  EXPECT_LT(t.thumb.top, (t.bar.top + t.bar.bottom) / 2);

  // The scroll bar: the track under the thumb pages, the lower arrow steps, the thumb drags.
  const auto click = [&](int y) {
    const LPARAM at = static_cast<LPARAM>((y << 16) | ((t.bar.left + t.bar.right) / 2));
    SendMessage(v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(v.Handle(), WM_LBUTTONUP, 0, at);
  };
  click(t.thumb.bottom + 2);
  EXPECT_EQ(t.first, t.visible);
  click(t.bar.bottom - 3);
  EXPECT_EQ(t.first, t.visible + 1);
  const int grab = (t.thumb.top + t.thumb.bottom) / 2, x = (t.bar.left + t.bar.right) / 2;
  SendMessage(v.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>((grab << 16) | x));
  SendMessage(v.Handle(), WM_MOUSEMOVE, MK_LBUTTON, static_cast<LPARAM>(((t.bar.bottom + 40) << 16) | x));
  EXPECT_EQ(t.first, last) << "dragged to the end";
  SendMessage(v.Handle(), WM_MOUSEMOVE, MK_LBUTTON, static_cast<LPARAM>(((t.bar.top + 1) << 16) | x));
  EXPECT_EQ(t.first, 0) << "and back to the top";
  SendMessage(v.Handle(), WM_LBUTTONUP, 0, static_cast<LPARAM>(((t.bar.top + 1) << 16) | x));
  SendMessage(v.Handle(), WM_MOUSEMOVE, 0, static_cast<LPARAM>(((t.bar.bottom - 3) << 16) | x));
  EXPECT_EQ(t.first, 0) << "released";

  // New lower prices: scrolled up the table stays; on its last screen it follows them.
  for (int i = 1; i <= 5; ++i) deals.push_back(charttest::Deal(2960 - i, 5, 100.0f, 0));
  charttest::FeedAgent(v.TickAgent(), deals);
  v.RebuildAndRender(false);
  EXPECT_EQ(t.first, 0);
  key(VK_END);
  for (int i = 6; i <= 8; ++i) deals.push_back(charttest::Deal(2960 - i, 5, 100.0f, 0));
  charttest::FeedAgent(v.TickAgent(), deals);
  v.RebuildAndRender(false);
  EXPECT_EQ(t.rows, 88);
  EXPECT_EQ(t.first, 88 - t.visible);
}

TEST_F(TrendViewTest, OptionsDialogShowsThePropertyBitsAndAppliesTheChoices) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020});
  // Property 0: boxes 14, 10, 5, 11 and 13 ticked, 7 and 12 not; Cancel changes nothing.
  v.RunMenuCommand(kMenuNProperty);
  const TrendOptions& o = hosts_.shown;
  EXPECT_TRUE(o.tradeLines && o.enterCycles && o.centreOnReference && o.tickAverage && o.raisedInterest);
  EXPECT_FALSE(o.dealsUpwards || o.redGreenVolume || o.panelLeft);
  EXPECT_EQ(o.items.size(), 35u);
  EXPECT_EQ(v.m_Attr.Property, 0u);

  // Unticking 显示持仓线和委托线 sets 0x4000 and renders with a reload; the chart bits follow their boxes.
  const int renders = v.Renders();
  hosts_.edit = [](TrendOptions* t) {
    t->tradeLines = false;
    t->redGreenVolume = true;
    t->tickAverage = false;
    t->enterCycles = false;
  };
  v.NPropertyClick();
  EXPECT_EQ(v.m_Attr.Property,
            kPropertyNoTradeMarks | kPropertyVolumeRedGreen | kPropertyNoTickAverage | kPropertyEnterCrossHair);
  EXPECT_EQ(v.Tick.ShowAverage, 0);
  EXPECT_EQ(v.Renders(), renders + 2);
  hosts_.edit = [](TrendOptions* t) { t->tradeLines = true; };
  v.NPropertyClick();
  EXPECT_EQ(v.m_Attr.Property & kPropertyNoTradeMarks, 0u);

  // The quote board's items: the ticked ones in the list's order are stored for the market.
  hosts_.edit = [](TrendOptions* t) {
    for (auto& i : t->items) i.checked = i.code == 8 || i.code == 1;
    // 最高 first, then the rest in their order.
    std::stable_partition(t->items.begin(), t->items.end(), [](const auto& i) { return i.code == 8; });
  };
  v.NPropertyClick();
  std::uint8_t stored[32] = {};
  LoadDetailItems(v.m_Attr.instrument.market, stored);
  EXPECT_EQ(stored[0], 8);
  EXPECT_EQ(stored[1], 1);
  EXPECT_EQ(stored[2], 0);
  hosts_.edit = nullptr;
  v.NPropertyClick();
  ASSERT_GE(hosts_.shown.items.size(), 2u);
  EXPECT_EQ(hosts_.shown.items[0].code, 8);
  EXPECT_TRUE(hosts_.shown.items[0].checked);
  EXPECT_FALSE(hosts_.shown.items[2].checked);
  // The overlay item carries the hot key of the main window's 商品叠加 command.
  hosts_.keys["商品叠加"] = "CTRL+O";
  v.ApplyHotkeyCaptions();
  const auto& items = v.MenuItems();
  EXPECT_TRUE(
      std::any_of(items.begin(), items.end(), [](const auto& i) { return i.caption == "商品叠加      CTRL+O"; }));
  EXPECT_STREQ(BoardItemCaption(11, 2), "持仓");
  EXPECT_STREQ(BoardItemCaption(11, 1), "金额");
}

TEST_F(TrendViewTest, IndexFuturesShowTheEstimatedDeliveryAndTheBasisAgainstTheBroadIndex) {
  // An index future of the all-day class whose code names a delivery month.
  const STKPTR future = ChartTestEnv::Instrument(kFutures, 3);
  std::memcpy(const_cast<STKNAME*>(charts::NameOf(future))->code, "0401", 4);
  STKREAL& q = ChartTestEnv::Quote(kFutures, 3);
  q.prevSettle = q.prevClose = 3000;
  q.last = 3020;
  STKREAL& index = ChartTestEnv::Quote(kStocks, 1);  // "000300"
  index.last = 3100;
  const auto basisColours = [&](TRendForm& v, int key) {
    const QImage shot = Picture(v);
    return Count(shot, RECT{v.Chart().left, 0, v.InfoLineX, 18}, Scheme(key));
  };
  struct Case {
    std::uint32_t settle;
    bool delivery;
  };
  for (const Case c : {Case{3013, true}, Case{3000, false}}) {
    q.settle = c.settle;
    TRendForm& v = Open(future);
    Show(v, {3000, 3010, 3020, 3015});
    const RECT axis{v.Chart().right - v.MultiTrend.RightMargin, 20, v.Chart().right, v.Chart().bottom - 16};
    EXPECT_EQ(Count(Picture(v), axis, Scheme(45)) > 40, c.delivery) << c.settle;
    EXPECT_GT(basisColours(v, 21), 5) << "a basis of +0.80";
    EXPECT_EQ(basisColours(v, 19), 0);
  }
  index.last = 2900;
  TRendForm& v = Open(future);
  Show(v, {3000, 3010, 3020, 3015});
  EXPECT_GT(basisColours(v, 19), 5) << "a basis of -1.20";
}

TEST_F(TrendViewTest, OverlayLegendNamesEachOverlayWithItsSpreadInItsColour) {
  ChartTestEnv::Quote(kFutures, 1).last = 2990;
  for (const bool panel : {false, true}) {
    TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), 0, 0, 0, panel);
    Show(v, {3000, 3010, 3020});
    const RECT title{v.Chart().left, 0, v.Chart().right, 18};
    EXPECT_EQ(Count(Picture(v), title, Scheme(6)), 0);
    v.AddTrendOverlay(ChartTestEnv::Instrument(kFutures, 1), true);
    Show(v, {3000, 3010, 3020});
    const QImage shot = Picture(v);
    EXPECT_GT(Count(shot, title, Scheme(6)), 20) << "the overlay's name in its colour, panel " << panel;
    // The spread 30.20 - 29.90 is positive; the legend stops before the 商品叠加 button.
    const RECT legend{v.InfoLineX, 0, v.OverlayButtonRect.left, 18};
    if (panel) EXPECT_GT(Count(shot, legend, Scheme(21)), 5);
  }
}

// The 商品叠加 link under the mouse takes its hover colour on the window, and
// gives it up when the mouse moves on.
TEST_F(TrendViewTest, OverlayLinkTakesItsHoverColourUnderTheMouse) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, {3000, 3010, 3020});
  const RECT b = v.OverlayButtonRect;
  ASSERT_GT(RectWidth(b), 0);
  const COLORREF hover = RGB(255, 150, 63), normal = RGB(127, 191, 255);  // on the black scheme
  EXPECT_GT(Count(Picture(v), b, normal), 5);
  v.FormMouseMoveTrend((b.left + b.right) / 2, (b.top + b.bottom) / 2, false);
  EXPECT_GT(Count(Picture(v), b, hover), 5);
  EXPECT_EQ(Count(Picture(v), b, normal), 0);
  v.FormMouseMoveTrend(b.left - 40, 100, false);
  EXPECT_EQ(Count(Picture(v), b, hover), 0);
  EXPECT_GT(Count(Picture(v), b, normal), 5);
}

// With an overlay shown, the price line crosses a break in the session's
// minutes as a horizontal step at the old price, then the jump; without
// overlays it goes straight to the new point.
TEST_F(TrendViewTest, WithOverlaysAGapInTheMinutesIsDrawnAsAStep) {
  std::vector<std::uint32_t> prices(200);
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  Show(v, prices);
  const _TickData& day = *v.MultiTrend.GetDay(0);
  const CurvePoint* p = day.GetPriceCurve();
  int gap = -1;
  for (int i = 1; i < day.RecordCount && gap < 0; ++i) {
    const int next = p[i - 1].hour * 60 + p[i - 1].minute + 1;
    if (next != p[i].hour * 60 + p[i].minute) gap = i;
  }
  ASSERT_GT(gap, 0) << "the session has a break within 200 minutes";
  // Low before the break, high after it.
  for (int i = 0; i < 200; ++i) prices[static_cast<std::size_t>(i)] = i < gap ? 2900 : 3100;
  for (const bool overlay : {false, true}) {
    if (overlay) v.AddTrendOverlay(ChartTestEnv::Instrument(kFutures, 1), true);
    Show(v, prices);
    const CurvePoint* q = v.MultiTrend.GetDay(0)->GetPriceCurve();
    ASSERT_NE(q[gap - 1].y, q[gap].y);
    const QImage shot = Picture(v);
    const bool step = (shot.pixel(q[gap].x, q[gap - 1].y) & 0xFFFFFF) == AsRgb(Scheme(44));
    EXPECT_EQ(step, overlay) << "overlay " << overlay;
  }
}

TEST_F(TrendViewTest, TickChartPictureLegendsTimeLabelsAndBarColours) {
  for (const std::uint32_t property : {0u, kPropertyVolumeRedGreen}) {
    TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0), property);
    v.N16Click();
    ASSERT_TRUE(v.TickShown());
    std::vector<STKTICK> deals;
    for (int i = 0; i < 120; ++i)
      deals.push_back(charttest::Deal(3000 + (i % 5) * 4, 1 + i % 3, 100.0f + i, i % 2,
                                      MakePackedTime(2026, 1, 2, 10, static_cast<unsigned>(i / 4))));
    charttest::FeedAgent(v.TickAgent(), deals);
    v.Tick.Zoom = 5;
    v.RebuildAndRender(true);
    const QImage shot = Picture(v);
    RECT volume{};
    v.Tick.GetVolumeRect(&volume);
    int spanTop = 0, spanBottom = 0;
    v.Tick.GetVolumePlotSpan(&spanTop, &spanBottom);
    const RECT bars{volume.left + 1, spanTop + 1, volume.right, spanBottom - 2};
    const bool coloured = property != 0;
    EXPECT_EQ(Count(shot, bars, Scheme(21)) > 20, coloured) << property;
    EXPECT_EQ(Count(shot, bars, Scheme(19)) > 20, coloured);
    EXPECT_EQ(Count(shot, bars, Scheme(33)) > 20, !coloured);
    // The legends 闪电走势 and 成交量, and time labels every ten minutes under the volume pane.
    // Smoothed text: colours within a small distance count.
    const auto near = [&](const RECT& r, COLORREF c) {
      int n = 0;
      const QRgb want = AsRgb(c);
      for (int y = std::max(0, int(r.top)); y < std::min(shot.height(), int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(shot.width(), int(r.right)); ++x) {
          const QRgb a = shot.pixel(x, y);
          n += std::abs(qRed(a) - qRed(want)) + std::abs(qGreen(a) - qGreen(want)) + std::abs(qBlue(a) - qBlue(want)) <
               60;
        }
      return n;
    };
    const TextAnchor& price = v.Tick.PriceLegendAnchor;
    EXPECT_GT(near(RECT{price.x, price.y, price.x + 60, price.y + 14}, Scheme(44)), 5) << "闪电走势";
    const TextAnchor& vol = v.Tick.VolumeLegendAnchor;
    EXPECT_GT(near(RECT{vol.x, vol.y, vol.x + 40, vol.y + 14}, Scheme(33)), 5) << "成交量";
    EXPECT_GT(near(RECT{v.Chart().left, volume.bottom, v.Chart().right, v.Chart().bottom}, Scheme(30)), 20)
        << "time labels";
  }
}

// The minute chart's 均线 legend stands beside 分时走势 for every instrument
// with an average line, index classes too; a main index code draws its
// leading-index line instead and has none.
TEST_F(TrendViewTest, OnlyMainIndexCodesGoWithoutTheAverageLegend) {
  TDataIO::Market(kStocks)->MutableInfo().classes[0].isIndex = 1;
  for (const auto& [index, shown] : {std::pair{0, true}, std::pair{1, false}}) {
    STKREAL& q = ChartTestEnv::Quote(kStocks, index);
    q.prevClose = 3000;
    q.last = 3020;
    TRendForm& v = Open(ChartTestEnv::Instrument(kStocks, index));
    Show(v, std::vector<std::uint32_t>(30, 3020));
    const QImage shot = Picture(v);
    const TextAnchor& a = v.MultiTrend.GetDay(0)->GetTextAnchors()[4];
    int n = 0;
    const QRgb want = AsRgb(Scheme(45));
    for (int y = std::max(0, a.y); y < std::min(shot.height(), a.y + 14); ++y)
      for (int x = std::max(0, a.x + 50); x < std::min(shot.width(), a.x + 120); ++x) {
        const QRgb p = shot.pixel(x, y);
        n +=
            std::abs(qRed(p) - qRed(want)) + std::abs(qGreen(p) - qGreen(want)) + std::abs(qBlue(p) - qBlue(want)) < 60;
      }
    EXPECT_EQ(n > 5, shown) << "code index " << index;
  }
  TDataIO::Market(kStocks)->MutableInfo().classes[0].isIndex = 0;
}

TEST_F(TrendViewTest, WatchedStocksTakeTheInstrumentOnceAndNeverPastTheLimit) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 2));
  EArray<STKMS> list(16);
  v.AddWatchedStocks(&list);
  v.AddWatchedStocks(&list);
  ASSERT_EQ(list.GetCount(), 1);
  const STKMS first = list.GetItem(0);
  EXPECT_EQ(int{first.index}, 2);
  hosts_.rights = false;
  EArray<STKMS> none(16);
  v.AddWatchedStocks(&none);
  EXPECT_EQ(none.GetCount(), 0) << "no right for the market";
  hosts_.rights = true;
  EArray<STKMS> full(16);
  for (int i = 0; i < 256; ++i) full.Add(STKMS{0, static_cast<std::uint16_t>(i)});
  v.AddWatchedStocks(&full);
  EXPECT_EQ(full.GetCount(), 256);
}

}  // namespace

namespace {

TEST_F(TrendViewTest, RefreshDeletesTheCacheFilesOncePerInstrumentInTwoSeconds) {
  SetInfoClient(&env_.requests);
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, 0));
  const std::vector<std::string> files = {env_.data("fut", "tick/IF01.tik"), env_.data("fut", "trend/IF01.ot3"),
                                          env_.data("fut", "tick/IF01.tr3"), env_.data("fut", "tick/IF01.nnt")};
  auto write = [&] {
    for (const std::string& f : files) {
      std::filesystem::create_directories(std::filesystem::path(f).parent_path());
      std::ofstream(f, std::ios::binary) << "x";
    }
  };
  auto left = [&] {
    int n = 0;
    for (const std::string& f : files) n += std::filesystem::exists(f) ? 1 : 0;
    return n;
  };
  write();
  v.RefreshData();
  EXPECT_EQ(left(), 0);
  write();
  v.RefreshData();
  EXPECT_EQ(left(), 4) << "the same instrument within two seconds";
  env_.driver.RunFor(2000);
  v.RefreshData();
  EXPECT_EQ(left(), 0);
  SetInfoClient(nullptr);
  write();
  env_.driver.RunFor(2000);
  v.RefreshData();
  EXPECT_EQ(left(), 4) << "no quote client: nothing to fetch again";
}

}  // namespace

namespace {

using charttest::kAllDayContract;
using charttest::kDayContract;
using charttest::kEveningContract;
using fixtures::Packed;

// Past days of the day contract (271 minutes a day), or of another contract
// with its own day length, in its trend cache.
void StoreDays(ChartTestEnv& env, const std::vector<std::uint32_t>& dates, const char* code = "IF01",
               int minutes = 271) {
  std::vector<fixtures::TrendDayDesc> days;
  for (std::uint32_t d : dates) {
    fixtures::TrendDayDesc day;
    day.date = d;
    for (int i = 0; i < minutes; ++i) day.records.push_back({3000u + d % 50 + i % 7, 5, 900, 0});
    days.push_back(day);
  }
  const std::string path = env.data("fut", std::string("trend/") + code + ".ot3");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  fixtures::WriteMultiDayTrend(path, minutes, false, days);
}

TEST_F(TrendViewTest, HistoryRecallLoadsCachedDaysNewestFirstAndEachArrivalTheNext) {
  fixtures::WriteHolidays(env_.cfg("hldy.ini"), {20261211, 20261214});
  LoadHolidays();
  TMarketData* m = TDataIO::Market(kFutures);
  m->SetMarketTime(Packed(2026, 12, 15, 10, 0));
  m->SetTradingDate(0, Packed(2026, 12, 15));
  env_.requests.calls.clear();
  SetInfoClient(&env_.requests);
  // Thursday and Wednesday are cached, Tuesday and Monday are not.
  StoreDays(env_, {Packed(2026, 12, 9), Packed(2026, 12, 10)});
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  Show(v, std::vector<std::uint32_t>(30, 3020));
  env_.requests.calls.clear();

  v.HistoryRecall(4);
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 5);
  const std::uint32_t dates[] = {Packed(2026, 12, 7), Packed(2026, 12, 8), Packed(2026, 12, 9), Packed(2026, 12, 10),
                                 Packed(2026, 12, 15)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v.MultiTrend.GetDay(i)->TradingDate, dates[i]) << i;
  EXPECT_EQ(v.MultiTrend.GetDay(3)->GetCount(), 271);
  EXPECT_EQ(v.MultiTrend.GetDay(2)->GetCount(), 271);
  EXPECT_EQ(v.MultiTrend.GetDay(1)->GetCount(), -1) << "requested";
  EXPECT_EQ(v.MultiTrend.GetDay(0)->GetCount(), -1) << "waits for the newer day";
  ASSERT_EQ(env_.requests.calls.size(), 1u);
  EXPECT_EQ(env_.requests.calls[0].kind, "trendday");
  EXPECT_EQ(env_.requests.calls[0].arg, Packed(2026, 12, 8));

  // Tuesday arrives, Monday is in the cache by then too: both load. The
  // same day of another instrument (one shown before) changes nothing.
  StoreDays(env_, {Packed(2026, 12, 7), Packed(2026, 12, 8), Packed(2026, 12, 9), Packed(2026, 12, 10)});
  v.HandleCommand(18, ChartTestEnv::Instrument(kFutures, kEveningContract), static_cast<int>(Packed(2026, 12, 8)), 0);
  EXPECT_EQ(v.MultiTrend.GetDay(1)->GetCount(), -1) << "another instrument's day";
  v.HandleCommand(18, v.m_Attr.instrument, static_cast<int>(Packed(2026, 12, 8)), 0);
  EXPECT_EQ(v.MultiTrend.GetDay(1)->GetCount(), 271);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->GetCount(), 271);

  // Tag 0 drops the past days; Down adds Thursday back, loaded from the cache.
  v.HistoryRecall(0);
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 1);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 15));
  v.FormKeyDown(40);
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 2);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 10));
  EXPECT_EQ(v.MultiTrend.GetDay(0)->GetCount(), 271);
  SetInfoClient(nullptr);
}

TEST_F(TrendViewTest, AChosenDateStepsBackToATradingDayAndNeverPastToday) {
  fixtures::WriteHolidays(env_.cfg("hldy.ini"), {20261211, 20261214});
  LoadHolidays();
  TMarketData* m = TDataIO::Market(kFutures);
  m->SetMarketTime(Packed(2026, 12, 15, 10, 0));
  m->SetTradingDate(0, Packed(2026, 12, 15));
  StoreDays(env_, {Packed(2026, 12, 10)});
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  Show(v, std::vector<std::uint32_t>(30, 3020));
  v.HistoryRecall(2);
  // A Saturday shows Thursday (Friday is a holiday), as the one day shown.
  v.ShowHistoryDate(Packed(2026, 12, 12));
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 1);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 10));
  EXPECT_TRUE(v.MultiTrend.GetDay(0)->IsHistoryDay);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->GetCount(), 271);
  // A date after today shows today.
  v.ShowHistoryDate(Packed(2026, 12, 20));
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 15));
  EXPECT_FALSE(v.MultiTrend.GetDay(0)->IsHistoryDay);
  // The menu's first history item goes back to today from one past day too.
  v.ShowHistoryDate(Packed(2026, 12, 10));
  v.HistoryRecall(0);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 15));
  EXPECT_FALSE(v.MultiTrend.GetDay(0)->IsHistoryDay);
}

TEST_F(TrendViewTest, UpAndDownStepOneChosenDayAndDownStopsAtTenDays) {
  fixtures::WriteHolidays(env_.cfg("hldy.ini"), {20261211, 20261214});
  LoadHolidays();
  TMarketData* m = TDataIO::Market(kFutures);
  m->SetMarketTime(Packed(2026, 12, 15, 10, 0));
  m->SetTradingDate(0, Packed(2026, 12, 15));
  StoreDays(env_, {Packed(2026, 12, 7), Packed(2026, 12, 8), Packed(2026, 12, 9), Packed(2026, 12, 10)});
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  Show(v, std::vector<std::uint32_t>(30, 3020));
  v.ShowHistoryDate(Packed(2026, 12, 9));
  struct Step {
    int key;
    std::uint32_t date;
    bool past;
  };
  const Step steps[] = {
      {38, Packed(2026, 12, 8), true},  {38, Packed(2026, 12, 7), true},
      {40, Packed(2026, 12, 8), true},  {40, Packed(2026, 12, 9), true},
      {40, Packed(2026, 12, 10), true}, {40, Packed(2026, 12, 15), false},  // over the holidays back to today
  };
  for (const Step& s : steps) {
    v.FormKeyDown(s.key);
    ASSERT_EQ(v.MultiTrend.GetDayCount(), 1) << s.date;
    const _TickData& day = *v.MultiTrend.GetDay(0);
    EXPECT_EQ(day.TradingDate, s.date);
    EXPECT_EQ(day.IsHistoryDay != 0, s.past) << s.date;
    if (s.past) EXPECT_EQ(day.GetCount(), 271) << s.date;
  }
  v.FormKeyDown(38);  // today alone: Up does nothing
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 1);
  EXPECT_FALSE(v.MultiTrend.GetDay(0)->IsHistoryDay);
  for (int i = 0; i < 14; ++i) v.FormKeyDown(40);
  EXPECT_EQ(v.MultiTrend.GetDayCount(), 10) << "today and nine past days at most";
  v.FormKeyDown(38);
  EXPECT_EQ(v.MultiTrend.GetDayCount(), 9);
}

TEST_F(TrendViewTest, ANightContractDatesItsLiveDayByTheNextTradingDayOverAWeekend) {
  fixtures::WriteHolidays(env_.cfg("hldy.ini"), {});
  LoadHolidays();
  TMarketData* m = TDataIO::Market(kFutures);
  m->MutableInfo().classes[charttest::kNightContract].dayStart = 1200;  // its day opens at 20:00
  // Saturday morning after Friday's night session: the market's class still
  // carries Friday, the night session already belongs to Monday.
  m->SetMarketTime(Packed(2026, 12, 19, 10, 0));
  for (int c = 0; c < 4; ++c) m->SetTradingDate(c, Packed(2026, 12, 18));
  env_.requests.calls.clear();
  SetInfoClient(&env_.requests);
  StoreDays(env_, {Packed(2026, 12, 17), Packed(2026, 12, 18)}, "MN01", 571);
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, charttest::kNightContract));
  Show(v, std::vector<std::uint32_t>(40, 3020));
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 1);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 21));
  // Down brings Friday's session, not Thursday's.
  v.FormKeyDown(40);
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 2);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 18));
  EXPECT_EQ(v.MultiTrend.GetDay(0)->GetCount(), 571);
  // Friday and Saturday in the date picker show Friday as a past day.
  for (std::uint32_t chosen : {Packed(2026, 12, 18), Packed(2026, 12, 19)}) {
    v.HistoryRecall(0);
    v.ShowHistoryDate(chosen);
    ASSERT_EQ(v.MultiTrend.GetDayCount(), 1);
    EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 18)) << chosen;
    EXPECT_TRUE(v.MultiTrend.GetDay(0)->IsHistoryDay) << chosen;
    EXPECT_EQ(v.MultiTrend.GetDay(0)->GetCount(), 571) << chosen;
  }
  // Friday evening the session opens Monday too; a weekday morning is its own day.
  for (const auto& [at, day] : {std::pair{Packed(2026, 12, 18, 21, 30), Packed(2026, 12, 21)},
                                std::pair{Packed(2026, 12, 18, 10, 0), Packed(2026, 12, 18)},
                                std::pair{Packed(2026, 12, 17, 23, 0), Packed(2026, 12, 18)}}) {
    m->SetMarketTime(at);
    EXPECT_EQ(LatestTradingDate(v.m_Attr.instrument), day) << at;
  }
  SetInfoClient(nullptr);
}

TEST_F(TrendViewTest, EveryHistoryTagShowsItsDaysAndTheLastPicksADate) {
  fixtures::WriteHolidays(env_.cfg("hldy.ini"), {});
  LoadHolidays();
  TMarketData* m = TDataIO::Market(kFutures);
  m->SetMarketTime(Packed(2026, 12, 15, 10, 0));
  m->SetTradingDate(0, Packed(2026, 12, 15));
  // The nine trading days before Tuesday the 15th, newest first.
  const std::uint32_t past[] = {Packed(2026, 12, 14), Packed(2026, 12, 11), Packed(2026, 12, 10),
                                Packed(2026, 12, 9),  Packed(2026, 12, 8),  Packed(2026, 12, 7),
                                Packed(2026, 12, 4),  Packed(2026, 12, 3),  Packed(2026, 12, 2)};
  StoreDays(env_, std::vector<std::uint32_t>(std::rbegin(past), std::rend(past)));
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  Show(v, std::vector<std::uint32_t>(30, 3020));
  for (int tag : {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}) {  // down from ten days, up from one
    v.HistoryRecall(tag);
    ASSERT_EQ(v.MultiTrend.GetDayCount(), tag + 1) << tag;
    for (int i = 0; i < tag; ++i) {
      const _TickData& day = *v.MultiTrend.GetDay(tag - 1 - i);
      EXPECT_EQ(day.TradingDate, past[i]) << tag << " " << i;
      EXPECT_TRUE(day.IsHistoryDay) << tag << " " << i;
      EXPECT_EQ(day.GetCount(), 271) << tag << " " << i;
    }
    EXPECT_EQ(v.MultiTrend.GetDay(tag)->TradingDate, Packed(2026, 12, 15)) << tag;
    EXPECT_FALSE(v.MultiTrend.GetDay(tag)->IsHistoryDay) << tag;
  }
  // Tag 10: the picked date as the one day shown; a cancelled picker changes nothing.
  hosts_.picked = Packed(2026, 12, 9);
  v.HistoryRecall(10);
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 1);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 9));
  EXPECT_TRUE(v.MultiTrend.GetDay(0)->IsHistoryDay);
  hosts_.picked = 0;
  v.HistoryRecall(10);
  EXPECT_EQ(hosts_.picks, 2);
  EXPECT_EQ(v.MultiTrend.GetDay(0)->TradingDate, Packed(2026, 12, 9));
}

// Written as trend_three_days.png where the test runs.
TEST_F(TrendViewTest, ThreeDaysShowEachDaysDateUnderIt) {
  fixtures::WriteHolidays(env_.cfg("hldy.ini"), {});
  LoadHolidays();
  TMarketData* m = TDataIO::Market(kFutures);
  m->SetMarketTime(Packed(2026, 12, 15, 10, 0));
  m->SetTradingDate(0, Packed(2026, 12, 15));
  StoreDays(env_, {Packed(2026, 12, 11), Packed(2026, 12, 14)});
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  Show(v, std::vector<std::uint32_t>(30, 3020));
  v.HistoryRecall(2);
  ASSERT_EQ(v.MultiTrend.GetDayCount(), 3);
  v.RebuildAndRender(false);
  const QImage img = Picture(v);
  ASSERT_TRUE(img.save(QString::fromStdString((std::filesystem::current_path() / "trend_three_days.png").string())));
  const char* const dates[] = {"12/11", "12/14", "12/15"};
  const auto& rects = v.MultiTrend.GetDayRects();
  ASSERT_EQ(rects.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const _TickData& day = *v.MultiTrend.GetDay(i);
    EXPECT_STREQ(day.DateText, dates[i]);
    ASSERT_GT(day.GetTimeLabelCount(), 0) << i;
    // The date in the axis text colour under its own day, and no clock times.
    const TimeLabel& l = day.GetTimeLabels()[0];
    const RECT strip{rects[i].left, l.y - 2, rects[i].right, l.y + 16};
    EXPECT_GT(Count(img, strip, Scheme(30)), 10) << dates[i];
  }
  EXPECT_GT(v.MultiTrend.GetDay(0)->GetCount(), 0);
  EXPECT_GT(v.MultiTrend.GetDay(1)->GetCount(), 0);
}

TEST_F(TrendViewTest, PaneItemsAndTickZoomLevels) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  v.N7Click(1);
  EXPECT_EQ(v.PaneCount(), 1);
  EXPECT_DOUBLE_EQ(v.PaneRatio(0), 1.0);
  v.N7Click(2);
  v.N7Click(2);
  EXPECT_EQ(v.PaneCount(), 2);
  EXPECT_DOUBLE_EQ(v.PaneRatio(0), 0.7);
  const struct {
    unsigned level;
    float zoom;
  } rows[] = {{0, 0.25f}, {1, 0.5f}, {2, 1.0f}, {6, 5.0f}};
  for (const auto& r : rows) {
    v.SetTickZoom(r.level);
    EXPECT_FLOAT_EQ(v.Tick.Zoom, r.zoom) << r.level;
  }
  // The main window reaches the same through its calls and handlers.
  v.Call(ViewCall::kSetTickZoom, 1);
  EXPECT_FLOAT_EQ(v.Tick.Zoom, 0.5f);
  v.RunHandler(ViewHandler::kToggleTick);
  EXPECT_TRUE(v.TickShown());
  v.RunHandler(ViewHandler::kToggleTick);
  EXPECT_FALSE(v.TickShown());
  // The history submenu: its eleven items, shown in the minute trend only.
  v.PopupMenu1Popup();
  int history = 0;
  for (const DrawViewMenuItem& item : v.MenuItems())
    if (item.caption.rfind("最近", 0) == 0 || item.caption == "当日走势(&1)" || item.caption == "选择日期(&D)")
      ++history;
  EXPECT_EQ(history, 11);
}

}  // namespace

namespace {

TEST_F(TrendViewTest, OverlaysRefuseTheOwnADuplicateAndAnEighthAndLeaveNoSubscription) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  Show(v, std::vector<std::uint32_t>(30, 3020));
  v.AddTrendOverlay(ChartTestEnv::Instrument(kFutures, kDayContract), true);
  EXPECT_TRUE(v.Overlays.empty()) << "the own instrument";
  const STKPTR others[] = {ChartTestEnv::Instrument(kFutures, 1), ChartTestEnv::Instrument(kFutures, 2),
                           ChartTestEnv::Instrument(kFutures, 3), ChartTestEnv::Instrument(kStocks, 0),
                           ChartTestEnv::Instrument(kStocks, 1),  ChartTestEnv::Instrument(1, 0),
                           ChartTestEnv::Instrument(1, 1),        ChartTestEnv::Instrument(2, 0)};
  for (const STKPTR& s : others) v.AddTrendOverlay(s, true);
  v.AddTrendOverlay(others[0], true);
  ASSERT_EQ(v.Overlays.size(), 7u) << "no duplicate, no eighth";
  EXPECT_TRUE(v.OverlaysShown());
  EXPECT_STREQ(v.Overlays[0].code, "NT01");
  const int agent = v.Overlays[1].agent;
  ASSERT_GE(agent, 0);
  EXPECT_TRUE(Subscribed(agent, v.Handle()));
  // One removed through the overlay menu's entry leaves no subscription of the view.
  v.RunOverlayMenuCommand(100 + 1, {others[0], others[1]});
  EXPECT_EQ(v.Overlays.size(), 6u);
  EXPECT_FALSE(v.IsOverlaid(others[1]));
  // (the agent's slot may serve another overlay by now)
  const CDataAgent* removed = CDataAgent::At(agent);
  EXPECT_TRUE(removed == nullptr || !removed->IsActive() || removed->instrument.Value() != others[1].Value() ||
              !Subscribed(agent, v.Handle()));
  v.N15Click();
  EXPECT_TRUE(v.Overlays.empty());
  EXPECT_FALSE(v.OverlaysShown());
}

TEST_F(TrendViewTest, AnOverlayOnOnePastDayLoadsItsHistoryAtOnce) {
  TMarketData* m = TDataIO::Market(kFutures);
  m->SetMarketTime(Packed(2026, 12, 15, 10, 0));
  m->SetTradingDate(0, Packed(2026, 12, 15));
  StoreDays(env_, {Packed(2026, 12, 10)});
  // The overlay's own cache holds the day too.
  fixtures::TrendDayDesc day;
  day.date = Packed(2026, 12, 10);
  const std::uint32_t n = m->TrendLayoutOf(2).n;
  for (std::uint32_t i = 0; i < n; ++i) day.records.push_back({2000u, 5, 900, 0});
  fixtures::WriteMultiDayTrend(env_.data("fut", "trend/MN01.ot3"), n, false, {day});
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  Show(v, std::vector<std::uint32_t>(30, 3020));
  v.ShowHistoryDate(Packed(2026, 12, 10));
  env_.driver.ProcessPending();
  const int resubscribes = main_->Count(UM_RESUBSCRIBE);
  v.AddTrendOverlay(ChartTestEnv::Instrument(kFutures, 2), true);
  const _TickData& shown = *v.MultiTrend.GetDay(0);
  EXPECT_EQ(shown.OverlayCount, 1);
  EXPECT_EQ(shown.GetOverlayRecordCount(0), std::min<int>(static_cast<int>(n), kDayRecords));
  EXPECT_EQ(shown.GetCount(), 271);
  env_.driver.ProcessPending();
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), resubscribes) << "no resubscription";
}

TEST_F(TrendViewTest, TheOverlayMenuOfTheAllDayClassListsTheBroadIndexFirst) {
  TRendForm& v = Open(ChartTestEnv::Instrument(kFutures, kAllDayContract));
  const std::vector<STKPTR> entries = v.OverlayMenuInstruments();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(charts::SameInstrument(entries[0], ChartTestEnv::Instrument(kStocks, 1)));  // 000300
  EXPECT_TRUE(charts::SameInstrument(entries[1], ChartTestEnv::Instrument(kFutures, kAllDayContract)));
  // Elsewhere the menu lists the current overlays only.
  TRendForm& other = Open(ChartTestEnv::Instrument(kFutures, kDayContract));
  EXPECT_TRUE(other.OverlayMenuInstruments().empty());
}

}  // namespace
