// What the chart models look up about an instrument in the market tables:
// its name record, market, quote, class facts and session clock. Every
// look-up copes with an instrument the tables do not know.
#pragma once

#include <cstdint>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"

class TMarketData;

namespace charts {

const STKNAME* NameOf(const STKPTR& s);
TMarketData* MarketOf(const STKPTR& s);
// The live quote record, null when the instrument has none.
const STKREAL* QuoteOf(const STKPTR& s);
// Market type (MarketType), 0 for an unknown market.
int MarketTypeOf(const STKPTR& s);
// Hour offset of the market's clock from UTC.
int HourOffsetOf(const STKPTR& s);
// The instrument's class in its market (the name table's, as STKPTR keeps it).
int ClassOf(const STKPTR& s);
// The class flag byte of the market record: set for index classes, whose
// volumes are shown in hundreds and which have no deal pages.
bool IsIndexClass(const STKPTR& s);
// One of the nine main index codes of the two stock exchanges.
bool IsMainIndex(const STKPTR& s);
// Trading minutes of the class's sessions (0 when unknown).
int SessionMinutesOf(const STKPTR& s);
// Minute of day (0-1439) of the n-th trading minute of the class.
int MinuteOfSession(const STKPTR& s, int n);
// Price divisor, at least 1, so no price is ever divided by 0.
std::uint32_t DivisorOf(const STKPTR& s);
// Volume unit, at least 1.
std::uint32_t VolumeUnitOf(const STKPTR& s);
// Two handles name the same instrument (market and code index).
inline bool SameInstrument(const STKPTR& a, const STKPTR& b) { return a.market == b.market && a.index == b.index; }

// The charts' boxes: caption "错误" or "提示", error icon, topmost.
void ShowChartError(const char* text);
void ShowChartNotice(const char* text);
inline constexpr const char* kNoMemoryText = "内存不足，图形无法显示。";

}  // namespace charts
