/*
 * Runs the WinSock layer against a peer on the loopback address and checks its results, error
 * numbers and window notices. The fixture starts the library, opens sockets and closes them again,
 * while a window turns each socket message into a record that the tests compare as a list. A
 * typical test connects, selects events for the window, lets the peer act, and pumps the driver
 * until the notices have come. Pumping is essential, because notices reach the window as messages.
 * Several tests then pump once more to show that no surplus notice follows.
 */
#include "platform/sockets/WinSock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"

namespace {

namespace ws = winsock;

// One socket message unpacked. The defaulted comparison lets a test compare whole lists, so a
// missing, extra or misplaced notice fails as surely as a wrong error number.
struct Notice {
  SOCKET socket;
  int event;
  int error;
  bool operator==(const Notice&) const = default;
};

// A window that records socket notifications.
class NoticeWindow final : public platform::Window {
 public:
  NoticeWindow() {
    platform::WindowParams p;
    p.className = "NoticeWindow";
    CreateHandle(p);
  }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != WM_SOCKET_NOTIFY) return Window::WndProc(msg, wParam, lParam);
    // The socket travels in wParam, the event in the low word of lParam and the error in its high
    // word.
    notices.push_back({static_cast<SOCKET>(wParam), LOWORD(lParam), HIWORD(lParam)});
    return 0;
  }
  std::vector<Notice> notices;
};

class WinSockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA_WS data;
    ws::WSAStartup(0x0202, &data);
  }
  void TearDown() override {
    // Sockets are closed before the library is shut down. A test that closes a socket itself must
    // not list it here, or it would be closed twice.
    for (SOCKET s : opened_) ws::closesocket(s);
    ws::WSACleanup();
  }
  // Connects before the peer accepts, on the same thread, which works because the listening side
  // completes the connection from its backlog. The socket is listed for closing before anything
  // can fail. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  SOCKET Connected(LoopbackPeer& peer) {
    const SOCKET s = ws::socket(AF_INET_WS, SOCK_STREAM_WS, 0);
    opened_.push_back(s);
    SOCKADDR_IN_WS a{};
    a.sin_family = AF_INET_WS;
    a.sin_port = ws::htons(static_cast<std::uint16_t>(peer.Port()));
    a.sin_addr = ws::inet_addr("127.0.0.1");
    EXPECT_EQ(ws::connect(s, &a, sizeof a), 0);
    EXPECT_TRUE(peer.Accept());
    return s;
  }

  // The driver is declared first, so it exists before the window is created and outlives it when
  // the members are destroyed in reverse order.
  platform::TestDriver driver_;
  NoticeWindow window_;
  std::vector<SOCKET> opened_;
};

TEST_F(WinSockTest, BlockingPhaseSendsAndReceivesThenSelectionNotifies) {
  LoopbackPeer peer;
  const SOCKET s = Connected(peer);
  ASSERT_EQ(ws::send(s, "login", 5, 0), 5);
  EXPECT_EQ(peer.Receive(5), "login");
  ASSERT_TRUE(peer.Send("reply"));
  char buffer[16];
  ASSERT_EQ(ws::recv(s, buffer, 5, 0), 5) << "blocking receive waits for the reply";

  ASSERT_EQ(ws::WSAAsyncSelect(s, window_.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_WRITE | FD_CLOSE), 0);
  PumpUntil(driver_, [&] { return !window_.notices.empty(); });
  EXPECT_EQ(window_.notices, (std::vector<Notice>{{s, FD_WRITE, 0}})) << "first selection of a connected socket";

  window_.notices.clear();
  // The five bytes of "reply" were already taken, so nothing is waiting and a socket that still
  // blocked would hang here.
  EXPECT_EQ(ws::recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK) << "selected sockets no longer block";
  ws::WSAAsyncSelect(s, window_.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_WRITE | FD_CLOSE);
  driver_.ProcessPending();
  EXPECT_TRUE(window_.notices.empty()) << "re-selecting owes no FD_WRITE";
}

TEST_F(WinSockTest, ReadNoticeComesAgainOnlyAfterARecv) {
  LoopbackPeer peer;
  const SOCKET s = Connected(peer);
  ws::WSAAsyncSelect(s, window_.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_CLOSE);
  ASSERT_TRUE(peer.Send("abcdef"));
  PumpUntil(driver_, [&] { return !window_.notices.empty(); });
  ASSERT_TRUE(peer.Send("gh"));
  // No recv has answered the first notice yet, so the arrival of "gh" must not add a second one.
  driver_.ProcessPending();
  EXPECT_EQ(window_.notices, (std::vector<Notice>{{s, FD_READ, 0}}));

  char buffer[4];
  ASSERT_EQ(ws::recv(s, buffer, 3, 0), 3) << ws::WSAGetLastError();  // data still waiting: another notice
  PumpUntil(driver_, [&] { return window_.notices.size() >= 2; });
  EXPECT_EQ(window_.notices.size(), 2u);
  unsigned long waiting = 0;
  ASSERT_EQ(ws::ioctlsocket(s, FIONREAD, &waiting), 0);
  // Eight bytes were sent and three read, so 8 - 3 = 5 remain.
  EXPECT_EQ(waiting, 5u);
}

