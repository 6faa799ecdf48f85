/*
 * Drives the server's information port through a test client and checks reply types, lengths,
 * heads and record fields, one group of request kinds at a time. Each test starts with a new
 * server, its clock at 15:30 on a Monday, and a client that has passed both login stages. The two
 * request builders lay out the bodies, the client sends them, and the replies are taken apart at
 * fixed byte offsets or turned into bars that are compared across periods. Requests and replies
 * share one connection, so a test reads each answer before it relies on the next one. A reply of
 * type 2 means that the server had nothing to send or refused the request.
 */
#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

// The first 28 bytes of a 40-byte bar record, in wire order, with close ahead of open. The
// remaining 12 bytes are not looked at.
struct WireBar {
  std::uint32_t time, close, open, high, low;
  float volume, amount;
};

// Kind 6/7: file type, market, code[8], u32 0, u32 from, u32 before.
Bytes barRequest(std::uint8_t fileType, std::uint8_t market, const std::string& code, std::uint32_t from = 0,
                 std::uint32_t before = 0) {
  // The body comes to 22 bytes, with from at offset 14 and before at 18. Zero in either leaves
  // that end of the range open.
  Bytes b = {fileType, market};
  putText(b, code, 8);
  put32(b, 0);
  put32(b, from);
  put32(b, before);
  return b;
}

// A 14-byte body used for kinds 10, 20 and 31. The last word depends on the kind: a count of
// records already held for 10 and 20, a packed date for 31.
Bytes codeRequest(std::uint8_t first, std::uint8_t market, const std::string& code, std::uint32_t word) {
  Bytes b = {first, market};
  putText(b, code, 8);
  put32(b, word);
  return b;
}

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o = testOptions();
    // A small limit makes long replies span packets: 240 minutes of 40 bytes are 9600 bytes. Tests
    // that expect exactly one packet rely on their reply staying under it.
    o.maxBody = 2048;
    server_ = startServer(o);
    info_ = std::make_unique<WireClient>(server_->infoPort());
    // loginBoth returns an empty body when the first stage fails. A fatal failure here keeps the
    // test body from running on a client that is not logged in.
    ASSERT_FALSE(loginBoth(*server_, *info_).empty());
  }

  // Fetches the whole history of one period: file type 1 is one minute, 4 five minutes, 7 sixty
  // minutes and 8 days. The checks are EXPECTs because ASSERT cannot be used in a function that
  // returns a value.
  std::vector<WireBar> bars(std::uint8_t fileType, std::uint8_t market, const std::string& code) {
    info_->send(12, barRequest(fileType, market, code));
    std::vector<WireBar> out;
    for (const WirePacket& p : info_->readMessage()) {
      EXPECT_EQ(p.type, 12);
      EXPECT_EQ(p.body[0], fileType);
      EXPECT_EQ(p.body[1], market);
      // The string is read up to the first zero byte, so this suits codes shorter than their
      // eight-byte field.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p.body[2])), code);
      EXPECT_EQ((p.length - 14) % 40, 0);
      // Every packet repeats the 14-byte head, so records start at 14 in each of them, not just in
      // the first.
      for (std::size_t at = 14; at + 40 <= p.body.size(); at += 40) {
        out.push_back({le32(p.body, at), le32(p.body, at + 4), le32(p.body, at + 8), le32(p.body, at + 12),
                       le32(p.body, at + 16), lef(p.body, at + 20), lef(p.body, at + 24)});
      }
    }
    return out;
  }

  // Declared before the client so that it is destroyed after it, and the server outlives the
  // connection.
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<WireClient> info_;
};

