// The loopback trade link against the link test peer, which lays its
// datagrams out by hand and reads the terminal's at the link's offsets. Time
// for the peer checks is the fake clock; every real wait is bounded.
#include "trade/TradeLink.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "market/CMarketMerger.h"
#include "market/MarketTestEnv.h"
#include "market/STKPTR.h"
#include "platform/TempFolder.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "trade/TradeBridgeApi.h"
#include "tradelinkpeer/TradeLinkPeer.h"

namespace {

using tradelinkpeer::OrderDesc;
using tradelinkpeer::PositionDesc;
using tradelinkpeer::Received;
using tradelinkpeer::TradeLinkPeer;

// The longest real wait for an answer or a message, in milliseconds. It bounds a failing test and
// does not slow a passing one.
constexpr int kWaitMs = 5000;

class TableCodes final : public LinkCodeSource {
 public:
  // An unknown instrument gives an empty code, for which the link sends no quote.
  std::string ShortCodeOf(std::uint32_t instrument) override {
    const auto it = codes.find(instrument);
    return it == codes.end() ? std::string() : it->second;
  }
  std::map<std::uint32_t, std::string> codes;
};

// The main window's side of message 2565: what came, and the picks taken.
class LinkWindow final : public platform::Window {
 public:
  LinkWindow() { CreateHandle({}); }
  // Records the kind of each message: 0 when positions or orders changed or the peer went away, 1
  // for a picked contract, 2 for a new subscription list. One pick is taken per message of kind 1,
  // so picks and messages must stay in step.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kUmTradeContracts) return platform::Window::WndProc(msg, wParam, lParam);
    kinds.push_back(static_cast<int>(wParam));
    LinkContractPick pick;
    if (wParam == 1 && link && link->TakeContractPick(&pick)) picks.push_back(pick.Code);
    return 0;
  }
  TradeLink* link = nullptr;
  std::vector<int> kinds;
  std::vector<std::string> picks;
};

// Builds a datagram part from numbers. Zero bytes are kept, which a plain C string would end at.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

class TradeLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codes_.codes = {{0x10001, "IF2501"}, {0x20001, "rb2505"}};
    // Set before Start, since a message could otherwise arrive while the window has no link to
    // take picks from.
    window_.link = &link_;
    ASSERT_TRUE(link_.Start(0));
    ASSERT_NE(link_.Port(), 0);
  }

  // Runs the loop until done() holds; false after kWaitMs of real time.
  bool PumpUntil(const std::function<bool()>& done) {
    // Real time on purpose: the fake clock moves only when a test advances it, so a deadline on it
    // would never pass.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      driver_.ProcessPending();
      // The condition is checked after the pending messages and before the deadline, so a result
      // that comes in the last round still counts.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      driver_.WaitForWork(20);
    }
  }
  // n is the number of messages since the window was created, not of new ones. A test that has
  // seen one message therefore waits for 2 next.
  bool PumpMessages(std::size_t n) {
    return PumpUntil([&] { return window_.kinds.size() >= n; });
  }

  // A registered peer, its "ACP|" read.
  void Register(TradeLinkPeer& peer, std::uint32_t id = 7) {
    ASSERT_TRUE(peer.Register(id));
    // Reading the answer here keeps it from being taken for a later reply. A failed assertion
    // leaves this helper but not the calling test.
    auto answer = peer.ReceiveTag("ACP|", kWaitMs);
    ASSERT_TRUE(answer);
  }

  int PositionsOf(const char* code, PositionMark* out = nullptr, int room = 0) {
    // Used when the caller wants just the count; the room passed along always belongs to the
    // buffer chosen.
    std::vector<PositionMark> local(256);
    int positions = 0, orders = 0;
    link_.CopyPositionsAndOrders(code, "", out ? out : local.data(), out ? room : 256, &positions, nullptr, 0, &orders);
    return positions;
  }
  std::vector<OrderMark> OrdersOf(const char* code, const char* second = "") {
    std::vector<OrderMark> orders(16);
    int positionCount = 0, orderCount = 0;
    // No room and no buffer for positions: the caller asks for orders alone.
    link_.CopyPositionsAndOrders(code, second, nullptr, 0, &positionCount, orders.data(), 16, &orderCount);
    orders.resize(static_cast<std::size_t>(orderCount));
    return orders;
  }

  platform::TestDriver driver_;
  LinkWindow window_;
  TableCodes codes_;
  // Declared last so that it is destroyed first, while the window and the code table it refers to
  // still exist.
  TradeLink link_{window_.Handle(), codes_};
};

