// The K-line chart's commands in the running program against the test quote
// service: the context menu (written as kline_context_menu.png), 视图组合
// 3 -> 1 -> 3 with the drawn lines of removed panes, 属性 (kline_properties.png),
// 区间统计 (kline_zone_stat.png), the Delete cascade, the N-minute prompt with
// 数据刷新's file choice and debounce, 指标参数's range check, and the chooser's
// overlay and arbitrage options.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "../formula/IndexStoreTestSupport.h"
#include "OnlineFrameTest.h"
#include "app/bars/FrameChrome.h"
#include "app/bars/ToolBar.h"
#include "app/menus/MainMenu.h"
#include "app/options/TQuoteOptionDlg.h"
#include "app/wizard/TSmartKB.h"
#include "charts/ChartInstrument.h"
#include "charts/SidePanelPart.h"
#include "charts/TRendForm.h"
#include "core/FindBarByTime.h"
#include "formula/IndexParamValues.h"
#include "formula/VxIndexManager.h"
#include "formulaui/TIndexParamDlg.h"
#include "formulaui/TInputTextDlg.h"
#include "kline/KLinePaneState.h"
#include "kline/KLineSettings.h"
#include "kline/LineRecords.h"
#include "kline/TTechForm.h"
#include "kline/TZoneStatDlg.h"
#include "market/IInfoRequests.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TMarketData.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileFaultHook.h"
#include "platform/qt/QtMenuHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"
#include "quotes/InstrumentChooser.h"
#include "quotes/QuoteViewHost.h"

namespace {

namespace fs = std::filesystem;
const fs::path kBuildFolder = fs::current_path();

void DefineChartIndicators() {
  CVxIndexManager& m = IndexManager();
  m.Clear();
  CVxIndexGroup* g = index_test::AddGroup(m, platform::GBK("常用指标").c_str());
  g->AddIndex(index_test::Def("K", "K:C,KSTICK;", kIndexPaneMain));
  g->AddIndex(index_test::Def("MA", "MA_N_:MA(C,N);", kIndexPaneOverlay, {index_test::Param("N", 1, 100, 5)}));
  g->AddIndex(index_test::Def("VOL", "V:VOL,VOLSTICK;", kIndexPaneSub));
  g->AddIndex(index_test::Def(
      "MACD", "DIF:EMA(C,S)-EMA(C,L);DEA:EMA(DIF,M);MACD:(DIF-DEA)*2,COLORSTICK;", kIndexPaneSub,
      {index_test::Param("S", 2, 200, 12), index_test::Param("L", 2, 200, 26), index_test::Param("M", 2, 200, 9)}));
  CVxIndexGroup* h = index_test::AddGroup(m, platform::GBK("摆动指标").c_str());
  h->AddIndex(index_test::Def("KDJ", "RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100;K:SMA(RSV,3,1);", kIndexPaneSub,
                              {index_test::Param("N", 1, 100, 9)}));
}

// Records the history requests on their way to the service while it lives.
struct HistoryRequests : IInfoRequests {
  HistoryRequests() : next(InfoClient()) { SetInfoClient(this); }
  ~HistoryRequests() override { SetInfoClient(next); }
  void RequestTicks(int a, int b, std::uint32_t t) override { next->RequestTicks(a, b, t); }
  void RequestRecentTicks(int a, int b, int c, std::uint32_t t) override { next->RequestRecentTicks(a, b, c, t); }
  void RequestTickDetail(int a, int b, std::uint32_t t) override { next->RequestTickDetail(a, b, t); }
  void RequestTrendDay(int a, int b, std::uint32_t d, std::uint32_t t) override { next->RequestTrendDay(a, b, d, t); }
  void RequestBars(int market, int index, int period, int n, int flag, std::uint32_t tag) override {
    if (flag != 0) more.push_back(index);
    next->RequestBars(market, index, period, n, flag, tag);
  }
  bool DownloadNameTable(int market) override { return next->DownloadNameTable(market); }
  bool DownloadFinance(int market) override { return next->DownloadFinance(market); }
  IInfoRequests* next = nullptr;
  std::vector<int> more;
};

class KLineCommandsTest : public apptest::OnlineFrameTest {
 protected:
  KLineCommandsTest() { indexStores_ = DefineChartIndicators; }
  ~KLineCommandsTest() override { IndexManager().Clear(); }

  TTechForm* OpenChart() { return OpenKLineFromList(20, &page_); }

