// The K-line chart's mouse in the running program against the test quote
// service: every drawing tool places its object and the drawn-line file keeps
// it; objects move by body and by anchor, are deleted from their menu and
// come back in place when the chart is loaded again; the time axis pans, a
// dragged range zooms and a split line stops 32 px from the panes' edges.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <cstring>
#include <filesystem>

#include "../formula/IndexStoreTestSupport.h"
#include "OnlineFrameTest.h"
#include "app/FrameLineTools.h"
#include "controls/XPEdit.h"
#include "formula/VxIndexManager.h"
#include "kline/LineDialogs.h"
#include "kline/LineRecords.h"
#include "kline/TLineToolBox.h"
#include "kline/TTechForm.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

const std::filesystem::path kBuildFolder = std::filesystem::current_path();

void DefineChartIndicators() {
  CVxIndexManager& m = IndexManager();
  m.Clear();
  CVxIndexGroup* g = index_test::AddGroup(m, "G");
  g->AddIndex(index_test::Def("K", "K:C,KSTICK;", kIndexPaneMain));
  g->AddIndex(index_test::Def("VOL", "V:VOL,VOLSTICK;", kIndexPaneSub));
}

class KLineMouseTest : public apptest::OnlineFrameTest {
 protected:
  KLineMouseTest() { indexStores_ = DefineChartIndicators; }
  ~KLineMouseTest() override {
    IndexManager().Clear();
    SetLineTextPrompt(nullptr);
  }

  // Enter on the quote list's first row opens the K-line chart with its bars.
  TTechForm& OpenChart() {
    TTechForm* chart = OpenKLineFromList(40);
    EXPECT_NE(chart, nullptr) << "the chart opens with its bars";
    return *chart;
  }

  // The user's mouse at a point of the chart.
  void Send(TTechForm& c, UINT msg, int x, int y) { MouseAt(msg, c.Handle(), x, y); }
  void Click(TTechForm& c, int x, int y) {
    Send(c, WM_MOUSEMOVE, x, y);
    Send(c, WM_LBUTTONDOWN, x, y);
    Send(c, WM_LBUTTONUP, x, y);
  }
  void Drag(TTechForm& c, int x0, int y0, int x1, int y1) {
    Send(c, WM_LBUTTONDOWN, x0, y0);
    Send(c, WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2);
    Send(c, WM_MOUSEMOVE, x1, y1);
    Send(c, WM_LBUTTONUP, x1, y1);
  }
  // Centre column of the bar slot `slot` positions from the first shown.
  int SlotColumn(TTechForm& c, int slot) {
    const KLineModel& m = c.Model();
    const RECT plot = c.PlotRect(0);
    return plot.left + static_cast<int>((kZoomBarWidth[m.ZoomLevel] + kZoomBarGap[m.ZoomLevel]) * slot +
                                        kZoomBarWidth[m.ZoomLevel] * 0.5 + kZoomBarGap[m.ZoomLevel]);
  }
  std::size_t Stored(TTechForm& c) { return LoadDrawnLines(LineFilePath(), c.LineChartKey()).size(); }
};

