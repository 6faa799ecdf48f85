// The start-up sequence of the settings object in a temporary install tree,
// and the settings operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "HexBytes.h"
#include "MarketTestEnv.h"
#include "market/IStartupHooks.h"
#include "market/ProfileAccess.h"
#include "market/TUtilData.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"

namespace {

// Stands in for the real start-up hooks and notes the calls in order, so a test can check that the
// clock check was started exactly once.
class RecordingHooks : public IStartupHooks {
 public:
  void StartClockCheck() override { steps.push_back("clock"); }
  std::vector<std::string> steps;
};

// Gives each test a fresh install tree with small configuration files. Tests add or overwrite
// files first, then call Start, and afterwards look at the global settings and the files on disk.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStartupHooks(&hooks);
    fixtures::WriteText(env.cfg("Setting.ini"), "[Parameter]\r\nMaxDataRecords=9000\r\nF10Mode=1\r\n");
    // Schemes 0 and 2 hold different values for COLOR01, so the loaded colour tells which scheme
    // was chosen.
    fixtures::WriteText(env.cfg("clrfont.ini"), "[Color0]\r\nCOLOR01=1\r\n[Color2]\r\nCOLOR01=255\r\nCOLOR64=7\r\n");
    fixtures::WriteText(env.cfg("defui.ini"), "[UI]\r\nDetailItem31=5,6\r\n");
    fixtures::WriteText(env.cfg("NightTrade.ini"), "[Option]\r\nResortTrade=0\r\nBeginMinute=1260\r\n");
  }
  // The hooks object is a member of the fixture, so the global pointer to it must be cleared
  // before the fixture is destroyed.
  void TearDown() override { SetStartupHooks(nullptr); }
  // The constructor runs the whole start-up. The object is gone when this returns, but its results
  // stay in Settings() and in the files.
  void Start() { TUtilData data(env.tree.path("bin/kalo")); }
  // Stored folder names end in a backslash and may mix both separators, so they are compared as
  // plain strings; host() turns such a path into one the file system can open.
  std::string appFolder() const { return env.tree.path("xdg") + "\\kalo\\"; }
  std::string host(const std::string& path) const { return platform::ResolvePath(path); }

  MarketTestEnv env;
  RecordingHooks hooks;
};

}  // namespace

TEST_F(StartUp, EmptyUserPathUsesTheApplicationDataFolderAndCopiesDefaults) {
  std::filesystem::current_path("/");  // the program folder becomes the working folder
  Start();
  EXPECT_EQ(std::filesystem::current_path(), env.tree.root() / "bin");
  EXPECT_EQ(Settings().userFolder, appFolder());
  EXPECT_FALSE(std::filesystem::exists(env.cfg("UserPath.INI")));
  for (const char* name : {"Setting.ini", "clrfont.ini", "defui.ini"}) {
    EXPECT_EQ(fixtures::ReadBytes(host(UserFile(name))), fixtures::ReadBytes(env.cfg(name))) << name;
  }
  EXPECT_EQ(fixtures::ReadBytes(host(UserFile("blocks.ini"))),
            Hex("5b 46 69 6c 65 49 6e 66 6f 5d 0d 0a 56 65 72 73 69 6f 6e 3d 31 0d 0a 0d 0a "
                "5b ce d2 b5 c4 b0 e5 bf e9 5d 0d 0a"));
  // LP3.DAT is a fixed block of 260 bytes holding a NUL-terminated page path. This tree has no
  // vxpage0.ppg, so the path is still written but one message box reports the missing page.
  auto lp3 = fixtures::ReadBytes(host(UserFile("LP3.DAT")));
  ASSERT_EQ(lp3.size(), 260u);
  EXPECT_STREQ(reinterpret_cast<const char*>(lp3.data()), "..\\cfg\\vxpage0.ppg");
  ASSERT_EQ(env.Boxes().size(), 1u);
  EXPECT_EQ(env.Boxes()[0], "错误:文件 Vxpage0.ppg 不存在，页面无法正常显示。  ");
  EXPECT_EQ(hooks.steps, (std::vector<std::string>{"clock"}));
  EXPECT_EQ(Settings().maxDataRecords, 9000);
  EXPECT_EQ(Settings().f10Mode, 1);
  EXPECT_EQ(Settings().resortTrade, 0);
  EXPECT_EQ(Settings().beginMinute, 1260);
  // Keys count from one and the array from zero: COLOR01 is colors[0]. The 1 comes from scheme 0,
  // used when no theme has been stored.
  EXPECT_EQ(Settings().colors[0], 1u);
  EXPECT_NE(Settings().currentTime, 0u);
}

