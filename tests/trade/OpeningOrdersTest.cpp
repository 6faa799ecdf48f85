// Opening-trigger orders: Pending.dat from bytes laid out by hand, its save
// and a foreign magic, dropping cancelled orders, and sending them when their
// exchange opens, end to end through the stand-in broker library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AutoOrderHarness.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the record bytes as they are on disk. A file that cannot be opened gives an
// empty string rather than an error, so tests that care whether the file is there ask fs::exists.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are on file before the loader opens it.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A kept order as 216 bytes, laid out from the order record's table.
std::string KeptOrder(const char* ref, const char* contract, const char* exchange, double price, int volume,
                      char subStatus = '0') {
  // The zero fill ends each text field, because the copies below leave out the terminator. It also
  // fixes the bytes nobody sets, which the comparison of a whole saved record relies on.
  std::string b(216, '\0');
  std::memcpy(&b[0], exchange, std::strlen(exchange));
  std::memcpy(&b[8], contract, std::strlen(contract));
  // The note is stored in GBK, not in the encoding of this source: seven characters take 14 bytes,
  // from offset 40 to 53.
  const std::string note = platform::GBK("开盘后自动申报");
  std::memcpy(&b[40], note.data(), note.size());
  std::memcpy(&b[104], ref, std::strlen(ref));
  b[117] = '0';  // buy
  b[118] = '0';  // open
  b[119] = '1';
  b[141] = subStatus;
  b[142] = 'p';
  b[143] = '2';
  // Copied in the machine's own byte order. The 8-byte price fills 144 to 151, so the volume
  // follows directly at 152.
  std::memcpy(&b[144], &price, sizeof price);
  std::memcpy(&b[152], &volume, sizeof volume);
  std::memcpy(&b[172], "08:55:00", 8);
  return b;
}

class OpeningOrdersTest : public AutoOrderBook {
 protected:
  OpeningOrders& Opening() { return automation_.Opening(); }
  std::string Pending() { return AccountFile("Pending.dat"); }
  // Counts in the book, not in the file; tests compare the two separately because a failed save
  // must leave them in agreement.
  int Kept() {
    int n = 0;
    for (const auto& o : model_.orders) n += o.Status == tradecode::kOpeningTrigger;
    return n;
  }
};

// The live order must survive the load, while the kept order 10000009, which is in memory but not
// in the file, must go: 1 live + 2 loaded = 3.
TEST_F(OpeningOrdersTest, LoadReplacesTheKeptOrdersOfTheBookInReferenceOrder) {
  CKaloOrderField live{};
  std::strcpy(live.OrderRef, "5");
  live.Status = tradecode::kNoTradeQueueing;
  CKaloOrderField stale{};
  std::strcpy(stale.OrderRef, "10000009");
  stale.Status = tradecode::kOpeningTrigger;
  model_.orders = {live, stale};
  // Written with 10000003 ahead of 10000001, so the expected order can only come from sorting by
  // reference.
  WriteBytes(Pending(), std::string("VXPO02") + KeptOrder("10000003", "SR309", "CZCE", 6800, 2) +
                            KeptOrder("10000001", "cu2309", "SHFE", 68000, 1));
  Opening().LoadOpeningOrders();
  ASSERT_EQ(model_.orders.size(), 3u);
  EXPECT_STREQ(model_.orders[0].OrderRef, "5");
  EXPECT_STREQ(model_.orders[1].OrderRef, "10000001");
  EXPECT_STREQ(model_.orders[1].InstrumentID, "cu2309");
  EXPECT_EQ(model_.orders[1].Price, 68000);
  EXPECT_STREQ(model_.orders[2].OrderRef, "10000003");
  EXPECT_EQ(model_.orders[2].Volume, 2);
  EXPECT_TRUE(Opening().HasOpeningOrders());

  // Saving writes the magic and the kept orders only, in book order.
  Opening().SaveOpeningOrders();
  const std::string bytes = ReadBytes(Pending());
  ASSERT_EQ(bytes.size(), 6u + 2u * 216u);
  EXPECT_EQ(bytes.substr(0, 6), "VXPO02");
  // Comparing all 216 bytes also covers fields no other check reads, such as the note and the
  // time: a load followed by a save must not change a record.
  EXPECT_EQ(bytes.substr(6, 216), KeptOrder("10000001", "cu2309", "SHFE", 68000, 1));
  EXPECT_EQ(panel_.tradeMarks, 1);
}

// The record itself is well formed; only the magic differs. It must not be read, and the file
// shrinks to the six bytes of the current magic.
TEST_F(OpeningOrdersTest, AFileWithAnotherMagicIsReplacedByAnEmptyOne) {
  WriteBytes(Pending(), std::string("VXPO01") + KeptOrder("10000001", "cu2309", "SHFE", 68000, 1));
  Opening().LoadOpeningOrders();
  EXPECT_EQ(Kept(), 0);
  EXPECT_EQ(ReadBytes(Pending()), "VXPO02");
  // A missing file loads nothing and writes nothing.
  fs::remove(Pending());
  Opening().LoadOpeningOrders();
  EXPECT_FALSE(fs::exists(Pending()));
}