TEST_F(WinSockTest, CloseIsReportedOnceAfterTheDataWasRead) {
  LoopbackPeer peer;
  const SOCKET s = Connected(peer);
  ws::WSAAsyncSelect(s, window_.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_CLOSE);
  ASSERT_TRUE(peer.Send("bye"));
  peer.CloseConnection();
  PumpUntil(driver_, [&] { return !window_.notices.empty(); });
  // The extra pump gives a close notice that came too early the chance to show itself.
  driver_.ProcessPending();
  EXPECT_EQ(window_.notices, (std::vector<Notice>{{s, FD_READ, 0}})) << "close waits behind unread data";
  char buffer[8];
  EXPECT_EQ(ws::recv(s, buffer, sizeof buffer, 0), 3);
  PumpUntil(driver_, [&] { return window_.notices.size() >= 2; });
  EXPECT_EQ(window_.notices, (std::vector<Notice>{{s, FD_READ, 0}, {s, FD_CLOSE, 0}}));
  EXPECT_EQ(ws::recv(s, buffer, sizeof buffer, 0), 0) << "end of stream";
}

TEST_F(WinSockTest, ResetIsReportedWithItsError) {
  LoopbackPeer peer;
  const SOCKET s = Connected(peer);
  ws::WSAAsyncSelect(s, window_.Handle(), WM_SOCKET_NOTIFY, FD_READ | FD_CLOSE);
  peer.Reset();
  PumpUntil(driver_, [&] { return !window_.notices.empty(); });
  EXPECT_EQ(window_.notices, (std::vector<Notice>{{s, FD_CLOSE, WSAECONNRESET}}));
}

TEST_F(WinSockTest, NonBlockingConnectEndsWithConnectAndWriteNotices) {
  LoopbackPeer peer;
  const SOCKET s = ws::socket(AF_INET_WS, SOCK_STREAM_WS, IPPROTO_TCP_WS);
  opened_.push_back(s);
  // Selecting before connecting makes the socket non-blocking, so connect may return while the
  // connection is still being made.
  ws::WSAAsyncSelect(s, window_.Handle(), WM_SOCKET_NOTIFY, FD_CONNECT | FD_WRITE | FD_READ);
  SOCKADDR_IN_WS a{AF_INET_WS, ws::htons(static_cast<std::uint16_t>(peer.Port())), ws::inet_addr("127.0.0.1"), {}};
  const int result = ws::connect(s, &a, sizeof a);
  // A loopback connection may also complete at once. Both outcomes are accepted, and the order of
  // the notices is checked for the pending one.
  if (result == SOCKET_ERROR) {
    EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);
  }
  ASSERT_TRUE(peer.Accept());
  PumpUntil(driver_, [&] { return window_.notices.size() >= 2; });
  ASSERT_GE(window_.notices.size(), 1u);
  if (result == SOCKET_ERROR) {
    EXPECT_EQ(window_.notices[0], (Notice{s, FD_CONNECT, 0}));
    EXPECT_EQ(window_.notices[1], (Notice{s, FD_WRITE, 0}));
  }
}

TEST_F(WinSockTest, ErrorsUseWinSockNumbers) {
  SOCKADDR_IN_WS nowhere{AF_INET_WS, 0, ws::inet_addr("127.0.0.1"), {}};
  {
    // The peer lives just long enough to lend its port number. After the block nobody listens
    // there, so the connection is refused.
    LoopbackPeer closedSoon;
    nowhere.sin_port = ws::htons(static_cast<std::uint16_t>(closedSoon.Port()));
  }
  const SOCKET s = ws::socket(AF_INET_WS, SOCK_STREAM_WS, 0);
  opened_.push_back(s);
  EXPECT_EQ(ws::connect(s, &nowhere, sizeof nowhere), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAECONNREFUSED);
  char c;
  EXPECT_EQ(ws::recv(0x7FFFFFF0, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAENOTSOCK);
  // A host name is not looked up; whatever is not a dotted address gives the all-ones value. The
  // next line shows that a good address comes back in network byte order.
  EXPECT_EQ(ws::inet_addr("quotes.example"), 0xFFFFFFFFu);
  EXPECT_EQ(ws::inet_addr("10.0.0.1"), ws::htonl(0x0A000001));
}

TEST_F(WinSockTest, BlockingReceiveGivesUpAfterItsTimeOut) {
  LoopbackPeer peer;
  const SOCKET s = Connected(peer);
  // The time-out is passed as a four-byte count of milliseconds, the Windows form, and not as a
  // seconds and microseconds structure.
  const DWORD timeoutMs = 20;
  ASSERT_EQ(ws::setsockopt(s, SOL_SOCKET_WS, SO_RCVTIMEO_WS, reinterpret_cast<const char*>(&timeoutMs), 4), 0);
  char c;
  EXPECT_EQ(ws::recv(s, &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAETIMEDOUT);
}

TEST_F(WinSockTest, HandlesAreNeverReused) {
  const SOCKET a = ws::socket(AF_INET_WS, SOCK_STREAM_WS, 0);
  ws::closesocket(a);
  const SOCKET b = ws::socket(AF_INET_WS, SOCK_STREAM_WS, 0);
  opened_.push_back(b);
  EXPECT_NE(a, b);
  // The old handle must fail instead of closing b, which would happen if the number had been given
  // out again.
  EXPECT_EQ(ws::closesocket(a), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAENOTSOCK);
}

}  // namespace
