// Past days of the minute trend from the instrument's trend cache, read into
// a day of the multi-day trend.
#pragma once

#include <cstdint>

#include "charts/TickData.h"

// The day is not in the cache (its download is requested when requester is not 0).
inline constexpr int kHistoryMissing = -1;
// No memory for the day's buffers: nothing was read or requested.
inline constexpr int kHistoryNoMemory = -2;

// Reads the day of day.TradingDate for its own instrument into its record
// buffer; returns the number of records (at most one day's), kHistoryMissing
// or kHistoryNoMemory. Sets the day's count and its history reference.
int LoadHistoryDay(_TickData& day, std::uint32_t requester);
// The same for one overlay slot of the day.
int LoadHistoryOverlay(_TickData& day, std::uint32_t requester, const STKPTR& instrument, int slot);

// The latest trading date of the instrument, the day its live data belongs
// to. A class with a night session names the day by the session's next
// trading day (its evening start and a closed day move on to it), as the
// quote service names its days; other classes take the market's current
// date, stepped back while the calendar marks it non-trading or while it
// differs from the class's trading date. Time bits cleared; 0 for an unknown
// instrument.
std::uint32_t LatestTradingDate(const STKPTR& instrument);
// The trading day after `date` in market `marketNumber`.
std::uint32_t NextTradingDate(std::uint32_t date, std::uint32_t marketNumber);
// The trading day before `date` in market `marketNumber` (and in every market
// of `also`, when given): one day back, then further while a calendar marks
// it non-trading.
std::uint32_t PreviousTradingDate(std::uint32_t date, std::uint32_t marketNumber, const STKPTR* also = nullptr,
                                  int alsoCount = 0);
// The calendar date of a minute (minute of day) of trading day `tradingDate`:
// the evening of a night session lies on the trading day before it, its hours
// after midnight on the calendar day after that one; every other minute, and a
// minute the class does not trade, on the trading day itself.
std::uint32_t CalendarDateOfMinute(const STKPTR& instrument, std::uint32_t tradingDate, int minuteOfDay);
