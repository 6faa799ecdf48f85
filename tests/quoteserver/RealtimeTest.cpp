#include <algorithm>
#include <mutex>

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

// The seven record kinds, told apart as a reader does: the u16 at +0 below the
// market count (8) is a market; its low byte at 8 or above names a special kind.
struct Pushed {
  std::vector<Bytes> quotes, patches, partials, advices, flashes;
  std::vector<int> clockMinutes;
  int notices = 0;

  void add(const Bytes& r) {
    const std::uint16_t head = le16(r, 0);
    if (head < 8) {
      if (head == 0 && r[108] == 0 && le16(r, 2) < 10000)
        clockMinutes.push_back(le16(r, 2));
      else if (le16(r, 2) >= 10000)
        advices.push_back(r);
      else
        quotes.push_back(r);
      return;
    }
    switch (head & 0xFF) {
      case 9:
        flashes.push_back(r);
        break;
      case 10:
        ++notices;
        break;
      case 11:
        patches.push_back(r);
        break;
      case 13:
        partials.push_back(r);
        break;
      default:
        ADD_FAILURE() << "unknown record kind " << head;
    }
  }
};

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
  Pushed collect(std::size_t quotes, std::size_t clocks, std::size_t partials = 0) {
    Pushed all;
    while (all.quotes.size() < quotes || all.clockMinutes.size() < clocks || all.partials.size() < partials) {
      auto p = live_->read();
      if (!p) break;
      EXPECT_EQ(p->type, 8);
      for (std::size_t at = 0; at + 120 <= p->body.size(); at += 120)
        all.add(Bytes(p->body.begin() + static_cast<std::ptrdiff_t>(at),
                      p->body.begin() + static_cast<std::ptrdiff_t>(at + 120)));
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
  // With it, the newest headline as a flash (type, id, title) and the message notice.
  ASSERT_EQ(first.flashes.size(), 1u);
  EXPECT_EQ(first.flashes[0][1], server_->news().news().back().type);
  EXPECT_EQ(le32(first.flashes[0], 2), 40u);
  EXPECT_NE(first.flashes[0][10], 0);
  EXPECT_EQ(first.notices, 1);

  live_->send(100, subscription({{0, 2}, {3, 0}, {1, 2}}, 3));
  Pushed quotes = collect(3, 0);
  ASSERT_EQ(quotes.quotes.size(), 3u);
  // Each new entry's static block first: market, previous close and settlement, limits, code at +36.
  ASSERT_EQ(quotes.patches.size(), 3u);
  const Bytes& patch = quotes.patches[0];
  const Instrument* spdb = server_->market().find(0, "600000");
  EXPECT_EQ(le16(patch, 2), 0);
  EXPECT_EQ(le32(patch, 4), spdb->prevClose);
  EXPECT_EQ(le32(patch, 8), spdb->prevSettle);
  EXPECT_EQ(le32(patch, 28), spdb->limitUp);
  EXPECT_EQ(le32(patch, 32), spdb->limitDown);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&patch[36])), "600000");
  EXPECT_GE(le32(quotes.quotes[0], 4), le32(patch, 16));  // the high is not below the open
  // The Shenzhen stock also gets the day's advice: market 1, 10000 + code index 2, the key first.
  ASSERT_EQ(quotes.advices.size(), 1u);
  EXPECT_EQ(quotes.advices[0][0], 1);
  EXPECT_EQ(le16(quotes.advices[0], 2), 10002);
  EXPECT_EQ(le32(quotes.advices[0], 6), server_->market().today());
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
  Pushed later = collect(3, 1);
  EXPECT_EQ(later.clockMinutes, (std::vector<int>{121}));
  ASSERT_EQ(later.quotes.size(), 3u);
  EXPECT_GT(lef(later.quotes[0], 16), lef(q, 16));  // more volume traded

  // A second list keeping one entry: only the new leading entry gets a full quote at once.
  live_->send(100, subscription({{4, 0}, {0, 2}}, 1));
  Pushed added = collect(1, 0);
  ASSERT_EQ(added.quotes.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&added.quotes[0][108])), "IF2309");
}

