/*
 * Drives ESock over loopback connections and checks that notices posted as window messages end in
 * the right handler with the right error. RecordingSock logs its handler calls; the fixture
 * connects it to a LoopbackPeer, posts WM_SOCKET_NOTIFY to the window of ESockWnd and pumps the
 * message loop. Later tests turn to the socket table, host look-up and Accept. The table and the
 * host resolver outlive a single socket, so tests compare the table's count with an earlier one
 * and set the resolver back to null.
 */
#include "net/ESock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../platform/LoopbackPeer.h"
#include "net/ESockWnd.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/TestDriver.h"

namespace {

// The defaulted equality lets a test compare a whole vector of calls, so a missing, extra or
// reordered call fails along with a wrong error.
struct Call {
  std::string handler;
  int error;
  bool operator==(const Call&) const = default;
};

// A socket that records which handler ran with which error; its read
// handler drains the socket as the clients do.
class RecordingSock final : public ESock {
 public:
  // The loop ends when Receive returns 0 or less, so the socket must be non-blocking by now: in
  // blocking mode the last Receive would wait for more data.
  void OnRead(int error) override {
    calls.push_back({"OnRead", error});
    char buffer[256];
    int n;
    while ((n = Receive(buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
  }
  void OnWrite(int error) override { calls.push_back({"OnWrite", error}); }
  void OnOutOfBand(int error) override { calls.push_back({"OnOutOfBand", error}); }
  void OnAccept(int error) override { calls.push_back({"OnAccept", error}); }
  void OnConnect(int error) override { calls.push_back({"OnConnect", error}); }
  // Closing here resets m_hSocket, which is how a pumping test sees that the close notice has
  // arrived.
  void OnClose(int error) override {
    calls.push_back({"OnClose", error});
    Close();
  }

  std::vector<Call> calls;
  std::string received;
};

class ESockTest : public ::testing::Test {
 protected:
  // Connects in blocking mode, as the clients do before selecting.
  void ConnectTo(RecordingSock& sock, LoopbackPeer& peer) {
    ASSERT_TRUE(sock.Create());
    // Connect can finish before Accept is called, since a listening socket completes the handshake
    // by itself. That lets one thread play both ends.
    ASSERT_TRUE(sock.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
  }
  // Builds the message as Winsock does: the socket in wParam, the event in the low word of lParam,
  // the error in the high word. Pending messages are processed before it returns, so a test can
  // check the calls at once.
  void Notify(const ESock& sock, WORD event, WORD error) {
    PostMessage(ESockWnd::Handle(), WM_SOCKET_NOTIFY, static_cast<WPARAM>(sock.m_hSocket), MAKELONG(event, error));
    driver_.ProcessPending();
  }

  platform::TestDriver driver_;
};

TEST_F(ESockTest, ReadNoticeWithNothingWaitingAndNoErrorCallsNoHandler) {
  LoopbackPeer peer;
  RecordingSock sock;
  ConnectTo(sock, peer);
  ASSERT_TRUE(sock.SelectEvents(FD_OOB));  // non-blocking, and nothing the loop posts by itself
  Notify(sock, FD_READ, 0);
  EXPECT_TRUE(sock.calls.empty());
  Notify(sock, FD_READ, WSAECONNABORTED);
  EXPECT_EQ(sock.calls, (std::vector<Call>{{"OnRead", WSAECONNABORTED}})) << "an error is passed on anyway";
}

TEST_F(ESockTest, NoticesReachTheirHandlersByEvent) {
  LoopbackPeer peer;
  RecordingSock sock;
  ConnectTo(sock, peer);
  // FD_READ has no row because its handler would drain a socket that is still blocking here, and
  // wait. FD_CLOSE would close the socket that the later rows use.
  const struct {
    WORD event;
    const char* handler;
  } rows[] = {{FD_WRITE, "OnWrite"}, {FD_OOB, "OnOutOfBand"}, {FD_ACCEPT, "OnAccept"}, {FD_CONNECT, "OnConnect"}};
  for (const auto& row : rows) {
    sock.calls.clear();
    Notify(sock, row.event, 7);
    EXPECT_EQ(sock.calls, (std::vector<Call>{{row.handler, 7}})) << row.handler;
  }
  sock.calls.clear();
  Notify(sock, 0x40, 0);  // no such event
  PostMessage(ESockWnd::Handle(), WM_SOCKET_NOTIFY, 0, 0);
  driver_.ProcessPending();
  EXPECT_TRUE(sock.calls.empty());
}

TEST_F(ESockTest, DataAndPeerCloseReachTheHandlersOnLoopback) {
  LoopbackPeer peer;
  RecordingSock sock;
  ConnectTo(sock, peer);
  ASSERT_EQ(sock.Send("hello", 5), 5);
  EXPECT_EQ(peer.Receive(5), "hello");
  ASSERT_TRUE(sock.SelectEvents(FD_READ | FD_WRITE | FD_CLOSE));
  ASSERT_TRUE(peer.Send("quote"));
  PumpUntil(driver_, [&] { return sock.received == "quote"; });
  EXPECT_EQ(sock.received, "quote");

  peer.CloseConnection();
  PumpUntil(driver_, [&] { return sock.m_hSocket == INVALID_SOCKET; });
  ASSERT_FALSE(sock.calls.empty());
  // The last call alone is checked, as the number of read and write notices before it depends on
  // how the data arrives.
  EXPECT_EQ(sock.calls.back(), (Call{"OnClose", 0}));
  EXPECT_EQ(sock.m_hSocket, INVALID_SOCKET);
}

// As the login dialog's connect thread does: a blocking exchange away from
// the GUI thread, then notifications on it.
TEST_F(ESockTest, BlockingLoginOnAnotherThreadThenNoticesOnTheGuiThread) {
  LoopbackPeer peer;
  RecordingSock sock;
  bool sent = false;
  std::string reply(2, '\0');
  std::thread login([&] {
    sent = sock.Create() && sock.Connect("127.0.0.1", peer.Port()) && sock.Send("LOGIN", 5) == 5;
    // A short or failed read empties reply, so the comparison with "OK" below fails.
    if (sent && sock.Receive(reply.data(), 2) != 2) reply.clear();
  });
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.Receive(5), "LOGIN");
  ASSERT_TRUE(peer.Send("OK"));
  // The thread writes sent and reply without a lock, so they are read after the join. The join
  // also ends the blocking use of the socket before SelectEvents changes its mode.
  login.join();
  ASSERT_TRUE(sent);
  EXPECT_EQ(reply, "OK");

  ASSERT_TRUE(sock.SelectEvents(FD_READ | FD_CLOSE));
  ASSERT_TRUE(peer.Send("tick"));
  PumpUntil(driver_, [&] { return sock.received == "tick"; });
  EXPECT_EQ(sock.received, "tick");
}

TEST_F(ESockTest, NoticeForAClosedSocketIsDropped) {
  LoopbackPeer peer;
  RecordingSock sock;
  ConnectTo(sock, peer);
  // Close resets m_hSocket, so the handle is kept for the notice posted afterwards.
  const SOCKET old = sock.m_hSocket;
  ASSERT_TRUE(sock.SelectEvents(FD_READ | FD_CLOSE));
  ASSERT_TRUE(peer.Send("late"));
  sock.Close();
  sock.Close();  // closing twice does nothing
  // The error of 1 matters: FD_READ with error 0 and no data calls no handler even on an open
  // socket, so it would not show that closing was the reason.
  PostMessage(ESockWnd::Handle(), WM_SOCKET_NOTIFY, static_cast<WPARAM>(old), MAKELONG(FD_READ, 1));
  driver_.ProcessPending();
  EXPECT_TRUE(sock.calls.empty());
}

TEST_F(ESockTest, TheSixtyFifthCreateFailsUntilOneCloses) {
  const std::size_t before = ESockWnd::SocketCount();
  std::vector<std::unique_ptr<RecordingSock>> socks;
  // Fills the places still free, however many sockets were open beforehand.
  for (std::size_t i = before; i < ESockWnd::kMaxSockets; ++i) {
    socks.push_back(std::make_unique<RecordingSock>());
    ASSERT_TRUE(socks.back()->Create()) << i;
  }
  RecordingSock extra;
  EXPECT_FALSE(extra.Create());
  EXPECT_EQ(extra.m_hSocket, INVALID_SOCKET);
  socks[3]->Close();
  EXPECT_TRUE(extra.Create());
  socks.clear();  // destructors close
  // What remains is extra, which took the place that socks[3] gave up.
  EXPECT_EQ(ESockWnd::SocketCount(), before + 1);
}

class CountingResolver final : public platform::HostResolver {
 public:
  // Counts failed look-ups too. The address is stored in network byte order, as inet_addr returns
  // it.
  bool ResolveIpv4(const char* host, std::uint32_t* address) override {
    ++lookups;
    if (std::string(host) != "quotes.local") return false;
    *address = winsock::inet_addr("127.0.0.1");
    return true;
  }
  int lookups = 0;
};

// Installs the resolver for one scope and removes it even when an ASSERT returns early. The member
// shared must stay ahead of resolver, which is bound to the object it owns.
struct ResolverScope {
  std::shared_ptr<CountingResolver> shared = std::make_shared<CountingResolver>();
  CountingResolver& resolver = *shared;
  ResolverScope() { platform::SetHostResolver(shared); }
  ~ResolverScope() { platform::SetHostResolver(nullptr); }
};

TEST_F(ESockTest, UnresolvableHostCostsThreeLookUpsAndTwoPauses) {
  ResolverScope scope;
  RecordingSock sock;
  ASSERT_TRUE(sock.Create());
  const std::uint64_t start = driver_.Clock().monotonicMs();
  EXPECT_FALSE(sock.Connect("no-such-host.invalid", 13152));
  EXPECT_EQ(scope.resolver.lookups, 3);
  // The comparison is exact because the time comes from the driver's clock; the two pauses add up
  // to 1000 ms.
  EXPECT_EQ(driver_.Clock().monotonicMs() - start, 1000u);
  EXPECT_EQ(sock.LastError(), WSAEINVAL);
}

TEST_F(ESockTest, HostNamesAndDottedAddressesConnect) {
  ResolverScope scope;
  LoopbackPeer peer;
  RecordingSock byName;
  ASSERT_TRUE(byName.Create());
  EXPECT_TRUE(byName.Connect("quotes.local", peer.Port()));
  EXPECT_EQ(scope.resolver.lookups, 1);
  RecordingSock byAddress;
  ASSERT_TRUE(byAddress.Create());
  EXPECT_TRUE(byAddress.Connect("127.0.0.1", peer.Port()));
  EXPECT_EQ(scope.resolver.lookups, 1) << "a dotted address is not looked up";
}

TEST_F(ESockTest, AcceptFillsTheTargetOutsideTheTable) {
  RecordingSock listener;
  ASSERT_TRUE(listener.Create());
  // Port 0 lets the system choose a free port; getsockname reads the choice back for the client.
  SOCKADDR_IN_WS any{AF_INET_WS, 0, winsock::inet_addr("127.0.0.1"), {}};
  ASSERT_EQ(winsock::bind(listener.m_hSocket, &any, sizeof any), 0);
  ASSERT_EQ(winsock::listen(listener.m_hSocket, 4), 0);
  int length = sizeof any;
  winsock::getsockname(listener.m_hSocket, &any, &length);
  const std::size_t before = ESockWnd::SocketCount();

  RecordingSock client;
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect("127.0.0.1", winsock::ntohs(any.sin_port)));
  RecordingSock target;
  SOCKADDR_IN_WS from{};
  int fromLength = sizeof from;
  // The client is already connected, so this blocking call finds a connection waiting. The target
  // goes in without a Create of its own.
  ASSERT_TRUE(listener.Accept(target, &from, &fromLength));
  EXPECT_NE(target.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(ESockWnd::SocketCount(), before + 1) << "only the client joined the table";
  EXPECT_EQ(from.sin_addr, winsock::inet_addr("127.0.0.1"));
  ASSERT_EQ(client.Send("x", 1), 1);
  char c = 0;
  EXPECT_EQ(target.Receive(&c, 1), 1);
  EXPECT_EQ(c, 'x');
}

}  // namespace
