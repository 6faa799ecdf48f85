// A trader's walk over the quote list of the running program with the mouse:
// sorting by a double click on a column title, the list's context menu
// switching the pane and editing the columns, kept after a restart.
#include <gtest/gtest.h>

#include <QListWidget>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TraderWalkFixture.h"
#include "charts/TRendForm.h"
#include "info/InfoViews.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "quotes/AdjTitle.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmWindows.h"
#include "quotes/ReportColumns.h"
#include "quotes/ReportGrid.h"

namespace {

class TraderWalkListTest : public apptest::TraderWalkTest {
 protected:
  // The user's mouse at a point of the list's grid (a press is released
  // there before anything runs: the press may close the list).
  void GridMouse(TReport& list, UINT msg, int x, int y) {
    const POINT at = InFrame(list.Grid(), x, y);
    env_.driver.Mouse(msg, frame_->Handle(), at.x, at.y);
    if (msg == WM_LBUTTONDOWN) env_.driver.Mouse(WM_LBUTTONUP, frame_->Handle(), at.x, at.y);
    if (msg == WM_RBUTTONDOWN) env_.driver.Mouse(WM_RBUTTONUP, frame_->Handle(), at.x, at.y);
    env_.driver.ProcessPending();
  }
  void DoubleClickTitle(TReport& list, int column) {
    const RECT c = list.Model().CellRect(column, 0);
    GridMouse(list, WM_LBUTTONDOWN, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
    GridMouse(list, WM_LBUTTONDBLCLK, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
  }
  static int ColumnOf(const TReport& list, int id) {
    for (uint32_t c = 0; c < list.m_Attr.columnCount; ++c)
      if (list.m_Attr.columns[c] == static_cast<uint32_t>(id)) return static_cast<int>(c);
    return -1;
  }
  static std::string CodeOfRow(const TReport& list, int i) {
    const STKNAME* n = TDataIO::GetNameRecord(RowInstrument(list.RowEntries()[i]).Value());
    return n != nullptr ? std::string(n->code, strnlen(n->code, sizeof n->code)) : std::string();
  }
  static double VolumeOfRow(const TReport& list, int i) {
    const ReportRow& r = list.RowEntries()[i];
    TMarketData* m = TDataIO::Market(r.market);
    return m != nullptr && m->Quotes() != nullptr ? m->Quotes()[r.index].volume : -1;
  }
};

// A double click on the 名称 title sorts by code, a second one reverses it;
// one on the 成交量 title ranks the rows by the service's volumes in the
// direction the list already has, a second one reverses that.
TEST_F(TraderWalkListTest, DoubleClickOnAColumnTitleSorts) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 3; }));
  const int rows = list->RowCount();
  // The name column sorts by code, as the code column does.
  const int code = ColumnOf(*list, kColName), volume = ColumnOf(*list, kColVolume);
  ASSERT_GE(code, 0);
  ASSERT_GE(volume, 0);

  DoubleClickTitle(*list, code);
  EXPECT_EQ(list->m_Attr.sortColumn, static_cast<uint32_t>(kColName));
  const auto codes = [&] {
    std::vector<std::string> all;
    for (int i = 0; i < list->RowCount(); ++i) all.push_back(CodeOfRow(*list, i));
    return all;
  };
  std::vector<std::string> shown = codes();
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "ascending by code";
  DoubleClickTitle(*list, code);
  shown = codes();
  EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << "a second double click reverses the order";
  EXPECT_EQ(list->RowCount(), rows);

  EXPECT_EQ(list->SortDirection(), 0) << "the second double click reversed the direction";

  // 成交量: ranked by the service. A new title keeps the reversed direction, so
  // the smallest volume comes first; a second double click puts the largest
  // first. The reversed code order is neither, so only the answers pass.
  const auto volumesSorted = [&](bool largestFirst) {
    std::vector<double> v;
    for (int i = 0; i < list->RowCount(); ++i) v.push_back(VolumeOfRow(*list, i));
    return largestFirst ? std::is_sorted(v.rbegin(), v.rend()) : std::is_sorted(v.begin(), v.end());
  };
  ASSERT_FALSE(volumesSorted(false)) << "the fixture's reversed code order must not already rank by volume";
  ASSERT_FALSE(volumesSorted(true)) << "the fixture's reversed code order must not already rank by volume";
  DoubleClickTitle(*list, volume);
  EXPECT_EQ(list->m_Attr.sortColumn, static_cast<uint32_t>(kColVolume));
  EXPECT_EQ(list->SortDirection(), 0) << "a new sort column keeps the direction";
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(100);
    return volumesSorted(false);
  })) << "the ranking answer orders the rows, smallest volume first";
  EXPECT_EQ(list->RowCount(), rows) << "no row lost by the ranking";
  DoubleClickTitle(*list, volume);
  EXPECT_EQ(list->SortDirection(), 1);
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(100);
    return volumesSorted(true);
  })) << "the second ranking answer puts the largest volume first";
  EXPECT_EQ(list->RowCount(), rows);
  Shoot("walk_list_sorted.png");
}