TEST_F(TradeLinkTest, RegistersOnePeerAndRefusesOthers) {
  TradeLinkPeer first(link_.Port()), second(link_.Port());
  STKREAL quote{};
  link_.SendQuote(0x10001, quote);  // no peer yet: nothing goes out

  ASSERT_TRUE(first.Register(7));
  auto accepted = first.Receive(kWaitMs);
  ASSERT_TRUE(accepted);
  // The 4-byte tag and the terminal's process id.
  EXPECT_EQ(accepted->bytes.size(), 8u);
  EXPECT_EQ(accepted->Tag(), "ACP|");
  EXPECT_EQ(accepted->U32(4), static_cast<std::uint32_t>(::getpid()));
  EXPECT_TRUE(link_.HasPeer());

  // A peer is known by its id together with its port. The three attempts below change the port,
  // then the id, then neither, and just the last is accepted.
  second.Register(7);  // same id, another port
  auto refused = second.Receive(kWaitMs);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->bytes, "ERR|");

  first.Register(8);  // the peer's port with another id
  ASSERT_TRUE(first.ReceiveTag("ERR|", kWaitMs));
  first.Register(7);  // the same peer again is accepted
  ASSERT_TRUE(first.ReceiveTag("ACP|", kWaitMs));
}

TEST_F(TradeLinkTest, OnlyAProgramOfThisUserMayRegister) {
  {
    // The inner block ends this peer before the second half starts. Stop() below then frees its
    // place, so a refusal later can come from the check alone.
    TradeLinkPeer ours(link_.Port());
    Register(ours);  // the kernel's table names this user as the owner of the peer's socket
  }
  link_.Stop();
  std::vector<std::uint16_t> asked;
  link_.SetPeerCheck([&asked](std::uint16_t port) {
    asked.push_back(port);
    return false;  // as for a program of another user
  });
  ASSERT_TRUE(link_.Start(0));
  TradeLinkPeer theirs(link_.Port());
  ASSERT_TRUE(theirs.Register(7));
  ASSERT_TRUE(theirs.ReceiveTag("ERR|", kWaitMs));
  EXPECT_FALSE(link_.HasPeer());
  // One registration leads to one question about the sender's port.
  EXPECT_EQ(asked.size(), 1u);
}

TEST(LoopbackUdpPortOwnerTest, FindsTheOwnerOfTheSendersPort) {
  const std::string table =
      "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer "
      "drops\n"
      "  301: 0100007F:3367 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 4242 2 "
      "0000000000000000 0\n"
      "  302: 00000000:D431 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4243 2 "
      "0000000000000000 0\n";
  // Starts at a value found in neither row, so 1000 and 0 must really have been written. The 0
  // matters most: it is a valid owner and not a sign of failure.
  unsigned uid = 7;
  EXPECT_TRUE(LoopbackUdpPortOwner(table, 0x3367, &uid));
  EXPECT_EQ(uid, 1000u);
  EXPECT_TRUE(LoopbackUdpPortOwner(table, 0xD431, &uid));
  EXPECT_EQ(uid, 0u);
  EXPECT_FALSE(LoopbackUdpPortOwner(table, 0x1234, &uid));
  EXPECT_FALSE(LoopbackUdpPortOwner("", 0x3367, &uid));
}