TEST_F(KLineMouseTest, EveryToolDrawsItsObjectWhichTheFileKeepsAndTheChartFindsAgain) {
  TTechForm& chart = OpenChart();
  ASSERT_GE(chart.Model().PaneCount, 1);
  SetLineTextPrompt([](TLine& line) {
    std::strcpy(line.text, "note");
    return true;
  });
  const RECT plot = chart.PlotRect(0);
  const int top = chart.Model().PaneRects[0].top + kPaneTitleHeight;
  const int rowA = top + (plot.bottom - top) * 2 / 3, rowB = top + (plot.bottom - top) / 3;
  int n = 0;
  for (int kind : kLineKinds) {
    chart.SetDrawTool(kind);
    const int slot = 4 + (n++ % 10);
    Click(chart, SlotColumn(chart, slot), rowA);
    auto line = CreateLineByType(kind);
    if (line->anchorCount == 2) {
      EXPECT_EQ(chart.Mouse().hotLine, 1) << kind << " waits for its second anchor";
      Send(chart, WM_MOUSEMOVE, SlotColumn(chart, slot + 12), rowB);
      Click(chart, SlotColumn(chart, slot + 12), rowB);
    }
    EXPECT_EQ(chart.DrawTool(), -1) << kind << " releases the tool when done";
    ASSERT_EQ(chart.Lines().size(), static_cast<std::size_t>(n)) << kind;
    EXPECT_EQ(chart.Lines().back()->state, 1) << kind;
  }
  EXPECT_EQ(Stored(chart), 26u);
  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "kline_lines.png").string()), "PNG"));
  const QPoint origin = chart.mapTo(frame_.get(), QPoint(0, 0));
  // The objects' default colour (the scheme's COLOR35) across the main pane.
  EXPECT_GT(apptest::CountNear(shot, origin, plot.left, top, plot.right, plot.bottom, Settings().colors[34]), 400);
  // Up arrows in COLOR03, down arrows in COLOR02.
  EXPECT_GT(apptest::CountNear(shot, origin, plot.left, top, plot.right, plot.bottom, Settings().colors[2]), 10);
  EXPECT_GT(apptest::CountNear(shot, origin, plot.left, top, plot.right, plot.bottom, Settings().colors[1]), 10);

  // Loading the chart again finds every object at its bar and price.
  std::vector<std::pair<std::uint32_t, float>> before;
  for (const auto& l : chart.Lines()) before.emplace_back(l->anchors[0].time, l->anchors[0].price);
  chart.ReloadLines();
  chart.RenderAndRefresh();
  ASSERT_EQ(chart.Lines().size(), 26u);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(chart.Lines()[i]->anchors[0].time, before[i].first) << i;
    EXPECT_FLOAT_EQ(chart.Lines()[i]->anchors[0].price, before[i].second) << i;
  }

  // 全部删除 asks first; the file then holds none of this chart's objects.
  env_.driver.Dialogs().AnswerBox(IDYES);
  chart.A1Click();
  EXPECT_TRUE(chart.Lines().empty());
  EXPECT_EQ(Stored(chart), 0u);
}

TEST_F(KLineMouseTest, ObjectsMoveByBodyAndAnchorAndAreDeletedFromTheirMenu) {
  TTechForm& chart = OpenChart();
  const int top = chart.Model().PaneRects[0].top + kPaneTitleHeight;
  const RECT plot = chart.PlotRect(0);
  const int row = top + (plot.bottom - top) / 2;
  SetLineSnap(false);
  chart.SetDrawTool(kLineSegment);
  Click(chart, SlotColumn(chart, 5), row);
  Click(chart, SlotColumn(chart, 25), row);
  ASSERT_EQ(chart.Lines().size(), 1u);
  const TLine& line = *chart.Lines()[0];
  const std::uint32_t t0 = line.anchors[0].time, t1 = line.anchors[1].time;
  const float p0 = line.anchors[0].price;

  // By the body: grab in the middle, move 3 bars right and 20 px up, drop.
  const int mid = SlotColumn(chart, 15);
  Send(chart, WM_MOUSEMOVE, mid, row);
  EXPECT_EQ(chart.Mouse().cursorIndex, 2) << "over the body";
  Click(chart, mid, row);
  EXPECT_EQ(chart.Mouse().hotLine, 2);
  Send(chart, WM_MOUSEMOVE, SlotColumn(chart, 18), row - 20);
  Click(chart, SlotColumn(chart, 18), row - 20);
  EXPECT_EQ(chart.Mouse().hotLine, 0);
  const std::uint32_t* times = chart.Model().Axis.Data();
  const int first = static_cast<int>(chart.Model().FirstVisibleBar());
  EXPECT_EQ(line.anchors[0].time, times[first + 8]);
  EXPECT_EQ(line.anchors[1].time, times[first + 28]);
  EXPECT_GT(line.anchors[0].price, p0);
  EXPECT_NE(line.anchors[0].time, t0);
  EXPECT_NE(line.anchors[1].time, t1);

  // By anchor 1: only that anchor moves.
  const int ax = line.anchors[1].x, ay = line.anchors[1].y;
  Send(chart, WM_MOUSEMOVE, ax + 2, ay);
  EXPECT_EQ(chart.Mouse().cursorIndex, 6) << "over an anchor";
  Click(chart, ax + 2, ay);
  Click(chart, SlotColumn(chart, 40), ay + 30);
  EXPECT_EQ(line.anchors[0].time, times[first + 8]);
  EXPECT_EQ(line.anchors[1].time, times[first + 40]);
  const auto stored = LoadDrawnLines(LineFilePath(), chart.LineChartKey());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->anchors[1].time, times[first + 40]);

  // 删除画线 from the object's own menu; elsewhere the chart's menu opens.
  env_.driver.Menus().ChooseText("删除画线(&E)");
  Send(chart, WM_RBUTTONUP, line.anchors[0].x, line.anchors[0].y);
  EXPECT_TRUE(chart.Lines().empty());
  EXPECT_EQ(Stored(chart), 0u);

  // The delete tool removes the object under the press and is released.
  chart.SetDrawTool(kLineHorizontal);
  Click(chart, SlotColumn(chart, 10), row);
  ASSERT_EQ(chart.Lines().size(), 1u);
  chart.SetDrawTool(kLineDeleteTool);
  Send(chart, WM_MOUSEMOVE, SlotColumn(chart, 30), chart.Lines()[0]->anchors[0].y + 1);
  EXPECT_EQ(chart.Mouse().cursorIndex, 5);
  Click(chart, SlotColumn(chart, 30), chart.Lines()[0]->anchors[0].y + 1);
  EXPECT_TRUE(chart.Lines().empty());
  EXPECT_EQ(chart.DrawTool(), -1);
  SetLineSnap(true);
}

