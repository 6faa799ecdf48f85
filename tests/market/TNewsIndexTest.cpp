/*
 * Checks how TNewsIndex loads, edits, searches and saves the news list kept in data/info/news.ntl.
 * Input files are written byte by byte and saved ones are read back raw, so the format is tested
 * apart from the class's own code. A test calls Load first, then changes the list in memory
 * through Add or MarkRead; Save writes only when a change has been noted. Records stay sorted by
 * id, and both loading and saving keep the newest 5000.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ByteWriter.h"
#include "HexBytes.h"
#include "MarketTestEnv.h"
#include "market/TNewsIndex.h"

namespace {

NEWSHEAD Head(std::uint32_t id, std::uint32_t type, const char* title = "t") {
  NEWSHEAD h{};
  // The type starts at bit 1 because bit 0 is the read mark that MarkRead sets.
  h.flags = type << 1;
  h.time = fixtures::Packed(2013, 8, 9, 10, 0);
  h.id = id;
  // The struct is zeroed and the copy stops one byte short, so a long title still ends in a NUL.
  std::strncpy(h.title, title, sizeof h.title - 1);
  return h;
}

// The index file written by hand: magic, then 92-byte records.
void WriteIndex(const std::string& path, std::uint32_t firstId, int count, const char* magic = "vxni01") {
  fixtures::ByteWriter w;
  w.text(magic, 6);
  // Each record is three 4-byte numbers and an 80-byte title, 92 bytes in all, with ids counting
  // up from firstId.
  for (int i = 0; i < count; ++i)
    w.u32(2 << 1).u32(0).u32(firstId + static_cast<std::uint32_t>(i)).text("headline", 80);
  fixtures::WriteBytes(path, w.bytes());
}

class NewsIndexTest : public ::testing::Test {
 protected:
  std::string file() const { return env.tree.path("data/info/news.ntl"); }
  MarketTestEnv env;
  TNewsIndex index;
};

}  // namespace

TEST_F(NewsIndexTest, RecordLayout) {
  auto hand = Hex("05 00 00 00  00 48 d8 7d  39 30 00 00  41 42");
  hand.resize(92, 0);
  NEWSHEAD h = Head(12345, 2, "AB");
  h.flags |= 1;
  h.time = fixtures::Packed(2013, 8, 9);
  EXPECT_EQ(std::memcmp(&h, hand.data(), 92), 0);
}

TEST_F(NewsIndexTest, LoadKeepsTheNewest5000) {
  WriteIndex(file(), 1, 6000);
  index.Load();
  EXPECT_EQ(index.Count(), 5000);
  // Loading leaves room for 1000 more records: 5000 + 1000 here, and 0 + 1000 for an empty index.
  EXPECT_EQ(index.Capacity(), 6000);
  EXPECT_EQ(index.Records()[0].id, 1001u);
  EXPECT_EQ(index.EdgeId(false, 0), 6000);
}

TEST_F(NewsIndexTest, ForeignOrMissingFilesGiveAnEmptyIndexThatSavesAnew) {
  index.Load();
  EXPECT_EQ(index.Count(), 0);
  EXPECT_EQ(index.Capacity(), 1000);
  EXPECT_EQ(index.EdgeId(true, 0), -1);
  EXPECT_FALSE(index.Save());  // nothing changed
  WriteIndex(file(), 1, 3, "vxni02");
  TNewsIndex other;
  other.Load();
  EXPECT_EQ(other.Count(), 0);
  ASSERT_TRUE(other.Add(Head(7, 1), true));
  EXPECT_TRUE(other.Save());
  auto bytes = fixtures::ReadBytes(file());
  ASSERT_EQ(bytes.size(), 6u + 92u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "vxni01");
  auto partial = fixtures::ReadBytes(file());
  partial.resize(6 + 50);  // a torn record is not read
  fixtures::WriteBytes(file(), partial);
  TNewsIndex torn;
  torn.Load();
  EXPECT_EQ(torn.Count(), 0);
}

TEST_F(NewsIndexTest, AddReplacesInsertsAndGrows) {
  index.Load();
  for (std::uint32_t id : {10u, 20u, 30u}) ASSERT_TRUE(index.Add(Head(id, 1), true));
  // The article text is cached under its id as eight decimal digits. Replacing the record must
  // delete it, or the old text would show under the new title.
  fixtures::WriteText(env.tree.path("data/info/00000020.txt"), "old text");
  ASSERT_TRUE(index.Add(Head(20, 3, "replaced"), false));
  EXPECT_EQ(index.Count(), 3);
  EXPECT_STREQ(index.Records()[1].title, "replaced");
  EXPECT_FALSE(std::filesystem::exists(env.tree.path("data/info/00000020.txt")));
  ASSERT_TRUE(index.Add(Head(5, 1), true));
  EXPECT_EQ(index.Records()[0].id, 5u);
  // The list is 5, 10, 20, 30 at this point, so 25 lands at position 3.
  ASSERT_TRUE(index.Add(Head(25, 1), true));
  EXPECT_EQ(index.Records()[3].id, 25u);
  for (std::uint32_t id = 100; index.Count() < 1000; ++id) index.Add(Head(id, 1), false);
  EXPECT_EQ(index.Capacity(), 1000);
  // The array grows only when full, to the new count plus 1000: 1001 + 1000 = 2001.
  index.Add(Head(5000, 1), false);
  EXPECT_EQ(index.Capacity(), 2001);
  EXPECT_EQ(index.Count(), 1001);
}

TEST_F(NewsIndexTest, QueriesByType) {
  index.Load();
  std::uint32_t types[] = {3, 1, 3, 3, 2, 3, 1};
  for (std::uint32_t i = 0; i < 7; ++i) index.Add(Head(100 + i, types[i], i == 6 ? "Crude Oil" : "x"), false);
  NEWSHEAD buffer[10];
  // Matches come back oldest first, and a short buffer gets the latest ones. Type 0 matches any
  // type.
  ASSERT_EQ(index.GetLatest(3, buffer, 10), 4);
  EXPECT_EQ(buffer[0].id, 100u);
  EXPECT_EQ(buffer[3].id, 105u);
  ASSERT_EQ(index.GetLatest(0, buffer, 2), 2);
  EXPECT_EQ(buffer[0].id, 105u);
  EXPECT_EQ(buffer[1].id, 106u);
  EXPECT_EQ(index.EdgeId(true, 1), 101);
  EXPECT_EQ(index.EdgeId(false, 3), 105);
  EXPECT_EQ(index.EdgeId(false, 9), -1);
  NEWSHEAD found;
  EXPECT_TRUE(index.FindByTitle(1, "crude oil", &found));
  EXPECT_EQ(found.id, 106u);
  EXPECT_FALSE(index.FindByTitle(3, "crude oil", &found));

  // Adds made with false as the second argument do not mark the index as changed; MarkRead does.
  EXPECT_FALSE(index.Changed());
  ASSERT_TRUE(index.MarkRead(102, &found));
  EXPECT_EQ(found.flags & 1, 1u);
  EXPECT_EQ(found.Type(), 3u);
  EXPECT_TRUE(index.Changed());
  EXPECT_FALSE(index.MarkRead(999, &found));
}

TEST_F(NewsIndexTest, SaveWritesTheNewest5000) {
  WriteIndex(file(), 1, 5000);
  index.Load();
  index.Add(Head(9000, 1), true);
  ASSERT_TRUE(index.Save());
  EXPECT_FALSE(index.Changed());
  auto bytes = fixtures::ReadBytes(file());
  ASSERT_EQ(bytes.size(), 6u + 5000u * 92u);
  std::uint32_t firstId;
  // The id follows the 6-byte magic and 8 bytes of flags and time. Adding id 9000 made 5001
  // records, so id 1 is dropped and 2 comes first.
  std::memcpy(&firstId, bytes.data() + 6 + 8, 4);
  EXPECT_EQ(firstId, 2u);
}
