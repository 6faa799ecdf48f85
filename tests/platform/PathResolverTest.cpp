/*
 * Checks that a path in any case and with backslashes resolves to the spelling on disk, and that
 * names with no match keep the case given. The fixture builds a small tree before each test: files
 * under cfg and Data, and an empty bin. Tests with relative paths make bin the working folder, so
 * that a leading ".." reaches the tree. The last test makes the same demands of the file functions
 * instead of calling ResolvePath.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/files/FileApi.h"

namespace {

using platform::ResolvePath;
using platform::testing::ScopedWorkingFolder;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

// "盶" is B1 5C in GBK and "盇" B1 41: the trail bytes look like "\" and "A".
const std::string kTrail5C = "\xB1\x5C";
// Folding 41 to 61 as if it were a letter would give B1 61, a different character and so a
// different file name.
const std::string kTrailA = "\xB1\x41";

struct PathRow {
  const char* name;
  std::string given;     // as the system writes it, relative to bin/
  std::string expected;  // what must come back
};

class PathResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(root_.path("cfg/Setting.ini"), "x");
    WriteBytes(root_.path("Data/SH/day/600000.DA1"), "x");
    WriteBytes(root_.path("cfg/" + kTrail5C + "Abc/f.txt"), "x");
    WriteBytes(root_.path("cfg/" + kTrailA + "/g.txt"), "x");
    std::filesystem::create_directories(root_.path("bin"));
  }
  TempFolder root_;
};

// Each ".." takes away the nearest name before it: in ..\a\b\..\..\Data the two inner ones cancel
// b, then a. The leading ".." has no name to cancel and stays.
TEST_F(PathResolverTest, MatchesEachExistingComponentIgnoringCase) {
  const PathRow rows[] = {
      {"exact", "..\\cfg\\Setting.ini", "../cfg/Setting.ini"},
      {"upper folder", "..\\CFG\\Setting.ini", "../cfg/Setting.ini"},
      {"every level", "..\\data\\sh\\DAY\\600000.da1", "../Data/SH/day/600000.DA1"},
      {"forward slashes too", "../CFG/SETTING.INI", "../cfg/Setting.ini"},
      {"leading dot kept", ".\\..\\Cfg\\setting.ini", "./../cfg/Setting.ini"},
      {"name\\.. collapsed though the name is missing", "..\\gone\\..\\CFG\\setting.ini", "../cfg/Setting.ini"},
      {"name\\.. collapsed inside the path", "..\\cfg\\NewDir\\..\\SETTING.INI", "../cfg/Setting.ini"},
      {"every level collapsed", "..\\a\\b\\..\\..\\Data\\.\\sh\\DAY\\600000.da1", "../Data/SH/day/600000.DA1"},
      {"new file takes the case given", "..\\CFG\\New.Ini", "../cfg/New.Ini"},
      {"new folders take the case given", "..\\CFG\\NewDir\\Sub\\X.TXT", "../cfg/NewDir/Sub/X.TXT"},
      {"trailing separator kept", "..\\CFG\\", "../cfg/"},
      {"5C trail byte is not a separator", "..\\CFG\\" + kTrail5C + "ABC\\F.TXT", "../cfg/" + kTrail5C + "Abc/f.txt"},
      {"letter trail byte is not folded", "..\\cfg\\\xB1\x61\\g.txt", "../cfg/\xB1\x61/g.txt"},
      {"letter trail byte matches itself", "..\\cfg\\" + kTrailA + "\\G.TXT", "../cfg/" + kTrailA + "/g.txt"},
  };
  // The guard has to outlive the loop, as every row starts from bin.
  ScopedWorkingFolder cwd(root_.path("bin"));
  for (const auto& r : rows) EXPECT_EQ(ResolvePath(r.given), r.expected) << r.name;
}

TEST_F(PathResolverTest, AbsolutePathsResolveToo) {
  EXPECT_EQ(ResolvePath(root_.path("CFG\\SETTING.INI")), root_.path("cfg/Setting.ini"));
}

TEST_F(PathResolverTest, ExactMatchWinsOverLookAlikes) {
  // cfg now holds two names that differ only in case, which needs a case-sensitive file system.
  // "S" (0x53) sorts before "s" (0x73), hence Setting.ini for the third spelling.
  WriteBytes(root_.path("cfg/setting.ini"), "y");
  ScopedWorkingFolder cwd(root_.path("bin"));
  EXPECT_EQ(ResolvePath("..\\cfg\\setting.ini"), "../cfg/setting.ini");
  EXPECT_EQ(ResolvePath("..\\cfg\\Setting.ini"), "../cfg/Setting.ini");
  // Neither spelling given: the smallest name in byte order, every time.
  EXPECT_EQ(ResolvePath("..\\cfg\\SETTING.INI"), "../cfg/Setting.ini");
}

// The folder's names are remembered while it is at rest; adding or removing a
// name changes the folder's time, and the next look-up sees it.
TEST_F(PathResolverTest, NamesAddedToAFolderAtRestAreSeen) {
  const std::string cfg = root_.path("cfg");
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(cfg, 1'600'000'000'000));
  // No name matches yet, so the last part keeps its capitals while CFG becomes cfg. This miss may
  // now be remembered.
  EXPECT_EQ(ResolvePath(root_.path("CFG/NEW.INI")), root_.path("cfg/NEW.INI"));
  WriteBytes(root_.path("cfg/New.ini"), "x");
  EXPECT_EQ(ResolvePath(root_.path("CFG/NEW.INI")), root_.path("cfg/New.ini"));
  // The folder again shows the time it had before New.ini was added. The list remembered from then
  // must not come back.
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(cfg, 1'600'000'000'000));
  EXPECT_EQ(ResolvePath(root_.path("CFG/NEW.INI")), root_.path("cfg/New.ini"));
  std::filesystem::remove(root_.path("cfg/New.ini"));
  EXPECT_EQ(ResolvePath(root_.path("CFG/NEW.INI")), root_.path("cfg/NEW.INI"));
}

TEST_F(PathResolverTest, FileFunctionsGoThroughTheResolver) {
  ScopedWorkingFolder cwd(root_.path("bin"));
  EXPECT_TRUE(platform::FileExists("..\\CFG\\SETTING.INI"));
  EXPECT_TRUE(platform::DirectoryExists("..\\DATA\\sh"));
  // Only the last name is new: the folder must be found as "Abc", and New.dat is created inside
  // it.
  const platform::FileHandle fd = platform::OpenFile("..\\CFG\\" + kTrail5C + "abc\\New.dat", platform::kFileWrite,
                                                     platform::OpenDisposition::kCreateNew);
  ASSERT_NE(fd, platform::kNoFile);
  platform::CloseFileHandle(fd);
  EXPECT_TRUE(std::filesystem::exists(root_.path("cfg/" + kTrail5C + "Abc/New.dat")));
}

}  // namespace
