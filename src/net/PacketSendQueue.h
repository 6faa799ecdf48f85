// The send queue of a quote-service client: 2048 bytes that the socket has not
// taken yet. A packet goes in whole or not at all. GUI thread only.
#pragma once

#include "net/PacketHead.h"

class PacketSendQueue {
 public:
  static constexpr int kCapacity = 2048;
  // A whole packet, header included, is at most 8192 bytes on the way out.
  static constexpr int kMaxRequestBody = kMaxPacketBody - kPacketHeadSize;

  // Appends header and body. -1, with the queue untouched, when the body is
  // over kMaxRequestBody or the queue has no room for the packet; else 0.
  int Append(const PKTHEAD& head, const BYTE* body, int bodyLength);

  const BYTE* data() const { return bytes_; }
  int size() const { return length_; }
  bool empty() const { return length_ == 0; }
  int room() const { return kCapacity - length_; }
  // Removes the first n bytes (those the socket accepted).
  void Drop(int n);
  void Clear() { length_ = 0; }

 private:
  BYTE bytes_[kCapacity];
  int length_ = 0;
};