TEST_F(TradeLinkTest, APositionListIsAnnouncedOnceWhenCompleteAndEmptiedByATotalOfZero) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  // Three datagrams, one for each record, but a single message: the list is announced when its
  // last record is in.
  ASSERT_TRUE(peer.SendPositions({{"IF2501", '0', '1', 3, 3521100, 300},
                                  {"rb2505", '1', '0', 5, 3600000, 10},
                                  {"if2501", '1', '2', 1, 3530000, 300}}));
  ASSERT_TRUE(PumpMessages(1));
  EXPECT_EQ(window_.kinds, std::vector<int>{0});

  PositionMark marks[4];
  // The first and the third record match, since "if2501" differs just in case.
  ASSERT_EQ(PositionsOf("IF2501", marks, 4), 2);  // either case
  EXPECT_STREQ(marks[0].Code, "IF2501");
  EXPECT_EQ(marks[0].Direction, '0');
  EXPECT_EQ(marks[0].DateKind, '1');
  EXPECT_EQ(marks[0].Volume, 3);
  EXPECT_EQ(marks[0].Price, 3521100);
  EXPECT_EQ(marks[0].Multiplier, 300);
  EXPECT_EQ(marks[1].Direction, '1');
  EXPECT_EQ(PositionsOf("IF2501", marks, 1), 1);  // never past the room given

  // An empty list is sent as a total of 0. It clears what was held and is announced again, so the
  // charts learn of it.
  ASSERT_TRUE(peer.SendPositions({}));
  ASSERT_TRUE(PumpMessages(2));
  EXPECT_EQ(window_.kinds, (std::vector<int>{0, 0}));
  EXPECT_EQ(PositionsOf("IF2501"), 0);
}

TEST_F(TradeLinkTest, OrdersAreKeptSortedByReferenceAndFoundByEitherCode) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  ASSERT_TRUE(peer.SendOrders({{"CFFEX", "IF2501", 105, '0', '0', 2, 0, 3500000},
                               {"SHFE", "rb2505", 101, '1', '1', 1, 1, 3600000},
                               {"CFFEX", "IF2501", 103, '1', '3', 4, 2, 3510000}}));
  ASSERT_TRUE(PumpMessages(1));

  const auto orders = OrdersOf("IF2501", "RB2505");
  // Sent as 105, 101, 103 and returned as 101, 103, 105. The second code was given in upper case
  // and still finds rb2505.
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0].OrderRef, 101);
  EXPECT_EQ(orders[1].OrderRef, 103);
  EXPECT_EQ(orders[2].OrderRef, 105);
  EXPECT_STREQ(orders[0].Exchange, "SHFE");
  EXPECT_EQ(orders[1].Direction, '1');
  EXPECT_EQ(orders[1].Offset, '3');
  EXPECT_EQ(orders[1].Volume, 4);
  EXPECT_EQ(orders[1].Traded, 2);
  EXPECT_EQ(orders[1].Price, 3510000);
  EXPECT_EQ(OrdersOf("IF2501").size(), 2u);  // an empty second code matches nothing more
}

// Each row is sent after a long datagram full of other bytes, so a reader that
// took a full record from a short datagram would pick up stale bytes.
TEST_F(TradeLinkTest, ShortAndUnknownDatagramsChangeNothing) {
  TradeLinkPeer peer(link_.Port());
  // 200 bytes of value 1 after an unknown tag. If a reader took these for the missing end of a
  // short datagram, it would see plausible numbers and not zeros.
  const std::string filler = "XYZ|" + std::string(200, '\x01');
  struct Row {
    const char* name;
    std::string datagram;
  };
  // The cut lengths are one below a full record: 68 bytes for a position, 72 for an order and 66
  // for a pick.
  const std::vector<Row> rows = {
      {"three bytes", "LOG"},
      {"login without its id", "LOG|" + Bytes({9, 0, 0})},
      {"position one byte short", tradelinkpeer::EncodePosition(1, 0, {"IF2501", '0', '0', 1, 1, 1}).substr(0, 67)},
      {"order one byte short",
       tradelinkpeer::EncodeOrder(1, 0, {"CFFEX", "IF2501", 1, '0', '0', 1, 0, 1}).substr(0, 71)},
      {"pick one byte short", tradelinkpeer::EncodePick("IF2501").substr(0, 65)},
      {"unknown tag", "ABC|" + std::string(80, '\0')},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    ASSERT_TRUE(peer.Send(filler));
    ASSERT_TRUE(peer.Send(rows[i].datagram));
    // A login that had been completed with a stale byte would hold the place under another id, and
    // this one would get "ERR|". The later rows then come from a registered peer, so their length
    // or tag must be the reason they are ignored.
    if (i == 1) Register(peer, 7);  // the short login registered nobody with a stale id
  }
  // The first message is the pick sent last: nothing before it was taken.
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodePick("rb2505")));
  ASSERT_TRUE(PumpMessages(1));
  EXPECT_EQ(window_.kinds, std::vector<int>{1});
  EXPECT_EQ(window_.picks, std::vector<std::string>{"rb2505"});
  EXPECT_EQ(PositionsOf("IF2501"), 0);
  EXPECT_TRUE(OrdersOf("IF2501").empty());
}

