// The K-line view's picture over a fixed fixture: 40 day bars, K with MA and
// VOL, on a page at 800x600; the value axis on the left, on the right and
// hidden, and the reversed axis. The picture is the view's off-screen one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../formula/IndexStoreTestSupport.h"
#include "MarketFixtures.h"
#include "PageHostStandIn.h"
#include "TempInstallTree.h"
#include "core/PackedTime.h"
#include "formula/VxIndexManager.h"
#include "formulaui/IndexPane.h"
#include "kline/DrawToolTarget.h"
#include "kline/ExRights.h"
#include "kline/KLineProperties.h"
#include "kline/TTechForm.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "pages/PageFile.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

using Host = kline_test::PageHostStandIn;

constexpr COLORREF kFall = RGB(0, 200, 0), kRise = RGB(230, 0, 0), kFrame = RGB(90, 90, 90);

class ChartPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    Settings() = UtilSettings{};
    Settings().userFolder = tree_.path("user") + "/";
    for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = RGB(100 + i, 1, 2);
    Settings().colors[0] = RGB(0, 0, 0);
    Settings().colors[1] = kFall;
    Settings().colors[2] = kRise;
    Settings().colors[13] = kFrame;
    fixtures::MarketDesc own;
    own.type = 2;
    own.folder = "f";
    own.ext = "x";
    own.classes = {fixtures::ClassDesc{"A", false, {{0, 1440}}, 0, 1440}};
    fixtures::WriteMkinfo(tree_.path("cfg/mkinfo.cfg"), {own});
    // C0 is the chart's; C1 (high, climbing) and C2 (low, falling) are overlaid on it.
    fixtures::WriteNameTable(
        tree_.path("data/f/nametbl.x"),
        {{0, 0, "C0", "C", 100, 1, 2, 0}, {0, 0, "C1", "D", 100, 1, 2, 1}, {0, 0, "C2", "E", 100, 1, 2, 2}});
    const auto write = [&](const char* code, const std::vector<KLineBar>& bars) {
      std::vector<fixtures::BarDesc> file;
      for (const KLineBar& b : bars) file.push_back({b.time, b.close, b.open, b.high, b.low, b.volume, b.amount});
      fixtures::WriteBars(tree_.path(std::string("data/f/day/") + code + ".da1"), file);
    };
    write("C0", FixtureBars(10000, 50));
    write("C1", FixtureBars(20000, 30));
    write("C2", FixtureBars(5000, -10));
    ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
    CVxIndexManager& m = IndexManager();
    m.Clear();
    CVxIndexGroup* g = index_test::AddGroup(m, "G");
    g->AddIndex(index_test::Def("K", "K:C,KSTICK;", kIndexPaneMain));
    g->AddIndex(index_test::Def("MA", "MA_N_:MA(C,N);", kIndexPaneOverlay, {index_test::Param("N", 1, 100, 5)}));
    g->AddIndex(index_test::Def("VOL", "V:VOL,VOLSTICK;", kIndexPaneSub));
  }
  void TearDown() override {
    page_.reset();
    window_.reset();
    IndexManager().Clear();
    CDataAgent::ReleaseAll();
    TDataIO::DeleteMarkets();
  }

  // 40 day bars from 2025-01-01: rising on even days, falling on odd ones,
  // the bodies stepping by `step` from `start`.
  static std::vector<KLineBar> FixtureBars(std::uint32_t start, int step) {
    std::vector<KLineBar> bars(40);
    std::uint32_t day = MakePackedTime(2025, 1, 1);
    for (int i = 0; i < 40; ++i) {
      KLineBar& b = bars[i];
      b.time = day;
      NextDay(&day);
      const std::uint32_t base = static_cast<std::uint32_t>(static_cast<int>(start) + step * i);
      b.open = i % 2 == 0 ? base : base + 40;
      b.close = i % 2 == 0 ? base + 40 : base;
      b.high = base + 60;
      b.low = base - 20;
      b.volume = 100.0f + i;
    }
    return bars;
  }

  // A K-line pane with the given property bits and 40 bars: rising on even
  // days, falling on odd ones, closes climbing from 100.00.
  TTechForm& Open(std::uint32_t property, int height = 600, std::uint32_t flags = 0) {
    window_ = std::make_unique<platform::TForm>();
    window_->resize(800, height);
    window_->show();
    host_.main = window_->Handle();
    factory_.Register(VIEW_KLINE, [](const ViewBuildArgs& a) { return new TTechForm(a); });
    page_ = std::make_unique<TMultiViewMain>(&host_, window_.get(), kPageNewEmpty, "", &factory_);
    platform::ProcessPending();
    TMultiViewChild* blank = page_->Views()[0];
    blank->m_pData->sidePanel = 0;
    VIEW_ATTR_13 request{};
    InitViewAttributes(VIEW_KLINE, &request, host_.tables);
    request.instrument = STKPTR(0, 0, 0);
    request.flags = flags;
    page_->SwitchPaneView(blank->node, &request, 1, false);
    platform::ProcessPending();
    auto* view = dynamic_cast<TTechForm*>(page_->Views()[0]);
    EXPECT_NE(view, nullptr);
    SetWindowPos(view->Handle(), 0, 0, 0, 800, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    platform::ProcessPending();
    view->m_Attr.Property = property;
    view->ApplyDisplaySettings();
    KLineModel& k = view->Model();
    EXPECT_NE(k.Bars, nullptr);
    const std::vector<KLineBar> bars = FixtureBars(10000, 50);
    std::copy(bars.begin(), bars.end(), k.Bars);
    k.BarCount = 40;
    k.BuildTimeAxis();
    const char* const vol[] = {"VOL"};
    view->SetSubPanes(2, vol);
    k.RecomputeIndicators(nullptr, false);
    view->RenderChart();
    return *view;
  }

  static COLORREF At(const TTechForm& v, int x, int y) {
    const EDibBitmap& p = v.Picture();
    if (x < 0 || y < 0 || x >= p.GetWidth() || y >= p.GetHeight()) return 0xFFFFFFFF;
    const BYTE* b = p.PixelAt(x, y);
    return RGB(b[2], b[1], b[0]);
  }
  // Rows of column x in [top, bottom) holding a colour.
  static std::vector<int> Rows(const TTechForm& v, int x, int top, int bottom, COLORREF c) {
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y)
      if (At(v, x, y) == c) rows.push_back(y);
    return rows;
  }

  fixtures::TempInstallTree tree_;
  Host host_;
  std::unique_ptr<platform::TForm> window_;
  ViewFactory factory_;
  std::unique_ptr<TMultiViewMain> page_;
};

