#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

// Everything a client would download about a few instruments, as raw bytes.
Bytes transcript(std::uint64_t seed) {
  auto server = startServer(testOptions(kAfterCloseMs, seed));
  WireClient info(server->infoPort());
  Bytes all = loginBoth(*server, info);
  all.erase(all.begin() + 518, all.begin() + 528);  // the session value is the server's own
  auto request = [&](std::uint8_t type, const Bytes& body) {
    info.send(type, body);
    for (const WirePacket& p : info.readMessage()) all.insert(all.end(), p.body.begin(), p.body.end());
  };
  Bytes file;
  putText(file, "mkinfo.cfg", 32);
  file.resize(44, 0);
  request(206, file);
  for (const char* code : {"600000", "CU2309"}) {
    for (std::uint8_t type : {1, 4, 7, 8}) {
      Bytes b = {type, static_cast<std::uint8_t>(code[0] == 'C' ? 2 : 0)};
      putText(b, code, 8);
      b.resize(22, 0);
      request(12, b);
    }
  }
  Bytes ticks = {0, 3};
  putText(ticks, "SR2309", 8);
  put32(ticks, 0);
  request(20, ticks);
  return all;
}

// The real-time pushes after a subscription and two simulated minutes.
Bytes pushes(std::uint64_t seed) {
  auto server = startServer(testOptions(kMorningMs, seed));
  WireClient info(server->infoPort());
  Bytes login = loginBoth(*server, info);
  WireClient live(server->realtimePort());
  Bytes g;
  put16(g, 8);
  put32(g, le32(login, 518));
  putText(g, "demo", 16);
  g.resize(86, 0);
  live.send(0x67, g);
  // The greeting first (clock, flash, notice), so the order of what follows does not hang on timing.
  Bytes all;
  auto greeting = live.read();
  if (greeting) all = greeting->body;
  Bytes sub = {0, 3, 0, 2, 0, 0, 6, 1, 0};
  sub.resize(768, 0);
  put16(sub, 3);
  put16(sub, 3);
  put16(sub, 1);
  live.send(100, sub);
  std::size_t quotes = 0;
  auto take = [&](std::size_t until) {
    while (quotes < until) {
      auto p = live.read();
      if (!p) return;
      for (std::size_t at = 0; at + 120 <= p->body.size(); at += 120) {
        all.insert(all.end(), p->body.begin() + static_cast<std::ptrdiff_t>(at),
                   p->body.begin() + static_cast<std::ptrdiff_t>(at + 120));
        if (le16(p->body, at) < 8 && p->body[at + 108] != 0) ++quotes;
      }
    }
  };
  take(3);
  for (int minute = 1; minute <= 2; ++minute) {
    server->clock().advance(60000);
    take(3 + 3 * static_cast<std::size_t>(minute));
  }
  return all;
}

TEST(DeterminismTest, PushesRepeatForTheSameSeed) {
  const Bytes a = pushes(11);
  ASSERT_GE(a.size(), 9u * 120);
  EXPECT_TRUE(a == pushes(11));
  EXPECT_FALSE(a == pushes(12));
}

TEST(DeterminismTest, SameSeedSameBytesOtherSeedOtherBytes) {
  const Bytes a = transcript(7);
  const Bytes b = transcript(7);
  const Bytes c = transcript(8);
  ASSERT_GT(a.size(), 100000u);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a.size(), c.size());  // the same market shape, other prices
}

}  // namespace
}  // namespace quoteserver::test
