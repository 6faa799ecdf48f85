/*
 * Checks the reading of a DBF table from bytes built by hand, so that each header number is known.
 * Open loads and validates the file, after which fields are found by name and the current record
 * is moved with GoToRecord. Damaged variants are made by patching or cutting the one good table: a
 * wrong record count is tolerated and corrected, while a contradictory header makes Open fail and
 * leaves nothing loaded.
 */
#include "core/TDbfTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "../platform/TempFolder.h"

using platform::testing::ScopedWorkingFolder;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

namespace {

// Turns hex numbers separated by blanks into bytes. The blanks matter: two pairs run together
// would be read as one number and cut down to its last byte, which is why continued literals start
// with a blank.
std::string Hex(const char* text) {
  std::istringstream in(text);
  std::string bytes;
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// A broker list written out by hand: fields IDS N(5) and NAME C(8), three
// records of 14 bytes (deletion flag, 5, 8), header length 32 + 2 x 32 + 1 = 97.
std::string BrokerList() {
  // Numbers are little-endian: the record count 3 is at offset 4, the header length 0x61 = 97 at
  // offset 8 and the record length 0x0E = 14 at offset 10. The patches in the tests below aim at
  // these offsets.
  return Hex("03 71 0C 0E  03 00 00 00  61 00  0E 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00") +
         Hex("49 44 53 00 00 00 00 00 00 00 00  4E  00 00 00 00  05 00"
             "  00 00 00 00 00 00 00 00 00 00 00 00 00 00") +  // IDS, N, length 5
         Hex("4E 41 4D 45 00 00 00 00 00 00 00  43  63 00 00 00  08 00"
             "  00 00 00 00 00 00 00 00 00 00 00 00 00 00") +  // NAME, C, a bogus stored offset, length 8
         Hex("0D") +                                           // end of the descriptors
         " "
         "  100"
         "Alpha   "
         " "
         "  200"
         "Beta    "
         " "
         "  300"
         "Gamma   " +
         Hex("1A");
}

// Overwrites as many bytes as the patch has, so the length and all other offsets stay the same.
// The position must lie within the string.
std::string Patched(std::string bytes, std::size_t at, const char* hex) {
  const std::string patch = Hex(hex);
  bytes.replace(at, patch.size(), patch);
  return bytes;
}

class TDbfTableTest : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) { WriteBytes(folder_.path("cfg/brokerlist.dbf"), bytes); }

  TempFolder folder_;
  ScopedWorkingFolder cwd_{folder_.path()};
  // Differs from the written file in case and separator, so opening relies on the path being
  // matched regardless of both.
  const char* path_ = "cfg\\Brokerlist.dbf";
};

}  // namespace

TEST_F(TDbfTableTest, ReadsTheHandBuiltTable) {
  Write(BrokerList());
  TDbfTable table(path_);
  ASSERT_TRUE(table.Open(false));
  // Opening a table that is already open succeeds again.
  EXPECT_TRUE(table.Open(false));
  EXPECT_EQ(table.GetFieldCount(), 2);
  EXPECT_EQ(table.GetRecordLength(), 14);
  EXPECT_EQ(table.GetRecordCount(), 3);
  // The deletion flag takes 1 byte and IDS 5, which puts NAME at 6.
  EXPECT_EQ(table.GetField(1)->offset, 6);  // recomputed, not the stored 0x63
  EXPECT_EQ(table.GetField(1)->type, 'C');
  EXPECT_EQ(table.FindField("name"), 1);
  EXPECT_EQ(table.FindField("NOPE"), -1);

  EXPECT_EQ(table.GetCurrentRecord(), 0);
  EXPECT_STREQ(table.GetFieldValue("Name"), "Alpha   ");  // trailing blanks kept
  EXPECT_TRUE(table.GoToRecord(2));
  EXPECT_STREQ(table.GetFieldValue("IDS"), "  300");
  EXPECT_FALSE(table.GoToRecord(3));
  EXPECT_FALSE(table.GoToRecord(-1));
  // A refused move leaves the current record where it was.
  EXPECT_EQ(table.GetCurrentRecord(), 2);
  EXPECT_FALSE(table.ReadField(2));
  EXPECT_FALSE(table.ReadField(-1));
  EXPECT_EQ(table.GetFieldValue("NOPE"), nullptr);

  table.Close();
  EXPECT_FALSE(table.IsOpen());
  EXPECT_FALSE(table.GoToRecord(0));
  EXPECT_EQ(table.GetFieldValue("IDS"), nullptr);
}

