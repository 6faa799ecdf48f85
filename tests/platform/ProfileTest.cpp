/*
 * Exercises the Windows private-profile calls and ProfileBatch on real files in temporary folders,
 * comparing returned text, counts and whole file bytes. The look-up tests share a fixture that
 * writes kSettings afresh for each test and reads it through a small helper; the other tests make
 * their own folder and file. The write tests start with single edits, then cover what must hold
 * around an edit: several writing processes, read-only and oversized files, cached reads, and a
 * fault at each step of a save.
 */
#include "platform/profile/Profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileFaultHook.h"
#include "platform/files/SaveFile.h"

namespace {

using platform::testing::ReadBytes;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

// GBK bytes: 名称 卡洛 盶 (B1 5C) 盝 (B1 5D)
const std::string kName = "\xC3\xFB\xB3\xC6";
const std::string kKalo = "\xBF\xA8\xC2\xE5";
const std::string kTrail5C = "\xB1\x5C";
// The trail byte 5D is "]" in ASCII. A byte-by-byte search for the end of a header would stop
// inside this character and lose half of it.
const std::string kTrail5D = "\xB1\x5D";

// Each odd line serves a row in the tests below, and order matters: LastTheme is 3 in the first
// piece and 9 in the second, so an answer of 9 means the wrong piece won. The strings joined in
// here must stay defined above, because globals in one file are initialised in order of
// definition.
const std::string kSettings =
    "; written by hand\r\n"
    "orphan=before any section\r\n"
    "[Parameter]\r\n"
    "  LastTheme = 3 \r\n"
    "Name=\"quoted value\"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Neg=-5\r\n"
    "Junk=12abc\r\n"
    "NoDigits=abc\r\n"
    "Big=4294967297\r\n"
    "\r\n"
    "[ Spaced Section ]\r\n"
    "k=v\r\n"
    "[GBK" +
    kTrail5D + "]\r\n" + kName + "=" + kKalo + "\r\n" + kTrail5C +
    "=trail\r\n"
    "[parameter]\n"  // a second piece of [Parameter], with a bare LF line end
    "Later=from second piece\n"
    "LastTheme=9\n";

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(file_, kSettings); }
  // Returns exactly as many bytes as the call reported, NULs included, so that name lists can be
  // compared whole and not just up to their first NUL.
  std::string read(const char* section, const char* key, const char* def = "def  ", DWORD size = 256,
                   DWORD* returned = nullptr) {
    // The "#" fill makes a count that is too large visible: bytes the call never wrote come back
    // as "#" instead of passing for NULs.
    std::vector<char> out(size + 1, '#');
    const DWORD n = GetPrivateProfileString(section, key, def, out.data(), size, file_.c_str());
    if (returned) *returned = n;
    return std::string(out.data(), n);
  }
  // Must stay above file_, whose initialiser calls it; members are initialised in order of
  // declaration.
  TempFolder dir_;
  std::string file_ = dir_.path("SETTING.INI");
};