TEST_F(TradeLinkTest, OnlyTheRegisteredPeerIsListenedTo) {
  TradeLinkPeer peer(link_.Port()), stranger(link_.Port());
  // Tried before and after somebody registers, as both states must ignore a sender who is not the
  // peer.
  ASSERT_TRUE(stranger.SendPositions({{"IF2501", '0', '0', 9, 1000, 1}}));  // before anyone registered
  Register(peer);
  ASSERT_TRUE(stranger.SendPositions({{"IF2501", '0', '0', 9, 1000, 1}}));
  ASSERT_TRUE(stranger.Send(tradelinkpeer::EncodePick("IF2501")));
  ASSERT_TRUE(stranger.Send(tradelinkpeer::EncodeSubscriptions({"IF2501"})));
  ASSERT_TRUE(stranger.End());  // may not drop the peer

  // Serves as a marker. The datagrams are handled in order, so once this pick arrives, those of
  // the stranger have been dealt with.
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodePick("rb2505")));
  ASSERT_TRUE(PumpMessages(1));
  EXPECT_EQ(window_.kinds, std::vector<int>{1});
  EXPECT_EQ(window_.picks, std::vector<std::string>{"rb2505"});
  EXPECT_TRUE(link_.HasPeer());
  EXPECT_EQ(PositionsOf("IF2501"), 0);
}

// Texts filling their fields to the brim come out terminated inside them.
TEST_F(TradeLinkTest, ReceivedTextsEndInsideTheirFields) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  // 32 characters fill the field with no byte left for a terminator, so 31 may remain.
  const std::string full32(32, 'A');
  ASSERT_TRUE(peer.SendPositions({{"ABCDEFGH", '0', '0', 1, 1000, 1}}));
  ASSERT_TRUE(peer.SendOrders({{"EXCHANGE", "ABCDEFGH", 1, '0', '0', 1, 0, 1000}}));
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodeSubscriptions({full32})));
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodePick(full32)));
  // One message each for the positions, the orders, the subscriptions and the pick.
  ASSERT_TRUE(PumpMessages(4));

  PositionMark position[1];
  // The 8-character code was cut to 7, and the search has to use the cut form.
  ASSERT_EQ(PositionsOf("ABCDEFG", position, 1), 1);
  EXPECT_EQ(position[0].Code[7], '\0');
  const auto orders = OrdersOf("ABCDEFG");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_STREQ(orders[0].Exchange, "EXCHANG");
  LinkSubscription subscriptions[tradelink::kMaxSubscriptions];
  int count = 0;
  link_.CopySubscriptions(subscriptions, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::string(subscriptions[0].Code), full32.substr(0, 31));
  ASSERT_EQ(window_.picks.size(), 1u);
  EXPECT_EQ(window_.picks[0], full32.substr(0, 31));
}