TEST_F(TDbfTableTest, FindLastNotAbove) {
  Write(BrokerList());
  TDbfTable table(path_);
  ASSERT_TRUE(table.Open(true));
  // The answer is the record just before the first one above the value: for 250 that is the one
  // holding 200, as 300 is too large. For 50 even the first record is above, which gives -1.
  struct {
    long long value;
    int expected;
  } cases[] = {{250, 1}, {200, 1}, {199, 0}, {100, 0}, {50, -1}, {299, 1}};
  for (const auto& c : cases) EXPECT_EQ(table.FindLastNotAbove("IDS", c.value), c.expected) << c.value;
  // No record exceeds the value: the last one is the answer, and the current record stays.
  table.GoToRecord(1);
  // Field names match in any case here as well.
  EXPECT_EQ(table.FindLastNotAbove("ids", 300), 2);
  EXPECT_EQ(table.GetCurrentRecord(), 1);
  EXPECT_EQ(table.FindLastNotAbove("NOPE", 250), -1);
}

TEST_F(TDbfTableTest, LoadsWhatTheFileHolds) {
  const std::string good = BrokerList();
  const std::size_t records = 97;
  // The smaller of the header's count and the whole records in the file wins. Cutting 6 of 140
  // bytes leaves 37 after the header, which is two records of 14 and a remainder that is dropped.
  struct {
    const char* name;
    std::string bytes;
    int loaded;
  } cases[] = {
      {"header count 100, file holds 3", Patched(good, 4, "64 00 00 00"), 3},
      {"header count 1", Patched(good, 4, "01 00 00 00"), 1},
      {"last record cut short", good.substr(0, good.size() - 6), 2},
      {"no records", good.substr(0, records), 0},
  };
  for (const auto& c : cases) {
    Write(c.bytes);
    TDbfTable table(path_);
    ASSERT_TRUE(table.Open(false)) << c.name;
    EXPECT_EQ(table.GetRecordCount(), c.loaded) << c.name;
    if (c.loaded == 0) {
      EXPECT_FALSE(table.GoToRecord(0));
      EXPECT_EQ(table.FindLastNotAbove("IDS", 250), -1);
    }
  }
}

TEST_F(TDbfTableTest, RefusesCorruptFiles) {
  const std::string good = BrokerList();
  // The patched values follow from the layout: 0x2041 = 8257 = 32 + 257 x 32 + 1 describes 257
  // fields, 0xFF = 255 exceeds the 140 bytes of the file, and a record length of 10 can't hold 1 +
  // 5 + 8 = 14. Offset 32 + 16 is the length byte of the first descriptor.
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"header cut short", good.substr(0, 10)},
      {"header length below the fixed header", Patched(good, 8, "20 00")},
      {"257 fields", Patched(good, 8, "41 20")},
      {"record length 0", Patched(good, 10, "00 00")},
      {"header length beyond the file", Patched(good, 8, "FF 00")},
      {"descriptors cut off", good.substr(0, 60)},
      {"fields longer than the record", Patched(good, 10, "0A 00")},
      {"field length beyond the record", Patched(good, 32 + 16, "FF")},
  };
  for (const auto& c : cases) {
    Write(c.bytes);
    TDbfTable table(path_);
    EXPECT_FALSE(table.Open(true)) << c.name;
    EXPECT_FALSE(table.IsOpen()) << c.name;
    // Fields may already have been read when the contradiction is found, so a failed Open must not
    // leave them visible.
    EXPECT_EQ(table.GetFieldCount(), 0) << c.name;
    EXPECT_EQ(table.GetFieldValue("IDS"), nullptr) << c.name;
  }
}

TEST_F(TDbfTableTest, MissingFileIsNotLoaded) {
  TDbfTable table("cfg\\none.dbf");
  EXPECT_FALSE(table.Open(false));
}
