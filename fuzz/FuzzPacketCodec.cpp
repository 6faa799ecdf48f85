// Packet framing of the quote-service connections: the bytes arrive in
// pieces of every size, as the socket hands them over; bodies marked
// compressed go through the real decoder.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "net/LCompressLite.h"
#include "net/PacketCodec.h"

namespace {

class Handler : public PacketHandler {
 public:
  int DecompressBody(const BYTE* body, int length, BYTE* out, int capacity) override {
    int plain = 0;
    return decoder_.Decode(body, length, out, capacity, &plain) == LCompressLite::kOk ? plain : -1;
  }
  int OnPacket(const PKTHEAD& head, const BYTE* body, int length) override {
    if (length < 0 || length > PacketCodec::kPlainBufferSize) __builtin_trap();
    volatile BYTE sink = 0;
    for (int i = 0; i < length; ++i) sink = sink ^ body[i];  // every byte handed over must be readable
    return head.type == 0xFF ? -1 : 0;                       // one type plays a failing reply handler
  }

 private:
  LCompressLite decoder_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool realtime = data[0] & 1;
  const std::size_t piece = std::max<std::size_t>(1, data[1]) * ((data[0] >> 1) + 1);
  Handler handler;
  PacketCodec codec(realtime ? kRealtimeMagics : kInfoMagics, handler);
  for (std::size_t at = 2; at < size;) {
    if (codec.Full()) return 0;  // the client drops such a connection
    const std::size_t n = std::min({piece, size - at, static_cast<std::size_t>(codec.WritableBytes())});
    std::memcpy(codec.WritePtr(), data + at, n);
    at += n;
    if (!codec.Received(static_cast<int>(n))) return 0;
  }
  return 0;
}
