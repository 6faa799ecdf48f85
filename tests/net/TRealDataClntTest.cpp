// The push client on the wire: against a loopback peer for exact bytes and
// framing, and against the test quote service for the whole exchange.
#include "net/TRealDataClnt.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../market/MarketTestEnv.h"
#include "../platform/LoopbackPeer.h"
#include "NetTestSupport.h"
#include "RealTestSupport.h"
#include "ServiceTables.h"
#include "market/LiveQuotes.h"
#include "market/PackedDate.h"
#include "market/TNewsIndex.h"
#include "net/InfoDispatcher.h"
#include "net/InfoLogin.h"
#include "net/LoginState.h"
#include "net/NetMessages.h"
#include "net/TNormalClnt.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkCodec.h"
#include "quoteserver/LzwEncoder.h"
#include "quoteserver/ProxyStandIn.h"
#include "quoteserver/QuoteServer.h"

using namespace realtest;

namespace {

// Builds a ten-byte header, two-byte fields low byte first, followed by the body. The length is
// that of the body as passed, so a compressed body must be packed beforehand and flagged by the
// caller: Packet(8, "abc") gives 40 08 01 00 00 00 03 00 00 00 and then the three letters.
std::string Packet(BYTE type, const std::string& body, BYTE compressed = 0, BYTE magic = '@', WORD count = 1,
                   WORD index = 0) {
  const WORD n = static_cast<WORD>(body.size());
  std::string p = {char(magic),      char(type),     char(count & 0xFF), char(count >> 8), char(index & 0xFF),
                   char(index >> 8), char(n & 0xFF), char(n >> 8),       char(compressed), 0};
  return p + body;
}

std::string Lzw(const std::string& plain) {
  const auto packed =
      quoteserver::LzwEncoder().encode(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
  return std::string(packed.begin(), packed.end());
}

// compressBound gives the worst-case size, and compress then overwrites size with the real one.
// Without the final resize the unused tail would travel in the packet and count in its length
// field.
std::string Deflate(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
  out.resize(size);
  return out;
}

// Low byte first, as in the packet header: 0x0102 becomes 02 01.
std::string U16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }

// Keeps the values of the message requests in the order they were made, so a test can check both
// how many there were and what each asked for. The other two calls do nothing and report no open
// dialog.
class RecordingLinks : public IRealDataLinks {
 public:
  void RequestInstantMessages(std::uint32_t value) override { requests.push_back(value); }
  void MergeAdvice(TMarketData&, const char*, const BYTE*) override {}
  bool ModalOpen() const override { return false; }
  std::vector<std::uint32_t> requests;
};

// The array is zero-filled behind the name: four letters and twelve zeros, which is how the name
// field appears in the login packet.
const char kUser[16] = "demo";

// Replaces the whole file, so a test that needs further keys writes its own version afterwards. It
// has to run before ConnectAndLogin of the client that is meant to use the port.
void WriteServerIni(MarketTestEnv& env, unsigned port) {
  std::ofstream(env.tree.path("bin/server.ini"), std::ios::binary)
      << "[Server]\r\ndsAddr=127.0.0.1\r\nPort2=" << port << "\r\nNetTimeout=2000\r\n";
}

// ---------------------------------------------------------------- loopback peer

class PushPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env_.Build({fixtures::MarketDesc{0, 2, "F", "f", "ff", 8, 20, {fixtures::ClassDesc{}}}},
                           {{{0, 0, "AU01", "AU", 1, 1, 0, 0}}}));
    // The login, the method memory and the event list are shared by the whole process, so each
    // test starts by resetting them. The login instance has four different bytes, which makes its
    // byte order visible in the login packet.
    CurrentLogin() = LoginState{};
    CurrentLogin().loginInstance = 0xA1B2C3D4;
    PushMethodMemory() = PushMethod::kUnknown;
    RealEvents().Reset();
    SetRealDataLinks(&links_);
    WriteServerIni(env_, peer_.Port());
    client_ = std::make_unique<TRealDataClnt>(window_.Handle());
    ASSERT_TRUE(client_->ConnectAndLogin(kUser));
    ASSERT_TRUE(peer_.Accept());
    // The login is read here so that later reads in a test start at the packet after it: 96 bytes
    // are the 10 of the header and a body of 86.
    login_ = peer_.Receive(96);
  }
  // The registered pointer refers to a member of this fixture, so it must be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { SetRealDataLinks(nullptr); }

  // The peer's bytes, then the loop until the client has taken them.
  void Deliver(const std::string& bytes, int events) {
    ASSERT_TRUE(peer_.Send(bytes));
    // The target index is taken before the loop runs. With events at 0 the index condition holds
    // from the start and only the buffer has to empty; a partial packet keeps it filled, so the
    // wait then runs to its shorter limit. Running out is not a failure here: the caller's own
    // checks decide.
    const int until = RealEvents().NextIndex() + events;
    PumpUntil(
        env_.driver, [&] { return RealEvents().NextIndex() >= until && client_->Codec().buffered() == 0; },
        events ? 5000 : 300);
  }
  // A full quote for AU01 whose prices are all the same number, so the price a test reads back
  // tells which packet was applied last.
  std::string Quote(std::uint32_t last) {
    Full f;
    f.high = f.low = f.last = last;
    f.volume = 1;
    return FullQuote(0, "AU01", f);
  }
  // The comma operator runs the pending messages first and only then reads row 0, the one
  // instrument built in SetUp.
  std::uint32_t Last() { return env_.driver.ProcessPending(), +TDataIO::Market(0)->Quotes()[0].last; }
  // Notices are posted, so the loop must run before they are counted. Only those with code 0
  // count; the notice that carries a kick text has its own code.
  int Disconnects() {
    env_.driver.ProcessPending();
    return static_cast<int>(window_.Of(UM_SERVER_DISCONNECTED, 0).size());
  }

  MarketTestEnv env_;
  MainWindow window_;
  RecordingLinks links_;
  LoopbackPeer peer_;
  std::unique_ptr<TRealDataClnt> client_;
  std::string login_;
};

