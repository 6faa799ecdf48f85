// Loading the formula stores at start-up: a system store of 500 indicators
// read from disk, deciphered, parsed and every formula compiled, beside its
// two parts (deciphering alone, parsing and compiling alone) as anchors.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "formula/DesEnc.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexFiles.h"
#include "formula/VxIndexManager.h"
#include "platform/files/SaveFile.h"

namespace {

const char* const kKey = "7Q42MWRTZ5KHX83J";

// Formulas of the sizes the shipped set has, with their parameters.
struct Template {
  const char* formula;
  const char* params[3];
};
const Template kTemplates[] = {
    {"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIF,MID);\r\nMACD:(DIF-DEA)*2,COLORSTICK;",
     {"SHORT", "LONG", "MID"}},
    {"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\r\nK:SMA(RSV,M1,1);\r\nD:SMA(K,M2,1);\r\nJ:3*K-2*D;",
     {"N", "M1", "M2"}},
    {"MID:MA(CLOSE,N);\r\nUPPER:MID+P*STD(CLOSE,N);\r\nLOWER:MID-P*STD(CLOSE,N);", {"N", "P", nullptr}},
    {"LC:=REF(CLOSE,1);\r\nRSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;\r\n"
     "RSI2:SMA(MAX(CLOSE-LC,0),N2,1)/SMA(ABS(CLOSE-LC),N2,1)*100;",
     {"N1", "N2", nullptr}},
    {"MA1:MA(CLOSE,M1);\r\nMA2:MA(CLOSE,M2);\r\nMA3:MA(CLOSE,M3);", {"M1", "M2", "M3"}},
};

std::string PlainStoreOf500() {
  CVxIndexManager m;
  for (int g = 0; g < 10; ++g) {
    auto group = std::make_unique<CVxIndexGroup>(("G" + std::to_string(g)).c_str());
    for (int i = 0; i < 50; ++i) {
      const Template& t = kTemplates[(g * 50 + i) % 5];
      auto d = std::make_unique<CVxIndex>();
      for (const char* p : t.params) {
        if (!p) continue;
        CVxIndexParam param{};
        std::strcpy(param.name, p);
        param.minimum = 1;
        param.maximum = 300;
        param.defaultValue = param.current = 12;
        d->AddParam(param);
      }
      CompileFormula(d.get(), t.formula, true);
      std::snprintf(d->name, sizeof d->name, "I%03d", g * 50 + i);
      std::strcpy(d->description, "a benchmark indicator");
      d->SetUsage("usage text of a few words, as the shipped ones have");
      d->flags = kIndexSystem;
      group->AddIndex(std::move(d));
    }
    m.AddGroup(std::move(group));
  }
  return WritePlainIndexStore(m, true);
}

struct Store {
  std::string plain = PlainStoreOf500();
  std::string container = CDesEnc(kKey).EncryptToContainer(plain);
  std::string folder;
  IndexStorePaths paths;
  Store() {
    folder = (std::filesystem::temp_directory_path() / ("kalo-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    paths = {folder + "/VxIndexS.dat", folder + "/vxindexu.dat"};
    platform::SaveFileContents(paths.systemStore, container);
  }
  ~Store() { std::filesystem::remove_all(folder); }
};
Store& TheStore() {
  static Store store;
  return store;
}

void BM_IndexStoreLoad500(benchmark::State& state) {
  Store& s = TheStore();
  for (auto _ : state) {
    CVxIndexManager m;
    LoadIndexFiles(m, s.paths, kKey);
    if (m.TotalCount() != 500) state.SkipWithError("not 500 indicators");
  }
  state.counters["bytes"] = static_cast<double>(s.container.size());
}
BENCHMARK(BM_IndexStoreLoad500)->Unit(benchmark::kMillisecond);

void BM_IndexStoreDecipher500(benchmark::State& state) {
  Store& s = TheStore();
  const CDesEnc cipher(kKey);
  std::string plain;
  for (auto _ : state) {
    cipher.DecryptContainer(s.container, &plain);
    benchmark::DoNotOptimize(plain.data());
  }
}
BENCHMARK(BM_IndexStoreDecipher500)->Unit(benchmark::kMillisecond);

void BM_IndexStoreParseCompile500(benchmark::State& state) {
  Store& s = TheStore();
  for (auto _ : state) {
    CVxIndexManager m;
    int failed = 0;
    ReadPlainIndexStore(s.plain, m, false, &failed);
    benchmark::DoNotOptimize(m.first.get());
  }
}
BENCHMARK(BM_IndexStoreParseCompile500)->Unit(benchmark::kMillisecond);

// A hostile store: n groups of one tiny definition each, merged into a store
// that already holds them (every group and name looked up, every entry
// appended). Linear in n: the time per definition stays flat from 1,000 to
// 8,000 (a walk of the whole list per entry made it grow with n).
std::string PlainStoreOfTiny(int n) {
  CVxIndexManager m;
  for (int g = 0; g < n; ++g) {
    auto group = std::make_unique<CVxIndexGroup>(("G" + std::to_string(g)).c_str());
    auto d = std::make_unique<CVxIndex>();
    CompileFormula(d.get(), "X:C;", true);
    std::snprintf(d->name, sizeof d->name, "T%05d", g);
    group->AddIndex(std::move(d));
    m.AddGroup(std::move(group));
  }
  return WritePlainIndexStore(m, false);
}

void BM_IndexStoreMergeTiny(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string plain = PlainStoreOfTiny(n);
  for (auto _ : state) {
    CVxIndexManager m;
    int failed = 0;
    ReadPlainIndexStore(plain, m, false, &failed);
    ReadPlainIndexStore(plain, m, true, &failed);
    if (m.TotalCount() != 2 * n) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_IndexStoreMergeTiny)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
