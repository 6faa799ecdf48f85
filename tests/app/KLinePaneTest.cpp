// The K-line chart in the running program: with the trend chart not
// preferred, Enter on the quote list opens a K-line pane of the row's
// instrument, which loads its bars from the test quote service, renders its
// frame, title, time axis and pane titles, and follows pushed quotes. The picture of the main window is written as
// kline_pane.png and checked for what it must show; closing the program releases its agents.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "../formula/IndexStoreTestSupport.h"
#include "OnlineFrameTest.h"
#include "charts/ChartInstrument.h"
#include "controls/OwnerDrawPanel.h"
#include "core/PackedTime.h"
#include "formula/VxIndexManager.h"
#include "kline/TTechForm.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/menus/ScriptedMenus.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/FittedText.h"

namespace {

const std::filesystem::path kBuildFolder = std::filesystem::current_path();

// The candles and a moving average over them, and the volume.
void DefineChartIndicators() {
  CVxIndexManager& m = IndexManager();
  m.Clear();
  CVxIndexGroup* g = index_test::AddGroup(m, "G");
  g->AddIndex(index_test::Def("K", "K:C,KSTICK;", kIndexPaneMain));
  g->AddIndex(index_test::Def("MA", "MA_N_:MA(C,N);", kIndexPaneOverlay, {index_test::Param("N", 1, 100, 5)}));
  g->AddIndex(index_test::Def("VOL", "V:VOL,VOLSTICK;", kIndexPaneSub));
  g->AddIndex(index_test::Def(
      "MACD", "DIF:EMA(C,S)-EMA(C,L);DEA:EMA(DIF,M);MACD:(DIF-DEA)*2,COLORSTICK;", kIndexPaneSub,
      {index_test::Param("S", 2, 200, 12), index_test::Param("L", 2, 200, 26), index_test::Param("M", 2, 200, 9)}));
  g->AddIndex(index_test::Def(
      "KDJ", "RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;", kIndexPaneSub,
      {index_test::Param("N", 1, 100, 9), index_test::Param("M1", 1, 100, 3), index_test::Param("M2", 1, 100, 3)}));
}

class KLinePaneTest : public apptest::OnlineFrameTest {
 protected:
  KLinePaneTest() {
    indexStores_ = DefineChartIndicators;
    ticksPerMinute_ = 60;  // a trade a second, so that pushes follow one another within the test
  }
  ~KLinePaneTest() override { IndexManager().Clear(); }

  // With the K-line chart preferred, Enter on the quote list opens a chart of
  // its first row; null unless the chart opens and its bars arrive.
  TTechForm* OpenChartFromList() { return OpenKLineFromList(20); }
};

int WindowSubscriptions() {
  int n = 0;
  EArray<CDataAgent>& agents = CDataAgent::Agents();
  for (int i = 0; i < agents.GetCount(); ++i) n += agents.GetData()[i].windowCount;
  return n;
}

TEST_F(KLinePaneTest, EnterOnTheQuoteListOpensALiveKLinePane) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  // The terminal's clock on the service's trading day: the day bar is today's.
  env_.driver.Clock().setUtcMs(apptest::kMorningMs);
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  TMultiViewChild* list = page.Views()[0];
  ASSERT_EQ(list->m_Attr.kind, VIEW_REPORT);
  ASSERT_TRUE(Pump([&] { return !list->Rows().empty(); })) << "the list fills from the service";

