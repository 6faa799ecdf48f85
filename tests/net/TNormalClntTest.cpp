#include "net/TNormalClnt.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/LoopbackPeer.h"
#include "net/InfoDispatcher.h"
#include "net/NetMessages.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "quoteserver/LzwEncoder.h"

namespace {

// Packets written out field by field: magic, type, count (u16 LE), index
// (u16 LE), length (u16 LE), compressed flag, reserved; then the body.
std::string Packet(BYTE type, WORD count, WORD index, const std::string& body, BYTE compressed = 0, BYTE magic = '@') {
  const WORD n = static_cast<WORD>(body.size());
  std::string p = {char(magic),      char(type),     char(count & 0xFF), char(count >> 8), char(index & 0xFF),
                   char(index >> 8), char(n & 0xFF), char(n >> 8),       char(compressed), 0};
  return p + body;
}

std::string Lzw(const std::string& plain) {
  quoteserver::LzwEncoder encoder;
  const auto packed = encoder.encode(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
  return std::string(packed.begin(), packed.end());
}

struct Reply {
  BYTE type;
  WORD count, index;
  std::string body;
  bool operator==(const Reply&) const = default;
};

class RecordingDispatcher : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) override {
    const PKTHEAD& head = client.CurrentHead();
    replies.push_back({head.type, head.count, head.index, std::string(body, body + length)});
    if (onDispatch) onDispatch(client);
    return result;
  }
  std::vector<Reply> replies;
  int result = 0;
  std::function<void(TNormalClnt&)> onDispatch;
};

// Stands in for the main window: counts the disconnect notices.
class FrameWindow : public platform::Window {
 public:
  FrameWindow() { CreateHandle(platform::WindowParams{}); }
  ~FrameWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_SERVER_DISCONNECTED) {
      EXPECT_EQ(wParam, 0u);
      EXPECT_EQ(lParam, 0);
      ++disconnects;
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  int disconnects = 0;
};

class InfoClientTest : public ::testing::Test {
 protected:
  void SetUp() override { Connect(); }

  void Connect() {
    peer_ = std::make_unique<LoopbackPeer>();
    client_ = std::make_unique<TNormalClnt>(frame_.Handle(), dispatcher_);
    ASSERT_TRUE(client_->Create());
    ASSERT_TRUE(client_->Connect("127.0.0.1", peer_->Port()));
    ASSERT_TRUE(peer_->Accept());
  }
  void Select() {
    ASSERT_TRUE(client_->ArmSelect());
    driver_.ProcessPending();
  }
  // The server's bytes, in one send, then the loop runs the notifications.
  void Deliver(const std::string& bytes) {
    ASSERT_TRUE(peer_->Send(bytes));
    driver_.ProcessPending();
  }
  bool Open() const { return client_->m_hSocket != INVALID_SOCKET; }

  platform::TestDriver driver_;
  FrameWindow frame_;
  RecordingDispatcher dispatcher_;
  std::unique_ptr<LoopbackPeer> peer_;
  std::unique_ptr<TNormalClnt> client_;
};

TEST_F(InfoClientTest, BadHeadersCloseTheConnection) {
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"index equals count", std::string("\x40\x05\x02\x00\x02\x00\x00\x00\x00\x00", 10)},
      {"length 8193", std::string("\x40\x05\x01\x00\x00\x00\x01\x20\x00\x00", 10)},
      {"bad magic", std::string("\x23\x05\x01\x00\x00\x00\x00\x00\x00\x00", 10)},
  };
  for (const auto& row : rows) {
    Connect();
    Select();  // runs the notice of the client just replaced
    frame_.disconnects = 0;
    Deliver(row.bytes);
    EXPECT_FALSE(Open()) << row.name;
    EXPECT_EQ(frame_.disconnects, 1) << row.name;
  }
  EXPECT_TRUE(dispatcher_.replies.empty());
}

TEST_F(InfoClientTest, TwoPacketsAndFiveBytesOfAThirdInOneRead) {
  Select();
  const std::string third = Packet(30, 1, 0, "third");
  Deliver(Packet(20, 2, 0, "one") + Packet(20, 2, 1, "two") + third.substr(0, 5));
  EXPECT_EQ(dispatcher_.replies, (std::vector<Reply>{{20, 2, 0, "one"}, {20, 2, 1, "two"}}));
  EXPECT_EQ(client_->Codec().buffered(), 5);
  EXPECT_FALSE(client_->Codec().headPending());
  Deliver(third.substr(5));
  EXPECT_EQ(dispatcher_.replies.size(), 3u);
  EXPECT_EQ(client_->Codec().buffered(), 0);
}

