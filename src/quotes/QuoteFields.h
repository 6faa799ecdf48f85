// The value of a report column for an instrument, read from the live market
// tables (quote, name, tick history, finance and class records), and the
// colour of a price against its reference. GUI thread only (the tables are).
#pragma once

#include <cstdint>

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

// The index the contribution column (58) weighs against: "000300" of market 0.
struct ContributionReference {
  int codeIndex = -1;  // -1: not found
  std::uint32_t prevClose = 0;
};
ContributionReference& ContributionIndex();
// Looks the reference index up in the market tables (the main window does it
// at start-up and after code tables change).
void FindContributionIndex();

// 1 with the column's value in *out, 0 when the cell stays empty. Column 31
// writes the quote's 32-bit time word into the first 4 bytes of *out.
int GetQuoteFieldValue(STKPTR instrument, int column, double* out);

// Colour-table slot (COLOR20 flat 19, COLOR21 rise 20, COLOR19 fall 18) of a
// price against its reference, compared signed; 0 counts as flat.
int PriceColorSlot(std::int64_t price, std::int64_t reference);
// The colour of that slot in the current scheme.
COLORREF PriceColor(std::int64_t price, std::int64_t reference);
// A scheme colour by its key number: SchemeColor(17) is COLOR17.
COLORREF SchemeColor(int key);