  SetActiveWindow(frame_->Handle());
  SetFocus(list->Grid());
  env_.driver.Key(VK_RETURN);
  env_.driver.ProcessPending();
  ASSERT_EQ(page.Views().size(), 1u);
  auto* chart = dynamic_cast<TTechForm*>(page.ActiveView());
  ASSERT_NE(chart, nullptr) << "the program's K-line view, not a stand-in";
  EXPECT_EQ(chart->m_Attr.kind, VIEW_KLINE);
  KLineModel& model = chart->Model();
  ASSERT_GE(model.BarAgent, 0);
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    return model.BarCount > 20;
  })) << "the bars arrive from the service";
  // The service trades on (its clock moves by the test's hand): the pushed
  // quotes reach the newest day bar, which takes the live price and volume,
  // and the chart renders again.
  const STKPTR stock = model.Stock();
  const STKREAL& quote = TDataIO::Market(stock.market)->Quotes()[stock.index];
  const KLineBar before = model.Bars[model.BarCount - 1];
  const int renders = chart->Renders();
  EXPECT_TRUE(Pump([&] {
    server_->clock().advance(2'000);
    env_.driver.RunFor(250);
    const KLineBar& newest = model.Bars[model.BarCount - 1];
    return chart->Renders() > renders && newest.time == before.time && newest.close == quote.last &&
           (newest.close != before.close || newest.volume != before.volume);
  })) << "pushed quotes move the day bar and render again";
  // The side panel follows the day's deals like the trend chart's: the
  // trade-detail and trend agents are the chart's own, and the deal list fills.
  EXPECT_GE(chart->TickDetailAgent(), 0);
  EXPECT_GE(chart->TrendAgent(), 0);
  EXPECT_TRUE(Pump([&] {
    server_->clock().advance(2'000);
    env_.driver.RunFor(250);
    int n = 0;
    const STKTICK* before = nullptr;
    return chart->DealSource(&n, &before) != nullptr && n > 0 && chart->DealGrid.rowCount > 1;
  })) << "the side panel's deal list fills from the service";

  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "kline_pane.png").string()), "PNG"));

  const QPoint origin = chart->mapTo(frame_.get(), QPoint(0, 0));
  const RECT plot = chart->PlotRect(0);
  const auto& colours = Settings().colors;
  auto count = [&](const RECT& r, int slot) {
    return apptest::CountNear(shot, origin, r.left, r.top, r.right, r.bottom, colours[slot - 1]);
  };
  const RECT chartRect = model.ChartRect;
  EXPECT_GT(count(RECT{chartRect.left, 0, chartRect.left + 300, 18}, 30), 5) << "the title";
  EXPECT_GT(count(RECT{chartRect.left, 17, chartRect.right, 20}, 14), 300) << "the frame under the title";
  EXPECT_GT(count(RECT{chartRect.left, chartRect.bottom - 15, chartRect.right, chartRect.bottom}, 30), 10)
      << "the time-axis labels";
  EXPECT_GT(count(RECT{plot.left, plot.top, plot.right, plot.top + 17}, 13), 5) << "the pane's title";
  EXPECT_GT(chart->PaneRanges[0][1], chart->PaneRanges[0][0] + 0.01);
  const int candles = count(plot, 2) + count(plot, 3);
  EXPECT_GT(candles, 200) << "rising and falling candles in the main pane";
  EXPECT_GT(count(chart->PlotRect(1), 2) + count(chart->PlotRect(1), 3), 100) << "the volume blocks";
  const RECT axis = chart->AxisRect(0);
  EXPECT_GT(count(RECT{axis.left, plot.top + 17, axis.right, plot.bottom}, 13), 40) << "the value-axis labels";
  // Its side panel beside the chart: the instrument's title, the board's
  // labels and separators.
  ASSERT_TRUE(chart->PanelShown());
  const QPoint panel = chart->Panel1()->mapTo(frame_.get(), QPoint(0, 0));
  const int width = chart->PanelWidth(), board = chart->BoardHeight;
  auto inPanel = [&](int y0, int y1, int slot) {
    return apptest::CountNear(shot, panel, 0, y0, width, y1, colours[slot - 1]);
  };
  EXPECT_GT(inPanel(0, 20, 24), 10) << "the title in COLOR24";
  EXPECT_GT(inPanel(20, board, 31), 50) << "the board's labels";
  EXPECT_GE(inPanel(20, board, 14), width) << "the group separators";

  frame_->FormClose();
  env_.driver.ProcessPending();
  EXPECT_EQ(WindowSubscriptions(), 0) << "closing releases every subscription";
}