// Aggregates the one-minute bars ending after the previous longer bar and no later than this one.
void expectAggregates(const std::vector<WireBar>& minutes, const std::vector<WireBar>& longer, bool sumAmount,
                      const std::string& what) {
  // This position carries over from one longer bar to the next, so each minute is used once and
  // both lists must be in ascending time. After a bar stamped 09:30, one stamped 09:35 takes the
  // minutes 09:31 to 09:35.
  std::size_t m = 0;
  for (const WireBar& l : longer) {
    WireBar agg{};
    bool first = true;
    while (m < minutes.size() && minutes[m].time <= l.time) {
      const WireBar& b = minutes[m++];
      if (first) {
        // The first minute is copied whole: it fixes the open and gives high and low real starting
        // values. Starting from the zeroed bar, the minimum would stay at 0.
        agg = b;
        first = false;
        continue;
      }
      agg.time = b.time;
      agg.close = b.close;
      agg.high = std::max(agg.high, b.high);
      agg.low = std::min(agg.low, b.low);
      agg.volume += b.volume;
      // On stock markets the amount is traded value and adds up. Elsewhere it is a level, such as
      // open interest, so the last minute's value stands for the whole bar.
      agg.amount = sumAmount ? agg.amount + b.amount : b.amount;
    }
    ASSERT_FALSE(first) << what << " bar without minutes at " << l.time;
    EXPECT_EQ(agg.time, l.time) << what;
    EXPECT_EQ(agg.open, l.open) << what;
    EXPECT_EQ(agg.close, l.close) << what;
    EXPECT_EQ(agg.high, l.high) << what;
    EXPECT_EQ(agg.low, l.low) << what;
    EXPECT_EQ(agg.volume, l.volume) << what;
    // Amounts are float sums and may round differently, so a relative margin plus 1 is allowed:
    // 501 for an amount of 5,000,000. Volumes above are compared exactly.
    EXPECT_NEAR(agg.amount, l.amount, std::abs(l.amount) * 1e-4 + 1) << what;
  }
  // Catches minutes later than the last longer bar, which the loop never reaches.
  EXPECT_EQ(m, minutes.size()) << what;
}

TEST_F(RequestTest, BarsOfEveryPeriodAgreeAndTicksEndAtTheDayClose) {
  struct Sample {
    std::uint8_t market;
    const char* code;
    bool stocks;
  };
  // A stock, an index, futures with a night session over midnight, forex round the clock.
  for (const Sample& s : {Sample{0, "600036", true}, Sample{1, "399001", true}, Sample{2, "CU2309", false},
                          Sample{3, "SR2309", false}, Sample{6, "EURUSD", false}}) {
    const auto m1 = bars(1, s.market, s.code);
    const auto m5 = bars(4, s.market, s.code);
    const auto m60 = bars(7, s.market, s.code);
    const auto days = bars(8, s.market, s.code);
    ASSERT_FALSE(m1.empty()) << s.code;
    // Strict order also rules out duplicates. The aggregation below depends on it.
    for (std::size_t i = 1; i < m1.size(); ++i) ASSERT_LT(m1[i - 1].time, m1[i].time) << s.code;
    expectAggregates(m1, m5, s.stocks, std::string(s.code) + " 5m");
    expectAggregates(m1, m60, s.stocks, std::string(s.code) + " 60m");
    // The last three day bars are the minute days; each aggregates its day's minutes.
    ASSERT_GE(days.size(), 43u);
    // Split the minutes into days: a day's minutes are those whose volumes add up to its day bar's.
    std::size_t next = 0;
    // The check on the number of days keeps this unsigned subtraction from wrapping.
    for (std::size_t k = days.size() - 3; k < days.size(); ++k) {
      std::vector<WireBar> mins;
      while (next < m1.size()) {
        mins.push_back(m1[next++]);
        // The calendar date cannot divide the minutes, because a night session counts towards the
        // next trading day. The volume sum ends each day but the last, which takes all the minutes
        // that remain.
        if (next < m1.size() && k + 1 < days.size()) {
          float vol = 0;
          for (const auto& x : mins) vol += x.volume;
          if (vol == days[k].volume) break;
        }
      }
      WireBar agg = mins.front();
      for (const auto& x : mins) {
        agg.high = std::max(agg.high, x.high);
        agg.low = std::min(agg.low, x.low);
      }
      agg.close = mins.back().close;
      EXPECT_EQ(agg.open, days[k].open) << s.code;
      EXPECT_EQ(agg.close, days[k].close) << s.code;
      EXPECT_EQ(agg.high, days[k].high) << s.code;
      EXPECT_EQ(agg.low, days[k].low) << s.code;
    }
    EXPECT_EQ(next, m1.size()) << s.code;

    // Today's ticks end at today's close.
    info_->send(20, codeRequest(0, s.market, s.code, 0));
    std::uint32_t lastPrice = 0;
    float lastVolume = 0;
    for (const WirePacket& p : info_->readMessage()) {
      ASSERT_EQ(p.type, 20) << s.code;
      ASSERT_EQ((p.length - 14) % 20, 0);
      // A packet with only a head holds no record to read. In one of 34 bytes the last record
      // starts at 14, so its price is at 18 and its volume at 22. Later packets overwrite the
      // values, leaving the final tick of the day.
      if (p.length > 14) {
        lastPrice = le32(p.body, p.length - 20 + 4);
        lastVolume = lef(p.body, p.length - 20 + 8);
      }
    }
    EXPECT_EQ(lastPrice, days.back().close) << s.code;
    // A tick's volume is the running total of the day, which is why the last one equals the day
    // bar's.
    EXPECT_EQ(lastVolume, days.back().volume) << s.code;
  }
}

