// A trader's walk through the news and the exchange notices of the running
// program: lists filled by the test quote service, an article and a notice
// opened from them, and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TraderWalkFixture.h"
#include "info/InfoViews.h"
#include "platform/text/GbkCodec.h"

namespace {

using apptest::TraderWalkTest;

// The lines of a text pane joined (UTF-8), to look for a service's text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += platform::GbkToUtf8(l) + "\n";
  return all;
}

// F9: the headlines of the service, newest first; Enter opens the article,
// which arrives from the service into the open pane; Esc back to the list
// and from the list back to the quote list.
TEST_F(TraderWalkTest, NewsArticleOpenedFromTheList) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 1; }));
  FocusActive(page);
  Press(VK_F9);
  auto* news = dynamic_cast<info::TMsgForm*>(page.ActiveView());
  ASSERT_NE(news, nullptr) << "F9 opens the news";
  ASSERT_TRUE(Pump([&] {
    return std::count_if(news->lines.begin(), news->lines.end(), [](const info::NewsLine& l) { return l.value > 0; }) >=
           10;
  })) << "the headlines arrive";
  // Newest first: the first headline line is the service's highest id.
  const auto first =
      std::find_if(news->lines.begin(), news->lines.end(), [](const info::NewsLine& l) { return l.value > 0; });
  EXPECT_EQ(static_cast<uint32_t>(first->value), server_->news().news().back().id);
  const quoteserver::NewsItem* item = server_->news().find(static_cast<uint32_t>(first->value));
  ASSERT_NE(item, nullptr);
  EXPECT_NE(platform::GbkToUtf8(first->text).find(item->title), std::string::npos) << platform::GbkToUtf8(first->text);

  FocusActive(page);
  news->selected = static_cast<int>(first - news->lines.begin());
  Press(VK_RETURN);
  ASSERT_TRUE(news->textShown) << "Enter opens the article";
  ASSERT_TRUE(Pump([&] { return Joined(news->textLines).find("本报讯") != std::string::npos; }))
      << "the article arrives: " << Joined(news->textLines);
  EXPECT_NE(Joined(news->textLines).find(item->title), std::string::npos);
  EXPECT_EQ(platform::GbkToUtf8(news->lines[news->selected].text).rfind("★", 0), 0u) << "the line is marked read";
  Shoot("walk_news_article.png");

  FocusActive(page);
  Press(VK_ESCAPE);
  EXPECT_FALSE(news->textShown) << "Esc from the article back to the headlines";
  EXPECT_EQ(page.ActiveView(), news);
  FocusActive(page);
  Press(VK_ESCAPE);
  ASSERT_NE(page.ActiveView(), nullptr);
  EXPECT_EQ(page.ActiveView()->m_Attr.kind, VIEW_REPORT) << "Esc from the headlines back to the list";
}

// 71 Enter: the Shanghai notices from the service, newest first; Enter opens
// a notice's text, which arrives from the service; 72 Enter switches the
// view to the Shenzhen notices.
TEST_F(TraderWalkTest, ExchangeNoticesFromTheKeyboard) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 1; }));
  FocusActive(page);
  TypeCode("71");
  auto* notes = dynamic_cast<info::TZQNote*>(page.ActiveView());
  ASSERT_NE(notes, nullptr) << "71 Enter opens the exchange notices";
  EXPECT_EQ(notes->ExchangeNumber(), 0u);
  const auto served = server_->news().notices(0);
  ASSERT_TRUE(Pump([&] { return notes->lines.size() == served.size(); })) << "the notice list arrives";
  // Newest first: the service's last notice is the list's first line.
  EXPECT_NE(platform::GbkToUtf8(notes->lines[0].text).find(served.back()->title), std::string::npos)
      << platform::GbkToUtf8(notes->lines[0].text);

  FocusActive(page);
  notes->selected = 0;
  Press(VK_RETURN);
  ASSERT_TRUE(notes->textShown) << "Enter opens the notice";
  ASSERT_TRUE(Pump([&] { return Joined(notes->textLines).find("各会员单位") != std::string::npos; }))
      << "the notice text arrives: " << Joined(notes->textLines);
  EXPECT_NE(Joined(notes->textLines).find(served.back()->title), std::string::npos);
  Shoot("walk_notice.png");
  FocusActive(page);
  Press(VK_ESCAPE);
  EXPECT_FALSE(notes->textShown) << "Esc from the notice back to the list";

  FocusActive(page);
  TypeCode("72");
  EXPECT_EQ(page.ActiveView(), notes) << "the same view turns to the other exchange";
  EXPECT_EQ(notes->ExchangeNumber(), 2u);
  const auto shenzhen = server_->news().notices(2);
  ASSERT_TRUE(Pump([&] { return notes->lines.size() == shenzhen.size(); })) << "the Shenzhen notices arrive";
  FocusActive(page);
  notes->selected = 0;
  Press(VK_RETURN);
  EXPECT_EQ(notes->PendingName(), shenzhen.back()->name) << "a Shenzhen notice";
}

}  // namespace
