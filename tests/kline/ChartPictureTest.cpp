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
#include "TempInstallTree.h"
#include "core/PackedTime.h"
#include "formula/VxIndexManager.h"
#include "kline/DrawToolTarget.h"
#include "kline/TTechForm.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "pages/PageFile.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

class NoTables : public PageResolver {
 public:
  bool FindBlock(std::string_view, uint16_t*) override { return false; }
  std::string BlockName(uint16_t) override { return {}; }
  std::string InstrumentText(const STKPTR&) override { return {}; }
  bool FindInstrument(std::string_view, STKPTR*) override { return false; }
};

class Host : public PageHost {
 public:
  HWND MainWindow() const override { return main; }
  PageResolver& Resolver() override { return tables; }
  HWND main = 0;
  NoTables tables;
};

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
    fixtures::WriteNameTable(tree_.path("data/f/nametbl.x"), {{0, 0, "C0", "C", 100, 1, 2, 0}});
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

  // A K-line pane with the given property bits and 40 bars: rising on even
  // days, falling on odd ones, closes climbing from 100.00.
  TTechForm& Open(std::uint32_t property) {
    window_ = std::make_unique<platform::TForm>();
    window_->resize(800, 600);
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
    page_->SwitchPaneView(blank->node, &request, 1, false);
    platform::ProcessPending();
    auto* view = dynamic_cast<TTechForm*>(page_->Views()[0]);
    EXPECT_NE(view, nullptr);
    SetWindowPos(view->Handle(), 0, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    platform::ProcessPending();
    view->m_Attr.Property = property;
    view->ApplyDisplaySettings();
    KLineModel& k = view->Model();
    EXPECT_NE(k.Bars, nullptr);
    std::uint32_t day = MakePackedTime(2025, 1, 1);
    for (int i = 0; i < 40; ++i) {
      KLineBar& b = k.Bars[i];
      b = KLineBar{};
      b.time = day;
      NextDay(&day);
      const std::uint32_t base = 10000 + 50 * i;
      b.open = i % 2 == 0 ? base : base + 40;
      b.close = i % 2 == 0 ? base + 40 : base;
      b.high = base + 60;
      b.low = base - 20;
      b.volume = 100.0f + i;
    }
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
  target.SetTimeProjection(true);
  EXPECT_TRUE(v.TimeProjectionShown());
  SetLineToolHost(nullptr);
}

}  // namespace
