#include "platform/files/SaveFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "platform/files/FileFaultHook.h"

namespace {

using namespace platform;
using platform::testing::ListNames;
using platform::testing::ReadBytes;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

const std::string kOld = "[Parameter]\r\nLastTheme=1\r\n";

// The new content goes in several writes, so a fault can fall between them.
std::string newContent() { return std::string(5000, 'n') + "\r\n" + std::string(3000, 'm'); }

bool saveInChunks(const std::string& path, std::string* error) {
  const std::string content = newContent();
  SaveFile file(path);
  bool ok = file.open();
  for (std::size_t at = 0; ok && at < content.size(); at += 1000) ok = file.write(content.substr(at, 1000));
  ok = ok && file.commit();
  *error = file.errorString();
  return ok;
}

TEST(SaveFile, CommitReplacesAndDropRollsBack) {
  TempFolder dir;
  const std::string target = dir.path("SETTING.INI");
  WriteBytes(target, kOld);
  ::chmod(target.c_str(), 0640);
  {
    SaveFile file(dir.path("setting.ini"));  // resolved to the existing file
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("dropped"));
  }
  EXPECT_EQ(ReadBytes(target), kOld);
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"SETTING.INI"});

  ASSERT_TRUE(SaveFileContents(dir.path("setting.ini"), "new"));
  EXPECT_EQ(ReadBytes(target), "new");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"SETTING.INI"});
}

// A save killed half-way leaves its temporary file; the next start removes
// those of processes that are gone and keeps those of running ones.
TEST(SaveFile, StaleTemporaryFilesOfDeadProcessesAreRemoved) {
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string deadTag = ".~kalo" + std::to_string(dead) + "-3";
  const std::string liveTag = ".~kalo" + std::to_string(::getpid()) + "-0";

  TempFolder dir;
  for (const std::string& name : std::vector<std::string>{"a.ini" + deadTag, "a.ini" + liveTag, "a.ini", "plain.~kalo",
                                                          "b.~kaloxx-1", "data/SH/day.dat" + deadTag, deadTag}) {
    WriteBytes(dir.path(name), "x");
  }
  EXPECT_EQ(RemoveStaleSaveFiles(dir.path()), 3u);
  EXPECT_EQ(ListNames(dir.path()),
            (std::vector<std::string>{"a.ini", "a.ini" + liveTag, "b.~kaloxx-1", "data", "plain.~kalo"}));
  EXPECT_EQ(ListNames(dir.path("data/SH")), std::vector<std::string>{});
}

TEST(SaveFile, MissingFolderFailsWithItsReason) {
  TempFolder dir;
  std::string error;
  EXPECT_FALSE(SaveFileContents(dir.path("no\\x.ini"), "x", &error));
  EXPECT_NE(error.find("x.ini"), std::string::npos) << error;
  SaveFile file(dir.path("x.ini"));
  EXPECT_FALSE(file.write("x"));
  EXPECT_FALSE(file.commit());
}

TEST(SaveFile, NameAtTheLengthLimitStillSaves) {
  TempFolder dir;
  const std::string target = dir.path(std::string(250, 'n') + ".ini");
  ASSERT_TRUE(SaveFileContents(target, "new"));
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(ListNames(dir.path()).size(), 1u);
}

TEST(SaveFile, SymbolicLinkStaysALink) {
  TempFolder dir;
  WriteBytes(dir.path("real/a.ini"), "old");
  std::filesystem::create_symlink(dir.path("real/a.ini"), dir.path("link.ini"));
  ASSERT_TRUE(SaveFileContents(dir.path("link.ini"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.ini")));
  EXPECT_EQ(ReadBytes(dir.path("real/a.ini")), "new");
}

// For every write, sync and rename the save does, fail exactly that one (or
// crash there): the target must then hold the old or the whole new content,
// and a failure must never be reported as success.
TEST(SaveFile, EveryFaultLeavesOldOrNewContent) {
  struct Row {
    const char* name;
    FileFaultOp op;
    FileFaultMode mode;
  } const rows[] = {
      {"write fails", FileFaultOp::kWrite, FileFaultMode::kFail},
      {"sync fails", FileFaultOp::kSync, FileFaultMode::kFail},
      {"rename fails", FileFaultOp::kRename, FileFaultMode::kFail},
      {"crash at write", FileFaultOp::kWrite, FileFaultMode::kCrash},
      {"crash at sync", FileFaultOp::kSync, FileFaultMode::kCrash},
      {"crash at rename", FileFaultOp::kRename, FileFaultMode::kCrash},
  };
  for (const auto& r : rows) {
    for (int n = 1;; ++n) {
      TempFolder dir;
      const std::string target = dir.path("Consign.ini");
      WriteBytes(target, kOld);
      std::string error;
      bool ok = false;
      int seen = 0;
      {
        ScopedFileFault fault(r.op, n, r.mode);
        ok = saveInChunks(target, &error);
        seen = FileFaultOpsSeen(r.op);
      }
      const std::string now = ReadBytes(target);
      EXPECT_TRUE(now == kOld || now == newContent()) << r.name << " n=" << n;
      if (seen < n) {  // ran out of operations to fail: the save must have worked
        EXPECT_TRUE(ok) << r.name << " n=" << n << ": " << error;
        EXPECT_EQ(now, newContent()) << r.name;
        break;
      }
      if (!ok) {
        EXPECT_FALSE(error.empty()) << r.name << " n=" << n;
      }
      if (ok || now == newContent()) continue;
      // A plain failure cleans up; only a crash may leave its temporary file.
      if (r.mode == FileFaultMode::kFail) {
        EXPECT_EQ(ListNames(dir.path()), std::vector<std::string>{"Consign.ini"}) << r.name << " n=" << n;
      }
    }
  }
}

TEST(SaveFile, FolderSyncFailureIsReportedAfterTheRename) {
  TempFolder dir;
  WriteBytes(dir.path("a.ini"), kOld);
  ScopedFileFault fault(FileFaultOp::kSync, 2);  // 1: the file's data, 2: the folder
  std::string error;
  EXPECT_FALSE(SaveFileContents(dir.path("a.ini"), "new", &error));
  EXPECT_EQ(ReadBytes(dir.path("a.ini")), "new");
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

}  // namespace
