/*
 * Checks the file layer that takes C-style mode strings, backslash paths and names in any case,
 * and works on numeric handles. Modes are parsed into flags first, then opening, reading, writing,
 * seeking, truncating and locking run against real files in a temporary folder. Results are read
 * back both through the helpers and directly from disk. Failures show in return values: -1 for a
 * handle or position, 0 for a byte count, false for the rest.
 */
#include "core/FileHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/TempFolder.h"

using platform::testing::ReadBytes;
using platform::testing::ScopedWorkingFolder;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

namespace {

constexpr unsigned R = kOpenModeRead, W = kOpenModeWrite, T = kOpenModeText, A = kOpenModeAppend;

class FileHelpersTest : public ::testing::Test {
 protected:
  // folder_ has to be declared before cwd_, whose initializer uses its path. Destruction runs in
  // reverse, so cwd_ ends while folder_ still exists.
  TempFolder folder_;
  ScopedWorkingFolder cwd_{folder_.path()};
};

// OpenFileByMode writes into the path, as the system's callers expect.
platform::FileHandle Open(std::string path, const char* mode) { return OpenFileByMode(path.data(), mode); }

}  // namespace

TEST(ParseOpenMode, Modes) {
  // Letters count in either case, and a mode without a b is text. A plus counts only as the second
  // character: "a+b" adds reading, "ab+" does not. An unknown or missing first letter falls back
  // to reading, and the result is the length of the whole string.
  struct {
    const char* mode;
    unsigned flags;
    int length;
  } cases[] = {
      {"rb", R, 2},          {"r+b", R | W, 3}, {"wb", W, 2},         {"a", W | A | T, 1},  {"ab+", W | A, 3},
      {"a+b", R | W | A, 3}, {"r", R | T, 1},   {"w+", R | W | T, 2}, {"RB", R, 2},         {"Wb", W, 2},
      {"", R | T, 0},        {"x", R | T, 1},   {"wbxyz", W, 5},      {"r+", R | W | T, 2},
  };
  for (const auto& c : cases) {
    // Starts with all 16 low bits set, so flags that were merely added to the old value would be
    // noticed.
    unsigned flags = 0xFFFF;
    EXPECT_EQ(ParseOpenMode(c.mode, &flags), c.length) << c.mode;
    EXPECT_EQ(flags, c.flags) << c.mode;
  }
}

TEST(OpenFileByMode, UpperCasesThePathWithoutTouchingTrailBytes) {
  struct {
    std::string path, expected;
  } cases[] = {
      {"..\\cfg\\mkinfo.cfg", "..\\CFG\\MKINFO.CFG"},
      {"data\\\xB0\x61x.dat", "DATA\\\xB0\x61X.DAT"},  // 0x61 is the trail byte of one character
      {"\xD5\x5C"
       "ab",
       "\xD5\x5C"
       "AB"},                // a 0x5C trail byte stays
      {"ab\x81", "AB\x81"},  // a lead byte at the end
  };
  for (auto& c : cases) {
    // The suffix makes the open fail, which shows that the path is rewritten in place before the
    // outcome is known.
    std::string path = c.path + "-missing";
    EXPECT_EQ(OpenFileByMode(path.data(), "rb"), -1);
    EXPECT_EQ(path, c.expected + "-MISSING");
  }
}

TEST_F(FileHelpersTest, RefusesEmptyPathOrMode) {
  std::string empty;
  EXPECT_EQ(OpenFileByMode(empty.data(), "rb"), -1);
  EXPECT_EQ(OpenFileByMode(nullptr, "rb"), -1);
  EXPECT_EQ(Open("a.dat", ""), -1);
  EXPECT_EQ(Open("a.dat", nullptr), -1);
  EXPECT_FALSE(platform::FileExists("a.dat"));
}

TEST_F(FileHelpersTest, WriteModeNeverTruncatesUntilTruncateAt) {
  WriteBytes(folder_.path("real.dat"), std::string(1000, 'x'));
  const platform::FileHandle fd = Open("Real.DAT", "wb");
  // 0 to 2 are the standard streams, so a real file gets 3 or more. The length of 1000 below
  // proves that the existing file was found despite the different case.
  ASSERT_GE(fd, 3);
  EXPECT_EQ(GetFileLength(fd), 1000u);
  EXPECT_EQ(TellFile(fd), 0);
  // The result counts bytes, not records: 2 records of 5 give 10. They overwrite the start of the
  // file and leave its length alone.
  EXPECT_EQ(WriteRecords(fd, "abcdefghij", 5, 2), 10u);
  EXPECT_EQ(GetFileLength(fd), 1000u);
  // The position after the write is 10, so the file is cut from 1000 bytes to the 10 just written.
  EXPECT_TRUE(TruncateAt(fd, TellFile(fd)));
  EXPECT_EQ(GetFileLength(fd), 10u);
  EXPECT_FALSE(TruncateAt(fd, -1));
  CloseFile(fd);
  EXPECT_EQ(ReadBytes(folder_.path("real.dat")), "abcdefghij");
}

