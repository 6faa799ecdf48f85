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
