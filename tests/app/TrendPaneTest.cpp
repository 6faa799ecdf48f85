// The trend chart in the running program: the frame as the program builds it
// (its own view table), logged in to the test quote service. Enter on the
// quote list opens a trend pane of the row's instrument, whose minute chart
// fills from the service and follows the quotes it pushes; a picture of the
// main window is written as trend_pane.png and checked for what it must show.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "OnlineFrameTest.h"
#include "app/options/TQuoteOptionDlg.h"
#include "charts/ChartInstrument.h"
#include "charts/TRendForm.h"
#include "controls/KaloTabSet.h"
#include "controls/OwnerDrawPanel.h"
#include "market/CDataAgent.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

// Where ctest runs the program: the picture goes there (the install tree of a
// test is the working folder while it runs).
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

class TrendPaneTest : public apptest::OnlineFrameTest {
 protected:
  // A trade a second, so that pushes follow one another within the test.
  TrendPaneTest() { ticksPerMinute_ = 60; }
  void SetUp() override {
    apptest::OnlineFrameTest::SetUp();
    // The minute trend first (闪电图优先 off).
    std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTickFirst=0\r\n";
  }
  // With the terminal's clock in the service's morning session (deals are
  // live): the start page's list filled, Enter on it; the trend it opened.
  TRendForm* TrendFromTheList() {
    env_.driver.Clock().setUtcMs(apptest::kMorningMs);
    TMultiViewMain* page = Start();
    if (page == nullptr || page->Views().empty()) return nullptr;
    TMultiViewChild* list = page->Views()[0];
    if (!Pump([&] { return !list->Rows().empty(); })) return nullptr;
    SetActiveWindow(frame_->Handle());
    SetFocus(list->Grid());
    env_.driver.Key(VK_RETURN);
    env_.driver.ProcessPending();
    return dynamic_cast<TRendForm*>(page->ActiveView());
  }
};

TEST_F(TrendPaneTest, EnterOnTheQuoteListOpensALiveTrendPane) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  ASSERT_EQ(page.Views().size(), 1u);
  TMultiViewChild* list = page.Views()[0];
  ASSERT_EQ(list->m_Attr.kind, VIEW_REPORT);
  ASSERT_TRUE(Pump([&] { return !list->Rows().empty(); })) << "the list fills from the service";

  SetActiveWindow(frame_->Handle());
  SetFocus(list->Grid());
  env_.driver.Key(VK_RETURN);
  env_.driver.ProcessPending();
  ASSERT_EQ(page.Views().size(), 1u);
  auto* trend = dynamic_cast<TRendForm*>(page.ActiveView());
  ASSERT_NE(trend, nullptr) << "the program's trend view, not a stand-in";
  EXPECT_EQ(trend->m_Attr.kind, VIEW_TREND);
  ASSERT_GE(trend->TrendAgent(), 0);

  // Pushed quotes reach the chart through its trend agent and render it again
  // (the service trades on as its clock moves by the test's hand).
  const int renders = trend->Renders();
  ASSERT_TRUE(Pump([&] {
    server_->clock().advance(2'000);
    env_.driver.RunFor(250);
    return trend->Renders() > renders + 1;
  })) << "pushed quotes render again";
  const _TickData* day = trend->MultiTrend.GetDay(trend->MultiTrend.GetDayCount() - 1);
  ASSERT_NE(day, nullptr);
  ASSERT_GT(day->RecordCount, 10) << "the day's minutes reached the chart";

  // A double click puts up the cross-hair; the mouse over the price line fills the data window.
  const QPoint origin = trend->mapTo(frame_.get(), QPoint(0, 0));
  const CurvePoint& point = day->GetPriceCurve()[day->RecordCount / 2];
  const QPoint at = origin + QPoint(point.x, point.y);
  // The mouse as the user moves it: in the main window, routed to the pane under it.
  const auto mouse = [&](UINT msg, const QPoint& p) { env_.driver.Mouse(msg, frame_->Handle(), p.x(), p.y()); };
  mouse(WM_MOUSEMOVE, at);
  mouse(WM_LBUTTONDBLCLK, at);
  mouse(WM_MOUSEMOVE, at + QPoint(0, 1));
  env_.driver.ProcessPending();
  EXPECT_EQ(trend->LastMouseX, point.x) << "the pane heard the move at its own coordinates";
  EXPECT_EQ(trend->LastMouseY, point.y + 1);
  ASSERT_EQ(trend->CrossHairOn, 1);
  ASSERT_TRUE(trend->WatchShown);
  EXPECT_NE(trend->Watch.values[TRendForm::kWatchPrice].text, "------");
  env_.driver.RunFor(600);  // renders in between keep the cross-hair and its window

  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "trend_pane.png").string()), "PNG"));

  // The pane in the picture: the price line, the grid and the title.
  const RECT chart = trend->Chart();
  auto count = [&](int x0, int y0, int x1, int y1, COLORREF c) {
    return apptest::CountNear(shot, origin, x0, y0, x1, y1, c);
  };
  const auto& colours = Settings().colors;
  // The instrument's chart: its grid, its legends and its name in the title row.
  EXPECT_GT(count(chart.left, 18, chart.right, chart.bottom - 16, colours[11]), 200) << "the grid";
  EXPECT_GT(count(chart.left, 0, chart.left + 200, 18, colours[29]), 5) << "the title";
  EXPECT_GT(count(chart.left, 18, chart.left + 200, 40, colours[43]), 3) << "the legend 分时走势";
  EXPECT_GT(count(chart.left, 18, chart.left + 200, 40, colours[44]), 3) << "the legend 均线";
  EXPECT_GT(count(chart.left, 18, chart.right, chart.bottom - 16, colours[13]), 300) << "the pane borders";
  // The day's minutes from the service: the price line crosses the plot.
  EXPECT_GT(count(chart.left + 60, 45, chart.right - 60, chart.bottom / 2, colours[43]), 100) << "the price line";
  // The volume pane under the divider: its bars and its legend 成交量.
  const int divider = trend->MultiTrend.GetSeparatorY();
  EXPECT_GT(count(chart.left + 60, divider + 2, chart.right - 60, chart.bottom - 16, colours[32]), 50)
      << "the volume pane";
  // The data window at the chart's left: its frame and its texts.
  const RECT watch = trend->WatchRect();
  EXPECT_GT(count(watch.left, watch.top, watch.right, watch.bottom, colours[13]), 2 * RectHeight(watch))
      << "the data window's frame";
  EXPECT_GT(count(watch.left + 1, watch.top + 1, watch.right - 1, watch.bottom - 1, colours[30]), 30)
      << "the data window's captions";
  // The price label at the right axis, a blue box on the dark scheme.
  EXPECT_GT(count(chart.right - trend->MultiTrend.RightMargin, at.y() - origin.y() - 25, chart.right,
                  at.y() - origin.y() + 2, RGB(0, 97, 255)),
            30)
      << "the moving price label";
}

}  // namespace

