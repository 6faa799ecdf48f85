/*
 * Starts servers with a fault script and checks what a client then receives, packet by packet. The
 * at=N of a script counts the packets the server sends on a connection: at the information port
 * the login reply is packet 1 and the version reply packet 2, which is why most scripts there say
 * at=2. The real-time tests first log in with loginBoth, then present the session value found at
 * offset 518 of that reply. The parser is tested by itself, and the last test needs no script.
 */
#include "ServerFixture.h"

#include <chrono>
#include <thread>

namespace quoteserver::test {
namespace {

// A script that does not parse marks the test as failed, but the server still starts, without
// faults, because a function that returns a value cannot use the ASSERT macros.
std::unique_ptr<QuoteServer> withFaults(const std::string& script, std::int64_t startMs = kAfterCloseMs) {
  ServerOptions o = testOptions(startMs);
  std::string error;
  auto parsed = FaultScript::parse(script, &error);
  EXPECT_TRUE(parsed) << error;
  if (parsed) o.faults = *parsed;
  return startServer(o);
}

// Logs in at the information port (single-server mode: one packet back) and asks for the version.
std::optional<WirePacket> secondPacket(QuoteServer& server, WireClient& info) {
  info.send(3, loginRequest64("demo", "demo"));
  auto first = info.read();
  EXPECT_TRUE(first);
  info.send(202, Bytes(4, 0));
  // An empty result is a proper answer here: the stall test expects it, and the other callers
  // assert on the packet.
  return info.read(500);
}

TEST(FaultScriptTest, ParsesLinesAndRefusesMistakes) {
  auto s = FaultScript::parse("# comment\nclose-after 3 port=info conn=2\nbad-magic at=4\n\nkick port=realtime\n");
  ASSERT_TRUE(s);
  // Leaving out port or conn matches all of them. Information connection 2 gets close-after and
  // bad-magic, connection 1 gets bad-magic alone, and real-time connection 1 gets bad-magic and
  // kick.
  EXPECT_EQ(s->forConnection(Port::Info, 2).size(), 2u);
  EXPECT_EQ(s->forConnection(Port::Info, 1).size(), 1u);
  EXPECT_EQ(s->forConnection(Port::Realtime, 1).size(), 2u);
  std::string error;
  // In order: an unknown fault, a missing number, an unknown port, a packet number below 1 and an
  // unknown key. Each must be reported with its line number at the very start of the message.
  for (const char* bad : {"explode", "close-after", "stall port=moon", "bad-magic at=0", "stall colour=red"}) {
    EXPECT_FALSE(FaultScript::parse(bad, &error)) << bad;
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
  }
}

TEST(FaultTest, RefuseLogin) {
  auto server = withFaults("refuse-login port=address");
  WireClient address(server->addressPort());
  address.send(3, loginRequest64("demo", "demo"));
  auto p = address.read();
  ASSERT_TRUE(p);
  // A granted login is answered with type 3, as the split test below shows; type 2 marks the
  // refusal.
  EXPECT_EQ(p->type, 2);
  EXPECT_EQ(p->body[2], 23);
}

TEST(FaultTest, CloseAfterNPackets) {
  auto server = withFaults("close-after 2 port=info");
  WireClient info(server->infoPort());
  // The second packet must still arrive whole; the close comes after it, not in its place.
  auto p = secondPacket(*server, info);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 202);
  EXPECT_TRUE(info.waitClosed());
}

TEST(FaultTest, CorruptHeadersAndBodies) {
  struct Case {
    const char* script;
    std::uint8_t magic, compressed;
    bool indexAtCount;
    std::uint16_t length;
  };
  // An undamaged version reply has magic 0x40, no compression, an index below its count and 4
  // bytes of body. The first three rows change one of these; bad-body sets the compressed flag and
  // swaps in an 8-byte body.
  const Case cases[] = {
      {"bad-magic at=2 port=info", 0x41, 0, false, 4},
      {"bad-index at=2 port=info", 0x40, 0, true, 4},
      {"length-8193 at=2 port=info", 0x40, 0, false, 8193},
      {"bad-body at=2 port=info", 0x40, 1, false, 8},
  };
  for (const Case& c : cases) {
    auto server = withFaults(c.script);
    WireClient info(server->infoPort());
    auto p = secondPacket(*server, info);
    ASSERT_TRUE(p) << c.script;
    EXPECT_EQ(p->magic, c.magic) << c.script;
    EXPECT_EQ(p->type, 202) << c.script;
    EXPECT_EQ(p->index == p->count, c.indexAtCount) << c.script;
    EXPECT_EQ(p->length, c.length) << c.script;
    EXPECT_EQ(p->compressed, c.compressed) << c.script;
    if (c.compressed) {
      EXPECT_EQ(p->body, (Bytes{'W', 'M', 'C', '1', '6', 0xFF, 0xFF, 0xFF})) << c.script;
    }
  }
}

TEST(FaultTest, SplitPacketsArriveWhole) {
  for (const char* script : {"split-bytes port=address", "split-random port=address"}) {
    auto server = withFaults(script);
    WireClient address(server->addressPort());
    address.send(3, loginRequest64("demo", "demo"));
    auto p = address.read();
    ASSERT_TRUE(p) << script;
    EXPECT_EQ(p->type, 3);
    EXPECT_EQ(p->body.size(), 528u);
    // The server counts a write after its send returns, so the client can hold the
    // whole packet a moment before the last count lands.
    const bool everyByte = std::string(script) == "split-bytes port=address";
    // The deadline keeps a wrong count from hanging the test: the loop gives up after five seconds
    // and the comparison below reports the number reached.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (everyByte && server->writes(Port::Address) < 538 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long writes = server->writes(Port::Address);
    if (everyByte) {
      // 10 bytes of header and 528 of body, one write each.
      EXPECT_EQ(writes, 538);
    } else {
      // The division gives 31. Pieces of at most 17 bytes need 32 writes for 538 bytes, and the
      // last one may not be counted yet, since this case does not wait.
      EXPECT_GE(writes, 538 / 17);
    }
  }
}

TEST(FaultTest, StallSendsNothingMore) {
  auto server = withFaults("stall at=2 port=info");
  WireClient info(server->infoPort());
  EXPECT_FALSE(secondPacket(*server, info));
  // Another request stays unanswered too, so the stall outlasts the packet it began with.
  info.send(202, Bytes(4, 0));
  EXPECT_FALSE(info.read(300));
}

TEST(FaultTest, KickSendsTheSessionRecordAndCloses) {
  auto server = withFaults("kick at=2 port=realtime", kMorningMs);
  WireClient info(server->infoPort());
  Bytes login = loginBoth(*server, info);
  ASSERT_EQ(login.size(), 528u);
  WireClient live(server->realtimePort());
  Bytes g;
  put16(g, 8);
  put32(g, le32(login, 518));
  putText(g, "demo", 16);
  g.resize(86, 0);
  live.send(0x67, g);
  // 768 bytes of three-byte entries (market, then a 16-bit code index), followed by three 16-bit
  // counts; one entry is used.
  Bytes sub(774, 0);
  sub[1] = 2;  // market 0, code index 2
  sub[768] = 1;
  sub[770] = 1;
  sub[772] = 1;
  live.send(100, sub);
  auto clock = live.read();
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->type, 8);
  auto kick = live.read();
  ASSERT_TRUE(kick);
  EXPECT_EQ(kick->type, 52);
  ASSERT_EQ(kick->length, 148);
  // Without a number in the script, the kick names the receiver's own session, and the connection
  // then closes.
  EXPECT_EQ(le32(kick->body, 0), le32(login, 518));
  EXPECT_NE(kick->body[20], 0);  // the message text
  EXPECT_TRUE(live.waitClosed());
}