TEST_F(PushPeerTest, LoginSubscriptionsAndHeartbeatBytes) {
  // The length 0x0056 is 86: two bytes 08 00, the login instance low byte first (A1B2C3D4 becomes
  // d4 c3 b2 a1), the 16-byte name and 64 zeros.
  EXPECT_EQ(login_, Hex("40 67 0100 0000 5600 00 00 | 0800 d4c3b2a1") + std::string("demo", 4) + Zeros(12) + Zeros(64));

  auto list = std::make_unique<EArray<STKMS>>(8);
  list->Add(STKMS{0, 0});
  list->Add(STKMS{3, 0x0102});
  ASSERT_EQ(client_->SubscribeQuotes(list, 2, 1), 0);
  EXPECT_EQ(list, nullptr);  // the client owns it now
  // The length 0x0306 is 774: 256 slots of three bytes (market, then index low byte first) make
  // 768, and three two-byte values follow: the entry count, the number of new entries and the last
  // argument. Two entries fill 6 bytes, which leaves 762 zeros; three fill 9 and leave 759.
  const std::string head = Hex("40 64 0100 0000 0603 00 00");
  EXPECT_EQ(peer_.Receive(784), head + Hex("00 0000 03 0201") + Zeros(762) + U16(2) + U16(2) + U16(1));

  // New entries lead the list; the count says how many.
  auto next = std::make_unique<EArray<STKMS>>(8);
  next->Add(STKMS{1, 7});
  next->Add(STKMS{0, 0});
  next->Add(STKMS{3, 0x0102});
  ASSERT_EQ(client_->SubscribeQuotes(next, 1, 1), 0);
  EXPECT_EQ(peer_.Receive(784), head + Hex("01 0700 00 0000 03 0201") + Zeros(759) + U16(3) + U16(1) + U16(1));
  // The second list replaced the first instead of being added to it, which would have given five
  // entries.
  EXPECT_EQ(client_->Subscription()->GetCount(), 3);

  auto tooLong = std::make_unique<EArray<STKMS>>(300);
  // One entry more than the 256 slots of the packet. A refused list stays with the caller, whereas
  // an accepted one is moved out of the caller's pointer.
  for (int i = 0; i < 257; ++i) tooLong->Add(STKMS{0, 0});
  EXPECT_EQ(client_->SubscribeQuotes(tooLong, 0, 1), -1);
  EXPECT_NE(tooLong, nullptr);

  // The heartbeat is due after 10 s without traffic.
  env_.driver.RunFor(9'999);
  EXPECT_FALSE(client_->HeartbeatDue(GetTickCount()));
  env_.driver.RunFor(1);
  EXPECT_TRUE(client_->HeartbeatDue(GetTickCount()));
  // Sending counts as traffic: the ten idle seconds start again, so the heartbeat is no longer due
  // straight afterwards.
  ASSERT_TRUE(client_->SendHeartbeat());
  EXPECT_EQ(peer_.Receive(10), Hex("40 01 0100 0000 0000 00 00"));
  EXPECT_FALSE(client_->HeartbeatDue(GetTickCount()));
}

// The line dropped before 23:00 UTC and came back after midnight: the first
// clock of the new connection must not keep the old date (no clock record
// above 23:00 came to roll it).
TEST_F(PushPeerTest, FirstClockAfterReconnectingAcrossMidnightRollsTheDate) {
  Settings().currentTime = mkt::MakePacked(2026, 12, 14, 22, 30);  // the last clock of the old connection
  ServerClock().lastTick = GetTickCount() - 100 * 60'000;          // 100 minutes ago
  // The old time plus the time gone by is 22:30 + 1:40 = 00:10 on the next day, which agrees with
  // the 10 minutes after midnight in the record, so the date moves to the 15th. The second record,
  // a minute later, must not move it again.
  Deliver(Packet(8, ServerClockRecord(10)), 0);
  EXPECT_EQ(Settings().currentTime, mkt::MakePacked(2026, 12, 15, 0, 10));
  Deliver(Packet(8, ServerClockRecord(11)), 0);
  EXPECT_EQ(Settings().currentTime, mkt::MakePacked(2026, 12, 15, 0, 11));
}

TEST_F(PushPeerTest, PacketsAreReassembledAcrossReads) {
  const std::string one = Packet(8, Quote(101));
  Deliver(one.substr(0, 6), 0);  // half a header
  EXPECT_EQ(Last(), 0u);
  // Four of these 50 bytes complete the header and 46 belong to the body of 120. The header is
  // therefore taken off and remembered while the body waits for its remaining 74 bytes.
  Deliver(one.substr(6, 50), 0);  // the header and part of the body
  EXPECT_TRUE(client_->Codec().headPending());
  Deliver(one.substr(56), 1);
  EXPECT_EQ(Last(), 101u);
  // Three packets in one read.
  Deliver(Packet(8, Quote(102)) + Packet(8, Quote(103)) + Packet(8, Quote(104)), 3);
  EXPECT_EQ(Last(), 104u);
  // The largest body fills the receive buffer exactly: 68 records and 32 spare bytes.
  std::string big;
  // Each record takes 120 bytes, so 68 of them make 8160 and the padding brings the body to 8192.
  // The zeros are too short for another record, and the last price is 200 + 67 = 267.
  for (int i = 0; i < 68; ++i) big += Quote(200 + i);
  big += std::string(8192 - big.size(), '\0');
  Deliver(Packet(8, big), 68);
  EXPECT_EQ(Last(), 267u);
  EXPECT_TRUE(client_->IsOpen());
  EXPECT_EQ(Disconnects(), 0);
}

TEST_F(PushPeerTest, BadHeadersCloseAndTellTheMainWindow) {
  // The length bytes 01 20 read as 0x2001, one more than the largest body. No body is sent: the
  // header alone must end the connection.
  Deliver(std::string("\x40\x08\x01\x00\x00\x00\x01\x20\x00\x00", 10), 0);  // 8193 bytes
  EXPECT_FALSE(client_->IsOpen());
  EXPECT_EQ(Disconnects(), 1);
  // The push client's notice carries 1 in lParam where the info client's carries 0, so the two
  // lines can be told apart.
  EXPECT_EQ(window_.Of(UM_SERVER_DISCONNECTED, 0)[0].lParam, 1);
}

TEST_F(PushPeerTest, CompressedBodiesRememberTheMethodThatWorked) {
  Deliver(Packet(8, Deflate(Quote(301)), 1), 1);
  EXPECT_EQ(Last(), 301u);
  EXPECT_EQ(PushMethodMemory(), PushMethod::kZlib);
  // The header flag is 1 for both methods and does not say which was used. With zlib remembered,
  // an LZW body must still be decoded, and the memory then follows the method that succeeded.
  Deliver(Packet(8, Lzw(Quote(302)), 1), 1);
  EXPECT_EQ(Last(), 302u);
  EXPECT_EQ(PushMethodMemory(), PushMethod::kLzw);
  Deliver(Packet(8, Quote(303)), 1);  // plain bodies leave the memory alone
  EXPECT_EQ(PushMethodMemory(), PushMethod::kLzw);
  Deliver(Packet(8, Deflate(Quote(304)), 1), 1);
  EXPECT_EQ(PushMethodMemory(), PushMethod::kZlib);
  // Neither decoder takes it: the connection goes, the memory stays.
  Deliver(Packet(8, "not compressed at all", 1), 0);
  EXPECT_FALSE(client_->IsOpen());
  EXPECT_EQ(PushMethodMemory(), PushMethod::kZlib);
  EXPECT_EQ(Disconnects(), 1);
}

TEST_F(PushPeerTest, SlowNetworkNoticeAsksForMessagesOnceIn45Minutes) {
  env_.driver.RunFor(1000);
  // The magic '#' in place of '@' marks congestion, but the packet is otherwise ordinary: its
  // quote is still applied and raises its event. The next '@' packet clears the mark.
  Deliver(Packet(8, Quote(1), 0, '#'), 1);
  EXPECT_TRUE(client_->Congested());
  EXPECT_EQ(links_.requests, (std::vector<std::uint32_t>{3}));
  Deliver(Packet(8, Quote(2)), 1);
  EXPECT_FALSE(client_->Congested());
  // 2,699,000 ms are 44 minutes 59 seconds, so the next notice is one second too early for a
  // request. The further 1,000 ms complete the 45 minutes and the request goes out again.
  env_.driver.RunFor(2'699'000);
  Deliver(Packet(8, Quote(3), 0, '#'), 1);
  EXPECT_EQ(links_.requests.size(), 1u);
  env_.driver.RunFor(1'000);
  Deliver(Packet(8, Quote(4), 0, '#'), 1);
  EXPECT_EQ(links_.requests.size(), 2u);
  // Silenced for today in the user's settings.
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[PARAMETER]\r\nNetworkblocked=99991231\r\n";
  // A full 45 minutes pass once more, so the interval alone would allow a third request; only the
  // setting can hold it back. It takes effect on the open connection, without a new login.
  env_.driver.RunFor(2'700'000);
  Deliver(Packet(8, Quote(5), 0, '#'), 1);
  EXPECT_EQ(links_.requests.size(), 2u);
  EXPECT_TRUE(client_->IsOpen());
}

TEST_F(PushPeerTest, KickOfTheOwnSessionClosesWithTheText) {
  Record kick;
  // The first field repeats the login instance from SetUp, which makes this a kick of the client's
  // own session; the text starts at offset 20.
  kick.u32(0, 0xA1B2C3D4).text(20, "bye");
  Deliver(Packet(52, kick.bytes() + Zeros(28)), 0);
  PumpUntil(env_.driver, [&] { return !client_->IsOpen(); });
  env_.driver.ProcessPending();
  const auto kicked = window_.Of(UM_SERVER_DISCONNECTED, kDisconnectKicked);
  ASSERT_EQ(kicked.size(), 1u);
  EXPECT_EQ(kicked[0].text, "bye");
  // A kick posts two notices, the one with the text and the ordinary one with code 0, each of them
  // once.
  EXPECT_EQ(Disconnects(), 1);
}

TEST_F(PushPeerTest, AFailedConnectionLeavesNoSocket) {
  unsigned closedPort;
  {
    // The peer lives only inside these braces. Its port was really assigned, but nothing listens
    // on it any more when the client tries to connect.
    LoopbackPeer gone;
    closedPort = gone.Port();
  }
  WriteServerIni(env_, closedPort);
  TRealDataClnt other(window_.Handle());
  EXPECT_FALSE(other.ConnectAndLogin(kUser));
  EXPECT_FALSE(other.IsOpen());
  EXPECT_FALSE(other.SendHeartbeat());
}

// ---------------------------------------------------------------- test quote service

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// 2026-12-14 10:00:30 market time (UTC+8): the morning session trades.
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

// Runs the client against a quote service in the same process. Each test calls Start itself
// because the options differ, then connects and subscribes. Two clocks are involved: the driver's,
// which the client sees, and the service's own, which a test advances to make the market move.
class PushServiceTest : public ::testing::Test {
 protected:
  void Start(ServerOptions o) {
    // A fixed start inside trading hours makes quotes and trades independent of the time of day at
    // which the test runs.
    o.simulatedStartMs = kMorningMs;
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    // The client's tables from the service's own market record and instruments.
    ASSERT_TRUE(BuildTablesFromService(*server_, env_));
    CurrentLogin() = LoginState{};
    // The instance has to come from the service's own session table, since the live login presents
    // it there; the loopback tests can use an invented number.
    CurrentLogin().loginInstance = server_->sessions().issue("demo");
    ServerClock() = ServerClockState{};
    RealEvents().Reset();
    WriteServerIni(env_, server_->realtimePort());
  }
  void TearDown() override {
    SetRealDataLinks(nullptr);
    // The client goes before the service it is connected to. The service may be missing if a test
    // ended before Start created it.
    client_.reset();
    if (server_) server_->stop();
  }

  std::unique_ptr<TRealDataClnt> Connect() {
    auto client = std::make_unique<TRealDataClnt>(window_.Handle());
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The client is handed back even after a failed login.
    EXPECT_TRUE(client->ConnectAndLogin(kUser)) << client->ErrorText();
    return client;
  }
  // Subscribes the futures market's first n instruments, the first `fresh` new.
  int Subscribe(TRealDataClnt& client, int first, int n, int fresh) {
    auto list = std::make_unique<EArray<STKMS>>(n);
    for (int i = 0; i < n; ++i) list->Add(STKMS{futures_, static_cast<std::uint16_t>(first + i)});
    return client.SubscribeQuotes(list, fresh, 1);
  }
  // Rows of the patch events in order of arrival. The window keeps everything it has seen, so a
  // test clears that list first when only later events matter.
  std::vector<int> Patched() const {
    std::vector<int> rows;
    for (const Seen& s : window_.Of(UM_REALTIME_EVENT, kRealEventPatch)) rows.push_back(s.event.instrument.index);
    return rows;
  }
  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }
  const STKREAL& Q(int row) { return TDataIO::Market(futures_)->Quotes()[row]; }

  MarketTestEnv env_;
  MainWindow window_;
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<TRealDataClnt> client_;
  RecordingLinks links_;
  std::uint8_t futures_ = 2;
};

TEST_F(PushServiceTest, SubscribedQuotesReachTheTablesThenUpdatesFollow) {
  Start(ServerOptions{});
  // The fixture takes index 2 for the futures market; this stops the test if the service's own
  // market list has another type there.
  ASSERT_EQ(server_->market().markets()[futures_].type, 2);
  client_ = Connect();
  ASSERT_EQ(Subscribe(*client_, 0, 3, 3), 0);
  ASSERT_TRUE(Pump([&] { return window_.Of(UM_REALTIME_EVENT, kRealEventQuote).size() >= 3; }));
  EXPECT_EQ(Patched(), (std::vector<int>{0, 1, 2}));
  for (int row = 0; row < 3; ++row) {
    const auto* inst = server_->market().at(futures_, row);
    // The unary plus passes a copy of the field, as gtest takes its arguments by reference.
    EXPECT_NE(+Q(row).last, 0u) << row;
    EXPECT_NE(+Q(row).bids[0].price, 0u) << row;
    EXPECT_EQ(+Q(row).prevClose, inst->prevClose) << row;
  }

  // One more instrument in front: only it gets the day's block and a full quote.
  window_.seen.clear();
  auto list = std::make_unique<EArray<STKMS>>(4);
  for (int i : {3, 0, 1, 2}) list->Add(STKMS{futures_, static_cast<std::uint16_t>(i)});
  ASSERT_EQ(client_->SubscribeQuotes(list, 1, 1), 0);
  ASSERT_TRUE(Pump([&] { return !Patched().empty(); }));
  EXPECT_EQ(Patched(), (std::vector<int>{3}));

  // The market moves: updates arrive with trades flagged, and the server clock.
  window_.seen.clear();
  server_->clock().advance(5 * 60'000);
  // Both a quote event flagged as traded and a clock event are needed. The window collects them,
  // so they may arrive in either order.
  ASSERT_TRUE(Pump([&] {
    for (const Seen& s : window_.Of(UM_REALTIME_EVENT, kRealEventQuote))
      if (s.event.flags & kTraded) return !window_.Of(UM_REALTIME_EVENT, kRealEventClock).empty();
    return false;
  }));
  EXPECT_TRUE(client_->IsOpen());
}
// Takes each reply and returns 0, which keeps the connection; a result of -1 would drop it.
class NoReplies : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt&, const BYTE*, int) override { return 0; }
};

