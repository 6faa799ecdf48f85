/*
 * Classifies a deal by comparing its change of open interest with its volume, then by which side
 * started it. DealNature reduces a deal record to whole numbers for DealNatureOf, and
 * DealNatureWord names the result.
 */
#include "charts/DealNature.h"

#include "charts/GridMath.h"
#include "market/MarketRecords.h"

namespace charts {

DealNatureKind DealNatureOf(std::int64_t interestChange, std::int64_t volume, std::uint8_t direction) {
  const bool buyer = direction == 0;
  if (interestChange == 0) return buyer ? kLongChange : kShortChange;
  // With volume 10, a change of 10 is a double open and -10 a double close; a buyer's 4 is a long
  // open, a buyer's -4 a short close.
  if (interestChange == volume) return kDoubleOpen;
  if (interestChange == -volume) return kDoubleClose;
  if (interestChange < 0) return buyer ? kShortClose : kLongClose;
  return buyer ? kLongOpen : kShortOpen;
}

DealNatureKind DealNature(const STKTICK& deal, float previousInterest, std::uint32_t volumeUnit) {
  const std::int64_t change = Trunc64(static_cast<double>(deal.amount) - previousInterest);
  const std::int64_t volume = Trunc64(static_cast<double>(deal.volume) / (volumeUnit ? volumeUnit : 1));
  return DealNatureOf(change, volume, deal.direction);
}

const char* DealNatureWord(DealNatureKind kind, int marketType) {
  static const char* const kFutures[] = {"", "多换", "空换", "双开", "双平", "多开", "空开", "空平", "多平"};
  static const char* const kSpot[] = {"", "多换", "空换", "双订", "双转", "多订", "空订", "空转", "多转"};
  // Keeps the index inside the nine-entry tables.
  if (kind < kNatureNone || kind > kLongClose) return "";
  return marketType == kMarketSpot ? kSpot[kind] : kFutures[kind];
}

}  // namespace charts
