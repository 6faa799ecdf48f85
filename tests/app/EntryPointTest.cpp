// The entry point's installation checks, each as a table, and the order of
// the whole sequence.
#include "app/EntryPoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QIcon>
#include <stdexcept>

#include "AppTestSupport.h"
#include "TempInstallTree.h"
#include "app/FramePlacement.h"
#include "market/UtilSettings.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace {

namespace fs = std::filesystem;

TEST(EntryPoint, ReadsTheBuildNumber) {
  EXPECT_EQ(app::ReadBuildNumber(), 1);
  EXPECT_NE(app::BuildNumber(), 0u);
}

TEST(EntryPoint, FreeSpaceThreshold) {
  struct Case {
    std::uint64_t bytes;
    bool warns;
  };
  // The limit is 50 * 1024 * 1024 = 52428800 bytes: exactly that much is enough, one byte less
  // warns. 1ull << 40 does not fit in 32 bits, so a narrowed size would show up here.
  for (const Case& c : {Case{52'428'800, false}, Case{52'428'799, true}, Case{0, true}, Case{1ull << 40, false}}) {
    const std::string text = app::FreeSpaceWarning("D:\\kalo\\", c.bytes);
    EXPECT_EQ(!text.empty(), c.warns) << c.bytes;
    if (c.warns) {
      // The drive in the text comes from the folder passed in, and the two trailing spaces are
      // part of the message.
      EXPECT_EQ(text, "D:盘剩余空间小于50M，卡洛星盘可能无法正常运行。  ");
    }
  }
}

class TradeLogPurgeTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { std::ofstream(tree_.path("bin/" + name)) << "x"; }
  bool Exists(const std::string& name) { return fs::exists(tree_.path("bin/" + name)); }
  fixtures::TempInstallTree tree_;  // bin/ is the working folder
};

TEST_F(TradeLogPurgeTest, LogsOlderThan30DaysGo) {
  struct Case {
    const char* name;
    CTime64 today;
    bool kept;
  };
  // Age is counted from the date in the name, as the files themselves are created during the test.
  // From 2013-01-01 to 01-31 is 30 days and the log stays; on 02-01 it is 31 and the log goes.
  // Letter case in the name does not matter, and another extension is left alone.
  const Case cases[] = {
      {"TBInterB2C20130101.klg", CTime64(2013, 1, 31), true},
      {"TBInterB2C20130101.klg", CTime64(2013, 2, 1), false},
      {"tbinterb2c20130101.KLG", CTime64(2013, 1, 31), true},
      {"tbinterb2c20130101.KLG", CTime64(2013, 2, 1), false},
      {"TBInterB2C20121231.klg", CTime64(2013, 1, 30), true},  // across the year end
      {"TBInterB2C20121231.klg", CTime64(2013, 1, 31), false},
      {"TBInterB2Cabc.klg", CTime64(2013, 1, 1), false},  // no date: long ago
      {"TBInterB2C20130101.txt", CTime64(2014, 1, 1), true},
  };
  for (const Case& c : cases) {
    Touch(c.name);
    app::PurgeOldTradeLogs(c.today);
    EXPECT_EQ(Exists(c.name), c.kept) << c.name << " " << c.today.GetTime();
    // Clears a file that was kept, so the next case starts with an empty slate; removing one
    // already purged does no harm.
    fs::remove(tree_.path(std::string("bin/") + c.name));
  }
  fs::create_directory(tree_.path("bin/TBInterB2C20000101.klg"));  // a folder is never deleted
  app::PurgeOldTradeLogs(CTime64(2013, 1, 1));
  EXPECT_TRUE(fs::is_directory(tree_.path("bin/TBInterB2C20000101.klg")));
}