TEST_F(KLinePaneTest, DayAndFiveMinuteChartsWithMacdAndKdjAndACursorThatRendersNothing) {
  TTechForm* chart = OpenChartFromList();
  ASSERT_NE(chart, nullptr) << "Enter on the list opens a K-line chart whose bars arrive";
  KLineModel& model = chart->Model();
  const char* const panes[] = {"MACD", "KDJ"};
  chart->SetSubPanes(3, panes);
  ASSERT_EQ(model.PaneCount, 3);
  const auto& colours = Settings().colors;
  const QPoint origin = chart->mapTo(frame_.get(), QPoint(0, 0));
  auto shoot = [&](const char* file) {
    frame_->PaintFrame();
    QImage shot = frame_->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    return shot;
  };
  // Line colours go along a pane's outputs from COLOR04: DIF/K, DEA/D, MACD/J.
  auto lines = [&](const QImage& shot, int pane, int colour) {
    const RECT r = chart->PlotRect(pane);
    return apptest::CountNear(shot, origin, r.left + 1, r.top + 17, r.right, r.bottom, colours[colour - 1]);
  };
  const QImage day = shoot("kline_day_macd_kdj.png");
  EXPECT_GT(lines(day, 1, 5), 60) << "the DEA line";
  EXPECT_GT(lines(day, 2, 6), 60) << "the J line";
  EXPECT_GT(lines(day, 0, 4), 60) << "MA over the candles";
  EXPECT_NE(model.PaneIndex[1]->name, std::string("VOL"));

  // Cursor mode: the cross-hair, the labels and the data window follow the
  // pointer, and nothing is rendered again.
  chart->SetCursorMode(true);
  const int renders = chart->Renders();
  const RECT plot = chart->PlotRect(0);
  const int y = (plot.top + plot.bottom) / 2;
  for (int x = plot.left + 10; x < plot.left + 200; x += 7) chart->MoveCursor(x, y);
  EXPECT_EQ(chart->Renders(), renders) << "a cross-hair move renders nothing";
  chart->MoveCursor(plot.left + 120, y);
  EXPECT_GE(model.CursorBar, 0);
  EXPECT_NE(chart->DataWindow().values[kDwClose].text, "------")
      << "the data window shows the bar under the cross-hair";
  const QImage cursor = shoot("kline_day_cursor.png");
  const RECT date = chart->CursorLabelRects()[1];
  EXPECT_GT(RectWidth(date), 20) << "the date label";
  EXPECT_GT(apptest::CountNear(cursor, origin, date.left + 1, date.top + 1, date.right - 1, date.bottom - 1, 0xFF6100),
            20)
      << "the date label's box on the dark background";
  const RECT data = chart->DataWindowRect();
  EXPECT_GT(apptest::CountNear(cursor, origin, data.left, data.top, data.right, data.bottom, colours[31 - 1]), 20)
      << "the data window's captions";
  chart->SetCursorMode(false);

  // Keys as the user presses them: Left brings the cursor to the last shown
  // bar, Left again one bar back, Up zooms in, Esc ends the cursor mode.
  SetFocus(chart->Handle());
  const std::int32_t last =
      static_cast<std::int32_t>(std::min(model.FirstVisibleBar() + model.VisibleBarCount(), model.Axis.Count())) - 1;
  env_.driver.Key(VK_LEFT);
  env_.driver.ProcessPending();
  EXPECT_TRUE(chart->CursorMode());
  EXPECT_EQ(model.CursorBar, last);
  env_.driver.Key(VK_LEFT);
  env_.driver.ProcessPending();
  EXPECT_EQ(model.CursorBar, last - 1);
  const int zoom = model.ZoomLevel;
  env_.driver.Key(VK_UP);
  env_.driver.ProcessPending();
  EXPECT_EQ(model.ZoomLevel, zoom + 1);
  env_.driver.Key(VK_ESCAPE);
  env_.driver.ProcessPending();
  EXPECT_FALSE(chart->CursorMode());
  EXPECT_EQ(model.CursorBar, -1);

  chart->SetPeriod(4);
  EXPECT_EQ(chart->Period(), 4);
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    return model.BarCount > 20 && model.Axis.Count() > 0 && !model.IsDayPeriod();
  })) << "five-minute bars arrive";
  const QImage five = shoot("kline_5min_macd_kdj.png");
  EXPECT_GT(apptest::CountNear(five, origin, plot.left, plot.top + 17, plot.right, plot.bottom, colours[2 - 1]) +
                apptest::CountNear(five, origin, plot.left, plot.top + 17, plot.right, plot.bottom, colours[3 - 1]),
            100)
      << "five-minute candles";
  EXPECT_GT(lines(five, 1, 5), 60);

  frame_->FormClose();
  env_.driver.ProcessPending();
  EXPECT_EQ(WindowSubscriptions(), 0);
}

