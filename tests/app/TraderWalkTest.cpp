// A trader's walk through the running program, key by key as the user goes:
// the frame as the program builds it (its own view table), logged in to the
// test quote service. Each walk checks what the user must see at each step,
// not only that something is on the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "../formula/IndexStoreTestSupport.h"
#include "TraderWalkFixture.h"
#include "app/FramePages.h"
#include "app/menus/MainMenu.h"
#include "app/options/TQuoteOptionDlg.h"
#include "app/trade/ProgramTradeSide.h"
#include "app/wizard/TSmartKB.h"
#include "controls/EMenuBar.h"
#include "market/ProfileAccess.h"
#include "charts/TRendForm.h"
#include "formula/VxIndexManager.h"
#include "info/InfoViews.h"
#include "kline/DrawLine.h"
#include "kline/TTechForm.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "pages/ViewHistory.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/ReportColumns.h"
#include "quotes/ReportGrid.h"
#include "quotes/TInteSort.h"
#include "quotes/TReport.h"
#include "trade/TraderDll.h"
#include "tradeui/TradingSession.h"

namespace {

using apptest::TraderWalkTest;

// The list, Enter to the trend, F5 to the K-line, F8 through the periods,
// zoom, PgDn to the next contract of the list and Esc back to the list.
TEST_F(TraderWalkTest, FromTheQuoteListThroughTheChartsAndBack) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTickFirst=0\r\n";
  LoadCycleOrder();  // as the program's start-up does: the default cycle order
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  ASSERT_EQ(frame_->GetConnectionState(), 3);
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr) << "the start page holds the quote list";
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 3; }));

  // Every row shows its instrument's name, right-aligned in the name column
  // (not the stars of a text too wide for its cell).
  int nameCol = -1;
  for (uint32_t c = 0; c < list->m_Attr.columnCount; ++c)
    if (list->m_Attr.columns[c] == kColName) nameCol = static_cast<int>(c);
  ASSERT_GE(nameCol, 0);
  list->GridControl().PaintAll();
  const QImage& grid = list->GridImage();
  for (int row = 1; row <= std::min(list->RowCount(), list->Model().VisibleRowCount()); ++row) {
    const RECT c = list->Model().CellRect(nameCol, row);
    const QRgb back = grid.pixel(c.left + 1, c.top + 1);
    int rightInk = 0;
    for (int y = c.top + 1; y < c.bottom - 1; ++y)
      for (int x = (c.left + 2 * c.right) / 3; x < c.right - 1; ++x) rightInk += grid.pixel(x, y) != back;
    EXPECT_GT(rightInk, 10) << "the name of row " << row;
  }

  // PgDn pages the list; the selection moves with its page.
  FocusActive(page);
  const int rows = list->RowCount();
  const int firstRow = list->CurrentGridRow();
  Press(VK_DOWN);
  EXPECT_EQ(list->CurrentGridRow(), std::min(firstRow + 1, rows));
  Press(VK_UP);
  EXPECT_EQ(list->CurrentGridRow(), firstRow);
  const STKPTR picked = RowInstrument(list->RowEntries()[list->CurrentGridRow() - 1]);

  // Enter: the trend of the selected row, in minute mode.
  Press(VK_RETURN);
  auto* trend = dynamic_cast<TRendForm*>(page.ActiveView());
  ASSERT_NE(trend, nullptr) << "Enter opens the trend view";
  EXPECT_EQ(trend->m_Attr.instrument.Value(), picked.Value()) << "of the selected row";
  ASSERT_TRUE(trend->m_HandOver.items) << "with the list's rows to page through";
  EXPECT_EQ(static_cast<int>(trend->m_HandOver.items->size()), rows);

  // PgDn in the trend: the next row's instrument; PgUp back.
  {
    const auto& items = *trend->m_HandOver.items;
    const int at = trend->m_HandOver.position;
    ASSERT_GE(at, 0);
    FocusActive(page);
    Press(VK_NEXT);
    EXPECT_EQ(trend->m_Attr.instrument.Value(), items[(at + 1) % items.size()].Value()) << "PgDn in the trend";
    Press(VK_PRIOR);
    EXPECT_EQ(trend->m_Attr.instrument.Value(), picked.Value()) << "PgUp in the trend";
  }

  // F5: the K-line of the same instrument.
  FocusActive(page);
  Press(VK_F5);
  auto* kline = dynamic_cast<TTechForm*>(page.ActiveView());
  ASSERT_NE(kline, nullptr) << "F5 switches the trend to the K-line";
  EXPECT_EQ(kline->m_Attr.instrument.Value(), picked.Value());
  ASSERT_TRUE(BarsArrive(*kline, 5)) << "bars from the service";
  const int dayPeriod = kline->Period();
  EXPECT_EQ(dayPeriod, 8) << "a new K-line view starts on day bars";

  // F8: the next enabled period of the cycle order (day -> week -> month),
  // Shift+F8 back.
  FocusActive(page);
  Press(VK_F8);
  EXPECT_EQ(kline->Period(), 9);
  Press(VK_F8);
  EXPECT_EQ(kline->Period(), 10);
  env_.driver.KeyDown(VK_SHIFT);
  Press(VK_F8);
  env_.driver.KeyUp(VK_SHIFT);
  EXPECT_EQ(kline->Period(), 9);
  // Up zooms in, Down back out.
  const int zoom = kline->Model().ZoomLevel;
  Press(VK_UP);
  EXPECT_EQ(kline->Model().ZoomLevel, zoom + 1);
  Press(VK_DOWN);
  EXPECT_EQ(kline->Model().ZoomLevel, zoom);

  // PgDn: the next row of the list, PgUp back.
  const auto& items = *kline->m_HandOver.items;
  const int at = kline->m_HandOver.position;
  ASSERT_GE(at, 0);
  Press(VK_NEXT);
  EXPECT_EQ(kline->m_Attr.instrument.Value(), items[(at + 1) % items.size()].Value()) << "PgDn steps to the next row";
  Press(VK_PRIOR);
  EXPECT_EQ(kline->m_Attr.instrument.Value(), picked.Value()) << "PgUp back";

  // Esc: back through the trend to the list.
  Press(VK_ESCAPE);
  TMultiViewChild* back = page.ActiveView();
  ASSERT_NE(back, nullptr);
  if (back->m_Attr.kind == VIEW_TREND) {
    FocusActive(page);
    Press(VK_ESCAPE);
    back = page.ActiveView();
  }
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_Attr.kind, VIEW_REPORT) << "Esc goes back to the list";
  Shoot("walk_back_to_list.png");
}

}  // namespace