TEST_F(ChartPicture, CandlesSitInTheirSlotsBesideTheAxisWhereverItIs) {
  struct Case {
    std::uint32_t property;
    const char* name;
  } cases[] = {{0, "axis left"}, {kPropertyAxisRight, "axis right"}, {kPropertyNoValueAxis, "no axis"}};
  for (const Case& c : cases) {
    TTechForm& v = Open(c.property);
    const KLineModel& m = v.Model();
    const RECT chart = m.ChartRect;
    const RECT plot = v.PlotRect(0);
    const int axis = c.property == kPropertyNoValueAxis ? 0 : m.AxisWidth;
    EXPECT_EQ(plot.right - plot.left, RectWidth(chart) - axis) << c.name;
    // The axis line runs from the title strip down, or there is none.
    const int lineX = c.property == 0 ? chart.left + axis : chart.right - axis;
    const int y = (plot.top + plot.bottom) / 2;
    if (c.property == kPropertyNoValueAxis) {
      EXPECT_NE(At(v, chart.right, y), kFrame) << c.name;
    } else {
      EXPECT_EQ(At(v, lineX, y), kFrame) << c.name;
    }
    ASSERT_EQ(m.FirstVisibleBar(), 0u) << c.name;
    for (int k : {0, 1, 20, 39}) {
      const int x = v.SlotCentre(k);
      const COLORREF want = k % 2 == 0 ? kRise : kFall;
      const std::vector<int> body = Rows(v, x, plot.top + 17, plot.bottom, want);
      ASSERT_FALSE(body.empty()) << c.name << " bar " << k;
      // Higher bars stand higher: bar 39's body is above bar 0's.
      if (k == 39) EXPECT_LT(body.back(), Rows(v, v.SlotCentre(0), plot.top + 17, plot.bottom, kRise).front());
    }
    // The margins keep the extremes inside: nothing of a candle in the 7 px under the title band.
    for (int x = plot.left; x < plot.right; ++x) {
      EXPECT_TRUE(Rows(v, x, plot.top + 17, plot.top + 17 + 6, kRise).empty()) << c.name << " x " << x;
      if (HasFailure()) break;
    }
    EXPECT_GT(Rows(v, v.SlotCentre(20), v.PlotRect(1).top + 17, v.PlotRect(1).bottom, kRise).size(), 5u)
        << c.name << ": the volume block";
    page_.reset();
    window_.reset();
    CDataAgent::ReleaseAll();
  }
}