TEST_F(KLineMouseTest, TheTimeAxisPansARangeZoomsAndSplitLinesKeepTheirLimits) {
  TTechForm& chart = OpenChart();
  KLineModel& m = chart.Model();
  // The widest bars, so that the newest page leaves older bars to pan to.
  m.SetZoomLevel(kZoomLevels - 1);
  chart.RenderAndRefresh();
  const double pitch = kZoomBarWidth[m.ZoomLevel] + kZoomBarGap[m.ZoomLevel];
  const int axisY = m.ChartRect.bottom - 8;
  const int x0 = SlotColumn(chart, 10);
  const int newest = static_cast<int>(FirstVisibleBar(m.PlotWidth(), m.ZoomLevel, m.Axis.Count(), -1));
  // Dragging right from the newest page first fixes the page, then scrolls back.
  Send(chart, WM_LBUTTONDOWN, x0, axisY);
  Send(chart, WM_MOUSEMOVE, x0 + static_cast<int>(2 * pitch) + 1, axisY);
  EXPECT_EQ(m.ScrollStart, newest);
  Send(chart, WM_MOUSEMOVE, x0 + static_cast<int>(4 * pitch) + 2, axisY);
  EXPECT_EQ(m.ScrollStart, std::max(0, newest - 2));
  Send(chart, WM_LBUTTONUP, x0 + static_cast<int>(4 * pitch) + 2, axisY);
  // Back to the left past the newest page returns to it.
  Drag(chart, x0 + 200, axisY, x0 + 200 - static_cast<int>(10 * pitch) - 1, axisY);
  EXPECT_EQ(m.ScrollStart, -1);

  // A range of 4 pitches or less neither zooms nor shows the menu.
  m.SetZoomLevel(kDefaultZoomLevel);
  chart.RenderAndRefresh();
  const double narrow = kZoomBarWidth[m.ZoomLevel] + kZoomBarGap[m.ZoomLevel];
  const int zoom = m.ZoomLevel;
  const int top = m.PaneRects[0].top + kPaneTitleHeight + 20;
  Drag(chart, x0, top, x0 + static_cast<int>(3 * narrow), top + 40);
  EXPECT_EQ(m.ZoomLevel, zoom);
  // 20 bars: 区间放大 from the menu picks the level for that range.
  env_.driver.Menus().ChooseText("区间放大 (&Z)");
  Drag(chart, x0, top, x0 + static_cast<int>(20 * narrow), top + 40);
  EXPECT_EQ(m.ZoomLevel, ZoomLevelForRange(m.PlotWidth(), static_cast<int>(20 * narrow) / narrow));
  EXPECT_GT(m.ZoomLevel, zoom);
  EXPECT_EQ(env_.driver.Menus().Unanswered(), 0);

  // The split line between the two panes stops 32 px from their outer edges.
  ASSERT_GE(m.PaneCount, 2);
  const RECT p0 = m.PaneRects[0], p1 = m.PaneRects[1];
  const int splitX = (chart.PlotRect(0).left + chart.PlotRect(0).right) / 2;
  Drag(chart, splitX, p0.bottom - 1, splitX, 0);
  EXPECT_EQ(m.PaneRects[0].bottom, p0.top + 32);
  EXPECT_EQ(m.PaneRects[1].top, p0.top + 32);
  Drag(chart, splitX, m.PaneRects[0].bottom - 1, splitX, m.ChartRect.bottom - 1);  // the chart's last row
  EXPECT_EQ(m.PaneRects[1].top, p1.bottom - 32);
  EXPECT_EQ(m.PaneRects[1].bottom, p1.bottom);

  // A press in the sub pane makes it active: its value-axis column is framed in COLOR15.
  const RECT sub = m.PaneRects[1];
  Click(chart, splitX, (sub.top + sub.bottom) / 2);
  EXPECT_EQ(m.ActivePane, 1);
  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  const QPoint origin = chart.mapTo(frame_.get(), QPoint(0, 0));
  const RECT axis = chart.AxisRect(1);
  EXPECT_GT(apptest::CountNear(shot, origin, axis.left, sub.top, axis.right, sub.bottom, Settings().colors[14]),
            (sub.bottom - sub.top) * 3 / 2);
}

