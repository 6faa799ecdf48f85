// Framing of the quote-service connections: 10-byte header, body of at most
// 8192 bytes, optionally compressed. Used by the information client and the
// push client alike.
//
// Owns the receive buffer (one header plus the largest body) and the
// decompression buffer. Received bytes are parsed in place: every whole packet
// is handed to the handler in one pass and only an unfinished tail stays,
// moved to the front. A header whose body is still incomplete is taken off the
// buffer and kept as "pending". Nothing is allocated on this path.
// GUI thread only.
#pragma once

#include <string_view>

#include "net/PacketHandler.h"
#include "net/PacketHead.h"

class PacketCodec {
 public:
  static constexpr int kReceiveBufferSize = kMaxPacket;
  static constexpr int kPlainBufferSize = 16384;

  // Why the last parse failed; the client turns it into its trace text.
  enum class Fault { kNone, kBadHead, kBadNextHead, kDecompressFailed, kDispatchFailed };

  PacketCodec(std::string_view magics, PacketHandler& handler);
  PacketCodec(const PacketCodec&) = delete;
  PacketCodec& operator=(const PacketCodec&) = delete;

  // The free end of the receive buffer, for the socket to read into.
  BYTE* WritePtr() { return buffer_ + count_; }
  int WritableBytes() const { return kReceiveBufferSize - count_; }
  bool Full() const { return count_ >= kReceiveBufferSize; }

  // Adds n bytes just read into WritePtr() and consumes every whole packet.
  // False means the connection must be dropped (see fault()).
  bool Received(int n);
  // Adds n bytes just read into WritePtr(), leaving them to AnalyzeHead.
  void Append(int n) { count_ += n; }

  // Consumes what the receive buffer holds.
  bool AnalyzeHead();
  // Dispatches the current packet, whose body starts at data, and every further
  // whole packet behind it. Returns the bytes consumed, or -1.
  int AnalyzeBody(const BYTE* data, int available);

  // Forgets buffered bytes and the pending header (the connection closed).
  void Reset();

  // Blocking exchange: takes a header read from the socket; false when it is bad.
  bool TakeHead(const BYTE* bytes);
  // Blocking exchange: the receive buffer, where the body of the current header
  // is read to (the buffer is empty while the socket is blocking).
  BYTE* BodyBuffer() { return buffer_; }
  // The plain form of a body of the current header: *plain points at the body
  // itself or into the decompression buffer. Returns its length, or -1.
  int PlainBody(const BYTE* body, int length, const BYTE** plain);

  const PKTHEAD& head() const { return head_; }
  bool headPending() const { return headPending_; }
  int buffered() const { return count_; }
  const BYTE* bufferedBytes() const { return buffer_; }
  Fault fault() const { return fault_; }

 private:
  bool takeHead(const BYTE* bytes, Fault faultIfBad);
  void drop(int n);
  bool fail(Fault f);
  int failBody(Fault f);

  std::string_view magics_;
  PacketHandler& handler_;
  PKTHEAD head_{};
  bool headPending_ = false;
  Fault fault_ = Fault::kNone;
  unsigned resets_ = 0;  // counts Reset() calls, so a parse notices a close from inside its handler
  int count_ = 0;
  BYTE buffer_[kReceiveBufferSize];
  BYTE plain_[kPlainBufferSize];
};