TEST_F(ChartPicture, ReversedAxisPutsTheHighestBarAtTheBottom) {
  TTechForm& v = Open(0);
  const RECT plot = v.PlotRect(0);
  const int normal = Rows(v, v.SlotCentre(38), plot.top + 17, plot.bottom, kRise).front();
  v.ReversedAxis = true;
  v.RenderChart();
  const int reversed = Rows(v, v.SlotCentre(38), plot.top + 17, plot.bottom, kRise).front();
  EXPECT_LT(normal, (plot.top + plot.bottom) / 2);
  EXPECT_GT(reversed, (plot.top + plot.bottom) / 2);
  EXPECT_GT(v.PaneRanges[0][1], v.PaneRanges[0][0]);
}

// 螺历 on: the projection table sits in the main plot's corner under the
// title, framed in COLOR13 on COLOR01 with its dates in COLOR30, and follows
// the cursor bar.
// The view keeps the cross-hair's point, the point of the tip it shows and
// how far its bars have come down; -1 and 100 when there is none.
TEST_F(ChartPicture, TheCrossHairTheTipAndTheDownloadAreKept) {
  TTechForm& v = Open(0);
  const RECT plot = v.PlotRect(0);
  const auto at = [](POINT p) { return std::pair<int, int>(p.x, p.y); };
  EXPECT_EQ(at(v.CrossPoint()), std::make_pair(-1, -1));
  v.SetCursorMode(true);
  const int x = v.SlotCentre(10), y = (plot.top + plot.bottom) / 2;
  v.MoveCursor(x, y);
  EXPECT_EQ(at(v.CrossPoint()), std::make_pair(x, y));
  v.LeaveCursor();
  EXPECT_EQ(at(v.CrossPoint()), std::make_pair(-1, -1));

  // An ex-rights event on bar 10 has a tip in the strip at the pane's foot.
  WeightRecord w{};
  w.date = v.Model().Bars[10].time;
  w.dividend = 5;
  v.Model().Weights = {w};
  const int strip = v.Model().PaneRects[0].bottom - 5;
  EXPECT_EQ(at(v.TipPoint()), std::make_pair(-1, -1));
  v.OnHover(x, strip);
  EXPECT_EQ(at(v.TipPoint()), std::make_pair(x, strip));
  v.OnHover(x, y);
  EXPECT_EQ(at(v.TipPoint()), std::make_pair(-1, -1));

  EXPECT_EQ(v.LoadProgress(), 100);
  SendMessage(v.Handle(), UM_AGENT_DATA, 40, -1);
  EXPECT_EQ(v.LoadProgress(), 40);
  SendMessage(v.Handle(), UM_AGENT_DATA, 100, -1);
  EXPECT_EQ(v.LoadProgress(), 100);
}

