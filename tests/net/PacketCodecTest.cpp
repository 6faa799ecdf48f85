/*
 * Feeds hand-built wire bytes to the packet codec and compares what reaches the handler. Bytes are
 * copied to the codec's write position and then announced with Received, which takes off headers,
 * unpacks compressed bodies and dispatches complete packets before it returns. The handler records
 * these calls and can also fail or reset the codec from inside one. The tests cover cuts at
 * arbitrary places, refused headers, size limits and the fault left behind.
 */
#include "net/PacketCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/LCompressLite.h"
#include "quoteserver/LzwEncoder.h"

namespace {

using Bytes = std::vector<BYTE>;

// Packets as they appear on the wire, written out field by field:
// magic, type, count (u16 LE), index (u16 LE), length (u16 LE), compressed, reserved.
Bytes Packet(BYTE magic, BYTE type, WORD count, WORD index, const std::string& body, BYTE compressed = 0) {
  // The length field is taken from the body, so a packet built here agrees with itself; tests for
  // wrong lengths write their header bytes out instead. A body of 86 bytes gives 56 00.
  const WORD n = static_cast<WORD>(body.size());
  Bytes b = {magic,
             type,
             BYTE(count & 0xFF),
             BYTE(count >> 8),
             BYTE(index & 0xFF),
             BYTE(index >> 8),
             BYTE(n & 0xFF),
             BYTE(n >> 8),
             compressed,
             0};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Seen {
  BYTE magic, type;
  WORD count, index;
  std::string body;
  bool operator==(const Seen&) const = default;
};

// Stands in for a connection. It keeps copies of the bodies, because the pointer it gets is into a
// buffer that later packets reuse.
class RecordingHandler : public PacketHandler {
 public:
  void OnPacketHead(const PKTHEAD& head) override { magics += static_cast<char>(head.magic); }
  // Gives the unpacked length, or -1 when decoding fails, which the codec turns into its
  // decompression fault.
  int DecompressBody(const BYTE* body, int length, BYTE* out, int capacity) override {
    int n = 0;
    return lzw.Decode(body, length, out, capacity, &n) == LCompressLite::kOk ? n : -1;
  }
  int OnPacket(const PKTHEAD& head, const BYTE* body, int length) override {
    seen.push_back({head.magic, head.type, head.count, head.index, std::string(body, body + length)});
    // Runs after the packet is recorded, so a packet whose callback resets the codec still counts
    // as seen.
    if (onPacket) onPacket();
    return result;
  }

  LCompressLite lzw;
  std::vector<Seen> seen;
  std::string magics;
  int result = 0;
  std::function<void()> onPacket;
};

// The handler comes before the codec because the codec is constructed with a reference to it.
struct CodecFixture : ::testing::Test {
  RecordingHandler handler;
  PacketCodec codec{kInfoMagics, handler};

  // Feeds the bytes from "from" up to but not including "to"; the default end is cut back to the
  // size. The piece must fit in the writable space, as it is copied straight into the codec's
  // buffer.
  bool Feed(const Bytes& bytes, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, bytes.size());
    const int n = static_cast<int>(to - from);
    EXPECT_LE(n, codec.WritableBytes());
    std::memcpy(codec.WritePtr(), bytes.data() + from, n);
    return codec.Received(n);
  }
  // Shows bytes not yet used. Once a header has been taken off, these are body bytes alone.
  std::string Buffered() const { return std::string(codec.bufferedBytes(), codec.bufferedBytes() + codec.buffered()); }
};

TEST(PacketHead, LayoutMatchesWire) {
  const Bytes wire = Packet('@', 0x67, 0x0102, 0x0001, std::string(86, 'x'));
  // Distinct low and high bytes reveal a swap: the count 0x0102 travels as 02 01.
  const PKTHEAD head = PacketHeadFromBytes(wire.data());
  EXPECT_EQ(head.magic, '@');
  EXPECT_EQ(head.type, 0x67);
  EXPECT_EQ(head.count, 0x0102);
  EXPECT_EQ(head.index, 1);
  EXPECT_EQ(head.length, 86);
  EXPECT_EQ(head.compressed, 0);
  const PKTHEAD heartbeat = MakeRequestHead(kHeartbeatType, 0);
  const Bytes heartbeatWire = {0x40, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Comparing memory shows that the struct is laid out as the 10 wire bytes without padding. A
  // request is packet 0 of 1, hence the 01 00 in the count.
  EXPECT_EQ(std::memcmp(&heartbeat, heartbeatWire.data(), 10), 0);
}

struct BadHeadRow {
  const char* name;
  Bytes bytes;
};

TEST_F(CodecFixture, BadHeadersAreRefused) {
  // The index counts from 0, so with a count of 2 only 0 and 1 are valid, and a count of 0 allows
  // none. The length 8193 is 0x2001, written 01 20.
  const BadHeadRow rows[] = {
      {"index equals count", {0x40, 0x05, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"count 0", {0x40, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"length 8193", {0x40, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0x00}},
      {"length 65535", {0x40, 0x05, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
      {"slow-network magic on the information connection",
       {0x23, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"other magic", {0x41, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const BadHeadRow& r : rows) {
    // Starts each row with an empty buffer and no fault from the row before.
    codec.Reset();
    EXPECT_FALSE(Feed(r.bytes)) << r.name;
    EXPECT_EQ(codec.fault(), PacketCodec::Fault::kBadHead) << r.name;
  }
  EXPECT_TRUE(handler.seen.empty());
}

TEST_F(CodecFixture, BadHeaderBehindAGoodPacket) {
  // The second header has index 1 with count 1. The good packet in front is dispatched before this
  // is found, and the fault differs from that of a bad first header.
  const Bytes bytes = Join({Packet('@', 7, 1, 0, "ok"), {0x40, 0x05, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}});
  EXPECT_FALSE(Feed(bytes));
  EXPECT_EQ(codec.fault(), PacketCodec::Fault::kBadNextHead);
  ASSERT_EQ(handler.seen.size(), 1u);
}

TEST_F(CodecFixture, TwoPacketsAndPartOfAThird) {
  const Bytes third = Packet('@', 9, 1, 0, "third");
  const Bytes bytes =
      Join({Packet('@', 7, 2, 0, "first"), Packet('@', 7, 2, 1, "second"), Bytes(third.begin(), third.begin() + 5)});
  ASSERT_TRUE(Feed(bytes));
  const std::vector<Seen> expected = {{'@', 7, 2, 0, "first"}, {'@', 7, 2, 1, "second"}};
  EXPECT_EQ(handler.seen, expected);
  // Half a header stays in the buffer and nothing is pending, since a header is taken off only
  // when all 10 bytes are there.
  EXPECT_EQ(codec.buffered(), 5);
  EXPECT_FALSE(codec.headPending());
  ASSERT_TRUE(Feed(third, 5));
  EXPECT_EQ(handler.seen.size(), 3u);
  EXPECT_EQ(codec.buffered(), 0);
}

TEST_F(CodecFixture, HeaderWithPartOfItsBodyWaits) {
  const Bytes bytes = Packet('@', 7, 1, 0, "0123456789");
  // 14 bytes are the header and 4 of 10 body bytes. The next piece brings the body to 9, which
  // must still wait, and the last byte completes it.
  ASSERT_TRUE(Feed(bytes, 0, 14));
  EXPECT_TRUE(handler.seen.empty());
  EXPECT_TRUE(codec.headPending());
  EXPECT_EQ(Buffered(), "0123");  // the header is off the buffer
  ASSERT_TRUE(Feed(bytes, 14, 19));
  EXPECT_TRUE(handler.seen.empty());
  ASSERT_TRUE(Feed(bytes, 19));
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].body, "0123456789");
  EXPECT_FALSE(codec.headPending());
  EXPECT_EQ(codec.buffered(), 0);
}

// A stream of several packets, cut once at every byte position and also fed one
// byte at a time, dispatches each packet exactly once and in order.
TEST_F(CodecFixture, EverySplitDispatchesOnce) {
  const Bytes bytes = Join({Packet('@', 7, 3, 0, "alpha"), Packet('@', 7, 3, 1, ""), Packet('@', 7, 3, 2, "gamma!"),
                            Packet('@', 1, 1, 0, "")});
  const std::vector<Seen> expected = {
      {'@', 7, 3, 0, "alpha"}, {'@', 7, 3, 1, ""}, {'@', 7, 3, 2, "gamma!"}, {'@', 1, 1, 0, ""}};
  // The four packets take 15 + 10 + 16 + 10 = 51 bytes. The cuts at 0 and 51 also feed an empty
  // piece, which must succeed without dispatching anything.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    codec.Reset();
    handler.seen.clear();
    ASSERT_TRUE(Feed(bytes, 0, cut)) << cut;
    ASSERT_TRUE(Feed(bytes, cut)) << cut;
    EXPECT_EQ(handler.seen, expected) << "cut at " << cut;
    EXPECT_EQ(codec.buffered(), 0) << cut;
    EXPECT_FALSE(codec.headPending()) << cut;
  }
  codec.Reset();
  handler.seen.clear();
  for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_TRUE(Feed(bytes, i, i + 1));
  EXPECT_EQ(handler.seen, expected);
}

TEST_F(CodecFixture, LargestBodyFillsTheBufferExactly) {
  const Bytes bytes = Packet('@', 7, 1, 0, std::string(kMaxPacketBody, 'z'));
  // The buffer holds one header plus the largest body and no more, so a change to either constant
  // has to keep this sum.
  ASSERT_EQ(bytes.size(), std::size_t(PacketCodec::kReceiveBufferSize));
  ASSERT_TRUE(Feed(bytes, 0, 5000));
  ASSERT_TRUE(Feed(bytes, 5000));
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].body.size(), std::size_t(kMaxPacketBody));
}

TEST_F(CodecFixture, CompressedBodies) {
  quoteserver::LzwEncoder encoder;
  std::string plain;
  // 400 times 21 characters is 8400 bytes, longer than a body may be on the wire. The handler must
  // therefore expect unpacked bodies above the packet limit.
  for (int i = 0; i < 400; ++i) plain += "IF2412 3562.4 3562.6 ";
  const Bytes packed = encoder.encode(reinterpret_cast<const BYTE*>(plain.data()), plain.size());
  ASSERT_TRUE(Feed(Packet('@', 11, 1, 0, std::string(packed.begin(), packed.end()), 1)));
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0].body, plain);

  // 16385 plain bytes cannot fit the decompression buffer.
  const Bytes tooBig = encoder.encode(Bytes(16385, 'q'));
  EXPECT_FALSE(Feed(Packet('@', 11, 1, 0, std::string(tooBig.begin(), tooBig.end()), 1)));
  EXPECT_EQ(codec.fault(), PacketCodec::Fault::kDecompressFailed);

  // Clears the fault and the leftovers of the failed packet, so the next failure comes from its
  // own bytes.
  codec.Reset();
  EXPECT_FALSE(Feed(Packet('@', 11, 1, 0, "not lzw", 1)));
  EXPECT_EQ(codec.fault(), PacketCodec::Fault::kDecompressFailed);
  EXPECT_EQ(handler.seen.size(), 1u);
}

TEST_F(CodecFixture, DispatcherFailureIsFatal) {
  handler.result = -1;
  // A negative result from the handler ends the parse at once: the first packet is recorded and
  // the second never reaches it.
  EXPECT_FALSE(Feed(Join({Packet('@', 99, 1, 0, "x"), Packet('@', 7, 1, 0, "y")})));
  EXPECT_EQ(codec.fault(), PacketCodec::Fault::kDispatchFailed);
  EXPECT_EQ(handler.seen.size(), 1u);
}

// A handler that closes the connection mid-read (the codec is reset) stops the
// parse: no later packet of the stale buffer is dispatched and nothing is left.
TEST_F(CodecFixture, CloseFromInsideTheHandlerStopsTheParse) {
  handler.onPacket = [this] { codec.Reset(); };
  // Received still reports success, because a close by the handler is no fault of the stream. The
  // caller cannot take true to mean that the connection is still open.
  EXPECT_TRUE(Feed(Join({Packet('@', 7, 1, 0, "a"), Packet('@', 7, 1, 0, "b"), Packet('@', 7, 1, 0, "c")})));
  EXPECT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(codec.buffered(), 0);
  EXPECT_FALSE(codec.headPending());
}

TEST(PacketCodecRealtime, SlowNetworkMagicIsAcceptedAndSeen) {
  RecordingHandler handler;
  PacketCodec codec(kRealtimeMagics, handler);
  // The set of accepted magics is given to the constructor; '#' is refused under kInfoMagics but
  // passes here, and the handler hears of it through OnPacketHead.
  const Bytes bytes = Join({Packet('#', 7, 1, 0, "slow"), Packet('@', 7, 1, 0, "fine")});
  std::memcpy(codec.WritePtr(), bytes.data(), bytes.size());
  ASSERT_TRUE(codec.Received(static_cast<int>(bytes.size())));
  EXPECT_EQ(handler.magics, "#@");
  EXPECT_EQ(handler.seen.size(), 2u);
}

}  // namespace
