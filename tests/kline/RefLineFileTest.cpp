// The reference-line file on real files: what a save keeps and replaces, what
// a load puts on the indicator, damaged and hostile files, a save killed half-way.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "formula/VxIndex.h"
#include "kline/RefLineFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileFaultHook.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An indicator whose lines are the values as given (repeats kept), decimals = index.
void SetLines(CVxIndex* indicator, const std::vector<double>& values) {
  indicator->refLineCount = static_cast<std::int32_t>(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    indicator->refLines[i] = CVxIndexRefLine{static_cast<int>(i), values[i]};
}

std::vector<double> Values(const CVxIndex& indicator) {
  std::vector<double> out;
  for (int i = 0; i < indicator.refLineCount; ++i) out.push_back(indicator.refLines[i].value);
  return out;
}

std::uint32_t CountOf(const std::string& bytes) {
  std::uint32_t n = 0;
  std::memcpy(&n, bytes.data() + 4, 4);
  return n;
}

class RefLineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("RefLine.dat").toStdString();
  }
  std::vector<double> Load(const RefLineKey& key) {
    CVxIndex indicator;
    SetLines(&indicator, {99});  // old lines go even when the file has none
    LoadRefLines(path_, key, &indicator);
    return Values(indicator);
  }
  QTemporaryDir dir_;
  std::string path_;
  const RefLineKey cu_{"SHFE", "cu2501"};
  const RefLineKey dce_{"DCE", "cu2501"};
};

TEST_F(RefLineFileTest, RecordsRoundTripByKeyWithoutRegardToCase) {
  EXPECT_TRUE(Load(cu_).empty()) << "no file";
  CVxIndex a, b;
  SetLines(&a, {10, 20.5, 10, 30});  // a repeat is stored, but loaded once
  SetLines(&b, {1});
  ASSERT_TRUE(SaveRefLines(path_, cu_, a));
  ASSERT_TRUE(SaveRefLines(path_, dce_, b));
  EXPECT_EQ(Load(RefLineKey{"shfe", "CU2501"}), (std::vector<double>{10, 20.5, 30}));
  EXPECT_EQ(Load(dce_), std::vector<double>{1}) << "the same code in another market is another record";
  // A new save replaces the record in place of adding one.
  SetLines(&a, {7});
  ASSERT_TRUE(SaveRefLines(path_, RefLineKey{"shfe", "CU2501"}, a));
  EXPECT_EQ(Load(cu_), std::vector<double>{7});
  EXPECT_EQ(CountOf(Read(path_)), 2u);
  // Zero lines remove the record and add none.
  CVxIndex none;
  ASSERT_TRUE(SaveRefLines(path_, cu_, none));
  const std::string bytes = Read(path_);
  EXPECT_EQ(bytes.size(), kRefLineHeaderBytes + kRefLineRecordBytes);
  EXPECT_EQ(CountOf(bytes), 1u);
  EXPECT_TRUE(Load(cu_).empty());
  EXPECT_EQ(Load(dce_), std::vector<double>{1});
}

TEST_F(RefLineFileTest, SixteenLinesHaveNoFreeSlotAndFewerEndAtOne) {
  CVxIndex full;
  std::vector<double> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(100 + i);
  SetLines(&full, sixteen);
  ASSERT_TRUE(SaveRefLines(path_, cu_, full));
  RefLineRecord r;
  std::string bytes = Read(path_);
  ASSERT_EQ(bytes.size(), kRefLineHeaderBytes + sizeof r);
  std::memcpy(&r, bytes.data() + kRefLineHeaderBytes, sizeof r);
  EXPECT_EQ(r.value[15], 115.0);
  EXPECT_EQ(r.decimals[15], 15);
  EXPECT_EQ(Load(cu_), sixteen);

  CVxIndex two;
  SetLines(&two, {1, 2});
  ASSERT_TRUE(SaveRefLines(path_, cu_, two));
  bytes = Read(path_);
  std::memcpy(&r, bytes.data() + kRefLineHeaderBytes, sizeof r);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &r.value[2], 8);
  EXPECT_EQ(bits, ~std::uint64_t{0}) << "the slot after the last line is all 0xFF";
  EXPECT_STREQ(r.market, "SHFE");
  EXPECT_STREQ(r.code, "cu2501");
}

TEST_F(RefLineFileTest, ACodeThatFillsItsFieldKeepsOneRecord) {
  const RefLineKey full{"SHFE", "cu13010"};
  const RefLineKey shorter{"SHFE", "cu1301"};
  CVxIndex a, b;
  SetLines(&a, {4, 5});
  SetLines(&b, {6});
  ASSERT_TRUE(SaveRefLines(path_, shorter, b));
  for (int save = 0; save < 3; ++save) ASSERT_TRUE(SaveRefLines(path_, full, a));
  const std::string bytes = Read(path_);
  EXPECT_EQ(CountOf(bytes), 2u) << "each save replaces the record";
  EXPECT_EQ(bytes.substr(kRefLineHeaderBytes + kRefLineRecordBytes + 9, 7), "cu13010");
  EXPECT_EQ(Load(full), (std::vector<double>{4, 5}));
  EXPECT_EQ(Load(shorter), std::vector<double>{6});
}

