// The bar-file and advice-file merges of downloaded data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "MarketTestEnv.h"
#include "market/CacheFile.h"
#include "market/CacheMerge.h"
#include "market/PackedDate.h"
#include "platform/files/FileApi.h"

namespace {

// The date with a time of day of zero, which is also what a day bar's time is cut down to.
constexpr std::uint32_t kDay = mkt::MakePacked(2026, 3, 2);

// m counts from 09:00, so Minute(30) is 09:30.
std::uint32_t Minute(int m) { return mkt::WithMinuteOfDay(kDay, 9 * 60 + m); }

KLineBar Bar(std::uint32_t time, std::uint32_t close) {
  KLineBar b{};
  b.time = time;
  b.close = close;
  return b;
}

// The division drops a trailing part of a bar. The empty case skips the copy, since an empty
// vector may have a null data pointer.
std::vector<KLineBar> ReadBars(const std::string& path) {
  std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(path);
  std::vector<KLineBar> out(bytes.size() / sizeof(KLineBar));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(KLineBar));
  return out;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a merge opens it.
void WriteBars(const std::string& path, const std::vector<KLineBar>& bars) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bars.data()), static_cast<std::streamsize>(bars.size() * sizeof(KLineBar)));
}

// (time minute, close) pairs of a file, for comparison.
std::vector<std::pair<int, std::uint32_t>> Summary(const std::vector<KLineBar>& bars) {
  // The hour is counted from 9 to give back the argument of Minute(): 10:05 becomes 65. The date
  // is not part of the pair.
  std::vector<std::pair<int, std::uint32_t>> out;
  for (const KLineBar& b : bars)
    out.push_back({static_cast<int>(mkt::PackedMinute(b.time) + 60 * (mkt::PackedHour(b.time) - 9)), b.close});
  return out;
}

// The merge gets the relative name and the tests look at the same file through Host(), below the
// bin folder of the test's own tree.
class CacheMergeTest : public ::testing::Test {
 protected:
  std::string path = "bars.m11";
  std::string Host() const { return env.tree.path("bin/" + path); }
  MarketTestEnv env;
};

