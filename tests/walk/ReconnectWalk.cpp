// The quote service drops the real-time connection under a trader's page:
// the terminal logs in again by itself, asks again for every instrument it
// showed, and the list's rows show quotes that move again. And the trader
// disconnects through 系统 > 断开连接: the connection light goes out.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr int kShanghaiRows = 6;
constexpr char kLiveLogin[] = "real-time login: user demo\n";
constexpr char kSubscription[] = "subscription:";
constexpr int kSystemMenuX = 22;  // 系统 on the menu bar
constexpr int kConnectItem = 7;   // 连接主站 / 断开连接, the menu's first item, from its last
// The status bar's connection panel, from the main window's bottom-right corner.
constexpr int kIndicatorFromRight = 36 + 83, kIndicatorW = 83, kStatusH = 30;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Where the n-th (1-based) occurrence of what starts in text, or npos.
std::size_t Nth(const std::string& text, const std::string& what, int n) {
  std::size_t at = std::string::npos;
  for (std::size_t from = 0; n > 0; --n, from = at + 1)
    if ((at = text.find(what, from)) == std::string::npos) return at;
  return at;
}

// The codes of the subscription line that starts at `at` of the log.
std::set<std::string> Codes(const std::string& log, std::size_t at) {
  const std::size_t end = log.find('\n', at);
  std::istringstream words(log.substr(at + sizeof kSubscription - 1, end - at - (sizeof kSubscription - 1)));
  std::set<std::string> codes;
  for (std::string w; words >> w;) codes.insert(w);
  return codes;
}

class ReconnectWalk : public WalkTest {
 protected:
  // The service closes the terminal's first real-time connection once it
  // has sent it some pushes (the page's quotes among them); later ones are
  // left alone.
  static void SetUpTestSuite() { OpenFaultySession("reconnect", "close-after 12 port=realtime conn=1\n"); }
  static void TearDownTestSuite() { CloseSession(); }

  static QRect Indicator() {
    const QSize size = S().Main() ? S().Main()->frame.size() : QSize(kScreenW, kScreenH);
    return QRect(size.width() - kIndicatorFromRight, size.height() - kStatusH, kIndicatorW, kStatusH);
  }
  // The hint the connection panel shows under the pointer (a pop-up of its
  // own); its width tells its text's length. Empty when none showed.
  static QRect IndicatorHint() {
    S().Screen().MoveTo(At(QPoint(20, 200)));  // away first: the panel sees the pointer come in
    WaitFor([] { return S().Screen().Popups().empty(); }, 3000);
    const std::vector<QRect> before = S().Screen().Popups();
    const QPoint over = At(Indicator().center());
    S().Screen().MoveTo(over);
    S().Screen().MoveTo(over + QPoint(2, 1));
    QRect hint;
    WaitFor(
        [&] {
          for (const QRect& popup : S().Screen().Popups()) {
            const bool old = std::find(before.begin(), before.end(), popup) != before.end();
            if (!old && std::abs(popup.center().y() - over.y()) < 80) hint = popup;
          }
          return !hint.isEmpty();
        },
        5000);
    S().Screen().MoveTo(At(QPoint(20, 200)));
    WaitFor([&] { return S().Screen().Popups().size() <= before.size(); }, 3000);
    return hint;
  }

  static std::string RowsWithoutQuotes() {
    std::string missing;
    for (int r = 1; r <= kShanghaiRows; ++r)
      if (!ShowsValue(Look(L::Cell(r, L::kOpenX, L::kOpenW))) || !ShowsValue(Look(L::Cell(r, L::kLastX, L::kLastW))))
        missing += " " + std::to_string(r);
    return missing;
  }
};