TEST(KLineZoom, ARangeZoomsToTheLargestLevelThatFits) {
  EXPECT_EQ(ZoomLevelForRange(600, 20), 28);    // pitch 30 wanted: level 28's 28 fits
  EXPECT_EQ(ZoomLevelForRange(600, 100), 16);   // pitch 6
  EXPECT_EQ(ZoomLevelForRange(600, 10000), 0);  // nothing that narrow
}

}  // namespace

// The 商品叠加 button's menu lists the overlays with their checks; choosing one
// takes that overlay alone off the chart, 取消叠加 the rest. A press on a
// pane's title label selects that label's indicator.
TEST_F(KLineMouseTest, QuickOverlayMenuAndTitleLabelsSelect) {
  TTechForm& chart = OpenChart();
  KLineModel& m = chart.Model();
  const STKPTR own = chart.m_Attr.instrument;
  const STKPTR first(own.market, 0, static_cast<std::uint16_t>(own.index + 1));
  const STKPTR second(own.market, 0, static_cast<std::uint16_t>(own.index + 2));
  ASSERT_TRUE(m.AddOverlay(first, true, true));
  ASSERT_TRUE(m.AddOverlay(second, true, true));
  ASSERT_EQ(m.OverlayCount(), 2);
  chart.RenderAndRefresh();
  const RECT link = chart.OverlayLinkRect();
  ASSERT_GT(link.right, link.left) << "the button is laid out";
  const int lx = (link.left + link.right) / 2, ly = (link.top + link.bottom) / 2;

  env_.driver.Menus().Clear();
  const std::string firstName = platform::GbkToUtf8(std::string(
      m.Overlays->Instrument->name, strnlen(m.Overlays->Instrument->name, sizeof m.Overlays->Instrument->name)));
  env_.driver.Menus().ChooseText(firstName);
  Click(chart, lx, ly);
  ASSERT_EQ(env_.driver.Menus().Shown().size(), 1u);
  const auto& items = env_.driver.Menus().Shown()[0].items;
  const auto texts = platform::ScriptedMenus::Texts(items);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], firstName);
  EXPECT_EQ(texts[2], "-");
  EXPECT_EQ(texts[3], "选择商品 (&S)");
  EXPECT_EQ(texts[4], "取消叠加 (&C)");
  EXPECT_TRUE(items[0].flags & MF_CHECKED);
  EXPECT_TRUE(items[4].Selectable());
  ASSERT_EQ(m.OverlayCount(), 1) << "the chosen overlay alone leaves";
  EXPECT_EQ(m.Overlays->Stock.index, second.index);

  // A press on the main pane's overlay label selects that overlay's indicator.
  chart.RenderAndRefresh();
  const std::int32_t* r = m.Overlays->TitleRect;
  ASSERT_GT(r[2], r[0]);
  Click(chart, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
  EXPECT_EQ(m.Overlays->Index->selected, 1);

  env_.driver.Menus().ChooseText("取消叠加 (&C)");
  Click(chart, lx, ly);
  EXPECT_EQ(m.Overlays, nullptr);
  env_.driver.Menus().ChooseId(0);
  Click(chart, lx, ly);
  const auto& bare = env_.driver.Menus().Shown().back().items;
  ASSERT_EQ(bare.size(), 2u) << "no overlays: the two commands only";
  EXPECT_FALSE(bare[1].Selectable()) << "取消叠加 greyed";

  // The volume pane's label selects VOL; the main pane's then K alone.
  ASSERT_GE(m.PaneCount, 2);
  chart.RenderAndRefresh();
  CVxIndex& vol = *m.PaneIndex[1];
  ASSERT_GT(vol.legendRect[2], vol.legendRect[0]);
  Click(chart, (vol.legendRect[0] + vol.legendRect[2]) / 2, (vol.legendRect[1] + vol.legendRect[3]) / 2);
  EXPECT_EQ(vol.selected, 1);
  CVxIndex& k = *m.PaneIndex[0];
  Click(chart, (k.legendRect[0] + k.legendRect[2]) / 2, (k.legendRect[1] + k.legendRect[3]) / 2);
  EXPECT_EQ(k.selected, 1);
  EXPECT_EQ(vol.selected, 0);
  // Beside the labels, in the title line, nothing is selected.
  Click(chart, chart.PlotRect(1).right - 5, m.PaneRects[1].top + 8);
  EXPECT_EQ(vol.selected, 0);
  EXPECT_EQ(k.selected, 0);
}