TEST_F(CacheMergeTest, BarMergeCases) {
  struct Case {
    const char* what;
    std::vector<KLineBar> stored, fresh;
    std::vector<std::pair<int, std::uint32_t>> expected;
  };
  // In the last case the third downloaded bar steps back to minute 1 after minute 2. It is left
  // out, so the stored close 10 stays and 11 does not replace it, although equal times otherwise
  // favour the download.
  const std::vector<Case> cases = {
      {"into a missing file", {}, {Bar(Minute(1), 10), Bar(Minute(2), 20)}, {{1, 10}, {2, 20}}},
      {"older than the file: written first",
       {Bar(Minute(5), 50), Bar(Minute(6), 60)},
       {Bar(Minute(1), 10)},
       {{1, 10}, {5, 50}, {6, 60}}},
      {"newer than the file: appended", {Bar(Minute(1), 10)}, {Bar(Minute(2), 20)}, {{1, 10}, {2, 20}}},
      {"equal times: the download replaces the stored bar",
       {Bar(Minute(1), 10), Bar(Minute(3), 30), Bar(Minute(5), 50)},
       {Bar(Minute(3), 33), Bar(Minute(4), 44)},
       {{1, 10}, {3, 33}, {4, 44}, {5, 50}}},
      {"two downloaded bars of one time: the first stays",
       {Bar(Minute(1), 10)},
       {Bar(Minute(2), 20), Bar(Minute(2), 21), Bar(Minute(1), 11)},
       {{1, 10}, {2, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one file name; without this the first case would not find the file missing
    // and later ones would merge into old results.
    std::filesystem::remove(Host());
    if (!c.stored.empty()) WriteBars(Host(), c.stored);
    EXPECT_TRUE(MergeBarFile(path, c.fresh.data(), 1, static_cast<int>(c.fresh.size())));
    EXPECT_EQ(Summary(ReadBars(Host())), c.expected);
  }
}

TEST_F(CacheMergeTest, OldBarsBeyondTheCapAreDropped) {
  // The cap applies to the stored bars before the new one is added: 20 are cut to 15, and the
  // download makes 16.
  Settings().maxDataRecords = 15;
  std::vector<KLineBar> stored;
  for (int i = 0; i < 20; ++i) stored.push_back(Bar(Minute(i), static_cast<std::uint32_t>(i)));
  WriteBars(Host(), stored);
  KLineBar fresh = Bar(Minute(30), 300);
  ASSERT_TRUE(MergeBarFile(path, &fresh, 1, 1));
  std::vector<KLineBar> out = ReadBars(Host());
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(out.front().close, 5u);  // the last 15 of the 20 old bars
  EXPECT_EQ(out.back().close, 300u);
}

TEST_F(CacheMergeTest, DamagedDownloadWritesNothingAndDayBarsLoseTheirTime) {
  WriteBars(Host(), {Bar(Minute(1), 10)});
  // The second bar has year 0, which condemns the whole download. The valid bar of 09:02 must not
  // reach the file either.
  std::vector<KLineBar> bad = {Bar(Minute(2), 20), Bar(mkt::MakePacked(0, 1, 1), 1)};
  EXPECT_FALSE(MergeBarFile(path, bad.data(), 1, 2));
  EXPECT_EQ(Summary(ReadBars(Host())), (std::vector<std::pair<int, std::uint32_t>>{{1, 10}}));

  // Day-type bars at different times of one date are one bar.
  std::filesystem::remove(Host());
  std::vector<KLineBar> days = {Bar(Minute(1), 1), Bar(Minute(2), 2)};
  // Type 8 is a day type, so both times are cut to the date before they are compared and the two
  // bars become one.
  ASSERT_TRUE(MergeBarFile(path, days.data(), 8, 2));
  std::vector<KLineBar> out = ReadBars(Host());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].time, kDay);
}

TEST_F(CacheMergeTest, MergedFileIsStampedWithTheCurrentMinute) {
  Settings().currentTime = mkt::MakePacked(2026, 3, 2, 7, 15);
  KLineBar b = Bar(Minute(1), 1);
  ASSERT_TRUE(MergeBarFile(path, &b, 1, 1));
  // currentTime is read as UTC, so converting the file's time back gives the same packed value.
  // The remainder check shows that the stamp falls on a whole minute, without seconds.
  std::int64_t ms = 0;
  ASSERT_TRUE(platform::GetFileLastWriteUtcMs(path, &ms));
  EXPECT_EQ(mkt::PackedFromUtcMs(ms), Settings().currentTime);
  EXPECT_EQ(ms % 60000, 0);
}

// Advice records: key word then 104 bytes; byte 4 tags where a record came from.
std::vector<std::uint8_t> Advice(std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> recs) {
  std::vector<std::uint8_t> out;
  for (auto [key, tag] : recs) {
    // The rest of the record stays zero. Key and tag are enough to check order and origin.
    std::vector<std::uint8_t> r(kAdviceRecordBytes, 0);
    std::memcpy(r.data(), &key, 4);
    r[4] = tag;
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

std::vector<std::pair<std::uint32_t, std::uint8_t>> ReadAdvice(const std::string& path) {
  std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(path);
  std::vector<std::pair<std::uint32_t, std::uint8_t>> out;
  // A tail shorter than a full record is ignored.
  for (std::size_t at = 0; at + kAdviceRecordBytes <= bytes.size(); at += kAdviceRecordBytes) {
    std::uint32_t key;
    std::memcpy(&key, bytes.data() + at, 4);
    out.push_back({key, bytes[at + 4]});
  }
  return out;
}

TEST_F(CacheMergeTest, AdviceMergeRules) {
  const std::string adv = "a.adv";
  auto write = [&](const std::vector<std::uint8_t>& r) {
    return MergeAdviceFile(adv, r.data(), static_cast<int>(r.size() / kAdviceRecordBytes));
  };

  // One key out of order rejects the whole download, and no record is written.
  EXPECT_FALSE(write(Advice({{5, 1}, {3, 1}})));  // keys out of order
  EXPECT_TRUE(ReadAdvice(adv).empty());

  ASSERT_TRUE(write(Advice({{2, 1}, {4, 1}})));
  // The first new key 4 equals the last stored key, so the records can go at the end without
  // disturbing the order. Unlike bars, records with equal keys are all kept.
  ASSERT_TRUE(write(Advice({{4, 2}, {6, 2}})));  // not below the last key: appended
  // Key 1 is below the stored last key 6, so this one has to be merged instead of appended.
  ASSERT_TRUE(write(Advice({{1, 3}, {4, 3}})));  // merged; on equal keys the new record comes last
  EXPECT_EQ(ReadAdvice(adv),
            (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{1, 3}, {2, 1}, {4, 1}, {4, 2}, {4, 3}, {6, 2}}));
}

TEST_F(CacheMergeTest, AdviceMergeKeepsTheNewest1024) {
  const std::string adv = "b.adv";
  std::vector<std::uint8_t> stored;
  for (std::uint32_t k = 10; k < 10 + 1030; ++k) {
    auto r = Advice({{k, 1}});
    stored.insert(stored.end(), r.begin(), r.end());
  }
  {
    std::ofstream(env.tree.path("bin/b.adv"), std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.data()), stored.size());
  }
  auto fresh = Advice({{5, 2}, {2000, 2}});
  ASSERT_TRUE(MergeAdviceFile(adv, fresh.data(), 2));
  auto out = ReadAdvice(adv);
  ASSERT_EQ(out.size(), 1024u);
  EXPECT_EQ(out.back(), (std::pair<std::uint32_t, std::uint8_t>{2000, 2}));
  // 1030 stored and 2 new records make 1032, so 8 have to go: key 5 and keys 10 to 16. The first
  // one left is 17, which is what the sum gives.
  EXPECT_EQ(out.front().first, 10u + 1030 - 1023);  // the oldest ones (and key 5) fell out
}

}  // namespace