TEST_F(ProfileTest, StringLookups) {
  const std::string gbkSection = "gbk" + kTrail5D;
  // size includes the closing NUL. With 6, "quoted value" becomes "quote". With 4, three bytes
  // would fit, but the third is C2, the lead byte of the second character, so only BF A8 comes
  // back.
  struct Row {
    const char* name;
    const char* section;
    const char* key;
    const char* def;
    DWORD size;
    std::string expected;
  } const rows[] = {
      {"names ignore case, blanks trimmed", "PARAMETER", "lasttheme", "def", 256, "3"},
      {"double quotes removed", "Parameter", "Name", "def", 256, "quoted value"},
      {"single quotes removed", "Parameter", "Single", "def", 256, "x"},
      {"a lone quote stays", "Parameter", "Half", "def", 256, "\"open"},
      {"empty value is no default", "Parameter", "Empty", "def", 256, ""},
      {"first duplicate wins", "Parameter", "DUP", "def", 256, "first"},
      {"first of two pieces wins", "Parameter", "LastTheme", "def", 256, "3"},
      {"later piece still read", "Parameter", "Later", "def", 256, "from second piece"},
      {"missing key: default, trailing blanks cut", "Parameter", "None", "def  ", 256, "def"},
      {"null default is empty", "Parameter", "None", nullptr, 256, ""},
      {"missing section", "Nowhere", "k", "def", 256, "def"},
      {"lines before any section belong to none", "", "orphan", "def", 256, "def"},
      {"blanks inside brackets trimmed", "spaced section", "K", "def", 256, "v"},
      {"GBK names and values", gbkSection.c_str(), kName.c_str(), "def", 256, kKalo},
      {"5C trail byte in a key", gbkSection.c_str(), kTrail5C.c_str(), "def", 256, "trail"},
      {"cut to size - 1", "Parameter", "Name", "def", 6, "quote"},
      {"size 1 gives empty", "Parameter", "Name", "def", 1, ""},
      {"never half a GBK character", gbkSection.c_str(), kName.c_str(), "def", 4, kKalo.substr(0, 2)},
      {"default cut too", "Parameter", "None", "default", 4, "def"},
  };
  for (const auto& r : rows) {
    DWORD n = 0;
    const std::string got = read(r.section, r.key, r.def, r.size, &n);
    EXPECT_EQ(got, r.expected) << r.name;
    // The count leaves out the closing NUL, so a cut value gives size - 1, or one less where half
    // a character was dropped.
    EXPECT_EQ(n, r.expected.size()) << r.name;
  }
  char c = '#';
  EXPECT_EQ(GetPrivateProfileString("Parameter", "Name", "", &c, 0, file_.c_str()), 0u);
  EXPECT_EQ(c, '#') << "size 0 writes nothing";
}

