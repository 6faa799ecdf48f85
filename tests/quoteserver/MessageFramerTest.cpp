/*
 * Checks how message bodies are cut into packets, using a small 64-byte body limit so that the
 * expected sizes can be worked out by hand. Records are never split and each packet repeats a
 * head, a stream may be cut anywhere but not with a tiny tail, and a single body may be
 * compressed.
 */
#include "quoteserver/MessageFramer.h"

#include <gtest/gtest.h>

namespace quoteserver {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a head that records the arguments it was called with, so a test can read back the packet
// number, first record and record count.
MessageFramer::HeadFn head(std::uint8_t marker) {
  return [marker](std::size_t packet, std::size_t first, std::size_t n) {
    return Bytes{marker, static_cast<std::uint8_t>(packet), static_cast<std::uint8_t>(first),
                 static_cast<std::uint8_t>(n)};
  };
}

TEST(MessageFramerTest, RecordsStayWholeBehindARepeatedHead) {
  const MessageFramer framer(false, 64);
  const Bytes records(10 * 20, 0xAB);  // ten 20-byte records; three fit behind a 4-byte head
  const auto packets = framer.records(12, records, 20, 4, 4, head(7));
  ASSERT_EQ(packets.size(), 4u);
  const std::size_t counts[] = {3, 3, 3, 1};
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const Packet& p = packets[i];
    EXPECT_EQ(p.header.type, 12);
    EXPECT_EQ(p.header.count, 4);
    EXPECT_EQ(p.header.index, i);
    // (64 - 4) / 20 gives three records a packet, so the lengths are 64, 64, 64 and 24.
    EXPECT_EQ(p.header.length, 4 + 20 * counts[i]);
    EXPECT_EQ((Bytes{p.body.begin(), p.body.begin() + 4}),
              (Bytes{7, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(3 * i),
                     static_cast<std::uint8_t>(counts[i])}));
  }
  // The header as it goes out: '@', type, count, index, length, flag, 0.
  const Bytes wire = packets[3].bytes();
  EXPECT_EQ((Bytes{wire.begin(), wire.begin() + 10}), (Bytes{0x40, 12, 4, 0, 3, 0, 24, 0, 0, 0}));
}

TEST(MessageFramerTest, NoRecordsStillSendsTheHeadAndBigRecordsGoOneAPacket) {
  const MessageFramer framer(false, 64);
  const auto empty = framer.records(20, {}, 20, 14, 14, head(1));
  ASSERT_EQ(empty.size(), 1u);
  // The length follows the 4 bytes the callback returned, not the 14 passed in the call.
  EXPECT_EQ(empty[0].header.length, 4);
  const auto big = framer.records(40, Bytes(3 * 256, 1), 256, 14, 14, head(2));
  ASSERT_EQ(big.size(), 3u);
  // A 256-byte record exceeds the 64-byte limit but still goes out whole, alone behind its head.
  EXPECT_EQ(big[0].header.length, 4 + 256);
}

TEST(MessageFramerTest, AStreamNeverEndsWithAPacketOfTenBytesOrLess) {
  const MessageFramer framer(false, 64);
  const auto packets = framer.stream(111, Bytes(64 + 5, 3));
  ASSERT_EQ(packets.size(), 2u);
  // A plain cut of 69 bytes would leave 64 and 5; six bytes move to the last packet, giving 58 and
  // 11.
  EXPECT_EQ(packets[0].header.length, 64 - 6);
  EXPECT_EQ(packets[1].header.length, 11);
}

TEST(MessageFramerTest, CompressedBodiesCarryTheFlag) {
  const MessageFramer framer(true);
  const auto packets = framer.single(12, Bytes(4000, 0x20));
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].header.compressed, 1);
  // The length is that of the compressed body, not of the 4000 bytes put in.
  EXPECT_LT(packets[0].header.length, 4000);
  EXPECT_EQ(packets[0].header.length, packets[0].body.size());
}

}  // namespace
}  // namespace quoteserver