TEST_F(StartUp, UserFolderProbeAndFallback) {
  // A writable folder is used with a "\" added and UserPath.INI is left alone.
  std::string writable = env.tree.path("users/li");
  fixtures::WriteText(env.cfg("UserPath.INI"), "[Path]\r\nUserPath=" + writable + "\r\n");
  auto before = fixtures::ReadBytes(env.cfg("UserPath.INI"));
  Start();
  EXPECT_EQ(Settings().userFolder, writable + "\\");
  EXPECT_TRUE(std::filesystem::exists(writable + "/blocks.ini"));
  EXPECT_EQ(fixtures::ReadBytes(env.cfg("UserPath.INI")), before);

  // A folder that cannot be created (its parent is a file) moves under the
  // application-data folder, keeping its last component, and is remembered.
  fixtures::WriteText(env.tree.path("afile"), "x");
  // A regular file stands where the parent folder should be, so creating the folder fails whatever
  // rights the test runs with.
  fixtures::WriteText(env.cfg("UserPath.INI"), "[Path]\r\nUserPath=" + env.tree.path("afile") + "\\zhang\\\r\n");
  Start();
  EXPECT_EQ(Settings().userFolder, appFolder() + "zhang\\");
  // Reading the setting back shows that the replacement folder was written to UserPath.INI, so the
  // next start uses it directly.
  EXPECT_EQ(mkt::ProfileString("..\\cfg\\UserPath.INI", "Path", "UserPath", ""), appFolder() + "zhang\\");
  EXPECT_TRUE(std::filesystem::is_directory(env.tree.path("xdg/kalo/zhang")));
}

TEST_F(StartUp, StartPageIsRepairedOnlyWhenItNamesNoFile) {
  fixtures::WriteText(env.cfg("vxpage0.ppg"), "page");
  fixtures::WriteText(env.tree.path("cfg/mine.ppg"), "page");
  std::filesystem::create_directories(env.tree.path("xdg/kalo"));
  // A stored path that names an existing file is kept; "Default" and an empty entry are replaced.
  // The standard page exists here, so no message box may appear.
  struct Row {
    std::string stored;
    std::string after;
  } rows[] = {
      {"Default", "..\\cfg\\vxpage0.ppg"}, {"..\\cfg\\mine.ppg", "..\\cfg\\mine.ppg"}, {"", "..\\cfg\\vxpage0.ppg"}};
  for (const Row& r : rows) {
    std::vector<std::uint8_t> lp3(260, 0);
    std::copy(r.stored.begin(), r.stored.end(), lp3.begin());
    fixtures::WriteBytes(env.tree.path("xdg/kalo/LP3.DAT"), lp3);
    Start();
    auto now = fixtures::ReadBytes(env.tree.path("xdg/kalo/LP3.DAT"));
    ASSERT_EQ(now.size(), 260u);
    EXPECT_STREQ(reinterpret_cast<const char*>(now.data()), r.after.c_str()) << r.stored;
  }
  EXPECT_TRUE(env.Boxes().empty());
}

TEST_F(StartUp, ColumnTablesUpgradeOnlyWhereTheUserHasNone) {
  // TableDef1 is missing from the user's file and gets copied. TableDef2 exists there and stays as
  // it is, although its version 1 is below the 3 offered. TableDef3 has version 0 and is not
  // copied.
  fixtures::WriteText(env.cfg("Setting.ini"),
                      "[TableDef1]\r\nver=3\r\nName=Q\r\nCount=2\r\nId=1,2\r\nColWidth=\r\n"
                      "[TableDef2]\r\nver=3\r\nName=New\r\n[TableDef3]\r\nver=0\r\nName=Never\r\n");
  std::filesystem::create_directories(env.tree.path("xdg/kalo"));
  fixtures::WriteText(env.tree.path("xdg/kalo/Setting.ini"), "[TableDef2]\r\nver=1\r\nName=Mine\r\n");
  Start();
  std::string user = UserFile("Setting.ini");
  EXPECT_EQ(mkt::ProfileString(user, "TableDef1", "Id", ""), "1,2");
  EXPECT_EQ(mkt::ProfileString(user, "TableDef1", "ColWidth", "none"), "none");  // empty values are not copied
  EXPECT_EQ(mkt::ProfileString(user, "TableDef2", "Name", ""), "Mine");
  EXPECT_EQ(mkt::ProfileString(user, "TableDef3", "Name", "none"), "none");
}