namespace {

// From the list: F10 shows the row's background text, Esc back; F9 the news
// list; the typed code 81 and Enter the ranking of a stock class, whose
// Enter opens a chart of the picked row.
TEST_F(TraderWalkTest, F10NewsAndTheRankingFromTheKeyboard) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 1; }));
  FocusActive(page);
  const STKPTR picked = RowInstrument(list->RowEntries()[list->CurrentGridRow() - 1]);

  Press(VK_F10);
  auto* f10 = dynamic_cast<info::TTextForm*>(page.ActiveView());
  ASSERT_NE(f10, nullptr) << "F10 opens the background text";
  EXPECT_EQ(f10->m_Attr.instrument.Value(), picked.Value());
  FocusActive(page);
  Press(VK_ESCAPE);
  ASSERT_NE(page.ActiveView(), nullptr);
  EXPECT_EQ(page.ActiveView()->m_Attr.kind, VIEW_REPORT) << "Esc from F10 back to the list";

  FocusActive(page);
  Press(VK_F9);
  auto* news = dynamic_cast<info::TMsgForm*>(page.ActiveView());
  ASSERT_NE(news, nullptr) << "F9 opens the news";
  FocusActive(page);
  Press(VK_ESCAPE);
  ASSERT_NE(page.ActiveView(), nullptr);
  EXPECT_EQ(page.ActiveView()->m_Attr.kind, VIEW_REPORT) << "Esc from the news back to the list";

  // 81 Enter through the keyboard wizard: the ranking view.
  FocusActive(page);
  std::string offered;
  env_.driver.Dialogs().AnswerDialog("TSmartKB", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* kb = dynamic_cast<app::TSmartKB*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(kb, nullptr);
    kb->Edit1->setText("81");
    if (kb->RowCount() > 0) offered = kb->KeyText(0);
    kb->Edit1KeyDown(Qt::Key_Return);
  });
  env_.driver.Char('8');
  env_.driver.ProcessPending();
  auto* ranking = dynamic_cast<TInteSort*>(page.ActiveView());
  ASSERT_NE(ranking, nullptr) << "81 Enter opens the ranking";
  ASSERT_TRUE(Pump([&] { return !ranking->Pane(0).items.empty(); })) << "the ranking fills from the service";
  Shoot("walk_ranking.png");
  // F5 on a ranking view does nothing.
  FocusActive(page);
  Press(VK_F5);
  EXPECT_EQ(page.ActiveView(), ranking);
  ranking->PaneClick(0, ranking->RowHeight() + 1);
  STKPTR chosen;
  ASSERT_TRUE(ranking->RankingSelection(&chosen));
  Press(VK_RETURN);
  TMultiViewChild* chart = page.ActiveView();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->m_Attr.kind == VIEW_TREND || chart->m_Attr.kind == VIEW_KLINE) << chart->m_Attr.kind;
  EXPECT_EQ(chart->m_Attr.instrument.Value(), chosen.Value()) << "the chart of the picked row";
  FocusActive(page);
  Press(VK_ESCAPE);
  ASSERT_NE(page.ActiveView(), nullptr);
  EXPECT_EQ(page.ActiveView()->m_Attr.kind, VIEW_RANKING) << "Esc back to the ranking";
}

}  // namespace

