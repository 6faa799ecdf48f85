// Two starts in a row with the same user and install folders, as a trader's
// second day begins: the second start finds the first one's files (settings,
// cached market data) and must show the same page with every quote.
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr int kShanghaiRows = 6;

class WarmStartWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("warmstart", false); }
  static void TearDownTestSuite() { CloseSession(); }

  static std::string RowsWithoutQuotes() {
    std::string missing;
    for (int r = 1; r <= kShanghaiRows; ++r)
      if (!ShowsValue(Look(L::Cell(r, L::kOpenX, L::kOpenW))) || !ShowsValue(Look(L::Cell(r, L::kLastX, L::kLastW))))
        missing += " " + std::to_string(r);
    return missing;
  }
  void StartShowQuotesAndClose(int start) {
    std::string why;
    ASSERT_TRUE(S().StartProgram(&why)) << why;
    ASSERT_TRUE(S().LogIn(&why)) << why;
    std::string missing;
    const bool filled = WaitFor([&] { return (missing = RowsWithoutQuotes()).empty(); }, 15000);
    EXPECT_TRUE(filled) << "start " << start << ": rows of 上海证券 still showing ---:" << missing;
    if (!filled) KeepScreen("start" + std::to_string(start));
    EXPECT_EQ(S().CloseFromMenu(), 0) << S().ProgramErrors();
    EXPECT_FALSE(S().SanitizerReport()) << S().ProgramErrors();
  }
};

TEST_F(WarmStartWalk, TheFirstStartShowsEveryQuote) { StartShowQuotesAndClose(1); }

TEST_F(WarmStartWalk, TheSecondStartShowsEveryQuoteToo) { StartShowQuotesAndClose(2); }

}  // namespace
}  // namespace walk
