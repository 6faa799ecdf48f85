// The drawn-line file on real files: which records a chart replaces, keeps
// and loads, damaged and hostile files, and a save killed half-way.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kline/LineRecords.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileFaultHook.h"

namespace {

// Builds a record with every unset byte zero. The copies keep the last byte of each field as a
// terminator, so a code can have at most 6 characters here; the 7-character code further down has
// to be written by SaveDrawnLines itself.
LKEEPER Record(const char* market, const char* code, int period, const char* pane, int kind, std::uint32_t time = 1) {
  LKEEPER r;
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.market, market, sizeof r.market - 1);
  std::strncpy(r.code, code, sizeof r.code - 1);
  std::strncpy(r.pane, pane, sizeof r.pane - 1);
  r.period = period;
  r.kind = static_cast<std::uint16_t>(kind);
  r.time[0] = time;
  r.price[0] = 10.5f;
  r.colour = 0x123456;
  r.fontHeight = 15;
  std::strcpy(r.fontName, "Tahoma");
  return r;
}

// Lays out a file image: 4 bytes of magic, a 4-byte count, then the records. The count is a
// separate argument so that a test can make it disagree with the records that follow.
std::string Bytes(const std::vector<LKEEPER>& records, std::uint32_t count, const char* magic = "KSL6") {
  std::string b(magic, 4);
  b.append(reinterpret_cast<const char*>(&count), 4);
  b.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(LKEEPER));
  return b;
}

// Writes the bytes directly, without the code under test. The stream is a temporary that closes at
// the end of the statement, so the file is complete when the function returns.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result of the read is dropped, so callers check the number of records before they index into
// them.
std::vector<LKEEPER> Records(const std::string& path) {
  std::vector<LKEEPER> out;
  ReadLineRecords(path, &out);
  return out;
}

// Builds a line with its first anchor set. The price 20.25 has an exact float form, so it comes
// back from the file unchanged.
std::unique_ptr<TLine> Line(int kind, int pane, std::uint32_t time) {
  auto line = CreateLineByType(kind);
  line->context.pane = pane;
  line->anchors[0].time = time;
  line->anchors[0].price = 20.25f;
  line->state = 1;
  return line;
}

// Each test gets its own temporary directory, so files left by a save or set aside by a load do
// not reach the next test. A line's pane number is an index into paneNames, and the file stores
// the name.
class LineRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("linerec.dat").toStdString();
    chart_.market = "SHFE";
    chart_.code = "cu2501";
    chart_.period = 5;
    chart_.paneNames = {"K", "VOL"};
  }
  QTemporaryDir dir_;
  std::string path_;
  LineChart chart_;
};

TEST_F(LineRecordsTest, SavingReplacesTheChartsRecordsAfterEveryOtherOne) {
  std::vector<LKEEPER> file;
  for (int i = 0; i < 5; ++i) file.push_back(Record("shfe", "CU2501", 5, i % 2 ? "vol" : "K", kLineSegment, 100 + i));
  // Puts another instrument's record among the chart's own, so the save has to pick records out
  // and cannot just cut a block. The file now holds 5 + 1 + 1 = 7 records.
  file.insert(file.begin() + 2, Record("SHFE", "al2501", 5, "K", kLineSegment, 7));
  file.push_back(Record("SHFE", "cu2501", 6, "K", kLineSegment, 8));  // another period
  Write(path_, Bytes(file, 7));

  std::vector<std::unique_ptr<TLine>> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(Line(kLineHorizontal, i == 2 ? 1 : 0, 500 + i));
  ASSERT_TRUE(SaveDrawnLines(path_, chart_, lines));
  const std::vector<LKEEPER> saved = Records(path_);
  // Five old records go, the two foreign ones stay in their order at the front, and the three new
  // ones follow: 2 + 3 = 5.
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_EQ(std::string(saved[0].code), "al2501");
  EXPECT_EQ(std::int32_t{saved[1].period}, 6);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::uint32_t{saved[2 + i].time[0]}, 500u + i);
    EXPECT_EQ(int{saved[2 + i].kind}, kLineHorizontal);
    // The replaced records said "shfe"; the new ones carry the chart's own spelling.
    EXPECT_EQ(std::string(saved[2 + i].market), "SHFE");
  }
  EXPECT_EQ(std::string(saved[4].pane), "VOL");

  // Letter case of the stored code and market plays no part in loading either.
  const auto loaded = LoadDrawnLines(path_, chart_);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[2]->context.pane, 1);
  EXPECT_FLOAT_EQ(loaded[0]->anchors[0].price, 20.25f);
  EXPECT_EQ(loaded[0]->state, 1);

  // Deleting every object leaves none of the chart's records.
  ASSERT_TRUE(SaveDrawnLines(path_, chart_, {}));
  // An empty list is a valid save: it removes the chart's three records and leaves the two foreign
  // ones.
  EXPECT_EQ(Records(path_).size(), 2u);
  EXPECT_TRUE(LoadDrawnLines(path_, chart_).empty());
}