TEST_F(ProfileTest, IntegerLookups) {
  // The call returns an unsigned number, so negative values and defaults appear wrapped: -5 is
  // expected as 4294967291.
  struct Row {
    const char* key;
    int def;
    UINT expected;
  } const rows[] = {
      {"LastTheme", 7, 3},
      {"Neg", 7, static_cast<UINT>(-5)},
      {"Junk", 7, 12},     // reading stops at the first non-digit
      {"NoDigits", 7, 0},  // a value without digits is 0, not the default
      {"Empty", 7, 7},     // an empty value is the default
      {"None", -1, static_cast<UINT>(-1)},
      {"Big", 7, 1},  // 2^32 + 1 wraps to 32 bits
      {"Name", 7, 0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(GetPrivateProfileInt("parameter", r.key, r.def, file_.c_str()), r.expected) << r.key;
  // A missing file is treated like a missing key and gives the default.
  EXPECT_EQ(GetPrivateProfileInt("Parameter", "LastTheme", 7, dir_.path("missing.ini").c_str()), 7u);
}

TEST_F(ProfileTest, NameAndSectionLists) {
  // The literal contains NULs, so its length must be given: 10 for "Parameter" and 15 for "Spaced
  // Section", each with its NUL, and 3 for "GBK" make 28.
  const std::string sections = std::string("Parameter\0Spaced Section\0GBK", 28) + kTrail5D + std::string("\0", 1);
  DWORD n = 0;
  EXPECT_EQ(read(nullptr, nullptr, "", 256, &n), sections) << "distinct names, first spelling";
  // The count covers the NUL after each name but not the extra NUL that ends the list.
  EXPECT_EQ(n, sections.size());
  std::string keys;
  // Keys come in order of first appearance: "dup" and the second LastTheme add nothing, and Later,
  // from the second piece, comes last.
  for (const char* k :
       {"LastTheme", "Name", "Single", "Half", "Empty", "Dup", "Neg", "Junk", "NoDigits", "Big", "Later"})
    keys += std::string(k) + '\0';
  EXPECT_EQ(read("PARAMETER", nullptr), keys);

  // Too small: cut, two NULs, size - 2, so a caller knows to grow its buffer.
  char out[10];
  EXPECT_EQ(GetPrivateProfileSectionNames(out, sizeof out, file_.c_str()), 8u);
  EXPECT_EQ(std::string(out, 10), std::string("Paramete\0\0", 10));
  // Empty list: two NULs where there is room.
  char empty[3] = {'#', '#', '#'};
  // A null key asks for a list, so "def" plays no part when the section is missing. The third byte
  // must keep its "#", as only two NULs are written.
  EXPECT_EQ(GetPrivateProfileString("Nowhere", nullptr, "def", empty, 3, file_.c_str()), 0u);
  EXPECT_EQ(std::string(empty, 3), std::string("\0\0#", 3));

  char section[64];
  const std::string gbkSection = "gbk" + kTrail5D;
  const DWORD len = GetPrivateProfileSection(gbkSection.c_str(), section, sizeof section, file_.c_str());
  const std::string entries = kName + "=" + kKalo + '\0' + kTrail5C + "=trail" + '\0';
  EXPECT_EQ(std::string(section, len), entries);
  // "k=v" and two NULs need five bytes. With four, two characters and both NULs remain, and the
  // result is size - 2.
  EXPECT_EQ(GetPrivateProfileSection("Spaced Section", section, 4, file_.c_str()), 2u);
  EXPECT_EQ(std::string(section, 4), std::string("k=\0\0", 4));
}

struct WriteRow {
  const char* name;
  std::string before;  // "" with missing = true: no file yet
  bool missing;
  const char* section;
  // Null, together with a null value, erases the whole section.
  const char* key;
  // Null erases the key.
  const char* value;
  // In the FALSE rows "after" equals "before": a refused edit leaves the file's bytes alone.
  BOOL result;
  std::string after;
};

TEST(ProfileWrite, EditsTouchOnlyTheirLines) {
  const std::string trailSection = "S" + kTrail5D;
  // New lines take the line end the file already uses: LF in the "\n" rows, CRLF in the others and
  // in a new file. A last line without an end is given one first, or the new header would be glued
  // to it as "x=1[B]".
  const WriteRow rows[] = {
      {"update in place", "[A]\r\nx=1\r\n; c\r\ny=2\r\n", false, "A", "y", "3", TRUE, "[A]\r\nx=1\r\n; c\r\ny=3\r\n"},
      {"key keeps its spelling", "[A]\nKey = old\n", false, "a", "KEY", "new", TRUE, "[A]\nKey=new\n"},
      {"new key after the last entry", "[A]\nx=1\n\n; next\n[B]\n", false, "A", "z", "2", TRUE,
       "[A]\nx=1\nz=2\n\n; next\n[B]\n"},
      {"key found in a later piece is updated there", "[A]\nx=1\n[B]\n[a]\ny=2\n", false, "A", "Y", "3", TRUE,
       "[A]\nx=1\n[B]\n[a]\ny=3\n"},
      {"new key goes to the first piece", "[A]\nx=1\n[B]\n[a]\ny=2\n", false, "a", "z", "1", TRUE,
       "[A]\nx=1\nz=1\n[B]\n[a]\ny=2\n"},
      {"new key in an empty section", "[A]\r\n[B]\r\n", false, "B", "k", "v", TRUE, "[A]\r\n[B]\r\nk=v\r\n"},
      {"new section after a last line without end", "[A]\nx=1", false, "B", "k", "v", TRUE, "[A]\nx=1\n[B]\nk=v\n"},
      {"new file is CRLF", "", true, "A", "k", "v", TRUE, "[A]\r\nk=v\r\n"},
      {"erase key, every duplicate", "[A]\r\nk=1\r\nK=2\r\nj=3\r\n", false, "A", "k", nullptr, TRUE, "[A]\r\nj=3\r\n"},
      {"erase missing key", "[A]\r\nj=3\r\n", false, "A", "k", nullptr, TRUE, "[A]\r\nj=3\r\n"},
      {"erase section, every piece and its lines", "[A]\r\nk=1\r\n;c\r\n[B]\r\nb=1\r\n[a]\r\nm=2\r\n", false, "A",
       nullptr, nullptr, TRUE, "[B]\r\nb=1\r\n"},
      {"value cut at a line break", "[A]\r\n", false, "A", "k", "v\r\n[B]\r\nx=1", TRUE, "[A]\r\nk=v\r\n"},
      {"key with = refused", "[A]\r\n", false, "A", "a=b", "v", FALSE, "[A]\r\n"},
      {"key opening a section refused", "[A]\r\n", false, "A", "[B]", "v", FALSE, "[A]\r\n"},
      {"section with ] refused", "[A]\r\n", false, "A]x", "k", "v", FALSE, "[A]\r\n"},
      // Written as "[S\xB1]" it would read back as a header without its "]".
      {"section ending in a lone GBK lead byte refused", "[A]\r\n", false, "S\xB1", "k", "v", FALSE, "[A]\r\n"},
      {"lone lead byte before trimmed blanks refused", "[A]\r\n", false, "S\xB1 ", "k", "v", FALSE, "[A]\r\n"},
      {"bare key line takes a value", "[A]\r\nbare\r\n", false, "A", "BARE", "1", TRUE, "[A]\r\nbare=1\r\n"},
      {"GBK ] trail byte is no bracket", "", true, trailSection.c_str(), "k", kKalo.c_str(), TRUE,
       "[S" + kTrail5D + "]\r\nk=" + kKalo + "\r\n"},
  };
  for (const auto& r : rows) {
    // A fresh folder for each row, so that no row finds the file of the one before and the
    // "missing" rows really start without one.
    TempFolder dir;
    const std::string file = dir.path("user.ini");
    if (!r.missing) WriteBytes(file, r.before);
    EXPECT_EQ(WritePrivateProfileString(r.section, r.key, r.value, file.c_str()), r.result) << r.name;
    EXPECT_EQ(ReadBytes(file), r.after) << r.name;
  }
}

// The system names its files in any case and with backslashes; reads and
// writes must reach the one file that exists, never create a second.
TEST(ProfileWrite, WindowsStyleNamesReachTheExistingFile) {
  TempFolder dir;
  WriteBytes(dir.path("cfg/setting.ini"), "[Parameter]\r\nMaxDataRecords=20000\r\n");
  std::filesystem::create_directories(dir.path("bin"));
  platform::testing::ScopedWorkingFolder cwd(dir.path("bin"));
  // The default differs from the stored 20000, so a file that was not found would show as 15000.
  EXPECT_EQ(GetPrivateProfileInt("Parameter", "MaxDataRecords", 15000, "..\\CFG\\SETTING.INI"), 20000u);
  EXPECT_EQ(GetPrivateProfileInt("Parameter", "MaxDataRecords", 15000, "..\\Gone\\..\\CFG\\SETTING.INI"), 20000u);
  EXPECT_TRUE(WritePrivateProfileString("Parameter", "F10Mode", "1", "..\\Cfg\\Setting.ini"));
  // One name in the folder proves that the write reached setting.ini and made no Setting.ini
  // beside it.
  EXPECT_EQ(platform::testing::ListNames(dir.path("cfg")), std::vector<std::string>{"setting.ini"});
  EXPECT_EQ(ReadBytes(dir.path("cfg/setting.ini")), "[Parameter]\r\nMaxDataRecords=20000\r\nF10Mode=1\r\n");
}

// A key line without "=" has no value: the default comes back, as for a
// missing key, and the key is still listed.
TEST(ProfileRead, KeyLineWithoutEqualsGivesTheDefault) {
  TempFolder dir;
  const std::string file = dir.path("a.ini");
  WriteBytes(file, "[A]\r\nbare\r\n  spaced  \r\nk=1\r\n");
  char out[32];
  EXPECT_EQ(GetPrivateProfileString("A", "bare", "def", out, sizeof out, file.c_str()), 3u);
  EXPECT_STREQ(out, "def");
  EXPECT_EQ(GetPrivateProfileString("A", "spaced", nullptr, out, sizeof out, file.c_str()), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(GetPrivateProfileInt("A", "bare", 7, file.c_str()), 7u);
  const DWORD n = GetPrivateProfileString("A", nullptr, nullptr, out, sizeof out, file.c_str());
  // 14 bytes: "bare" 5, "spaced" 7 and "k" 2, each with its NUL. The blanks around "spaced" are
  // not part of the name.
  EXPECT_EQ(std::string(out, n), std::string("bare\0spaced\0k\0", 14));
}

// Erasing a section of tens of thousands of lines keeps every other line.
TEST(ProfileWrite, LargeSectionErasedWhole) {
  TempFolder dir;
  const std::string file = dir.path("big.ini");
  std::string big = "[Keep]\r\na=1\r\n[Big]\r\n";
  // The section comes in two pieces, 50000 lines here and a short "[big]" below, and both must go.
  // Keep and Tail stand on either side to show a cut that goes too far.
  for (int i = 0; i < 50000; ++i) big += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  WriteBytes(file, big + "[big]\r\nmore=1\r\n[Tail]\r\nz=2\r\n");
  EXPECT_TRUE(WritePrivateProfileString("BIG", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(ReadBytes(file), "[Keep]\r\na=1\r\n[Tail]\r\nz=2\r\n");
}

// Writers in separate processes must not start from the same old content and
// drop each other's keys.
TEST(ProfileWrite, WritersInSeveralProcessesKeepEveryKey) {
  TempFolder dir;
  const std::string file = dir.path("shared.ini");
  constexpr int kProcesses = 4;
  constexpr int kKeys = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child has to end with _exit. Returning would carry on with the test in a second process
    // and run the destructors and exit handlers copied from the parent. A failed EXPECT here would
    // not reach the parent either, so the exit status carries the outcome.
    if (pid == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
        // The call stands before "&& ok", so it runs for every key even after one has failed,
        // while ok stays false.
        ok = WritePrivateProfileString("S", key.c_str(), "1", file.c_str()) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Waiting for each child ensures that all 4 x 25 = 100 keys have been written before any is
    // read back.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p) {
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
      // The default 0 makes a key dropped by another writer show up as 0.
      EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), 0, file.c_str()), 1u) << key;
    }
  }
}

// Many keys in one replace: every edit lands, other lines keep their bytes,
// and the file is replaced once.
TEST(ProfileWrite, BatchWritesInOneReplace) {
  TempFolder dir;
  const std::string file = dir.path("servers.ini");
  WriteBytes(file, "; list\r\n[Server]\r\nCount=0\r\nOld=x\r\n[Drop]\r\nq=1\r\n");
  struct stat before, after;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  platform::ProfileBatch batch;
  for (int i = 1; i <= 32; ++i) {
    batch.write("Server", ("Host" + std::to_string(i)).c_str(), ("127.0.0." + std::to_string(i)).c_str());
  }
  // Matches Count=0 in spite of the case; the line keeps its place and its spelling and only the
  // value changes.
  batch.write("server", "count", "32");
  batch.write("Server", "Old", nullptr);
  batch.write("Drop", nullptr, nullptr);
  // There is no [Block] yet, so it is added at the end of the file.
  batch.writeSection("Block", {"a=1", "b=2"});
  ASSERT_TRUE(batch.commit(file.c_str()));
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A different inode number shows that a new file took the place of the old one, which was not
  // rewritten in place.
  EXPECT_NE(before.st_ino, after.st_ino);
  std::string expected = "; list\r\n[Server]\r\nCount=32\r\n";
  for (int i = 1; i <= 32; ++i) expected += "Host" + std::to_string(i) + "=127.0.0." + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadBytes(file), expected + "[Block]\r\na=1\r\nb=2\r\n");

  // One refused edit and nothing is written.
  platform::ProfileBatch refused;
  // A valid edit by itself. It must be held back along with the refused one, so Count still reads
  // 32 and not 0 below.
  refused.write("Server", "Count", "0");
  refused.write("Bad]", "k", "v");
  EXPECT_FALSE(refused.commit(file.c_str()));
  EXPECT_EQ(ReadBytes(file), expected + "[Block]\r\na=1\r\nb=2\r\n");
}