TEST_F(RequestTest, NightSessionBarsCrossMidnightBeforeTheDaySession) {
  const auto m1 = bars(1, 2, "CU2309");
  // Friday night (2026-12-11) belongs to Monday's trading day: 21:01 first, 00:00 and 01:00 after midnight.
  std::vector<std::uint32_t> monday;
  // Year, month and day are packed from bits 20, 16 and 11 up, leaving the low 11 bits for hour <<
  // 6 | minute. 21:01 is therefore 1345 and 01:00 is 64. Bars carry the calendar date, so those
  // after midnight are stamped Saturday.
  const std::uint32_t fri = (2026u << 20) | (12u << 16) | (11u << 11);
  const std::uint32_t sat = (2026u << 20) | (12u << 16) | (12u << 11);
  bool sawFriday = false, sawSaturday = false;
  for (const WireBar& b : m1) {
    if ((b.time & ~0x7FFu) == fri && (b.time & 0x7FF) == (21u << 6 | 1)) sawFriday = true;
    if ((b.time & ~0x7FFu) == sat && (b.time & 0x7FF) == (1u << 6 | 0)) sawSaturday = true;
  }
  EXPECT_TRUE(sawFriday);
  EXPECT_TRUE(sawSaturday);
}

TEST_F(RequestTest, BarsFromADateAndBeforeATime) {
  const auto all = bars(8, 0, "600000");
  const std::uint32_t from = all[all.size() - 2].time;
  info_->send(12, barRequest(8, 0, "600000", from, 0));
  auto p = info_->readMessage();
  ASSERT_EQ(p.size(), 1u);
  // The from limit includes the bar it names: starting at the second to last day gives two bars.
  EXPECT_EQ(p[0].length, 14 + 2 * 40);
  info_->send(12, barRequest(8, 0, "600000", 0, all[4].time));
  p = info_->readMessage();
  ASSERT_EQ(p.size(), 1u);
  // The before limit is inclusive too: the time of bar 4 returns bars 0 to 4.
  EXPECT_EQ(p[0].length, 14 + 5 * 40);
  // Nothing to send: type 2.
  info_->send(12, barRequest(8, 0, "NOSUCH"));
  auto none = info_->read();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->type, 2);
}