namespace {

// The side panel of the same pane: the quote board of the instrument and the
// deal list, which grows with the deals the service pushes.
TEST_F(TrendPaneTest, SidePanelShowsTheBoardAndFollowsPushedDeals) {
  TRendForm* trend = TrendFromTheList();
  ASSERT_NE(trend, nullptr);
  ASSERT_TRUE(trend->PanelShown());
  // The board is filled from the pushed quote record.
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    return charts::QuoteOf(trend->m_Attr.instrument) != nullptr && charts::QuoteOf(trend->m_Attr.instrument)->last != 0;
  })) << "the instrument's quote arrives";
  std::string last;
  int slot = 0;
  trend->FormatQuoteItem(&last, &slot, 0);
  EXPECT_NE(last, "---");
  // Deals pushed as the live-quote client hands them to the agents: the
  // list grows by one row each and stays on the newest.
  auto* record = const_cast<STKREAL*>(charts::QuoteOf(trend->m_Attr.instrument));
  const int before = trend->DealGrid.rowCount;
  for (int i = 1; i <= 2; ++i) {
    record->last += 1;
    record->currentVolume = 3;
    record->volume += 3;
    CDataAgent::DispatchQuote(trend->m_Attr.instrument.Value(), *record, kAgentTraded | kAgentOuter);
    env_.driver.ProcessPending();
    EXPECT_EQ(trend->DealGrid.rowCount, std::max(before, 1) + i);
  }
  // The list follows the newest deal.
  EXPECT_EQ(trend->DealGrid.row, trend->DealGrid.rowCount - 1);
  EXPECT_FALSE(trend->DealCell(1, trend->DealGrid.row).text.empty());
  EXPECT_GT(trend->BoardHeight, 100);

  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "trend_side_panel.png").string()), "PNG"));
  const QPoint panel = trend->Panel1()->mapTo(frame_.get(), QPoint(0, 0));
  const int width = trend->PanelWidth();
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
  };
  auto count = [&](int y0, int y1, COLORREF c) {
    int n = 0;
    for (int y = panel.y() + y0; y < panel.y() + y1 && y < shot.height(); ++y)
      for (int x = panel.x(); x < panel.x() + width && x < shot.width(); ++x)
        n += near(shot.pixel(x, y), apptest::AsRgb(c));
    return n;
  };
  const auto& colours = Settings().colors;
  const int board = trend->BoardHeight;
  const int grid = trend->StringGrid1()->height();
  EXPECT_GT(count(0, 20, colours[23]), 10) << "the title in COLOR24";
  EXPECT_GT(count(20, board, colours[30]), 50) << "the board's labels";
  EXPECT_GE(count(20, board, colours[13]), width) << "the group separators";
  EXPECT_GT(count(board, board + grid, colours[54]), 5) << "the grid's header";
  EXPECT_GT(count(board + trend->DealGrid.rowHeight, board + grid, colours[30]), 20) << "the deals' times";

  // The 价 tab: the price-volume box in the grid's place, its two links and
  // the separator under them, the price axis's volumes as bars.
  controls::TKaloTabSet* tabs = trend->TabChooser();
  ASSERT_EQ(tabs->Tabs.size(), 2);
  tabs->SetTabIndex(1);
  env_.driver.ProcessPending();
  ASSERT_TRUE(trend->PriceVolume()->isVisible());
  EXPECT_FALSE(trend->StringGrid1()->isVisible());
  // The day's ticks come through the tick agent the tab subscribes.
  EXPECT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    trend->RebuildPriceVolumeMaps();
    return !trend->BuyVolumeByPrice.empty() || !trend->SellVolumeByPrice.empty() || !trend->VolumeByPrice.empty();
  })) << "the deals by price";
  trend->PriceVolume()->update();
  env_.driver.ProcessPending();
  frame_->PaintFrame();
  const QImage prices = frame_->grab().toImage();
  ASSERT_TRUE(prices.save(QString::fromStdString((kBuildFolder / "trend_side_panel_prices.png").string()), "PNG"));
  const QPoint box = trend->PriceVolume()->mapTo(frame_.get(), QPoint(0, 0));
  const int w = trend->PriceVolume()->width(), h = trend->PriceVolume()->height();
  EXPECT_GT(apptest::CountNear(prices, box, 0, 0, w, 18, colours[30]), 40) << "对比模式 and 设置统计范围";
  EXPECT_GE(apptest::CountNear(prices, box, 0, 18, w, 19, colours[13]), w - 2) << "the line under the links";
  EXPECT_GT(apptest::CountNear(prices, box, 0, 19, w, h, colours[0]), w * (h - 19) / 2) << "the box's background";
  // Above the statistics: the buy and sell volumes either side of the middle.
  const int bars = apptest::CountNear(prices, box, 0, 19, w, h / 2, colours[18]) +
                   apptest::CountNear(prices, box, 0, 19, w, h / 2, colours[20]) +
                   apptest::CountNear(prices, box, 0, 19, w, h / 2, colours[32]);
  EXPECT_GT(bars, 20) << "the volumes at their prices";
}

