// The page table and its index file, the page bar's state built from it and
// the page manager's edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/pagebar/PageCommands.h"
#include "app/pagebar/PageFiles.h"
#include "app/pagebar/PageTable.h"
#include "app/pagebar/TPageMngr.h"
#include "market/MarketTestEnv.h"
#include "pages/PagePaths.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte, so zero padding and line ends compare exactly. A file that cannot
// be opened reads as an empty string, so a comparison with non-empty expected bytes fails instead
// of throwing.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds an index image: a 4-byte version in host byte order, then one zero-padded record of 260
// bytes per path. Three paths give 4 + 3 * 260 = 784 bytes. Each path must fit in its record,
// because the copy takes its whole length.
std::string IndexBytes(const std::vector<std::string>& paths, std::uint32_t version = 1) {
  std::string out(4, '\0');
  std::memcpy(&out[0], &version, 4);
  for (const std::string& p : paths) {
    std::string record(260, '\0');
    std::memcpy(&record[0], p.data(), p.size());
    out += record;
  }
  return out;
}

class PageTableTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::EnsureQtApplication(); }
  // The path as the table and the index spell it, built on the configured user folder. HostUser
  // and HostSystem give the paths the tests use to reach the same kind of file on disk, so the two
  // spellings must not be mixed in an expectation.
  std::string UserPage(int d) { return Settings().userFolder + "vxpage" + std::to_string(d) + ".ppg"; }
  std::string HostUser(int d) { return env.user("vxpage" + std::to_string(d) + ".ppg"); }
  std::string HostSystem(int d) { return env.cfg("vxpage" + std::to_string(d) + ".ppg"); }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before a
  // following LoadPageIndex reads them.
  void WriteIndex(const std::string& bytes) { std::ofstream(env.user("vxpage.idx"), std::ios::binary) << bytes; }
  std::vector<std::string> Names(const PageTable& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.Count(); ++i) out.push_back(t.Name(i));
    return out;
  }
  // GoogleTest builds a new fixture object for each test, so every test starts with its own
  // environment.
  MarketTestEnv env;
};

// Fixes the load order: the surviving index entries come first, then the install pages, then the
// user pages. Page 5 is both listed and found in the user folder, yet it must appear once.
TEST_F(PageTableTest, IndexOrderThenScansOfInstallAndUserPages) {
  WritePageFile(HostSystem(0), "sys0");
  WritePageFile(HostUser(5), "u5");
  WritePageFile(HostUser(3), "u3");  // not listed: added by the user scan, not deleted
  WriteIndex(IndexBytes({UserPage(5), UserPage(9) /* gone: dropped quietly */}));
  PageTable t(Settings().userFolder);
  t.LoadPageIndex();
  EXPECT_EQ(Names(t), (std::vector<std::string>{"u5", "sys0", "u3"}));
  EXPECT_EQ(t.Path(1), "..\\cfg\\vxpage0.ppg");
  // The scans added pages: the index now lists all three in table order.
  EXPECT_EQ(ReadAll(env.user("vxpage.idx")), IndexBytes({UserPage(5), "..\\cfg\\vxpage0.ppg", UserPage(3)}));
}

TEST_F(PageTableTest, AnIndexOfAnotherVersionIsRebuiltFromTheScans) {
  WritePageFile(HostUser(1), "u1");
  // With the 260 filler bytes behind them, the three prefixes give first words of 02 00 00 00, 01
  // 00 78 78 and 78 78 78 78. None of them is version 1, so the index entries must be ignored and
  // the file written again from the scan.
  for (const std::string& damaged : {std::string("\x02\0\0\0", 4), std::string("\x01\0", 2), std::string()}) {
    WriteIndex(damaged + std::string(260, 'x'));
    PageTable t(Settings().userFolder);
    t.LoadPageIndex();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"u1"}));
    EXPECT_EQ(ReadAll(env.user("vxpage.idx")), IndexBytes({UserPage(1)}));
  }
}

