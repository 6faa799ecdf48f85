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
