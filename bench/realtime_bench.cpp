// The push client's record dispatch: 120-byte full quotes of 256 subscribed
// instruments spread over a 5,000-instrument futures market, applied to the
// quote tables through DispatchRealData, from plain, zlib and LZW bodies. The
// anchor copies the same records with memcpy in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/LCompressLite.h"
#include "net/TRealDataClnt.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "quoteserver/ByteWriter.h"
#include "quoteserver/LzwEncoder.h"
#include "quoteserver/MarketFiles.h"
#include "quoteserver/ServerClock.h"
#include "quoteserver/SyntheticMarket.h"
#include "quoteserver/WireRecords.h"

namespace {

// One shared fixture builds a synthetic market on disk, loads it into the quote tables and
// prepares the same quote records as plain, zlib and LZW bodies. Each dispatch benchmark feeds its
// set of bodies to one client, unpacking inside the timed loop where needed, so the gap to the
// plain run is the cost of decompression. The quote tables are shared and keep their contents from
// one benchmark to the next. All four benchmarks count records as items, which makes their rates
// directly comparable.
constexpr int kInstruments = 5000;
constexpr int kSubscribed = 256;
constexpr int kFuturesMarket = 2;
constexpr std::size_t kRecordsPerBody = 68;  // 8160 bytes, as the service packs them
// 2026-12-14 10:00:30 market time (UTC+8).
constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

class QuietWindow : public platform::Window {
 public:
  QuietWindow() { CreateHandle(platform::WindowParams{}); }
  ~QuietWindow() override { DestroyHandle(); }
};

struct Fixture {
  Fixture() {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    quoteserver::ServerClock clock(kMorningMs);
    quoteserver::SyntheticMarket market(1, clock, 4, kInstruments);
    quoteserver::MarketFiles files(market);
    const auto* mkinfo = files.find("mkinfo.cfg");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // InitMarkets runs.
    std::ofstream(tree.path("cfg/mkinfo.cfg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(mkinfo->data.data()), mkinfo->data.size());
    const auto& markets = market.markets();
    for (std::size_t m = 0; m < markets.size(); ++m) {
      std::vector<fixtures::NameDesc> names;
      for (const auto* inst : market.instrumentsOf(static_cast<int>(m)))
        names.push_back(
            {inst->market, inst->cls, inst->code, "N", inst->divisor, inst->volumeUnit, inst->decimals, inst->index});
      fixtures::WriteNameTable(tree.path("data/" + markets[m].folder + "/nametbl." + markets[m].ext), names);
    }
    // Has to follow the writing of the market configuration and the name tables above, and precede
    // the first dispatch into the quote tables.
    TDataIO::InitMarkets(true, 0);
    // Two rounds of quotes half an hour apart, so every record changes its instrument.
    const auto all = market.instrumentsOf(kFuturesMarket);
    for (int round = 0; round < 2; ++round) {
      const std::uint32_t packed = clock.marketPacked(8) + static_cast<std::uint32_t>(round * 30);
      const std::uint64_t moment = quoteserver::SyntheticMarket::momentKey(packed, 30);
      quoteserver::ByteWriter w;
      for (int i = 0; i < kSubscribed; ++i) {
        // Integer scaling spreads the picks evenly: with 5,000 instruments, i = 1 gives index 19
        // and i = 255 gives 4980, so the last pick stays in range.
        const auto* inst = all[static_cast<std::size_t>(i) * all.size() / kSubscribed];
        quoteserver::WireRecords::fullQuote(w, *inst, market.quoteAt(*inst, moment));
      }
      const std::vector<std::uint8_t> records = w.take();
      // 256 records make 30,720 bytes: three bodies of 8,160 and a last one of 6,240 (52 records).
      // Cuts fall on record boundaries, so no record spans two bodies.
      for (std::size_t at = 0; at < records.size(); at += kRecordsPerBody * 120) {
        const std::size_t n = std::min(kRecordsPerBody * 120, records.size() - at);
        plain.emplace_back(records.begin() + at, records.begin() + at + n);
        // In and out value: compress takes the buffer's capacity here and replaces it with the
        // packed length, to which z is then trimmed.
        uLongf size = compressBound(n);
        std::vector<std::uint8_t> z(size);
        compress(z.data(), &size, plain.back().data(), n);
        z.resize(size);
        zlib.push_back(std::move(z));
        // A new encoder for each body, so no dictionary carries over and each body can be decoded
        // by itself.
        lzw.push_back(quoteserver::LzwEncoder().encode(plain.back()));
      }
    }
    client = std::make_unique<TRealDataClnt>(window.Handle());
  }
  ~Fixture() {
    // The client goes before the quote tables it writes to, and before the window whose handle it
    // was given.
    client.reset();
    TDataIO::DeleteMarkets();
  }
  // Instruments of the futures market whose quote has a last price (all 256 once dispatched).
  double Quoted() const {
    // A missing market gives 0 instead of a crash, since the loop tests m first.
    TMarketData* m = TDataIO::Market(kFuturesMarket);
    int n = 0;
    for (int i = 0; m && i < m->Count(); ++i) n += m->Quotes()[i].last != 0;
    return n;
  }
  // Two rounds of 256 records give 512, the items credited to each iteration.
  std::size_t Records() const {
    std::size_t n = 0;
    for (const auto& b : plain) n += b.size() / 120;
    return n;
  }

  // Members are destroyed in reverse order, so the window goes before the driver, and the
  // directory tree outlives both.
  fixtures::TempInstallTree tree;
  platform::TestDriver driver;
  QuietWindow window;
  std::unique_ptr<TRealDataClnt> client;
  std::vector<std::vector<std::uint8_t>> plain, zlib, lzw;
};

// Built on the first call, before that benchmark's timed loop, then reused until the process
// exits.
Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_DispatchPlain(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    // Bodies run in round order, so the second round's quotes are replaced by the first's when the
    // next iteration starts, and records keep bringing changes.
    for (const auto& body : f.plain) f.client->DispatchRealData(8, body.data(), static_cast<int>(body.size()));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * f.Records()));
  state.counters["quoted"] = f.Quoted();
}
BENCHMARK(BM_DispatchPlain);

void BM_DispatchZlib(benchmark::State& state) {
  Fixture& f = Shared();
  static BYTE out[16384];
  for (auto _ : state) {
    for (const auto& body : f.zlib) {
      // Reset for each body because uncompress overwrites it with the unpacked length; 16,384
      // bytes hold the largest body, 8,160.
      uLongf size = sizeof out;
      uncompress(out, &size, body.data(), body.size());
      f.client->DispatchRealData(8, out, static_cast<int>(size));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * f.Records()));
}
BENCHMARK(BM_DispatchZlib);

void BM_DispatchLzw(benchmark::State& state) {
  Fixture& f = Shared();
  static BYTE out[16384];
  static LCompressLite decoder;
  for (auto _ : state) {
    for (const auto& body : f.lzw) {
      int size = 0;
      decoder.Decode(body.data(), static_cast<int>(body.size()), out, sizeof out, &size);
      f.client->DispatchRealData(8, out, size);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * f.Records()));
}
BENCHMARK(BM_DispatchLzw);

// The anchor: the same records copied into 256 quote-sized slots.
void BM_MemcpyAnchor(benchmark::State& state) {
  Fixture& f = Shared();
  static BYTE slots[kSubscribed][154];
  for (auto _ : state) {
    std::size_t k = 0;
    for (const auto& body : f.plain) {
      for (std::size_t at = 0; at + 120 <= body.size(); at += 120)
        std::memcpy(slots[k++ % kSubscribed], &body[at], 120);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * f.Records()));
}
BENCHMARK(BM_MemcpyAnchor);

}  // namespace