// A file without any write bit is read-only for every user, root included.
TEST(ProfileWrite, ReadOnlyFileIsNotRewritten) {
  TempFolder dir;
  const std::string file = dir.path("ro.ini");
  WriteBytes(file, "[A]\r\nk=1\r\n");
  // Replacing a file by rename needs write permission on its folder, not on the file, and root may
  // write in spite of the mode. The refusal therefore has to come from looking at the mode bits.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", file.c_str()));
  EXPECT_FALSE(platform::SaveFileContents(file, "x"));
  EXPECT_EQ(ReadBytes(file), "[A]\r\nk=1\r\n");
}

TEST(ProfileWrite, SameValueWritesNothing) {
  TempFolder dir;
  const std::string file = dir.path("a.ini");
  // The value is compared without its blanks, so "1" counts as the same and the odd spacing
  // survives.
  WriteBytes(file, "[A]\r\nk = 1 \r\n");
  struct stat before, after;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  EXPECT_TRUE(WritePrivateProfileString("A", "K", "1", file.c_str()));
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // An unchanged inode number rules out a replace, even one with the same bytes.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadBytes(file), "[A]\r\nk = 1 \r\n");
}

TEST(ProfileWrite, WholeSections) {
  TempFolder dir;
  const std::string file = dir.path("blocks.ini");
  WriteBytes(file, "[FileInfo]\r\nVersion=1\r\n\r\n[A]\r\nk=1\r\n;c\r\n\r\n[B]\r\n[a]\r\nz=0\r\n");
  // The literal's own closing NUL follows the one written out, giving the two NULs that end the
  // list. The new entries replace everything in the first [A], its comment included, while the
  // blank line before [B] stays. The second piece, "[a]" with z=0, is removed.
  EXPECT_TRUE(WritePrivateProfileSection("a", "x=1\0y=2\0", file.c_str()));
  EXPECT_EQ(ReadBytes(file), "[FileInfo]\r\nVersion=1\r\n\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\n");
  const std::string block = "\xCE\xD2\xB5\xC4\xB0\xE5\xBF\xE9";  // 我的板块
  // An empty list still creates the section: a header without entries, added at the end.
  EXPECT_TRUE(WritePrivateProfileSection(block.c_str(), "", file.c_str()));
  EXPECT_TRUE(ReadBytes(file).ends_with("[B]\r\n[" + block + "]\r\n"));
  // An entry that would open a section of its own fails the whole call, although "ok=1" before it
  // is fine.
  EXPECT_FALSE(WritePrivateProfileSection("A", "ok=1\0[C]\0", file.c_str()));
}

