// Record layouts against bytes written out by hand from the record tables:
// the fixture writer must produce exactly these bytes, and the program's
// structs must read the fields back from them.
#include <gtest/gtest.h>

#include <cstring>

#include "HexBytes.h"
#include "MarketFixtures.h"
#include "market/MarketRecords.h"
#include "market/ReferZoneTable.h"

using fixtures::Packed;

namespace {

// Copies the hand-written bytes into a program struct, so each test reads fields at the offsets
// the compiler really gives them. A wrong size is reported first; the smaller of the two sizes
// then bounds the copy, and the zeroed value gives defined contents to whatever was not filled.
template <class T>
T As(const std::vector<std::uint8_t>& bytes) {
  EXPECT_EQ(bytes.size(), sizeof(T));
  T v{};
  std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof(T)));
  return v;
}

}  // namespace

TEST(RecordLayout, NameRecord) {
  // The code takes 7 bytes and the name 9, terminators included, so "IF1309" just fits and the
  // divisor starts at byte 18, off any 4-byte boundary. 300 is 0x12c, stored low byte first as 2c
  // 01.
  auto hand =
      Hex("01 02 49 46 31 33 30 39 00  48 53 33 30 30 00 00 00 00  0a 00 00 00  2c 01 00 00  01 00  05 00  00 00");
  fixtures::NameDesc d{1, 2, "IF1309", "HS300", 10, 300, 1, 5};
  EXPECT_EQ(fixtures::EncodeName(d), hand);
  auto r = As<STKNAME>(hand);
  // The unary plus hands the macro a temporary value instead of a reference to a field that may be
  // unaligned, and it turns byte fields into ints, which print as numbers.
  EXPECT_EQ(+r.market, 1);
  EXPECT_EQ(+r.cls, 2);
  EXPECT_STREQ(r.code, "IF1309");
  EXPECT_STREQ(r.name, "HS300");
  EXPECT_EQ(+r.priceDivisor, 10u);
  EXPECT_EQ(+r.volumeUnit, 300u);
  EXPECT_EQ(+r.decimals, 1);
  EXPECT_EQ(+r.codeIndex, 5);
}

TEST(RecordLayout, BarRecord) {
  // Close comes before open in the record, and the four prices all differ, so two swapped fields
  // cannot pass. The date is 0x7dd84800: year 2013 from bit 20, month 8 from bit 16 and day 9 from
  // bit 11.
  auto hand =
      Hex("00 48 d8 7d  64 00 00 00  5a 00 00 00  6e 00 00 00  50 00 00 00  00 00 80 3f  00 00 00 40  5f 00 00 00  "
          "07 00 00 00  08 00 00 00");
  fixtures::BarDesc d{Packed(2013, 8, 9), 100, 90, 110, 80, 1.0f, 2.0f, 95, 7, 8};
  EXPECT_EQ(fixtures::EncodeBar(d), hand);
  auto b = As<KLineBar>(hand);
  EXPECT_EQ(+b.time, Packed(2013, 8, 9));
  EXPECT_EQ(+b.close, 100u);
  EXPECT_EQ(+b.open, 90u);
  EXPECT_EQ(+b.high, 110u);
  EXPECT_EQ(+b.low, 80u);
  EXPECT_EQ(+b.volume, 1.0f);
  EXPECT_EQ(+b.amount, 2.0f);
  EXPECT_EQ(+b.settle, 95u);
  EXPECT_EQ(+b.extra[1], 8u);
}

TEST(RecordLayout, TickRecord) {
  // The time adds hour and minute to the packed day: 9 * 64 + 30 = 606 = 0x25e, which makes
  // 0x7dd84800 into 0x7dd84a5e. The minute therefore has the low six bits and the hour starts at
  // bit 6.
  auto hand = Hex("5e 4a d8 7d  ac 0d 00 00  00 00 20 41  00 00 00 3f  01 00 00 00");
  fixtures::TickDesc d{Packed(2013, 8, 9, 9, 30), 3500, 10.0f, 0.5f, 1};
  EXPECT_EQ(fixtures::EncodeTick(d), hand);
  auto t = As<STKTICK>(hand);
  EXPECT_EQ(+t.time, Packed(2013, 8, 9, 9, 30));
  EXPECT_EQ(+t.price, 3500u);
  EXPECT_EQ(+t.volume, 10.0f);
  EXPECT_EQ(+t.amount, 0.5f);
  EXPECT_EQ(+t.direction, 1);
}

TEST(RecordLayout, TrendMinuteRecord) {
  // The 8-byte sum starts at byte 12, right after three 4-byte fields. A struct aligned to 8 would
  // move it to 16 and shift the open, high and low behind it, so the record has to stay packed.
  auto hand =
      Hex("e8 03 00 00  00 00 00 40  00 00 40 40  00 00 00 00 00 40 9f 40  de 03 00 00  f2 03 00 00  d4 03 00 00  "
          "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00");
  fixtures::MinuteDesc d{1000, 2.0f, 3.0f, 2000.0, 990, 1010, 980};
  EXPECT_EQ(fixtures::EncodeMinute(d), hand);
  auto m = As<TrendMinuteRecord>(hand);
  EXPECT_EQ(+m.price, 1000u);
  EXPECT_EQ(+m.amount, 3.0f);
  EXPECT_EQ(+m.priceVolumeSum, 2000.0);
  EXPECT_EQ(+m.open, 990u);
  EXPECT_EQ(+m.high, 1010u);
  EXPECT_EQ(+m.low, 980u);
}

