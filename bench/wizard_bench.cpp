// The keyboard wizard's matching per typed key over 10 markets of 5,000
// instruments each (codes, names, short codes, pinyin initials), beside a
// plain Qt filter of the same list: QString prefix tests, case ignored, on
// code, name and short code of every instrument.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/wizard/WizardMatcher.h"

namespace {

// Both benchmarks type the same ten texts against equal sets of 50,000 generated instruments, each
// held in a function-local static so that it is built once and outside the timed loop. The matcher
// reaches its set through the WizardInstruments interface; the Qt filter first copies codes, names
// and short codes into three parallel string lists. One iteration is all ten texts, so the item
// rate counts typed texts.
constexpr int kMarkets = 10;
constexpr int kPerMarket = 5000;
const char* const kTexts[] = {"c", "cu", "cu3", "cu30", "cu305", "6", "60", "600", "TJ", "IF"};

// Names of two first-level characters and a digit, so the pinyin test has
// something to read on every instrument.
std::string GbkName(int i) {
  // Lead bytes stay within B0 to D7 and trail bytes within A1 to FA. For i = 43 the bytes are B3
  // CC B1 A7 and the digit 3.
  std::string n;
  n += static_cast<char>(0xB0 + i % 40);
  n += static_cast<char>(0xA1 + i % 90);
  n += static_cast<char>(0xB0 + (i / 40) % 40);
  n += static_cast<char>(0xA1 + (i / 7) % 90);
  n += static_cast<char>('0' + i % 10);
  return n;
}

// An instrument's market and codeIndex equal its place in the tables, and ShortCode relies on that
// to find its entry.
struct Instruments final : app::WizardInstruments {
  Instruments() {
    for (int m = 0; m < kMarkets; ++m) {
      auto& names = markets[m];
      names.resize(kPerMarket);
      shorts[m].resize(kPerMarket);
      for (int i = 0; i < kPerMarket; ++i) {
        STKNAME& s = names[i];
        s.market = static_cast<std::uint8_t>(m);
        s.codeIndex = static_cast<std::uint16_t>(i);
        // Market 0 gets letter codes, i = 27 giving bb1304, and the others six digits, market 3
        // with i = 42 giving 300042. Letter codes repeat every 2028 instruments, so market 0 holds
        // duplicates.
        const std::string code =
            m == 0 ? std::string(1, 'a' + i % 26) + std::string(1, 'a' + (i / 26) % 26) + std::to_string(1301 + i % 12)
                   : std::to_string(100000 * m + i);
        std::strncpy(s.code, code.c_str(), sizeof s.code - 1);
        const std::string name = GbkName(i + m);
        std::memcpy(s.name, name.data(), name.size());
        // Codes are six characters long and fill the copy, so the string ends at the seventh byte,
        // which resize left zero.
        std::strncpy(shorts[m][i].data(), code.c_str(), 6);
      }
    }
  }
  int MarketCount() const override { return kMarkets; }
  int MarketType(int m) const override { return m == 0 ? 2 : 1; }
  int MemberCount(int) const override { return kPerMarket; }
  const STKNAME* Member(int m, int i) const override { return &markets[m][i]; }
  const char* ShortCode(const STKNAME& s) const override { return shorts[s.market][s.codeIndex].data(); }
  // A linear scan that returns the first of several equal codes, or null when there is none.
  const STKNAME* Find(const char* code, int market) const override {
    for (const STKNAME& s : markets[market])
      if (std::strcmp(s.code, code) == 0) return &s;
    return nullptr;
  }
  std::vector<STKNAME> markets[kMarkets];
  std::vector<std::array<char, 7>> shorts[kMarkets];
};

void BM_WizardMatchPerKey(benchmark::State& state) {
  static Instruments in;
  app::WizardSources sources;
  sources.instruments = &in;
  sources.year = 2013;
  app::WizardMatcher matcher;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const char* t : kTexts) {
      matcher.Match(t, sources);
      found += matcher.Matches().size();
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * std::size(kTexts));
}
BENCHMARK(BM_WizardMatchPerKey)->Unit(benchmark::kMillisecond);

void BM_QtStringFilterPerKeyAnchor(benchmark::State& state) {
  static Instruments in;
  static QStringList codes, names, shorts;
  // The lists are static too, and the test keeps a repeated call from appending everything again.
  // Instrument i of market m sits at m * 5000 + i in all three.
  if (codes.isEmpty()) {
    for (int m = 0; m < kMarkets; ++m)
      for (int i = 0; i < kPerMarket; ++i) {
        const STKNAME& s = in.markets[m][i];
        codes << QString::fromLatin1(s.code);
        names << QString::fromLocal8Bit(s.name, static_cast<int>(strnlen(s.name, sizeof s.name)));
        shorts << QString::fromLatin1(in.shorts[m][i].data());
      }
  }
  std::vector<int> hits;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const char* t : kTexts) {
      const QString text = QString::fromLatin1(t);
      hits.clear();
      // Stops at 512 hits, so the cost depends on the text: "6" ends at index 30511, inside market
      // 6, while "cu3" begins no code here and scans the whole list.
      for (int i = 0; i < codes.size() && hits.size() < 512; ++i)
        if (codes[i].startsWith(text, Qt::CaseInsensitive) || names[i].startsWith(text, Qt::CaseInsensitive) ||
            shorts[i].startsWith(text, Qt::CaseInsensitive))
          hits.push_back(i);
      found += hits.size();
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * std::size(kTexts));
}
BENCHMARK(BM_QtStringFilterPerKeyAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