// A settings file as a user keeps it: GBK values, CRLF, comments, odd
// spacing, blank lines. Writing one key changes that line and no other byte.
TEST(ProfileWrite, RoundTripKeepsEveryOtherByte) {
  TempFolder dir;
  const std::string file = dir.path("clrfont.ini");
  const std::string head = "; " + kName + "\r\n[Font0]\r\nFONT01 = 0,12," + kKalo + "\r\n";
  const std::string tail = "\r\n\r\n[Color0]\r\n  COLOR01=255\r\nCOLOR02 =\t16777215\r\n" + kName + "=" + kTrail5C +
                           "\r\n[" + kKalo + "]\r\nx=\"" + kKalo + "\"\r\n";
  // The line to be changed sits between head and tail, so comparing with head + new line + tail
  // catches a stray change on either side.
  WriteBytes(file, head + "FONT02=1,14,x" + tail);
  EXPECT_TRUE(WritePrivateProfileString("FONT0", "font02", ("0,16," + kKalo).c_str(), file.c_str()));
  EXPECT_EQ(ReadBytes(file), head + "FONT02=0,16," + kKalo + tail);

  char out[64];
  // These reads check that the untouched lines still parse: quotes come off, a 5C trail byte
  // survives in a value, and the tab after "=" is skipped before the number.
  GetPrivateProfileString(kKalo.c_str(), "X", "", out, sizeof out, file.c_str());
  EXPECT_EQ(std::string(out), kKalo);
  GetPrivateProfileString("color0", kName.c_str(), "", out, sizeof out, file.c_str());
  EXPECT_EQ(std::string(out), kTrail5C);
  EXPECT_EQ(GetPrivateProfileInt("Color0", "COLOR02", 0, file.c_str()), 16777215u);
}