// 属性 of the trend view: the options dialog reduced to the chart page with
// the trend group (no K-line group, no tick width); the choices come back
// into the view's property bits and the market's quote-board items.
TEST_F(TrendPaneTest, PropertiesShowTheTrendPageAndApplyTheChoices) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  TMultiViewChild* list = page.Views()[0];
  ASSERT_TRUE(Pump([&] { return !list->Rows().empty(); }));
  SetActiveWindow(frame_->Handle());
  SetFocus(list->Grid());
  env_.driver.Key(VK_RETURN);
  env_.driver.ProcessPending();
  auto* trend = dynamic_cast<TRendForm*>(page.ActiveView());
  ASSERT_NE(trend, nullptr);
  ASSERT_EQ(trend->m_Attr.Property & kPropertyVolumeRedGreen, 0u);
  const TrendOptions before = trend->CurrentOptions();
  ASSERT_FALSE(before.items.empty());
  ASSERT_TRUE(before.items[0].checked);
  bool shown = false;
  env_.driver.Dialogs().AnswerDialog("TQuoteOptionDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* d = static_cast<app::TQuoteOptionDlg*>(static_cast<platform::TForm*>(call.dialog));
    shown = true;
    EXPECT_TRUE(d->XPListBox1->isHidden()) << "one page only";
    EXPECT_TRUE(d->GroupBox1->isHidden()) << "no K-line group";
    EXPECT_FALSE(d->GroupBox2->isHidden()) << "the trend group";
    EXPECT_TRUE(d->XPComboBox6->isHidden()) << "no tick width";
    EXPECT_TRUE(d->XPCheckBox5->isChecked()) << "centred on the reference";
    EXPECT_FALSE(d->XPCheckBox12->isChecked());
    ASSERT_GT(d->XPCheckListBox1->count(), 30) << "the quote-board items";
    EXPECT_EQ(d->XPCheckListBox1->item(0)->data(Qt::UserRole).toInt(), before.items[0].code);
    d->XPCheckBox12->setChecked(true);
    d->XPCheckListBox1->item(0)->setCheckState(Qt::Unchecked);
  });
  trend->NPropertyClick();
  EXPECT_TRUE(shown);
  EXPECT_NE(trend->m_Attr.Property & kPropertyVolumeRedGreen, 0u) << "红绿 volume taken";
  const TrendOptions after = trend->CurrentOptions();
  EXPECT_TRUE(after.redGreenVolume);
  for (const TrendOptions::Item& i : after.items)
    if (i.code == before.items[0].code) EXPECT_FALSE(i.checked) << "the unticked item left the board";
  // Cancel keeps everything.
  env_.driver.Dialogs().AnswerDialog("TQuoteOptionDlg", IDCANCEL, [](const platform::ModalDialogCall& call) {
    static_cast<app::TQuoteOptionDlg*>(static_cast<platform::TForm*>(call.dialog))->XPCheckBox12->setChecked(false);
  });
  trend->NPropertyClick();
  EXPECT_NE(trend->m_Attr.Property & kPropertyVolumeRedGreen, 0u);
}

}  // namespace