TEST_F(LineRecordsTest, RecordsOfAPaneTheChartDoesNotShowSurviveItsSave) {
  Write(path_,
        Bytes({Record("SHFE", "cu2501", 5, "MACD", kLineSegment, 1), Record("SHFE", "cu2501", 5, "K", kLineSegment, 2)},
              2));
  EXPECT_EQ(LoadDrawnLines(path_, chart_).size(), 1u);
  // The purge removes the K record but keeps the MACD one, whose pane the chart does not show.
  // Once a pane of that name is added, in any letter case, the kept line loads again.
  ASSERT_TRUE(PurgeDrawnLines(path_, chart_));
  const auto left = Records(path_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(std::string(left[0].pane), "MACD");
  chart_.paneNames.push_back("macd");
  EXPECT_EQ(LoadDrawnLines(path_, chart_).size(), 1u);
}

TEST_F(LineRecordsTest, ACodeThatFillsItsFieldKeepsItsLinesAndSavesDoNotPileUp) {
  chart_.code = "cu13010";
  Write(path_, Bytes({Record("SHFE", "cu1301", 5, "K", kLineSegment, 3)}, 1));  // a 6-character code is another one
  std::vector<std::unique_ptr<TLine>> lines;
  lines.push_back(Line(kLineSegment, 0, 11));
  lines.push_back(Line(kLineHorizontal, 1, 12));
  for (int save = 0; save < 3; ++save) {
    ASSERT_TRUE(SaveDrawnLines(path_, chart_, lines));
    // One foreign record plus two lines gives 3 after each save. If the full-width code did not
    // match its own stored form, the count would grow by two each time.
    EXPECT_EQ(Records(path_).size(), 3u) << "save " << save << " replaces, never appends";
  }
  const std::vector<LKEEPER> saved = Records(path_);
  // The seven characters leave no room for a terminator, so the field is read by its size; a plain
  // string read would run into the next field.
  EXPECT_EQ(std::string_view(saved[1].code, sizeof saved[1].code), "cu13010");
  const auto loaded = LoadDrawnLines(path_, chart_);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->anchors[0].time, 11u);
  EXPECT_EQ(loaded[1]->context.pane, 1);
  chart_.code = "cu1301";
  // The shorter code finds its one record and not the two of cu13010, so a common beginning is not
  // a match.
  EXPECT_EQ(LoadDrawnLines(path_, chart_).size(), 1u);
}