// In the running program a new text object asks for its text in the text
// dialog, and the palette's 自动吸附 decides whether anchors snap.
TEST_F(KLineMouseTest, TextObjectsAskTheTextDialogAndThePaletteDecidesSnapping) {
  TTechForm& chart = OpenChart();
  const RECT plot = chart.PlotRect(0);
  const int row = (chart.Model().PaneRects[0].top + kPaneTitleHeight + plot.bottom) / 2;
  int asked = 0;
  env_.driver.Dialogs().AnswerDialog("TTextLineDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* dialog = static_cast<TTextLineDlg*>(static_cast<platform::TForm*>(call.dialog));
    ++asked;
    dialog->Edit1->setText(QStringLiteral("支撑位"));
    dialog->Button1Click();
  });
  chart.SetDrawTool(kLineText);
  Click(chart, SlotColumn(chart, 5), row);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(chart.Lines().size(), 1u);
  EXPECT_EQ(platform::GbkToUtf8(chart.Lines()[0]->text), "支撑位");
  EXPECT_GT(chart.Lines()[0]->textExtent.cx, 0);

  // Without the palette anchors snap; with its box unchecked they do not.
  Send(chart, WM_LBUTTONDOWN, SlotColumn(chart, 7), row);
  EXPECT_TRUE(LineSnap());
  frame_->LineTools().LineBtnClick();
  ASSERT_NE(frame_->LineTools().Palette(), nullptr);
  frame_->LineTools().Palette()->SnapBox()->setChecked(false);
  Send(chart, WM_LBUTTONDOWN, SlotColumn(chart, 7), row);
  EXPECT_FALSE(LineSnap());
  frame_->LineTools().Palette()->SnapBox()->setChecked(true);
  Send(chart, WM_LBUTTONDOWN, SlotColumn(chart, 7), row);
  EXPECT_TRUE(LineSnap());
}