TEST_F(ChartPicture, ProjectionTableSitsInThePlotCornerAndFollowsTheCursorBar) {
  TTechForm& v = Open(0);
  const RECT plot = v.PlotRect(0);
  const int left = plot.left, top = v.Model().PaneRects[0].top + 17;
  const COLORREF frame = Settings().colors[12], ink = Settings().colors[29];
  EXPECT_NE(At(v, left + 5, top), frame) << "off: no table";
  Settings().fonts[9].size = 12;  // FONT10 sizes the table
  std::strcpy(Settings().fonts[9].face, "Arial");
  v.SetTimeProjection(true);
  ASSERT_EQ(At(v, left + 5, top), frame) << "the table's top edge";
  EXPECT_EQ(At(v, left, top + 20), frame) << "its left edge";
  auto box = [&] {
    std::vector<COLORREF> pixels;
    int text = 0;
    for (int y = top + 1; y < top + 120; ++y)
      for (int x = left + 1; x < left + 150; ++x) {
        pixels.push_back(At(v, x, y));
        text += pixels.back() == ink;
      }
    EXPECT_GT(text, 50) << "dates in COLOR30";
    return pixels;
  };
  const std::vector<COLORREF> newest = box();
  // The cursor on the first bar: the table is drawn again for its date.
  v.SetCursorMode(true);
  v.MoveCursor(v.SlotCentre(0), (plot.top + plot.bottom) / 2);
  ASSERT_EQ(v.Model().CursorBar, 0);
  EXPECT_NE(box(), newest) << "another bar, other dates";
}

// The main pane's plot rows, from the title band down, that hold a colour in column x.
std::vector<int> PlotRows(const TTechForm& v, int x, COLORREF c) {
  const RECT plot = v.PlotRect(0);
  std::vector<int> rows;
  for (int y = plot.top + 17; y < plot.bottom; ++y) {
    const EDibBitmap& p = v.Picture();
    const BYTE* b = p.PixelAt(x, y);
    if (RGB(b[2], b[1], b[0]) == c) rows.push_back(y);
  }
  return rows;
}

// Absolute coordinates put the chart and its overlays on one range, the
// widest of all; relative ones scale each overlay to its own.
TEST_F(ChartPicture, OverlaysShareTheRangeInAbsoluteCoordinatesAndKeepTheirOwnInRelative) {
  TTechForm& v = Open(0);
  KLineModel& m = v.Model();
  const RECT plot = v.PlotRect(0);
  const int mid = (plot.top + 17 + plot.bottom) / 2;
  const double ownLow = v.PaneRanges[0][0], ownHigh = v.PaneRanges[0][1];
  // The overlays' candles take the overlay colours from COLOR05.
  const COLORREF first = Settings().colors[4], second = Settings().colors[5];

  ASSERT_TRUE(m.AddOverlay(STKPTR(0, 0, 1), false, true));
  ASSERT_TRUE(m.AddOverlay(STKPTR(0, 0, 2), false, true));
  ASSERT_EQ(m.Overlays->Mode, kOverlayAbsolute);
  v.RenderChart();
  const double low = v.PaneRanges[0][0], high = v.PaneRanges[0][1];
  EXPECT_LT(low, (5000 - 10 * 39 - 20) / 100.0) << "C2's lowest low is inside";
  EXPECT_GT(high, (20000 + 30 * 39 + 60) / 100.0) << "C1's highest high is inside";
  for (const COverlappedStock* n = m.Overlays.get(); n != nullptr; n = n->Next.get()) {
    EXPECT_EQ(n->RangeLow, low);
    EXPECT_EQ(n->RangeHigh, high);
  }
  // On the shared scale C1 runs above the chart and C2 below it.
  const int x = v.SlotCentre(20);
  const std::vector<int> own = PlotRows(v, x, kRise), high1 = PlotRows(v, x, first), low2 = PlotRows(v, x, second);
  ASSERT_FALSE(own.empty());
  ASSERT_FALSE(high1.empty());
  ASSERT_FALSE(low2.empty());
  EXPECT_LT(high1.back(), own.front());
  EXPECT_GT(low2.front(), own.back());

  // Relative: the chart keeps its own range, each overlay gets its own with the margins.
  v.R1Click(0);
  ASSERT_EQ(m.Overlays->Mode, kOverlayRelative);
  EXPECT_DOUBLE_EQ(v.PaneRanges[0][0], ownLow);
  EXPECT_DOUBLE_EQ(v.PaneRanges[0][1], ownHigh);
  const COverlappedStock& c1 = *m.Overlays;
  EXPECT_LT(c1.RangeLow, (20000 - 20) / 100.0);
  EXPECT_GT(c1.RangeLow, ownHigh) << "C1's own range, not the chart's";
  EXPECT_GT(c1.RangeHigh, (20000 + 30 * 39 + 60) / 100.0);
  EXPECT_GT(m.Overlays->Next->RangeHigh, (5000 + 60) / 100.0);
  EXPECT_LT(m.Overlays->Next->RangeHigh, ownLow) << "C2's own range, not the chart's";
  // Each on its own scale: the falling C2 starts at the top and ends at the
  // bottom, while the climbing chart does the opposite.
  const int oldest = v.SlotCentre(0), newest = v.SlotCentre(39);
  ASSERT_FALSE(PlotRows(v, oldest, second).empty());
  ASSERT_FALSE(PlotRows(v, newest, second).empty());
  EXPECT_LT(PlotRows(v, oldest, second).back(), mid);
  EXPECT_GT(PlotRows(v, newest, second).front(), mid);
  EXPECT_GT(PlotRows(v, oldest, kRise).front(), mid);
  EXPECT_LT(PlotRows(v, newest, kFall).back(), mid);
}

