// Replies checked against the reader's field meanings: each record is taken
// apart at the offsets the terminal reads, and cross-checked against another
// reply (the one-minute bars) rather than against the service's own writer.
#include <cmath>

#include "ServerFixture.h"
#include "quoteserver/GbkText.h"

namespace quoteserver::test {
namespace {

double led(const Bytes& b, std::size_t at) {
  const std::uint64_t v = le32(b, at) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

Bytes codeRequest(std::uint8_t first, std::uint8_t market, const std::string& code, std::uint32_t word) {
  Bytes b = {first, market};
  putText(b, code, 8);
  put32(b, word);
  return b;
}

struct MinuteBar {
  std::uint32_t close, open, high, low;
  float volume;
};

class ReplyLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o = testOptions();
    o.maxBody = 2048;  // several packets: only the first carries the file head
    server_ = startServer(o);
    info_ = std::make_unique<WireClient>(server_->infoPort());
    ASSERT_FALSE(loginBoth(*server_, *info_).empty());
  }

  std::vector<MinuteBar> minuteBars(std::uint8_t market, const std::string& code) {
    Bytes b = {1, market};
    putText(b, code, 8);
    b.resize(22, 0);
    info_->send(12, b);
    std::vector<MinuteBar> out;
    for (const WirePacket& p : info_->readMessage())
      for (std::size_t at = 14; at + 40 <= p.body.size(); at += 40)
        out.push_back({le32(p.body, at + 4), le32(p.body, at + 8), le32(p.body, at + 12), le32(p.body, at + 16),
                       lef(p.body, at + 20)});
    return out;
  }

  // The trend reply as a file: the 16-byte head and the records, each `size` bytes.
  struct Trend {
    Bytes head;
    std::vector<Bytes> records;
  };
  Trend trend(std::uint8_t market, const std::string& code, std::uint32_t first, std::size_t size) {
    info_->send(10, codeRequest(1, market, code, first));
    Trend t;
    for (const WirePacket& p : info_->readMessage()) {
      EXPECT_EQ(p.type, 10);
      EXPECT_EQ(le32(p.body, 10), first);
      std::size_t at = 14;
      if (p.index == 0) {
        t.head.assign(p.body.begin() + 14, p.body.begin() + 30);
        at = 30;
      }
      EXPECT_EQ((p.body.size() - at) % size, 0u) << code;
      for (; at + size <= p.body.size(); at += size)
        t.records.emplace_back(p.body.begin() + static_cast<std::ptrdiff_t>(at),
                               p.body.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    return t;
  }

  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<WireClient> info_;
};

TEST_F(ReplyLayoutTest, MinuteTrendRecordsCarryTurnoverAndTheMinutesOpenHighLow) {
  // A stock, a futures contract and the Hong Kong index class, which is not an
  // index class to the terminal: all three read as 40-byte records.
  struct Case {
    std::uint8_t market;
    std::string code;
    std::size_t minutes;  // traded by 15:30
  };
  for (const Case& c : {Case{0, "600000", 240}, Case{2, "CU2309", 465}, Case{5, "HSI", 300}}) {
    const std::string& code = c.code;
    const Trend t = trend(c.market, code, 0, 40);
    ASSERT_EQ(t.records.size(), c.minutes) << code;
    // Today's one-minute bars are the last ones served.
    std::vector<MinuteBar> bars = minuteBars(c.market, code);
    ASSERT_GE(bars.size(), c.minutes);
    bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(c.minutes));
    double turnover = 0;
    float volume = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const Bytes& r = t.records[i];
      EXPECT_EQ(le32(r, 0), bars[i].close) << code << " minute " << i;
      volume += bars[i].volume;
      EXPECT_FLOAT_EQ(lef(r, 4), volume) << code;
      // +12: 64-bit running sum of price x volume; the minute's traded value lies
      // between its volume at the low and at the high.
      const double added = led(r, 12) - turnover;
      EXPECT_GE(added, double(bars[i].low) * bars[i].volume * (1 - 1e-9)) << code << " minute " << i;
      EXPECT_LE(added, double(bars[i].high) * bars[i].volume * (1 + 1e-9)) << code << " minute " << i;
      turnover = led(r, 12);
      EXPECT_EQ(le32(r, 20), bars[i].open) << code;
      EXPECT_EQ(le32(r, 24), bars[i].high) << code;
      EXPECT_EQ(le32(r, 28), bars[i].low) << code;
      EXPECT_EQ(le32(r, 32), 0u);
      EXPECT_EQ(le32(r, 36), 0u);
    }
    // The head: outer and inner volume totals (floats) that make up the day's
    // volume, then the open the chart falls back on.
    EXPECT_NEAR(lef(t.head, 0) + lef(t.head, 4), volume, volume * 1e-5) << code;
    EXPECT_GT(lef(t.head, 0), 0.0f);
    EXPECT_GT(lef(t.head, 4), 0.0f);
    EXPECT_EQ(le32(t.head, 8), bars.front().open) << code;
    EXPECT_EQ(le32(t.head, 12), 0u);
  }
}

TEST_F(ReplyLayoutTest, IndexClassesOfTheStockExchangesSend32ByteMinutes) {
  std::vector<MinuteBar> bars = minuteBars(0, "000001");
  const Trend t = trend(0, "000001", 0, 32);
  ASSERT_EQ(t.records.size(), 240u);
  bars.erase(bars.begin(), bars.end() - 240);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bytes& r = t.records[i];
    // Wire 0, 4, 8 as in the file; 12, 16, 20 the minute's open, high, low; two
    // u16 breadth counts at 24 and 26; the signed leading change at 28.
    EXPECT_EQ(le32(r, 0), bars[i].close);
    EXPECT_EQ(le32(r, 12), bars[i].open);
    EXPECT_EQ(le32(r, 16), bars[i].high);
    EXPECT_EQ(le32(r, 20), bars[i].low);
    EXPECT_LE(le16(r, 24) + le16(r, 26), 1000);
    const auto lead = static_cast<std::int32_t>(le32(r, 28));
    EXPECT_EQ(lead > 0, bars[i].close > server_->market().find(0, "000001")->prevClose) << i;
  }
}

