// The numbers of the side panel's price-volume box: the day's deals counted
// by price (buyer- and seller-initiated apart), the share of each deal nature
// and the buyers' and sellers' average prices, over the deals the statistics
// range lets through. The view paints them (PriceVolumeBox.cpp).
#pragma once

#include <cstdint>
#include <map>

#include "market/MarketRecords.h"

namespace charts {

// Which deals count: at least `volLimit` hands, and by `timeLimit` 0 all day,
// 1 the latest `timeParam1` minutes, 2 the clock range from `timeParam1` to
// `timeParam2` (hour x 100 + minute, both ends included).
struct PriceVolumeRange {
  std::int32_t volLimit = 0;
  std::int32_t timeLimit = 0;
  std::int32_t timeParam1 = 0;
  std::int32_t timeParam2 = 0;
};

// Shares of the counted volume, in percent.
enum NatureShare : int {
  kShareLongChange,
  kShareShortChange,
  kShareDoubleOpen,
  kShareDoubleClose,
  kShareLongOpen,
  kShareShortOpen,
  kShareLongClose,
  kShareShortClose,
  kShareLongOpenBeyond,  // the volume of 多开 beyond the open-interest change
  kShareLongCloseBeyond,
  kShareShortOpenBeyond,
  kShareShortCloseBeyond,
  kNatureShares
};

struct PriceVolumeStats {
  std::map<std::int32_t, std::int32_t> buy, sell, total;  // raw price -> volume
  std::int32_t maxSide = 0, maxTotal = 0;
  float natures[kNatureShares] = {};
  double buyAverage = 0, sellAverage = 0;  // in units (raw / divisor)
  double buyVolume = 0, sellVolume = 0;
};

// The deal's clock minute counts in the range (the date is not compared: the
// tick cache may date night-session deals by the calendar day or by the
// trading day). `last` is the day's last deal, the end of a mode-1 window.
bool DealInRange(const STKTICK& deal, const STKTICK& last, const PriceVolumeRange& range);

// Counts the deals into *out (emptied first). `natures` for domestic futures,
// with `previousInterest` the open interest before the first deal.
void BuildPriceVolume(const STKTICK* deals, int count, const PriceVolumeRange& range, std::uint32_t volumeUnit,
                      std::uint32_t divisor, bool natures, float previousInterest, PriceVolumeStats* out);

}  // namespace charts