// The marked interval's ends sit in the slots of their times on the time
// axis: with an overlay that traded ten days before the chart's first bar,
// bar i of the chart stands in slot i + 10.
TEST_F(ChartPicture, TheMarkedIntervalFindsItsEndsOnTheTimeAxis) {
  TTechForm& v = Open(0);
  KLineModel& m = v.Model();
  ASSERT_TRUE(m.AddOverlay(STKPTR(0, 0, 1), false, true));
  std::memmove(m.Bars, m.Bars + 10, 30 * sizeof(KLineBar));
  m.BarCount = 30;
  ASSERT_TRUE(m.BuildTimeAxis());
  ASSERT_EQ(m.Axis.Count(), 40u);
  ASSERT_EQ(m.Axis.Data()[20], m.Bars[10].time);
  const auto first = static_cast<std::int32_t>(m.FirstVisibleBar());
  v.SetMarkedInterval(m.Bars[10].time, m.Bars[15].time);
  const RECT& pane = m.PaneRects[0];
  const COLORREF dotted = Settings().colors[32];
  const auto marked = [&](std::int32_t slot) {
    return !Rows(v, v.SlotCentre(slot - first), pane.top + 26, pane.bottom - 15, dotted).empty();
  };
  EXPECT_TRUE(marked(20)) << "the start's slot";
  EXPECT_TRUE(marked(25)) << "the end's slot";
  EXPECT_FALSE(marked(10)) << "not the bar's index";
  EXPECT_FALSE(marked(15));
}