// A last record whose total is above the list's room must not make readers
// walk past what was allocated (the sanitizer watches the copy).
TEST_F(TradeLinkTest, ALastRecordWithALargerTotalNeverReadsPastTheList) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  // The first record announces a total of 2, which decides the room of the list. The next claims
  // to be number 199 of 200, counted from 0, so it ends the list although it has no place in it.
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodePosition(2, 0, {"IF2501", '0', '0', 1, 1000, 1})));
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodePosition(200, 199, {"IF2501", '0', '0', 2, 1000, 1})));
  ASSERT_TRUE(PumpMessages(1));
  // The first record is kept and the one outside the room is dropped.
  EXPECT_EQ(PositionsOf("IF2501"), 1);
}

TEST_F(TradeLinkTest, EachPickReachesTheWindowAsItWasReceived) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodePick("IF2501")));
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodePick("rb2505")));
  // Both posts are queued before the window reads either.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // Waits without running the loop, so both messages are in the queue at once. If the link kept
  // just the latest pick, the window would then miss IF2501.
  while (platform::MessageQueue::Instance().PostedCount() < 2 && std::chrono::steady_clock::now() < end) {
    driver_.WaitForWork(20);
  }
  driver_.ProcessPending();
  EXPECT_EQ(window_.picks, (std::vector<std::string>{"IF2501", "rb2505"}));
}

TEST_F(TradeLinkTest, ASubscriptionListIsAnnouncedAndItsContractsGetQuotes) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodeSubscriptions({"IF2501", "rb2505"})));
  ASSERT_TRUE(PumpMessages(1));
  EXPECT_EQ(window_.kinds, std::vector<int>{2});

  LinkSubscription list[tradelink::kMaxSubscriptions];
  int count = 0;
  link_.CopySubscriptions(list, &count);
  ASSERT_EQ(count, 2);
  const std::map<std::string, std::uint32_t> instruments = {{"IF2501", 0x10001}, {"rb2505", 0x20001}};
  STKREAL quote{};
  // Does what the main window would do with the list: look up each code and send its quote.
  for (int i = 0; i < count; ++i) link_.SendQuote(instruments.at(list[i].Code), quote);
  auto a = peer.ReceiveTag("QTE|", kWaitMs), b = peer.ReceiveTag("QTE|", kWaitMs);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Text(8, 36), "IF2501");
  EXPECT_EQ(b->Text(8, 36), "rb2505");

  // More than 64 records: the first 64 are kept.
  std::vector<std::string> many;
  // c0 to c69 are sent; c63 is the 64th and the last with a place.
  for (int i = 0; i < 70; ++i) many.push_back("c" + std::to_string(i));
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodeSubscriptions(many)));
  ASSERT_TRUE(PumpMessages(2));
  link_.CopySubscriptions(list, &count);
  EXPECT_EQ(count, 64);
  EXPECT_STREQ(list[63].Code, "c63");
}

TEST_F(TradeLinkTest, AQuoteIsLaidOutAsTheOutsideProgramReadsIt) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  // Nearly every field gets a number of its own, so two swapped offsets show up as wrong values.
  STKREAL q{};
  q.prevClose = 101, q.prevSettle = 102, q.open = 103, q.high = 104, q.low = 105, q.last = 106;
  q.limitUp = 107, q.limitDown = 108, q.tail = 109;
  // Volumes are floats here and whole numbers in the datagram. 1234.96 has to arrive as 1235,
  // which cutting off the fraction would not give.
  q.volume = 1234.96f, q.amount = 5678.0f, q.prevOpenInterest = 4321.0f;
  for (int i = 0; i < 5; ++i) {
    q.bids[i] = {static_cast<std::uint32_t>(200 + i), static_cast<float>(10 + i)};
    q.asks[i] = {static_cast<std::uint32_t>(300 + i), static_cast<float>(20 + i)};
  }
  link_.SendQuote(0x30003, q);  // no short code: nothing
  link_.SendQuote(0x10001, q);
  // The first datagram has to be the one for 0x10001; a quote sent for the instrument without a
  // short code would have come before it.
  auto d = peer.Receive(kWaitMs);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->bytes.size(), 188u);
  EXPECT_EQ(d->Tag(), "QTE|");
  EXPECT_EQ(d->bytes[4], 1);
  EXPECT_EQ(d->bytes[5], 3);
  EXPECT_EQ(d->Text(8, 36), "IF2501");
  // Offset and expected value. Bids start at 104 and asks at 144, with 8 bytes per level, price
  // before volume: the fifth bid is at 104 + 4 * 8 = 136 and holds 204, its volume 14 at 140.
  const std::vector<std::pair<int, std::uint32_t>> fields = {
      {44, 101}, {48, 102},  {52, 103}, {56, 104},  {60, 105},  {64, 106},  {68, 107},
      {72, 108}, {76, 109},  {80, 109}, {84, 1235}, {88, 5678}, {92, 4321}, {104, 200},
      {108, 10}, {136, 204}, {140, 14}, {144, 300}, {148, 20},  {176, 304}, {180, 24},
  };
  for (const auto& [offset, value] : fields) EXPECT_EQ(d->U32(offset), value) << "at " << offset;
  EXPECT_EQ(static_cast<std::int32_t>(d->U32(184)), -4096);
}

