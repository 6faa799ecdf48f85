// The trade event log over the logger stand-in, and Contract.dat, on real
// files in a temporary data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TempFolder.h"
#include "platform/windows/TestDriver.h"
#include "trade/LoggerDll.h"
#include "trade/TradeContracts.h"
#include "trade/TradeFiles.h"
#include "trade/TradeLog.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::TempFolder;

// The logged lines without the logger's time stamp: "code|text".
std::vector<std::string> loggedLines(const std::string& path) {
  // Keeps what follows the first bar, so a line "<time>|3008|3|" becomes "3008|3|". A line without
  // a bar stays whole, because npos + 1 wraps to 0. A file that does not open gives an empty list,
  // so a missing log shows up as a failed comparison.
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find('|') + 1));
  return lines;
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

// The members are destroyed in reverse order: the log goes first, while the folder it writes into
// and the test driver still exist. Keep log_ last when adding members.
class TradeLogTest : public ::testing::Test {
 protected:
  // An ASSERT that fails here keeps the test body from running, so the tests can rely on a loaded
  // logger.
  void SetUp() override { ASSERT_EQ(LoadLoggerDll(), 1); }
  // The trailing slash matters: the account id is put directly behind this prefix, which is how
  // the logs end up in logFolder().
  std::string prefix() const { return data_.path() + "/"; }
  std::string logFolder() const { return data_.path("80001/tradelog"); }

  platform::TestDriver driver_;
  TempFolder data_;
  TradeEventLog log_;
};

// The names cover both sides of the limit and several near misses: text that is no date, a day
// that does not exist (31 February), an old date with another extension, and a folder with a valid
// log name.
TEST_F(TradeLogTest, PurgeKeepsThirtyDaysAndAnythingThatIsNotADayLog) {
  fs::create_directories(logFolder() + "/20120101.phl");  // a folder: skipped
  for (const char* name :
       {"20130709.phl", "20130710.phl", "20130808.phl", "20120229.phl", "notes.phl", "20130231.phl", "20130601.txt"}) {
    touch(logFolder() + "/" + name);
  }
  // Thirty days before 9 August 2013 is 10 July. The log of that day is exactly at the limit and
  // stays, while 9 July is one day too old. The leap day 20120229 counts as a real date and goes
  // too, which makes two.
  EXPECT_EQ(PurgeOldEventLogs(prefix(), "80001", 20130809), 2);
  EXPECT_FALSE(fs::exists(logFolder() + "/20130709.phl"));
  EXPECT_FALSE(fs::exists(logFolder() + "/20120229.phl"));
  for (const char* kept :
       {"20130710.phl", "20130808.phl", "notes.phl", "20130231.phl", "20130601.txt", "20120101.phl"}) {
    EXPECT_TRUE(fs::exists(logFolder() + "/" + kept)) << kept;
  }
  // An id that would lead out of the data folder removes nothing and gives a count of 0.
  EXPECT_EQ(PurgeOldEventLogs(prefix(), "../80001", 20130809), 0);
}

TEST_F(TradeLogTest, TwoLoginsOnOneDayAppendToTheSameFile) {
  ASSERT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
  log_.TradeLog(3072, "1|1|");
  // The pair is written as one line with nothing put between its two texts: "0|" and the padded
  // "5" become "0|           5", blanks included.
  log_.TradeLogPair(3012, "0|", "           5");
  ASSERT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));  // closes the old handle first
  log_.TradeLog(3008, "3|");
  log_.CloseTradeLog();
  // A call after closing is dropped without an error, so callers need not check for an open log
  // first.
  log_.TradeLog(3008, "ignored while no log is open");
  EXPECT_EQ(loggedLines(logFolder() + "/20230901.phl"),
            (std::vector<std::string>{"3072|1|1|", "3012|0|           5", "3008|3|"}));
}

