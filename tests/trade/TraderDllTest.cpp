// Binding the broker library: every build variant of the stand-in library
// against the all-or-nothing rule and the two error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files/Library.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"
#include "trade/TraderDll.h"

namespace {

// Each variant keeps the file name TradeBridge.dll and differs only in its folder, so "v25" gives
// tradebridge-variants/v25/TradeBridge.dll under the program folder.
std::string variant(const char* name) {
  return platform::ProgramFolder() + "tradebridge-variants/" + name + "/TradeBridge.dll";
}

// Reads the table as a plain array of pointers and counts those that are not null. This holds only
// while the table is made of kTraderEntryCount pointer-sized entries with nothing before or
// between them.
int setEntries() {
  const auto* entries = reinterpret_cast<void* const*>(&TraderDll());
  int n = 0;
  for (int i = 0; i < kTraderEntryCount; ++i) n += entries[i] != nullptr;
  return n;
}

// The table is reached through free functions and outlives a single test, so it is unloaded on
// both sides of each one: no test starts with entries bound by an earlier one.
class TraderDllTest : public ::testing::Test {
 protected:
  void SetUp() override { UnloadTraderDll(); }
  void TearDown() override { UnloadTraderDll(); }
  platform::TestDriver driver_;
};

TEST_F(TraderDllTest, CurrentNamesBindEveryEntry) {
  ASSERT_EQ(LoadTraderDll(), 1);
  EXPECT_EQ(setEntries(), kTraderEntryCount);
  EXPECT_TRUE(TraderDllBound());
  EXPECT_EQ(TraderDll().GetTraderDllVersion(), 26);
  // Binding again finds the loaded libraries and fetches everything anew.
  ASSERT_EQ(LoadTraderDll(), 1);
  EXPECT_EQ(setEntries(), kTraderEntryCount);
  EXPECT_TRUE(driver_.Dialogs().Boxes().empty());
}

TEST_F(TraderDllTest, OldNamesBindLikeCurrentOnes) {
  ASSERT_EQ(LoadTraderDllFrom("WzKernel.dll", variant("oldnames")), 1);
  EXPECT_EQ(setEntries(), kTraderEntryCount);
  char name[kTradeNameSize];
  // Calls through the table, so an entry bound by its old name has to work and not merely be
  // non-null.
  EXPECT_GT(TraderDll().GetServerName(0, name, sizeof name), 0);
  EXPECT_STREQ(TraderEntryOldName(5), "Initialize");
}

TEST_F(TraderDllTest, MissingOptionalEntriesStillBind) {
  ASSERT_EQ(LoadTraderDllFrom("WzKernel.dll", variant("nooptional")), 1);
  EXPECT_EQ(setEntries(), kRequiredTraderEntries);
  EXPECT_EQ(TraderDll().QueryBank, nullptr);
  EXPECT_EQ(TraderDll().QueryCFMMC, nullptr);
  EXPECT_EQ(TraderDll().GetExchangeID, nullptr);
  EXPECT_NE(TraderDll().TradeInitialize, nullptr);
}

TEST_F(TraderDllTest, WrongVersionOrMissingRequiredEntryLeavesAnAllNullTable) {
  struct Case {
    const char* variant;
    // The versions on either side of the accepted 26 are both refused, so a newer library fails
    // just as an older one does.
    const char* text;
  } cases[] = {{"v25", kTraderMismatchText}, {"v27", kTraderMismatchText}, {"nosingleorder", kTraderInitFailedText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    ASSERT_EQ(LoadTraderDll(), 1);  // a bound table first: the failure must clear it
    // Drops earlier boxes so that the count of one below belongs to this load alone.
    driver_.Dialogs().Clear();
    EXPECT_EQ(LoadTraderDllFrom("WzKernel.dll", variant(c.variant)), 0);
    EXPECT_EQ(setEntries(), 0);
    EXPECT_FALSE(TraderDllBound());
    ASSERT_EQ(driver_.Dialogs().Boxes().size(), 1u);
    const auto& box = driver_.Dialogs().Boxes()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "错误");
    EXPECT_NE(box.type & MB_TOPMOST, 0u);
    EXPECT_EQ(box.type & MB_ICONERROR, MB_ICONERROR);
  }
  // The mismatch text ends in two spaces, which are part of the expected wording.
  EXPECT_EQ(std::string(kTraderMismatchText).substr(std::strlen(kTraderMismatchText) - 2), "  ");
}

TEST_F(TraderDllTest, MissingLibraryFileChangesNothingAndSaysNothing) {
  EXPECT_EQ(LoadTraderDllFrom("NoCompanion.dll", "TradeBridge.dll"), 0);
  EXPECT_EQ(LoadTraderDllFrom("WzKernel.dll", variant("nosuchvariant")), 0);
  EXPECT_EQ(setEntries(), 0);
  ASSERT_EQ(LoadTraderDll(), 1);
  // Unlike a refused version, which empties the table, a file that is not found leaves the earlier
  // binding usable.
  EXPECT_EQ(LoadTraderDllFrom("WzKernel.dll", variant("nosuchvariant")), 0);
  EXPECT_EQ(setEntries(), kTraderEntryCount);  // the bound library stays bound
  EXPECT_TRUE(driver_.Dialogs().Boxes().empty());
}

}  // namespace