TEST(RecordLayout, TrendDayRecord) {
  // The last value is signed: -1 is four ff bytes and must read back as -1, not as a large
  // positive number.
  auto hand = Hex("e8 03 00 00  00 00 c0 3f  00 00 80 40  ff ff ff ff  00 00 00 00");
  fixtures::TrendRecDesc d{1000, 1.5f, 4.0f, -1};
  EXPECT_EQ(fixtures::EncodeTrendRec(d), hand);
  auto r = As<TrendDayRecord>(hand);
  EXPECT_EQ(+r.price, 1000u);
  EXPECT_EQ(+r.volume, 1.5f);
  EXPECT_EQ(+r.amount, 4.0f);
  EXPECT_EQ(+r.value, -1);
}

TEST(RecordLayout, MarketRecord) {
  // Each pair is a byte offset and the bytes found there. Class records are 102 bytes apart (43
  // and 145). Within one, four 2-byte session starts lie at 11 and the ends begin at 19, so an end
  // is not next to its own start; the day limits lie at 98 and 100.
  auto hand = Patched(1590, {
                                {0, "03 02 53 48 46 45"},     // number 3, type 2, "SHFE"
                                {17, "73 68 66 65"},          // folder "shfe"
                                {26, "73 66"},                // ext "sf"
                                {37, "fb ff  f4 01  02 00"},  // offset -5, capacity 500, 2 classes
                                {43, "00 43 55"},             // class 0: not index, "CU"
                                {53, "02 3a 02 0c 03"},       // 2 sessions, starts 570, 780
                                {62, "b2 02 84 03"},          // ends 690, 900
                                {141, "1c 02 93 03"},         // day start 540, day end 915
                                {145, "01 41 55"},            // class 1: index, "AU"
                                {155, "01 00 00"},            // 1 session from 0
                                {164, "a0 05"},               // to 1440
                                {243, "0a 00 14 00"},         // day start 10, day end 20
                            });
  // Times are minutes of the day: 570 to 690 is 9:30 to 11:30, and 780 to 900 is 13:00 to 15:00.
  // The day limits 540 and 915 are wider than the sessions and are stored on their own.
  fixtures::ClassDesc cu{"CU", false, {{570, 690}, {780, 900}}, 540, 915};
  fixtures::ClassDesc au{"AU", true, {{0, 1440}}, 10, 20};
  fixtures::MarketDesc d{3, 2, "SHFE", "shfe", "sf", -5, 500, {cu, au}};
  EXPECT_EQ(fixtures::EncodeMarket(d), hand);
  auto m = As<MKINFO>(hand);
  EXPECT_EQ(+m.number, 3);
  EXPECT_EQ(+m.hourOffset, -5);
  EXPECT_EQ(+m.capacity, 500);
  EXPECT_EQ(+m.classCount, 2);
  EXPECT_STREQ(m.folder, "shfe");
  EXPECT_EQ(+m.classes[0].sessionStart[1], 780);
  EXPECT_EQ(+m.classes[0].sessionEnd[0], 690);
  EXPECT_EQ(+m.classes[0].dayStart, 540);
  EXPECT_EQ(+m.classes[0].dayEnd, 915);
  EXPECT_EQ(+m.classes[1].isIndex, 1);
  EXPECT_EQ(+m.classes[1].sessionEnd[0], 1440);
}

TEST(RecordLayout, QuoteRecord) {
  // The high starts at byte 38, which is not a multiple of 4, so this struct too only matches when
  // it is packed.
  auto hand = Patched(154, {
                               {0, "e8 03 00 00"},                             // previous close 1000
                               {12, "f2 03 00 00"},                            // open 1010
                               {38, "fc 03 00 00  d4 03 00 00  ea 03 00 00"},  // high, low, last
                               {50, "00 00 c8 42  00 00 48 43"},               // volume 100, amount 200
                           });
  fixtures::QuoteDesc d{1000, 1010, 1020, 980, 1002, 100.0f, 200.0f};
  EXPECT_EQ(fixtures::EncodeQuote(d), hand);
  auto q = As<STKREAL>(hand);
  EXPECT_EQ(+q.prevClose, 1000u);
  EXPECT_EQ(+q.open, 1010u);
  EXPECT_EQ(+q.high, 1020u);
  EXPECT_EQ(+q.low, 980u);
  EXPECT_EQ(+q.last, 1002u);
  EXPECT_EQ(+q.volume, 100.0f);
  EXPECT_EQ(+q.amount, 200.0f);
}

// Checks the writer alone; the reading side is covered by the tests that load an encoded file into
// a ReferZoneTable.
TEST(RecordLayout, SystimeFile) {
  fixtures::SystimeDesc d;
  d.zoneCount = 4;
  d.baseOffsets = {8, 8, -5};
  d.ownEntries = {{}, {{}, {}, {3, "NY"}}};
  d.zones = {{}, {}, {}, {9, "TOKYO"}};
  // After a 56-byte head come 33-byte entries, a signed shift byte and a name. The markets' own
  // entries are first, 15 classes to a market, so market 1 class 2 is entry 17 at byte 617. The
  // zones follow 720 such entries, 48 markets of 15, and zone 3 is at byte 23915.
  auto hand = Patched(kSystimeFileBytes, {
                                             {0, "04 00 00 00"},
                                             {8, "08 08 fb"},
                                             {56 + (1 * 15 + 2) * 33, "03 4e 59"},
                                             {56 + 720 * 33 + 3 * 33, "09 54 4f 4b 59 4f"},
                                         });
  EXPECT_EQ(fixtures::EncodeSystime(d), hand);
}