// Covers files that end too early. Without a full magic the file is rewritten; with a good one,
// loading leaves it alone, even with a cut record at its end.
TEST_F(OpeningOrdersTest, ShortAndTruncatedFilesLoadWholeRecordsOnly) {
  struct Row {
    const char* name;
    std::string bytes;
    int kept;
    std::string after;  // the file afterwards
  };
  const std::string record = KeptOrder("10000001", "cu2309", "SHFE", 68000, 1);
  // In the last row the file has 6 + 216 + 100 = 322 bytes: one record loads, and the 100 left
  // over are neither loaded nor removed.
  const Row rows[] = {
      {"empty", "", 0, "VXPO02"},
      {"half a magic", "VXP", 0, "VXPO02"},
      {"magic only", "VXPO02", 0, "VXPO02"},
      {"a record and a cut one", "VXPO02" + record + record.substr(0, 100), 1,
       "VXPO02" + record + record.substr(0, 100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    model_.orders.clear();
    WriteBytes(Pending(), row.bytes);
    Opening().LoadOpeningOrders();
    EXPECT_EQ(Kept(), row.kept);
    EXPECT_EQ(ReadBytes(Pending()), row.after);
  }
}

TEST_F(OpeningOrdersTest, OnlySoundKeptOrdersOfTheFileJoinTheBook) {
  // Takes the record by value, so each variant starts from the untouched good one and has a single
  // thing wrong with it.
  auto with = [](std::string record, std::size_t at, const void* bytes, std::size_t size) {
    std::memcpy(&record[at], bytes, size);
    return record;
  };
  const std::string good = KeptOrder("10000001", "cu2309", "SHFE", 68000, 1);
  const int minusFive = -5;
  const double notANumber = std::nan("");
  // The last entry copies only 8 of its 12 characters, "cu2309cu", which fill bytes 8 to 15 and
  // leave no room for a terminating zero.
  const std::string hostile[] = {
      with(good, 142, "3", 1),           // a live order's state, not a kept one
      with(good, 142, "0", 1),           // a traded one
      with(good, 152, &minusFive, 4),    // volume -5
      with(good, 143, "9", 1),           // unknown price kind
      with(good, 117, "7", 1),           // unknown direction
      with(good, 144, &notANumber, 8),   // no price
      with(good, 8, "cu2309cu2309", 8),  // a contract code without its end
  };
  std::string file = "VXPO02";
  for (const auto& r : hostile) file += r;
  // The sound record comes after the seven bad ones, so a loader that stopped at the first bad
  // record would fail here: bad records are skipped one by one.
  WriteBytes(Pending(), file + KeptOrder("10000002", "SR309", "CZCE", 6800, 2));
  Opening().LoadOpeningOrders();
  ASSERT_EQ(model_.orders.size(), 1u);
  EXPECT_STREQ(model_.orders[0].OrderRef, "10000002");
  model_.automationActive = true;
  Opening().SendOpeningOrders("");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].volume, 2);
}

// The removal has to reach the file before the order goes to the exchange. The test needs a user
// bound by file permissions, since the read-only file is what makes the save fail.
TEST_F(OpeningOrdersTest, AKeptOrderWhoseRemovalCannotBeSavedIsNotSent) {
  WriteBytes(Pending(), std::string("VXPO02") + KeptOrder("10000001", "cu2309", "SHFE", 68000, 1));
  Opening().LoadOpeningOrders();
  fs::permissions(Pending(), fs::perms::owner_read);
  Opening().SendOpeningOrders("");
  EXPECT_TRUE(sent.empty());  // sent now, it would be sent again at the next login
  EXPECT_EQ(Kept(), 1);
  EXPECT_EQ(BoxesWith("写文件失败，开盘触发单无法保存。"), 1);
  // With the file writable again the same call succeeds, which shows that the failed attempt left
  // the order ready to send.
  fs::permissions(Pending(), fs::perms::owner_read | fs::perms::owner_write);
  Opening().SendOpeningOrders("");
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(Kept(), 0);
  EXPECT_EQ(ReadBytes(Pending()), "VXPO02");
}

// The '1' at byte 141 is the cancel mark. A kept order has not reached the exchange, so dropping
// it changes the book and the file (6 + 216 bytes left) and calls no broker cancel.
TEST_F(OpeningOrdersTest, AnOrderMarkedForCancelIsRemovedWithoutAskingTheExchange) {
  WriteBytes(Pending(), std::string("VXPO02") + KeptOrder("10000001", "cu2309", "SHFE", 68000, 1, '1') +
                            KeptOrder("10000002", "SR309", "CZCE", 6800, 2));
  Opening().LoadOpeningOrders();
  Opening().DropCancelledOpeningOrders();
  EXPECT_EQ(Kept(), 1);
  EXPECT_STREQ(model_.orders[0].OrderRef, "10000002");
  EXPECT_EQ(cancels, 0);
  EXPECT_EQ(panel_.ordersChanged, 1);
  EXPECT_EQ(ReadBytes(Pending()).size(), 6u + 216u);
}