TEST_F(FileHelpersTest, OpenDispositionsByMode) {
  EXPECT_EQ(Open("missing.dat", "rb"), -1);
  EXPECT_FALSE(platform::FileExists("missing.dat"));

  // Unlike fopen, "r+b" creates a file that is missing; plain "rb" above does not.
  const platform::FileHandle created = Open("new.dat", "r+b");
  ASSERT_GE(created, 3);
  EXPECT_EQ(WriteRecords(created, "12345678", 4, 2), 8u);
  // Writing left the position at 8. From offset 2, two records of 2 bytes are "3456".
  EXPECT_EQ(SeekFile(created, 2, 0), 2);
  char back[4] = {};
  EXPECT_EQ(ReadRecords(created, back, 2, 2), 4u);
  EXPECT_EQ(std::string(back, 4), "3456");
  CloseFile(created);

  const platform::FileHandle appended = Open("NEW.DAT", "ab");
  ASSERT_GE(appended, 3);
  EXPECT_EQ(TellFile(appended), 8);
  EXPECT_EQ(WriteRecords(appended, "9", 1, 1), 1u);
  char none[4];
  EXPECT_EQ(ReadRecords(appended, none, 1, 1), 0u);  // write-only
  CloseFile(appended);
  EXPECT_EQ(ReadBytes(folder_.path("NEW.DAT")), "123456789");

  const platform::FileHandle reader = Open("new.dat", "rb");
  char all[16] = {};
  // 16 bytes are asked for and 9 come back: two whole records and one byte of a third, so the
  // count need not be a multiple of the record size.
  EXPECT_EQ(ReadRecords(reader, all, 4, 4), 9u);  // short at the end of the file
  EXPECT_EQ(WriteRecords(reader, "x", 1, 1), 0u);
  CloseFile(reader);
}

TEST_F(FileHelpersTest, NoFileHandlesFailQuietly) {
  char buffer[4];
  // Both 0 and -1 stand for no file here. The length then reads 0xFFFFFFFF, so a caller has to
  // test for that before using it as a size.
  for (platform::FileHandle fd : {0, -1}) {
    EXPECT_EQ(ReadRecords(fd, buffer, 1, 4), 0u);
    EXPECT_EQ(WriteRecords(fd, buffer, 1, 4), 0u);
    EXPECT_EQ(SeekFile(fd, 0, 0), -1);
    EXPECT_EQ(GetFileLength(fd), 0xFFFFFFFFu);
    EXPECT_FALSE(TruncateAt(fd, 0));
    EXPECT_FALSE(LockRange(fd, 0, 1));
    CloseFile(fd);
  }
}

TEST_F(FileHelpersTest, RangeLocksExcludeAnotherHandle) {
  const platform::FileHandle first = Open("lock.dat", "r+b");
  const platform::FileHandle second = Open("lock.dat", "r+b");
  ASSERT_GE(first, 3);
  ASSERT_GE(second, 3);
  // Bytes 0 to 99 are taken. 50 to 59 overlap them and are refused, while 100 to 109 begin just
  // past the end. Both handles belong to one process, so a lock has to be tied to its handle and
  // not to the process.
  EXPECT_TRUE(LockRange(first, 0, 100));
  EXPECT_FALSE(LockRange(second, 50, 10));
  EXPECT_TRUE(LockRange(second, 100, 10));
  EXPECT_TRUE(UnlockRange(first, 0, 100));
  EXPECT_TRUE(LockRange(second, 50, 10));
  CloseFile(first);
  CloseFile(second);
}

TEST_F(FileHelpersTest, CreateDirectories) {
  EXPECT_TRUE(CreateDirectories("data\\sh\\day"));  // no final backslash: the last level too
  EXPECT_TRUE(platform::DirectoryExists("data/sh/day"));
  EXPECT_TRUE(CreateDirectories("data\\sz\\min\\"));
  EXPECT_TRUE(platform::DirectoryExists("data/sz/min"));
  EXPECT_TRUE(CreateDirectories("DATA\\SH"));  // already there, in another case
  EXPECT_TRUE(CreateDirectories((folder_.path() + "/abs/olute").c_str()));
  EXPECT_TRUE(platform::DirectoryExists("abs/olute"));
  EXPECT_TRUE(CreateDirectories("\xD5\x5C\\x"));  // the 0x5C trail byte is no separator
  EXPECT_TRUE(platform::DirectoryExists("\xD5\x5C/x"));

  WriteBytes(folder_.path("plain"), "file");
  EXPECT_FALSE(CreateDirectories("plain\\sub"));  // a file stands in the way
  // A path of 1020 characters is refused, and no directory of that name is left behind.
  EXPECT_FALSE(CreateDirectories(std::string(1020, 'a').c_str()));
  EXPECT_FALSE(platform::DirectoryExists(std::string(1020, 'a')));
}
