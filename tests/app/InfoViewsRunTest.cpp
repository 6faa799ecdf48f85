// The information views in the running program against the test quote
// service, each reached the way the user reaches it (F9 the news, Enter on a
// headline its article, the 上证信息 menu item the notices, F10 the background
// text of the list's row) and pictured in the main window: the pane in its
// background colour, the list or text in its own colour, the header's texts.
#include <QImage>

#include "OnlineFrameTest.h"
#include "app/menus/MainMenu.h"
#include "controls/MenuItem.h"
#include "info/InfoViews.h"
#include "market/LiveQuotes.h"
#include "market/TNewsIndex.h"
#include "platform/clock/Clock.h"
#include "quotes/TReport.h"

namespace {

const std::filesystem::path kBuildFolder = std::filesystem::current_path();

class InfoViewsRunTest : public apptest::OnlineFrameTest {
 protected:
  QImage Shoot(TMultiViewChild* view, const char* file) {
    InvalidateRect(view->Handle(), nullptr, TRUE);
    env_.driver.ProcessPending();
    frame_->PaintFrame();
    QImage shot = frame_->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    return shot;
  }
  // Pixels near a scheme colour (slot key - 1) in a band of the pane.
  int Ink(const QImage& shot, TMultiViewChild* view, int top, int bottom, int key) {
    const QPoint at = view->mapTo(frame_.get(), QPoint(0, 0));
    return apptest::CountNear(shot, at, 0, top, view->width(), std::min(bottom, view->height()),
                              Settings().colors[key - 1]);
  }
  int Area(TMultiViewChild* view, int top, int bottom) {
    return view->width() * (std::min(bottom, view->height()) - top);
  }
};

TEST_F(InfoViewsRunTest, NewsNoticesAndF10ArePicturedInTheMainWindow) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 1 && NewsIndex().Count() > 0 && !NewsIndex().requestPending; }));

  // F9: the headlines, newest first, on the pane's background under the
  // header's two rows of tabs; the first line selected.
  constexpr int kNewsTop = 49;
  FocusActive(page);
  Press(VK_F9);
  auto* news = dynamic_cast<info::TMsgForm*>(page.ActiveView());
  ASSERT_NE(news, nullptr) << "F9 opens the news";
  ASSERT_TRUE(Pump([&] {
    news->Call(ViewCall::kRefreshNewsList, 0);
    return news->lines.size() > 2;
  }));
  QImage shot = Shoot(news, "run_news_list.png");
  const int rows = std::min<int>(static_cast<int>(news->lines.size()), 6);
  const int listBottom = kNewsTop + 20 * rows;
  EXPECT_GT(Ink(shot, news, kNewsTop, news->height(), 27), Area(news, kNewsTop, news->height()) / 2)
      << "the pane's background";
  EXPECT_GT(Ink(shot, news, 64, listBottom, 28), 20 * (rows - 1)) << "the headlines in their colour";
  EXPECT_EQ(Ink(shot, news, kNewsTop, news->height(), 46), 0) << "no article text on the list";

  // Enter on the first headline: its article in the text colour, no list.
  news->selected = 0;
  FocusActive(page);
  Press(VK_RETURN);
  ASSERT_TRUE(news->textShown);
  ASSERT_TRUE(Pump([&] { return !news->textLines.empty(); })) << "the article arrives";
  shot = Shoot(news, "run_news_article.png");
  EXPECT_GT(Ink(shot, news, kNewsTop, news->height(), 46), 20) << "the article's text";
  EXPECT_EQ(Ink(shot, news, kNewsTop, news->height(), 28), 0) << "the list is gone";
  FocusActive(page);
  Press(VK_ESCAPE);

  // 上证信息 from the menu: the exchange's notices under the two buttons.
  controls::TMenuItem* notices = frame_->Menu() != nullptr ? frame_->Menu()->Find("N44") : nullptr;
  ASSERT_NE(notices, nullptr);
  notices->Click();
  env_.driver.ProcessPending();
  auto* notes = dynamic_cast<info::TZQNote*>(page.ActiveView());
  ASSERT_NE(notes, nullptr) << "the menu item opens the notices";
  EXPECT_EQ(notes->ExchangeNumber(), 0u);
  ASSERT_TRUE(Pump([&] { return notes->lines.size() == 3; }));
  shot = Shoot(notes, "run_notices.png");
  EXPECT_GT(Ink(shot, notes, 0, 23, 59), 20) << "● 上海信息 ○ 深圳信息";
  EXPECT_GT(Ink(shot, notes, 23, 23 + 20 * 3, 28), 40) << "the three notices";
  EXPECT_GT(Ink(shot, notes, 23, notes->height(), 27), Area(notes, 23, notes->height()) / 2);

  // Back to the list, F10: the row's instrument in the header's first box,
  // the service's items beside it and the first item's text below the line.
  for (int i = 0; i < 3 && dynamic_cast<TReport*>(page.ActiveView()) == nullptr; ++i) {
    FocusActive(page);
    Press(VK_ESCAPE);
  }
  ASSERT_NE(dynamic_cast<TReport*>(page.ActiveView()), nullptr) << "Esc leads back to the list";
  FocusActive(page);
  Press(VK_F10);
  auto* f10 = dynamic_cast<info::TTextForm*>(page.ActiveView());
  ASSERT_NE(f10, nullptr) << "F10 opens the background text";
  ASSERT_TRUE(Pump([&] { return f10->Entries() == 3 && !f10->textLines.empty(); })) << "items and text arrive";
  shot = Shoot(f10, "run_f10.png");
  const int lineY = f10->width() < 810 ? 80 : 56;
  EXPECT_GT(Ink(shot, f10, 2, 50, 59), 200) << "the boxes, the name and the titles";
  EXPECT_GT(Ink(shot, f10, 2, 50, 60), 10) << "the selected item's title";
  EXPECT_GE(Ink(shot, f10, lineY, lineY + 1, 46), f10->width() - 2) << "the line under the header";
  EXPECT_GT(Ink(shot, f10, lineY + 2, f10->height(), 46), 20) << "the item's text";
}

// The machine's clock ahead of the service's: the login is dated by the
// machine, the cache files by the service's clock once it has come. A row's
// F10 opened after that must still show its items and text, not ask for its
// index again at every arrival (the index read as older than the login).
class InfoViewsBehindClockTest : public InfoViewsRunTest {
 protected:
  void SetUp() override {
    startMs_ = platform::UtcNowMs() / 60000 * 60000 - 3 * 3600 * 1000;
    InfoViewsRunTest::SetUp();
  }
};

TEST_F(InfoViewsBehindClockTest, F10OfARowShowsItsItemsWhenTheServiceClockIsBehind) {
  InitCurrentTime();  // as the program's start does: the machine's clock until the service's comes
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 3; }));
  ASSERT_TRUE(Pump([&] { return ServerClock().lastTick != 0; })) << "the service's clock comes";
  env_.driver.ProcessPending();
  FocusActive(page);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_F10);
  auto* f10 = dynamic_cast<info::TTextForm*>(page.ActiveView());
  ASSERT_NE(f10, nullptr) << "F10 opens the background text";
  EXPECT_TRUE(Pump([&] { return f10->Entries() > 0 && !f10->textLines.empty(); })) << "items and text arrive";
}

}  // namespace
