#include "market/QuoteCodeIndex.h"

#include <cstring>

#include "market/TMarketData.h"

namespace {

constexpr std::size_t kCodeWidth = sizeof(STKNAME::code);

// The code's bytes (at most `readable` of them are read), ASCII letters
// folded, as one number; false when it is too long for any name record. A
// name record's code fills its field with no NUL after it when it has 7
// characters: only the field is read there.
bool KeyOf(const char* code, std::size_t readable, std::uint64_t* key) {
  const std::size_t n = strnlen(code, readable);
  if (n > kCodeWidth) return false;
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(code[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    k |= static_cast<std::uint64_t>(c) << (8 * i);
  }
  *key = k;
  return true;
}

}  // namespace

void QuoteCodeIndex::rebuild(Table& table, const TMarketData& market) {
  table.names = market.Names();
  table.count = market.Count();
  table.rows.clear();
  table.rows.reserve(static_cast<std::size_t>(table.count));
  for (int i = 0; i < table.count; ++i) {
    std::uint64_t key;
    if (KeyOf(table.names[i].code, kCodeWidth, &key)) table.rows.emplace(key, i);  // the first row keeps the code
  }
}

int QuoteCodeIndex::Find(TMarketData& market, const char* code) {
  std::uint64_t key;
  if (!code || !*code || !market.Names() || !KeyOf(code, kCodeWidth + 1, &key)) return -1;
  const auto m = static_cast<std::size_t>(market.MarketIndex());
  if (m >= tables_.size()) tables_.resize(m + 1);
  Table& table = tables_[m];
  if (table.names != market.Names() || table.count != market.Count()) rebuild(table, market);
  const auto it = table.rows.find(key);
  if (it != table.rows.end()) {
    std::uint64_t stored;
    if (KeyOf(table.names[it->second].code, kCodeWidth, &stored) && stored == key) return it->second;
  }
  // Not indexed, or the table changed under the index: ask the table, and
  // index it afresh when it knows the code after all.
  const int row = market.FindCodeIndex(code);
  if (row >= 0 || it != table.rows.end()) rebuild(table, market);
  return row;
}