TEST_F(TradeLinkTest, APickFromTheTerminalCarriesBothCodes) {
  TradeLinkPeer peer(link_.Port());
  link_.SendContract("IF2501", "IF501");  // no peer: nothing
  Register(peer);
  link_.SendContract("IF2501", "IF501");
  // The first datagram seen is the one sent after registering, so the earlier call left nothing
  // behind.
  auto d = peer.Receive(kWaitMs);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->bytes.size(), 66u);
  EXPECT_EQ(d->Tag(), "COD|");
  EXPECT_EQ(d->Text(16, 32), "IF2501");
  EXPECT_EQ(d->Text(48, 8), "IF501");
  EXPECT_EQ(d->bytes.substr(56), std::string(10, '\0'));
}

TEST_F(TradeLinkTest, ASilentPeerIsCheckedAfterThreeSecondsAndDroppedAfterFifteen) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  ASSERT_TRUE(peer.SendPositions({{"IF2501", '0', '0', 1, 1000, 1}}));
  ASSERT_TRUE(PumpMessages(1));

  // The fake clock alone decides when a check is due, so three seconds pass at once; just the
  // datagram takes real time.
  driver_.Clock().advance(3000);
  auto check = peer.ReceiveTag("CHK|", kWaitMs);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->bytes.size(), 8u);
  EXPECT_EQ(check->U32(4), static_cast<std::uint32_t>(::getpid()));

  // 3000 + 12000 makes 15 seconds in which the peer has not been heard.
  driver_.Clock().advance(12000);
  // The second message is the link's own: dropping the peer empties its lists, and the window is
  // told just as for a new list.
  ASSERT_TRUE(PumpMessages(2));
  EXPECT_EQ(window_.kinds.back(), 0);
  EXPECT_FALSE(link_.HasPeer());
  EXPECT_EQ(PositionsOf("IF2501"), 0);  // the charts lose the link's marks
}

TEST_F(TradeLinkTest, AnAnsweredCheckKeepsThePeer) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  driver_.Clock().advance(3000);
  ASSERT_TRUE(peer.ReceiveTag("CHK|", kWaitMs));
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodeTag("ASR|")));
  // The answer itself posts no message. This empty list does, and as it is handled after the
  // answer, the clock can be moved once its message is in.
  ASSERT_TRUE(peer.Send(tradelinkpeer::EncodeSubscriptions({})));  // a marker after the answer
  ASSERT_TRUE(PumpMessages(1));
  driver_.Clock().advance(12000);  // 15 s after registering, 12 s after the answer
  ASSERT_TRUE(peer.SendPositions({{"IF2501", '0', '0', 1, 1000, 1}}));
  // The list is accepted, which shows the peer is still the registered one; datagrams from others
  // are ignored.
  ASSERT_TRUE(PumpMessages(2));
  EXPECT_TRUE(link_.HasPeer());
  EXPECT_EQ(PositionsOf("IF2501"), 1);
}