TEST_F(RequestTest, TicksFromARecordRecentTicksAndTrend) {
  info_->send(20, codeRequest(0, 0, "600000", 0));
  std::size_t total = 0;
  for (const WirePacket& p : info_->readMessage()) total += (p.length - 14u) / 20;
  ASSERT_EQ(total, 240u * 4);  // 240 trading minutes, four trades each
  info_->send(20, codeRequest(0, 0, "600000", 950));
  auto tail = info_->readMessage();
  ASSERT_EQ(tail.size(), 1u);
  EXPECT_EQ(le32(tail[0].body, 10), 950u);
  // The word counts the ticks already held, so 950 of 960 leaves ten. There is no overlap here,
  // unlike the minute trend, which sends the last held minute again.
  EXPECT_EQ(tail[0].length, 14 + 10 * 20);
  // Nothing beyond the last record.
  info_->send(20, codeRequest(0, 0, "600000", 960));
  auto none = info_->read();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->type, 2);

  Bytes recent = {0};
  putText(recent, "600000", 8);
  put32(recent, 5);
  info_->send(11, recent);
  auto r = info_->readMessage();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type, 11);
  // The head is 13 bytes here, one less than in the replies of kind 20.
  EXPECT_EQ(r[0].length, 13 + 5 * 20);

  // Minute trend: the first packet has a 16-byte head after the 14-byte one, then 40-byte minutes
  // (the fields are checked in ReplyLayoutTest).
  info_->send(10, codeRequest(1, 0, "600000", 0));
  std::size_t minutes = 0;
  auto trend = info_->readMessage();
  ASSERT_FALSE(trend.empty());
  for (std::size_t i = 0; i < trend.size(); ++i) {
    const std::size_t head = i == 0 ? 30 : 14;
    ASSERT_EQ((trend[i].length - head) % 40, 0u);
    minutes += (trend[i].length - head) / 40;
  }
  EXPECT_EQ(minutes, 240u);
}

TEST_F(RequestTest, TrendDayWeightsAndBrokerQueue) {
  const std::uint32_t friday = (2026u << 20) | (12u << 16) | (11u << 11);
  info_->send(31, codeRequest(1, 0, "600036", friday));
  auto day = info_->readMessage();
  ASSERT_FALSE(day.empty());
  EXPECT_EQ(day[0].type, 31);
  EXPECT_EQ(le32(day[0].body, 10), friday);
  std::size_t n = 0;
  // A stock outside the index classes has 12-byte records and no extra lead in the first packet,
  // so one division serves all packets.
  for (const auto& p : day) n += (p.length - 14u) / 12;
  EXPECT_EQ(n, 240u);
  info_->send(31, codeRequest(1, 0, "600036", (2020u << 20) | (1u << 16) | (2u << 11)));
  auto none = info_->read();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->type, 2);

  Bytes w = {0, 0, 0, 0, 0};
  putText(w, "600036", 8);
  info_->send(18, w);
  auto weights = info_->readMessage();
  ASSERT_EQ(weights.size(), 1u);
  EXPECT_EQ(weights[0].type, 18);
  EXPECT_EQ(weights[0].length, 13 + 2 * 36);

  Bytes q = {5};
  putText(q, "00700", 8);
  info_->send(102, q);
  auto broker = info_->read();
  ASSERT_TRUE(broker);
  EXPECT_EQ(broker->type, 102);
  EXPECT_EQ(broker->length, 13 + 240);
  // These two 16-bit values close the 13-byte head, and the 240 bytes follow them.
  EXPECT_EQ(le16(broker->body, 9), 3);
  EXPECT_EQ(le16(broker->body, 11), 2);
}

TEST_F(RequestTest, NewsHeadlinesPageUntilNothingMoreAndTextsFollowTheirFirstPacket) {
  // Newer headlines of any type from id 1, then from the next id, until type 2.
  std::uint32_t id = 1;
  std::size_t seen = 0;
  // The bound keeps the test finite if type 2 never comes. The total checked afterwards shows
  // whether all headlines arrived.
  for (int round = 0; round < 10; ++round) {
    Bytes b = {0, 0};
    put32(b, 0);
    put32(b, id);
    info_->send(15, b);
    auto msg = info_->readMessage();
    ASSERT_FALSE(msg.empty());
    if (msg[0].type == 2) break;
    for (const auto& p : msg) {
      ASSERT_EQ(p.type, 15);
      ASSERT_EQ((p.length - 2) % 90, 0);
      for (std::size_t at = 2; at < p.length; at += 90) {
        // Ids must run on without gaps, across records, packets and rounds. After the loop id is
        // the next one wanted, and the following request starts from it.
        EXPECT_EQ(le32(p.body, at + 2), id);
        ++id;
        ++seen;
      }
    }
  }
  EXPECT_EQ(seen, 40u);

  Bytes t = {2, 3};
  put32(t, 7);
  info_->send(15, t);
  auto text = info_->readMessage();
  ASSERT_GE(text.size(), 2u);
  // The first packet only echoes the six request bytes, with id 7 in little-endian order. The text
  // begins in the second packet.
  EXPECT_EQ(text[0].body, (Bytes{2, 3, 7, 0, 0, 0}));
  EXPECT_EQ(text[1].body[0], 2);
  EXPECT_GT(text[1].length, 2);
}

