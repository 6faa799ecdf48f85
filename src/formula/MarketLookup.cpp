/*
 * Keeps the process-wide look-up pointer, null until set and not deleted here.
 */
#include "formula/MarketLookup.h"

namespace {
MarketLookup* g_lookup = nullptr;
}

MarketLookup* GetMarketLookup() { return g_lookup; }

void SetMarketLookup(MarketLookup* lookup) { g_lookup = lookup; }