// A cell's text as the table must show it: drawn alone on the row's colour.
QImage ExpectedCell(const RECT& cell, COLORREF back, COLORREF colour, const std::string& gbk, int align) {
  QImage image(RectWidth(cell), RectHeight(cell), QImage::Format_RGB32);
  platform::Dc dc(image);
  const RECT r{0, 0, RectWidth(cell), RectHeight(cell)};
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(&dc, &r, brush);
  DeleteObject(brush);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  const HGDIOBJ old = SelectObject(&dc, font);
  SetBkMode(&dc, TRANSPARENT);
  SetTextColor(&dc, colour);
  DrawFittedText(&dc, r, gbk, align, kAlignMiddle);
  SelectObject(&dc, old);
  DeleteObject(font);
  return image;
}

// True when a text fits its cell (else the cell shows "***").
bool Fits(const RECT& cell, const std::string& gbk) {
  return ExpectedCell(cell, 0, 0xFFFFFF, gbk, kAlignRight) != ExpectedCell(cell, 0, 0xFFFFFF, "***", kAlignRight);
}

// Pixels of the shot's cell (at origin + cell) that differ from the expected picture.
int DifferingPixels(const QImage& shot, QPoint origin, const RECT& cell, const QImage& expected) {
  int n = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      n += (shot.pixel(origin.x() + cell.left + x, origin.y() + cell.top + y) & 0xFFFFFF) !=
           (expected.pixel(x, y) & 0xFFFFFF);
  return n;
}

