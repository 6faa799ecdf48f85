// Quote-service wire: LZW body decoding and packet framing.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "net/LCompressLite.h"
#include "net/PacketCodec.h"
#include "quoteserver/LzwEncoder.h"

namespace {

using Bytes = std::vector<BYTE>;

// About 16 KB of quote-like records (prices walking, some noise) that the
// encoder packs to roughly 8 KB, as a busy push packet would be.
Bytes QuoteLikePlain(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  std::uint32_t price = 356'200;
  while (out.size() + 120 <= size) {
    BYTE rec[120] = {};
    rec[0] = 1;
    rec[1] = static_cast<BYTE>(rng() % 4);
    for (int k = 0; k < 24; ++k) {
      price = price + static_cast<std::uint32_t>(rng() % 9) * 2 - 8;
      std::memcpy(rec + 4 * k, &price, 4);
    }
    for (int k = 96; k < 120; ++k) rec[k] = static_cast<BYTE>(rng() % 3 == 0 ? rng() : 0);
    out.insert(out.end(), rec, rec + sizeof rec);
  }
  return out;
}

void BM_LzwDecode8KBody(benchmark::State& state) {
  const Bytes plain = QuoteLikePlain(16300, 1);
  quoteserver::LzwEncoder encoder;
  const Bytes packed = encoder.encode(plain);
  LCompressLite lzw;
  std::vector<BYTE> out(PacketCodec::kPlainBufferSize);
  for (auto _ : state) {
    int n = 0;
    const int r =
        lzw.Decode(packed.data(), static_cast<int>(packed.size()), out.data(), static_cast<int>(out.size()), &n);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.data());
    if (r != 0 || n != static_cast<int>(plain.size())) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(plain.size()));
  state.counters["in_bytes"] = static_cast<double>(packed.size());
  state.counters["out_bytes"] = static_cast<double>(plain.size());
}
BENCHMARK(BM_LzwDecode8KBody)->Unit(benchmark::kMicrosecond);

// The anchor: the same plain body compressed by zlib (default level) and
// inflated into the same buffer, one stream reset per body, as the decoder
// above reuses its dictionary.
void BM_ZlibInflate8KBodyAnchor(benchmark::State& state) {
  const Bytes plain = QuoteLikePlain(16300, 1);
  uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    return state.SkipWithError("compress failed");
  }
  packed.resize(packedSize);
  std::vector<BYTE> out(PacketCodec::kPlainBufferSize);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return state.SkipWithError("inflateInit failed");
  for (auto _ : state) {
    inflateReset(&z);
    z.next_in = packed.data();
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    benchmark::DoNotOptimize(out.data());
    if (r != Z_STREAM_END || z.total_out != plain.size()) state.SkipWithError("inflate failed");
  }
  inflateEnd(&z);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(plain.size()));
  state.counters["in_bytes"] = static_cast<double>(packed.size());
}
BENCHMARK(BM_ZlibInflate8KBodyAnchor)->Unit(benchmark::kMicrosecond);

// Only the per-body cost that does not depend on size: the dictionary reset
// after a body that filled some 8000 entries, then a few codes.
void BM_LzwDecodeResetCost(benchmark::State& state) {
  quoteserver::LzwEncoder encoder;
  Bytes noise(12000);
  std::mt19937 rng(5);
  for (auto& b : noise) b = static_cast<BYTE>(rng());
  const Bytes big = encoder.encode(noise);
  const Bytes tiny = encoder.encode(Bytes{'a', 'b', 'c'});
  LCompressLite lzw;
  std::vector<BYTE> out(PacketCodec::kPlainBufferSize);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lzw.Decode(big.data(), static_cast<int>(big.size()), out.data(), static_cast<int>(out.size()), &n);
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        lzw.Decode(tiny.data(), static_cast<int>(tiny.size()), out.data(), static_cast<int>(out.size()), &n));
  }
}
BENCHMARK(BM_LzwDecodeResetCost)->Unit(benchmark::kMicrosecond);

class CountingHandler : public PacketHandler {
 public:
  int DecompressBody(const BYTE*, int, BYTE*, int) override { return -1; }
  int OnPacket(const PKTHEAD& head, const BYTE* body, int length) override {
    ++packets;
    sum += body[length - 1];
    return 0;
  }
  std::int64_t packets = 0;
  unsigned sum = 0;
};

// A stream of plain 8 KB packets fed to the codec as a socket would: each read
// fills the free end of the receive buffer, so packets arrive cut anywhere.
void BM_FrameAndDispatchPlain8K(benchmark::State& state) {
  Bytes stream;
  for (int i = 0; i < 64; ++i) {
    const PKTHEAD head{'@', 40, 64, static_cast<WORD>(i), kMaxPacketBody, 0, 0};
    const BYTE* h = reinterpret_cast<const BYTE*>(&head);
    stream.insert(stream.end(), h, h + kPacketHeadSize);
    stream.insert(stream.end(), kMaxPacketBody, static_cast<BYTE>(i));
  }
  CountingHandler handler;
  PacketCodec codec(kInfoMagics, handler);
  std::size_t at = 0;
  for (auto _ : state) {
    const int n = std::min<int>(codec.WritableBytes(), static_cast<int>(stream.size() - at));
    std::memcpy(codec.WritePtr(), stream.data() + at, n);
    if (!codec.Received(n)) state.SkipWithError("framing failed");
    at += n;
    if (at == stream.size()) at = 0;
  }
  state.SetItemsProcessed(handler.packets);
  state.SetBytesProcessed(handler.packets * kMaxPacket);
  benchmark::DoNotOptimize(handler.sum);
}
BENCHMARK(BM_FrameAndDispatchPlain8K);

}  // namespace
