// The nature of a futures deal (opening, closing or changing hands, long or
// short), shared by the side-panel deal list, the trade-detail page and the
// price-volume page.
#pragma once

#include <cstdint>

#include "market/MarketRecords.h"

namespace charts {

// Index of a deal's nature, the row of the price-volume page's lower table.
enum DealNatureKind : int {
  kNatureNone = 0,
  kLongChange = 1,   // 多换
  kShortChange = 2,  // 空换
  kDoubleOpen = 3,   // 双开
  kDoubleClose = 4,  // 双平
  kLongOpen = 5,     // 多开
  kShortOpen = 6,    // 空开
  kShortClose = 7,   // 空平
  kLongClose = 8,    // 多平
};

// The rule on whole numbers: the open-interest change and the volume in
// volume units, both already truncated toward zero; direction 0 buyer-initiated.
DealNatureKind DealNatureOf(std::int64_t interestChange, std::int64_t volume, std::uint8_t direction);

// The deal list's form: the change of open interest against the previous deal
// (for the day's first deal, against `prevInterest` of the quote) truncated,
// the volume divided by the unit and truncated.
DealNatureKind DealNature(const STKTICK& deal, float previousInterest, std::uint32_t volumeUnit);

// The word of a nature (UTF-8): market type 8 names opening 订 and closing 转.
const char* DealNatureWord(DealNatureKind kind, int marketType);

}  // namespace charts