// A whole login through the project's own clients: the operator's prefix goes
// in front of the name at the address login only, and the live login, which
// carries the name alone, gets its quotes.
TEST_F(PushServiceTest, PrefixedAccountGetsQuotesAfterAWholeLogin) {
  ServerOptions o;
  o.accountPrefix = "AB";
  Start(std::move(o));
  // Replaces the file written by Start, which has only the live port: a whole login also needs the
  // address and info ports.
  std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
      << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
      << "\r\ndsAddr=127.0.0.1\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=2000\r\n";
  std::ofstream(env_.cfg("usersetting.ini"), std::ios::binary) << "[UserInfo]\r\nfix=AB\r\n";
  fixtures::WriteText(env_.user("SERVER.INI"), "[Server]\r\nUserName=demo\r\nPassword=demo\r\n");
  NoReplies replies;
  TNormalClnt info(0, replies);
  ASSERT_EQ(LoginInfoServer(info, 0, false), kLoginOk) << info.MessageText();
  client_ = Connect();
  ASSERT_EQ(Subscribe(*client_, 0, 2, 2), 0);
  ASSERT_TRUE(Pump([&] { return window_.Of(UM_REALTIME_EVENT, kRealEventQuote).size() >= 2; }));
  EXPECT_TRUE(client_->IsOpen());
}

