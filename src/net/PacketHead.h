// The 10-byte header in front of every packet on both quote-service connections.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/windows/WinTypes.h"

#pragma pack(push, 1)
struct PKTHEAD {
  BYTE magic;       // '@'; the push connection also sees '#' (the server reports a slow network)
  BYTE type;        // message type on the wire
  WORD count;       // packets in the message, at least 1
  WORD index;       // 0-based index of this packet, below count
  WORD length;      // body bytes, at most kMaxPacketBody
  BYTE compressed;  // non-zero: the body is LZW- (or on the push connection zlib-) compressed
  BYTE reserved;
};
#pragma pack(pop)
static_assert(sizeof(PKTHEAD) == 10);
static_assert(offsetof(PKTHEAD, type) == 1);
static_assert(offsetof(PKTHEAD, count) == 2);
static_assert(offsetof(PKTHEAD, index) == 4);
static_assert(offsetof(PKTHEAD, length) == 6);
static_assert(offsetof(PKTHEAD, compressed) == 8);

inline constexpr int kPacketHeadSize = 10;
inline constexpr int kMaxPacketBody = 8192;
inline constexpr int kMaxPacket = kPacketHeadSize + kMaxPacketBody;
inline constexpr BYTE kPacketMagic = '@';
inline constexpr BYTE kSlowNetworkMagic = '#';
inline constexpr BYTE kHeartbeatType = 1;

// Magics the information connection accepts, and the push connection.
inline constexpr std::string_view kInfoMagics = "@";
inline constexpr std::string_view kRealtimeMagics = "@#";

// Body length at most 8192, a magic of the connection, index below count.
inline bool IsValidPacketHead(const PKTHEAD& head, std::string_view magics) {
  return head.length <= kMaxPacketBody && magics.find(static_cast<char>(head.magic)) != std::string_view::npos &&
         head.index < head.count;
}

// Header of a single-packet message the client sends (count 1, index 0, plain).
inline PKTHEAD MakeRequestHead(BYTE type, WORD length) { return PKTHEAD{kPacketMagic, type, 1, 0, length, 0, 0}; }

inline PKTHEAD PacketHeadFromBytes(const BYTE* bytes) {
  PKTHEAD head;
  std::memcpy(&head, bytes, sizeof head);  // the wire is little-endian, as is every host we build for
  return head;
}