// A main pane 20 px high leaves no margins: its range is the bars' own
// extremes. Without bars every pane gets the empty range and the frame stays.
TEST_F(ChartPicture, ATinyPaneHasNoMarginsAndNoBarsGiveTheEmptyRange) {
  TTechForm& v = Open(0, 18 + 20 + 3 + 16);
  KLineModel& m = v.Model();
  const char* const none[] = {nullptr};
  v.SetSubPanes(1, none);
  ASSERT_EQ(m.PaneCount, 1);
  ASSERT_EQ(v.PlotRect(0).bottom - m.PaneRects[0].top, 20);
  EXPECT_DOUBLE_EQ(v.PaneRanges[0][0], (10000 - 20) / 100.0);
  EXPECT_DOUBLE_EQ(v.PaneRanges[0][1], (10000 + 50 * 39 + 60) / 100.0);

  window_->resize(800, 600);
  SetWindowPos(v.Handle(), 0, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  platform::ProcessPending();
  m.BarCount = 0;
  m.BuildTimeAxis();
  v.SetCursorMode(true);
  v.MoveCursor(400, 300);
  v.RenderChart();
  EXPECT_EQ(v.PaneRanges[0][0], 0);
  EXPECT_EQ(v.PaneRanges[0][1], 0.0001);
  EXPECT_EQ(m.CursorBar, -1);
  const RECT plot = v.PlotRect(0);
  int candles = 0;
  for (int x = plot.left; x < plot.right; x += 3) candles += static_cast<int>(PlotRows(v, x, kRise).size());
  EXPECT_EQ(candles, 0);
  EXPECT_EQ(At(v, plot.left, (plot.top + plot.bottom) / 2), kFrame) << "the axis line stays";
}

// A page saved with the history table open opens with it, its rows the bars.
TEST_F(ChartPicture, APageSavedWithTheHistoryTableOpensWithIt) {
  TTechForm& v = Open(0, 600, kViewFlagHistoryTable);
  ASSERT_TRUE(v.HistoryTableShown());
  const HistoryGrid& grid = *v.DrawGrid1();
  EXPECT_EQ(grid.RowCount(), 41);
  EXPECT_EQ(grid.Row(), 40);
  EXPECT_EQ(grid.geometry().width(), RectWidth(v.Model().ChartRect));
  EXPECT_EQ(v.HistoryCellOf(4, 40).text, "119.50  ");
}

// A position's line is drawn unless the properties turn order and position
// lines off; the side panel's currency conversion scales the value labels and
// the data window.
TEST_F(ChartPicture, PositionLinesFollowThePropertyAndTheCurrencyFactorScalesTheValues) {
  TTechForm& v = Open(0);
  const RECT axis = v.AxisRect(0);
  const auto picture = [&](const RECT& r) {
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.push_back(At(v, x, y));
    return pixels;
  };
  const RECT plot = v.PlotRect(0);
  const std::vector<COLORREF> bare = picture(plot);
  v.PositionMarks[0].Volume = 2;
  v.PositionMarks[0].Direction = '0';
  v.PositionMarks[0].Price = 110000;  // 110.000, inside the range
  v.RenderChart();
  const COLORREF line = Settings().colors[44];
  int marked = 0;
  for (COLORREF c : picture(plot)) marked += c == line;
  EXPECT_GT(marked, RectWidth(plot) / 2) << "the position's line across the pane";
  v.m_Attr.Property = kPropertyNoOrderLines;
  v.RenderChart();
  EXPECT_EQ(picture(plot), bare) << "no order or position lines";

  const std::vector<COLORREF> labels = picture(axis);
  v.SetCursorMode(true);
  v.MoveCursor(v.SlotCentre(0), (plot.top + plot.bottom) / 2);
  ASSERT_EQ(v.Model().CursorBar, 0);
  EXPECT_EQ(v.DataWindow().values[kDwClose].text, "100.40");
  v.CurrencyConversion = 1;
  v.PriceMultiplier = 10;
  v.ConvertedDecimals = 1;
  v.RenderChart();
  EXPECT_NE(picture(axis), labels) << "the value labels in the other currency";
  v.UpdateDataWindow();
  EXPECT_EQ(v.DataWindow().values[kDwClose].text, "1004.0");
  EXPECT_EQ(v.DataWindow().values[kDwHigh].text, "1006.0");
}

// The data window's "today" takes the trading calendar by the market's number:
// here a market whose table position keeps the holiday list and whose number
// does not, on a weekday of that list.
TEST_F(ChartPicture, TheDataWindowTakesTheCalendarByTheMarketsNumber) {
  fixtures::WriteHolidays(tree_.path("cfg/hldy.ini"), {20250206});
  LoadHolidays();
  TTechForm& v = Open(0);
  TMarketData* market = TDataIO::Market(0);
  ASSERT_NE(market, nullptr);
  market->MutableInfo().number = 9;
  market->SetTradingDate(0, MakePackedTime(2025, 2, 6));
  STKREAL& q = market->Quotes()[0];
  q.prevSettle = 10840;
  q.prevClose = 10840;
  q.last = 11840;
  const RECT plot = v.PlotRect(0);
  v.SetCursorMode(true);
  v.MoveCursor(v.SlotCentre(36), (plot.top + plot.bottom) / 2);
  ASSERT_EQ(v.Model().CursorBar, 36);
  v.UpdateDataWindow();
  // Today's bar: the change against the quote's settlement (10.00), not the
  // bar before it (0.90).
  const std::string change = v.DataWindow().values[kDwChange].text;
  EXPECT_NE(change.find("10.00"), std::string::npos) << change;
}

// The pair's title: its name part, the spread and, with spread and ratio
// together, the ratio at the shown bar; picture and texts.
TEST_F(ChartPicture, ArbitrageTitleShowsTheSpreadAndTheRatioAtTheShownBar) {
  TTechForm& v = Open(0);
  KLineModel& m = v.Model();
  m.SetArbitrage(STKPTR(0, 0, 1), 3, kSpreadBoth, true);
  ASSERT_TRUE(m.ShowsArbitrage());
  v.RenderChart();
  ArbitrageTitleInput in;
  in.main = m.PaneIndex[0].get();
  in.first = m.Instrument;
  in.second = m.Overlays->Instrument;
  in.mode = kSpreadBoth;
  in.bar = 39;
  in.spreadMin = m.SpreadMin;
  in.spreadMax = m.SpreadMax;
  in.ratioMin = m.RatioMin;
  in.ratioMax = m.RatioMax;
  std::vector<TitlePiece> pieces = ArbitrageTitlePieces(in);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, platform::GBK("套利分析(收盘价) C-D"));
  // The newest closes: C0 10000 + 50 * 39, C1 20000 + 30 * 39 (bar 39 falls: close = base).
  const double c0 = (10000 + 50 * 39) / 100.0, c1 = (20000 + 30 * 39) / 100.0;
  EXPECT_NEAR(std::stod(pieces[1].text), c0 - c1, 1e-9);
  EXPECT_EQ(pieces[2].text, "C/D");
  EXPECT_NEAR(std::stod(pieces[3].text), c0 / c1, 0.0001);
  // Mode 1 shows no ratio; no bar shows 0.
  in.mode = kSpreadDifference;
  in.bar = -1;
  pieces = ArbitrageTitlePieces(in);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].text, "0 ");

  // In the picture: the spread line's colour in the title band, right of the name.
  const RECT plot = v.PlotRect(0);
  const COLORREF spread = OutputColour(m.PaneIndex[0]->variables->flags, m.PaneIndex[0]->variables->colour);
  int inTitle = 0;
  for (int y = m.PaneRects[0].top + 3; y < m.PaneRects[0].top + 17; ++y)
    for (int x = m.Overlays->TitleRect[0]; x < m.Overlays->TitleRect[2]; ++x) inTitle += At(v, x, y) == spread;
  EXPECT_GT(inTitle, 5) << "the spread value";
  EXPECT_GT(m.Overlays->TitleRect[2], m.Overlays->TitleRect[0] + 40);
  EXPECT_LT(m.Overlays->TitleRect[2], plot.right);
}

}  // namespace

