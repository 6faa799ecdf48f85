/*
 * Exercises the file layer against real files in a temporary folder: opening, truncating, range
 * locks, time stamps, listing, copying and the folders taken from the environment. Many paths are
 * spelled in another case or with backslashes, to check that they still reach the file on disk.
 * Handle and EnvGuard undo their effect in destructors, so a failed ASSERT that leaves a test
 * early still closes files and restores variables.
 */
#include "platform/files/FileApi.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "TempFolder.h"
#include "platform/clock/Clock.h"

namespace {

using namespace platform;
using platform::testing::ReadBytes;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

// Closes the handle when the test ends, whatever it asserted.
struct Handle {
  FileHandle fd;
  explicit Handle(FileHandle f) : fd(f) {}
  // Also runs for a refused open, where fd is kNoFile.
  ~Handle() { CloseFileHandle(fd); }
  // Lets a Handle be passed straight to the file functions. Do not copy one: both copies would
  // close the same descriptor.
  operator FileHandle() const { return fd; }
};

TEST(FileApi, WriteOpensNeverTruncateUntilAsked) {
  TempFolder dir;
  const std::string file = dir.path("quote.dat");
  WriteBytes(file, std::string(1000, 'a'));
  {
    Handle fd(OpenFile(file, kFileWrite, OpenDisposition::kOpenAlways));
    ASSERT_NE(fd, kNoFile);
    EXPECT_EQ(FileSize(fd), 1000);
    EXPECT_EQ(WriteAll(fd, "0123456789", 10), 10);
    EXPECT_EQ(FileSize(fd), 1000);  // a rewrite in place keeps the tail
    // Cuts at the current position, which is 10 after the write above.
    ASSERT_TRUE(TruncateHere(fd));
    EXPECT_EQ(FileSize(fd), 10);
  }
  EXPECT_EQ(ReadBytes(file), "0123456789");
  {
    Handle fd(OpenFile(file, kFileRead | kFileWrite, OpenDisposition::kOpenExisting));
    EXPECT_EQ(FileSize(fd), 10);
    ASSERT_TRUE(SetFileSize(fd, 4));
    // Whence 2 counts from the end, so offset 0 lands on the new size, 4.
    EXPECT_EQ(Seek(fd, 0, 2), 4);
  }
  Handle fd(OpenFile(file, kFileWrite, OpenDisposition::kCreateAlways));
  EXPECT_EQ(FileSize(fd), 0);  // the one disposition that truncates
}

TEST(FileApi, DispositionsRefuseWhatTheyMust) {
  TempFolder dir;
  WriteBytes(dir.path("a.dat"), "x");
  struct Row {
    const char* name;
    std::string path;
    unsigned access;
    OpenDisposition disposition;
  } const rows[] = {
      {"existing missing", dir.path("none.dat"), kFileRead, OpenDisposition::kOpenExisting},
      {"new over existing", dir.path("a.dat"), kFileWrite, OpenDisposition::kCreateNew},
      {"folder missing", dir.path("no/b.dat"), kFileWrite, OpenDisposition::kOpenAlways},
      {"a folder", dir.path(), kFileRead, OpenDisposition::kOpenExisting},
  };
  for (const auto& r : rows) {
    Handle fd(OpenFile(r.path, r.access, r.disposition));
    EXPECT_EQ(fd, kNoFile) << r.name;
  }
}

TEST(FileApi, HandlesStayAboveTheStandardStreams) {
  TempFolder dir;
  WriteBytes(dir.path("a.dat"), "x");
  const int savedStdin = ::dup(0);
  ::close(0);  // as under CI, where the program may start without standard input
  // Opening a file normally yields the lowest free descriptor, which is now 0. OpenFile has to
  // move it to 3 or above, or later output to a standard stream could land in the data file.
  // Standard input is put back before anything is checked.
  const FileHandle fd = OpenFile(dir.path("a.dat"), kFileRead, OpenDisposition::kOpenExisting);
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  EXPECT_GE(fd, 3);
  // With close-on-exec set, a program started from this one does not inherit the file.
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  CloseFileHandle(fd);
}

TEST(FileApi, RangeLocksConflictBetweenHandlesAndSurviveOtherCloses) {
  TempFolder dir;
  const std::string file = dir.path("Pending.dat");
  WriteBytes(file, std::string(100, 'x'));
  Handle a(OpenFile(file, kFileRead | kFileWrite, OpenDisposition::kOpenExisting));
  Handle b(OpenFile(file, kFileRead | kFileWrite, OpenDisposition::kOpenExisting));
  // The arguments are offset and length, so this holds bytes 0 to 9. The request for 5 to 14
  // collides with it, while 10 to 19 starts just behind it.
  ASSERT_TRUE(LockFileRange(a, 0, 10));
  EXPECT_FALSE(LockFileRange(b, 5, 10)) << "overlap";
  EXPECT_TRUE(LockFileRange(b, 10, 10)) << "adjacent";
  // Closing some other handle on the file must not drop a's lock.
  CloseFileHandle(OpenFile(file, kFileRead, OpenDisposition::kOpenExisting));
  // Classic POSIX record locks would fail here: they belong to the process, so two handles in it
  // never conflict, and closing one descriptor drops the locks held through the others.
  EXPECT_FALSE(LockFileRange(b, 0, 1));
  Handle reader(OpenFile(file, kFileRead, OpenDisposition::kOpenExisting));
  EXPECT_FALSE(LockFileRange(reader, 9, 1)) << "a read-only handle still meets the exclusive lock";
  ASSERT_TRUE(UnlockFileRange(a, 0, 10));
  EXPECT_TRUE(LockFileRange(b, 0, 10));
  // 50 + UINT64_MAX does not fit in 64 bits, so the end of the range must be limited and not wrap
  // round to a small offset.
  EXPECT_TRUE(LockFileRange(a, 50, UINT64_MAX)) << "a range to the largest offset";
}

TEST(FileApi, LastWriteTimeIsUtcWhateverTheZone) {
  TempFolder dir;
  const std::string file = dir.path("day.DA1");
  WriteBytes(file, "x");
  // The first number is 2024-01-01 00:00:00 UTC in milliseconds; the second is 90,061 s = 86,400 +
  // 3,600 + 60 + 1, one day, one hour, one minute and one second.
  const std::int64_t stamp = 1'704'067'200'000 + 90'061'000;  // 2024-01-02 01:01:01Z
  ASSERT_TRUE(SetFileLastWriteUtcMs(file, stamp));
  std::int64_t got = 0;
  ASSERT_TRUE(GetFileLastWriteUtcMs(file, &got));
  EXPECT_EQ(got, stamp);
  struct stat st;
  // Asks the file system directly, so an error made equally in setting and getting cannot cancel
  // out.
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, stamp / 1000);  // the file system's own UTC seconds
  const SYSTEMTIME utc = SystemTimeFromUtcMs(got);
  EXPECT_EQ(utc.wDay, 2);
  EXPECT_EQ(utc.wHour, 1);