TEST_F(TradeLinkTest, APeerThatSaysGoodbyeIsDropped) {
  // Both sockets are open together, so next certainly has another port and cannot pass for the
  // first peer.
  TradeLinkPeer peer(link_.Port()), next(link_.Port());
  Register(peer);
  ASSERT_TRUE(peer.SendOrders({{"CFFEX", "IF2501", 1, '0', '0', 1, 0, 1000}}));
  ASSERT_TRUE(PumpMessages(1));
  ASSERT_TRUE(peer.End());
  // Like a timeout, a goodbye empties the lists and is announced.
  ASSERT_TRUE(PumpMessages(2));
  EXPECT_FALSE(link_.HasPeer());
  EXPECT_TRUE(OrdersOf("IF2501").empty());
  Register(next, 9);  // the place is free again
}

TEST_F(TradeLinkTest, StopSaysGoodbyeEndsTheReceiverAndForgetsEverything) {
  TradeLinkPeer peer(link_.Port());
  Register(peer);
  ASSERT_TRUE(peer.SendPositions({{"IF2501", '0', '0', 1, 1000, 1}}));
  ASSERT_TRUE(PumpMessages(1));

  EXPECT_TRUE(link_.Stop());  // the receiver ended within its bound
  auto goodbye = peer.Receive(kWaitMs);
  ASSERT_TRUE(goodbye);
  // The same tag that refuses a registration also tells a peer that the link is ending.
  EXPECT_EQ(goodbye->bytes, "ERR|");
  EXPECT_FALSE(link_.Running());
  EXPECT_FALSE(link_.HasPeer());
  EXPECT_EQ(PositionsOf("IF2501"), 0);
  link_.SendQuote(0x10001, STKREAL{});  // harmless when off
  // Stopping a link that is already off succeeds, so callers need not check first.
  EXPECT_TRUE(link_.Stop());

  // A new start is a fresh link.
  ASSERT_TRUE(link_.Start(0));
  TradeLinkPeer again(link_.Port());
  Register(again);
  EXPECT_TRUE(link_.Stop());
}

TEST_F(TradeLinkTest, APortInUseLeavesTheLinkOff) {
  TradeLinkPeer holder(0);  // a UDP port on 127.0.0.1 now taken
  // A second link beside the fixture's running one, so the failed start concerns nothing but the
  // taken port.
  TradeLink other(window_.Handle(), codes_);
  EXPECT_FALSE(other.Start(holder.Port()));
  EXPECT_FALSE(other.Running());
  EXPECT_EQ(other.Port(), 0);
}

// The peer's program as a person would use it: lines in, what it received out.
TEST_F(TradeLinkTest, ThePeerProgramSendsItsLinesAndPrintsWhatItReceives) {
  // The shell's printf feeds the program one command per line. "expect ACP|" holds the others back
  // until the registration is accepted, and "expect COD|" keeps the program running until the
  // terminal has sent its contract.
  const std::string command =
      "printf 'expect ACP|\\npos 1 0 IF2501 0 1 3 3521000 300\\ncod rb2505\\nexpect COD|\\nquit\\n' | " +
      std::string(TRADELINKPEER_PROGRAM) + " --id 7 --link-port " + std::to_string(link_.Port());
  FILE* program = ::popen(command.c_str(), "r");
  ASSERT_NE(program, nullptr);
  // Kept in a variable instead of asserted at once. Returning here would leave the program waiting
  // for its "COD|" and its pipe open; this way it can finish and its output can be shown with a
  // failure.
  const bool heard = PumpMessages(2);
  // Sent after both messages have arrived, when the peer is known to be registered; before that it
  // would go nowhere.
  link_.SendContract("IF2501", "");
  std::string output;
  char buffer[512];
  // Reads to the end of the pipe, which comes when the program quits.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, program)) > 0;) output.append(buffer, n);
  EXPECT_EQ(::pclose(program), 0);

  ASSERT_TRUE(heard) << output;
  EXPECT_EQ(window_.kinds, (std::vector<int>{0, 1}));
  EXPECT_EQ(window_.picks, std::vector<std::string>{"rb2505"});
  PositionMark mark[1];
  ASSERT_EQ(PositionsOf("IF2501", mark, 1), 1);
  EXPECT_EQ(mark[0].Price, 3521000);
  EXPECT_NE(output.find("received ACP| 8 bytes id " + std::to_string(::getpid())), std::string::npos) << output;
  EXPECT_NE(output.find("received COD| 66 bytes code IF2501"), std::string::npos) << output;
}