TEST(RealtimePartialTest, UpdatesCanGoOutAsPartialRecords) {
  ServerOptions o = testOptions(kMorningMs);
  o.partialUpdates = true;
  auto server = startServer(o);
  WireClient info(server->infoPort());
  Bytes login = loginBoth(*server, info);
  ASSERT_EQ(login.size(), 528u);
  WireClient live(server->realtimePort());
  live.send(0x67, liveLogin(le32(login, 518), "demo"));
  live.send(100, subscription({{2, 0}}, 1));
  auto readUntil = [&](auto done) {
    Pushed all;
    while (!done(all)) {
      auto p = live.read();
      if (!p) break;
      for (std::size_t at = 0; at + 120 <= p->body.size(); at += 120)
        all.add(Bytes(p->body.begin() + static_cast<std::ptrdiff_t>(at),
                      p->body.begin() + static_cast<std::ptrdiff_t>(at + 120)));
    }
    return all;
  };
  Pushed full = readUntil([](const Pushed& p) { return !p.quotes.empty(); });
  server->clock().advance(60000);
  Pushed later = readUntil([](const Pushed& p) { return !p.partials.empty(); });
  ASSERT_EQ(later.partials.size(), 1u);
  const Bytes& r = later.partials[0];
  EXPECT_EQ(le16(r, 2), 2);  // market
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[56])), "CU2309");
  EXPECT_GE(le32(r, 6), le32(r, 14));              // high >= last
  EXPECT_LE(le32(r, 10), le32(r, 14));             // low <= last
  EXPECT_GT(lef(r, 18), lef(full.quotes[0], 16));  // more volume than the full quote had
  EXPECT_TRUE(later.quotes.empty());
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

// The terminal logs in everywhere with the prefixed name; the real-time port
// checks that same name against the session, and the bare name is a stranger.
// The live login is the session value of the address login: the client sends
// its user's own name beside it (without the operator's prefix, or the user's
// name where the address login used a service account), and gets its quotes.
TEST(RealtimeLoginTest, TheLiveLoginIsItsSessionValueWhateverNameItCarries) {
  ServerOptions o = testOptions(kMorningMs);
  o.accountPrefix = "kx";
  auto server = startServer(o);
  WireClient info(server->infoPort());
  Bytes login = loginBoth(*server, info, "kxdemo", "demo");
  ASSERT_EQ(login.size(), 528u);
  const std::uint32_t session = le32(login, 518);
  for (const char* name : {"demo", "kxdemo"}) {
    WireClient live(server->realtimePort());
    live.send(0x67, liveLogin(session, name));
    live.send(100, subscription({{2, 0}}, 1));
    bool quoted = false;
    while (!quoted) {
      auto p = live.read();
      if (!p) break;
      for (std::size_t at = 0; at + 120 <= p->body.size(); at += 120)
        quoted |= std::string(reinterpret_cast<const char*>(&p->body[at + 108])) == "CU2309";
    }
    EXPECT_TRUE(quoted) << name;
  }
  // A session value the address server never handed out is refused.
  WireClient stranger(server->realtimePort());
  stranger.send(0x67, liveLogin(session + 1, "demo"));
  EXPECT_TRUE(stranger.waitClosed());
  // The bare name still logs in too, under a session of its own.
  WireClient address(server->addressPort());
  address.send(3, loginRequest64("demo", "demo"));
  auto reply = address.read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, 3);
}

// With chart requests logged, each real-time subscription is logged too: the
// codes of its list in order, unknown keys left out, so a test sees what the
// terminal watches after every (re)login.
TEST(RealtimeLoginTest, ASubscriptionIsLoggedWithItsCodesWhenRequestsAreLogged) {
  for (const bool logged : {true, false}) {
    ServerOptions o = testOptions(kMorningMs);
    o.logRequests = logged;
    auto lines = std::make_shared<std::vector<std::string>>();
    auto guard = std::make_shared<std::mutex>();
    o.log = [lines, guard](const std::string& line) {
      std::lock_guard<std::mutex> hold(*guard);
      lines->push_back(line);
    };
    auto server = startServer(o);
    WireClient info(server->infoPort());
    Bytes login = loginBoth(*server, info);
    ASSERT_EQ(login.size(), 528u);
    WireClient live(server->realtimePort());
    live.send(0x67, liveLogin(le32(login, 518), "demo"));
    live.send(100, subscription({{0, 2}, {3, 60000}, {2, 0}}, 3));
    bool quoted = false;
    while (!quoted) {
      auto p = live.read();
      if (!p) break;
      for (std::size_t at = 0; at + 120 <= p->body.size(); at += 120)
        quoted |= std::string(reinterpret_cast<const char*>(&p->body[at + 108])) == "CU2309";
    }
    ASSERT_TRUE(quoted);
    std::lock_guard<std::mutex> hold(*guard);
    const int subscriptions = static_cast<int>(std::count(lines->begin(), lines->end(), "subscription: 600000 CU2309"));
    EXPECT_EQ(subscriptions, logged ? 1 : 0) << "requests logged: " << logged;
  }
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
