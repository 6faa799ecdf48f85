// Finds an instrument's row by code for the pushed quotes, which name every
// instrument by code: a hash of each market's name table that answers exactly
// as TMarketData::FindCodeIndex does (the first row with the code, letters in
// any case), without its walk through thousands of names for every record.
// Rebuilt when a market's table is replaced; a code it does not know is looked
// up the slow way, so a table rewritten in place is never answered wrongly.
// GUI thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class TMarketData;
struct STKNAME;

class QuoteCodeIndex {
 public:
  // The row of code in the market, or -1.
  int Find(TMarketData& market, const char* code);

 private:
  struct Table {
    const STKNAME* names = nullptr;
    int count = -1;
    std::unordered_map<std::uint64_t, int> rows;
  };
  void rebuild(Table& table, const TMarketData& market);

  std::vector<Table> tables_;
};
