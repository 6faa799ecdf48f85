/*
 * Checks that the send queue takes a packet whole or not at all. Append puts the 10-byte header
 * and the body behind what is waiting, and Drop removes sent bytes from the front.
 */
#include "net/PacketSendQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Contents(const PacketSendQueue& q) { return std::string(q.data(), q.data() + q.size()); }

TEST(PacketSendQueue, RequestBodyLimit) {
  PacketSendQueue queue;
  // With its header this body makes 8193 bytes. The refusal must leave the 13 bytes already queued
  // as they were.
  const std::vector<BYTE> body(8183, 0xAB);
  ASSERT_EQ(queue.Append(MakeRequestHead(5, 3), body.data(), 3), 0);
  const std::string before = Contents(queue);
  EXPECT_EQ(queue.Append(MakeRequestHead(5, 8183), body.data(), 8183), -1);
  EXPECT_EQ(Contents(queue), before);
  // The explicit length of 10 is needed because the header contains zero bytes, which would end a
  // plain literal early.
  EXPECT_EQ(std::string(before.begin(), before.begin() + 10),
            std::string("\x40\x05\x01\x00\x00\x00\x03\x00\x00\x00", 10));
}

TEST(PacketSendQueue, FullQueueRefusesAndPartialSendKeepsTheRest) {
  PacketSendQueue queue;
  const std::vector<BYTE> body(2028, 0x11);
  ASSERT_EQ(queue.Append(MakeRequestHead(5, 2028), body.data(), 2028), 0);     // 2038 queued
  ASSERT_EQ(queue.Append(MakeRequestHead(kHeartbeatType, 0), nullptr, 0), 0);  // exactly 2048
  EXPECT_EQ(queue.size(), PacketSendQueue::kCapacity);
  EXPECT_EQ(queue.Append(MakeRequestHead(kHeartbeatType, 0), nullptr, 0), -1);
  EXPECT_EQ(queue.size(), PacketSendQueue::kCapacity);

  // The heartbeat moves to the front, and the freed space can be used again: 10 + 10 = 20.
  queue.Drop(2038);  // the socket took the first packet only
  EXPECT_EQ(Contents(queue), std::string("\x40\x01\x01\x00\x00\x00\x00\x00\x00\x00", 10));
  EXPECT_EQ(queue.Append(MakeRequestHead(kHeartbeatType, 0), nullptr, 0), 0);
  EXPECT_EQ(queue.size(), 20);
}

}  // namespace