TEST_F(TradeLogTest, SnapshotsWithoutItemsAreOneEmptyText) {
  ASSERT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
  CKaloOrderField book[2] = {};
  std::strcpy(book[0].InstrumentID, "cu2309");
  book[0].Status = tradecode::kNoTradeQueueing;
  // The one named entry is queueing and the other is blank, so neither is listed. The line is
  // still written, as the bare code "3005|".
  LogOpeningOrders(log_, book, 2);
  book[1] = book[0];
  book[1].Status = tradecode::kOpeningTrigger;
  // The top bit is set on purpose: the byte is 0xB1, and the log must still show it as plain "1"
  // (0x31). book[0] remains queueing, so the second snapshot holds one order.
  book[1].Direction = static_cast<char>(0x80 | '1');
  book[1].OffsetFlag = '0';
  book[1].Price = 68500;
  book[1].Volume = 2;
  LogOpeningOrders(log_, book, 2);
  // An empty list still writes its line, so the log shows that the snapshot was taken and had
  // nothing in it.
  LogStopOrders(log_, {});
  LogConditionOrders(log_, {});
  log_.CloseTradeLog();
  EXPECT_EQ(loggedLines(logFolder() + "/20230901.phl"),
            (std::vector<std::string>{"3005|", "3005|cu2309|68500.000|1|0|2", "3005|", "3006|", "3007|"}));
}

TEST_F(TradeLogTest, QuoteSettingsAndVersionTexts) {
  ASSERT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
  STKREAL real{};
  // Prices are whole numbers in thousandths: 68500000 is logged as 68500.000. Volumes are logged
  // unscaled.
  real.last = 68500000;
  real.bids[0] = {68490000, 12};
  real.asks[0] = {68510000, 3};
  STKSNAP snap{};
  // The fifteen prices all differ, so a swapped column or index changes the text. For i = 0 the
  // group is 1.000, 11.000, 21.000: last, bid, ask.
  for (int i = 0; i < 5; ++i) {
    snap.lastPrices[i] = 1000u * (i + 1);
    snap.bid1Prices[i] = 1000u * (i + 11);
    snap.ask1Prices[i] = 1000u * (i + 21);
  }
  LogQuoteSnapshot(log_, "cu2309", real, snap);
  TradeSettingsSnapshot settings{};
  for (int i = 0; i < 34; ++i) settings.fields[i] = i + 1;
  // This field holds a character, not a number: it must be logged as "1", not as its code 49. The
  // other fields print as plain integers.
  settings.fields[9] = '1';
  LogTradeSettings(log_, settings);
  // The number splits by decimal digits: 60012345 is 6 * 10000000 + 1 * 10000 + 2345, giving
  // 6.1.2345.
  log_.LogProgramVersion(60012345);
  log_.CloseTradeLog();
  const auto lines = loggedLines(logFolder() + "/20230901.phl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "3003|cu2309|68500.000|68490.000|12|68510.000|3|1.000|11.000|21.000|2.000|12.000|22.000|3.000|13.000|"
            "23.000|4.000|14.000|24.000|5.000|15.000|25.000");
  EXPECT_EQ(lines[1],
            "3004|1|2|3|4|5|6|7|8|9|1|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26|27|28|29|30|31|32|33|34|");
  EXPECT_EQ(lines[2], "3002|0|6.1.2345");
}

TEST_F(TradeLogTest, AnInvestorIdThatIsNoPlainNameIsRefused) {
  EXPECT_FALSE(log_.OpenTradeLog(prefix(), "../../etc", 20230901));
  EXPECT_FALSE(log_.IsOpen());
  ASSERT_EQ(driver_.Dialogs().Boxes().size(), 1u);
  // rfind with position 0 can match only at the start, so this compares the beginning of the
  // message and leaves the rest of the text open.
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].text.rfind("无法创建日志，", 0), 0u);
  EXPECT_EQ(driver_.Dialogs().Boxes()[0].caption, "错误");
  EXPECT_FALSE(fs::exists(data_.path("etc")));
}

TEST_F(TradeLogTest, WithoutTheLoggerLibraryNothingIsLoggedOrReported) {
  UnloadLoggerDll();
  // Opening reports success although there is no logger, so a missing library neither stops the
  // caller nor raises a message box. The account's log folder is not created either.
  EXPECT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
  log_.TradeLog(3008, "3|");
  log_.CloseTradeLog();
  EXPECT_TRUE(driver_.Dialogs().Boxes().empty());
  EXPECT_FALSE(fs::exists(logFolder()));
  // Loads the library again, leaving it as SetUp had it.
  ASSERT_EQ(LoadLoggerDll(), 1);
}