TEST_F(LineRecordsTest, TextsKeepTheirFontOtherKindsOnlyTheirColour) {
  LKEEPER text = Record("SHFE", "cu2501", 5, "K", kLineText);
  std::strcpy(text.text, "breakout");
  text.fontHeight = 22;
  text.style = 3;
  std::strcpy(text.fontName, "Serif");
  LKEEPER segment = Record("SHFE", "cu2501", 5, "K", kLineSegment);
  std::strcpy(segment.text, "ignored");
  // The height 40 and the text are set in the record but must not reach the line: a segment keeps
  // its default height 15 and an empty text.
  segment.fontHeight = 40;
  Write(path_, Bytes({text, segment}, 2));
  const auto lines = LoadDrawnLines(path_, chart_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_STREQ(lines[0]->text, "breakout");
  EXPECT_EQ(lines[0]->fontHeight, 22);
  EXPECT_EQ(lines[0]->style, 3);
  EXPECT_STREQ(lines[0]->fontName, "Serif");
  EXPECT_EQ(lines[1]->colour, 0x123456u);
  EXPECT_STREQ(lines[1]->text, "");
  EXPECT_EQ(lines[1]->fontHeight, 15);
}

TEST_F(LineRecordsTest, DamagedAndHostileFilesAreReadSafely) {
  // A file of another format is set aside, not read.
  Write(path_, Bytes({Record("SHFE", "cu2501", 5, "K", kLineSegment)}, 1, "KSL5"));
  EXPECT_TRUE(LoadDrawnLines(path_, chart_).empty());
  EXPECT_FALSE(platform::FileExists(path_));
  EXPECT_TRUE(platform::FileExists(path_ + ".bad"));

  // A count of 10 over 4 whole records (and a torn fifth) gives 4.
  std::vector<LKEEPER> four(4, Record("SHFE", "cu2501", 5, "K", kLineSegment));
  // The count promises 10, but the bytes that follow hold four whole records and a piece of
  // another, so the file's length decides and not the count.
  std::string bytes = Bytes(four, 10);
  bytes.append(100, '\x01');
  Write(path_, bytes);
  EXPECT_EQ(Records(path_).size(), 4u);
  EXPECT_EQ(LoadDrawnLines(path_, chart_).size(), 4u);

  // A huge count, fields without terminators, unknown kinds, a NaN price and
  // a font of absurd height: nothing is over-read, bad records are skipped.
  LKEEPER full = Record("SHFE", "cu2501", 5, "K", kLineText);
  std::memset(full.text, 'A', sizeof full.text);
  std::memset(full.fontName, 'B', sizeof full.fontName);
  full.fontHeight = 1 << 30;
  LKEEPER unterminated = Record("SHFE", "cu2501", 5, "K", kLineSegment);
  // With these fields full of one letter, the record matches neither the chart's code nor its
  // pane, and comparing it must stop at the end of each field.
  std::memset(unterminated.pane, 'K', sizeof unterminated.pane);
  std::memset(unterminated.code, 'C', sizeof unterminated.code);
  LKEEPER unknown = Record("SHFE", "cu2501", 5, "K", 18);
  LKEEPER nan = Record("SHFE", "cu2501", 5, "K", kLineSegment);
  // The bad price is in the second anchor, so checking the first one alone would let this record
  // through.
  nan.price[1] = std::numeric_limits<float>::quiet_NaN();
  // The count is the largest 32-bit value; multiplied by the record size it no longer fits in 32
  // bits, so memory cannot be reserved from it.
  Write(path_, Bytes({full, unterminated, unknown, nan}, 0xFFFFFFFFu));
  const auto lines = LoadDrawnLines(path_, chart_);
  ASSERT_EQ(lines.size(), 1u);
  // Of the four records, the text one is kept: its text and font name are cut by one byte to make
  // room for the terminator, and the height 1 << 30 is replaced by 15.
  EXPECT_EQ(std::strlen(lines[0]->text), sizeof lines[0]->text - 1);
  EXPECT_EQ(std::strlen(lines[0]->fontName), sizeof lines[0]->fontName - 1);
  EXPECT_EQ(lines[0]->fontHeight, 15);

  // A file shorter than its header is another format.
  Write(path_, "KSL");
  EXPECT_TRUE(LoadDrawnLines(path_, chart_).empty());
}

TEST_F(LineRecordsTest, AKillDuringASaveLeavesTheOldFileWhole) {
  std::vector<LKEEPER> other(3, Record("DCE", "m2501", 5, "K", kLineSegment));
  Write(path_, Bytes(other, 3));
  const std::string before = Read(path_);
  std::vector<std::unique_ptr<TLine>> lines;
  lines.push_back(Line(kLineSegment, 0, 9));
  // Kills the save in turn at its first write, at the sync and at the rename. The old file must
  // stay byte for byte the same in each case, which works because the new content takes its place
  // no earlier than the rename.
  for (auto op : {platform::FileFaultOp::kWrite, platform::FileFaultOp::kSync, platform::FileFaultOp::kRename}) {
    platform::ScopedFileFault fault(op, 1, platform::FileFaultMode::kCrash);
    EXPECT_FALSE(SaveDrawnLines(path_, chart_, lines));
    EXPECT_EQ(Read(path_), before);
  }
  ASSERT_TRUE(SaveDrawnLines(path_, chart_, lines));
  // What the three killed saves left behind does not hinder a later one: three foreign records
  // plus the new line.
  EXPECT_EQ(Records(path_).size(), 4u);
}

TEST_F(LineRecordsTest, AFailedReadNeverBecomesAnEmptyFile) {
  std::vector<LKEEPER> other(3, Record("DCE", "m2501", 5, "K", kLineSegment));
  other.push_back(Record("SHFE", "cu2501", 5, "K", kLineSegment));
  Write(path_, Bytes(other, 4));
  const std::string before = Read(path_);
  std::vector<std::unique_ptr<TLine>> lines;
  lines.push_back(Line(kLineSegment, 0, 9));
  // The header's read or the records' read fails: the save writes nothing and says so.
  for (int nth : {1, 2}) {
    platform::ScopedFileFault fault(platform::FileFaultOp::kRead, nth);
    // If a failed read passed for an empty file, the save would write the chart's single line and
    // lose the three records of the other instrument.
    EXPECT_FALSE(SaveDrawnLines(path_, chart_, lines)) << "read " << nth;
    EXPECT_EQ(Read(path_), before) << "read " << nth;
  }
  {
    platform::ScopedFileFault fault(platform::FileFaultOp::kRead, 2);
    // A load that cannot read gives no lines, but unlike a wrong format it must leave the file
    // under its name, since the content may be good.
    EXPECT_TRUE(LoadDrawnLines(path_, chart_).empty());
    EXPECT_EQ(Read(path_), before) << "a failed load sets nothing aside";
  }
  ASSERT_TRUE(SaveDrawnLines(path_, chart_, lines));
  const std::vector<LKEEPER> saved = Records(path_);
  // With the fault gone, the same save works: the chart's old record is replaced, so there are
  // still four, and the new line with time 9 comes last.
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(std::uint32_t{saved[3].time[0]}, 9u);
}

}  // namespace
