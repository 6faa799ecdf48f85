// Record layouts checked against bytes laid out by hand from the record
// tables, read through the engine's field names; and the trade conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "trade/TradeFiles.h"
#include "trade/TradeRecords.h"

namespace {

// A little-endian byte image written field by field at fixed offsets.
class Bytes {
 public:
  // The image starts all zero, so a byte no writer touches reads as padding or as a text's
  // terminator.
  explicit Bytes(std::size_t size) : data_(size, 0) {}
  // Copies the characters without their terminator; the zero fill supplies it. The caller keeps at
  // plus the length inside the image, and leaves a zero byte after the text when it will be read
  // as a C string.
  Bytes& text(std::size_t at, const char* s) {
    std::memcpy(&data_[at], s, std::strlen(s));
    return *this;
  }
  Bytes& byte(std::size_t at, char c) {
    data_[at] = static_cast<unsigned char>(c);
    return *this;
  }
  // The value becomes unsigned before the shift, so a negative number gives its two's complement
  // bytes: -4 is written as FC FF FF FF.
  Bytes& i32(std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return *this;
  }
  // The bit pattern is taken with memcpy, since reading a double through an integer pointer is
  // undefined, and then written lowest byte first like the integers.
  Bytes& f64(std::size_t at, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) data_[at + i] = static_cast<unsigned char>(bits >> (8 * i));
    return *this;
  }
  // Turns the image into a record by copying its bytes, so T must be trivially copyable. The size
  // is compared first, which also catches a record whose padding or packing has changed.
  template <class T>
  T as() const {
    EXPECT_EQ(sizeof(T), data_.size());
    T value;
    std::memcpy(&value, data_.data(), sizeof value);
    return value;
  }

 private:
  std::vector<unsigned char> data_;
};

// Neighbouring fields hold different values, so a member that moves by a few bytes reads something
// visibly wrong.
TEST(TradeRecords, OrderFieldReadsHandLaidBytes) {
  const auto o = Bytes(216)
                     .text(0, "SHFE")
                     .text(8, "cu2309")
                     .text(40, "note")
                     .text(104, "          12")
                     .byte(117, static_cast<char>(0x80 | '1'))
                     .byte(118, '3')
                     .byte(119, '1')
                     .text(120, "SYS7")
                     .byte(141, 'a')
                     .byte(142, '3')
                     .byte(143, '2')
                     .f64(144, 68510.5)
                     .i32(152, 10)
                     .i32(156, 2)
                     .i32(160, 5)
                     .i32(164, 777)
                     .i32(168, -4)
                     .text(172, "09:30:01")
                     .text(181, "09:30:02")
                     .text(190, "TRADE9")
                     .as<CKaloOrderField>();
  EXPECT_STREQ(o.ExchangeID, "SHFE");
  EXPECT_STREQ(o.InstrumentID, "cu2309");
  EXPECT_STREQ(o.Note, "note");
  // The reference is right-aligned in 12 characters and its leading spaces are part of the value.
  // With the terminator it fills bytes 104 to 116, right up to the direction at 117.
  EXPECT_STREQ(o.OrderRef, "          12");
  // Byte 117 holds '1' with its top bit set, 0xB1. A plain comparison with '1' would fail, so the
  // direction has to be read through DirectionOf.
  EXPECT_EQ(tradecode::DirectionOf(o.Direction), tradecode::kSell);
  EXPECT_EQ(o.OffsetFlag, tradecode::kCloseToday);
  EXPECT_STREQ(o.OrderSysID, "SYS7");
  EXPECT_EQ(o.SubStatus, 'a');
  EXPECT_EQ(o.Status, tradecode::kNoTradeQueueing);
  EXPECT_EQ(o.PriceKind, tradecode::kLimitPrice);
  EXPECT_DOUBLE_EQ(o.Price, 68510.5);
  EXPECT_EQ(o.Volume, 10);
  EXPECT_EQ(o.TradedVolume, 2);
  EXPECT_EQ(o.OpenAfterFill, 5);
  EXPECT_EQ(o.EnteredTick, 777u);
  EXPECT_EQ(o.Carried168, -4);
  // Eight characters and a terminator fill bytes 172 to 180, and the second time starts at 181, so
  // a field one byte too long or too short breaks one of these two checks.
  EXPECT_STREQ(o.InsertTime, "09:30:01");
  EXPECT_STREQ(o.SecondTime, "09:30:02");
  EXPECT_STREQ(o.Text190, "TRADE9");
}