TEST(FaultTest, SlowNetworkNoticeComesAsAHashHeader) {
  auto server = withFaults("slow-notice at=1 port=realtime", kMorningMs);
  WireClient info(server->infoPort());
  Bytes login = loginBoth(*server, info);
  ASSERT_EQ(login.size(), 528u);
  WireClient live(server->realtimePort());
  Bytes g;
  put16(g, 8);
  put32(g, le32(login, 518));
  putText(g, "demo", 16);
  g.resize(86, 0);
  live.send(0x67, g);
  auto notice = live.read();
  ASSERT_TRUE(notice);
  // The type is 8, like an ordinary push, so the magic is what tells the notice apart. It is sent
  // in addition to the greeting, which still follows as the next packet.
  EXPECT_EQ(notice->magic, '#');
  EXPECT_EQ(notice->type, 8);
  EXPECT_EQ(notice->length, 0);
  auto clock = live.read();
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->magic, '@');
  EXPECT_EQ(clock->type, 8);
}

TEST(FaultTest, AFaultForOneConnectionLeavesTheOthers) {
  auto server = withFaults("refuse-login port=address conn=1");
  // Connections are numbered from 1: the first is refused with type 2, the second is let in with
  // type 3.
  for (int expected : {2, 3}) {
    WireClient address(server->addressPort());
    address.send(3, loginRequest64("demo", "demo"));
    auto p = address.read();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, expected);
  }
}

TEST(FaultTest, ABadRequestHeaderClosesTheConnection) {
  auto server = startServer(testOptions());
  WireClient info(server->infoPort());
  // Count 1 and index 0 are in order here; the magic 0x41 is what the header gets wrong.
  info.sendRaw(Bytes{0x41, 3, 1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(info.waitClosed());
  WireClient other(server->infoPort());
  other.sendRaw(Bytes{0x40, 3, 1, 0, 1, 0, 0, 0, 0, 0});  // index not below the count
  EXPECT_TRUE(other.waitClosed());
}

}  // namespace
}  // namespace quoteserver::test