// The client sends every connection to the relay's port 80: the address and
// data logins and the live login each reach their own port, and quotes flow.
TEST_F(PushServiceTest, WholeLoginAndLiveQuotesThroughTheRelay) {
  Start(ServerOptions{});
  quoteserver::ProxyOptions po;
  po.kind = quoteserver::ProxyKind::Relay;
  po.relayAddress = server_->addressPort();
  po.relayInfo = server_->infoPort();
  po.relayRealtime = server_->realtimePort();
  quoteserver::ProxyStandIn relay(po);
  ASSERT_TRUE(relay.start());
  // The file still names the service's own three ports and adds the relay under GC and GCPort; the
  // tunnel count at the end shows that each connection went through it.
  std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
      << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
      << "\r\ndsAddr=127.0.0.1\r\nPort2=" << server_->realtimePort()
      << "\r\nNetTimeout=2000\r\nGC=127.0.0.1\r\nGCPort=" << relay.port() << "\r\n";
  fixtures::WriteText(env_.user("SERVER.INI"),
                      "[Server]\r\nUserName=demo\r\nPassword=demo\r\n[ProxyServer]\r\nGreenWay=1\r\n");
  NoReplies replies;
  TNormalClnt info(0, replies);
  ASSERT_EQ(LoginInfoServer(info, 0, false), kLoginOk) << info.MessageText();
  client_ = Connect();
  ASSERT_EQ(Subscribe(*client_, 0, 2, 2), 0);
  ASSERT_TRUE(Pump([&] { return window_.Of(UM_REALTIME_EVENT, kRealEventQuote).size() >= 2; }));
  EXPECT_EQ(relay.tunnels(), 3);  // address login, data login, live connection
  // The relay is local to this test and is gone before TearDown runs, so the client that uses it
  // must be released here.
  client_.reset();
  relay.stop();
}