TEST_F(ReconnectWalk, ADroppedQuoteConnectionComesBackWithEveryRowQuotedAgain) {
  std::string log;
  ASSERT_TRUE(WaitFor([&] { return Nth(log = S().ServerLog(), kLiveLogin, 2) != std::string::npos; }, 120000))
      << "the terminal logs in to the real-time port again after the drop; the service wrote:\n"
      << log;
  const std::size_t again = Nth(log, kLiveLogin, 2);
  const std::size_t before = log.rfind(kSubscription, again);
  ASSERT_NE(before, std::string::npos) << "the page's instruments were asked for before the drop:\n" << log;
  const std::set<std::string> watched = Codes(log, before);
  EXPECT_GE(watched.size(), static_cast<std::size_t>(kShanghaiRows)) << log.substr(before, 400);

  // The same instruments asked for on the new connection, every one of them.
  std::set<std::string> missing = watched;
  WaitFor(
      [&] {
        log = S().ServerLog();
        missing = watched;
        for (std::size_t at = log.find(kSubscription, again); at != std::string::npos;
             at = log.find(kSubscription, at + 1))
          for (const std::string& code : Codes(log, at)) missing.erase(code);
        return missing.empty();
      },
      15000);
  std::string names;
  for (const std::string& code : missing) names += " " + code;
  EXPECT_TRUE(missing.empty()) << "not asked for again after the new login:" << names << "\nthe service wrote:\n"
                               << log.substr(before);

  // Every row of the list shows a quote, and the quotes move again.
  std::string empty;
  EXPECT_TRUE(WaitFor([&] { return (empty = RowsWithoutQuotes()).empty(); }, 15000))
      << "rows showing no quote after the reconnection:" << empty;
  const QRect last = L::Column(L::kLastX, L::kLastW, kShanghaiRows);
  const QImage prices = InkMask(Look(last));
  EXPECT_TRUE(WaitFor([&] { return Difference(InkMask(Look(last)), prices) > 0.002; }, 90000))
      << "the 最新 column moves again after the reconnection";
  EXPECT_EQ(Nth(S().ServerLog(), kLiveLogin, 3), std::string::npos) << "one new login is enough";
}

// 断开连接 puts the light out: the panel stops its round of lit letters and
// shows the cross, and its hint says 未联机 (a short hint where the connected
// one was long). The service is started afresh afterwards, its fault armed
// again, and the program logs in to it.
TEST_F(ReconnectWalk, DisconnectingPutsTheConnectionLightOutWithItsHint) {
  // The service's drop and the program's own return are over first, from
  // whatever state the group is in.
  ASSERT_TRUE(WaitFor([&] { return Count(S().ServerLog(), kLiveLogin) >= 2; }, 120000))
      << "the program logs in again after the service's drop:\n"
      << S().ServerLog();
  S().FocusMain();
  const QImage lit = Look(Indicator());
  ASSERT_TRUE(WaitChange(Indicator(), lit, 0.002, 5000)) << "the connected light runs its letters";
  const QRect connectedHint = IndicatorHint();
  ASSERT_FALSE(connectedHint.isEmpty()) << "the panel shows its hint while connected";

  ASSERT_TRUE(S().MenuItemFromBottom(kSystemMenuX, kConnectItem)) << "系统 opens";
  ASSERT_TRUE(S().AnswerBox("确认", "alt+y")) << "断开连接 asks first";
  ASSERT_TRUE(S().WaitWindowGone("确认", 5000));
  const QImage out = Settled(Indicator(), 3000);
  EXPECT_FALSE(WaitChange(Indicator(), out, 0.002, 3000)) << "the light holds still once disconnected";
  EXPECT_GT(Difference(out, lit), 0.01) << "the cross in place of the connected light";
  const QRect hint = IndicatorHint();
  ASSERT_FALSE(hint.isEmpty()) << "the panel shows its hint once disconnected";
  EXPECT_LT(hint.width(), connectedHint.width() * 2 / 3)
      << "未联机 is shorter than the connected hint: widths " << hint.width() << " and " << connectedHint.width();
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();

  Restart([] {
    std::string why;
    EXPECT_TRUE(S().RestartServer({}, &why)) << why;
  });
}

}  // namespace
}  // namespace walk
