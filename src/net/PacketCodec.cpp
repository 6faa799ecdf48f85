/*
 * Turns the byte stream of one connection into packets. Received adds bytes and AnalyzeHead works
 * from the front of the buffer, where headPending_ tells whether a header or the body of head_
 * comes first. AnalyzeBody then loops over the whole packets and reports how many bytes its caller
 * may drop. The handler can trigger Reset in the middle of this, so resets_ is compared before
 * count_ is touched again.
 */
#include "net/PacketCodec.h"

#include <cstring>

PacketCodec::PacketCodec(std::string_view magics, PacketHandler& handler) : magics_(magics), handler_(handler) {}

void PacketCodec::Reset() {
  count_ = 0;
  headPending_ = false;
  ++resets_;
}

bool PacketCodec::fail(Fault f) {
  fault_ = f;
  return false;
}

int PacketCodec::failBody(Fault f) {
  fault_ = f;
  return -1;
}

bool PacketCodec::takeHead(const BYTE* bytes, Fault faultIfBad) {
  head_ = PacketHeadFromBytes(bytes);
  if (!IsValidPacketHead(head_, magics_)) return fail(faultIfBad);
  handler_.OnPacketHead(head_);
  return true;
}

bool PacketCodec::TakeHead(const BYTE* bytes) { return takeHead(bytes, Fault::kBadHead); }

void PacketCodec::drop(int n) {
  count_ -= n;
  if (count_ > 0) std::memmove(buffer_, buffer_ + n, count_);
}

bool PacketCodec::Received(int n) {
  Append(n);
  return AnalyzeHead();
}

bool PacketCodec::AnalyzeHead() {
  const unsigned resets = resets_;
  if (headPending_) {
    if (count_ < head_.length) return true;
    const int consumed = AnalyzeBody(buffer_, count_);
    if (consumed < 0) return false;
    // After a Reset count_ is already 0, and dropping would drive it negative.
    if (resets_ == resets) drop(consumed);
    return true;
  }
  if (count_ < kPacketHeadSize) return true;
  if (!takeHead(buffer_, Fault::kBadHead)) return false;
  // With a 100-byte body and 60 bytes buffered, the header is dropped, 50 body bytes move to the
  // front and the next call waits until 100 are there.
  if (count_ - kPacketHeadSize < head_.length) {
    drop(kPacketHeadSize);
    headPending_ = true;
    return true;
  }
  const int consumed = AnalyzeBody(buffer_ + kPacketHeadSize, count_ - kPacketHeadSize);
  if (consumed < 0) return false;
  if (resets_ == resets) drop(kPacketHeadSize + consumed);
  return true;
}

int PacketCodec::PlainBody(const BYTE* body, int length, const BYTE** plain) {
  if (!head_.compressed) {
    *plain = body;
    return length;
  }
  const int n = handler_.DecompressBody(body, length, plain_, kPlainBufferSize);
  if (n < 0 || n > kPlainBufferSize) return -1;
  *plain = plain_;
  return n;
}

int PacketCodec::AnalyzeBody(const BYTE* data, int available) {
  const unsigned resets = resets_;
  int consumed = 0;
  for (;;) {
    const BYTE* plain = nullptr;
    const int plainLength = PlainBody(data + consumed, head_.length, &plain);
    if (plainLength < 0) return failBody(Fault::kDecompressFailed);
    if (handler_.OnPacket(head_, plain, plainLength) < 0) return failBody(Fault::kDispatchFailed);
    // Closed from inside the handler: the buffer is gone, stop here.
    if (resets_ != resets) return 0;
    consumed += head_.length;
    if (available - consumed < kPacketHeadSize) {
      headPending_ = false;
      return consumed;
    }
    if (!takeHead(data + consumed, Fault::kBadNextHead)) return -1;
    consumed += kPacketHeadSize;
    // consumed already includes the header just taken, so the caller's drop leaves the partial
    // body at the front, where AnalyzeHead expects it while headPending_ is set.
    if (available - consumed < head_.length) {
      headPending_ = true;
      return consumed;
    }
  }
}