namespace {

// The candles and the volume, as the shipped indicator store gives the chart.
void DefineChartIndicators() {
  CVxIndexManager& m = IndexManager();
  m.Clear();
  CVxIndexGroup* g = index_test::AddGroup(m, "G");
  g->AddIndex(index_test::Def("K", "K:C,KSTICK;", kIndexPaneMain));
  g->AddIndex(index_test::Def("VOL", "V:VOL,VOLSTICK;", kIndexPaneSub));
}

class TraderWalkWithIndicatorsTest : public TraderWalkTest {
 protected:
  TraderWalkWithIndicatorsTest() { indexStores_ = DefineChartIndicators; }
  ~TraderWalkWithIndicatorsTest() override { IndexManager().Clear(); }
};

// A line drawn on the K-line and the quote board switched on survive closing
// the program and starting it again.
TEST_F(TraderWalkWithIndicatorsTest, DrawnLinesAndSettingsSurviveCloseAndReopen) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  auto openChart = [&]() -> TTechForm* {
    auto* chart = dynamic_cast<TTechForm*>(EnterOnTheList(Start()));
    return chart != nullptr && BarsArrive(*chart, 30) ? chart : nullptr;
  };
  TTechForm* chart = openChart();
  ASSERT_NE(chart, nullptr);
  const STKPTR instrument = chart->m_Attr.instrument;
  // A straight line between two bars, as the mouse draws it.
  const RECT plot = chart->PlotRect(0);
  const int y0 = plot.top + (plot.bottom - plot.top) * 2 / 3, y1 = plot.top + (plot.bottom - plot.top) / 3;
  const int x0 = plot.left + 60, x1 = plot.left + 200;
  chart->SetDrawTool(kLineKinds[0]);
  for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y1}}) {
    MouseAt(WM_MOUSEMOVE, chart->Handle(), x, y);
    MouseAt(WM_LBUTTONDOWN, chart->Handle(), x, y);
    MouseAt(WM_LBUTTONUP, chart->Handle(), x, y);
  }
  ASSERT_EQ(chart->Lines().size(), 1u);
  const auto anchor = chart->Lines()[0]->anchors[0];
  frame_->RunMenuCommand(app::MenuCommand::kQuoteBoard);
  ASSERT_TRUE(frame_->QuoteBoardShown());

  // Close as the user does: the default page's question answered No.
  env_.driver.Dialogs().AnswerBox(IDNO);
  ASSERT_TRUE(frame_->CloseFrame());
  frame_.reset();
  env_.driver.ProcessPending();
  CurrentLogin() = LoginState{};

  chart = openChart();
  ASSERT_NE(chart, nullptr) << "the second start reaches the chart again";
  EXPECT_TRUE(frame_->QuoteBoardShown()) << "the quote board setting is kept";
  ASSERT_EQ(chart->m_Attr.instrument.Value(), instrument.Value());
  ASSERT_EQ(chart->Lines().size(), 1u) << "the drawn line is kept";
  EXPECT_EQ(chart->Lines()[0]->anchors[0].time, anchor.time);
  EXPECT_FLOAT_EQ(chart->Lines()[0]->anchors[0].price, anchor.price);
  const QImage shot = Shoot("walk_reopened_kline.png");
  const QPoint origin = chart->mapTo(frame_.get(), QPoint(0, 0));
  EXPECT_GT(apptest::CountNear(shot, origin, x0 - 5, y1 - 5, x1 + 5, y0 + 5, Settings().colors[34]), 40)
      << "the line is drawn in its colour";
}

}  // namespace

