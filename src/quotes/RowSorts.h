// The quote list's rows and the sorts of quote lists and rankings. Every sort
// works in place, swaps whole rows and never swaps equal keys. GUI thread
// only (the code and finance sorts read the market tables).
#pragma once

#include <cstdint>

#include "market/LiveQuotes.h"
#include "market/STKPTR.h"

#pragma pack(push, 1)
// A row: a copy of a block member whose six spare bytes carry the change
// stamp and the change flags of the last live quote.
struct ReportRow {
  std::uint8_t market;
  std::uint8_t cls;
  std::uint16_t index;     // code index in the market's name table
  std::uint16_t position;  // position in the block (the order of column 0)
  std::uint16_t stamp;     // flash counter when the flags were set
  std::uint32_t flags;     // RowChangeFlags, 0: no highlight
};
#pragma pack(pop)
static_assert(sizeof(ReportRow) == 12);

// The flags field holds the live quote's RealChangeFlag bits (market/LiveQuotes.h).

inline STKPTR RowInstrument(const ReportRow& r) { return STKPTR(r.market, r.cls, r.index); }

// Stable sorts (equal keys keep their order). flag 1: ordinal and code
// ascending, finance largest first.
void SortRowsByOrdinal(ReportRow* rows, int count, int flag);
// By market and class of the name record, then the code's bytes; stops where
// a row has no name record, leaving the rows as they are at that point.
void SortRowsByCode(ReportRow* rows, int count, int flag);
// Finance columns 46-53 and 57 only; 0 for a market without finance records.
void SortRowsByFinanceField(ReportRow* rows, int count, int flag, int column);
// Rows with parallel values (flag 1: larger first): Shell passes with halving
// gaps, then the cocktail pass of SortRowsByValueFinal.
void SortRowsByValue(ReportRow* rows, double* values, int count, int flag);
void SortRowsByValueFinal(ReportRow* rows, double* values, int count, int flag);
// The first k entries become the k best values in order (flag 1: largest).
void SortTopByValue(STKPTR* items, double* values, int count, int k, int flag);