// Runs the whole start sequence with its outer effects replaced: free space comes from a field,
// the main window is a counter, and boxes and shell calls are recorded by the test driver. Tests
// prepare files in the tree, call RunEntry and read those records.
class EntrySequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings are shared by the whole program, so they are reset here and again in TearDown to
    // keep one test's user folder out of the next.
    Settings() = UtilSettings{};
    Settings().userFolder = tree_.path("user") + "/";
    fs::create_directories(tree_.path("user"));
  }
  void TearDown() override { Settings() = UtilSettings{}; }

  app::EntryEnvironment Env() {
    app::EntryEnvironment env;
    env.programFile = tree_.path("bin/kalo");
    // Records the order in which folders are asked. The hooks capture this and read freeBytes when
    // called, so a test may change it any time before the run, but the environment must not
    // outlive the fixture.
    env.freeSpace = [this](const std::string& folder, std::uint64_t* bytes) {
      folders.push_back(folder);
      *bytes = freeBytes;
      return true;
    };
    env.runMainWindow = [this] { ++windows; };
    return env;
  }
  // Joins caption and text with a colon, so one comparison checks both.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : driver_.Dialogs().Boxes()) out.push_back(b.caption + ":" + b.text);
    return out;
  }

  fixtures::TempInstallTree tree_;
  platform::TestDriver driver_;
  std::vector<std::string> folders;
  // Far above the 50M limit, so no space warning appears unless a test lowers it.
  std::uint64_t freeBytes = 1ull << 40;
  int windows = 0;
};

TEST_F(EntrySequenceTest, ChecksPassThenTheMainWindowRuns) {
  freeBytes = 52'428'799;
  // A log name without a date counts as old, so its absence afterwards proves that the purge ran
  // as part of the sequence.
  std::ofstream(tree_.path("bin/TBInterB2Cabc.klg")) << "x";
  EXPECT_EQ(app::RunEntry(Env()), 0);
  EXPECT_EQ(windows, 1);
  // Both folders warned: the program folder, then the user folder.
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[1], Settings().userFolder);
  ASSERT_EQ(Boxes().size(), 2u);
  // After the caption and colon the folder part is ".\", two characters just like the "D:" in
  // FreeSpaceThreshold: the program folder is named relative to the working folder.
  EXPECT_EQ(Boxes()[0], "警告:.\\盘剩余空间小于50M，卡洛星盘可能无法正常运行。  ");
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].owner, 0u);
  EXPECT_FALSE(fs::exists(tree_.path("bin/TBInterB2Cabc.klg")));
  EXPECT_FALSE(fs::exists(tree_.path("bin/___wt___.dat")));  // the probe is gone again
}

TEST_F(EntrySequenceTest, UpdateHandOffOnlyWhenTheCopierExists) {
  fs::create_directories(tree_.path("bin/update"));
  // Result=1 asks for the hand-off and stays in place for both runs, so the copier file created
  // between them is the only difference.
  std::ofstream(tree_.path("bin/update/update.ini")) << "[Update]\r\nResult=1\r\n";
  EXPECT_EQ(app::RunEntry(Env()), 0);
  EXPECT_EQ(windows, 1);  // no copier: a normal start, the flag left as it was
  std::ifstream flag(tree_.path("bin/update/update.ini"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(flag), {}), "[Update]\r\nResult=1\r\n");
  EXPECT_TRUE(driver_.Shell().Events().empty());

  std::ofstream(tree_.path("bin/swapin")) << "#!/bin/sh\n";
  EXPECT_EQ(app::RunEntry(Env()), 0);
  // The count is still 1 from the first run; a second window would have made it 2.
  EXPECT_EQ(windows, 1);  // handed off: the program ends
  ASSERT_EQ(driver_.Shell().Events().size(), 1u);
  EXPECT_EQ(app::SwapInCommandLine("kalo"), ".\\swapin.exe -start:kalo");
  EXPECT_EQ(app::SwapInCommandLine(""), ".\\swapin.exe");
}