TEST_F(InfoClientTest, HeaderWithPartOfItsBodyWaitsThenDispatches) {
  Select();
  const std::string packet = Packet(21, 1, 0, "0123456789");
  Deliver(packet.substr(0, 13));
  EXPECT_TRUE(dispatcher_.replies.empty());
  EXPECT_TRUE(client_->Codec().headPending());
  EXPECT_EQ(client_->Codec().buffered(), 3);  // the header is off the buffer
  Deliver(packet.substr(13));
  EXPECT_EQ(dispatcher_.replies, (std::vector<Reply>{{21, 1, 0, "0123456789"}}));
  EXPECT_FALSE(client_->Codec().headPending());
}

TEST_F(InfoClientTest, PacketSplitAtEveryBytePositionDispatchesOnce) {
  Select();
  const std::string packet = Packet(22, 1, 0, "split me anywhere");
  for (std::size_t cut = 1; cut < packet.size(); ++cut) {
    dispatcher_.replies.clear();
    Deliver(packet.substr(0, cut));
    EXPECT_TRUE(dispatcher_.replies.empty()) << cut;
    Deliver(packet.substr(cut));
    EXPECT_EQ(dispatcher_.replies, (std::vector<Reply>{{22, 1, 0, "split me anywhere"}})) << cut;
  }
  EXPECT_TRUE(Open());
  EXPECT_EQ(frame_.disconnects, 0);
}

TEST_F(InfoClientTest, CompressedBodies) {
  Select();
  std::string plain;
  for (int i = 0; i < 300; ++i) plain += "rb2501,3562,3570,3555,";
  Deliver(Packet(23, 1, 0, Lzw(plain), 1));
  ASSERT_EQ(dispatcher_.replies.size(), 1u);
  EXPECT_EQ(dispatcher_.replies[0].body, plain);

  Deliver(Packet(23, 1, 0, Lzw(std::string(16385, 'x')), 1));  // decodes past 16384 bytes
  EXPECT_FALSE(Open());
  EXPECT_EQ(frame_.disconnects, 1);
  EXPECT_EQ(dispatcher_.replies.size(), 1u);
}

TEST_F(InfoClientTest, UnknownReplyOrPeerCloseDropsTheConnection) {
  Select();
  dispatcher_.result = -1;
  Deliver(Packet(99, 1, 0, "?") + Packet(20, 1, 0, "never"));
  EXPECT_EQ(dispatcher_.replies.size(), 1u);
  EXPECT_FALSE(Open());
  EXPECT_EQ(frame_.disconnects, 1);

  dispatcher_.result = 0;
  Connect();
  Select();
  peer_->CloseConnection();
  driver_.ProcessPending();
  EXPECT_FALSE(Open());
  EXPECT_EQ(frame_.disconnects, 2);
  client_->OnClose(0);  // already closed: nothing more is posted
  driver_.ProcessPending();
  EXPECT_EQ(frame_.disconnects, 2);
}

// A reply handler that drops the connection (as the request queue does on a
// failed send) ends the read there: the rest of the buffer is not walked.
TEST_F(InfoClientTest, CloseFromAReplyHandlerStopsTheRead) {
  Select();
  dispatcher_.onDispatch = [](TNormalClnt& c) { c.OnClose(0); };
  Deliver(Packet(20, 1, 0, "a") + Packet(20, 1, 0, "b"));
  EXPECT_EQ(dispatcher_.replies.size(), 1u);
  EXPECT_FALSE(Open());
  EXPECT_EQ(frame_.disconnects, 1);
  EXPECT_EQ(client_->Codec().buffered(), 0);
}

TEST_F(InfoClientTest, HeartbeatBytes) {
  Select();
  ASSERT_TRUE(client_->SendHeartbeat());
  EXPECT_EQ(peer_->Receive(10), std::string("\x40\x01\x01\x00\x00\x00\x00\x00\x00\x00", 10));
  EXPECT_TRUE(client_->SendQueue().empty());
}

