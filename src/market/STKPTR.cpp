/*
 * Derives a handle's class from the market's table whenever one is built from parts, copied or
 * assigned, so the class is the table's at that moment.
 */
#include "market/STKPTR.h"

#include "market/TDataIO.h"

namespace {

std::uint8_t DeriveClass(std::uint8_t market, std::uint16_t index) {
  // 0xFFFF marks no instrument, so no table is asked.
  if (index == 0xFFFF) return 255;
  const TMarketData* data = TDataIO::Market(market);
  // A handle for a market without a table has no class to take.
  return data ? data->GetClass(index) : 255;
}

}  // namespace

STKPTR::STKPTR(std::uint8_t marketIndex, std::uint8_t /*ignoredClass*/, std::uint16_t codeIndex)
    : market(marketIndex), cls(DeriveClass(marketIndex, codeIndex)), index(codeIndex) {}

STKPTR::STKPTR(const STKPTR& other)
    : market(other.market), cls(DeriveClass(other.market, other.index)), index(other.index) {}

STKPTR& STKPTR::operator=(const STKPTR& other) {
  market = other.market;
  index = other.index;
  cls = DeriveClass(market, index);
  return *this;
}

// The class byte of value is ignored and derived afresh.
STKPTR STKPTR::FromValue(std::uint32_t value) {
  return STKPTR(static_cast<std::uint8_t>(value & 0xFF), 0, static_cast<std::uint16_t>(value >> 16));
}

// Market 2, class 1, index 5 packs to 0x00050102.
std::uint32_t STKPTR::Value() const {
  return std::uint32_t(market) | (std::uint32_t(cls) << 8) | (std::uint32_t(index) << 16);
}