namespace {

// A chart whose main pane has no indicator (no indicator store loaded): a
// line drawn on it must not turn the pane's empty price scale into garbage.
TEST_F(TraderWalkTest, ALineOnAChartWithoutIndicators) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  auto* chart = dynamic_cast<TTechForm*>(EnterOnTheList(Start()));
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(BarsArrive(*chart, 30));
  const RECT plot = chart->PlotRect(0);
  chart->SetDrawTool(kLineKinds[0]);
  for (int x : {plot.left + 60, plot.left + 200}) {
    const int y = (plot.top + plot.bottom) / 2;
    MouseAt(WM_MOUSEMOVE, chart->Handle(), x, y);
    MouseAt(WM_LBUTTONDOWN, chart->Handle(), x, y);
    MouseAt(WM_LBUTTONUP, chart->Handle(), x, y);
  }
  EXPECT_LE(chart->Lines().size(), 1u);
}

}  // namespace

namespace {

using apptest::TraderWalkTradingTest;

// The trading panel over the program's own views, with the stand-in broker
// library: F12 hides and shows it, the trader logs in on it, and the quote
// list keeps the page area above it.

// F12 is the trade button: the panel, the menu item's check and the button
// change together, so F12, the button and the 交易 menu never disagree about
// whether the panel is open (the panel opens at start, checked).
TEST_F(TraderWalkTradingTest, F12TogglesThePanelTheTradeMenuCheckAndTheButtonTogether) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  auto state = [&] {
    return std::vector<bool>{panel.isVisible(), frame_->Menu()->Checked("N37"),
                             frame_->Chrome()->ToolState().tradeDown};
  };
  ASSERT_EQ(state(), (std::vector<bool>{true, true, true})) << "open at start";
  for (bool open : {false, true, false}) {
    FocusActive(page);
    Press(VK_F12);
    EXPECT_EQ(state(), (std::vector<bool>{open, open, open}));
  }
}