// One fault per line. The script must be valid, as the parse result is dereferenced at once.
ServerOptions WithFaults(const std::string& script) {
  ServerOptions o;
  o.faults = *quoteserver::FaultScript::parse(script);
  return o;
}

TEST_F(PushServiceTest, EveryRecordKindThroughMixedCompression) {
  ServerOptions o = WithFaults("mixed-compression port=realtime at=1\n");
  o.partialUpdates = true;
  Start(std::move(o));
  RecordingLinks& links = links_;
  SetRealDataLinks(&links);
  std::memset(CurrentLogin().newsRights, 0xFF, sizeof CurrentLogin().newsRights);
  NewsIndex().Load();
  client_ = Connect();
  // Two futures and a stock, whose first full quote comes with its advice.
  auto list = std::make_unique<EArray<STKMS>>(4);
  list->Add(STKMS{futures_, 0});
  list->Add(STKMS{futures_, 1});
  list->Add(STKMS{1, 1});
  ASSERT_EQ(client_->SubscribeQuotes(list, 3, 1), 0);
  // Waits for one sign of each kind of record: three quotes, a message request, a news headline,
  // server data with 33 in the high word, and a clock.
  ASSERT_TRUE(Pump([&] {
    return window_.Of(UM_REALTIME_EVENT, kRealEventQuote).size() >= 3 && !links.requests.empty() &&
           !window_.Of(UM_NEWS_HEADLINE, 0).empty() && !window_.Of(UM_SERVER_DATA, 33u << 16).empty() &&
           !window_.Of(UM_REALTIME_EVENT, kRealEventClock).empty();
  }));
  EXPECT_EQ(Patched().size(), 3u);
  EXPECT_EQ(links.requests[0], 0xFFFFFFFFu);  // the message notice
  EXPECT_NE(PushMethodMemory(), PushMethod::kUnknown);

  // Later moves come as partial updates.
  const int before = static_cast<int>(window_.Of(UM_REALTIME_EVENT, kRealEventQuote).size());
  // A quote event alone could belong to another row, so the wait below also asks for a higher
  // volume in row 0. Both values are taken before the service's clock moves.
  const std::uint32_t volumeBefore = static_cast<std::uint32_t>(+Q(0).volume);
  server_->clock().advance(10 * 60'000);
  ASSERT_TRUE(Pump([&] {
    return static_cast<int>(window_.Of(UM_REALTIME_EVENT, kRealEventQuote).size()) > before &&
           static_cast<std::uint32_t>(+Q(0).volume) > volumeBefore;
  }));
  EXPECT_TRUE(client_->IsOpen());
  SaveNewsIndex();
}

TEST_F(PushServiceTest, SlowNoticesAndAKick) {
  Start(WithFaults("slow-notice port=realtime at=1\nslow-notice port=realtime at=2\nkick port=realtime at=3\n"));
  RecordingLinks& links = links_;
  SetRealDataLinks(&links);
  env_.driver.RunFor(1000);
  client_ = Connect();
  ASSERT_EQ(Subscribe(*client_, 0, 2, 2), 0);
  // Each move of the service's clock makes a further packet.
  for (int minute = 0; minute < 10 && client_->IsOpen(); ++minute) {
    server_->clock().advance(60'000);
    PumpUntil(
        env_.driver, [&] { return !client_->IsOpen(); }, 500);
  }
  ASSERT_FALSE(client_->IsOpen());
  env_.driver.ProcessPending();
  // Two notices, one request: the second came within 45 minutes.
  EXPECT_EQ(std::count(links.requests.begin(), links.requests.end(), 3u), 1);
  const auto kicked = window_.Of(UM_SERVER_DISCONNECTED, kDisconnectKicked);
  ASSERT_EQ(kicked.size(), 1u);
  EXPECT_EQ(kicked[0].text, platform::GBK("您的账号已在其他地方登录，本连接被断开。"));
}

TEST_F(PushServiceTest, ANewClientReconnectsAfterTheServiceDrops) {
  // The fault is limited to the first connection, so the second one is free to stay open.
  Start(WithFaults("close-after 1 port=realtime conn=1\n"));
  client_ = Connect();
  ASSERT_EQ(Subscribe(*client_, 0, 2, 2), 0);
  ASSERT_TRUE(Pump([&] { return !client_->IsOpen(); }));
  env_.driver.ProcessPending();
  const auto dropped = window_.Of(UM_SERVER_DISCONNECTED, 0);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].lParam, 1);

  // Quotes of the first connection must not satisfy the wait below.
  window_.seen.clear();
  // The new client connects and logs in before the assignment destroys the old one, whose
  // connection is already closed.
  client_ = Connect();
  ASSERT_EQ(Subscribe(*client_, 0, 2, 2), 0);
  ASSERT_TRUE(Pump([&] { return window_.Of(UM_REALTIME_EVENT, kRealEventQuote).size() >= 2; }));
  EXPECT_TRUE(client_->IsOpen());
  EXPECT_EQ(server_->accepted(quoteserver::Port::Realtime), 2);
}
}  // namespace