  std::vector<std::string> Texts(const std::vector<platform::MenuItemView>& items) {
    return platform::ScriptedMenus::Texts(items);
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
  static const platform::MenuItemView* Child(const std::vector<platform::MenuItemView>& items, const char* utf8) {
    for (const auto& v : items)
      if (platform::QStringFromGbk(v.text) == QString::fromUtf8(utf8)) return &v;
    return nullptr;
  }
  TMultiViewMain* page_ = nullptr;
  int DarkPixels(const QImage& image, QRect r) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= r.bottom() && y < image.height(); ++y)
      for (int x = std::max(0, r.left()); x <= r.right() && x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 96;
    return n;
  }
};

TEST_F(KLineCommandsTest, MenusPropertiesStatisticsAndKeysOnALiveChart) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr) << "a K-line chart with the service's bars";
  KLineModel& m = chart->Model();
  const char* const subs[] = {"VOL", "KDJ"};
  chart->SetSubPanes(3, subs);

  // ---- the context menu and its picture
  chart->PopupMenuAt(120, 160);
  ASSERT_FALSE(env_.driver.Menus().Shown().empty());
  const platform::PopupMenuCall menu = env_.driver.Menus().Shown().back();
  const auto top = Texts(menu.items);
  for (const char* item : {"技术分析(&R)>", "分析周期(&C)>", "视图组合(&N)>", "除权状态(&W)>", "主图坐标(&C)>",
                           "坐标反转(&E)>", "属性(&O)"})
    EXPECT_TRUE(Has(top, item)) << item;
  EXPECT_FALSE(Has(top, "叠加坐标(&D)>")) << "only with overlays";
  const platform::MenuItemView* analysis = Child(menu.items, "技术分析(&R)");
  ASSERT_NE(analysis, nullptr);
  const auto inAnalysis = Texts(analysis->children);
  EXPECT_TRUE(Has(inAnalysis, "指标参数(&P)"));
  EXPECT_TRUE(Has(inAnalysis, "常用指标>")) << "one submenu per indicator group, behind the separator";
  EXPECT_TRUE(Has(inAnalysis, "摆动指标>"));
  EXPECT_FALSE(Has(inAnalysis, "删除指标(&D)")) << "nothing selected";
  const platform::MenuItemView* group = Child(analysis->children, "摆动指标");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->children.size(), 1u);
  EXPECT_EQ(platform::QStringFromGbk(group->children[0].text).left(16), QString("KDJ").leftJustified(16));
  const platform::MenuItemView* periods = Child(menu.items, "分析周期(&C)");
  ASSERT_NE(periods, nullptr);
  for (const auto& p : periods->children)
    EXPECT_EQ((p.flags & MF_CHECKED) != 0, platform::QStringFromGbk(p.text).startsWith(QString::fromUtf8("日线")))
        << "the day period is checked";
  {
    frame_->PaintFrame();
    QImage shot = frame_->grab().toImage();
    QMenu popup;
    platform::FillQMenu(popup, menu.items);
    popup.adjustSize();
    const QImage picture = popup.grab().toImage();
    const QPoint at = chart->mapTo(frame_.get(), QPoint(120, 160));
    QPainter(&shot).drawImage(at, picture);
    ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "kline_context_menu.png").string()), "PNG"));
    EXPECT_GT(DarkPixels(shot, QRect(at, picture.size())), 400) << "the menu's texts over the chart";
    EXPECT_GE(popup.actions().size(), 15);
  }
  // Choosing a group's item puts the indicator into the active sub pane.
  m.ActivePane = 1;
  env_.driver.Menus().ChooseText(platform::QStringFromGbk(group->children[0].text).toStdString());
  chart->PopupMenuAt(120, 160);
  EXPECT_STREQ(m.PaneNames[1], "KDJ");
  m.ActivePane = 2;
  const char* const back[] = {"VOL", "KDJ"};
  chart->SetSubPanes(3, back);

  // ---- 视图组合 3 -> 1 -> 3: the lines of the removed panes go, the defaults come
  {
    std::vector<std::unique_ptr<TLine>> lines;
    for (int pane : {0, 2}) {
      auto line = CreateLineByType(kLineSegment);
      ASSERT_NE(line, nullptr);
      line->context.pane = pane;
      for (int i = 0; i < line->anchorCount; ++i) {
        line->anchors[i].time = m.Axis.Data()[10 + i];
        line->anchors[i].price = 1000.0f + i;
      }
      lines.push_back(std::move(line));
    }
    ASSERT_TRUE(SaveDrawnLines(LineFilePath(), chart->LineChartKey(), lines));
    chart->ReloadLines();
    ASSERT_EQ(chart->Lines().size(), 2u);
  }
  env_.driver.Menus().ChooseText("一图组合(&1)");
  chart->PopupMenuAt(120, 160);
  EXPECT_EQ(m.PaneCount, 1);
  ASSERT_EQ(chart->Lines().size(), 1u) << "the object of pane 2 went";
  std::vector<LKEEPER> records;
  ASSERT_EQ(ReadLineRecords(LineFilePath(), &records), LineFileRead::kRead);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0].pane, "K");
  {  // A save that cannot read the file writes nothing and tells the trader once.
    auto& boxes = env_.driver.Dialogs();
    const std::size_t before = boxes.Boxes().size();
    for (int i = 0; i < 2; ++i) {
      platform::ScopedFileFault fault(platform::FileFaultOp::kRead, 1);
      EXPECT_FALSE(chart->SaveLines());
    }
    ASSERT_EQ(boxes.Boxes().size(), before + 1);
    EXPECT_EQ(boxes.Boxes().back().text, "写文件失败，画线无法保存。  ");
    EXPECT_TRUE(chart->SaveLines());
    ASSERT_EQ(ReadLineRecords(LineFilePath(), &records), LineFileRead::kRead);
    EXPECT_EQ(records.size(), 1u);
  }
  env_.driver.Menus().ChooseText("三图组合(&3)");
  chart->PopupMenuAt(120, 160);
  ASSERT_EQ(m.PaneCount, 3);
  EXPECT_STREQ(m.PaneNames[1], "VOL");
  EXPECT_STREQ(m.PaneNames[2], "MACD");
  EXPECT_EQ(m.ActivePane, 2);
  EXPECT_NEAR(m.PaneRatios[0], 0.6, 1e-9);
  EXPECT_NEAR(m.PaneRatios[1], 0.16, 1e-9);
  EXPECT_NEAR(m.PaneRatios[2], 0.24, 1e-9);

  // ---- Another indicator in a sub pane: the pane's lines stay filed under the old one
  {
    auto line = CreateLineByType(kLineHorizontal);
    ASSERT_NE(line, nullptr);
    line->context.pane = 1;
    line->anchors[0].time = m.Axis.Data()[12];
    line->anchors[0].price = 50.0f;
    std::vector<std::unique_ptr<TLine>> lines;
    lines.push_back(std::move(line));
    ASSERT_TRUE(SaveDrawnLines(LineFilePath(), chart->LineChartKey(), lines));
    chart->ReloadLines();
    ASSERT_EQ(chart->Lines().size(), 1u);
    m.ActivePane = 1;
    chart->SelectIndicator("KDJ", true);
    ASSERT_STREQ(m.PaneNames[1], "KDJ");
    EXPECT_TRUE(chart->Lines().empty()) << "the VOL pane's line is not KDJ's";
    ASSERT_TRUE(chart->SaveLines());
    ASSERT_EQ(ReadLineRecords(LineFilePath(), &records), LineFileRead::kRead);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].pane, "VOL") << "filed under the indicator it was drawn on";
    chart->SelectIndicator("VOL", true);
    ASSERT_EQ(chart->Lines().size(), 1u) << "back with its indicator";
    EXPECT_EQ(chart->Lines()[0]->context.pane, 1);
    m.ActivePane = 2;
  }

  // ---- 属性: the page alone, then 不显示坐标 lays the chart out without the axis
  const std::string ui = env_.user("defui.ini");
  bool checked = false;
  env_.driver.Dialogs().AnswerDialog("TQuoteOptionDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* d = static_cast<app::TQuoteOptionDlg*>(static_cast<platform::TForm*>(call.dialog));
    checked = true;
    EXPECT_TRUE(d->XPListBox1->isHidden());
    EXPECT_TRUE(d->GroupBox2->isHidden());
    EXPECT_TRUE(d->XPEdit1->isHidden());
    EXPECT_TRUE(d->XPComboBox3->isHidden());
    EXPECT_EQ(d->Panel1->x(), 8);
    EXPECT_EQ(d->width(), 8 + d->Panel1->width() + 10);
    EXPECT_EQ(d->XPButton1->x(), 8 + 286);
    EXPECT_TRUE(d->XPCheckBox14->isChecked()) << "order lines shown";
    EXPECT_GT(d->XPCheckListBox1->count(), 30) << "the quote-board items";
    d->show();
    const QImage shot = d->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "kline_properties.png").string()), "PNG"));
    EXPECT_EQ(shot.width(), d->width());
    const QRect group = d->GroupBox1->geometry().translated(d->Panel1->pos());
    EXPECT_GT(DarkPixels(shot, QRect(group.left(), group.top(), group.width(), 80)), 100) << "the K-line group's boxes";
    EXPECT_LT(DarkPixels(shot, QRect(8, group.top() + 20, 200, 150)), 20) << "the trend group is hidden";
    d->XPCheckBox6->setChecked(true);
    d->XPCheckBox1->setChecked(true);
  });
  const int plotBefore = m.PlotWidth();
  chart->NPropertyClick();
  EXPECT_TRUE(checked);
  EXPECT_NE(chart->m_Attr.Property & kPropertyNoValueAxis, 0u);
  EXPECT_GT(m.PlotWidth(), plotBefore) << "the axis' width went to the plot";
  EXPECT_EQ(mkt::ProfileInt(ui, "UI", "TodayMinOnly", 0), 1);
  // OK with nothing changed changes nothing.
  env_.driver.Dialogs().AnswerDialog("TQuoteOptionDlg", IDOK);
  const int renders = chart->Renders();
  chart->NPropertyClick();
  EXPECT_EQ(chart->Renders(), renders);

  // ---- 区间统计 of the shown bars with its arrows, then the marks go
  bool shown = false;
  env_.driver.Dialogs().AnswerDialog("TZoneStatDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* d = static_cast<TZoneStatDlg*>(static_cast<platform::TForm*>(call.dialog));
    shown = true;
    const ZoneStatResult first = d->Result();
    ASSERT_GE(first.first, 0);
    EXPECT_EQ(first.last, static_cast<int>(m.BarCount) - 1);
    EXPECT_EQ(d->Label14->text(), QString::fromUtf8("共%1个").arg(first.last - first.first + 1));
    for (int k = 0; k < 9; ++k) EXPECT_FALSE(d->XPPriceEdit[k]->text().isEmpty()) << k;
    env_.driver.ProcessPending();
    EXPECT_TRUE(chart->HasMarkedInterval()) << "the chart marks the range";
    d->XPUpDown1ChangingEx(1);
    EXPECT_EQ(d->Result().first, first.first + 1);
    d->XPUpDown2ChangingEx(1);
    EXPECT_EQ(d->Result().last, first.last) << "not past the newest bar";
    d->show();
    const QImage shot = d->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "kline_zone_stat.png").string()), "PNG"));
    EXPECT_EQ(shot.size(), QSize(308, 308));
    EXPECT_GT(DarkPixels(shot, d->XPPriceEdit[0]->geometry()), 10) << "the first price";
    EXPECT_GT(DarkPixels(shot, d->XPEdit1->geometry()), 10) << "the start time";
  });
  chart->NZoneStatClick();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(chart->HasMarkedInterval());

  // ---- Delete: MA over K goes and clears MaOnK; K stays; a sub pane asks first
  ASSERT_NE(m.PaneIndex[0]->next, nullptr);
  ASSERT_STREQ(m.PaneIndex[0]->next->name, "MA");
  SetFocus(chart->Handle());
  m.PaneIndex[0]->next->selected = 1;
  env_.driver.Key(VK_DELETE, chart->Handle());
  env_.driver.ProcessPending();
  EXPECT_EQ(m.PaneIndex[0]->next, nullptr);
  EXPECT_FALSE(KLineSettingsRef().maOnK);
  EXPECT_EQ(mkt::ProfileInt(KLineSettingsFile(), "PARAMETER", "MaOnK", 1), 0);
  m.PaneIndex[0]->selected = 1;
  env_.driver.Key(VK_DELETE, chart->Handle());
  env_.driver.ProcessPending();
  EXPECT_STREQ(m.PaneIndex[0]->name, "K");
  m.PaneIndex[0]->selected = 0;
  m.PaneIndex[1]->selected = 1;
  env_.driver.Dialogs().AnswerBox(IDNO);
  env_.driver.Key(VK_DELETE, chart->Handle());
  env_.driver.ProcessPending();
  EXPECT_EQ(m.PaneCount, 3);
  env_.driver.Dialogs().AnswerBox(IDYES);
  env_.driver.Key(VK_DELETE, chart->Handle());
  env_.driver.ProcessPending();
  ASSERT_EQ(m.PaneCount, 2);
  EXPECT_STREQ(m.PaneNames[1], "MACD");
  EXPECT_EQ(m.PaneRects[0].top, m.ChartRect.top + 18);
  EXPECT_EQ(m.PaneRects[0].bottom, m.PaneRects[1].top) << "the main pane took the height";
  EXPECT_EQ(env_.driver.Dialogs().Boxes().back().text, "删除副图？  ");

  // ---- 指标参数: out of range is dropped, in range kept; all periods saved even unchanged
  m.PaneIndex[1]->selected = 1;
  env_.driver.Dialogs().AnswerDialog("TIndexParamDlg", IDOK, [](const platform::ModalDialogCall& call) {
    auto* d = static_cast<formulaui::TIndexParamDlg*>(static_cast<platform::TForm*>(call.dialog));
    d->Edit[0]->setText("500");
    d->Edit[1]->setText("30");
  });
  chart->N3Click();
  EXPECT_EQ(m.PaneIndex[1]->params[0].current, 12);
  EXPECT_EQ(m.PaneIndex[1]->params[1].current, 30);
  env_.driver.Dialogs().AnswerDialog("TIndexParamDlg", IDOK, [](const platform::ModalDialogCall& call) {
    static_cast<formulaui::TIndexParamDlg*>(static_cast<platform::TForm*>(call.dialog))->CheckBox1->setChecked(true);
  });
  chart->N3Click();
  CVxIndex stored;
  ASSERT_TRUE(IndexManager().CopyIndex("MACD", &stored));
  LoadIndexParamValues(&stored, 0);
  EXPECT_EQ(stored.params[1].current, 30) << "saved for all periods";
  m.PaneIndex[1]->selected = 0;

  // ---- 任意分 N = 120 and 数据刷新: the 60-minute file goes, once within two seconds
  env_.driver.Dialogs().AnswerDialog("TInputTextDlg", IDOK, [](const platform::ModalDialogCall& call) {
    static_cast<formulaui::TInputTextDlg*>(static_cast<platform::TForm*>(call.dialog))->Edit1->setText("0");
  });
  chart->SetPeriod(3);
  EXPECT_EQ(m.View().period, 8) << "N = 0 keeps the period";
  env_.driver.Dialogs().AnswerDialog("TInputTextDlg", IDOK, [](const platform::ModalDialogCall& call) {
    static_cast<formulaui::TInputTextDlg*>(static_cast<platform::TForm*>(call.dialog))->Edit1->setText("120");
  });
  chart->SetPeriod(3);
  ASSERT_EQ(m.View().period, 3);
  EXPECT_EQ(m.View().cycleN, 120);
  EXPECT_EQ(ReadKLineViewState(chart->m_Attr).cycleN, 120) << "the view record carries N to saves and history";
  EXPECT_EQ(mkt::ProfileInt(env_.user("SETTING.INI"), "PARAMETER", "LastAnyMin", 0), 120);
  TMarketData* market = charts::MarketOf(chart->m_Attr.instrument);
  ASSERT_NE(market, nullptr);
  const std::string code(CodeOf(*charts::NameOf(chart->m_Attr.instrument)));
  const std::string hour = market->CachePath("MIN60", code, ".hr1");
  const std::string minute = market->CachePath("min1", code, ".m11");
  auto touch = [](const std::string& path) {
    const fs::path file = platform::ResolvePath(path);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "x";
    return platform::FileExists(path);
  };
  ASSERT_TRUE(touch(hour));
  ASSERT_TRUE(touch(minute));
  chart->RefreshData();
  EXPECT_FALSE(platform::FileExists(hour)) << "N = 120 reads the 60-minute file";
  EXPECT_TRUE(platform::FileExists(minute));
  ASSERT_TRUE(touch(hour));
  env_.driver.RunFor(1500);
  chart->RefreshData();
  EXPECT_TRUE(platform::FileExists(hour)) << "a second refresh within two seconds does nothing";
  env_.driver.RunFor(600);
  chart->RefreshData();
  EXPECT_FALSE(platform::FileExists(hour));
}

