// A live update of the K-line view renders again only what the pushed quotes
// changed; whatever it renders, the picture must be the one a whole render of
// the same data makes, pixel for pixel. Quotes go through the bar agent and
// the model's live path as the agent's message runs it.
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
#include "kline/KLineProperties.h"
#include "kline/KLineSettings.h"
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
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinApi.h"

namespace {

using Host = kline_test::PageHostStandIn;

constexpr int kBars = 120;

// One pushed quote on the newest bar: the close moves by `close`, the high
// and the low go to the given prices (0 keeps them), the volume grows; or
// with newBar a bar of the next day opens at the last close.
struct Quote {
  int close = 0;
  std::uint32_t high = 0, low = 0;
  bool newBar = false;
  bool partial = true;  // rendered in parts (false: the whole chart must be)
};

struct Case {
  const char* name;
  std::uint32_t property;
  bool antiAlias;
  std::vector<const char*> subPanes;
  std::vector<Quote> quotes;
  bool cursor = false;  // cursor mode, the pointer over an older bar: the titles show that bar
};

class LiveRender : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    Settings() = UtilSettings{};
    Settings().userFolder = tree_.path("user") + "/";
    for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = RGB(100 + i * 3, 40 + i, 2 * i);
    Settings().colors[0] = RGB(0, 0, 0);
    fixtures::MarketDesc own;
    own.type = 2;
    own.folder = "f";
    own.ext = "x";
    own.classes = {fixtures::ClassDesc{"A", false, {{0, 1440}}, 0, 1440}};
    fixtures::WriteMkinfo(tree_.path("cfg/mkinfo.cfg"), {own});
    fixtures::WriteNameTable(tree_.path("data/f/nametbl.x"), {{0, 0, "C0", "C", 100, 1, 2, 0}});
    std::vector<fixtures::BarDesc> file;
    for (const KLineBar& b : Bars()) file.push_back({b.time, b.close, b.open, b.high, b.low, b.volume, b.amount});
    fixtures::WriteBars(tree_.path("data/f/day/C0.da1"), file);
    ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
    CVxIndexManager& m = IndexManager();
    m.Clear();
    CVxIndexGroup* g = index_test::AddGroup(m, "G");
    g->AddIndex(index_test::Def("K", "K:C,KSTICK;", kIndexPaneMain));
    g->AddIndex(index_test::Def("MA", "MA1:MA(C,5);MA2:MA(C,10);", kIndexPaneOverlay));
    g->AddIndex(index_test::Def("VOL", "V:VOL,VOLSTICK;MAV:MA(VOL,5);", kIndexPaneSub));
    g->AddIndex(index_test::Def("MACD", "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);M:(DIF-DEA)*2,COLORSTICK;",
                                kIndexPaneSub));
  }
  void TearDown() override {
    page_.reset();
    window_.reset();
    IndexManager().Clear();
    CDataAgent::ReleaseAll();
    TDataIO::DeleteMarkets();
    KLineSettingsRef() = KLineSettings{};
  }

  // Day bars from 2025-01-01 swinging about 100.00: the extremes are well
  // inside the shown bars, the newest bar in the middle of the range.
  static std::vector<KLineBar> Bars() {
    std::vector<KLineBar> bars(kBars);
    std::uint32_t day = MakePackedTime(2025, 1, 1);
    for (int i = 0; i < kBars; ++i) {
      KLineBar& b = bars[i];
      b.time = day;
      NextDay(&day);
      const std::uint32_t base = 10000 + static_cast<std::uint32_t>((i * 37) % 23) * 40;
      b.open = i % 2 == 0 ? base : base + 60;
      b.close = i % 2 == 0 ? base + 60 : base;
      b.high = base + 90;
      b.low = base - 30;
      b.volume = 100.0f + static_cast<float>((i * 13) % 50);
    }
    return bars;
  }

  TTechForm& Open(const Case& c) {
    KLineSettingsRef().antiAlias = c.antiAlias;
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
    view->m_Attr.Property = c.property;
    view->ApplyDisplaySettings();
    KLineModel& k = view->Model();
    k.ZoomLevel = 19;
    EXPECT_TRUE(k.LoadBars(false, true, kHistoryNone));
    view->SetSubPanes(static_cast<int>(c.subPanes.size()) + 1, c.subPanes.data());
    k.RecomputeIndicators(nullptr, false);
    view->RenderChart();
    return *view;
  }

  // Pushes q through the agent and the model's live path.
  void Push(TTechForm& v, const Quote& q) {
    KLineModel& m = v.Model();
    CDataAgent* agent = CDataAgent::At(m.BarAgent);
    ASSERT_NE(agent, nullptr);
    auto* bars = static_cast<KLineBar*>(agent->data);
    if (q.newBar) {
      ASSERT_LT(agent->count, agent->capacity);
      KLineBar next = bars[agent->count - 1];
      NextDay(&next.time);
      next.open = next.high = next.low = next.close;
      next.volume = 1;
      bars[agent->count++] = next;
    }
    KLineBar& last = bars[agent->count - 1];
    last.close = static_cast<std::uint32_t>(static_cast<int>(last.close) + q.close);
    if (q.high != 0) last.high = q.high;
    if (q.low != 0) last.low = q.low;
    last.high = std::max({last.high, last.close, last.open});
    last.low = std::min({last.low, last.close, last.open});
    last.volume += 7;
    TDataIO::Market(0)->Quotes()[0].last = last.close;
    m.OnBarData(m.BarAgent, 0);
  }

  // The first pixel where the picture differs from a whole render of the
  // same data, and how many do; "" when none.
  static std::string DifferenceFromWholeRender(TTechForm& v) {
    const EDibBitmap& p = v.Picture();
    const std::vector<BYTE> live(p.GetBits(), p.GetBits() + static_cast<std::size_t>(p.GetImageSize()));
    v.RenderChart();
    int differing = 0;
    std::string first;
    for (int y = 0; y < p.GetHeight(); ++y)
      for (int x = 0; x < p.GetWidth(); ++x) {
        const BYTE* a = live.data() + (p.PixelAt(x, y) - p.GetBits());
        const BYTE* b = p.PixelAt(x, y);
        if (std::memcmp(a, b, 3) == 0) continue;
        if (differing++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    return differing == 0 ? "" : std::to_string(differing) + " pixels, the first at " + first;
  }

  fixtures::TempInstallTree tree_;
  Host host_;
  std::unique_ptr<platform::TForm> window_;
  ViewFactory factory_;
  std::unique_ptr<TMultiViewMain> page_;
};

TEST_F(LiveRender, QuotesRenderedInPartsMakeTheWholeRendersPicture) {
  const std::vector<Quote> withinBar = {{+20}, {-35}, {+5}, {-10}, {+40}, {-40}, {+15}, {+1}};
  const Case cases[] = {
      {"within the bar, smooth lines", 0, true, {"VOL"}, withinBar},
      {"within the bar, plain lines", 0, false, {"VOL"}, withinBar},
      {"within the bar, axis right, no sub pane", kPropertyAxisRight, true, {}, withinBar},
      {"within the bar, no value axis", kPropertyNoValueAxis, false, {"VOL"}, withinBar},
      {"indicator panes", 0, true, {"VOL", "MACD", "MACD"}, withinBar},
      // A new high beyond the range moves the axis: the whole chart; the
      // quotes after it are parts again.
      {"new high beyond the axis", 0, true, {"VOL", "MACD"}, {{+10}, {0, 12000, 0, false, false}, {-20}, {+30}}},
      {"new low beyond the axis", kPropertyAxisRight, false, {"VOL"}, {{0, 0, 9000, false, false}, {+10}}},
      // A new bar scrolls the chart by one slot.
      {"new bar", 0, true, {"VOL", "MACD"}, {{+10}, {0, 0, 0, true, false}, {+12}, {-6}}},
      // The pointer moved since the last render: the first quote renders the whole chart.
      {"cursor mode", 0, true, {"VOL"}, {{+20, 0, 0, false, false}, {-35}, {+5}, {-10}, {+40}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTechForm& v = Open(c);
    ASSERT_GT(v.Model().FirstVisibleBar(), 0u) << "the shown bars fill the plot";
    ASSERT_NE(v.Model().BarAgent, -1);
    if (c.cursor) {
      v.SetCursorMode(true);
      const RECT plot = v.PlotRect(0);
      v.MoveCursor(v.SlotCentre(20), (plot.top + plot.bottom) / 2);
      ASSERT_GE(v.Model().CursorBar, 0);
    }
    for (std::size_t i = 0; i < c.quotes.size(); ++i) {
      const int parts = v.PartialRenders();
      Push(v, c.quotes[i]);
      EXPECT_EQ(v.PartialRenders() - parts, c.quotes[i].partial ? 1 : 0) << "quote " << i;
    }
    EXPECT_EQ(DifferenceFromWholeRender(v), "");
    // The once-a-second timer's deferred computations, in parts or whole.
    v.WndProc(WM_TIMER, 1, 0);
    EXPECT_EQ(DifferenceFromWholeRender(v), "") << "the second tick";
    page_.reset();
    window_.reset();
    CDataAgent::ReleaseAll();
  }
}

// Each quote on its own against the whole render: the last-price line, the
// titles and the newest columns of every step; then the view's once-a-second
// timer, whose deferred computations move the averages and the sub panes'
// newest values.
TEST_F(LiveRender, EveryQuoteAndTheSecondTickOnTheirOwn) {
  constexpr WPARAM kSecondTimer = 1;
  const Case c{"", 0, true, {"VOL", "MACD"}, {}};
  TTechForm& v = Open(c);
  for (const int move : {+25, -50, +5, +90, -120}) {
    SCOPED_TRACE(move);
    int parts = v.PartialRenders();
    Push(v, Quote{move});
    EXPECT_EQ(v.PartialRenders() - parts, 1);
    EXPECT_EQ(DifferenceFromWholeRender(v), "");
    ASSERT_TRUE(v.Model().PendingTickRecompute);
    parts = v.PartialRenders();
    v.WndProc(WM_TIMER, kSecondTimer, 0);
    EXPECT_FALSE(v.Model().PendingTickRecompute);
    EXPECT_EQ(v.PartialRenders() - parts, 1) << "the second tick";
    EXPECT_EQ(DifferenceFromWholeRender(v), "") << "the second tick";
  }
}

}  // namespace