TEST_F(StartUp, SchemesLoadAndLongFaceNamesAreCut) {
  std::filesystem::create_directories(env.tree.path("xdg/kalo"));
  // LastTheme picks scheme 2, so the sections read below are Color2 and Font2. The file name is in
  // lower case here and must still be found as Setting.ini.
  fixtures::WriteText(env.tree.path("xdg/kalo/setting.ini"), "[Parameter]\r\nLastTheme=2\r\n");
  // A face name holds at most 14 bytes, so 31 letters are cut to 14. The second font is A plus
  // two-byte characters: six of them make 13 bytes, and a seventh would need 15. The third name
  // ends at its blank.
  std::string longFace(31, 'F');
  fixtures::WriteText(env.tree.path("xdg/kalo/clrfont.ini"),
                      "[Color2]\r\nCOLOR01=255\r\nCOLOR64=7\r\n[Font2]\r\nFONT01=5,16," + longFace +
                          "\r\nFONT02=1,14,A" + platform::GBK("微软雅黑微软雅黑") + "\r\nFONT03=2,9,Arial Black\r\n");
  Start();
  EXPECT_EQ(Settings().scheme, 2);
  EXPECT_EQ(Settings().colors[0], 255u);
  EXPECT_EQ(Settings().colors[63], 7u);
  EXPECT_EQ(Settings().colors[1], 0u);
  const FontRecord* f = Settings().fonts;
  EXPECT_EQ(f[0].style, 5);
  EXPECT_EQ(f[0].size, 16);
  EXPECT_EQ(std::string(f[0].face), std::string(14, 'F'));
  EXPECT_EQ(std::string(f[1].face), "A" + platform::GBK("微软雅黑微软"));  // 14 bytes would split a character
  EXPECT_STREQ(f[2].face, "Arial");
  EXPECT_EQ(f[15].size, 12);  // the built-in default
  EXPECT_EQ(std::string(f[15].face), platform::GBK("宋体"));
}

TEST(Settings, CycleOrderParseAndSave) {
  MarketTestEnv env;
  // An entry is a flag digit followed by a period name, so 115 is flag 1 with period 15, while 11
  // is flag 1 with period 1. A repeated period counts once, and periods not listed follow in
  // number order with flag 0.
  struct Row {
    const char* text;
    std::vector<int> order;  // number * 10 + flag
  } rows[] = {
      {"1D,1D,0W", {81, 90, 0, 10, 20, 30, 40, 50, 60, 70, 100, 110, 120, 130, 140}},
      {"115,11", {51, 11, 0, 20, 30, 40, 60, 70, 80, 90, 100, 110, 120, 130, 140}},
      {"0T,11,13,15,115,130,160,1120,1240,0Y,1D,1W,1M,1S,0X",
       {0, 11, 21, 41, 51, 61, 71, 131, 141, 30, 81, 91, 101, 111, 120}},
      {"1Q,0D", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140}},  // reading resumes at ","
      {"1", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140}},
  };
  for (const Row& r : rows) {
    mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", r.text);
    LoadCycleOrder();
    std::vector<int> got;
    for (int i = 0; i < kPeriodCount; ++i) got.push_back(Settings().cycleOrder[i] * 10 + Settings().cycleFlags[i]);
    EXPECT_EQ(got, r.order) << r.text;
  }
  // Saving writes the complete list, so the two stored entries come back first and the other
  // thirteen follow with flag 0.
  mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", "115,11");
  LoadCycleOrder();
  SaveCycleOrder();
  EXPECT_EQ(mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", ""),
            "115,11,0T,03,0Y,05,030,060,0D,0W,0M,0S,0X,0120,0240");
}

TEST(Settings, DetailItemLists) {
  MarketTestEnv env;
  std::uint8_t items[32];
  LoadDetailItemsOfKind(0, items);  // built-in default
  EXPECT_EQ(items[0], 31);
  EXPECT_EQ(items[25], 14);
  // A zero ends the list, so the built-in one has 26 entries.
  EXPECT_EQ(items[26], 0);
  // The key is DetailItem3 followed by the kind, here 2.
  fixtures::WriteText(env.cfg("defui.ini"), "[UI]\r\nDetailItem32=7,8\r\n");
  LoadDetailItemsOfKind(2, items);
  EXPECT_EQ(items[1], 8);
  // Forty numbers are offered for 32 places. After the 300 the values equal their positions, so
  // the last place holds 31 and the rest are dropped.
  std::string many = "300";
  for (int i = 1; i < 40; ++i) many += "," + std::to_string(i);
  fixtures::WriteText(UserFile("defui.ini"), "[UI]\r\nDetailItem36=" + many + "\r\n");
  LoadDetailItemsOfKind(6, items);
  EXPECT_EQ(items[0], 44);  // 300 keeps its low 8 bits
  EXPECT_EQ(items[31], 31);

  std::uint8_t saved[32] = {3, 2, 1};
  SaveDetailItemsOfKind(4, saved);
  EXPECT_EQ(mkt::ProfileString(UserFile("defui.ini"), "UI", "DetailItem34", ""), "3,2,1");
  // An empty list saved by the user must load as empty and not bring back the default items.
  std::uint8_t empty[32] = {};
  SaveDetailItemsOfKind(4, empty);
  LoadDetailItemsOfKind(4, items);
  EXPECT_EQ(items[0], 0);

  struct Row {
    int type, list;
  } rows[] = {{1, 1}, {2, 0}, {3, 2}, {4, 3}, {6, 4}, {7, 5}, {8, 6}, {5, 0}};
  for (const Row& r : rows) EXPECT_EQ(DetailListOfMarketType(r.type), r.list);
}