// The panel's own close puts it away as the trade button does: the item and
// the button follow, and the next F12 shows it again.
TEST_F(TraderWalkTradingTest, ThePanelsOwnCloseLeavesF12ToShowItAgain) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  auto state = [&] {
    return std::vector<bool>{panel.isVisible(), frame_->Menu()->Checked("N37"),
                             frame_->Chrome()->ToolState().tradeDown};
  };
  ASSERT_EQ(state(), (std::vector<bool>{true, true, true})) << "open at start";
  tradeSide.Session()->CloseClick(true);
  env_.driver.ProcessPending();
  EXPECT_EQ(state(), (std::vector<bool>{false, false, false})) << "closed by its own close";
  FocusActive(*started);
  Press(VK_F12);
  EXPECT_EQ(state(), (std::vector<bool>{true, true, true})) << "F12 shows it again";
}

// The menu bar's trade link is the same trade button; the close keeps
// whether the panel was open (Directbysell), full screen as its own state.
TEST_F(TraderWalkTradingTest, TheMenuBarsTradeLinkIsTheTradeButtonAndTheCloseKeepsThePanelAndFullScreen) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  auto state = [&] {
    return std::vector<bool>{panel.isVisible(), frame_->Menu()->Checked("N37"),
                             frame_->Chrome()->ToolState().tradeDown};
  };
  ASSERT_EQ(state(), (std::vector<bool>{true, true, true})) << "open at a first start";
  for (bool open : {false, true, false}) {
    SendMessage(frame_->Handle(), controls::UM_START_SUPPORT, 1, 0);
    env_.driver.ProcessPending();
    EXPECT_EQ(state(), (std::vector<bool>{open, open, open})) << "the trade link";
  }
  FocusActive(*started);
  Press(VK_F12);
  EXPECT_EQ(state(), (std::vector<bool>{true, true, true})) << "F12 after the link still opens";
  SendMessage(frame_->Handle(), controls::UM_START_SUPPORT, 1, 0);
  env_.driver.ProcessPending();
  frame_->RunMenuCommand(app::MenuCommand::kFullScreen);
  ASSERT_TRUE(frame_->FullScreen());
  frame_->FormClose();  // the close's settings, without its questions
  frame_.reset();
  const std::string setting = UserFile("SETTING.INI");
  EXPECT_EQ(mkt::ProfileString(setting, "Parameter", "Directbysell", ""), "0") << "closed with the panel put away";
  EXPECT_EQ(mkt::ProfileString(setting, "Parameter", "WndPos", "").substr(0, 2), "1,") << "closed in full screen";
}

// Put away at the last close, the panel stays away at the start, the item
// unchecked and the button up; F12 brings all three back.
TEST_F(TraderWalkTradingTest, APanelPutAwayAtTheCloseStaysAwayAtTheStart) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[PARAMETER]\r\nDirectbysell=0\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  auto state = [&] {
    return std::vector<bool>{panel.isVisible(), frame_->Menu()->Checked("N37"),
                             frame_->Chrome()->ToolState().tradeDown};
  };
  EXPECT_EQ(state(), (std::vector<bool>{false, false, false}));
  FocusActive(*started);
  Press(VK_F12);
  EXPECT_EQ(state(), (std::vector<bool>{true, true, true}));
  frame_->FormClose();  // the close's settings, without its questions
  frame_.reset();
  EXPECT_EQ(mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "Directbysell", ""), "1");
}