// The right button on a row: the menu's K线图 turns the pane to the K-line of
// that row, 新闻资讯 to the news; 编辑栏目 edits the columns, which the list
// shows at once and again after a restart.
TEST_F(TraderWalkListTest, ContextMenuSwitchesThePaneAndEditsTheColumns) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 3; }));
  const RECT third = list->Model().CellRect(0, 3);
  auto& menus = env_.driver.Menus();

  // 变换画面 > K线图 on the third row.
  const STKPTR third3 = RowInstrument(list->RowEntries()[2]);
  menus.ChooseText("K线图(&K)");
  GridMouse(*list, WM_RBUTTONDOWN, third.left + 4, (third.top + third.bottom) / 2);
  ASSERT_FALSE(menus.Shown().empty()) << "the right button opens the list's menu";
  auto* kline = dynamic_cast<TTechForm*>(page.ActiveView());
  ASSERT_NE(kline, nullptr) << "K线图 turns the pane to the K-line";
  EXPECT_EQ(kline->m_Attr.instrument.Value(), third3.Value()) << "of the row pressed";
  FocusActive(page);
  Press(VK_ESCAPE);
  list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr) << "Esc back to the list";

  menus.ChooseText("新闻资讯      F9");
  GridMouse(*list, WM_RBUTTONDOWN, third.left + 4, (third.top + third.bottom) / 2);
  ASSERT_NE(dynamic_cast<info::TMsgForm*>(page.ActiveView()), nullptr) << "新闻资讯 turns the pane to the news";
  FocusActive(page);
  Press(VK_ESCAPE);
  list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);

  // 编辑栏目: the last chosen column taken out.
  const uint32_t columnsBefore = list->m_Attr.columnCount;
  const uint32_t dropped = list->m_Attr.columns[columnsBefore - 1];
  menus.ChooseText("编辑栏目(&E)");
  env_.driver.Dialogs().AnswerDialog("TAdjTitle", IDOK, [](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<TAdjTitle*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    dialog->Chosen->setCurrentRow(dialog->Chosen->count() - 1);
    dialog->DeleteClick();
  });
  GridMouse(*list, WM_RBUTTONDOWN, third.left + 4, (third.top + third.bottom) / 2);
  ASSERT_EQ(list->m_Attr.columnCount, columnsBefore - 1) << "the list shows the edited columns";
  EXPECT_EQ(ColumnOf(*list, static_cast<int>(dropped)), -1);

  // Closed and started again: the edited columns are kept.
  env_.driver.Dialogs().AnswerBox(IDNO);
  ASSERT_TRUE(frame_->CloseFrame());
  frame_.reset();
  env_.driver.ProcessPending();
  CurrentLogin() = LoginState{};
  TMultiViewMain* restarted = Start();
  ASSERT_NE(restarted, nullptr);
  TMultiViewMain& again = *restarted;
  list = dynamic_cast<TReport*>(again.ActiveView());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_Attr.columnCount, columnsBefore - 1) << "the edited columns after a restart";
  EXPECT_EQ(ColumnOf(*list, static_cast<int>(dropped)), -1);
}

// 加入预警 on a row: an upper price limit every price is above; the next
// live quote of that contract fires it and the fired-alarm window lists it.
TEST_F(TraderWalkListTest, AnAlarmSetFromTheListFires) {
  alarms_ = true;
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 3; }));
  ASSERT_NE(quotes::AlarmEngine, nullptr);
  const RECT second = list->Model().CellRect(0, 2);
  const STKPTR contract = RowInstrument(list->RowEntries()[1]);
  env_.driver.Menus().ChooseText("加入预警(&A)");
  env_.driver.Dialogs().AnswerDialog("TModifyAlert", IDOK, [](const platform::ModalDialogCall& call) {
    auto* editor = dynamic_cast<quotes::TModifyAlert*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(editor, nullptr);
    editor->Check[quotes::kLimitUpper]->setChecked(true);
    editor->CheckClick(quotes::kLimitUpper);
    editor->Edit[quotes::kLimitUpper]->setText("1");
    editor->OkClick();
  });
  GridMouse(*list, WM_RBUTTONDOWN, second.left + 4, (second.top + second.bottom) / 2);
  ASSERT_EQ(quotes::AlarmEngine->Count(), 1) << "the alarm is set";
  EXPECT_EQ(quotes::AlarmEngine->Item(0).instrument.Value(), contract.Value()) << "on the row pressed";
  ASSERT_NE(frame_->Menu(), nullptr);
  EXPECT_TRUE(frame_->Menu()->Checked("O1")) << "alarms are on";
  // The service trades on only when its clock moves: the quotes that filled
  // the list may all have arrived before the alarm was set.
  ASSERT_TRUE(Pump([&] {
    server_->clock().advance(15'000);
    env_.driver.RunFor(500);
    return quotes::AlarmEngine->Item(0).fired != 0;
  })) << "a live quote fires it";
  ASSERT_TRUE(Pump([] { return quotes::FiredAlarmWindow != nullptr && quotes::FiredAlarmWindow->isVisible(); }))
      << "the fired-alarm window opens";
  EXPECT_EQ(quotes::AlarmEngine->Item(0).fired, quotes::kAlarmPriceAbove);
  EXPECT_EQ(quotes::FiredAlarmWindow->Grid->Cell(3, 1), QString::fromUtf8("超过价格上限"));
}

}  // namespace