TEST_F(RequestTest, NoticesAndMessages) {
  Bytes list = {0, 1};
  put32(list, 0);
  put32(list, 0);
  info_->send(16, list);
  auto l = info_->readMessage();
  ASSERT_EQ(l.size(), 1u);
  ASSERT_EQ(l[0].type, 16);
  ASSERT_EQ(l[0].length, 2 + 3 * 108);
  // The third notice is dated 23:59: 2359 in bits 20-31 of the word at 86.
  EXPECT_EQ(le32(l[0].body, 2 + 2 * 108 + 86) >> 20, 2359u);
  // The name comes from the first record and is sent back unchanged in the text request below.
  const std::string name(reinterpret_cast<const char*>(&l[0].body[2 + 90]));
  EXPECT_EQ(name, "N1_1.txt");
  Bytes text = {1, 1};
  putText(text, name, 16);
  put16(text, 0);
  info_->send(16, text);
  auto t = info_->readMessage();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0].type, 16);
  EXPECT_EQ(t[0].body[0], 1);

  for (std::uint8_t type : {203, 204}) {
    Bytes b;
    put32(b, 3);
    info_->send(type, b);
    auto m = info_->readMessage();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].type, type);
    // The requested number is echoed in the first four bytes, so a longer body means that content
    // follows.
    EXPECT_EQ(le32(m[0].body, 0), 3u);
    EXPECT_GT(m[0].length, 4);
  }
}

TEST_F(RequestTest, InformationMineIndexThenAnItemText) {
  Bytes idx = {0};
  putText(idx, "600036", 8);
  idx.push_back(1);
  put32(idx, 0);
  info_->send(40, idx);
  auto index = info_->readMessage();
  ASSERT_EQ(index.size(), 1u);
  ASSERT_EQ(index[0].type, 40);
  ASSERT_EQ(index[0].length, 14 + 3 * 256);
  const Bytes& b = index[0].body;
  const std::size_t second = 14 + 256;
  EXPECT_EQ(le32(b, second + 3), 20261214u);  // yyyymmdd
  EXPECT_EQ(le32(b, second + 7), 90100u);     // hhmmss
  EXPECT_NE(b[second + 11], 0);               // title
  const std::string name(reinterpret_cast<const char*>(&b[second + 75]));
  EXPECT_EQ(name, "K1I2");
  const std::uint32_t offset = le32(b, second + 155);
  const std::uint32_t length = le32(b, second + 159);
  // The first text's length equals the second's offset, which puts the first text at offset 0.
  EXPECT_EQ(offset, le32(b, 14 + 159));  // the second text follows the first

  // Asking again with two records held sends the third only.
  idx.back() = 0;
  // The request ends in a little-endian count of records held. Its low byte is at index 10 of 14,
  // so writing 2 there makes the count 2.
  idx[idx.size() - 4] = 2;
  info_->send(40, idx);
  auto rest = info_->readMessage();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].length, 14 + 256);

  // Market, code, one byte, an 80-byte name, offset and length make 98 bytes. The reply has a head
  // of the same size, with the offset at 90, and then the text.
  Bytes text = {0};
  putText(text, "600036", 8);
  text.push_back(1);
  putText(text, name, 80);
  put32(text, offset);
  put32(text, length);
  info_->send(41, text);
  auto t = info_->readMessage();
  ASSERT_EQ(t.size(), 1u);
  ASSERT_EQ(t[0].type, 41);
  EXPECT_EQ(le32(t[0].body, 90), offset);
  EXPECT_EQ(t[0].length, 98 + length);
}

