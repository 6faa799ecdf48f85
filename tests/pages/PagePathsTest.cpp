/*
 * Checks the rules that decide what may happen to a page file, given its path. Two of the tests,
 * on names and on save and open choices, pass plain strings; the others build real files, folders
 * and links in a TempFolder, because their answers depend on what is on disk. The protection rule
 * feeds the save rule: a path that counts as protected must also make DecidePageSave refuse, and
 * the tests assert the two side by side.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/TempFolder.h"
#include "pages/PagePaths.h"

namespace {
using platform::testing::ReadBytes;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;
namespace fs = std::filesystem;

TEST(PagePaths, NamesAndProtectedPaths) {
  EXPECT_EQ(UserPagePath("/home/u/", 3), "/home/u/vxpage3.ppg");
  // Install pages in any letter case: "..\CFG\vxpage0.ppg" is the same file.
  for (const char* p : {"Default", "..\\CFG\\default.ppg", "..\\cfg\\vxpage0.ppg", "x..\\cfg\\vxpage12.ppg",
                        "..\\CFG\\vxpage0.ppg", "..\\Cfg\\VXPAGE3.ppg"})
    EXPECT_TRUE(IsProtectedPagePath(p)) << p;
  EXPECT_EQ(DecidePageSave(2, "..\\CFG\\vxpage0.ppg"), PageSaveAction::kNothing) << "no auto-save over an install page";
  // The bare word is matched by case, "Default" but not "default", while install paths match in
  // any case. A page name alone does not protect: vxpage0.ppg in a user folder stays writable.
  for (const char* p : {"default", "/home/u/vxpage0.ppg", ""}) EXPECT_FALSE(IsProtectedPagePath(p)) << p;
  for (const char* n : {"vxpage0.ppg", "vxpage63.ppg", "Default.ppg", "DEFAULT.PPG"})
    EXPECT_TRUE(IsPageFileName(n)) << n;
  // Numbers run from 0 to 63 without a leading zero, and nothing may follow the extension. LP3.DAT
  // is the start page record that lives in the same user folder, so it must not pass for a page.
  for (const char* n :
       {"vxpage64.ppg", "vxpage.ppg", "vxpage01.ppg", "vxpage1.ppg.bak", "vxpage.idx", "LP3.DAT", "vxpagex.ppg"})
    EXPECT_FALSE(IsPageFileName(n)) << n;
}

TEST(PagePaths, InstallPagesAreProtectedHoweverTheirPathIsSpelt) {
  TempFolder t;
  for (const char* f : {"cfg/vxpage0.ppg", "cfg/Default.ppg", "cfg/notes.ppg", "user/vxpage0.ppg"})
    WriteBytes(t.path(f), "page");
  fs::create_directories(t.path("bin"));
  fs::create_symlink(t.path("cfg/vxpage0.ppg"), t.path("user/vxpage7.ppg"));
  // The relative paths below start at bin, so "../cfg" reaches the cfg folder made above.
  platform::testing::ScopedWorkingFolder inBin(t.path("bin"));
  const std::string linked = t.path("user/vxpage7.ppg");
  const std::string absolute = t.path("cfg/vxpage0.ppg");
  // vxpage9.ppg was never written, so protection cannot depend on the file existing. The link sits
  // in the user folder but leads to an install page, and saving through it would change that page.
  for (const std::string& p : {std::string("../cfg/vxpage0.ppg"), std::string("..\\cfg\\.\\vxpage0.ppg"),
                               std::string("..\\CFG\\.\\VXPAGE0.PPG"), std::string("../bin/../cfg/vxpage0.ppg"),
                               std::string(".././cfg//vxpage9.ppg"), absolute, linked}) {
    EXPECT_TRUE(IsInstallPagePath(p)) << p;
    EXPECT_TRUE(IsProtectedPagePath(p)) << p;
    EXPECT_EQ(DecidePageSave(2, p), PageSaveAction::kNothing) << p;
    EXPECT_EQ(DecidePageSave(0, p), PageSaveAction::kNothing) << p;
  }
  EXPECT_TRUE(IsProtectedPagePath("../cfg/./default.ppg"));
  // The default page is protected without being an install page; the two checks are not
  // interchangeable.
  EXPECT_FALSE(IsInstallPagePath("../cfg/./default.ppg"));
  // Each path meets half of the rule: a page name outside cfg, and a file in cfg without a page
  // name.
  for (const char* p : {"../user/vxpage0.ppg", "../cfg/notes.ppg"}) {
    EXPECT_FALSE(IsProtectedPagePath(p)) << p;
    EXPECT_EQ(DecidePageSave(2, p), PageSaveAction::kInPlace) << p;
  }
}

TEST(PagePaths, SaveAndOpenChoices) {
  struct Save {
    int mode;
    const char* path;
    PageSaveAction action;
  } saves[] = {
      {0, "/u/vxpage3.ppg", PageSaveAction::kInPlace},
      {2, "/u/vxpage3.ppg", PageSaveAction::kInPlace},
      {0, "Default", PageSaveAction::kNothing},
      {2, "..\\cfg\\vxpage0.ppg", PageSaveAction::kNothing},
      {0, "..\\cfg\\default.PPG", PageSaveAction::kNothing},
      {0, "", PageSaveAction::kAskName},
      {2, "", PageSaveAction::kNothing},
      {1, "Default", PageSaveAction::kAskName},
  };
  // Mode 2 never asks in these rows: with no path it does nothing, where mode 0 asks for a name.
  // Mode 1 asks even when the current page is protected.
  for (const Save& c : saves) EXPECT_EQ(DecidePageSave(c.mode, c.path), c.action) << c.mode << c.path;
  // Mode 1 ignores both candidates and mode 2 goes straight to the default page. Mode 0 takes the
  // first candidate that is not empty, and the word "Default" is turned into the file's path.
  EXPECT_EQ(ChoosePageToOpen(1, "x", "y"), "");
  EXPECT_EQ(ChoosePageToOpen(2, "x", "y"), "..\\CFG\\Default.ppg");
  EXPECT_EQ(ChoosePageToOpen(0, "/u/a.ppg", "y"), "/u/a.ppg");
  EXPECT_EQ(ChoosePageToOpen(0, "", "/u/b.ppg"), "/u/b.ppg");
  EXPECT_EQ(ChoosePageToOpen(0, "", "Default"), "..\\CFG\\Default.ppg");
  EXPECT_EQ(ChoosePageToOpen(0, "", ""), "..\\CFG\\Default.ppg");
}

TEST(PagePaths, BadFilesAreSetAsideOnlyInsidePageFolders) {
  TempFolder t;
  const std::string user = t.path("user") + "/";
  const std::string cfg = t.path("cfg") + "/";
  const std::string other = t.path("other") + "/";
  for (const std::string& f : {user + "vxpage2.ppg", cfg + "vxpage0.ppg", other + "vxpage2.ppg", user + "notes.txt"})
    WriteBytes(f, "junk");
  // Name and folder are both acceptable here; only the link's target lies outside.
  fs::create_symlink(other + "vxpage2.ppg", user + "vxpage5.ppg");
  struct Case {
    std::string path;
    bool moved;
  } cases[] = {
      {user + "vxpage2.ppg", true},
      {cfg + "vxpage0.ppg", true},
      {other + "vxpage2.ppg", false},          // outside both folders
      {user + "../other/vxpage2.ppg", false},  // climbs out
      {user + "notes.txt", false},             // not a page file name
      {user + "vxpage5.ppg", false},           // a link to elsewhere
      {user + "vxpage9.ppg", false},           // missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SetAsidePageFile(c.path, user, cfg), c.moved);
  }
  EXPECT_EQ(ReadBytes(user + "vxpage2.ppg.bad"), "junk");
  EXPECT_FALSE(fs::exists(user + "vxpage2.ppg"));
  // Three cases lead to this file: directly, by climbing out of the user folder, and through the
  // link. It must survive all of them.
  EXPECT_TRUE(fs::exists(other + "vxpage2.ppg"));
  EXPECT_TRUE(fs::exists(user + "notes.txt"));
}

TEST(PagePaths, StartPageRecord) {
  TempFolder t;
  const std::string user = t.path() + "/";
  EXPECT_EQ(ReadStartPage(user), "");
  ASSERT_TRUE(WriteStartPage(user, "Default"));
  // The record has a fixed size: the 7 characters of "Default" still give 260 bytes.
  EXPECT_EQ(ReadBytes(user + "LP3.DAT").size(), 260u);
  EXPECT_EQ(ReadStartPage(user), "Default");
  ASSERT_TRUE(WriteStartPage(user, user + "vxpage4.ppg"));
  EXPECT_EQ(ReadStartPage(user), user + "vxpage4.ppg");
  // A path as long as the whole record is refused, and the refusal leaves the earlier record
  // readable.
  EXPECT_FALSE(WriteStartPage(user, std::string(260, 'a')));
  EXPECT_EQ(ReadStartPage(user), user + "vxpage4.ppg");
  WriteBytes(user + "LP3.DAT", std::string(259, 'b'));  // short: counts as empty
  EXPECT_EQ(ReadStartPage(user), "");
}

}  // namespace