TEST(ProfileWrite, ReadsSeeChangesMadeBehindTheirBack) {
  TempFolder dir;
  const std::string file = dir.path("a.ini");
  WriteBytes(file, "[A]\r\nk=1\r\n");
  const std::int64_t old = 1'600'000'000'000;
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(file, old));  // settled: the reader may cache it
  EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, file.c_str()), 1u);
  // Same size, same modification time, rewritten in place: the change time tells.
  WriteBytes(file, "[A]\r\nk=2\r\n");
  // Putting the old time back is itself a change to the file's metadata, so it moves the change
  // time on; that time cannot be set to a chosen value.
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(file, old));
  EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, file.c_str()), 2u);
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "3", file.c_str()));
  // A read straight after the program's own write must give 3, not a remembered 2.
  EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, file.c_str()), 3u);
}

// A file that exists but cannot be read whole must never be taken for an
// empty one: rewriting it with one key would drop everything else.
TEST(ProfileWrite, UnreadableFileIsNotRewritten) {
  TempFolder dir;
  const std::string file = dir.path("huge.ini");
  WriteBytes(file, "[A]\r\nk=1\r\n");
  std::filesystem::resize_file(file, 65ll << 20);  // sparse, beyond what a settings file may be
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", file.c_str()));
  // The size stands in for the content: a rewrite holding just the one key would have shrunk the
  // file to a few bytes.
  EXPECT_EQ(std::filesystem::file_size(file), 65ull << 20);
  EXPECT_EQ(GetPrivateProfileInt("A", "k", 7, file.c_str()), 7u) << "reads fall back to the default";
}