TEST_F(RequestTest, RankingRecordsFollowTheColumnAndTheKeys) {
  struct Case {
    std::uint8_t serverColumn;
    std::size_t recordSize;
    std::size_t extra;  // column 14 carries one more record
  };
  // Server columns 14, 13 and 1 are the list's columns 10 (11 bytes), 12 (15 bytes) and 3 (8 bytes);
  // 17 is column 14, 11 bytes with an extra record.
  for (const Case& c : {Case{14, 11, 0}, Case{13, 15, 0}, Case{1, 8, 0}, Case{17, 11, 1}}) {
    Bytes b = {c.serverColumn};
    // Zero here means that a list of keys follows: a 16-bit count, then three bytes for each key.
    put32(b, 0);
    put16(b, 2);
    b.insert(b.end(), {1, 1, 0, 1, 3, 0});  // 深圳 000001 and 000858
    info_->send(101, b);
    auto msg = info_->readMessage();
    ASSERT_FALSE(msg.empty());
    Bytes all;
    for (const auto& p : msg) {
      ASSERT_EQ(p.type, 101);
      // Each packet has a one-byte head, which is dropped so that the records can be indexed as
      // one run.
      all.insert(all.end(), p.body.begin() + 1, p.body.end());
    }
    ASSERT_EQ(all.size(), (2 + c.extra) * c.recordSize) << int(c.serverColumn);
    EXPECT_EQ((Bytes{all[0], all[1], all[2]}), (Bytes{1, 1, 0}));
    // The extra record lies between the two requested ones. For column 17 the second key's record
    // therefore starts at 2 * 11 = 22, and for column 14 at 11.
    const std::size_t last = (1 + c.extra) * c.recordSize;
    EXPECT_EQ((Bytes{all[last], all[last + 1], all[last + 2]}), (Bytes{1, 3, 0}));
  }
  // A class block by id: markets 0-7, then classes market by market; 9 is market 0's class 1 (four stocks).
  Bytes byBlock = {14};
  // One selects a block instead of a key list, and the 16-bit value is then the block id. With
  // eight markets first, id 8 is class 0 of market 0 and id 9 its class 1.
  put32(byBlock, 1);
  put16(byBlock, 9);
  info_->send(101, byBlock);
  auto msg = info_->readMessage();
  ASSERT_EQ(msg.size(), 1u);
  EXPECT_EQ(msg[0].length, 1 + 4 * 11);
  // A column the server does not rank: type 2.
  Bytes bad = {99, 0, 0, 0, 0, 0, 0};
  info_->send(101, bad);
  auto none = info_->read();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->type, 2);
}

TEST_F(RequestTest, HeartbeatsGetNoReplyAndUnknownKindsGetType2) {
  // Sent first, so that any answer to it would be what the single read below returns.
  info_->send(1, {});
  info_->send(99, Bytes(4, 0));
  auto p = info_->read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 2);  // the answer to kind 99; nothing came for the heartbeat
}

TEST_F(RequestTest, CompressedRepliesCarryTheFlagAndAnLzwBody) {
  ServerOptions o = testOptions();
  // Compression is set when a server starts, so this test runs a second server with its own client
  // beside the fixture's.
  o.compressInfo = true;
  auto server = startServer(o);
  WireClient info(server->infoPort());
  ASSERT_FALSE(loginBoth(*server, info).empty());
  info.send(12, barRequest(1, 0, "600000"));
  auto msg = info.readMessage();
  ASSERT_FALSE(msg.empty());
  EXPECT_EQ(msg[0].compressed, 1);
  // A compressed body starts with this five-byte signature in place of the usual head, so fields
  // cannot be read at their offsets until it is unpacked.
  EXPECT_EQ(std::string(msg[0].body.begin(), msg[0].body.begin() + 5), "WMC15");
  EXPECT_LT(msg[0].length, 8192);
}

}  // namespace
}  // namespace quoteserver::test
