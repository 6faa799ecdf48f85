/*
 * Keeps unsent packets back to back from the start of bytes_, so data() and size() describe one
 * contiguous run.
 */
#include "net/PacketSendQueue.h"

#include <algorithm>
#include <cstring>

int PacketSendQueue::Append(const PKTHEAD& head, const BYTE* body, int bodyLength) {
  if (bodyLength < 0 || bodyLength > kMaxRequestBody) return -1;
  if (kPacketHeadSize + bodyLength > room()) return -1;
  std::memcpy(bytes_ + length_, &head, kPacketHeadSize);
  if (bodyLength > 0) std::memcpy(bytes_ + length_ + kPacketHeadSize, body, bodyLength);
  length_ += kPacketHeadSize + bodyLength;
  return 0;
}

void PacketSendQueue::Drop(int n) {
  // Clamping keeps length_ from going negative or growing, whatever n is.
  n = std::clamp(n, 0, length_);
  length_ -= n;
  if (length_ > 0) std::memmove(bytes_, bytes_ + n, length_);
}
