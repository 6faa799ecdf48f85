// Indicator export files: bytes against the file table, the password step,
// and import with its create, replace, skip and cancel paths, the refused
// definitions and damaged files.
#include <gtest/gtest.h>

#include "IndexStoreTestSupport.h"
#include "formula/DesEnc.h"
#include "formula/IndexExport.h"

using namespace index_test;

namespace {

// IndexExportKey gives this same string when the ini file sets none, as the key test in
// IndexStoreTest checks. A container made with another key has to fail with kDecipherFailed.
const std::string kKey = "QWHZRMTKX46VB2LN";

// Eight magic bytes and a 32-bit version, twelve bytes in all. Import compares the magic first and
// the version after it.
std::string ExportHeader() {
  std::string b = "ViOutprt";
  I32(b, 1);
  return b;
}

// A zero tag opens a group here, followed by the name in 32 bytes. The formula stores use the zero
// the other way round, to close a group. The count constructor is needed because a literal holding
// only a zero byte would become an empty string.
std::string GroupItem(const std::string& name) {
  std::string b(1, '\0');
  Fixed(b, name, 32);
  return b;
}

// Tag 1 puts the entry into the group opened last, so a file has to start with a group item.
std::string IndexItem(const EntryBytes& e) { return "\1" + Entry(e); }

void WriteVio(const std::string& path, const std::string& plain) {
  WriteBytes(path, CDesEnc(kKey.c_str()).EncryptToContainer(plain));
}

// A failed decryption is recorded but does not stop the test, because a function that returns a
// value cannot use ASSERT. The caller's comparison then runs on whatever is in plain.
std::string ReadVio(const std::string& path) {
  std::string plain;
  EXPECT_TRUE(CDesEnc(kKey.c_str()).DecryptContainer(ReadBytes(path), &plain));
  return plain;
}

// Cancels without typing anything, so a definition with a password stays locked, while unprotected
// ones are exported without reaching the prompt.
ExportPasswordStep NoPrompt() {
  return ExportPasswordStep([](const CVxIndex&, std::string*, bool*) { return false; });
}

// Sets only the replace question. The unlock callback stays unset, so a test that needs one adds
// it to the result.
ImportCallbacks Answer(ImportAnswer a) {
  ImportCallbacks c;
  c.confirmReplace = [a](const CVxIndex&, const CVxIndexGroup&, const CVxIndex&) { return a; };
  return c;
}

TEST(IndexExport, FileBytesFollowTheTableAndImportBack) {
  TempFolder dir;
  CVxIndexManager m;
  CVxIndexGroup* g = AddGroup(m, "G");
  g->AddIndex(Def("A", "X:MA(C,N);", kIndexSystem, {Param("N", 1, 50, 5)}));
  g->AddIndex(Def("B", "Y:O;"));
  std::strcpy(g->first->description, "desc");
  g->first->SetUsage("use");
  ExportPasswordStep step = NoPrompt();
  const ExportResult r = ExportIndexes({{g, {g->first.get(), g->first->next.get()}}}, dir.path("out.vio"), kKey, step);
  EXPECT_EQ(r.exported, 2);
  EXPECT_FALSE(r.failed);
  // The group is named once for both definitions and nothing closes it: the file simply ends after
  // the last entry. The system flag is written out as it stands, and it is the import that clears
  // it.
  EXPECT_EQ(
      ReadVio(dir.path("out.vio")),
      ExportHeader() + GroupItem("G") +
          IndexItem(
              {"A", "", "desc", {Param("N", 1, 50, 5)}, "X:MA(C,N);", "use", static_cast<std::int32_t>(kIndexSystem)}) +
          IndexItem({"B", "", "", {}, "Y:O;", "", 0}));

  CVxIndexManager into;
  const ImportResult in = ImportIndexFile(into, dir.path("out.vio"), kKey, Answer(ImportAnswer::kYes));
  EXPECT_EQ(in.status, ImportStatus::kDone);
  EXPECT_EQ(in.imported, 2);
  EXPECT_EQ(Layout(into), "G:A,B");
  EXPECT_EQ(into.FindIndex("A")->params[0].maximum, 50);
  EXPECT_EQ(into.FindIndex("A")->flags, 0u) << "an import never adds to the system store";
}

// Existing definitions are looked up by name in all groups and in any letter case, so the file's
// group G2 only matters for new ones. The five entries run as a (replaced), B (kept), NEW1
// (created without a question), C (cancel), and NEW2 is not reached.
TEST(IndexExport, ImportCreatesReplacesSkipsAndCancels) {
  TempFolder dir;
  CVxIndexManager m;
  CVxIndexGroup* g1 = AddGroup(m, "G1");
  for (const char* n : {"A", "B", "C"}) g1->AddIndex(Def(n, "X:C;"));
  WriteVio(dir.path("in.vio"),
           ExportHeader() + GroupItem("G2") + IndexItem({"a", "", "new", {}, "X:O;", "", 1}) +
               IndexItem({"B", "", "", {}, "X:O;", "", 0}) + IndexItem({"NEW1", "", "", {}, "X:H;", "", 0}) +
               IndexItem({"C", "", "", {}, "X:O;", "", 0}) + IndexItem({"NEW2", "", "", {}, "X:L;", "", 0}));
  std::vector<std::string> asked;
  ImportCallbacks c;
  c.confirmReplace = [&](const CVxIndex& existing, const CVxIndexGroup& group, const CVxIndex& incoming) {
    asked.push_back(std::string(group.name) + "/" + existing.name + "<-" + incoming.name);
    // The current question is already in the list, so size 1 means the first one: yes for A, no
    // for B and cancel from C on.
    return asked.size() == 1 ? ImportAnswer::kYes : asked.size() == 2 ? ImportAnswer::kNo : ImportAnswer::kCancel;
  };
  const ImportResult r = ImportIndexFile(m, dir.path("in.vio"), kKey, c);
  EXPECT_EQ(asked, (std::vector<std::string>{"G1/A<-a", "G1/B<-B", "G1/C<-C"}));
  // The replaced a and the created NEW1. The cancelled C counts neither as imported nor as
  // skipped.
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(Layout(m), "G1:a,B,C|G2:NEW1") << "replaced in its own place; NEW2 never read";
  EXPECT_STREQ(m.FindIndex("A")->Formula(), "X:O;");
  EXPECT_STREQ(m.FindIndex("A")->description, "new");
  EXPECT_STREQ(m.FindIndex("B")->Formula(), "X:C;");
}

// Five names are refused whatever the user answers, and a protected definition is refused until
// its password is known. The system flag alone is no reason to refuse: SYS in the next test
// carries it and is replaced.
TEST(IndexExport, CoreAndProtectedDefinitionsAreNotReplacedSilently) {
  TempFolder dir;
  CVxIndexManager m;
  CVxIndexGroup* g = AddGroup(m, "G");
  for (const char* n : {"K", "VOL", "TWR", "BAR", "OX"}) g->AddIndex(Def(n, "X:C;", kIndexSystem));
  g->AddIndex(Def("P", "X:C;", kIndexProtected));
  std::strcpy(m.FindIndex("P")->password, "Secret");
  std::string plain = ExportHeader() + GroupItem("G");
  // The letter case differs from the stored names in four of the five, so the check for these
  // names must ignore case.
  for (const char* n : {"k", "Vol", "TWR", "bar", "ox"}) plain += IndexItem({n, "", "", {}, "X:O;", "", 0});
  // The entry's own password differs from the stored one, so it cannot open P and the unlock
  // callback has to decide.
  plain += IndexItem({"P", "wrong", "", {}, "X:O;", "", 0});
  WriteVio(dir.path("in.vio"), plain);

  ImportCallbacks c = Answer(ImportAnswer::kYes);
  int unlockAsked = 0;
  c.unlock = [&](const CVxIndex& existing) {
    ++unlockAsked;
    return false;
  };
  ImportResult r = ImportIndexFile(m, dir.path("in.vio"), kKey, c);
  // Five by name and P by its password. Refused entries do not end the import and are counted
  // apart from skipped ones.
  EXPECT_EQ(r.refused, 6);
  EXPECT_EQ(r.imported, 0);
  // Only P leads to the question; the five names are refused without it.
  EXPECT_EQ(unlockAsked, 1);
  for (const char* n : {"K", "VOL", "TWR", "BAR", "OX", "P"}) EXPECT_STREQ(m.FindIndex(n)->Formula(), "X:C;") << n;

  c.unlock = [](const CVxIndex&) { return true; };  // the user knew the password
  // The same file again: the five names are still refused, so P is the one import.
  r = ImportIndexFile(m, dir.path("in.vio"), kKey, c);
  EXPECT_EQ(r.imported, 1);
  EXPECT_STREQ(m.FindIndex("P")->Formula(), "X:O;");

  // The replacement took the file's password; an entry that carries it (in
  // any letter case) needs no prompt.
  EXPECT_STREQ(m.FindIndex("P")->password, "wrong");
  WriteVio(dir.path("in.vio"), ExportHeader() + GroupItem("G") + IndexItem({"P", "WRONG", "", {}, "X:H;", "", 4}));
  // Without a callback nobody can be asked, so this import succeeds only if the matching password
  // is accepted first.
  c.unlock = nullptr;
  r = ImportIndexFile(m, dir.path("in.vio"), kKey, c);
  EXPECT_EQ(r.imported, 1);
  EXPECT_STREQ(m.FindIndex("P")->Formula(), "X:H;");
  // With no confirmReplace set, an existing definition is left alone and counted as skipped. A
  // missing callback therefore means no, not yes.
  EXPECT_EQ(ImportIndexFile(m, dir.path("in.vio"), kKey, {}).skipped, 1) << "no question, no replacement";
}

// The system bit belongs to the place a definition lives in and the other flags come from the
// file. SYS keeps its bit although the file lacks it, USR does not gain it, and the new FRESH
// starts without it.
TEST(IndexExport, ReplacedDefinitionsStayInTheirStore) {
  TempFolder dir;
  CVxIndexManager m;
  CVxIndexGroup* g = AddGroup(m, "G");
  g->AddIndex(Def("SYS", "X:C;", kIndexSystem));
  g->AddIndex(Def("USR", "X:C;"));
  const auto sys = static_cast<std::int32_t>(kIndexSystem | kIndexPaneMain);
  WriteVio(dir.path("in.vio"), ExportHeader() + GroupItem("G") + IndexItem({"SYS", "", "", {}, "X:O;", "", 2}) +
                                   IndexItem({"USR", "", "", {}, "X:O;", "", sys}) +
                                   IndexItem({"FRESH", "", "", {}, "X:O;", "", sys}));
  EXPECT_EQ(ImportIndexFile(m, dir.path("in.vio"), kKey, Answer(ImportAnswer::kYes)).imported, 3);
  EXPECT_EQ(m.FindIndex("SYS")->flags, kIndexSystem | kIndexPaneMain);
  EXPECT_EQ(m.FindIndex("USR")->flags, kIndexPaneMain);
  EXPECT_EQ(m.FindIndex("FRESH")->flags, kIndexPaneMain);
}

// E2 names an unknown function and fails to compile, which costs only that entry: E3 behind it is
// still read. A cut in E4 ends the reading and keeps E1 and E3.
TEST(IndexExport, DamagedFilesKeepWhatCameBefore) {
  TempFolder dir;
  std::string plain = ExportHeader() + GroupItem("G") + IndexItem({"E1", "", "", {}, "X:C;", "", 0}) +
                      IndexItem({"E2", "", "", {}, "X:NOSUCH;", "", 0}) + IndexItem({"E3", "", "", {}, "X:O;", "", 0});
  const std::string last = IndexItem({"E4", "", "", {}, "X:H;", "", 0});
  // Cut 0 leaves the file ending cleanly after E3, and the last cut lacks a single byte of E4. The
  // result must be the same for each.
  for (std::size_t cut = 0; cut < last.size(); ++cut) {
    WriteVio(dir.path("in.vio"), plain + last.substr(0, cut));
    CVxIndexManager m;
    const ImportResult r = ImportIndexFile(m, dir.path("in.vio"), kKey, {});
    ASSERT_EQ(r.imported, 2) << cut;
    ASSERT_EQ(r.skipped, 1) << cut;
    ASSERT_EQ(Layout(m), "G:E1,E3") << cut;
  }
  // A huge formula length inside the file.
  std::string hostile = IndexItem({"E5", "", "", {}, "X:H;", "", 0});
  const std::int32_t huge = 0x7fffffff;
  // One tag byte, then offset 56 in the entry, where the formula length lies when the description
  // is empty and there are no parameters. That makes byte 57 of the item, hence memcpy instead of
  // a write through an int pointer.
  std::memcpy(hostile.data() + 1 + 56, &huge, 4);
  WriteVio(dir.path("in.vio"), plain + hostile);
  CVxIndexManager m;
  EXPECT_EQ(ImportIndexFile(m, dir.path("in.vio"), kKey, {}).imported, 2);
}

// Each check has its own status, in the order decipher, magic, version. The last case passes all
// three and then meets an entry before any group: the import ends as kDone with nothing added.
TEST(IndexExport, FilesThatAreNoExportFilesAreRefused) {
  TempFolder dir;
  struct Case {
    const char* what;
    std::string bytes;
    ImportStatus status;
  };
  std::string version2 = "ViOutprt";
  I32(version2, 2);
  const std::string good = ExportHeader() + GroupItem("G") + IndexItem({"A", "", "", {}, "X:C;", "", 0});
  const Case cases[] = {
      {"plain bytes", good, ImportStatus::kDecipherFailed},
      {"another key", CDesEnc("7Q42MWRTZ5KHX83J").EncryptToContainer(good), ImportStatus::kDecipherFailed},
      {"magic", CDesEnc(kKey.c_str()).EncryptToContainer("VxIndex\1\1\0\0\0"), ImportStatus::kBadMagic},
      {"short", CDesEnc(kKey.c_str()).EncryptToContainer("ViOut"), ImportStatus::kBadMagic},
      {"version", CDesEnc(kKey.c_str()).EncryptToContainer(version2), ImportStatus::kBadVersion},
      {"first item not a group", CDesEnc(kKey.c_str()).EncryptToContainer(ExportHeader() + "\1"), ImportStatus::kDone},
  };
  for (const Case& c : cases) {
    WriteBytes(dir.path("in.vio"), c.bytes);
    // A fresh manager for each case, so the null first pointer below proves that not even an empty
    // group was created.
    CVxIndexManager m;
    const ImportResult r = ImportIndexFile(m, dir.path("in.vio"), kKey, Answer(ImportAnswer::kYes));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.imported, 0) << c.what;
    EXPECT_EQ(m.first, nullptr) << c.what;
  }
  EXPECT_STREQ(ImportFailureText(ImportStatus::kBadVersion),
               "指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  ");
  // A finished import has no failure text, so callers must expect null here.
  EXPECT_EQ(ImportFailureText(ImportStatus::kDone), nullptr);
}