namespace {

// F1 and F2 on the trend: the trade-detail page and the price-volume page in
// the chart's place, filled from the service's deals of the day.
TEST_F(TrendPaneTest, F1AndF2ShowTheTradeDetailAndPriceVolumePages) {
  TRendForm* trend = TrendFromTheList();
  ASSERT_NE(trend, nullptr);
  const auto& colours = Settings().colors;
  const QPoint origin = trend->mapTo(frame_.get(), QPoint(0, 0));
  auto shoot = [&](const char* file) {
    trend->RebuildAndRender(false);
    frame_->PaintFrame();
    QImage shot = frame_->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    return shot;
  };

  SetFocus(trend->Handle());
  env_.driver.Key(VK_F1);
  env_.driver.ProcessPending();
  ASSERT_EQ(trend->SubPage(), 28) << "F1: 成交明细";
  EXPECT_NE(trend->PageTitle(true).find(platform::GBK("成交明细")), std::string::npos);
  ASSERT_GE(trend->TickAgent(), 0);
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    const void* records = nullptr;
    int count = 0;
    return CDataAgent::GetData(trend->TickAgent(), &records, &count) && count > 20;
  })) << "the day's deals";
  QImage shot = shoot("trend_trade_detail.png");
  const RECT chart = trend->Chart();
  const RECT rows = trend->DetailPanelRect();
  EXPECT_GT(apptest::CountNear(shot, origin, chart.left, 0, chart.right, 18, colours[33]), RectWidth(chart) * 5)
      << "the title row";
  EXPECT_GT(apptest::CountNear(shot, origin, rows.left, rows.top, rows.right, rows.bottom, colours[20]) +
                apptest::CountNear(shot, origin, rows.left, rows.top, rows.right, rows.bottom, colours[18]),
            200)
      << "the deals' prices above and below the settlement";
  int priceLine = 0;
  for (int y = origin.y() + chart.top + 18; y < origin.y() + chart.bottom && y < shot.height(); ++y)
    for (int x = origin.x() + chart.left; x < origin.x() + chart.right && x < shot.width(); ++x)
      priceLine += (shot.pixel(x, y) & 0xFFFFFF) == apptest::AsRgb(colours[43]);
  EXPECT_EQ(priceLine, 0) << "no price line under the page";

  env_.driver.Key(VK_F2);
  env_.driver.ProcessPending();
  ASSERT_EQ(trend->SubPage(), 30) << "F2: 价量分布";
  shot = shoot("trend_price_volume.png");
  EXPECT_FALSE(trend->DistributePrice.Bars.empty());
  const RECT upper{chart.left, chart.top + 34, chart.right, chart.bottom - 127};
  EXPECT_GT(apptest::CountNear(shot, origin, upper.left, upper.top, upper.right, upper.bottom, colours[18]) +
                apptest::CountNear(shot, origin, upper.left, upper.top, upper.right, upper.bottom, colours[20]),
            100)
      << "the buyer- and seller-initiated blocks";
  EXPECT_GT(apptest::CountNear(shot, origin, chart.left, chart.bottom - 127, chart.right, chart.bottom, colours[47]),
            50)
      << "the natures table";
}

}  // namespace