// An instrument is known to the outside program by the short code of its
// record in its combo's futures market.
TEST(MarketLinkCodeSourceTest, NamesAnInstrumentByItsFuturesShortCode) {
  MarketTestEnv env;
  fixtures::MarketDesc spot, futures;
  spot.type = 8, spot.folder = "spot";
  futures.type = 2, futures.folder = "fut";
  ASSERT_TRUE(env.Build({spot, futures},
                        {{{0, 0, "SR309", "S"}, {0, 0, "XX1", "X"}}, {{1, 0, "AU", "A"}, {1, 0, "SR309", "S"}}}));
  // Written after Build, so the futures market has to read its name table again to pick the codes
  // up. They follow the order of its records: au2512 for AU and SR1309 for SR309.
  fixtures::WriteShortCodes(env.data("fut", "nametble.dat"), {"au2512", "SR1309"});
  TDataIO::Market(1)->ReadNameTable();
  fixtures::WriteText(
      env.cfg("MktMerge.ini"),
      "[combo1]\r\nMarketNumber=2\r\nMarket1ID=0\r\nMarket1Time=540\r\nMarket2ID=1\r\nMarket2Time=0\r\n");
  // The combo joins markets 0 and 1 and must be loaded before the lookups, for it is what leads
  // from a spot contract to the futures market.
  CMarketMerger::Instance()->Load();

  MarketLinkCodeSource codes;
  struct Row {
    const char* name;
    std::uint32_t instrument;
    const char* shortCode;
  } rows[] = {
      {"a spot contract traded in the futures market", STKPTR(0, 0, 0).Value(), "SR1309"},
      {"a futures contract itself", STKPTR(1, 0, 0).Value(), "au2512"},
      {"a spot contract the futures market lacks", STKPTR(0, 0, 1).Value(), ""},
      {"no such instrument", STKPTR(0, 0, 9).Value(), ""},
  };
  for (const Row& r : rows) EXPECT_EQ(codes.ShortCodeOf(r.instrument), r.shortCode) << r.name;
  // The merger is shared by the whole process; freeing it keeps this combo out of later tests.
  CMarketMerger::FreeInstance();
}

// The process's link takes its port from the settings file.
TEST(TradeLinkProcessTest, StartsOnThePortOfTheSettings) {
  platform::TestDriver driver;
  LinkWindow window;
  int port = 0;
  {
    // The probe's socket is closed at the end of the block, which frees the port for the link to
    // use.
    TradeLinkPeer probe(0);  // a free port, given back at once
    port = probe.Port();
  }
  platform::testing::TempFolder folder;
  platform::testing::WriteBytes(folder.path("cfg/setting.ini"),
                                "[Parameter]\r\nLinkport=" + std::to_string(port) + "\r\n");
  std::filesystem::create_directories(folder.path("bin"));
  // The working folder is bin, with cfg beside it, so the link finds the settings written above.
  // The old folder comes back when cwd goes out of scope.
  platform::testing::ScopedWorkingFolder cwd(folder.path("bin"));

  // The window is named first, so the link has a receiver for its messages from the start.
  SetTradeLinkWindow(window.Handle());
  ASSERT_TRUE(StartTradeLink());
  TradeLinkPeer peer(port);
  ASSERT_TRUE(peer.Register(7));
  // An answer on this port shows that it was read from the settings.
  ASSERT_TRUE(peer.ReceiveTag("ACP|", kWaitMs));
  StopTradeLink();
  ASSERT_TRUE(peer.ReceiveTag("ERR|", kWaitMs));
}

}  // namespace