// Traced: D0 is opened by ONE, which is remembered and opens D1 and D2. It fails on D3, where bad
// is refused and Two accepted. Two fails on D4, which asks again, and D5 needs no password. That
// makes four prompts for six definitions.
TEST(IndexExport, PasswordsAreAskedOnceWhileRememberedAndAnyCaseWorks) {
  CVxIndexManager m;
  CVxIndexGroup* g = AddGroup(m, "G");
  const char* passwords[] = {"one", "one", "one", "two", "one", ""};
  for (int i = 0; i < 6; ++i) {
    // The empty last password leaves D5 without the protected flag.
    auto d = Def(("D" + std::to_string(i)).c_str(), "X:C;", passwords[i][0] ? kIndexProtected : 0);
    std::strcpy(d->password, passwords[i]);
    g->AddIndex(std::move(d));
  }
  // One answer for each expected prompt, picked by the number of prompts so far. A change that
  // adds a prompt needs another answer here.
  std::vector<std::string> entries = {"ONE", "bad", "Two", "one"};
  std::vector<std::string> asked;
  ExportPasswordStep step([&](const CVxIndex& d, std::string* entry, bool* applyToAll) {
    EXPECT_TRUE(*applyToAll) << "checked at first and left so";
    asked.push_back(d.name);
    *entry = entries[asked.size() - 1];
    return true;
  });
  std::vector<bool> unlocked;
  for (const CVxIndex* d = g->first.get(); d; d = d->next.get()) unlocked.push_back(step.Unlock(*d));
  EXPECT_EQ(unlocked, std::vector<bool>(6, true));
  EXPECT_EQ(asked, (std::vector<std::string>{"D0", "D3", "D3", "D4"})) << "two replaced the remembered one";

  // Cancel counts the entry typed; without the check box nothing is remembered.
  ExportPasswordStep cancelled([](const CVxIndex&, std::string* entry, bool* all) {
    *entry = "one";
    *all = false;
    return false;
  });
  // The callback returned false, yet the typed entry matches D0's password and unlocks it.
  EXPECT_TRUE(cancelled.Unlock(*m.FindIndex("D0")));
  // The entry does not match two, and the cancel ends the asking. After a wrong entry that was
  // confirmed, the step would prompt again, as it did for D3 above.
  EXPECT_FALSE(cancelled.Unlock(*m.FindIndex("D3")));
}

