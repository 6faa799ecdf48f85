// What the formula engine needs of the market tables: instrument look-up for
// cross-instrument references and the current colour scheme. The market-data
// side implements it; tests install a stand-in. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/windows/WinTypes.h"

struct STKNAME;

// Market indexes of the two domestic stock exchanges, which codes written with
// "SH" or "SZ" name.
inline constexpr int kMarketShanghai = 0;
inline constexpr int kMarketShenzhen = 1;
// A bare code is looked up from this market on, so a six-digit stock code
// without its prefix never binds to a stock market.
inline constexpr int kFirstMarketForBareCode = 2;
inline constexpr int kSchemeColourSlots = 64;

class MarketLookup {
 public:
  virtual ~MarketLookup() = default;
  // Name-table record of a code in one market (case-insensitive); null when
  // absent or when the market index is out of range.
  virtual const STKNAME* FindSecurityInMarket(const char* code, int market) = 0;
  // Record of a code searched from `market` on through the later markets;
  // `market` is updated to where it was found. Null when absent.
  virtual const STKNAME* FindSecurityFromMarket(const char* code, int& market) = 0;
  // Colour (0x00BBGGRR) of slot 0-63 of the current colour scheme.
  virtual COLORREF SchemeColour(int slot) = 0;
};

// The installed look-up, or null when none is (then no instrument exists and
// every scheme colour is 0). The caller keeps ownership.
MarketLookup* GetMarketLookup();
void SetMarketLookup(MarketLookup* lookup);