// Every failed or crashed step of a profile write leaves the old or the new file.
TEST(ProfileWrite, FaultsLeaveOldOrNewFile) {
  const std::string before = "[A]\r\nk=1\r\nj=2\r\n";
  const std::string after = "[A]\r\nk=9\r\nj=2\r\n";
  for (auto op : {platform::FileFaultOp::kWrite, platform::FileFaultOp::kSync, platform::FileFaultOp::kRename}) {
    for (auto mode : {platform::FileFaultMode::kFail, platform::FileFaultMode::kCrash}) {
      // n chooses which operation of this kind is hit, and it grows until a write performs fewer
      // than n of them. If a save made two syncs, n = 1 and n = 2 would hit them, and n = 3 would
      // hit nothing and end the loop. New steps in a save are thus covered without changing the
      // test.
      for (int n = 1;; ++n) {
        TempFolder dir;
        const std::string file = dir.path("a.ini");
        WriteBytes(file, before);
        BOOL ok;
        int seen;
        {
          // The fault lasts only for this block, so the checks below read the file undisturbed.
          // The count of operations is taken before the block ends.
          platform::ScopedFileFault fault(op, n, mode);
          ok = WritePrivateProfileString("A", "k", "9", file.c_str());
          seen = platform::FileFaultOpsSeen(op);
        }
        const std::string now = ReadBytes(file);
        EXPECT_TRUE(now == before || now == after) << static_cast<int>(op) << " n=" << n;
        // The profile read must agree with the bytes on disk; an answer remembered from a failed
        // write would differ.
        EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, file.c_str()), now == after ? 9u : 1u);
        // The fault was never reached, so this was an ordinary write and has to succeed.
        if (seen < n) {
          EXPECT_TRUE(ok);
          break;
        }
        // Only this direction is checked. New content together with a reported failure is
        // accepted, since a step can still fail once the new file is in place.
        if (now == before) {
          EXPECT_FALSE(ok) << "a failure reported as success";
        }
      }
    }
  }
}

}  // namespace