TEST_F(KLineCommandsTest, KeysScrollByTheirStepsDeleteALineFirstAndEscapeTheOverlays) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  const char* const subs[] = {"VOL", "MACD"};
  chart->SetSubPanes(3, subs);
  SetFocus(chart->Handle());
  auto press = [&](int vk, int modifier = 0) {
    if (modifier != 0) env_.driver.KeyDown(modifier, chart->Handle());
    env_.driver.Key(vk, chart->Handle());
    if (modifier != 0) env_.driver.KeyUp(modifier, chart->Handle());
    env_.driver.ProcessPending();
  };
  // The widest bars: a page of a few bars over the service's history.
  m.SetZoomLevel(28);
  chart->RenderAndRefresh();
  const int n = static_cast<int>(m.PlotWidth() / chart->Pitch());
  const int count = static_cast<int>(m.Axis.Count());
  ASSERT_GT(count, n + 10);
  const int newest = static_cast<int>(m.FirstVisibleBar());
  press(VK_LEFT, VK_CONTROL);
  EXPECT_EQ(m.ScrollStart, std::max(0, newest - (n <= 6 ? 1 : n - 5))) << "Ctrl scrolls by a page less five";
  const int after = m.ScrollStart;
  press(VK_LEFT, VK_SHIFT);
  EXPECT_EQ(m.ScrollStart, std::max(0, after - (n <= 2 ? 1 : n / 2))) << "Shift by half a page";
  // Right on the newest bar with an older page shown: back to the newest page, the cursor stays.
  m.CursorBar = count - 1;
  press(VK_RIGHT);
  EXPECT_EQ(m.ScrollStart, -1);
  EXPECT_EQ(m.CursorBar, count - 1);
  if (chart->CursorMode()) press(VK_ESCAPE);  // cursor mode off

  // A line under the pointer goes before a selected indicator.
  const std::int32_t first = static_cast<std::int32_t>(m.FirstVisibleBar());
  const POINT handle = chart->CursorPoint(first + 1);  // on bar first + 1 at its close
  {
    std::vector<std::unique_ptr<TLine>> lines;
    auto line = CreateLineByType(kLineSegment);
    line->context.pane = 0;
    line->anchors[0].time = m.Axis.Data()[first + 1];
    line->anchors[1].time = m.Axis.Data()[first + 3];
    const int bar = FindBarByTime(m.Bars, static_cast<int>(m.BarCount), m.Axis.Data()[first + 1]);
    ASSERT_GE(bar, 0);
    line->anchors[0].price = line->anchors[1].price =
        static_cast<float>(m.Bars[bar].close / double(charts::DivisorOf(chart->m_Attr.instrument)));
    lines.push_back(std::move(line));
    ASSERT_TRUE(SaveDrawnLines(LineFilePath(), chart->LineChartKey(), lines));
    chart->ReloadLines();
    chart->RenderAndRefresh();
  }
  ASSERT_EQ(chart->Lines().size(), 1u);
  MouseAt(WM_MOUSEMOVE, chart->Handle(), handle.x, handle.y);
  ASSERT_EQ(chart->Mouse().cursorIndex, 6) << "the pointer is on the line's handle";
  m.PaneIndex[2]->selected = 1;
  press(VK_DELETE);
  EXPECT_TRUE(chart->Lines().empty());
  EXPECT_EQ(m.PaneCount, 3) << "only the line went";
  EXPECT_TRUE(env_.driver.Dialogs().Boxes().empty());
  m.PaneIndex[2]->selected = 0;

  auto& dialogs = env_.driver.Dialogs();
  // Esc with overlaid instruments removes them all, then steps the pane back.
  STKPTR other = chart->m_Attr.instrument;
  other.index = other.index == 0 ? 1 : 0;
  ASSERT_NE(charts::NameOf(other), nullptr);
  other.cls = charts::NameOf(other)->cls;
  ASSERT_TRUE(m.AddOverlay(other, true, true));
  ASSERT_NE(m.Overlays, nullptr);
  EArray<STKMS> watched(8);
  chart->AddWatchedStocks(&watched);
  EXPECT_EQ(watched.GetCount(), 2) << "the instrument and its overlay";
  chart->AddWatchedStocks(&watched);
  EXPECT_EQ(watched.GetCount(), 2) << "no duplicates";
  press(VK_ESCAPE);
  EXPECT_EQ(m.Overlays, nullptr);
  EArray<STKMS> full(64);
  for (int i = 0; i < 256; ++i) full.Add(STKMS{0, static_cast<std::uint16_t>(1000 + i)});
  chart->AddWatchedStocks(&full);
  EXPECT_EQ(full.GetCount(), 256) << "the list holds at most 256";

  // 反转副图 switched on while reversal is off asks; No leaves reversal off and renders nothing.
  KLineSettingsRef().reverseSub = false;
  dialogs.Clear();
  dialogs.AnswerBox(IDNO);
  int renders = chart->Renders();
  chart->N39Click();
  EXPECT_TRUE(KLineSettingsRef().reverseSub);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "坐标反转尚未启用。是否现在启用？  ");
  EXPECT_FALSE(chart->ReversedAxis);
  EXPECT_EQ(chart->Renders(), renders);
  // The zoom setter ignores levels past the tables and the level in force.
  chart->SetZoomLevel(29);
  chart->SetZoomLevel(m.ZoomLevel);
  EXPECT_EQ(chart->Renders(), renders);
  chart->SetZoomLevel(3);
  EXPECT_EQ(m.ZoomLevel, 3);
  EXPECT_EQ(chart->Renders(), renders + 1);

  // 修改公式: fixed indicators are refused; a system one asks first; a password
  // is asked again until it matches, and the editor opens only then.
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& d : dialogs.Dialogs()) out.push_back(d.name);
    return out;
  };
  m.PaneIndex[0]->selected = 1;
  dialogs.Clear();
  chart->F1Click();
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "指标 K 不可修改。  ");
  m.PaneIndex[0]->selected = 0;
  m.PaneIndex[2]->selected = 1;
  CVxIndex* macd = IndexManager().FindIndex("MACD");
  macd->flags |= kIndexSystem | kIndexProtected;
  std::strcpy(macd->password, "abc");
  dialogs.Clear();
  dialogs.AnswerBox(IDNO);
  chart->F1Click();
  EXPECT_TRUE(names().empty()) << "No to the system-indicator question ends it";
  auto typed = [](const char* text) {
    return [text](const platform::ModalDialogCall& call) {
      static_cast<formulaui::TInputTextDlg*>(static_cast<platform::TForm*>(call.dialog))->Edit1->setText(text);
    };
  };
  dialogs.Clear();
  dialogs.AnswerBox(IDYES);
  dialogs.AnswerDialog("TInputTextDlg", IDOK, typed("wrong"));
  dialogs.AnswerDialog("TInputTextDlg", IDCANCEL);
  chart->F1Click();
  EXPECT_EQ(names(), (std::vector<std::string>{"TInputTextDlg", "TInputTextDlg"})) << "Cancel ends it, no editor";
  dialogs.Clear();
  dialogs.AnswerBox(IDYES);
  dialogs.AnswerDialog("TInputTextDlg", IDOK, typed("wrong"));
  dialogs.AnswerDialog("TInputTextDlg", IDOK, typed("ABC"));
  dialogs.AnswerDialog("TIndexEditorDlg", IDCANCEL);
  chart->F1Click();
  EXPECT_EQ(names(), (std::vector<std::string>{"TInputTextDlg", "TInputTextDlg", "TIndexEditorDlg"}));
  EXPECT_EQ(dialogs.Unanswered(), 0);
}

