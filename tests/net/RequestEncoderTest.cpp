/*
 * Compares encoded request bodies byte by byte with layouts written out by hand. An item names its
 * kind and carries general fields whose meaning depends on that kind; the encoder turns them into
 * a packet type and a body, or refuses with a negative result. Most kinds need nothing but the
 * item and are checked in one table. Login, password change, configuration check and block index
 * also read files, so their tests first write these into a temporary tree.
 */
#include "net/RequestEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "NetTestSupport.h"
#include "core/MemAlloc.h"
#include "platform/files/FileApi.h"

namespace {

// Turns a refusal into a word that can be compared like a body. The returned length must match the
// vector, since callers may rely on either.
std::string Encode(const REQITEM& item, BYTE* type) {
  std::vector<BYTE> body;
  const int n = EncodeRequest(item, type, body);
  if (n < 0) return "refused";
  EXPECT_EQ(static_cast<std::size_t>(n), body.size());
  return std::string(body.begin(), body.end());
}

// Starts from a default item, so fields that the callback leaves alone show up as zeros in the
// expected bytes.
REQITEM Item(BYTE kind, std::function<void(REQITEM&)> fill) {
  REQITEM item;
  item.kind = kind;
  fill(item);
  return item;
}

struct Case {
  const char* name;
  REQITEM item;
  BYTE type;
  std::string body;
};

// Bodies written out from the wire table: fields separated by "|".
TEST(RequestEncoder, EveryQueuedKindMatchesItsWireLayout) {
  // The bars in the expected texts separate fields and add no bytes. Numbers are written low byte
  // first, so the variant 300 in the first row is 2C 01.
  const std::string cu = Hex("63 75 32 35 30 31 00 00");  // "cu2501" in an 8-byte field
  const std::vector<Case> cases = {
      {"code table", Item(3, [](REQITEM& i) { i.market = 2, i.variant = 300; }), 51, Hex("02 | 2C 01 | 00 00 00 00")},
      {"minute bars",
       Item(6,
            [](REQITEM& i) {
              // The four different bytes of arg1 come out as 04 03 02 01, which would expose a
              // wrong byte order. The variant goes before the market here, while some other kinds
              // send no variant at all.
              i.variant = 4, i.market = 1, i.arg1 = 0x01020304, i.arg2 = 5;
              std::strcpy(i.code, "cu2501");
            }),
       12, Hex("04 | 01") + cu + Hex("00 00 00 00 | 04 03 02 01 | 05 00 00 00")},
      {"day bars, long code cut to 7",
       Item(7,
            [](REQITEM& i) {
              // Ten characters go into an 8-byte field whose last byte is kept for the closing
              // zero. The arguments are not set and give zero fields.
              i.variant = 8, i.market = 3;
              std::strcpy(i.code, "ABCDEFGHIJ");
            }),
       12, Hex("08 | 03 | 41 42 43 44 45 46 47 00 | 00000000 | 00000000 | 00000000")},
      {"headlines", Item(9, [](REQITEM& i) { i.market = 5, i.arg1 = 1000, i.arg2 = 1; }), 15,
       Hex("00 | 05 | 01 00 00 00 | E8 03 00 00")},
      {"news text", Item(9, [](REQITEM& i) { i.variant = 2, i.market = 5, i.arg1 = 1000; }), 15,
       Hex("02 | 05 | E8 03 00 00")},
      {"minute trend",
       Item(10,
            [](REQITEM& i) {
              i.variant = 1, i.market = 1, i.arg1 = 7;
              std::strcpy(i.code, "cu2501");
            }),
       10, Hex("01 | 01") + cu + Hex("07 00 00 00")},
      {"recent ticks",
       Item(11,
            [](REQITEM& i) {
              i.market = 1, i.arg1 = 30;
              std::strcpy(i.code, "cu2501");
            }),
       11, Hex("01") + cu + Hex("1E 00 00 00")},
      {"weights",
       Item(13,
            [](REQITEM& i) {
              i.market = 1;
              std::strcpy(i.code, "cu2501");
            }),
       18, Hex("01 | 00 00 00 00") + cu},
      {"ticks",
       Item(14,
            [](REQITEM& i) {
              i.market = 1, i.arg1 = 0x100;
              std::strcpy(i.code, "cu2501");
            }),
       20, Hex("00 | 01") + cu + Hex("00 01 00 00")},
      {"broker queue",
       Item(16,
            [](REQITEM& i) {
              i.market = 1;
              std::strcpy(i.code, "cu2501");
            }),
       102, Hex("01") + cu},
      {"version query", Item(21, [](REQITEM&) {}), 202, Hex("00 00 00 00")},
      {"version report", Item(22, [](REQITEM&) {}), 53, "6.0.0" + Zeros(67)},
      {"system messages", Item(23, [](REQITEM&) {}), 203, Hex("00 00 00 00")},
      {"instant messages", Item(24, [](REQITEM& i) { i.arg1 = 0x0A0B0C0D; }), 204, Hex("0D 0C 0B 0A")},
      {"ranking without keys", Item(26, [](REQITEM& i) { i.variant = 12, i.arg1 = 2; }), 101,
       Hex("0D | 01 00 00 00 | 02 00 | 000000 000000")},
      {"notice list", Item(27, [](REQITEM& i) { i.market = 3; }), 16, Hex("00 | 03 | 00000000 | 00000000")},
      {"notice text",
       Item(28,
            [](REQITEM& i) {
              // The name is padded to 16 bytes, 8 characters and 8 zeros, and the variant 42
              // follows as a 16-bit number.
              i.market = 3, i.variant = 42;
              std::strcpy(i.name, "N2024-01");
            }),
       16, Hex("01 | 03") + "N2024-01" + Zeros(8) + Hex("2A 00")},
      {"block files",
       Item(32,
            [](REQITEM& i) {
              // Static, because the item is encoded after this callback has returned and the bytes
              // must still exist then.
              static const BYTE prepared[7] = {1, 4, 3, 2, 1, 0, 0};
              i.prepared = prepared, i.preparedLength = 7;
            }),
       111, Hex("01 | 04 03 02 01 | 00 00")},
      {"trend day",
       Item(34,
            [](REQITEM& i) {
              i.market = 1, i.arg1 = 0x01234000;
              std::strcpy(i.code, "cu2501");
            }),
       31, Hex("01 | 01") + cu + Hex("00 40 23 01")},
      {"short codes", Item(35, [](REQITEM& i) { i.market = 4; }), 34, Hex("04")},
      {"mine index",
       Item(36,
            [](REQITEM& i) {
              // The same general fields differ in width by kind: arg1 takes one byte here and arg2
              // four, so 3 and 256 become 03 and 00 01 00 00.
              i.market = 1, i.arg1 = 3, i.arg2 = 256;
              std::strcpy(i.code, "cu2501");
            }),
       40, Hex("01") + cu + Hex("03 | 00 01 00 00")},
      {"mine text",
       Item(37,
            [](REQITEM& i) {
              // The name field is 80 bytes in this kind, 4 characters and 76 zeros, against 16 in
              // the notice text.
              i.market = 1, i.variant = 2, i.arg1 = 16, i.arg2 = 0x200;
              std::strcpy(i.code, "cu2501");
              std::strcpy(i.name, "K2I1");
            }),
       41, Hex("01") + cu + Hex("02") + "K2I1" + Zeros(76) + Hex("10 00 00 00 | 00 02 00 00")},
      {"finance without a market clock", Item(38, [](REQITEM& i) { i.market = 2; }), 14,
       Hex("01 | 02 00 | 00 00 00 00 | 00 00") + Zeros(89)},
  };
  for (const Case& c : cases) {
    // Reset for each row, so a type left over from the row before cannot pass the check.
    BYTE type = 0;
    EXPECT_EQ(Encode(c.item, &type), c.body) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST(RequestEncoder, RankingWithKeysCarriesTheKeysAndServerColumn) {
  REQITEM item;
  item.kind = 26;
  item.variant = 45;
  item.arg1 = 2;
  // The array must hold as many keys as arg1 says. It comes from MemAlloc because FreeRequestKeys
  // releases it below and clears the pointer.
  item.keys = static_cast<STKMS*>(MemAlloc(2 * sizeof(STKMS)));
  item.keys[0] = {1, 0x0102};
  item.keys[1] = {2, 0x0304};
  BYTE type = 0;
  // Column 45 maps to 0, and the number after it is 0 with keys but 1 without. A key takes 3
  // bytes, the market and then the code index low byte first: {1, 0x0102} is 01 02 01.
  EXPECT_EQ(Encode(item, &type), Hex("00 | 00 00 00 00 | 02 00 | 01 02 01 | 02 04 03"));
  FreeRequestKeys(item);
  EXPECT_EQ(item.keys, nullptr);
}

TEST(RequestEncoder, RankingColumnMap) {
  // Pairs of report column and server column. The order is not regular, and 2 and 45 share server
  // column 0, so the map cannot be turned round.
  const int kMap[][2] = {{2, 0},   {45, 0},  {3, 1},   {4, 2},   {5, 3},   {6, 4},   {7, 5},
                         {8, 6},   {10, 14}, {11, 15}, {12, 13}, {13, 16}, {14, 17}, {15, 19},
                         {16, 20}, {17, 21}, {18, 22}, {19, 23}, {20, 18}, {21, 24}, {22, 25},
                         {23, 26}, {24, 7},  {25, 8},  {26, 9},  {27, 12}, {28, 10}, {29, 11}};
  for (const auto& m : kMap) EXPECT_EQ(RankingServerColumn(m[0]), m[1]) << "report column " << m[0];
  for (int none : {-1, 0, 1, 9, 30, 44, 46}) EXPECT_EQ(RankingServerColumn(none), -1) << "report column " << none;

  REQITEM item;
  item.kind = 26;
  // Column 9 has no server column, so the whole request is refused rather than sent with a wrong
  // one.
  item.variant = 9;
  BYTE type = 0;
  EXPECT_EQ(Encode(item, &type), "refused");
}

TEST(RequestEncoder, RefusesWhatHasNoPacket) {
  BYTE type = 0;
  for (BYTE kind : {0, 1, 2, 15, 99}) EXPECT_EQ(Encode(Item(kind, [](REQITEM&) {}), &type), "refused") << int(kind);
  // Kind 9 is encoded for variant 0, headlines, and variant 2, news text; the value between them
  // has no layout.
  EXPECT_EQ(Encode(Item(9, [](REQITEM& i) { i.variant = 1; }), &type), "refused");
  // A ranking too long for one packet.
  EXPECT_EQ(Encode(Item(26, [](REQITEM& i) { i.variant = 2, i.arg1 = 2726; }), &type), "refused");
  // 7 bytes and 2725 keys of 3 bytes make 8182, or 8192 with the packet header. One more key would
  // be 8185 and too long.
  EXPECT_NE(Encode(Item(26, [](REQITEM& i) { i.variant = 2, i.arg1 = 2725; }), &type), "refused");
}

// Kinds whose bodies come from the installation's files.
class RequestEncoderFiles : public ::testing::Test {
 protected:
  NetTestTree tree_;
};

TEST_F(RequestEncoderFiles, LoginLayouts) {
  tree_.Write("cfg/usersetting.ini", "[UserInfo]\r\nfix=ab\r\n");
  tree_.Write("user/SERVER.INI", "[Server]\r\nUserName=demo\r\nPassword=pw\r\n");
  tree_.Write("bin/server.ini", "[Server]\r\nNetwork=2\r\n");
  // The prefix and the user name share one 16-byte field, and the password has 12 bytes.
  const std::string account = "abdemo" + Zeros(10) + "pw" + Zeros(10);

  BYTE type = 0;
  // Without login data the short form of type 3 is used, and the Network setting follows the
  // account as 02 00.
  EXPECT_EQ(Encode(Item(17, [](REQITEM&) {}), &type), account + Hex("02 00") + Zeros(30) + Hex("08 00 00 00"));
  EXPECT_EQ(type, 3);

  BYTE info[528];
  // Each byte holds its own position, modulo 256, so a copy from a shifted place would show in the
  // result.
  for (int i = 0; i < 528; ++i) info[i] = static_cast<BYTE>(i);
  REQITEM data;
  data.kind = 17;
  data.loginInfo = info;
  std::string rights;
  for (int i = 2; i < 114; ++i) rights.push_back(static_cast<char>(i));  // both bitmaps, bytes 2 to 113
  // With login data the type becomes 207 and a fixed 08 00 stands where the short form has the
  // network number. The 112 bytes of rights follow directly.
  EXPECT_EQ(Encode(data, &type), account + Hex("08 00") + rights + Hex("06 07 08 09 | 0A 0B | 0C 0D 0E 0F") + Zeros(8));
  EXPECT_EQ(type, 207);
}

TEST_F(RequestEncoderFiles, NameLongerThanTheFieldIsCut) {
  tree_.Write("cfg/usersetting.ini", "[UserInfo]\r\nfix=abcd\r\n");
  tree_.Write("user/SERVER.INI", "[Server]\r\nUserName=0123456789ABCDEF\r\nPassword=0123456789ABCDEF\r\n");
  BYTE type = 0;
  const std::string body = Encode(Item(17, [](REQITEM&) {}), &type);
  // The prefix uses up part of the room: 4 + 11 characters leave one byte for the zero. The
  // password keeps 11 of its 16 characters for the same reason.
  EXPECT_EQ(body.substr(0, 28), "abcd0123456789A" + Zeros(1) + "0123456789A" + Zeros(1));
  EXPECT_EQ(body.substr(28, 2), Hex("01 00"));  // Network defaults to 1
}

TEST_F(RequestEncoderFiles, PasswordChangeUsesTheStoredAccount) {
  tree_.Write("cfg/usersetting.ini", "[UserInfo]\r\nfix=ab\r\n");
  tree_.Write("user/SERVER.INI", "[Server]\r\nUserName=demo\r\nPassword=old\r\n");
  REQITEM item;
  item.kind = 29;
  // The new password travels in the code field of the item, while the old one is read from the
  // stored settings.
  std::strcpy(item.code, "newpass");
  BYTE type = 0;
  // Unlike in the login, the prefix "ab" is not put before the user name.
  EXPECT_EQ(Encode(item, &type), "demo" + Zeros(12) + "old" + Zeros(9) + "newpass" + Zeros(5));
  EXPECT_EQ(type, 30);
}

TEST_F(RequestEncoderFiles, ConfigurationCheckAndBlockIndex) {
  tree_.Write("cfg/abc.ini", "0123456789");
  // 2026-03-04 12:00 UTC
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(tree_.tree.path("cfg/abc.ini"), 1772625600000));
  REQITEM item;
  item.kind = 30;
  std::strcpy(item.name, "abc.ini");
  BYTE type = 0;
  // The size 10 is 0A 00 00 00. The date is sent as the decimal number 20260304, which is
  // 0x013525D0. The file time is noon UTC, which keeps the day the same in time zones less than 12
  // hours away.
  EXPECT_EQ(Encode(item, &type), "abc.ini" + Zeros(25) + Hex("0A 00 00 00 | D0 25 35 01 | 00 00 00 00"));
  EXPECT_EQ(type, 206);
  item.variant = 5;  // resuming: no local size or date
  // The variant moves into the last field, and the zero size and date replace the values of a file
  // that does exist.
  EXPECT_EQ(Encode(item, &type), "abc.ini" + Zeros(25) + Hex("00000000 | 00000000 | 05 00 00 00"));

  REQITEM block;
  block.kind = 31;
  // Without an index file four zero bytes are sent, so a first request is not refused.
  EXPECT_EQ(Encode(block, &type), Hex("00 00 00 00"));
  EXPECT_EQ(type, 110);
  tree_.Write("cfg/Block/BlockIndex.idx", Hex("11 22 33 44 55"));
  // Only the first four bytes of the file are sent; the fifth is there to show that the rest is
  // left out.
  EXPECT_EQ(Encode(block, &type), Hex("11 22 33 44"));
}

}  // namespace
