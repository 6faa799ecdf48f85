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
#include "charts/TRendForm.h"
#include "market/CDataAgent.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

// Where ctest runs the program: the picture goes there (the install tree of a
// test is the working folder while it runs).
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

class TrendPaneTest : public apptest::OnlineFrameTest {
 protected:
  TrendPaneTest() { ticksPerMinute_ = 60; }  // a trade a second, so that pushes follow one another within the test
};

TEST_F(TrendPaneTest, EnterOnTheQuoteListOpensALiveTrendPane) {
  TMultiViewMain& page = Start();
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

  // Pushed quotes reach the chart through its trend agent and render it again.
  const int renders = trend->Renders();
  ASSERT_TRUE(Pump([&] {
    env_.driver.RunFor(250);
    return trend->Renders() > renders + 1;
  })) << "pushed quotes render again";
  const _TickData* day = trend->MultiTrend.GetDay(trend->MultiTrend.GetDayCount() - 1);
  ASSERT_NE(day, nullptr);

  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "trend_pane.png").string()), "PNG"));

  // The pane in the picture: the price line, the grid and the title.
  const QPoint origin = trend->mapTo(frame_.get(), QPoint(0, 0));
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
  ASSERT_GT(day->RecordCount, 10) << "the day's minutes reached the chart";
  EXPECT_GT(count(chart.left + 60, 45, chart.right - 60, chart.bottom / 2, colours[43]), 100) << "the price line";
}

}  // namespace