// 商品叠加 and 套利分析 open the chooser in their layouts (written as
// kline_chooser_overlay.png and kline_chooser_spread.png); its options reach
// the chart, and Cancel changes nothing.
TEST_F(KLineCommandsTest, TheChooserOptionsDriveTheOverlayAndTheSpread) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  auto& dialogs = env_.driver.Dialogs();
  STKPTR other = chart->m_Attr.instrument;
  other.index = other.index == 0 ? 1 : 0;
  const STKNAME* otherName = charts::NameOf(other);
  ASSERT_NE(otherName, nullptr);
  const QString otherCode = platform::QStringFromGbk(CodeOf(*otherName));
  // Picks the other instrument in the list and runs `options` on the dialog.
  auto choose = [&](const std::function<void(quotes::TSelStockDlg&)>& options) {
    return [&, options](const platform::ModalDialogCall& call) {
      auto* d = static_cast<quotes::TSelStockDlg*>(static_cast<platform::TForm*>(call.dialog));
      d->FillList(other.market, otherName->cls);
      for (int row = 0; row < d->StockList->count(); ++row)
        if (d->StockList->item(row)->text().startsWith(otherCode)) d->StockList->setCurrentRow(row);
      options(*d);
    };
  };
  // The picture of the dialog with the texts of its shown option rows.
  auto picture = [&](quotes::TSelStockDlg& d, const char* file, std::initializer_list<QWidget*> rows) {
    d.show();
    const QImage shot = d.grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    EXPECT_EQ(shot.size(), d.size());
    EXPECT_GT(DarkPixels(shot, d.StockList->geometry()), 100) << "the instruments";
    EXPECT_GT(DarkPixels(shot, d.Label1->geometry()), 30) << "the hint";
    for (QWidget* row : rows) EXPECT_GT(DarkPixels(shot, row->geometry()), 150) << "the options' captions";
    // The checked option carries the dot: more dark pixels in its mark than in its neighbour's.
    const auto mark = [&](QWidget* b) { return QRect(b->mapTo(&d, QPoint(0, 0)), QSize(16, b->height())); };
    const QRect checked = mark(d.Layout() == 1 ? d.RadioButton2 : d.RadioButton7);
    const QRect unchecked = mark(d.Layout() == 1 ? d.RadioButton1 : d.RadioButton8);
    EXPECT_GT(DarkPixels(shot, checked), DarkPixels(shot, unchecked)) << file;
    d.hide();
  };
  // The overlaid instrument's bars come from the service after the choice.
  auto overlayBars = [&] {
    return Pump([&] {
      env_.driver.RunFor(250);
      const KLineBar* b = nullptr;
      std::uint32_t count = 0;
      if (m.Overlays) m.Overlays->GetBars(&b, &count);
      return count > 10;
    });
  };
  // Cancel: no overlay, no render.
  int renders = chart->Renders();
  dialogs.AnswerDialog("TSelStockDlg", IDCANCEL, choose([](quotes::TSelStockDlg& d) { d.RadioButton1->click(); }));
  chart->N29Click();
  EXPECT_EQ(m.Overlays, nullptr);
  EXPECT_EQ(chart->Renders(), renders);

  // Relative (the default): the overlay keeps its own range, the main pane's stays.
  dialogs.AnswerDialog("TSelStockDlg", IDOK, choose([&](quotes::TSelStockDlg& d) {
                         EXPECT_EQ(d.Layout(), 1);
                         picture(d, "kline_chooser_overlay.png", {d.Panel3});
                       }));
  chart->N29Click();
  ASSERT_NE(m.Overlays, nullptr);
  ASSERT_TRUE(overlayBars());
  chart->RenderAndRefresh();
  EXPECT_EQ(m.Overlays->Stock.index, other.index);
  EXPECT_EQ(m.Overlays->Mode, kOverlayRelative);
  // Each on its own scale: the main pane's range leaves out the overlay's prices.
  EXPECT_TRUE(m.Overlays->RangeLow > chart->PaneRanges[0][1] || m.Overlays->RangeHigh < chart->PaneRanges[0][0])
      << chart->PaneRanges[0][0] << ".." << chart->PaneRanges[0][1] << " against " << m.Overlays->RangeLow << ".."
      << m.Overlays->RangeHigh;

  // Absolute: the overlay is drawn on the main pane's scale, which takes in both.
  m.ClearOverlays();
  dialogs.AnswerDialog("TSelStockDlg", IDOK, choose([](quotes::TSelStockDlg& d) { d.RadioButton1->click(); }));
  chart->N29Click();
  ASSERT_NE(m.Overlays, nullptr);
  ASSERT_TRUE(overlayBars());
  chart->RenderAndRefresh();
  EXPECT_EQ(m.Overlays->Mode, kOverlayAbsolute);
  EXPECT_LE(chart->PaneRanges[0][0], m.Overlays->RangeLow);
  EXPECT_GE(chart->PaneRanges[0][1], m.Overlays->RangeHigh);
  const double lastClose = m.Bars[m.BarCount - 1].close / double(charts::DivisorOf(chart->m_Attr.instrument));
  EXPECT_LE(chart->PaneRanges[0][0], lastClose) << "and the main bars' prices";
  EXPECT_GE(chart->PaneRanges[0][1], lastClose);
  m.ClearOverlays();

  // A code typed into the chooser goes through the keyboard wizard and is the choice.
  QString offered;
  dialogs.AnswerDialog("TSelStockDlg", IDOK, [&](const platform::ModalDialogCall&) {
    dialogs.AnswerDialog("TSmartKB", IDOK, [&](const platform::ModalDialogCall& call) {
      auto* kb = dynamic_cast<app::TSmartKB*>(static_cast<platform::TForm*>(call.dialog));
      ASSERT_NE(kb, nullptr);
      kb->Edit1->setText(otherCode);
      if (kb->RowCount() > 0) offered = QString::fromStdString(kb->KeyText(0));
      kb->Edit1KeyDown(Qt::Key_Return);
    });
    env_.driver.Char(otherCode.at(0).toLatin1());
    env_.driver.ProcessPending();
  });
  chart->N29Click();
  EXPECT_EQ(offered, otherCode);
  ASSERT_NE(m.Overlays, nullptr) << "the wizard's instrument, not the list's first row";
  EXPECT_EQ(m.Overlays->Stock.index, other.index);
  EXPECT_EQ(m.Overlays->Mode, kOverlayRelative);
  m.ClearOverlays();

  // 套利分析: the ratio of the highs.
  dialogs.AnswerDialog("TSelStockDlg", IDOK, choose([&](quotes::TSelStockDlg& d) {
                         EXPECT_EQ(d.Layout(), 2);
                         picture(d, "kline_chooser_spread.png", {d.Panel2, d.Panel1});
                         d.RadioButton9->click();
                         d.RadioButton4->click();
                       }));
  chart->N20Click();
  ASSERT_TRUE(m.ShowsArbitrage());
  ASSERT_TRUE(overlayBars());
  EXPECT_EQ(m.Overlays->DataItem, 1);
  EXPECT_EQ(m.Overlays->Mode, kSpreadRatio);
  const CVxIndex* spread = m.PaneIndex[0].get();
  ASSERT_NE(spread->variables, nullptr);
  EXPECT_EQ(spread->variables->next, nullptr) << "one line";
  const KLineBar* bars = nullptr;
  std::uint32_t n = 0;
  m.Overlays->GetBars(&bars, &n);
  ASSERT_GT(n, 10u);
  ASSERT_EQ(spread->barsComputed, n);
  const double d1 = charts::DivisorOf(chart->m_Attr.instrument), d2 = charts::DivisorOf(other);
  int compared = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const int p = FindBarByTime(m.Bars, static_cast<int>(m.BarCount), bars[i].time);
    if (p < 0 || bars[i].high == 0) continue;
    EXPECT_NEAR(spread->variables->GetValue(i), (m.Bars[p].high / d1) / (bars[i].high / d2), 1e-4) << i;
    ++compared;
  }
  EXPECT_GT(compared, 10);

  // Cancel in the arbitrage layout leaves the pair as it is.
  renders = chart->Renders();
  dialogs.AnswerDialog("TSelStockDlg", IDCANCEL, choose([](quotes::TSelStockDlg& d) { d.RadioButton3->click(); }));
  chart->N20Click();
  EXPECT_EQ(m.Overlays->Mode, kSpreadRatio);
  EXPECT_EQ(chart->Renders(), renders);
  EXPECT_EQ(dialogs.Unanswered(), 0);
}