  Handle fd(OpenFile(file, kFileWrite, OpenDisposition::kOpenExisting));
  ASSERT_TRUE(SetFileLastWriteUtcMs(fd, 86'400'000 - 1));  // before 1970-01-02, with milliseconds
  ASSERT_TRUE(GetFileLastWriteUtcMs(fd, &got));
  EXPECT_EQ(got, 86'400'000 - 1);
}

TEST(FileApi, WildcardsMatchLikeWindows) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  } const rows[] = {
      {"*.klg", "TBInterB2C20240101.KLG", true},
      {"TBInterB2C*.klg", "tbinterb2c1.klg", true},
      {"TBInterB2C*.klg", "TBInterB2C1.klg.bak", false},
      {"*.*", "noext", true},
      {"*", "", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"?", "\xB1\x5C", true},  // one double-byte character
      {"??", "\xB1\x5C", false},
      {"*\xB1\x41", "x\xB1\x41", true},
      {"*\xB1\x41", "x\xB1\x61", false},  // trail bytes are not letters
      {"*a*b*c", "xaxxbxxc", true},
      {"*a*b*c", "xaxxcxxb", false},
  };
  for (const auto& r : rows) EXPECT_EQ(MatchWildcard(r.pattern, r.name), r.match) << r.pattern << " / " << r.name;
}

TEST(FileApi, ListDirectoryFiltersAndSorts) {
  TempFolder dir;
  WriteBytes(dir.path("stoporder/IF2401B0.sto"), "12");
  WriteBytes(dir.path("stoporder/cu2401S0.STO"), "1");
  WriteBytes(dir.path("stoporder/notes.txt"), "1");
  // A folder whose name fits the pattern, to show that folders are listed too and marked as such.
  std::filesystem::create_directories(dir.path("stoporder/old.sto"));
  const auto entries = ListDirectory(dir.path("STOPORDER\\*.sto"));
  ASSERT_EQ(entries.size(), 3u);
  // Names sort by byte value: I (0x49) comes before c (0x63), where an order that ignored case
  // would put cu2401S0 first.
  EXPECT_EQ(entries[0].name, "IF2401B0.sto");
  EXPECT_EQ(entries[0].size, 2u);
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "cu2401S0.STO");
  EXPECT_TRUE(entries[2].isDirectory);
  // The three .sto entries and notes.txt.
  EXPECT_EQ(ListDirectory(dir.path("stoporder\\*")).size(), 4u);  // never "." or ".."
  EXPECT_TRUE(ListDirectory(dir.path("missing\\*.*")).empty());
}