TEST(IndexExport, NothingExportedLeavesNoFile) {
  TempFolder dir;
  CVxIndexManager m;
  CVxIndexGroup* g = AddGroup(m, "G");
  g->AddIndex(Def("P", "X:C;", kIndexProtected));
  std::strcpy(g->first->password, "pw");
  AddGroup(m, "EMPTY");
  WriteBytes(dir.path("old.vio"), "an older file the user chose to overwrite");
  ExportPasswordStep step = NoPrompt();
  // The only chosen definition stays locked, so nothing is written and the older file of that name
  // is gone as well.
  EXPECT_EQ(ExportIndexes(GroupSelection(m, {g->first.get()}), dir.path("old.vio"), kKey, step).exported, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path("old.vio")));
  EXPECT_EQ(ExportIndexes({{m.FindGroup("EMPTY"), {}}}, dir.path("e.vio"), kKey, step).exported, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path("e.vio")));
  const ExportResult failed = ExportIndexes({{g, {}}, {m.FindGroup("EMPTY"), {}}}, dir.path("x.vio"), kKey, step);
  // Having nothing to export is not a failure; the count of zero is what tells the caller.
  EXPECT_FALSE(failed.failed);
}

// The order of the choice does not matter: C1, A3, A1 come back as A with A1 and A3, then C with
// C1. B has nothing chosen and gets no item.
TEST(IndexExport, SelectionsGoGroupByGroupInChainOrder) {
  CVxIndexManager m;
  CVxIndexGroup* a = AddGroup(m, "A");
  for (const char* n : {"A1", "A2", "A3"}) a->AddIndex(Def(n, "X:C;"));
  AddGroup(m, "B")->AddIndex(Def("B1", "X:C;"));
  CVxIndexGroup* c = AddGroup(m, "C");
  c->AddIndex(Def("C1", "X:C;"));
  const auto items = GroupSelection(m, {m.FindIndex("C1"), m.FindIndex("A3"), m.FindIndex("A1")});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].group, a);
  EXPECT_EQ(items[0].definitions, (std::vector<const CVxIndex*>{m.FindIndex("A1"), m.FindIndex("A3")}));
  EXPECT_EQ(items[1].group, c);

  struct Name {
    const char* chosen;
    const char* result;
  };
  // The extension is compared without regard to case and kept as typed. A partial one such as x.vi
  // is treated as part of the name and gets .vio added.
  for (const Name n : {Name{"abc", "abc.vio"}, Name{"ABC.VIO", "ABC.VIO"}, Name{"x.vi", "x.vi.vio"},
                       Name{"dir/a.Vio", "dir/a.Vio"}, Name{"", ".vio"}}) {
    EXPECT_EQ(WithVioExtension(n.chosen), n.result);
  }
}

}  // namespace