// The server stops reading: the socket's buffers fill, sends go partial and
// then would block, and the queue holds what the socket has not taken.
TEST_F(InfoClientTest, SendQueueUnderBackPressure) {
  Select();
  std::string expected;
  std::string body(1990, '\0');
  int r = 1;
  for (int i = 0; i < 200000 && r > 0; ++i) {
    std::snprintf(body.data(), body.size(), "request %d", i);
    r = client_->SendPacket(40, reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size()));
    if (r >= 0) expected += Packet(40, 1, 0, body);
  }
  ASSERT_LE(r, 0) << "the socket never pushed back";
  ASSERT_FALSE(client_->SendQueue().empty());

  // 8183 bytes of body are refused outright, and a packet that does not fit the queue too.
  const std::vector<BYTE> big(8183, 'b');
  EXPECT_EQ(client_->SendPacket(41, big.data(), 8183), -1);
  while (client_->SendQueue().room() >= 10 + 16) {
    ASSERT_GE(client_->SendPacket(42, big.data(), 16), 0);
    expected += Packet(42, 1, 0, std::string(16, 'b'));
  }
  const int before = client_->SendQueue().size();
  EXPECT_EQ(client_->SendPacket(43, big.data(), 16), -1);
  EXPECT_EQ(client_->SendQueue().size(), before);
  // The queue holds the tail of what was sent, whatever the socket took
  // meanwhile (the peer's buffers may still have drained into it).
  const std::string now(reinterpret_cast<const char*>(client_->SendQueue().data()), client_->SendQueue().size());
  ASSERT_LE(now.size(), expected.size());
  EXPECT_TRUE(now == expected.substr(expected.size() - now.size()));
  EXPECT_TRUE(Open());

  // The server reads again: write notices flush the rest, in order, byte for byte.
  std::string received;
  for (int round = 0; round < 10000 && received.size() < expected.size(); ++round) {
    received += peer_->Receive(std::min<std::size_t>(65536, expected.size() - received.size()));
    driver_.ProcessPending();
  }
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
  EXPECT_TRUE(client_->SendQueue().empty());
  EXPECT_EQ(frame_.disconnects, 0);
}

TEST_F(InfoClientTest, HeartbeatWithoutRoomClosesTheConnection) {
  Select();
  const std::vector<BYTE> body(1990, 'h');
  while (client_->SendPacket(40, body.data(), 1990) > 0) {
  }
  while (client_->SendQueue().room() >= 10) ASSERT_GE(client_->SendPacket(42, body.data(), 0), 0);
  EXPECT_FALSE(client_->SendHeartbeat());
  EXPECT_FALSE(Open());
  driver_.ProcessPending();
  EXPECT_EQ(frame_.disconnects, 1);
  EXPECT_TRUE(client_->SendQueue().empty());
}

// Login and start-up downloads: request, then header and body reads on the
// still-blocking socket until the last packet of the reply.
TEST_F(InfoClientTest, BlockingExchange) {
  const std::string request(64, 'L');
  ASSERT_EQ(client_->SendPacket(3, reinterpret_cast<const BYTE*>(request.data()), 64), 74);
  EXPECT_EQ(peer_->Receive(74), Packet(3, 1, 0, request));

  std::string plain(5000, 'r');
  ASSERT_TRUE(peer_->Send(Packet(3, 2, 0, "head") + Packet(3, 2, 1, Lzw(plain), 1)));
  std::vector<std::string> bodies;
  do {
    ASSERT_TRUE(client_->ReadHeader());
    ASSERT_GE(client_->ReadBody(), 0);
    bodies.emplace_back(client_->CurrentBody(), client_->CurrentBody() + client_->CurrentBodyLength());
  } while (client_->CurrentHead().index != client_->CurrentHead().count - 1);
  EXPECT_EQ(bodies, (std::vector<std::string>{"head", plain}));
  EXPECT_FALSE(client_->IsSelected());
}