TEST_F(ReplyLayoutTest, AnIncrementalTrendStartsAtTheClientsLastStoredMinute) {
  const Trend all = trend(2, "RB2310", 0, 40);
  ASSERT_GT(all.records.size(), 100u);
  // The client holds 100 minutes and writes the first one it gets over its 100th.
  const Trend more = trend(2, "RB2310", 100, 40);
  ASSERT_EQ(more.records.size(), all.records.size() - 99);
  EXPECT_EQ(more.records.front(), all.records[99]);
  EXPECT_EQ(more.records.back(), all.records.back());
  EXPECT_EQ(more.head, all.head);
  // Holding every minute: the last one comes again.
  const Trend last = trend(2, "RB2310", static_cast<std::uint32_t>(all.records.size()), 40);
  ASSERT_EQ(last.records.size(), 1u);
  EXPECT_EQ(last.records[0], all.records.back());
}

TEST_F(ReplyLayoutTest, TrendDayRecordsFollowTheIndexClassOfTheReader) {
  const std::uint32_t friday = (2026u << 20) | (12u << 16) | (11u << 11);
  struct Case {
    std::uint8_t market;
    const char* code;
    std::size_t lead, size;
  };
  for (const Case c : {Case{0, "000300", 4, 20}, Case{5, "HSI", 0, 12}, Case{1, "000002", 0, 12}}) {
    info_->send(31, codeRequest(1, c.market, c.code, friday));
    std::size_t records = 0;
    // Each record holds its own minute's volume (and on stock markets its
    // amount): together they make the day's totals.
    double volume = 0, amount = 0;
    float lastAmount = 0;
    for (const WirePacket& p : info_->readMessage()) {
      ASSERT_EQ(p.type, 31) << c.code;
      EXPECT_EQ(le32(p.body, 10), friday);
      const std::size_t at0 = 14 + (p.index == 0 ? c.lead : 0);
      ASSERT_EQ((p.body.size() - at0) % c.size, 0u) << c.code;
      for (std::size_t at = at0; at < p.body.size(); at += c.size, ++records) {
        EXPECT_GT(le32(p.body, at), 0u);
        EXPECT_GE(lef(p.body, at + 4), 0.0f) << c.code;
        volume += lef(p.body, at + 4);
        amount += lef(p.body, at + 8);
        lastAmount = lef(p.body, at + 8);
        if (c.size == 20) {
          EXPECT_LE(le16(p.body, at + 12) + le16(p.body, at + 14), 1000) << c.code;
        }
      }
    }
    EXPECT_EQ(records, c.market == 5 ? 330u : 240u) << c.code;
    const Instrument* inst = server_->market().find(c.market, c.code);
    ASSERT_NE(inst, nullptr);
    const auto [first, end] = server_->market().dayTicks(*inst, friday, inst->ticks.size());
    ASSERT_LT(first, end);
    const Tick& close = inst->ticks[end - 1];
    EXPECT_NEAR(volume, close.volume, close.volume * 1e-4) << c.code;
    const std::uint8_t type = server_->market().markets()[c.market].type;
    if (type == 1 || type == 6)
      EXPECT_NEAR(amount, close.amount, close.amount * 1e-4) << c.code;
    else
      EXPECT_EQ(lastAmount, close.amount) << c.code << ": open interest stays a level";
  }
}