TEST_F(RefLineFileTest, DamagedAndHostileFilesAreReadSafely) {
  CVxIndex one;
  SetLines(&one, {5});
  ASSERT_TRUE(SaveRefLines(path_, cu_, one));
  std::string bytes = Read(path_);
  // A count far beyond the records present: only what the file holds is read,
  // and the next save writes the true count.
  const std::uint32_t huge = 0xFFFFFFF0u;
  std::memcpy(bytes.data() + 4, &huge, 4);
  Write(path_, bytes + std::string(100, '\x07'));  // and a torn record behind it
  EXPECT_EQ(Load(cu_), std::vector<double>{5});
  ASSERT_TRUE(SaveRefLines(path_, dce_, one));
  EXPECT_EQ(CountOf(Read(path_)), 2u);
  EXPECT_EQ(Load(cu_), std::vector<double>{5});
  // Another format is deleted by the load, and by a save before it writes.
  for (const std::string other : {std::string("KSL6\x01\0\0\0", 8), std::string("KS")}) {
    Write(path_, other);
    EXPECT_TRUE(Load(cu_).empty());
    EXPECT_FALSE(platform::FileExists(path_));
    Write(path_, other);
    ASSERT_TRUE(SaveRefLines(path_, cu_, one));
    EXPECT_EQ(CountOf(Read(path_)), 1u);
  }
  // Values no line can be drawn at are skipped.
  bytes = Read(path_);
  const double inf = std::numeric_limits<double>::infinity();
  std::memcpy(bytes.data() + kRefLineHeaderBytes + 32, &inf, 8);
  Write(path_, bytes);
  EXPECT_TRUE(Load(cu_).empty());
}

// A file written elsewhere may hold one instrument twice (in either case of
// its code): a save replaces them all, so what was saved is what loads.
TEST_F(RefLineFileTest, ASaveReplacesEveryRecordOfItsKey) {
  CVxIndex old1, old2, other, now;
  SetLines(&old1, {1});
  SetLines(&old2, {2});
  SetLines(&other, {9});
  SetLines(&now, {3, 4});
  ASSERT_TRUE(SaveRefLines(path_, cu_, old1));
  ASSERT_TRUE(SaveRefLines(path_, dce_, other));
  const std::string one = Read(path_);
  ASSERT_TRUE(SaveRefLines(path_, RefLineKey{"shfe", "CU2501"}, old2));
  const std::string two = Read(path_);
  // cu(1), dce(9), CU(2): the first record of the key and one behind another key.
  std::string doubled = two.substr(0, kRefLineHeaderBytes) + one.substr(kRefLineHeaderBytes, kRefLineRecordBytes) +
                        two.substr(kRefLineHeaderBytes);
  const std::uint32_t three = 3;
  std::memcpy(doubled.data() + 4, &three, 4);
  Write(path_, doubled);
  ASSERT_EQ(Load(cu_), std::vector<double>{1}) << "the first record of the key is read";

  ASSERT_TRUE(SaveRefLines(path_, cu_, now));
  EXPECT_EQ(Load(cu_), (std::vector<double>{3, 4}));
  EXPECT_EQ(Load(dce_), std::vector<double>{9});
  EXPECT_EQ(CountOf(Read(path_)), 2u);

  Write(path_, doubled);
  ASSERT_TRUE(PurgeRefLines(path_, cu_));
  EXPECT_TRUE(Load(cu_).empty()) << "a purge leaves no record of the key";
  EXPECT_EQ(Load(dce_), std::vector<double>{9});
}

TEST_F(RefLineFileTest, AKillDuringASaveLeavesTheOldFileWhole) {
  CVxIndex a, b;
  SetLines(&a, {1, 2});
  SetLines(&b, {3});
  ASSERT_TRUE(SaveRefLines(path_, cu_, a));
  ASSERT_TRUE(SaveRefLines(path_, dce_, a));
  const std::string before = Read(path_);
  for (auto op : {platform::FileFaultOp::kWrite, platform::FileFaultOp::kSync, platform::FileFaultOp::kRename}) {
    platform::ScopedFileFault fault(op, 1, platform::FileFaultMode::kCrash);
    EXPECT_FALSE(SaveRefLines(path_, cu_, b));
    EXPECT_EQ(Read(path_), before) << "neither purged nor appended";
  }
  ASSERT_TRUE(SaveRefLines(path_, cu_, b));
  EXPECT_EQ(CountOf(Read(path_)), 2u) << "no duplicate after the failed saves";
  EXPECT_EQ(Load(cu_), std::vector<double>{3});
}

// A read that fails is no proof of another format: the header's read or the
// records' read failing leaves every instrument's lines in the file, whether
// the trader loads, saves or purges.
TEST_F(RefLineFileTest, AFailedReadNeverDeletesOrEmptiesTheFile) {
  CVxIndex a, b;
  SetLines(&a, {1, 2});
  SetLines(&b, {3});
  ASSERT_TRUE(SaveRefLines(path_, cu_, a));
  ASSERT_TRUE(SaveRefLines(path_, dce_, a));
  const std::string before = Read(path_);
  for (int nth : {1, 2}) {
    {
      platform::ScopedFileFault fault(platform::FileFaultOp::kRead, nth);
      CVxIndex shown;
      LoadRefLines(path_, cu_, &shown);
    }
    EXPECT_EQ(Read(path_), before) << "load, read " << nth;
    {
      platform::ScopedFileFault fault(platform::FileFaultOp::kRead, nth);
      EXPECT_FALSE(SaveRefLines(path_, cu_, b)) << "read " << nth;
    }
    EXPECT_EQ(Read(path_), before) << "save, read " << nth;
    {
      platform::ScopedFileFault fault(platform::FileFaultOp::kRead, nth);
      EXPECT_FALSE(PurgeRefLines(path_, dce_)) << "read " << nth;
    }
    EXPECT_EQ(Read(path_), before) << "purge, read " << nth;
  }
  EXPECT_EQ(Load(dce_), (std::vector<double>{1, 2}));
}

}  // namespace