TEST_F(TradeLogTest, DiskSpaceIsLoggedInMegabytes) {
  ASSERT_TRUE(log_.OpenTradeLog(prefix(), "80001", 20230901));
  log_.LogDiskSpace(prefix());
  log_.CloseTradeLog();
  const auto lines = loggedLines(logFolder() + "/20230901.phl");
  ASSERT_EQ(lines.size(), 1u);
  // The amount of free space depends on the machine, so the test checks the fixed start of the
  // line and the closing unit.
  EXPECT_EQ(lines[0].rfind("3001|1|/:|", 0), 0u);
  EXPECT_EQ(lines[0].back(), 'M');
}

// Starts from a zeroed record, so fields a test does not set are 0. strcpy does not check the
// length: the code must fit InstrumentID with its terminator.
CContractInfo contract(const char* code, std::uint32_t item) {
  CContractInfo c{};
  std::strcpy(c.InstrumentID, code);
  c.Item = item;
  return c;
}

TEST(ContractFile, WrittenInArrivalOrderReadWholeAndDeleted) {
  TempFolder data;
  const std::string path = data.path("Contract.dat");
  std::ofstream(path) << "left over from an earlier login";
  const CContractInfo records[] = {contract("cu2309", 0x00050002), contract("SR309", 0x00010003),
                                   contract("rb2310", 0x00010002)};
  // The flag is true for the first record alone: it starts the file afresh, and the later ones
  // append. If the old text survived, the size check below would exceed 3 * 72 = 216 bytes.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(AppendContractRecord(path, records[i], i == 0));
  EXPECT_EQ(fs::file_size(path), 3 * 72u);

  std::vector<CContractInfo> table;
  ASSERT_EQ(ReadContractFile(path, 3, table), ContractFileResult::kOk);
  // Reading uses the file up: it is gone after a successful read.
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_STREQ(table[2].InstrumentID, "rb2310");
  // This is not the plain numeric order of Item. The low half is compared first: 2, 2 and 3 for
  // rb2310, cu2309 and SR309; then the high half puts rb2310 (1) before cu2309 (5). Sorting the
  // raw numbers would place SR309 second.
  SortContractTable(table);  // market, then class, then code index
  EXPECT_STREQ(table[0].InstrumentID, "rb2310");
  EXPECT_STREQ(table[1].InstrumentID, "cu2309");
  EXPECT_STREQ(table[2].InstrumentID, "SR309");
}

TEST(ContractFile, RecordsWithoutACodeAreNoContracts) {
  TempFolder data;
  const std::string path = data.path("Contract.dat");
  // The price tick makes the record more than zeros, so what decides is the missing code.
  CContractInfo blank = contract("", 0x00010004);
  blank.PriceTick = 1;
  ASSERT_TRUE(AppendContractRecord(path, contract("cu2309", 0x00050002), true));
  ASSERT_TRUE(AppendContractRecord(path, blank, false));
  ASSERT_TRUE(AppendContractRecord(path, contract("rb2310", 0x00010002), false));
  std::vector<CContractInfo> table;
  // The expected count covers stored records, blank ones included: three are announced and two
  // reach the table.
  ASSERT_EQ(ReadContractFile(path, 3, table), ContractFileResult::kOk) << "the length is still checked whole";
  ASSERT_EQ(table.size(), 2u);
  EXPECT_STREQ(table[0].InstrumentID, "cu2309");
  EXPECT_STREQ(table[1].InstrumentID, "rb2310");
  EXPECT_EQ(FindContractInfo(table, ""), nullptr);

  // The table still holds two contracts from the read above. That it ends up empty shows that a
  // read replaces the old content instead of adding to it.
  ASSERT_TRUE(AppendContractRecord(path, blank, true));
  ASSERT_EQ(ReadContractFile(path, 1, table), ContractFileResult::kOk);
  EXPECT_TRUE(table.empty());
}

TEST(ContractFile, WrongLengthOrMissingFileIsRefused) {
  TempFolder data;
  const std::string path = data.path("Contract.dat");
  std::vector<CContractInfo> table;
  ASSERT_TRUE(AppendContractRecord(path, contract("cu2309", 2), true));
  // One 72-byte record cannot satisfy a count of two. The file is deleted even on this failure, so
  // the next read, now with the right count, finds nothing to open.
  EXPECT_EQ(ReadContractFile(path, 2, table), ContractFileResult::kWrongLength);
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(ReadContractFile(path, 1, table), ContractFileResult::kCannotOpen);
}

}  // namespace
