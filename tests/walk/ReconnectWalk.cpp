// The quote service drops the real-time connection under a trader's page:
// the terminal logs in again by itself, asks again for every instrument it
// showed, and the list's rows show quotes that move again.
#include <set>
#include <sstream>
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr int kShanghaiRows = 6;
constexpr char kLiveLogin[] = "real-time login: user demo\n";
constexpr char kSubscription[] = "subscription:";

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

}  // namespace
}  // namespace walk