// The body of a header read by the blocking exchange, with whole packets and
// part of a header behind it, in one buffer of the caller's.
TEST_F(InfoClientTest, AnalyzeInfoBodyDispatchesTheCurrentPacketAndTheWholeOnesBehindIt) {
  EXPECT_TRUE(client_->AnalyzeInfoHead()) << "nothing buffered: wait";
  ASSERT_TRUE(peer_->Send(Packet(3, 3, 0, "one").substr(0, 10)));
  ASSERT_TRUE(client_->ReadHeader());
  const std::string data = "one" + Packet(3, 3, 1, "two") + Packet(3, 3, 2, "three").substr(0, 5);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(data.data());
  EXPECT_EQ(client_->AnalyzeInfoBody(bytes, static_cast<int>(data.size())), 3 + 10 + 3);
  EXPECT_EQ(dispatcher_.replies, (std::vector<Reply>{{3, 3, 0, "one"}, {3, 3, 1, "two"}}));

  // A whole header behind with only part of its body: consumed, and its body waits.
  const std::string more = "two" + Packet(3, 3, 2, "three").substr(0, 12);
  EXPECT_EQ(client_->AnalyzeInfoBody(reinterpret_cast<const BYTE*>(more.data()), static_cast<int>(more.size())),
            3 + 10);
  EXPECT_TRUE(client_->Codec().headPending());
  EXPECT_EQ(client_->CurrentHead().index, 2);

  const std::string bad = "three" + std::string("\x23\x05\x01\x00\x00\x00\x00\x00\x00\x00", 10);
  EXPECT_EQ(client_->AnalyzeInfoBody(reinterpret_cast<const BYTE*>(bad.data()), static_cast<int>(bad.size())), -1)
      << "a bad header behind the packet";
}

TEST_F(InfoClientTest, BlockingReadsFailOnBadHeaderSilenceOrClose) {
  EXPECT_EQ(client_->BlockingTimeoutMs(), 15'000);
  client_->SetBlockingTimeoutMs(50);

  ASSERT_TRUE(peer_->Send(std::string("\x40\x05\x01\x00\x01\x00\x00\x00\x00\x00", 10)));
  EXPECT_FALSE(client_->ReadHeader()) << "index equals count";

  EXPECT_FALSE(client_->ReadHeader()) << "a silent server times out";

  ASSERT_TRUE(peer_->Send(Packet(3, 1, 0, "0123456789").substr(0, 15)));
  ASSERT_TRUE(client_->ReadHeader());
  EXPECT_EQ(client_->ReadBody(), -1) << "half a body, then silence";

  ASSERT_TRUE(peer_->Send(Packet(3, 1, 0, "bad lzw", 1)));
  ASSERT_TRUE(client_->ReadHeader());
  EXPECT_EQ(client_->ReadBody(), -1);

  peer_->CloseConnection();
  EXPECT_FALSE(client_->ReadHeader());
}

// A client whose socket hands over one byte per receive while the server
// takes 14 s for each: every receive is inside the 15 s time-out, the read as
// a whole is not.
class TricklingClient : public TNormalClnt {
 public:
  TricklingClient(HWND frame, InfoDispatcher& dispatcher, platform::FakeClock& clock)
      : TNormalClnt(frame, dispatcher), clock_(clock) {}
  int Receive(void* buffer, int length, int flags) override {
    clock_.advance(14'000);
    ++receives;
    return TNormalClnt::Receive(buffer, 1, flags);
  }
  int receives = 0;

 private:
  platform::FakeClock& clock_;
};

TEST(InfoClientBlocking, TheTimeOutBoundsTheWholeRead) {
  platform::TestDriver driver;
  FrameWindow frame;
  RecordingDispatcher dispatcher;
  LoopbackPeer peer;
  TricklingClient client(frame.Handle(), dispatcher, driver.Clock());
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(peer.Send(Packet(3, 1, 0, "body")));
  EXPECT_FALSE(client.ReadHeader());
  EXPECT_EQ(client.receives, 2) << "the second byte arrives 28 s into a 15 s read";
}

// A client whose re-arm of its notifications fails, as when the socket
// window refuses the selection.
class RearmFailingClient : public TNormalClnt {
 public:
  using TNormalClnt::TNormalClnt;
  bool SelectEvents(long events) override { return !failSelect && TNormalClnt::SelectEvents(events); }
  bool failSelect = false;
};

// The re-arm closes the connection when it fails: the bytes handed to the
// socket are lost with it, so the send must not be reported as done.
TEST(InfoClientQueue, FlushWhoseReArmFailsReportsFailure) {
  platform::TestDriver driver;
  FrameWindow frame;
  RecordingDispatcher dispatcher;
  LoopbackPeer peer;
  RearmFailingClient client(frame.Handle(), dispatcher);
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(client.ArmSelect());
  driver.ProcessPending();
  client.failSelect = true;
  const BYTE body[4] = {1, 2, 3, 4};
  EXPECT_EQ(client.SendPacket(40, body, 4), -1);
  EXPECT_EQ(client.m_hSocket, INVALID_SOCKET);
  driver.ProcessPending();
  EXPECT_EQ(frame.disconnects, 1);
}

}  // namespace