TEST(TradeRecords, TradeReplyConvertsToTradeLite) {
  const auto reply = Bytes(96)
                         .text(0, "rb2310")
                         .text(8, "           3")
                         .text(21, "T-000042")
                         .byte(42, '0')
                         .text(43, "EX-9")
                         .byte(64, '1')
                         .byte(65, '3')
                         .f64(72, 3721.0)
                         .i32(80, 4)
                         .text(84, "10:15:30")
                         .as<TradeReplyRecord>();
  Trade_Lite t;
  ConvertTradeRecord(t, reply);
  EXPECT_STREQ(t.InstrumentID, "rb2310");
  // The three one-character codes are '0', '1' and '3', so a conversion that swapped two of them
  // would fail here.
  EXPECT_EQ(t.Direction, '0');
  EXPECT_EQ(t.OffsetFlag, '1');
  EXPECT_EQ(t.HedgeFlag, '3');
  EXPECT_STREQ(t.OrderRef, "           3");
  EXPECT_STREQ(t.OrderSysID, "EX-9");
  EXPECT_STREQ(t.TradeID, "T-000042");
  EXPECT_STREQ(t.TradeTime, "10:15:30");
  EXPECT_DOUBLE_EQ(t.Price, 3721.0);
  EXPECT_EQ(t.Volume, 4);
}

// A library text that fills its whole field without a terminator is cut at
// the field, never continued into the next one.
TEST(TradeRecords, UnterminatedReplyTextsAreCutAtTheirField) {
  TradeReplyRecord reply;
  std::memset(&reply, 'X', sizeof reply);
  // The fill also overwrote the numbers, so both get ordinary values back and only the texts stay
  // unusual.
  reply.Price = 1;
  reply.Volume = 1;
  Trade_Lite t;
  ConvertTradeRecord(t, reply);
  // The expected lengths are the field widths less one byte for the terminator: bytes 0 to 7 hold
  // the contract, which leaves 7 characters, and bytes 8 to 20 hold the reference, which leaves
  // 12.
  EXPECT_EQ(std::strlen(t.InstrumentID), 7u);
  EXPECT_EQ(std::strlen(t.OrderRef), 12u);
  EXPECT_EQ(std::strlen(t.OrderSysID), 20u);
  EXPECT_EQ(std::strlen(t.TradeID), 20u);
  EXPECT_EQ(std::strlen(t.TradeTime), 8u);
}

