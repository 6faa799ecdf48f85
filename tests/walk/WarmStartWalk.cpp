// Two starts in a row with the same user and install folders, as a trader's
// second day begins: the second start finds the first one's files (settings,
// cached market data) and must show the same page with every quote.
#include <filesystem>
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
    EXPECT_EQ(S().CloseFromMenu(), 0) << S().CloseFailure() << "\n" << S().ProgramErrors();
    EXPECT_FALSE(S().SanitizerReport()) << S().ProgramErrors();
  }
};

// A first start finds no files of an earlier one: after another scenario
// the user folder (but its account: the saved login and the key its password
// is sealed with) and the install's data go first.
TEST_F(WarmStartWalk, TheFirstStartShowsEveryQuote) {
  if (S().Started()) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(S().UserDir()))
      if (e.path().filename() != "SERVER.INI" && e.path().filename() != "protect.key") fs::remove_all(e.path());
    for (const fs::directory_entry& e : fs::directory_iterator(S().Work() + "/dist/data")) fs::remove_all(e.path());
  }
  StartShowQuotesAndClose(1);
}

// The second start finds the files of a first one: of this scenario's own
// when none came before.
TEST_F(WarmStartWalk, TheSecondStartShowsEveryQuoteToo) {
  if (!S().Started()) StartShowQuotesAndClose(1);
  StartShowQuotesAndClose(2);
}

}  // namespace
}  // namespace walk
