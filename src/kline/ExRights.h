// Ex-rights events of a stock and the two price adjustments over its bars.
// Prices are the bars' unsigned raw prices; an adjusted price is truncated
// toward zero and kept inside the 32-bit price field. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "market/MarketRecords.h"

#pragma pack(push, 1)
// One ex-rights event (36 bytes) of the weight file "data\<market>\weight\<code>.wgt",
// in ascending date order. Share counts are per 10 shares x 10000.
struct WeightRecord {
  std::uint32_t date;          // packed; only the date is used
  std::uint32_t bonus;         // bonus shares
  std::uint32_t rights;        // rights shares
  std::uint32_t rightsPrice;   // raw price units
  std::uint32_t dividend;      // cash per 10 shares, raw price units
  std::uint32_t conversion;    // shares converted from reserves
  std::uint32_t totalShares;   // after the event, in 10 000 shares
  std::uint32_t tradedShares;  // after the event, in 10 000 shares
  std::uint8_t unused[4];
};
#pragma pack(pop)
static_assert(sizeof(WeightRecord) == 36);
static_assert(offsetof(WeightRecord, rightsPrice) == 12);
static_assert(offsetof(WeightRecord, dividend) == 16);
static_assert(offsetof(WeightRecord, conversion) == 20);
static_assert(offsetof(WeightRecord, tradedShares) == 28);

// An ex-rights price on the cum-rights scale (backward) and a cum-rights price
// on the ex-rights scale (forward), clamped to 0 .. 0xFFFFFFFF.
std::uint32_t BackwardAdjustPrice(std::uint32_t price, const WeightRecord& event);
std::uint32_t ForwardAdjustPrice(std::uint32_t price, const WeightRecord& event);

// Adjusts open, high, low and close of bars[from .. count) in place. Backward:
// every event on or before a bar's date, newest first. Forward: every event
// after a bar's date, oldest first. A bar on an ex-rights day counts as
// already ex-rights.
void BackwardAdjustBars(KLineBar* bars, std::uint32_t count, const WeightRecord* events, std::uint32_t eventCount,
                        std::uint32_t from = 0);
void ForwardAdjustBars(KLineBar* bars, std::uint32_t count, const WeightRecord* events, std::uint32_t eventCount,
                       std::uint32_t from = 0);

// The records of a weight file (size / 36 of them, a trailing partial record
// ignored); false when the file cannot be opened (then none).
bool ReadWeightRecords(const std::string& path, std::vector<WeightRecord>* records);