// An exception that leaves the main window's creation is shown by the
// entry's guard and the program ends; the install's icon becomes the
// program's icon before the window is made.
TEST_F(EntrySequenceTest, AnExceptionFromTheMainWindowIsShownAndTheIconIsTheInstalls) {
  fs::copy_file(apptest::InstallTemplateFile("bin/kaloico.ico"), tree_.path("bin/kaloico.ico"));
  // A copy of the usual environment with just the window hook exchanged, so the checks before it
  // run as in the other tests.
  app::EntryEnvironment env = Env();
  bool iconSet = false;
  env.runMainWindow = [&] {
    iconSet = !QGuiApplication::windowIcon().isNull();
    throw std::runtime_error("主窗口创建失败");
  };
  // The result is 0 after a failure too, so the box and not the return value tells it from a
  // normal start.
  EXPECT_EQ(app::RunEntry(env), 0);
  EXPECT_TRUE(iconSet);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "卡洛星盘:主窗口创建失败");
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].type, static_cast<UINT>(MB_TOPMOST | MB_ICONERROR));
  EXPECT_EQ(platform::ApplicationTitle(), "卡洛星盘");
  const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(16, 16))) << "the icon file holds both sizes";
}

TEST_F(EntrySequenceTest, AFailedWriteProbeEndsTheStart) {
  // A folder in the probe file's place makes the probe fail for any user.
  fs::create_directory(tree_.path("bin/___wt___.dat"));
  EXPECT_EQ(app::RunEntry(Env()), 0);
  EXPECT_EQ(windows, 0);
  EXPECT_TRUE(folders.empty());  // nothing after the probe ran
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "错误:" + app::WriteProbeFailureText());
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].type, static_cast<UINT>(MB_TOPMOST | MB_ICONERROR));
}

TEST(FramePlacement, SavedPositionRestoresOnlyALargeEnoughVisibleWindow) {
  const std::vector<RECT> monitors = {RECT{0, 0, 1920, 1080}};
  struct Case {
    const char* wndPos;
    bool restores;
  };
  // The setting reads as a flag, left, top, width and height. It restores with flag 0, at least
  // 250 by 275 in size, and some part on a monitor: left -700 with width 800 ends at x = 100 and
  // still shows, while left 3000 lies beyond 1920.
  for (const Case& c : {Case{"0,10,10,249,400", false}, Case{"0,10,10,250,275", true}, Case{"0,10,10,250,274", false},
                        Case{"2,10,10,800,600", false}, Case{"1,10,10,800,600", false}, Case{"", false},
                        Case{"0,3000,3000,800,600", false}, Case{"0,-700,10,800,600", true}, Case{"0,abc", false}}) {
    const auto r = app::PlacementFromSetting(c.wndPos, monitors);
    EXPECT_EQ(r.has_value(), c.restores) << c.wndPos;
  }
  const auto r = app::PlacementFromSetting("0,10,20,250,275", monitors);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->left, 10);
  EXPECT_EQ(r->top, 20);
  // The last two figures are a size, not corners: 10 + 250 = 260 and 20 + 275 = 295.
  EXPECT_EQ(r->right, 260);
  EXPECT_EQ(r->bottom, 295);
  // Figures near the integer limit do not wrap round onto the screen: the
  // far edges stay at the limit, and the window stays maximised.
  for (const char* huge :
       {"0,2147483000,10,800,600", "0,-2147483000,-2147483000,2147483647,2147483647", "0,10,10,99999999999,600"}) {
    const auto wide = app::PlacementFromSetting(huge, monitors);
    // Either outcome is accepted for these strings; what must not come back is a rectangle whose
    // edges have crossed.
    if (wide) {
      EXPECT_GE(wide->right, wide->left) << huge;
      EXPECT_GE(wide->bottom, wide->top) << huge;
    }
  }
  // 2147483000 + 800 is 153 above the largest 32-bit integer; wrapped, the right edge would turn
  // negative.
  EXPECT_FALSE(app::PlacementFromSetting("0,2147483000,10,800,600", monitors))
      << "past the screen, not wrapped onto it";
  const auto big = app::PlacementFromSetting("0,10,10,99999999999,600", monitors);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->right, 2147483647);
}

}  // namespace