// PgUp/PgDn in a chart the keyboard wizard opened (no browse list): the
// market's neighbours with wrap, or the view's block's when it holds the
// instrument.
TEST_F(KLineCommandsTest, PageKeysWithoutABrowseListStepThroughTheBlockOrTheMarket) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  TMultiViewChild* list = page.Views()[0];
  ASSERT_TRUE(Pump([&] { return !list->Rows().empty(); }));
  const STKPTR first = list->Rows()[0];
  TMarketData* market = charts::MarketOf(first);
  ASSERT_NE(market, nullptr);
  const int n = market->Count();
  ASSERT_GE(n, 3);
  const std::string code(CodeOf(*charts::NameOf(first)));
  ASSERT_NE(frame_->Menu(), nullptr);
  frame_->Menu()->SetChecked("MenuItem94", false);  // 走势图优先 off
  SetActiveWindow(frame_->Handle());
  SetFocus(list->Grid());
  env_.driver.Dialogs().AnswerDialog("TSmartKB", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* kb = static_cast<app::TSmartKB*>(static_cast<platform::TForm*>(call.dialog));
    kb->Edit1->setText(QString::fromStdString(code));
    kb->Edit1KeyDown(Qt::Key_Return);
  });
  env_.driver.Char(static_cast<unsigned char>(code[0]));
  env_.driver.ProcessPending();
  auto* chart = dynamic_cast<TTechForm*>(page.ActiveView());
  ASSERT_NE(chart, nullptr) << "the wizard opens the K-line";
  ASSERT_EQ(chart->m_Attr.instrument.index, first.index);
  ASSERT_EQ(chart->m_HandOver.items, nullptr) << "no browse list";
  auto press = [&](int vk) {
    SetFocus(chart->Handle());
    env_.driver.Key(vk, chart->Handle());
    env_.driver.ProcessPending();
    return static_cast<int>(chart->m_Attr.instrument.index);
  };
  const int at = first.index;
  EXPECT_EQ(press(VK_NEXT), (at + 1) % n);
  EXPECT_EQ(chart->Model().View().instrument, chart->m_Attr.instrument.Value()) << "reloaded on release";
  EXPECT_EQ(press(VK_PRIOR), at);
  for (int i = at; i > 0; --i) press(VK_PRIOR);
  EXPECT_EQ(press(VK_PRIOR), n - 1) << "wraps at the market's start";
  EXPECT_EQ(press(VK_NEXT), 0) << "and at its end";

  // A user block as the view's block: its order wins.
  TBlockGroup* blocks = QuoteHost().Blocks();
  ASSERT_NE(blocks, nullptr);
  BlockRecord* own = blocks->AllocBlock();
  ASSERT_NE(own, nullptr);
  for (int index : {0, n - 1}) {
    own->members[own->memberCount] = BlockMember{first.market,
                                                 charts::NameOf(STKPTR(first.market, 0, index))->cls,
                                                 static_cast<std::uint16_t>(index),
                                                 own->memberCount,
                                                 {}};
    ++own->memberCount;
  }
  chart->m_Attr.currentBlock = own->id;
  EXPECT_EQ(press(VK_NEXT), n - 1) << "the block's next member";
  EXPECT_EQ(press(VK_NEXT), 0) << "the block wraps";
  own->inUse = 0;
}