TEST(TradeRecords, PositionContractBankAndMarginCentreLayouts) {
  const auto p = Bytes(40)
                     .text(0, "SR309")
                     .byte(8, '3')
                     .byte(9, '1')
                     .byte(10, 2)
                     .i32(12, 7)
                     .f64(16, 6850.0)
                     .f64(24, 1200.0)
                     .f64(32, 6900.0)
                     .as<PositionReplyRecord>();
  EXPECT_STREQ(p.InstrumentID, "SR309");
  EXPECT_EQ(p.PosiDirection, tradecode::kShort);
  // This kind is the plain number 2, not the character '2', unlike the two codes before it.
  EXPECT_EQ(p.DateKind, 2);
  EXPECT_EQ(p.Volume, 7);
  EXPECT_DOUBLE_EQ(p.OpenPrice, 6850.0);
  EXPECT_DOUBLE_EQ(p.HoldAmount, 1200.0);
  EXPECT_DOUBLE_EQ(p.RefPrice, 6900.0);

  // A size of 52 with a double at offset 40 needs packing of four bytes or less. Natural
  // eight-byte alignment would round the record up to 56, and the size check in as() would fail.
  const auto c =
      Bytes(52).text(0, "IF2309").text(8, "CFFEX").i32(32, 300).f64(40, 0.2).i32(48, 1).as<ContractReplyRecord>();
  EXPECT_STREQ(c.ExchangeID, "CFFEX");
  EXPECT_EQ(c.VolumeMultiple, 300);
  EXPECT_DOUBLE_EQ(c.PriceTick, 0.2);
  EXPECT_EQ(c.Tradable, 1);

  const auto info = Bytes(72)
                        .text(0, "cu2309")
                        .text(8, "SHFE")
                        .i32(16, 5)
                        .i32(20, 2)
                        .i32(24, 1)
                        .f64(32, 10.0)
                        .i32(40, 11)
                        .i32(44, 12)
                        .i32(48, 13)
                        .i32(52, 14)
                        .i32(56, 15)
                        .i32(60, 16)
                        .i32(64, 0x00070102)
                        .as<CContractInfo>();
  EXPECT_EQ(info.DefaultOpenVolume, 2);
  EXPECT_EQ(info.DefaultCloseVolume, 1);
  // The six numbers from offset 40 form three pairs: 11 and 12, 13 and 14, 15 and 16. Checking one
  // element of each pair fixes both the order of the arrays and their length of two.
  EXPECT_EQ(info.StopLossTicks[1], 12);
  EXPECT_EQ(info.TakeProfitTicks[0], 13);
  EXPECT_EQ(info.TrailTicks[1], 16);
  EXPECT_EQ(info.Item, 0x00070102u);

  // The odd size of 89 leaves no room for tail padding, so the record must have byte alignment,
  // with the last character at offset 88.
  const auto bank =
      Bytes(89).text(0, "1").text(4, "0001").text(9, "bank").text(57, "X").byte(88, 'k').as<CKaloTransferBankField>();
  EXPECT_STREQ(bank.BankBranchID, "0001");
  EXPECT_STREQ(bank.BankName, "bank");
  EXPECT_STREQ(bank.BankAccount, "X");
  EXPECT_EQ(bank.Carried88, 'k');

  const auto cf = Bytes(52).text(0, "9999").text(11, "80001").i32(24, 3).text(28, "token").as<CfmmcLoginInfo>();
  EXPECT_STREQ(cf.UserID, "80001");
  EXPECT_EQ(cf.KeyID, 3);
  EXPECT_STREQ(cf.Password, "token");
}

TEST(TradeRecords, SmallEventPayloads) {
  const auto m = Bytes(16).text(0, "al2309").byte(9, '3').byte(10, '1').i32(12, 40).as<MaxOrderVolumeRecord>();
  EXPECT_EQ(m.OffsetFlag, '3');
  EXPECT_EQ(m.HedgeFlag, '1');
  EXPECT_EQ(m.Volume, 40);
  // Only the balance is written; the 16 bytes before it stay zero, so the check pins its offset
  // and the record's size of 24.
  EXPECT_DOUBLE_EQ(Bytes(24).f64(16, 1234.5).as<BankBalanceRecord>().Balance, 1234.5);
  EXPECT_EQ(offsetof(TradeLoginRecord, NoticeFile), 32u);
}

// A name passes only if it can stand as one path component: empty names, leading dots, both kinds
// of slash, colons and control characters such as a newline are refused in these rows.
TEST(TradeRecords, SafeNameComponents) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"80001", true}, {"cu2309", true},  {"", false},  {"..", false},  {"a/b", false},
               {"a\\b", false}, {"..evil", false}, {".", false}, {"c:x", false}, {"a\nb", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSafeNameComponent(c.name), c.safe) << c.name;
  // A refused account name gives an empty path, not a cleaned-up one, so callers have to check for
  // empty before opening the file.
  EXPECT_EQ(AccountFilePath("/data/", "../x", "Contract.dat"), "");
  EXPECT_EQ(AccountFilePath("/data/", "80001", "Contract.dat"), "/data/80001/Contract.dat");
}

}  // namespace
