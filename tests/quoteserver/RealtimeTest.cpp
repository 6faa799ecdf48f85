#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

// 'g' login: u16 8, u32 session value, 16-byte name, zeros to 86 bytes.
Bytes liveLogin(std::uint32_t session, const std::string& name) {
  Bytes b;
  put16(b, 8);
  put32(b, session);
  putText(b, name, 16);
  b.resize(86, 0);
  return b;
}

// 256 entries of {market, u16 code index}, then count, new count, flag.
Bytes subscription(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& keys, std::uint16_t fresh) {
  Bytes b;
  for (const auto& [m, i] : keys) {
    b.push_back(m);
    put16(b, i);
  }
  b.resize(768, 0);
  put16(b, static_cast<std::uint32_t>(keys.size()));
  put16(b, fresh);
  put16(b, 1);
  return b;
}

struct Pushed {
  std::vector<Bytes> quotes;
  std::vector<int> clockMinutes;
};

Pushed split(const std::vector<WirePacket>& packets) {
  Pushed out;
  for (const WirePacket& p : packets) {
    EXPECT_EQ(p.type, 8);
    EXPECT_EQ(p.length % 120, 0);
    for (std::size_t at = 0; at + 120 <= p.body.size(); at += 120) {
      Bytes r(p.body.begin() + static_cast<std::ptrdiff_t>(at), p.body.begin() + static_cast<std::ptrdiff_t>(at + 120));
      if (le16(r, 0) == 0 && r[108] == 0)
        out.clockMinutes.push_back(le16(r, 2));
      else
        out.quotes.push_back(r);
    }
  }
  return out;
}

class RealtimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = startServer(testOptions(kMorningMs));
    info_ = std::make_unique<WireClient>(server_->infoPort());
    login_ = loginBoth(*server_, *info_);
    ASSERT_EQ(login_.size(), 528u);
    live_ = std::make_unique<WireClient>(server_->realtimePort());
    live_->send(0x67, liveLogin(le32(login_, 518), "demo"));
  }
  // Packets until `n` quote records and `clocks` clock records have come.
  Pushed collect(std::size_t quotes, std::size_t clocks) {
    Pushed all;
    while (all.quotes.size() < quotes || all.clockMinutes.size() < clocks) {
      auto p = live_->read();
      if (!p) break;
      Pushed one = split({*p});
      all.quotes.insert(all.quotes.end(), one.quotes.begin(), one.quotes.end());
      all.clockMinutes.insert(all.clockMinutes.end(), one.clockMinutes.begin(), one.clockMinutes.end());
    }
    return all;
  }
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<WireClient> info_;
  std::unique_ptr<WireClient> live_;
  Bytes login_;
};

TEST_F(RealtimeTest, ClockAtLoginFullQuotesOfNewEntriesThenUpdatesAndAClockEachMinute) {
  // 10:00 market time is 02:00 UTC: minute 120.
  Pushed first = collect(0, 1);
  ASSERT_EQ(first.clockMinutes, (std::vector<int>{120}));

  live_->send(100, subscription({{0, 2}, {3, 0}}, 2));
  Pushed quotes = collect(2, 0);
  ASSERT_EQ(quotes.quotes.size(), 2u);
  const Bytes& q = quotes.quotes[0];
  EXPECT_EQ(le16(q, 0), 0);  // market
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&q[108])), "600000");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&quotes.quotes[1][108])), "SR2309");
  const std::uint32_t high = le32(q, 4), low = le32(q, 8), last = le32(q, 12);
  EXPECT_GE(high, last);
  EXPECT_LE(low, last);
  EXPECT_GT(lef(q, 16), 0.0f);  // volume
  const std::uint32_t bid1 = le32(q, 28), ask1 = le32(q, 68);
  EXPECT_LE(bid1, last);
  EXPECT_GE(ask1, last);
  EXPECT_LT(bid1, ask1);
  for (int level = 1; level < 5; ++level) {
    EXPECT_LT(le32(q, 28 + 8 * level), le32(q, 28 + 8 * (level - 1)));
    EXPECT_GT(le32(q, 68 + 8 * level), le32(q, 68 + 8 * (level - 1)));
  }
  // The live price is the close of the last one-minute bar served now.
  Bytes bars = {1, 0};
  putText(bars, "600000", 8);
  bars.resize(22, 0);
  info_->send(12, bars);
  std::uint32_t close = 0;
  for (const WirePacket& p : info_->readMessage()) close = le32(p.body, p.length - 40 + 4);
  EXPECT_EQ(close, last);

  // A minute later: a clock record for minute 121 and updates of both entries.
  server_->clock().advance(60000);
  Pushed later = collect(2, 1);
  EXPECT_EQ(later.clockMinutes, (std::vector<int>{121}));
  ASSERT_EQ(later.quotes.size(), 2u);
  EXPECT_GT(lef(later.quotes[0], 16), lef(q, 16));  // more volume traded

  // A second list keeping one entry: only the new leading entry gets a full quote at once.
  live_->send(100, subscription({{4, 0}, {0, 2}}, 1));
  Pushed added = collect(1, 0);
  ASSERT_EQ(added.quotes.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&added.quotes[0][108])), "IF2309");
}

TEST_F(RealtimeTest, HeartbeatsAreAcceptedWithoutReply) {
  collect(0, 1);
  live_->send(1, {});
  live_->send(100, subscription({{0, 3}}, 1));
  Pushed p = collect(1, 0);
  EXPECT_EQ(p.quotes.size(), 1u);
}

TEST(RealtimeLoginTest, AWrongSessionValueIsClosed) {
  auto server = startServer(testOptions(kMorningMs));
  WireClient live(server->realtimePort());
  live.send(0x67, liveLogin(12345, "demo"));
  EXPECT_TRUE(live.waitClosed());
}

TEST(RealtimeCompressionTest, PushBodiesCanBeZlibOrLzw) {
  for (PushCompression c : {PushCompression::Zlib, PushCompression::Lzw}) {
    ServerOptions o = testOptions(kMorningMs);
    o.pushCompression = c;
    auto server = startServer(o);
    WireClient info(server->infoPort());
    Bytes login = loginBoth(*server, info);
    ASSERT_EQ(login.size(), 528u);
    WireClient live(server->realtimePort());
    live.send(0x67, liveLogin(le32(login, 518), "demo"));
    auto p = live.read();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->compressed, 1);
    if (c == PushCompression::Zlib) {
      EXPECT_EQ(p->body[0], 0x78);
    } else {
      EXPECT_EQ(std::string(p->body.begin(), p->body.begin() + 5), "WMC15");
    }
  }
}

}  // namespace
}  // namespace quoteserver::test