// The tool bar keeps the active view's button down: the chart's period
// (following 分析周期), then 报价 for the quote list.
TEST_F(KLineCommandsTest, TheToolBarKeepsTheActiveViewsButtonDown) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  app::FrameChrome* chrome = frame_->Chrome();
  ASSERT_NE(chrome, nullptr);
  const int day = app::PeriodToolButton(8);
  ASSERT_GE(day, 0);
  EXPECT_EQ(chrome->ToolState().viewDown, day);
  chrome->PressViewTool(-1);
  chart->UpdateFrameTools();
  EXPECT_EQ(chrome->ToolState().viewDown, day) << "pressed again when the chart updates the tools";
  chart->SetPeriod(1);
  EXPECT_EQ(chrome->ToolState().viewDown, app::PeriodToolButton(1));
  EXPECT_NE(app::PeriodToolButton(1), day);
  // Esc goes back to the list: 报价 down, no period.
  SetFocus(chart->Handle());
  env_.driver.Key(VK_ESCAPE, chart->Handle());
  env_.driver.ProcessPending();
  ASSERT_EQ(page_->ActiveView()->m_Attr.kind, VIEW_REPORT);
  EXPECT_EQ(chrome->ToolState().viewDown, app::ToolButtonNamed("CycleReport"));
}

// Down (zoom out) asks the service for older bars only when the wider page
// holds more than the loaded bars; Up never does.
TEST_F(KLineCommandsTest, ZoomingOutPastTheLoadedBarsAsksForHistory) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  HistoryRequests requests;
  ASSERT_NE(requests.next, nullptr);
  SetFocus(chart->Handle());
  auto press = [&](int vk) {
    env_.driver.Key(vk, chart->Handle());
    env_.driver.ProcessPending();
  };
  const int count = static_cast<int>(m.Axis.Count());
  m.SetZoomLevel(28);
  press(VK_UP);
  press(VK_DOWN);
  EXPECT_EQ(m.ZoomLevel, 27);
  EXPECT_TRUE(requests.more.empty()) << "a page of wide bars holds fewer than the " << count << " loaded";
  // The narrowest bars: the page holds more than the loaded bars.
  m.SetZoomLevel(1);
  ASSERT_GT(m.PlotWidth() / chart->Pitch(), count);
  press(VK_DOWN);
  EXPECT_EQ(m.ZoomLevel, 0);
  EXPECT_EQ(requests.more, std::vector<int>{chart->m_Attr.instrument.index});
  press(VK_DOWN);
  EXPECT_EQ(requests.more.size(), 1u) << "no level below 0";
}

// Another instrument shown in the chart (a typed code, a linked view): the
// side panel's board names it at once and its deal list follows the newest
// deal again, held for browsing before or not.
TEST_F(KLineCommandsTest, ShowingAnotherInstrumentRepaintsTheSideBoardAndItsNewestDeal) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->PanelShown());
  controls::TOwnerDrawPanel* board = chart->MsgPage();
  const QImage before = board->grab().toImage();
  chart->StringGrid1DblClick();
  ASSERT_EQ(chart->DealGridPaused, 1);
  STKPTR other = chart->m_Attr.instrument;
  other.index = static_cast<std::uint16_t>(other.index + 1);
  chart->HandleCommand(1, other, 0, 0);
  const QImage shown = board->grab().toImage();
  board->Repaint();
  EXPECT_EQ(shown, board->grab().toImage()) << "the board still shows the instrument before";
  EXPECT_NE(shown, before);
  EXPECT_EQ(chart->DealGridPaused, 0) << "the deal list still holds a row of the instrument before";
}

// With the side panel's deal list in browse mode (a double click on it), Up
// and Down step its selected deal and leave the chart's zoom alone; out of
// browse mode they zoom.
TEST_F(KLineCommandsTest, UpAndDownStepTheBrowsedDealListInsteadOfZooming) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  ASSERT_TRUE(chart->PanelShown());
  DealGridState& g = chart->DealGrid;
  SetFocus(chart->Handle());
  auto press = [&](int vk) {
    env_.driver.Key(vk, chart->Handle());
    env_.driver.ProcessPending();
  };
  m.SetZoomLevel(10);
  chart->StringGrid1DblClick();
  ASSERT_EQ(chart->DealGridPaused, 1);
  // Held, the list subscribes the deals: the service's arrive, the newest selected.
  ASSERT_TRUE(Pump([&] { return g.rowCount > 3; })) << "the service's deals are listed";
  env_.driver.ProcessPending();
  const int newest = g.row;
  ASSERT_EQ(newest, g.rowCount - 1);
  press(VK_UP);
  press(VK_UP);
  EXPECT_EQ(g.row, newest - 2);
  press(VK_DOWN);
  EXPECT_EQ(g.row, newest - 1);
  EXPECT_EQ(m.ZoomLevel, 10) << "browsing the deals zooms nothing";
  chart->StringGrid1DblClick();
  ASSERT_EQ(chart->DealGridPaused, 0);
  press(VK_UP);
  EXPECT_EQ(m.ZoomLevel, 11);
}

// Enter with the cursor on a day bar opens that day's minute trend in the
// pane; on a minute chart it does not.
TEST_F(KLineCommandsTest, EnterOnADayBarWithTheCursorOpensThatDaysMinuteTrend) {
  // The terminal's clock on the service's trading day: the newest bar is today's.
  env_.driver.Clock().setUtcMs(apptest::kMorningMs);
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  ASSERT_EQ(m.View().period, 8);
  const int count = static_cast<int>(m.Axis.Count());
  auto press = [&](int vk) {
    SetFocus(chart->Handle());
    env_.driver.Key(vk, chart->Handle());
    env_.driver.ProcessPending();
  };
  press(VK_LEFT);  // the cursor on the newest bar
  press(VK_LEFT);  // and on the day before it
  ASSERT_TRUE(chart->CursorMode());
  ASSERT_EQ(m.CursorBar, count - 2);
  const std::uint32_t day = m.Axis.Data()[count - 2] & ~std::uint32_t{0x7FF};
  press(VK_RETURN);
  auto* trend = dynamic_cast<TRendForm*>(page_->ActiveView());
  ASSERT_NE(trend, nullptr) << "the pane shows a trend chart";
  EXPECT_FALSE(trend->TickMode()) << "in minute mode";
  ASSERT_EQ(trend->MultiTrend.GetDayCount(), 1);
  EXPECT_EQ(trend->MultiTrend.GetDay(0)->TradingDate, day);
  EXPECT_TRUE(trend->MultiTrend.GetDay(0)->IsHistoryDay);
}

// Where several bars share a pixel (the smallest zoom levels), Left sets the
// cursor's bar without moving the pointer; Enter opens the day the cursor
// shows, not the one under the pointer.
TEST_F(KLineCommandsTest, EnterOpensTheDayTheCursorShowsAtTheSmallestZooms) {
  env_.driver.Clock().setUtcMs(apptest::kMorningMs);
  ASSERT_NE(OpenChart(), nullptr);
  for (const int zoom : {0, 3, 7}) {
    for (int steps = 2; steps <= 5; ++steps) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", " << steps << " steps");
      auto* chart = dynamic_cast<TTechForm*>(page_->ActiveView());
      ASSERT_NE(chart, nullptr);
      KLineModel& m = chart->Model();
      auto press = [&](int vk) {
        SetFocus(chart->Handle());
        env_.driver.Key(vk, chart->Handle());
        env_.driver.ProcessPending();
      };
      if (chart->CursorMode()) press(VK_ESCAPE);
      m.SetZoomLevel(zoom);
      m.ScrollStart = -1;
      chart->RenderAndRefresh();
      for (int k = 0; k < steps; ++k) press(VK_LEFT);
      ASSERT_TRUE(chart->CursorMode());
      const std::int32_t bar = m.CursorBar;
      ASSERT_GE(bar, 0);
      const std::uint32_t day = m.Axis.Data()[bar] & ~std::uint32_t{0x7FF};
      press(VK_RETURN);
      auto* trend = dynamic_cast<TRendForm*>(page_->ActiveView());
      ASSERT_NE(trend, nullptr) << "the pane shows a trend chart";
      ASSERT_EQ(trend->MultiTrend.GetDayCount(), 1);
      EXPECT_EQ(trend->MultiTrend.GetDay(0)->TradingDate, day);
      SetFocus(trend->Handle());
      env_.driver.Key(VK_ESCAPE, trend->Handle());
      env_.driver.ProcessPending();
    }
  }
}