TEST(FileApi, CopyKeepsTheLastWriteTimeAndRefusesAsAsked) {
  TempFolder dir;
  WriteBytes(dir.path("src.ini"), "new");
  WriteBytes(dir.path("dst.ini"), "old");
  // A stamp far in the past cannot be mistaken for the time of the copy itself.
  ASSERT_TRUE(SetFileLastWriteUtcMs(dir.path("src.ini"), 1'600'000'000'000));
  // The third argument, when true, refuses to replace an existing file.
  EXPECT_FALSE(CopyFilePath(dir.path("src.ini"), dir.path("dst.ini"), true));
  EXPECT_EQ(ReadBytes(dir.path("dst.ini")), "old");
  // Both names differ in case from the files on disk; the listing at the end shows that no second
  // DST.INI was created.
  ASSERT_TRUE(CopyFilePath(dir.path("SRC.INI"), dir.path("DST.INI"), false));
  EXPECT_EQ(ReadBytes(dir.path("dst.ini")), "new");
  std::int64_t stamp = 0;
  ASSERT_TRUE(GetFileLastWriteUtcMs(dir.path("dst.ini"), &stamp));
  EXPECT_EQ(stamp, 1'600'000'000'000);
  EXPECT_FALSE(CopyFilePath(dir.path("src.ini"), dir.path("Src.ini"), false)) << "onto itself";
  EXPECT_FALSE(CopyFilePath(dir.path("none"), dir.path("x"), false));
  EXPECT_EQ(platform::testing::ListNames(dir.path()), (std::vector<std::string>{"dst.ini", "src.ini"}));
}

TEST(FileApi, FoldersExistenceAndDeletion) {
  TempFolder dir;
  WriteBytes(dir.path("Sub/a.txt"), "x");
  EXPECT_TRUE(MakeDirectory(dir.path("sub")));  // exists already (other case)
  EXPECT_TRUE(MakeDirectory(dir.path("New")));
  EXPECT_TRUE(DirectoryExists(dir.path("new")));
  // The parent folder a does not exist, and it is not created on the way.
  EXPECT_FALSE(MakeDirectory(dir.path("a\\b")));  // one level only
  EXPECT_FALSE(FileExists(dir.path("SUB")));
  // Deleting a file path must not remove a folder.
  EXPECT_FALSE(DeleteFilePath(dir.path("Sub")));
  std::uint64_t size = 0;
  EXPECT_TRUE(GetFileSizeByPath(dir.path("SUB\\A.TXT"), &size));
  EXPECT_EQ(size, 1u);
  EXPECT_TRUE(DeleteFilePath(dir.path("SUB\\A.TXT")));
  EXPECT_FALSE(FileExists(dir.path("sub/a.txt")));
}

// Sets an environment variable for a scope, or removes it when value is null, and restores the
// earlier state afterwards. The optional keeps a variable that was unset apart from one that was
// set to an empty text.
struct EnvGuard {
  std::string name;
  std::optional<std::string> old;
  EnvGuard(const char* n, const char* value) : name(n) {
    // Copied into a string, since the pointer from getenv may become invalid once the variable is
    // changed.
    if (const char* v = std::getenv(n)) old = v;
    if (value) {
      ::setenv(n, value, 1);
    } else {
      ::unsetenv(n);
    }
  }
  ~EnvGuard() {
    if (old) {
      ::setenv(name.c_str(), old->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

TEST(FileApi, ApplicationDataFolderFollowsXdg) {
  TempFolder dir;
  {
    // The trailing slash must be gone from the result, and the true argument creates the folder.
    EnvGuard xdg("XDG_DATA_HOME", dir.path("xdg/").c_str());
    EXPECT_EQ(GetAppDataFolder(true), dir.path("xdg"));
    EXPECT_TRUE(DirectoryExists(dir.path("xdg")));
  }
  EnvGuard home("HOME", dir.path("home").c_str());
  // A relative XDG_DATA_HOME is ignored, so the result falls back to .local/share under HOME; with
  // false nothing is created on disk.
  EnvGuard relative("XDG_DATA_HOME", "relative/not/allowed");
  EXPECT_EQ(GetAppDataFolder(false), dir.path("home/.local/share"));
  EXPECT_FALSE(DirectoryExists(dir.path("home")));
}

TEST(FileApi, TempFolderAndFreeSpace) {
  TempFolder dir;
  {
    EnvGuard tmp("TMPDIR", dir.path().c_str());
    EXPECT_EQ(GetTempFolder(), dir.path() + "/");
  }
  std::uint64_t bytes = 0;
  ASSERT_TRUE(GetFreeDiskBytes(dir.path(), &bytes));
  EXPECT_GT(bytes, 0u);
  EXPECT_FALSE(GetFreeDiskBytes(dir.path("missing"), &bytes));
}

}  // namespace
