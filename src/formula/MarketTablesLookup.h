// The program's market look-up for the formula engine: instruments from the
// market tables' name records and colours from the current colour scheme.
// GUI thread only.
#pragma once

#include "formula/MarketLookup.h"

class MarketTablesLookup : public MarketLookup {
 public:
  const STKNAME* FindSecurityInMarket(const char* code, int market) override;
  const STKNAME* FindSecurityFromMarket(const char* code, int& market) override;
  COLORREF SchemeColour(int slot) override;
};

// Installs the process's one MarketTablesLookup unless a look-up is installed.
void InstallMarketTablesLookup();