TEST_F(KLinePaneTest, F1ShowsEveryBarInTheHistoryTableAndEscBringsTheChartBack) {
  TTechForm* chart = OpenChartFromList();
  ASSERT_NE(chart, nullptr) << "Enter on the list opens a K-line chart whose bars arrive";
  KLineModel& model = chart->Model();
  chart->SetCursorMode(true);

  // F1 is the main window's 成交明细 command; on a K-line pane it opens the table.
  SetFocus(chart->Handle());
  env_.driver.Key(VK_F1);
  env_.driver.ProcessPending();
  ASSERT_TRUE(chart->HistoryTableShown());
  EXPECT_FALSE(chart->CursorMode()) << "the cursor mode ends with the table";
  EXPECT_NE(chart->m_Attr.flags & kViewFlagHistoryTable, 0u);
  HistoryGrid& grid = *chart->DrawGrid1();
  const int rows = static_cast<int>(model.BarCount) + 1;
  EXPECT_EQ(grid.RowCount(), rows);
  EXPECT_EQ(grid.Row(), rows - 1) << "the newest bar is selected";
  EXPECT_EQ(GetFocus(), grid.Handle());
  chart->PopupMenu1Popup();
  for (const DrawViewMenuItem& item : chart->MenuItems())
    if (item.caption == "技术分析(&R)" || item.caption == "视图组合(&N)") EXPECT_FALSE(item.visible) << item.caption;

  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "kline_history_table.png").string()), "PNG"));
  const QPoint origin = grid.mapTo(frame_.get(), QPoint(0, 0));
  const auto& colours = Settings().colors;
  auto count = [&](const RECT& r, COLORREF c) {
    return apptest::CountNear(shot, origin, r.left, r.top, r.right, r.bottom, c);
  };
  const int marketType = charts::MarketTypeOf(model.Stock());
  for (int c = 0; c < 7; ++c) {
    const RECT cell = grid.CellRect(c, 0);
    EXPECT_GT(count(cell, colours[34 - 1]), 300) << "the header's background, column " << c;
    EXPECT_TRUE(Fits(cell, HistoryHeader(c, marketType))) << c;
    const QImage caption = ExpectedCell(cell, colours[34 - 1], colours[22 - 1], HistoryHeader(c, marketType),
                                        c == 0 ? kAlignLeft : kAlignRight);
    EXPECT_EQ(DifferingPixels(shot, origin, cell, caption), 0)
        << "the caption " << platform::GbkToUtf8(HistoryHeader(c, marketType));
  }
  // The newest bar's row, selected: its time, its close against the close
  // before it, its volume, each where and how the table must show them.
  const KLineBar& newest = model.Bars[model.BarCount - 1];
  const KLineBar& before = model.Bars[model.BarCount - 2];
  const double divisor = charts::DivisorOf(model.Stock());
  const int decimals = model.Instrument->decimals;
  char close[32], date[32], volume[32];
  std::snprintf(close, sizeof close, "%-8.*f", decimals, newest.close / divisor);
  std::snprintf(date, sizeof date, "%02u-%02u-%02u", PackedYear(newest.time), PackedMonth(newest.time),
                PackedDay(newest.time));
  const std::uint32_t unit = model.Instrument->volumeUnit != 0 ? model.Instrument->volumeUnit : 1;
  std::snprintf(volume, sizeof volume, "%8.0f", double(newest.volume) / unit);
  const COLORREF closeColour = colours[(newest.close > before.close ? 21 : newest.close < before.close ? 19 : 20) - 1];
  const COLORREF selected = colours[64 - 1];
  struct Expected {
    int column;
    std::string text;
    COLORREF colour;
    int align;
  } expected[] = {{0, date, colours[31 - 1], kAlignLeft},
                  {4, close, closeColour, kAlignRight},
                  {5, volume, colours[31 - 1], kAlignRight}};
  for (const Expected& e : expected) {
    const RECT cell = grid.CellRect(e.column, rows - 1);
    ASSERT_GT(RectHeight(cell), 0) << "the selected row is in view";
    EXPECT_TRUE(Fits(cell, e.text)) << e.text;
    EXPECT_EQ(DifferingPixels(shot, origin, cell, ExpectedCell(cell, selected, e.colour, e.text, e.align)), 0)
        << "column " << e.column << " shows " << e.text;
  }
  // The rows above alternate between the even and the odd colour.
  const RECT above = grid.CellRect(3, rows - 2), twoAbove = grid.CellRect(3, rows - 3);
  EXPECT_GT(count(above, colours[((rows - 2) % 2 == 0 ? 63 : 17) - 1]), 300);
  EXPECT_GT(count(twoAbove, colours[((rows - 3) % 2 == 0 ? 63 : 17) - 1]), 300);

  // The table's keys are its own: Up and PgUp move the row, the chart stays.
  const int renders = chart->Renders();
  env_.driver.Key(VK_UP);
  env_.driver.ProcessPending();
  EXPECT_EQ(grid.Row(), rows - 2);
  env_.driver.Key(VK_PRIOR);
  env_.driver.ProcessPending();
  EXPECT_EQ(grid.Row(), std::max(1, rows - 2 - grid.VisibleRows()));
  EXPECT_EQ(chart->Renders(), renders) << "keys in the table render no chart";
  EXPECT_EQ(chart->m_Attr.instrument.Value(), model.Stock().Value()) << "PgUp pages the table, not the instruments";

  // A press on a row selects it; the right button opens the chart's menu
  // there, without the indicator and pane-count items.
  const RECT third = grid.CellRect(2, grid.TopRow() + 2);
  MouseAt(WM_LBUTTONDOWN, grid.Handle(), third.left + 5, third.top + 5);
  MouseAt(WM_LBUTTONUP, grid.Handle(), third.left + 5, third.top + 5);
  EXPECT_EQ(grid.Row(), grid.TopRow() + 2);
  env_.driver.Menus().ChooseId(0);
  const std::size_t menusBefore = env_.driver.Menus().Shown().size();
  MouseAt(WM_RBUTTONDOWN, grid.Handle(), third.left + 5, third.top + 5);
  ASSERT_EQ(env_.driver.Menus().Shown().size(), menusBefore + 1);
  bool analysis = false, items = false;
  for (const platform::MenuItemView& item : env_.driver.Menus().Shown().back().items) {
    analysis |= platform::GbkToUtf8(item.text) == "技术分析(&R)";
    items |= !item.text.empty();
  }
  EXPECT_TRUE(items);
  EXPECT_FALSE(analysis);

  // Another period while the table shows, from the pane strip's period
  // button (2554: the period items alone, the shown period checked): the
  // table's rows follow the bars.
  const LPARAM corner = MAKELONG(200, 120);
  env_.driver.Menus().ChooseId(0);
  PostMessage(chart->Handle(), UM_SHOW_PERIOD_MENU, 0, corner);
  env_.driver.ProcessPending();
  ASSERT_FALSE(env_.driver.Menus().Shown().empty());
  const platform::PopupMenuCall periods = env_.driver.Menus().Shown().back();
  ASSERT_EQ(periods.items.size(), 14u);
  EXPECT_EQ(periods.x, 200);
  UINT_PTR fiveMinutes = 0;
  for (const platform::MenuItemView& item : periods.items) {
    const std::string text = platform::GbkToUtf8(item.text);
    if (text.rfind("日线", 0) == 0) EXPECT_TRUE(item.flags & MF_CHECKED) << "the day chart is shown";
    if (text.rfind("5分钟", 0) == 0) fiveMinutes = item.id;
  }
  ASSERT_NE(fiveMinutes, 0u);
  env_.driver.Menus().ChooseId(fiveMinutes);
  PostMessage(chart->Handle(), UM_SHOW_PERIOD_MENU, 0, corner);
  env_.driver.ProcessPending();
  EXPECT_EQ(chart->Period(), 4);
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    return model.BarCount > 20 && !model.IsDayPeriod() && grid.RowCount() == static_cast<int>(model.BarCount) + 1;
  })) << "five-minute rows";
  EXPECT_EQ(chart->HistoryCellOf(0, 1).text.size(), std::string("12-31 09:05").size());

  // Esc: the chart again, the table's flag gone.
  env_.driver.Key(VK_ESCAPE);
  env_.driver.ProcessPending();
  EXPECT_FALSE(chart->HistoryTableShown());
  EXPECT_EQ(chart->m_Attr.flags & kViewFlagHistoryTable, 0u);
  EXPECT_GT(chart->Renders(), renders);
  frame_->PaintFrame();
  const QImage back = frame_->grab().toImage();
  const QPoint chartOrigin = chart->mapTo(frame_.get(), QPoint(0, 0));
  const RECT plot = chart->PlotRect(0);
  EXPECT_GT(
      apptest::CountNear(back, chartOrigin, plot.left, plot.top + 17, plot.right, plot.bottom, colours[2 - 1]) +
          apptest::CountNear(back, chartOrigin, plot.left, plot.top + 17, plot.right, plot.bottom, colours[3 - 1]),
      100)
      << "the candles are back";
  frame_->FormClose();
  env_.driver.ProcessPending();
}

}  // namespace