// While a split line or the time axis is dragged, Home, End, Left and Right
// (with or without Ctrl) move neither the cursor nor the page.
TEST_F(KLineCommandsTest, CursorKeysWaitWhileASplitOrTheTimeAxisIsDragged) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  ASSERT_GE(m.PaneCount, 2);
  m.SetZoomLevel(kZoomLevels - 1);  // bars to scroll through
  chart->RenderAndRefresh();
  auto press = [&](int vk, int modifier = 0) {
    SetFocus(chart->Handle());
    if (modifier) env_.driver.KeyDown(modifier, chart->Handle());
    env_.driver.Key(vk, chart->Handle());
    if (modifier) env_.driver.KeyUp(modifier, chart->Handle());
    env_.driver.ProcessPending();
  };
  const std::pair<int, int> keys[] = {{VK_HOME, 0},          {VK_END, 0},           {VK_LEFT, 0},
                                      {VK_RIGHT, 0},         {VK_HOME, VK_CONTROL}, {VK_END, VK_SHIFT},
                                      {VK_LEFT, VK_CONTROL}, {VK_RIGHT, VK_SHIFT}};
  const int x = (chart->PlotRect(0).left + chart->PlotRect(0).right) / 2;
  const struct {
    const char* drag;
    int y;
  } rows[] = {{"split", m.PaneRects[0].bottom - 1}, {"time axis", m.ChartRect.bottom - 8}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.drag);
    press(VK_LEFT);
    press(VK_LEFT);  // the cursor on the bar before the newest
    ASSERT_TRUE(chart->CursorMode());
    m.ScrollStart = static_cast<std::int32_t>(m.FirstVisibleBar());
    const std::int32_t cursor = m.CursorBar, scroll = m.ScrollStart;
    MouseAt(WM_LBUTTONDOWN, chart->Handle(), x, row.y);
    ASSERT_TRUE(chart->Mouse().dragKind != 0 || chart->Mouse().dragging);
    for (const auto& [vk, modifier] : keys) {
      press(vk, modifier);
      EXPECT_EQ(m.CursorBar, cursor) << vk << " " << modifier;
      EXPECT_EQ(m.ScrollStart, scroll) << vk << " " << modifier;
    }
    MouseAt(WM_LBUTTONUP, chart->Handle(), x, row.y);
    press(VK_ESCAPE);
  }
}

// Ctrl+Left and Shift+Left past the oldest loaded bar ask the service for
// older bars and stop at the oldest; a step within the loaded bars does not ask.
TEST_F(KLineCommandsTest, ScrollingPastTheOldestLoadedBarAsksForHistory) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  HistoryRequests requests;
  ASSERT_NE(requests.next, nullptr);
  auto press = [&](int vk, int modifier) {
    SetFocus(chart->Handle());
    env_.driver.KeyDown(modifier, chart->Handle());
    env_.driver.Key(vk, chart->Handle());
    env_.driver.KeyUp(modifier, chart->Handle());
    env_.driver.ProcessPending();
  };
  m.SetZoomLevel(28);
  chart->RenderAndRefresh();
  const int n = static_cast<int>(m.PlotWidth() / chart->Pitch());
  ASSERT_GT(n, 6);
  ASSERT_GT(static_cast<int>(m.Axis.Count()), n + 10);
  const int stock = chart->m_Attr.instrument.index;
  m.ScrollStart = n;  // one Ctrl step (n - 5) stays within the loaded bars
  press(VK_LEFT, VK_CONTROL);
  EXPECT_EQ(m.ScrollStart, 5);
  EXPECT_TRUE(requests.more.empty());
  press(VK_LEFT, VK_CONTROL);
  EXPECT_EQ(m.ScrollStart, 0);
  EXPECT_EQ(requests.more, std::vector<int>{stock}) << "the step passed the oldest bar";
  press(VK_LEFT, VK_SHIFT);
  EXPECT_EQ(m.ScrollStart, 0);
  EXPECT_EQ(requests.more, (std::vector<int>{stock, stock}));
}

// Holding PgDn steps through the instruments: the side panel's quote board
// shows each one while the key repeats, before the chart reloads on release.
TEST_F(KLineCommandsTest, HoldingPageDownTheQuoteBoardFollowsEachStep) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  auto* board = dynamic_cast<charts::SidePanelPart*>(chart->MsgPage());
  ASSERT_NE(board, nullptr);
  // Counts the board's paints on their way to the view.
  int paints = 0;
  board->OnMessage = [&paints, view = board->OnMessage](UINT msg, WPARAM wParam, LPARAM lParam) {
    paints += msg == WM_PAINT;
    return view && view(msg, wParam, lParam);
  };
  const std::uint32_t shownBefore = chart->Model().View().instrument;
  for (int step = 1; step <= 2; ++step) {
    paints = 0;
    SetFocus(chart->Handle());
    env_.driver.KeyDown(VK_NEXT, chart->Handle());
    env_.driver.ProcessPending();
    ASSERT_NE(chart->m_Attr.instrument.Value(), shownBefore);
    EXPECT_EQ(chart->Model().View().instrument, shownBefore) << "the chart waits for the release";
    EXPECT_GT(paints, 0) << "the board shows step " << step;
  }
  env_.driver.KeyUp(VK_NEXT, chart->Handle());
  env_.driver.ProcessPending();
  EXPECT_EQ(chart->Model().View().instrument, chart->m_Attr.instrument.Value()) << "reloaded on release";
}

// Drawn objects around a pane's indicator switch, a change of instrument and
// the close: a pane that takes an indicator another pane shows does not double
// that pane's objects; objects a failed save left unsaved reach the file with
// the next save that works; and the close runs once, so an emptied list is
// never saved over the chart's lines.
TEST_F(KLineCommandsTest, DrawnObjectsAreNeitherDoubledNorDroppedAroundFailedSaves) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  KLineModel& m = chart->Model();
  const char* const subs[] = {"VOL", "MACD"};
  chart->SetSubPanes(3, subs);
  const std::string path = LineFilePath();
  auto segment = [&](int pane) {
    auto line = CreateLineByType(kLineSegment);
    line->context.pane = pane;
    line->anchors[0].time = m.Axis.Data()[1];
    line->anchors[1].time = m.Axis.Data()[3];
    line->anchors[0].price = line->anchors[1].price = 1.0f;
    return line;
  };
  // Records of the chart's instrument and period by pane indicator.
  auto filed = [&](const LineChart& key, const char* pane) {
    std::vector<LKEEPER> records;
    EXPECT_EQ(ReadLineRecords(path, &records), LineFileRead::kRead);
    return std::count_if(records.begin(), records.end(),
                         [&](const LKEEPER& r) { return key.Owns(r) && std::strcmp(r.pane, pane) == 0; });
  };
  auto store = [&](std::vector<int> panes) {
    std::vector<std::unique_ptr<TLine>> lines;
    for (int pane : panes) lines.push_back(segment(pane));
    ASSERT_TRUE(SaveDrawnLines(path, chart->LineChartKey(), lines));
  };
  auto& dialogs = env_.driver.Dialogs();

  // Pane 1 takes MACD, which pane 2 shows: one MACD object, kept once.
  store({1, 2});
  chart->ReloadLines();
  ASSERT_EQ(chart->Lines().size(), 2u);
  m.ActivePane = 1;
  chart->SelectIndicator("MACD", true);
  EXPECT_EQ(chart->Lines().size(), 1u) << "the other pane's object is not doubled";
  ASSERT_TRUE(chart->SaveLines());
  EXPECT_EQ(filed(chart->LineChartKey(), "MACD"), 1);
  EXPECT_EQ(filed(chart->LineChartKey(), "VOL"), 1) << "the replaced indicator's object stays filed";

  // Objects only the chart holds (the file lost them), and the save at a
  // switch of pane 2's indicator fails: they are written by the next save.
  chart->SetSubPanes(3, subs);
  chart->ReloadLines();
  ASSERT_EQ(chart->Lines().size(), 2u);
  const LineChart first = chart->LineChartKey();
  ASSERT_TRUE(SaveDrawnLines(path, first, {}));
  dialogs.Clear();
  {
    platform::ScopedFileFault fault(platform::FileFaultOp::kWrite, 1);
    m.ActivePane = 2;
    chart->SelectIndicator("KDJ", true);
  }
  EXPECT_EQ(dialogs.Boxes().size(), 1u) << "the failed save is told";
  EXPECT_EQ(filed(first, "MACD"), 0);
  ASSERT_TRUE(chart->SaveLines());
  EXPECT_EQ(filed(first, "MACD"), 1) << "the switched pane's object was kept";
  EXPECT_EQ(filed(first, "VOL"), 1);

  // A failed save, then the next instrument: the first one's objects are filed.
  ASSERT_TRUE(SaveDrawnLines(path, chart->LineChartKey(), {}));
  {
    platform::ScopedFileFault fault(platform::FileFaultOp::kWrite, 1);
    EXPECT_FALSE(chart->SaveLines());
  }
  ASSERT_EQ(filed(first, "VOL"), 0);
  SetFocus(chart->Handle());
  env_.driver.Key(VK_NEXT, chart->Handle());
  env_.driver.ProcessPending();
  ASSERT_NE(chart->LineChartKey().code, first.code);
  EXPECT_EQ(filed(first, "VOL"), 1) << "kept through the change of instrument";

  // The close: its retry fails, and a second close must not save the emptied list.
  store({1});
  chart->ReloadLines();
  ASSERT_EQ(chart->Lines().size(), 1u);
  const LineChart second = chart->LineChartKey();
  {
    platform::ScopedFileFault fault(platform::FileFaultOp::kWrite, 1);
    EXPECT_FALSE(chart->SaveLines());
  }
  {
    platform::ScopedFileFault fault(platform::FileFaultOp::kWrite, 1);
    chart->FormClose();
  }
  chart->FormClose();  // as the window's destruction does
  EXPECT_EQ(filed(second, "VOL"), 1) << "the chart's filed object is still there";
}

