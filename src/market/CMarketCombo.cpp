/*
 * Finds which of a combo's markets applies at a given minute, treating the start times as a daily
 * cycle.
 */
#include "market/CMarketCombo.h"

bool CMarketCombo::Contains(int market) const {
  for (const CMarketComboUnit& u : units) {
    if (u.market == market) return true;
  }
  return false;
}

// With starts at 540 and 1200, minute 600 gives the first market and 1300 the second; minute 100
// precedes both, so yesterday's latest, the second, still holds. An empty combo gives 0.
int CMarketCombo::MarketInEffect(unsigned minute) const {
  if (minute > 1440) minute -= 1440;
  const CMarketComboUnit* begun = nullptr;   // latest start today, not at 0
  const CMarketComboUnit* latest = nullptr;  // latest start of all: in effect since yesterday
  for (const CMarketComboUnit& u : units) {
    if (u.startMinute <= minute && u.startMinute > 0 && (!begun || u.startMinute > begun->startMinute)) begun = &u;
    if (!latest || u.startMinute >= latest->startMinute) latest = &u;
  }
  if (begun) return begun->market;
  return latest ? latest->market : 0;
}