TEST(Settings, UpDownColorIndex) {
  // Slot 20 means unchanged, 21 higher and 19 lower. A value of 0 also gives 20 instead of
  // counting as a fall from 100. The last row needs an unsigned comparison: as a signed number
  // 0xFFFFFFFF would be below 1.
  struct Row {
    std::uint32_t value, reference;
    int slot;
  } rows[] = {{0, 100, 20}, {100, 100, 20}, {101, 100, 21}, {99, 100, 19}, {0xFFFFFFFF, 1, 21}};
  for (const Row& r : rows) EXPECT_EQ(UpDownColorIndex(r.value, r.reference), r.slot);
}

// The install tree's shipped defaults load into a full scheme.
TEST_F(StartUp, ShippedDefaultsLoad) {
  const char* dataDir = std::getenv("KALO_TEST_DATA_DIR");  // set by CTest: tests/market/data
  ASSERT_NE(dataDir, nullptr);
  auto shipped = (std::filesystem::path(dataDir) / "../../../dist-template/cfg").lexically_normal();
  // The copy replaces the small files from SetUp and so must come before Start. Seeing 15000 below
  // instead of 9000, and 1200 instead of 1260, shows that these files were the ones read.
  std::filesystem::copy(shipped, env.tree.path("cfg"),
                        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  Start();
  EXPECT_EQ(Settings().maxDataRecords, 15000);
  EXPECT_EQ(Settings().colors[0], 0u);                 // dark background
  // The slots of UpDownColorIndex line up with the one-based keys: 21 for a rise is colors[20], 19
  // for a fall is colors[18].
  EXPECT_EQ(Settings().colors[20], RGB(255, 60, 60));  // rising red
  EXPECT_EQ(Settings().colors[18], RGB(0, 230, 0));    // falling green
  // A missing key would load without an error, so each one is looked up in the user's copy by its
  // name, COLOR01 onwards.
  for (int i = 1; i <= kColorSlots; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "COLOR%02d", i);
    EXPECT_NE(mkt::ProfileString(UserFile("clrfont.ini"), "Color0", key, ""), "") << key;
  }
  for (const FontRecord& f : Settings().fonts) EXPECT_GT(f.size, 0);
  EXPECT_EQ(std::string(Settings().fonts[15].face), platform::GBK("宋体"));
  EXPECT_EQ(mkt::ProfileString(UserFile("Setting.ini"), "TableDef11", "Name", ""), platform::GBK("沪深 300"));
  EXPECT_EQ(Settings().beginMinute, 1200);
  EXPECT_EQ(mkt::ProfileString(UserFile("clrfont.ini"), "Color0", "Name", ""), platform::GBK("经典黑"));
  std::uint8_t items[32];
  LoadDetailItemsOfKind(1, items);
  EXPECT_EQ(items[0], 17);
}

// A save killed half-way in an earlier run left its temporary files; the
// start-up removes them (a pid far above any the kernel hands out is gone).
TEST_F(StartUp, RemovesTemporaryFilesOfSavesKilledInEarlierRuns) {
  // The suffix carries the process id and a counter after the real file name. One leftover goes
  // into the program's cfg folder and one into the user folder, as both must be cleared, while the
  // real Setting.ini stays.
  const std::string stale = ".~kalo999999999-0";
  fixtures::WriteText(env.cfg("Setting.ini" + stale), "half");
  fixtures::WriteText(env.tree.path("xdg/kalo/defui.ini" + stale), "half");
  Start();
  EXPECT_FALSE(std::filesystem::exists(env.cfg("Setting.ini" + stale)));
  EXPECT_FALSE(std::filesystem::exists(env.tree.path("xdg/kalo/defui.ini" + stale)));
  EXPECT_TRUE(std::filesystem::exists(env.cfg("Setting.ini")));
}