// The drawn objects of a contract and period are never lost, whatever runs of
// saves, refused writes, indicator switches, pane changes and visits to
// another contract come before a save that works. Each row starts on the
// first contract with 主图, VOL and MACD and an empty file; "fail" makes the
// file refuse every write until "ok"; "draw P" places a line in pane P; the
// row ends with a save that works, after which the file holds every object
// drawn, under the indicator it was drawn on.
TEST_F(KLineCommandsTest, DrawnObjectsSurviveEveryRunOfRefusedSavesSwitchesPanesAndVisits) {
  TTechForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const char* const subs[] = {"VOL", "MACD"};
  const std::string path = LineFilePath();
  const struct {
    const char* steps;
    std::map<std::string, int> first;  // objects filed by pane indicator
    std::map<std::string, int> second;
  } rows[] = {
      // A refused save at a switch: the indicator switched to shows its objects, and keeps them.
      {"switch 2 KDJ; draw 2; switch 2 MACD; draw 2; fail; switch 2 KDJ; ok; draw 1",
       {{"KDJ", 1}, {"MACD", 1}, {"VOL", 1}},
       {}},
      {"fail; draw 2; switch 2 KDJ; switch 2 MACD; ok; draw 1", {{"MACD", 1}, {"VOL", 1}}, {}},
      // A pane that comes back by 视图组合 shows and keeps its indicator's objects.
      {"draw 2; switch 2 KDJ; panes 2; panes 3; draw 1", {{"MACD", 1}, {"VOL", 1}}, {}},
      {"draw 2; switch 2 KDJ; panes 2; fail; panes 3; draw 0; ok; draw 1", {{"MACD", 1}, {"VOL", 1}, {"K", 1}}, {}},
      {"draw 2; switch 2 KDJ; panes 1; switch 1 MACD; draw 0", {{"K", 1}, {"MACD", 1}}, {}},
      // Objects held back by refused saves come back with their contract.
      {"draw 1; fail; draw 1; next; prev; ok; draw 1", {{"VOL", 3}}, {}},
      {"fail; draw 0; next; draw 1; prev; draw 2; next; ok; draw 2",
       {{"K", 1}, {"MACD", 1}},
       {{"VOL", 1}, {"MACD", 1}}},
      {"fail; draw 2; switch 2 KDJ; draw 2; next; draw 1; prev; ok; draw 1",
       {{"MACD", 1}, {"KDJ", 1}, {"VOL", 1}},
       {{"VOL", 1}}},
  };
  std::string firstCode;
  LineChart keys[2];
  int at = 0;  // the contract shown: 0 the first, 1 the second
  auto step = [&](int vk, int to) {
    SetFocus(chart->Handle());
    env_.driver.Key(vk, chart->Handle());
    env_.driver.ProcessPending();
    at = to;
    ASSERT_TRUE(Pump([&] {
      env_.driver.RunFor(100);
      return chart->Model().BarCount > 20;
    }));
  };
  auto click = [&](int x, int y) {
    MouseAt(WM_MOUSEMOVE, chart->Handle(), x, y);
    MouseAt(WM_LBUTTONDOWN, chart->Handle(), x, y);
    MouseAt(WM_LBUTTONUP, chart->Handle(), x, y);
  };
  int drawn = 0;
  auto draw = [&](int pane) {
    const std::size_t before = chart->Lines().size();
    chart->SetDrawTool(kLineHorizontal);
    const RECT plot = chart->PlotRect(pane);
    const int x = plot.left + 20 + (drawn++ % 20) * 7;
    const int y = (plot.top + kPaneTitleHeight + plot.bottom) / 2;
    click(x, y);
    if (chart->Mouse().hotLine == 1) click(x + 40, y);
    ASSERT_EQ(chart->Lines().size(), before + 1) << "placed in pane " << pane;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.steps);
    if (at == 1) step(VK_PRIOR, 0);
    if (firstCode.empty()) firstCode = chart->LineChartKey().code;
    ASSERT_EQ(chart->LineChartKey().code, firstCode);
    KLineModel& m = chart->Model();
    chart->SetSubPanes(3, subs);
    m.ActivePane = 1;
    platform::DeleteFilePath(path);
    chart->ReloadLines();
    ASSERT_TRUE(chart->Lines().empty());
    keys[0] = chart->LineChartKey();
    std::optional<platform::ScopedFileFault> refusing;
    std::istringstream steps(row.steps);
    std::string item;
    while (std::getline(steps, item, ';')) {
      std::istringstream words(item);
      std::string verb, name;
      int n = 0;
      words >> verb >> n >> name;
      SCOPED_TRACE(item);
      if (verb == "draw") {
        draw(n);
      } else if (verb == "fail") {
        refusing.emplace(platform::FileFaultOp::kWrite, 1, platform::FileFaultMode::kCrash);
      } else if (verb == "ok") {
        refusing.reset();
      } else if (verb == "switch") {
        m.ActivePane = n;
        chart->SelectIndicator(name.c_str(), true);
        ASSERT_STREQ(m.PaneNames[n], name.c_str());
      } else if (verb == "panes") {
        chart->N7Click(n);
        ASSERT_EQ(m.PaneCount, n);
      } else if (verb == "next" || verb == "prev") {
        step(verb == "next" ? VK_NEXT : VK_PRIOR, verb == "next" ? 1 : 0);
        if (at == 1) keys[1] = chart->LineChartKey();
        ASSERT_EQ(chart->LineChartKey().code == firstCode, at == 0);
      } else {
        FAIL() << "no such step";
      }
    }
    refusing.reset();
    ASSERT_TRUE(chart->SaveLines());
    std::vector<LKEEPER> records;
    ASSERT_EQ(ReadLineRecords(path, &records), LineFileRead::kRead);
    for (int k = 0; k < 2; ++k) {
      std::map<std::string, int> filed;
      for (const LKEEPER& r : records)
        if (!keys[k].code.empty() && keys[k].Owns(r)) ++filed[r.pane];
      EXPECT_EQ(filed, k == 0 ? row.first : row.second) << (k == 0 ? "first contract" : "second contract");
    }
    keys[1] = LineChart{};
    env_.driver.Dialogs().Clear();
  }
}

}  // namespace