TEST_F(ReplyLayoutTest, WeightRecordsAreUnsignedFieldsInTheirUnits) {
  Bytes w = {0, 0, 0, 0, 0};
  putText(w, "600036", 8);
  info_->send(18, w);
  auto p = info_->read();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->type, 18);
  ASSERT_EQ(p->length, 13 + 2 * 36);
  const Instrument* inst = server_->market().find(0, "600036");
  // Date, bonus, rights, rights price, cash, converted, total and tradable shares, 4 unused.
  const Bytes& b = p->body;
  EXPECT_EQ(le32(b, 13), inst->weightDates[0]);
  EXPECT_EQ(le32(b, 17), 20000u);  // 2 bonus shares per 10
  EXPECT_EQ(le32(b, 21), 0u);
  EXPECT_EQ(le32(b, 25), 0u);
  EXPECT_EQ(le32(b, 29), 0u);
  EXPECT_EQ(le32(b, 33), 10000u);  // 1 share per 10 from reserves
  EXPECT_GT(le32(b, 37), le32(b, 41));
  EXPECT_EQ(le32(b, 13 + 36), inst->weightDates[1]);
  EXPECT_EQ(le32(b, 13 + 36 + 16), 150u);    // 1.50 cash per 10 shares at divisor 100
  EXPECT_LT(le32(b, 13), le32(b, 13 + 36));  // ascending dates
}

// Type 21: byte market, u32, code, then text from 13 in every packet; the
// packets' texts joined are the whole F10 text.
TEST_F(ReplyLayoutTest, F10TextRunsOnAcrossPackets) {
  Bytes req = {1, 0, 0, 0, 0};
  putText(req, "000858", 8);
  info_->send(21, req);
  auto packets = info_->readMessage();
  ASSERT_GT(packets.size(), 0u);
  std::string gbk;
  for (const WirePacket& p : packets) {
    ASSERT_EQ(p.type, 21);
    EXPECT_EQ(p.body[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p.body[5])), "000858");
    gbk.append(p.body.begin() + 13, p.body.end());
  }
  const std::string text = fromGbk(gbk);
  EXPECT_EQ(text.rfind("【五粮液】000858\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("〖分红融资〗"), std::string::npos);
  // A large text needs several packets at this body limit.
  ServerOptions o = testOptions();
  o.maxBody = 300;
  auto small = startServer(o);
  WireClient info(small->infoPort());
  ASSERT_FALSE(loginBoth(*small, info).empty());
  info.send(21, req);
  std::string joined;
  auto parts = info.readMessage();
  EXPECT_GT(parts.size(), 1u);
  for (const WirePacket& p : parts) joined.append(p.body.begin() + 13, p.body.end());
  EXPECT_EQ(joined, gbk);
}

// Type 33: byte market, code, then 108-byte advice records from 9, keys (the
// first word) ascending as the client's merge requires.
TEST_F(ReplyLayoutTest, AdviceRecordsInAscendingKeyOrder) {
  Bytes req = {2};
  putText(req, "CU2309", 8);
  info_->send(33, req);
  auto p = info_->read();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->type, 33);
  EXPECT_EQ(p->body[0], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p->body[1])), "CU2309");
  ASSERT_EQ((p->length - 9) % 108, 0);
  const std::size_t n = (p->length - 9u) / 108;
  ASSERT_EQ(n, 3u);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 9 + i * 108;
    if (i > 0) {
      EXPECT_GT(le32(p->body, at), le32(p->body, at - 108));
    }
    const std::string text = fromGbk(reinterpret_cast<const char*>(&p->body[at + 4]));
    EXPECT_EQ(text.rfind("沪铜2309：", 0), 0u) << text;
  }
  EXPECT_EQ(le32(p->body, 9 + 2 * 108) & ~0x7FFu, server_->market().today(2));
  // An unknown code: the server's text reply.
  Bytes none = {2};
  putText(none, "XX9999", 8);
  info_->send(33, none);
  auto refused = info_->read();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->type, 2);
}

}  // namespace
}  // namespace quoteserver::test
