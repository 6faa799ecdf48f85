// The indicator manager and its two formula stores: hand-laid store bytes,
// round trips, the merge by group name, dropped definitions, damaged and
// hostile stores, crash-safe saves and the save thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "IndexStoreTestSupport.h"
#include "formula/DesEnc.h"
#include "formula/IndexFiles.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"

using namespace index_test;

namespace {

// This must equal the default that IndexStoreKey returns: the save thread is started without a
// key, and its test reads the result with this one.
const std::string kKey = "7Q42MWRTZ5KHX83J";

// Caption and text of each box in the order shown, so one comparison checks the wording, the
// number and the order.
std::vector<std::string> BoxTexts(platform::TestDriver& driver) {
  std::vector<std::string> out;
  for (const auto& b : driver.Dialogs().Boxes()) out.push_back(b.caption + ":" + b.text);
  return out;
}

// Both folders are created up front because saving does not create them; the tests with a gone
// folder rely on that.
struct StoreFolder {
  TempFolder dir;
  // Initialised from dir, which therefore has to be declared before it.
  IndexStorePaths paths{dir.path("cfg/VxIndexS.dat"), dir.path("user/vxindexu.dat")};
  StoreFolder() {
    std::filesystem::create_directories(dir.path("cfg"));
    std::filesystem::create_directories(dir.path("user"));
  }
  // Enciphers any bytes given, so a test can lay down a store that the save code would not write.
  void WriteStore(const std::string& path, const std::string& plain) {
    WriteBytes(path, CDesEnc(kKey.c_str()).EncryptToContainer(plain));
  }
  std::string ReadStore(const std::string& path) {
    std::string plain;
    EXPECT_TRUE(CDesEnc(kKey.c_str()).DecryptContainer(ReadBytes(path), &plain)) << path;
    return plain;
  }
};

// Groups A (system S1, user U1, system S2), B (user U2 with parameters and a
// password), C (empty).
void Fill(CVxIndexManager& m) {
  CVxIndexGroup* a = AddGroup(m, "A");
  // S1 and S2 have the user definition U1 between them. The split into two stores loses that
  // position: after a reload the order is S1, S2, U1.
  a->AddIndex(Def("S1", "X:C;", kIndexSystem | kIndexPaneMain));
  a->AddIndex(Def("U1", "Y:MA(C,5);"));
  a->AddIndex(Def("S2", "Z:H-L;", kIndexSystem));
  CVxIndexGroup* b = AddGroup(m, "B");
  auto u2 = Def("U2", "M:MA(C,N);", kIndexProtected, {Param("N", 1, 100, 12)});
  std::strcpy(u2->password, "secret");
  std::strcpy(u2->description, "desc");
  u2->SetUsage("how to use");
  b->AddIndex(std::move(u2));
  AddGroup(m, "C");
}

// The fields are fixed in size and cut to fit: the 16-letter name keeps 15 letters and the
// 600-byte description 511, which leaves room for the terminating zero.
TEST(IndexStore, HandLaidEntryKeepsItsFieldMeanings) {
  std::string plain = StoreHeader();
  Fixed(plain, platform::GBK("趋势"), 32);
  plain += '\x07';  // any non-zero tag opens an entry
  plain += Entry({"ABCDEFGHIJKLMNOP",
                  "pw",
                  std::string(600, 'd'),
                  {Param("N", 1, 100, 12), Param("N", 1, 9, 9)},
                  "X:MA(C,N);",
                  "use it",
                  static_cast<std::int32_t>(kIndexSystem | kIndexPaneOverlay)});
  // A zero tag closes the group, and the next bytes are taken as the name of another one. The
  // second zero closes that group with no entries in it.
  plain += '\0';
  Fixed(plain, "empty", 32);
  plain += '\0';

  CVxIndexManager m;
  int failed = 0;
  ASSERT_TRUE(ReadPlainIndexStore(plain, m, false, &failed));
  // Neither the shortened fields nor the refused second N count as a failed definition. Only the
  // repeated parameter is lost, and N keeps its first range, 1 to 100.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Layout(m), platform::GBK("趋势") + ":ABCDEFGHIJKLMNO|empty:");
  const CVxIndex* d = m.GetIndexAt(0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->password, "pw");
  EXPECT_EQ(std::strlen(d->description), 511u);
  ASSERT_EQ(d->paramCount, 1u) << "a repeated parameter name is refused";
  EXPECT_EQ(d->params[0].maximum, 100);
  EXPECT_STREQ(d->Formula(), "X:MA(C,N);");
  EXPECT_NE(d->variables, nullptr) << "compiled on loading";
  EXPECT_STREQ(d->Usage(), "use it");
  EXPECT_EQ(d->flags, kIndexSystem | kIndexPaneOverlay);
}

// Each store lists all groups, even those it has no definitions for, such as B in the system store
// and C in both. This is how empty groups and the group order survive.
TEST(IndexStore, BothStoresRoundTripSplitByTheSystemFlag) {
  StoreFolder f;
  CVxIndexManager m;
  Fill(m);
  ASSERT_EQ(SaveIndexFiles(m, f.paths, kKey), 1);

  CVxIndexManager system, user;
  int failed = 0;
  ASSERT_TRUE(ReadPlainIndexStore(f.ReadStore(f.paths.systemStore), system, false, &failed));
  ASSERT_TRUE(ReadPlainIndexStore(f.ReadStore(f.paths.userStore), user, false, &failed));
  EXPECT_EQ(Layout(system), "A:S1,S2|B:|C:");
  EXPECT_EQ(Layout(user), "A:U1|B:U2|C:");

  CVxIndexManager loaded;
  EXPECT_EQ(LoadIndexFiles(loaded, f.paths, kKey), 1);
  // The system store is read first and the user definitions are appended to the group of the same
  // name.
  EXPECT_EQ(Layout(loaded), "A:S1,S2,U1|B:U2|C:");
  const CVxIndex* u2 = loaded.FindIndex("u2");
  ASSERT_NE(u2, nullptr);
  EXPECT_STREQ(u2->password, "secret");
  EXPECT_STREQ(u2->description, "desc");
  EXPECT_STREQ(u2->Usage(), "how to use");
  EXPECT_EQ(u2->flags, kIndexProtected);
  ASSERT_EQ(u2->paramCount, 1u);
  EXPECT_EQ(u2->params[0].defaultValue, 12);
  EXPECT_EQ(loaded.FindIndex("S1")->flags, kIndexSystem | kIndexPaneMain);
}

// Group names match in any case and keep the system store's spelling, so g2 is merged into G2. G3
// is new and goes to the end, although it came first in the user store.
TEST(IndexStore, UserGroupsMergeByNameAndNewOnesFollow) {
  StoreFolder f;
  CVxIndexManager sys;
  AddGroup(sys, "G1")->AddIndex(Def("MACD", "X:C;", kIndexSystem));
  AddGroup(sys, "G2")->AddIndex(Def("RSI", "X:C;", kIndexSystem));
  // True selects the definitions with the system flag and false, used for the user store below,
  // the others.
  f.WriteStore(f.paths.systemStore, WritePlainIndexStore(sys, true));
  CVxIndexManager usr;
  AddGroup(usr, "G3")->AddIndex(Def("MINE", "X:C;"));
  AddGroup(usr, "g2")->AddIndex(Def("macd", "Y:O;"));
  f.WriteStore(f.paths.userStore, WritePlainIndexStore(usr, false));

  CVxIndexManager m;
  ASSERT_EQ(LoadIndexFiles(m, f.paths, kKey), 1);
  // The same name may occur in two groups. Loading keeps both MACD and macd, and lookups decide
  // between them by group order.
  EXPECT_EQ(Layout(m), "G1:MACD|G2:RSI,macd|G3:MINE");
  CVxIndexGroup* home = nullptr;
  ASSERT_EQ(m.FindIndex("Macd", &home), m.GetIndexAt(0)) << "the earlier group wins";
  EXPECT_STREQ(home->name, "G1");
  // Numbers run on through the groups: 0 is MACD, 1 is RSI and 2 is the user's macd.
  EXPECT_EQ(m.GetIndexAt(2)->flags, 0u);
  EXPECT_EQ(m.FindGroup("g3"), m.first->next->next.get());
}

// With three definitions in A, number 3 is the first of B. Numbers outside the range, negative
// ones included, give null.
TEST(IndexStore, LookupsByNumberAndCopies) {
  CVxIndexManager m;
  EXPECT_EQ(m.GetIndexAt(0), nullptr);
  CVxIndexGroup* a = AddGroup(m, "A");
  for (const char* n : {"A1", "A2", "A3"}) a->AddIndex(Def(n, "X:C;"));
  CVxIndexGroup* b = AddGroup(m, "B");
  for (const char* n : {"B1", "B2"}) b->AddIndex(Def(n, "X:C*2;"));
  EXPECT_EQ(a->count, 3);
  EXPECT_STREQ(m.GetIndexAt(3)->name, "B1");
  EXPECT_STREQ(m.GetIndexAt(4)->name, "B2");
  EXPECT_EQ(m.GetIndexAt(5), nullptr);
  EXPECT_EQ(m.GetIndexAt(-1), nullptr);

  CVxIndex target;
  EXPECT_TRUE(m.CopyIndex("b2", &target));
  EXPECT_STREQ(target.name, "B2");
  EXPECT_NE(target.variables, nullptr);
  EXPECT_FALSE(m.CopyIndex("NONE", &target));
  // A failed copy leaves its reason in the target. The text is held in GBK, so it is converted
  // before the comparison.
  EXPECT_EQ(platform::GbkToUtf8(target.errorText), "指标未定义");

  b->SetIndexList(nullptr);
  EXPECT_EQ(b->count, 0);
  // Emptying B leaves only the numbers 0 to 2, so 3 no longer exists.
  EXPECT_EQ(m.GetIndexAt(3), nullptr);
}

TEST(IndexStore, NoUserStoreLoadsSilentlyAndTheFirstSaveCreatesIt) {
  platform::TestDriver driver;
  StoreFolder f;
  CVxIndexManager sys;
  AddGroup(sys, "G1")->AddIndex(Def("K", "K:C,KSTICK;", kIndexSystem));
  AddGroup(sys, "G2");
  f.WriteStore(f.paths.systemStore, WritePlainIndexStore(sys, true));

  CVxIndexManager m;
  // The result 0 only says that a store was not read. The system definitions are loaded all the
  // same, and no box appears.
  EXPECT_EQ(LoadIndexFiles(m, f.paths, kKey), 0);
  EXPECT_EQ(Layout(m), "G1:K|G2:");
  EXPECT_TRUE(driver.Dialogs().Boxes().empty());
  ASSERT_EQ(SaveIndexFiles(m, f.paths, kKey), 1);
  // The user store consists of the header and both group names, each closed by a zero tag, with no
  // entries because K belongs to the system store.
  std::string expected = StoreHeader();
  Fixed(expected, "G1", 32);
  expected += '\0';
  Fixed(expected, "G2", 32);
  expected += '\0';
  EXPECT_EQ(f.ReadStore(f.paths.userStore), expected);
}

// A missing file and a wrong key give the same message. A store that deciphers but has the wrong
// magic gives another one. The manager stays empty in all three cases.
TEST(IndexStore, UnreadableSystemStoresAreReported) {
  platform::TestDriver driver;
  StoreFolder f;
  CVxIndexManager m;
  EXPECT_EQ(LoadIndexFiles(m, f.paths, kKey), 0);  // missing
  WriteBytes(f.paths.systemStore, CDesEnc("another").EncryptToContainer(StoreHeader()));
  EXPECT_EQ(LoadIndexFiles(m, f.paths, kKey), 0);  // another key
  f.WriteStore(f.paths.systemStore, "VxIndeX\1\0\0\0");
  EXPECT_EQ(LoadIndexFiles(m, f.paths, kKey), 0);  // bad magic
  const std::string reinstall = "错误:读取系统指标配置文件时出现错误，请重新安装本软件。  ";
  EXPECT_EQ(BoxTexts(driver),
            (std::vector<std::string>{reinstall, reinstall, "错误:系统指标配置文件出错，请重新安装本软件。  "}));
  EXPECT_EQ(m.first, nullptr);
}

// Three definitions in two stores are dropped: two system formulas that do not compile and BAD,
// whose formula is empty. They share one message, and loading still succeeds with the other three.
TEST(IndexStore, DefinitionsThatNoLongerCompileAreDroppedWithOneMessage) {
  platform::TestDriver driver;
  StoreFolder f;
  std::string sys = StoreHeader();
  Fixed(sys, "G", 32);
  for (const char* formula : {"X:C;", "X:NOSUCH(C);", "Y:O;", "X:(C;"}) {
    sys += '\1';
    sys += Entry({std::string("S") + std::to_string(sys.size() % 100), "", "", {}, formula, "usage", 8});
  }
  sys += '\0';
  f.WriteStore(f.paths.systemStore, sys);
  std::string usr = StoreHeader();
  Fixed(usr, "G", 32);
  usr += '\1';
  usr += Entry({"BAD", "", "", {}, "", "", 0});
  usr += '\1';
  usr += Entry({"GOOD", "", "", {}, "Z:V;", "", 0});
  usr += '\0';
  f.WriteStore(f.paths.userStore, usr);

  CVxIndexManager m;
  EXPECT_EQ(LoadIndexFiles(m, f.paths, kKey), 1);
  EXPECT_EQ(m.TotalCount(), 3);
  EXPECT_NE(m.FindIndex("GOOD"), nullptr);
  EXPECT_EQ(BoxTexts(driver),
            (std::vector<std::string>{"提示:部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  "}));

  // Saving writes only the definitions that were kept, so the second load meets nothing to drop
  // and the number of boxes stays at 1.
  ASSERT_EQ(SaveIndexFiles(m, f.paths, kKey), 1);
  CVxIndexManager again;
  EXPECT_EQ(LoadIndexFiles(again, f.paths, kKey), 1);
  EXPECT_EQ(Layout(again), Layout(m));
  EXPECT_EQ(driver.Dialogs().Boxes().size(), 1u) << "nothing dropped the second time";
}

// A group with A and B, then C: the store cut anywhere inside C's entry keeps
// A and B, and reading never goes past the cut (the sanitizer watches).
TEST(IndexStore, StoreCutAtEveryOffsetOfItsLastEntryKeepsWhatCameBefore) {
  std::string plain = StoreHeader();
  Fixed(plain, "G", 32);
  for (const char* name : {"A", "B"}) {
    plain += '\1';
    plain += Entry({name, "", "d", {Param("N", 1, 9, 3)}, "X:MA(C,N);", "u", 0});
  }
  // Taken before the tag, so the first cut ends right after B's entry, where even the zero that
  // closes the group is absent.
  const std::size_t lastStart = plain.size();
  plain += '\1';
  plain += Entry({"C", "pw", "desc", {Param("N", 1, 9, 3), Param("M", 1, 9, 3)}, "X:MA(C,N)+M;", "usage", 0});
  for (std::size_t cut = lastStart; cut < plain.size(); ++cut) {
    const std::string part = plain.substr(0, cut);
    auto copy = std::make_unique<char[]>(cut);  // exactly sized, so an overread is caught
    std::memcpy(copy.get(), part.data(), cut);
    CVxIndexManager m;
    int failed = 0;
    // A cut store is still a success as long as its header is good; the loss shows only in the
    // layout.
    ASSERT_TRUE(ReadPlainIndexStore(std::string_view(copy.get(), cut), m, false, &failed));
    ASSERT_EQ(Layout(m), "G:A,B") << "cut at " << cut;
  }
  CVxIndexManager whole;
  int failed = 0;
  // The uncut entry with a closing tag loads completely, which proves that C was lost above
  // through the cut and not through its own content.
  ReadPlainIndexStore(plain + '\0', whole, false, &failed);
  EXPECT_EQ(Layout(whole), "G:A,B,C");
}

TEST(IndexStore, HostileLengthsAreRefusedWhereTheDamageStarts) {
  struct Case {
    const char* what;
    std::size_t fieldOffset;  // in the entry
    std::int32_t value;
  };
  // Offsets in an entry with an empty description, no parameters and the
  // formula "X:C;": description length 48, parameter count 52, formula length
  // 56, usage length 64.
  const std::int32_t kMax = INT_MAX;
  const Case cases[] = {
      {"negative description", 48, -1},  {"huge description", 48, kMax}, {"description past the end", 48, 200},
      {"negative parameters", 52, -1},   {"17 parameters", 52, 17},      {"huge parameters", 52, kMax},
      {"negative formula", 56, INT_MIN}, {"huge formula", 56, kMax},     {"formula past the end", 56, 100},
      {"negative usage", 64, -5},        {"huge usage", 64, 0x40000000},
  };
  // A sound entry A stands before the damaged B, and a sound group H behind it. A is kept. H is
  // lost too, because after a bad length the reader cannot tell where the next item starts.
  for (const Case& c : cases) {
    std::string plain = StoreHeader();
    Fixed(plain, "G", 32);
    plain += '\1';
    plain += Entry({"A", "", "", {}, "X:C;", "", 0});
    plain += '\1';
    std::string bad = Entry({"B", "", "", {}, "X:C;", "", 0});
    // Only the length changes and the bytes behind it stay as they were. The usage length lies at
    // 64 because the formula length at 56 takes four bytes and X:C; another four.
    std::memcpy(bad.data() + c.fieldOffset, &c.value, 4);
    plain += bad;
    plain += '\0';
    Fixed(plain, "H", 32);
    plain += '\0';
    CVxIndexManager m;
    int failed = 0;
    ASSERT_TRUE(ReadPlainIndexStore(plain, m, false, &failed)) << c.what;
    EXPECT_EQ(Layout(m), "G:A") << c.what;
  }
}

// The two stores are written independently: the result 0 reports the system store's failure, yet
// the user store is complete.
TEST(IndexStore, UserStoreIsWrittenWhenTheSystemStoreCannotBe) {
  platform::TestDriver driver;
  StoreFolder f;
  CVxIndexManager m;
  Fill(m);
  IndexStorePaths paths = f.paths;
  paths.systemStore = f.dir.path("gone/VxIndexS.dat");  // its folder is missing
  EXPECT_EQ(SaveIndexFiles(m, paths, kKey), 0);
  CVxIndexManager user;
  int failed = 0;
  ASSERT_TRUE(ReadPlainIndexStore(f.ReadStore(f.paths.userStore), user, false, &failed));
  EXPECT_EQ(Layout(user), "A:U1|B:U2|C:");
  EXPECT_TRUE(driver.Dialogs().Boxes().empty()) << "posted, shown by the GUI thread";
  // Runs what was posted to the GUI thread; the box exists only from here on.
  driver.ProcessPending();
  EXPECT_EQ(BoxTexts(driver), (std::vector<std::string>{"错误:保存指标时出现错误：打开文件失败。  "}));
  EXPECT_EQ(driver.Dialogs().Boxes()[0].type & MB_TOPMOST, MB_TOPMOST);
}

// A save that failed is done again at the close, its failure shown at once;
// after a save that succeeded the close writes nothing.
TEST(IndexStore, AFailedSaveIsDoneAgainAtTheClose) {
  platform::TestDriver driver;
  StoreFolder f;
  CVxIndexManager m;
  Fill(m);
  IndexStorePaths broken = f.paths;
  broken.userStore = f.dir.path("gone/vxindexu.dat");  // its folder is missing
  // Called directly, so the save is finished when the call returns and no join is needed. Its
  // failure message is posted and stays pending, which is why the next check finds only the box
  // from the close.
  SaveIndexThreadProc(m, broken, kKey);
  EXPECT_FALSE(std::filesystem::exists(f.paths.userStore));
  EXPECT_EQ(SaveUnsavedIndexFiles(m, broken, kKey), 0);
  EXPECT_EQ(BoxTexts(driver), (std::vector<std::string>{"错误:保存指标时出现错误：打开文件失败。  "}))
      << "shown at the close, not posted";
  // The pending save outlives two failures and is settled by the first success.
  EXPECT_EQ(SaveUnsavedIndexFiles(m, f.paths, kKey), 1);
  CVxIndexManager user;
  int failed = 0;
  ASSERT_TRUE(ReadPlainIndexStore(f.ReadStore(f.paths.userStore), user, false, &failed));
  EXPECT_EQ(Layout(user), "A:U1|B:U2|C:");
  std::filesystem::remove(f.paths.userStore);
  // The result 1 means that nothing is left unsaved, not that a file was written: the deleted
  // store is not created again.
  EXPECT_EQ(SaveUnsavedIndexFiles(m, f.paths, kKey), 1);
  EXPECT_FALSE(std::filesystem::exists(f.paths.userStore)) << "nothing left to save";
}

// The inode tells a rewritten file from an untouched one, even when the bytes are equal. The save
// still reports 1 when it leaves the system store alone.
TEST(IndexStore, AnUnchangedSystemStoreIsNotRewritten) {
  StoreFolder f;
  CVxIndexManager m;
  Fill(m);
  ASSERT_EQ(SaveIndexFiles(m, f.paths, kKey), 1);
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(f.paths.systemStore.c_str(), &before), 0);
  m.FindIndex("U1")->flags |= kIndexPaneMain;  // a user change only
  ASSERT_EQ(SaveIndexFiles(m, f.paths, kKey), 1);
  ASSERT_EQ(::stat(f.paths.systemStore.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "a replacement would be a new file";
}

// Where file names are case-sensitive, VxIndexS.dat and vxindexs.dat could exist side by side.
// Loading has to find the renamed file, and saving has to replace that one instead of adding a
// second.
TEST(IndexStore, TheSystemStoreKeepsOneNameInAnyCase) {
  StoreFolder f;
  CVxIndexManager m;
  Fill(m);
  ASSERT_EQ(SaveIndexFiles(m, f.paths, kKey), 1);
  std::filesystem::rename(f.paths.systemStore, f.dir.path("cfg/vxindexs.dat"));
  CVxIndexManager loaded;
  ASSERT_EQ(LoadIndexFiles(loaded, f.paths, kKey), 1);
  // A system definition must change here. Otherwise the save would leave the system store alone
  // and the name check would prove nothing.
  loaded.FindIndex("S1")->flags |= kIndexPaneOverlay;
  ASSERT_EQ(SaveIndexFiles(loaded, f.paths, kKey), 1);
  EXPECT_EQ(platform::testing::ListNames(f.dir.path("cfg")), std::vector<std::string>{"vxindexs.dat"});
  CVxIndexManager again;
  ASSERT_EQ(LoadIndexFiles(again, f.paths, kKey), 1);
  EXPECT_EQ(again.FindIndex("S1")->flags, kIndexSystem | kIndexPaneMain | kIndexPaneOverlay);
}

TEST(IndexStore, KeysAreInstallationSettingsWithTheShippedDefaults) {
  TempFolder dir;
  const std::string ini = dir.path("Setting.ini");
  // The ini file does not exist yet, so both keys are the built-in defaults.
  EXPECT_EQ(IndexStoreKey(ini.c_str()), "7Q42MWRTZ5KHX83J");
  EXPECT_EQ(IndexExportKey(ini.c_str()), "QWHZRMTKX46VB2LN");
  WriteBytes(ini, "[Formula]\r\nStoreKey=ABCDEFGH12345678\r\nExportKey=SHORT\r\n");
  EXPECT_EQ(IndexStoreKey(ini.c_str()), "ABCDEFGH12345678");
  // A key is returned as written, whatever its length.
  EXPECT_EQ(IndexExportKey(ini.c_str()), "SHORT");
}

// The save thread waits for the lock, sees the change made under it, writes
// both stores from the default places and posts its failure to the GUI thread.
TEST(IndexStore, SaveThreadRunsUnderTheLockAndIsJoined) {
  platform::TestDriver driver;
  TempFolder dir;
  std::filesystem::create_directories(dir.path("bin"));
  std::filesystem::create_directories(dir.path("user"));
  // The default place of the system store is found from the working folder, in a cfg folder beside
  // bin. That folder is not created until the second half, so the first save has to fail for the
  // system store.
  platform::testing::ScopedWorkingFolder cwd(dir.path("bin"));
  const std::string oldUser = Settings().userFolder;
  Settings().userFolder = dir.path("user") + "/";
  CVxIndexManager m;
  Fill(m);

  // Held before the thread starts, so the thread cannot read the groups until LATE has been added.
  // That makes the expected layout below certain instead of a matter of timing.
  m.lock.Lock();
  ASSERT_TRUE(StartSaveIndexThread(m));
  AddGroup(m, "LATE")->AddIndex(Def("NEW", "X:C;"));
  // A login moving the user folder meanwhile does not move this save (the
  // thread took its own copy of the places when it started).
  Settings().userFolder = dir.path("elsewhere") + "/";
  m.lock.Unlock();
  // The files and the posted message may be checked only after this: until the thread is joined,
  // it may still be writing.
  JoinIndexSaveThreads();
  // Set back for the second round, whose threads take their places anew when they start.
  Settings().userFolder = dir.path("user") + "/";
  EXPECT_FALSE(std::filesystem::exists(dir.path("elsewhere/vxindexu.dat")));
  CVxIndexManager user;
  int failed = 0;
  std::string plain;
  ASSERT_TRUE(CDesEnc(kKey.c_str()).DecryptContainer(ReadBytes(dir.path("user/vxindexu.dat")), &plain));
  ASSERT_TRUE(ReadPlainIndexStore(plain, user, false, &failed));
  // LATE:NEW proves that the thread wrote the state at the unlock, not the one at its start.
  EXPECT_EQ(Layout(user), "A:U1|B:U2|C:|LATE:NEW");
  driver.ProcessPending();
  EXPECT_EQ(BoxTexts(driver), (std::vector<std::string>{"错误:保存指标时出现错误：打开文件失败。  "}))
      << "no cfg folder beside bin";

  std::filesystem::create_directories(dir.path("cfg"));
  ASSERT_TRUE(StartSaveIndexThread(m));
  // A second save may start while the first is still running; the join then waits for both.
  ASSERT_TRUE(StartSaveIndexThread(m));
  JoinIndexSaveThreads();
  EXPECT_TRUE(std::filesystem::exists(dir.path("cfg/VxIndexS.dat")));
  driver.ProcessPending();
  // Still the one box from the first round, so neither of the two saves posted a failure.
  EXPECT_EQ(driver.Dialogs().Boxes().size(), 1u);
  Settings().userFolder = oldUser;
}

}  // namespace
