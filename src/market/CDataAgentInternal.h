// Helpers shared by the data agents' source files; not for other callers.
#pragma once

#include "market/CDataAgent.h"
#include "market/PackedDate.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"

namespace agent_detail {

// The agent's market, or null when its instrument is not in the table.
TMarketData* MarketOf(const CDataAgent& a);
// The instrument's live quote, or null.
STKREAL* QuoteOf(const CDataAgent& a);
// The instrument's class, bounded by the market's classes.
int ClassOf(const CDataAgent& a, const TMarketData& m);
// Today is a trading day and the class trades on today's date.
bool TradesOnClassDate(const TMarketData& m, int cls);
// The trend record of the current minute: 0 before the first session, the
// trading-minute index + 1 inside the sessions, the total after them (and on
// any other day).
int TrendSlot(const TMarketData& m, int cls);
// A data buffer of at least `records` records (count 0 when reallocated);
// false, with no buffer, when memory runs out.
bool Reserve(CDataAgent& a, int records);

}  // namespace agent_detail
