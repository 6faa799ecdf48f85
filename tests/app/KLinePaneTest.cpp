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
#include "formula/VxIndexManager.h"
#include "kline/TTechForm.h"
#include "market/CDataAgent.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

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
}

class KLinePaneTest : public apptest::OnlineFrameTest {
 protected:
  KLinePaneTest() { indexStores_ = DefineChartIndicators; }
  ~KLinePaneTest() override { IndexManager().Clear(); }
};

int WindowSubscriptions() {
  int n = 0;
  EArray<CDataAgent>& agents = CDataAgent::Agents();
  for (int i = 0; i < agents.GetCount(); ++i) n += agents.GetData()[i].windowCount;
  return n;
}

TEST_F(KLinePaneTest, EnterOnTheQuoteListOpensALiveKLinePane) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  TMultiViewMain& page = Start();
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
  const int renders = chart->Renders();
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    return chart->Renders() > renders;
  })) << "pushed quotes render again";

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

  frame_->FormClose();
  env_.driver.ProcessPending();
  EXPECT_EQ(WindowSubscriptions(), 0) << "closing releases every subscription";
}

}  // namespace