// Four outcomes in one run: refused as closed (stays), refused for another reason (leaves and is
// reported), accepted (leaves), and another exchange's order (not tried).
TEST_F(OpeningOrdersTest, SendingKeepsOrdersOfAClosedSeatAndReportsOtherErrorsOnce) {
  WriteBytes(Pending(), std::string("VXPO02") + KeptOrder("10000001", "cu2309", "SHFE", 68000, 1) +
                            KeptOrder("10000002", "rb2310", "SHFE", 3700, 1) +
                            KeptOrder("10000003", "al2309", "SHFE", 18000, 1) +
                            KeptOrder("10000004", "SR309", "CZCE", 6800, 2));
  Opening().LoadOpeningOrders();
  // The phrase for a closed market sits between a prefix and a server message, and the order must
  // still be recognised as one to keep.
  refusals["cu2309"] = "CTP:不是交易时间Server message: closed";
  refusals["rb2310"] = "资金不足";
  model_.automationActive = false;
  Opening().SendOpeningOrders("");
  EXPECT_TRUE(sent.empty());  // not before the login completed

  model_.automationActive = true;
  // Lower case on purpose: it must match the "SHFE" stored in the records.
  Opening().SendOpeningOrders("shfe");
  // Refused attempts are recorded too, so three sends are one acceptance and two refusals.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].contract, "cu2309");
  EXPECT_EQ(sent[0].price, 68000);
  ASSERT_EQ(Kept(), 2);  // the closed seat's order and the other exchange's
  EXPECT_STREQ(model_.orders[0].OrderRef, "10000001");
  EXPECT_STREQ(model_.orders[1].OrderRef, "10000004");
  EXPECT_EQ(BoxesWith("开盘触发执行完毕但有错误发生"), 1);
  EXPECT_EQ(ReadBytes(Pending()).size(), 6u + 2u * 216u);
}

class OpeningOrdersSession : public AutoOrderSession {};

// Runs the whole path: the library reports the opening, the pumped messages carry it to the
// automation, and the kept order is replaced by a real one.
TEST_F(OpeningOrdersSession, TheReportThatAnExchangeOpenedSendsOnlyItsOrders) {
  Login();
  WriteBytes(AccountFile("Pending.dat"), std::string("VXPO02") + KeptOrder("10000001", "cu2309", "SHFE", 68510, 1) +
                                             KeptOrder("10000002", "SR309", "CZCE", 6851, 2));
  automation_.LoadOpeningOrders();
  // Taken after loading, so it includes both kept orders; one leaves and one arrives, and the
  // count stays the same.
  const std::size_t before = Model().orders.size();
  Command("exchange_open CZCE");
  Pump();
  ASSERT_EQ(Model().orders.size(), before);  // one kept order went, the exchange's order came
  EXPECT_NE(Order("10000001"), nullptr);
  EXPECT_EQ(Order("10000002"), nullptr);
  EXPECT_EQ(ReadBytes(AccountFile("Pending.dat")).size(), 6u + 216u);
  EXPECT_TRUE(Logged("3008|7|自动|10000002|SR309|6851.000|0|0|1|2"));
  EXPECT_TRUE(Logged("3011|SR309|0|0|1|6851.000|2|自动"));
  // Looked up by contract because the placed order no longer carries the reference 10000002.
  const auto placed = std::find_if(Model().orders.begin(), Model().orders.end(), [](const CKaloOrderField& o) {
    return std::strcmp(o.InstrumentID, "SR309") == 0 && o.Status != tradecode::kOpeningTrigger;
  });
  ASSERT_NE(placed, Model().orders.end());
  EXPECT_EQ(placed->Volume, 2);
  EXPECT_EQ(placed->Price, 6851);
}

// Kept orders stay in the book while the order list is asked for again: a
// save in that window keeps them, and an exchange that opens then is sent its
// orders.
TEST_F(OpeningOrdersSession, KeptOrdersStayInTheBookWhileTheOrderListIsAskedForAgain) {
  Login();
  WriteBytes(AccountFile("Pending.dat"), std::string("VXPO02") + KeptOrder("10000001", "cu2309", "SHFE", 68510, 1) +
                                             KeptOrder("10000002", "SR309", "CZCE", 6851, 2));
  automation_.LoadOpeningOrders();
  // The order list (one order and its end) arrives late.
  Command("fault=delay event=13 ms=300");
  // Delays the second event 13 as well, so neither part of the list has arrived when the save and
  // the opening below take place.
  Command("fault=delay event=13 at=2 ms=300");
  handler_.RefreshOrders(true);
  // Must come before Pump, which lets the late list in; a save that lost the kept orders here
  // would empty the file.
  automation_.Opening().SaveOpeningOrders();
  Command("exchange_open CZCE");
  Pump();
  EXPECT_NE(Order("10000001"), nullptr);
  EXPECT_EQ(Order("10000002"), nullptr) << "sent when its exchange opened";
  EXPECT_TRUE(Logged("3008|7|自动|10000002|SR309|6851.000|0|0|1|2"));
  EXPECT_EQ(ReadBytes(AccountFile("Pending.dat")).size(), 6u + 216u);
}

}  // namespace