TEST_F(PageTableTest, PageFilesThatFailTheHeaderTestAreSetAsideNotDeleted) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"4 bytes", "vxpa"},
      {"5-75 bytes: no length word to read", std::string("vxpage13") + std::string(40, '\0')},
      {"unknown magic", std::string("vxpage06") + std::string(80, '\0')},
  };
  // The bad file is written anew in each pass because the load before it renamed it. All passes
  // share one ".bad" name, so the byte comparison also shows that a later file replaces the one
  // set aside earlier.
  for (const Case& c : cases) {
    std::ofstream(HostUser(2), std::ios::binary) << c.bytes;
    PageTable t(Settings().userFolder);
    t.LoadPageIndex();
    EXPECT_EQ(t.Count(), 0) << c.what;
    EXPECT_FALSE(fs::exists(HostUser(2))) << c.what;
    EXPECT_EQ(ReadAll(HostUser(2) + ".bad"), c.bytes) << c.what;
  }
  // The file has 76 + 20 = 96 bytes while its length word says 21, so a good magic alone does not
  // admit it.
  WritePageFile(HostUser(2), "len", "vxpage13", 20, 1);  // the length word does not match the size
  PageTable t(Settings().userFolder);
  t.LoadPageIndex();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_TRUE(fs::exists(HostUser(2) + ".bad"));
  // An index naming a file outside the page folders leaves that file alone.
  const std::string outside = env.tree.path("elsewhere.ppg");
  std::ofstream(outside, std::ios::binary) << "junk";
  // The same table object loads a second time here, now from an index whose only entry lies
  // outside both page folders.
  WriteIndex(IndexBytes({outside}));
  t.LoadPageIndex();
  EXPECT_TRUE(fs::exists(outside));
}

// 64 install pages and 64 user pages make 128 entries, so user page 64 would be the 129th. The
// name at position 127 shows that the last place went to user page 63.
TEST_F(PageTableTest, TheScansStopAtAFullTable) {
  for (int d = 0; d < 64; ++d) {
    WritePageFile(HostSystem(d), "s" + std::to_string(d));
    WritePageFile(HostUser(d), "u" + std::to_string(d));
  }
  WritePageFile(HostUser(64), "never");
  PageTable t(Settings().userFolder);
  t.LoadPageIndex();
  EXPECT_EQ(t.Count(), PageTable::kMaxPages);
  EXPECT_EQ(t.Name(127), "u63");
}

// Install pages take the 13 bar buttons in table order. With 14 of them and one user page,
// positions 14 and 15 are left for the menus.
TEST_F(PageTableTest, BarButtonsForInstallPagesMenusForTheRest) {
  for (int d = 0; d < 14; ++d) WritePageFile(HostSystem(d), "s" + std::to_string(d));
  WritePageFile(HostUser(0), platform::GBK("我的一"));
  PageTable t(Settings().userFolder);
  t.LoadPageIndex();
  ASSERT_EQ(t.Count(), 15);
  app::PageCommands commands(
      t, [] { return nullptr; }, nullptr, 0);
  // The argument is the one-based position of the current page, the same numbering the tags use.
  // 15 is the user page, so no bar button may be pressed and the other button shows its name.
  commands.RebuildPageMenus(15);
  const app::PageBarState& bar = commands.Bar();
  for (int b = 0; b < 13; ++b) {
    EXPECT_TRUE(bar.pages[b].visible);
    EXPECT_EQ(bar.pages[b].tag, b + 1);
    EXPECT_FALSE(bar.pages[b].pressed);
  }
  // The 14th install page and the user page: in 导入页面 and the drop-down after its three lines.
  ASSERT_EQ(bar.importMenu.size(), 2u);
  EXPECT_EQ(bar.importMenu[0].caption, "s13");
  EXPECT_EQ(bar.importMenu[1].tag, 15);
  EXPECT_TRUE(bar.importMenu[1].checked);
  // Three fixed lines, the third being the separator, plus the two pages that have no button.
  ASSERT_EQ(bar.dropDown.size(), 5u);
  EXPECT_EQ(bar.dropDown[2].caption, "-");
  EXPECT_TRUE(bar.other.pressed);
  EXPECT_EQ(bar.other.tag, 1);
  EXPECT_EQ(bar.other.caption, platform::GBK("我的一"));

  // Position 2 is the second install page, whose button has index 1. The other button must then be
  // released and its tag must return to 0.
  commands.RebuildPageMenus(2);
  EXPECT_TRUE(commands.Bar().pages[1].pressed);
  EXPECT_FALSE(commands.Bar().other.pressed);
  EXPECT_EQ(commands.Bar().other.tag, 0);
  commands.RebuildPageMenus(-2);
  EXPECT_EQ(commands.Bar().other.caption, platform::GBK("我的页面"));
  // -1: the page of LP3.DAT.
  ASSERT_TRUE(WriteStartPage(env.user(""), "..\\cfg\\vxpage3.ppg"));
  // The stored start page is install page 3, which loads at zero-based position 3, so the button
  // with that index is pressed.
  commands.RebuildPageMenus(-1);
  EXPECT_TRUE(commands.Bar().pages[3].pressed);
}