namespace {

// The palette's side as the main window keeps it: the chosen tool only.
class PaletteSide : public LineToolHost {
 public:
  int ChosenTool() const override { return tool; }
  void SetChosenTool(int t) override { tool = t; }
  DrawToolTarget* ActiveChart() override { return nullptr; }
  void ForEachChart(const std::function<void(DrawToolTarget&)>&) override {}
  void PaletteClosed() override {}
  void LineBtnClick() override {}
  bool SnapToBars() const override { return true; }
  int tool = 7;
};

TEST_F(ChartPicture, ThePaletteReachesTheChartAndGetsItsToolBack) {
  TTechForm& v = Open(0);
  PaletteSide host;
  SetLineToolHost(&host);
  DrawToolTarget& target = v;
  target.SetDrawTool(7);
  EXPECT_EQ(v.DrawTool(), 7);
  // A drawing finished or cancelled gives the palette's button back.
  v.DrawHooks().toolReleased();
  EXPECT_EQ(host.tool, kNoDrawTool);
  // The time-projection table appears on the chart.
  const auto picture = [&v] {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < v.Picture().GetHeight(); ++y)
      for (int x = 0; x < v.Picture().GetWidth(); ++x) pixels.push_back(At(v, x, y));
    return pixels;
  };
  v.RenderChart();
  const std::vector<COLORREF> without = picture();
  target.SetTimeProjection(true);
  v.RenderChart();
  EXPECT_NE(picture(), without);
  SetLineToolHost(nullptr);
}

}  // namespace
