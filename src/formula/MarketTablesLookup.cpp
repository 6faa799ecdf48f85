/*
 * Forwards the formula engine's look-ups to TDataIO and the settings' colours, answering a null
 * code with null and an out-of-range slot with 0.
 */
#include "formula/MarketTablesLookup.h"

#include "market/TDataIO.h"
#include "market/UtilSettings.h"

const STKNAME* MarketTablesLookup::FindSecurityInMarket(const char* code, int market) {
  return code != nullptr ? TDataIO::FindSecurityInMarket(code, market) : nullptr;
}

const STKNAME* MarketTablesLookup::FindSecurityFromMarket(const char* code, int& market) {
  return code != nullptr ? TDataIO::FindSecurityFromMarket(code, &market) : nullptr;
}

COLORREF MarketTablesLookup::SchemeColour(int slot) {
  return slot >= 0 && slot < kSchemeColourSlots && slot < kColorSlots ? Settings().colors[slot] : 0;
}

void InstallMarketTablesLookup() {
  // Static, so the installed pointer stays valid after this function returns.
  static MarketTablesLookup lookup;
  if (GetMarketLookup() == nullptr) SetMarketLookup(&lookup);
}
