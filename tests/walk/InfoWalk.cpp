// The information views a trader opens from the quote list: the news (F9)
// with a headline's article, the exchange notices (71 Enter) with a notice's
// text, and F10's company text of the selected row. Each shows its text in
// the list's pane, and Esc brings the list back.
#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;

// The info views draw their text dark red on black.
int RedTextPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += qRed(p) > 90 && qRed(p) < 200 && qGreen(p) < 40 && qBlue(p) < 40 ? 1 : 0;
    }
  return n;
}

class InfoWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("info"); }
  static void TearDownTestSuite() { CloseSession(); }

  static QRect Codes() { return L::Column(L::kCodeX, L::kCodeW, 6); }
  // A strip of the pane shows a line of the view's text.
  static bool ShowsText(const QRect& strip) {
    return WaitFor(
        [&] {
          const QImage seen = Look(strip);
          return InkRows(seen, qRgb(0, 0, 0)) >= 8 && RedTextPixels(seen) >= 40;
        },
        8000);
  }
  // What the service was asked to open after a place in its log ("news-text"
  // gives the article's id, "notice-text" the exchange and the notice's name).
  static std::optional<std::string> Opened(const std::string& kind, std::size_t from) {
    const std::string head = "request: " + kind + " ";
    std::optional<std::string> what;
    WaitFor(
        [&] {
          const std::string log = S().ServerLog();
          const std::size_t at = log.find(head, from);
          const std::size_t end = at == std::string::npos ? at : log.find('\n', at);
          if (end == std::string::npos) return false;
          what = log.substr(at + head.size(), end - at - head.size());
          return true;
        },
        8000);
    return what;
  }
  // The newest headline the service sent: the one the list shows first.
  static unsigned NewestHeadline() {
    const std::string log = S().ServerLog();
    const std::regex line("sent: headlines([ 0-9]*)\n");
    unsigned newest = 0;
    for (std::sregex_iterator m(log.begin(), log.end(), line), end; m != end; ++m) {
      std::istringstream ids((*m)[1].str());
      for (unsigned id = 0; ids >> id;) newest = std::max(newest, id);
    }
    return newest;
  }
  // The exchange's notices as the service last sent them, oldest first.
  static std::vector<std::string> SentNotices(const std::string& exchange) {
    const std::string log = S().ServerLog(), head = "sent: notices " + exchange + " ";
    const std::size_t at = log.rfind(head);
    if (at == std::string::npos) return {};
    std::istringstream names(log.substr(at + head.size(), log.find('\n', at) - at - head.size()));
    std::vector<std::string> out;
    for (std::string name; names >> name;) out.push_back(name);
    return out;
  }
  // Esc (as often as it takes, at most three times) gives the pane its list back.
  static bool BackToTheList(const QImage& codesMask) {
    for (int i = 0; i < 3; ++i) {
      Keys("Escape");
      if (WaitFor([&] { return Difference(InkMask(Look(Codes())), codesMask) < 0.05; }, 3000)) return true;
    }
    return false;
  }
};

TEST_F(InfoWalk, F9ShowsTheNewsAndEnterAHeadlinesArticle) {
  const QImage codes = InkMask(Settled(Codes()));
  Click(L::Row(1));
  const QImage list = Settled(L::kPane);
  Keys("F9");
  QImage headlines;
  ASSERT_TRUE(WaitChange(L::kPane, list, 0.1, 8000, &headlines)) << "F9 shows the news in the list's pane";
  headlines = Settled(L::kPane);
  EXPECT_GE(InkRows(Look(QRect(40, 90, 520, 280)), qRgb(0, 0, 0)), 100) << "a page of headlines";
  const std::size_t before = S().ServerLog().size();
  Keys("Return");
  EXPECT_TRUE(WaitChange(L::kPane, headlines, 0.05, 8000)) << "Enter opens the first headline";
  EXPECT_EQ(Opened("news-text", before), std::to_string(NewestHeadline()))
      << "the article asked for is the first (newest) headline's";
  EXPECT_TRUE(ShowsText(QRect(40, 140, 520, 20))) << "the article's text shows";
  EXPECT_TRUE(BackToTheList(codes));
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

TEST_F(InfoWalk, SeventyOneShowsTheNoticesAndEnterANoticesText) {
  const QImage codes = InkMask(Settled(Codes()));
  Click(L::Row(1));
  const QImage list = Settled(L::kPane);
  ASSERT_TRUE(TypeIntoWizard("71")) << "71 opens the keyboard wizard and Enter takes its offer";
  QImage notices;
  ASSERT_TRUE(WaitChange(L::kPane, list, 0.1, 8000, &notices)) << "71 Enter shows the notices";
  notices = Settled(L::kPane);
  const std::size_t before = S().ServerLog().size();
  Keys("Return");
  EXPECT_TRUE(WaitChange(L::kPane, notices, 0.02, 8000)) << "Enter opens the first notice";
  // The list shows the newest notice first; the service sends them oldest first.
  const std::vector<std::string> sent = SentNotices("0");
  ASSERT_FALSE(sent.empty()) << "the service sent 上海信息's notices";
  EXPECT_EQ(Opened("notice-text", before), "0 " + sent.back()) << "the text asked for is the first notice's";
  EXPECT_TRUE(ShowsText(QRect(40, 100, 520, 20))) << "the notice's text shows";
  EXPECT_TRUE(BackToTheList(codes));
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// The service's clock runs behind the machine's here (yesterday's morning):
// the row's company items must come all the same.
TEST_F(InfoWalk, F10ShowsTheCompanyTextOfTheSelectedRow) {
  const QImage codes = InkMask(Settled(Codes()));
  Click(L::Row(3));
  const QImage list = Settled(L::kPane);
  Keys("F10");
  EXPECT_TRUE(WaitChange(L::kPane, list, 0.1, 8000)) << "F10 shows the company data in the list's pane";
  EXPECT_TRUE(ShowsText(QRect(40, 165, 520, 20))) << "the 公司概况 text shows";
  EXPECT_TRUE(BackToTheList(codes));
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// A double click in F10's text selects a word there: the text stays (F10
// has no list of its own to go back to).
TEST_F(InfoWalk, ADoubleClickInF10sTextKeepsTheText) {
  const QImage codes = InkMask(Settled(Codes()));
  Click(L::Row(3));
  const QImage list = Settled(L::kPane);
  Keys("F10");
  ASSERT_TRUE(WaitChange(L::kPane, list, 0.1, 8000)) << "F10 shows the company data in the list's pane";
  const QRect line(40, 165, 520, 20);
  ASSERT_TRUE(ShowsText(line)) << "the 公司概况 text shows";
  const QImage text = Settled(L::kPane);
  DoubleClick(QPoint(120, line.center().y()));
  const QImage after = Settled(L::kPane);
  EXPECT_TRUE(ShowsText(line)) << "the text stays after the double click";
  EXPECT_LT(Difference(after, text), 0.05) << "the pane shows the same text (a word selected at most)";
  EXPECT_GT(Difference(InkMask(Look(Codes())), codes), 0.05) << "the list does not come back";
  EXPECT_TRUE(BackToTheList(codes));
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