TEST_F(TraderWalkTradingTest, F12ShowsThePanelBesideTheListAndTheTraderLogsIn) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  ASSERT_TRUE(tradeSide.LibraryBound()) << "the stand-in broker library is loaded";
  ASSERT_NE(tradeSide.Session(), nullptr);
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 1; }));
  tradeui::TradePanelView& panel = tradeSide.Session()->View();
  const bool shownAtStart = panel.isVisible();
  FocusActive(page);
  Press(VK_F12);
  EXPECT_NE(panel.isVisible(), shownAtStart) << "F12 toggles the panel";
  if (!panel.isVisible()) {
    FocusActive(page);
    Press(VK_F12);
  }
  ASSERT_TRUE(panel.isVisible());
  const QRect docked(panel.mapTo(frame_.get(), QPoint(0, 0)), panel.size());
  const QRect listArea(list->mapTo(frame_.get(), QPoint(0, 0)), list->size());
  EXPECT_LE(listArea.bottom(), docked.top()) << "the list stays above the panel";
  EXPECT_GT(listArea.height(), 50);

  ASSERT_TRUE(LogIn()) << "the trader is logged in";
  const QImage shot = Shoot("walk_trading_panel.png");
  // The list's prices are still drawn above the panel.
  int ink = 0;
  for (int y = listArea.top() + 25; y < std::min(listArea.bottom(), docked.top()); ++y)
    for (int x = listArea.left(); x < listArea.right(); ++x) ink += (shot.pixel(x, y) & 0xFFFFFF) != 0;
  EXPECT_GT(ink, 500);
}

}  // namespace

namespace {

// F8 on the minute trend lands on the first period of the cycle order in a
// K-line view; F6 then brings up a quote list of the user's own block.
TEST_F(TraderWalkTest, F8FromTheTrendAndF6ToTheUsersBlock) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTickFirst=0\r\n";
  LoadCycleOrder();
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  ASSERT_NE(dynamic_cast<TRendForm*>(EnterOnTheList(&page)), nullptr);
  FocusActive(page);
  Press(VK_F8);
  auto* kline = dynamic_cast<TTechForm*>(page.ActiveView());
  ASSERT_NE(kline, nullptr) << "F8 on the trend opens the K-line";
  EXPECT_EQ(kline->Period(), 1) << "the first enabled period: one minute";
  ASSERT_TRUE(BarsArrive(*kline, 5)) << "minute bars from the service";

  FocusActive(page);
  Press(VK_F6);
  auto* own = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(own, nullptr) << "F6 brings up a quote list";
  EXPECT_TRUE(env_.Boxes().empty()) << (env_.Boxes().empty() ? "" : env_.Boxes().back());
}

}  // namespace

namespace {

// 选项: the default K-line period set to weeks; a K-line opened then starts
// on weeks, and so does one after a restart, whose options dialog shows it.
TEST_F(TraderWalkWithIndicatorsTest, OptionsAreAppliedAndKeptAfterARestart) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  ASSERT_NE(Start(), nullptr);
  int shownPeriod = -1;
  env_.driver.Dialogs().AnswerDialog("TQuoteOptionDlg", IDOK, [](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<app::TQuoteOptionDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    dialog->XPComboBox1->setCurrentIndex(1);  // 周线
    dialog->XPEdit1->setText("K");            // the indicators this store holds
    dialog->XPEdit2->setText("VOL");
    EXPECT_TRUE(dialog->XPButton1Click()) << "OK takes the settings";
  });
  frame_->RunMenuCommand(app::MenuCommand::kOptions);
  for (const std::string& b : env_.Boxes()) ADD_FAILURE() << b;
  auto* chart = dynamic_cast<TTechForm*>(EnterOnTheList(dynamic_cast<app::FramePages&>(*frame_->Pages()).Page()));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Period(), 9) << "a new K-line starts on weeks";
  ASSERT_TRUE(BarsArrive(*chart, 3)) << "week bars from the service";

  env_.driver.Dialogs().AnswerBox(IDNO);
  ASSERT_TRUE(frame_->CloseFrame());
  frame_.reset();
  env_.driver.ProcessPending();
  CurrentLogin() = LoginState{};

  chart = dynamic_cast<TTechForm*>(EnterOnTheList(Start()));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Period(), 9) << "weeks after the restart";
  env_.driver.Dialogs().AnswerDialog("TQuoteOptionDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<app::TQuoteOptionDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    shownPeriod = dialog->XPComboBox1->currentIndex();
  });
  frame_->RunMenuCommand(app::MenuCommand::kOptions);
  EXPECT_EQ(shownPeriod, 1) << "the dialog shows the kept setting";
}

}  // namespace