TEST_F(PageTableTest, ManagerDeletesMovesAndRefuses) {
  WritePageFile(HostSystem(0), "sys");
  for (int d = 0; d < 3; ++d) WritePageFile(HostUser(d), "u" + std::to_string(d));
  PageTable t(Settings().userFolder);
  t.LoadPageIndex();
  ASSERT_EQ(Names(t), (std::vector<std::string>{"sys", "u0", "u1", "u2"}));
  app::TPageMngr dialog(nullptr, 0, t);
  // Names u0 as the page in use, which is why deleting row 1 is refused below. Row 0 is refused
  // for another reason, being an install page.
  dialog.SetManagerMode(UserPage(0));
  auto& dialogs = env.driver.Dialogs();

  dialog.ListBox1->setCurrentRow(0);
  dialog.Button1Click();
  dialog.ListBox1->setCurrentRow(1);
  dialog.Button1Click();
  EXPECT_EQ(env.Boxes(),
            (std::vector<std::string>{"提示:不允许删除系统页面。  ", "提示:您不能删除当前正在使用的页面。  "}));
  EXPECT_FALSE(dialog.Modified());

  dialog.ListBox1->setCurrentRow(0);
  dialog.XPButton1Click();  // 上移 on the first: nothing
  dialog.ListBox1->setCurrentRow(3);
  dialog.XPButton2Click();  // 下移 on the last: nothing
  EXPECT_FALSE(dialog.Modified());

  // The answer is queued before the click because the deletion asks its question inside the click
  // handler. Row 3 is still selected from the step above, so u2 is the page that goes.
  dialogs.AnswerBox(IDYES);
  dialog.Button1Click();  // the last entry, u2
  EXPECT_EQ(Names(t), (std::vector<std::string>{"sys", "u0", "u1"}));
  EXPECT_FALSE(fs::exists(HostUser(2)));
  EXPECT_EQ(dialog.ListBox1->count(), 3);
  dialog.ListBox1->setCurrentRow(2);
  dialog.XPButton1Click();
  EXPECT_EQ(Names(t), (std::vector<std::string>{"sys", "u1", "u0"}));
  // The selection moves with the entry, from row 2 to row 1, so a repeated click would go on
  // moving the same page.
  EXPECT_EQ(dialog.ListBox1->currentRow(), 1);
  EXPECT_TRUE(dialog.Modified());
}

// Without SetManagerMode the same button accepts the name typed in Edit1. The first click finds
// the box empty and the second a name already in the table; the third is accepted and leaves the
// path empty, as the page has no file yet.
TEST_F(PageTableTest, NamePromptRefusesEmptyAndTakenNames) {
  WritePageFile(HostUser(0), "taken");
  PageTable t(Settings().userFolder);
  t.LoadPageIndex();
  app::TPageMngr dialog(nullptr, 0, t);
  dialog.Button1Click();
  dialog.Edit1->setText("taken");
  dialog.Button1Click();
  EXPECT_EQ(env.Boxes(),
            (std::vector<std::string>{"未命名:请指定页面文件的名称。  ", "提示:同名页面已存在，请使用其它名称。  "}));
  dialog.Edit1->setText(QString::fromUtf8("新的"));
  dialog.Button1Click();
  EXPECT_EQ(std::string(dialog.Chosen().name), platform::GBK("新的"));
  EXPECT_EQ(dialog.Chosen().path[0], 0);
}

TEST_F(PageTableTest, AFullTableTakesNoNewPage) {
  for (int d = 0; d < 64; ++d) {
    WritePageFile(HostSystem(d), "s" + std::to_string(d));
    WritePageFile(HostUser(d), "u" + std::to_string(d));
  }
  PageTable t(Settings().userFolder);
  t.LoadPageIndex();
  app::PageCommands commands(
      t, [] { return nullptr; }, nullptr, 0);
  // An OK is queued for the dialog so that a false result cannot be put down to a cancelled one.
  // The expected box names the full table as the reason.
  env.driver.Dialogs().AnswerDialog("TPageMngr", IDOK);
  std::string name, path;
  EXPECT_FALSE(commands.AskPageRecord(&name, &path));
  EXPECT_EQ(env.Boxes(), (std::vector<std::string>{"提示:页面文件的数目已经达到上限，无法创建新页面。  "}));
}

}  // namespace
