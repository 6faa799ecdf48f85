/*
 * Builds a price-volume distribution from a list of deals. LoadTicks copies the deals, Compute
 * folds the copy into one bar per price and into counters per deal nature, and UpperCell and
 * LowerCell turn those into texts, colours and block widths; they must be called in that order.
 * Upper blocks are scaled by the largest bar, lower ones by the total volume.
 */
#include "charts/DistributePrice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/DealNature.h"
#include "charts/GridMath.h"

namespace {
constexpr int kInitialBars = 42;
constexpr int kMinCopy = 120;

std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::uint32_t AddTruncated(std::uint32_t total, double v) {
  // The sum is formed as a double and clamped to the 32-bit range, so a counter stops at its limit
  // and does not wrap.
  const std::int64_t t = charts::Trunc64(total + v);
  return t < 0 ? 0u : t > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<std::uint32_t>(t);
}
}  // namespace

void DistributionGridColumns(int gridWidth, int widths[3]) {
  widths[0] = widths[2] = 50;
  widths[1] = gridWidth - 50 - 50 - 20;
  // The three widths add up to gridWidth - 20 either way: 400 gives 50, 280, 50, while 200 leaves
  // only 80 in the middle and becomes 20, 140, 20.
  if (widths[1] <= 80) {
    widths[0] -= 30;
    widths[2] -= 30;
    widths[1] += 60;
  }
}

CDistributePrice::CDistributePrice() { Bars.reserve(kInitialBars); }

bool CDistributePrice::LoadTicks(const STKTICK* deals, int count, const ChartViewAttr& attr) {
  const STKNAME* n = charts::NameOf(attr.instrument);
  Decimals = n ? n->decimals : 0;
  PriceDivisor = n ? static_cast<float>(n->priceDivisor) : 0;
  // Having no deals is not an error; false is kept for a failed allocation.
  if (!deals || count <= 0) {
    TickCount = 0;
    return true;
  }
  if (!(ticks_ && ticks_.Capacity() >= count)) {
    // Grows with a third to spare, so a list that gets longer does not reallocate on each load:
    // 1000 deals reserve 1330, 50 reserve the minimum of 120. The product is 64-bit because count
    // * 133 could overflow an int.
    const int wanted = std::max(kMinCopy, static_cast<int>(static_cast<std::int64_t>(count) * 133 / 100));
    if (!ticks_.Ensure(std::max(wanted, count))) {
      TickCount = 0;
      charts::ShowChartError(charts::kNoMemoryText);
      return false;
    }
  }
  std::memcpy(static_cast<void*>(ticks_.Data()), deals, sizeof(STKTICK) * static_cast<std::size_t>(count));
  TickCount = count;
  return true;
}

void CDistributePrice::AddToBar(const STKTICK& deal, std::uint32_t reference) {
  // Bars run from the highest price down; find the deal's price or its place.
  auto at = std::lower_bound(Bars.begin(), Bars.end(), deal.price,
                             [](const PriceBar& b, std::uint32_t price) { return b.price > price; });
  const bool seller = deal.direction != 0;
  // Inserting at the place the search found keeps the bars in descending order, which the next
  // search relies on. The kind is 1 above the reference, 2 at it and 3 below.
  if (at == Bars.end() || at->price != deal.price) {
    PriceBar bar{deal.price, 0, 0,
                 static_cast<std::uint8_t>(reference < deal.price    ? 1
                                           : reference == deal.price ? 2
                                                                     : 3)};
    at = Bars.insert(at, bar);
  }
  if (seller) {
    at->sellerVolume = AddTruncated(at->sellerVolume, deal.volume);
  } else {
    at->buyerVolume = AddTruncated(at->buyerVolume, deal.volume);
  }
}

void CDistributePrice::Compute(const ChartViewAttr& attr) {
  if (!ticks_ || TickCount <= 0) return;
  const STKNAME* n = charts::NameOf(attr.instrument);
  Decimals = n ? n->decimals : 0;
  PriceDivisor = n ? static_cast<float>(n->priceDivisor) : 0;
  const STKREAL* quote = charts::QuoteOf(attr.instrument);
  const std::uint32_t reference = quote ? quote->prevSettle : 0;
  // Everything accumulated is reset, so computing again does not add the deals twice.
  Bars.clear();
  TotalVolume = 0;
  MaxBarVolume = 0;
  std::memset(NatureVolumes, 0, sizeof NatureVolumes);
  const double unit = charts::VolumeUnitOf(attr.instrument);
  // The change of open interest of each deal; the copy itself stays as loaded,
  // so a second computation gives the same result.
  double previous = quote ? quote->prevOpenInterest : 0;
  for (int i = 0; i < TickCount; ++i) {
    const STKTICK& deal = ticks_[i];
    const double v = deal.volume;
    // The amount field is read as open interest here. The first deal is measured against the
    // quote's previous open interest, or 0 without a quote.
    const double c = static_cast<double>(deal.amount) - previous;
    previous = deal.amount;
    AddToBar(deal, reference);
    TotalVolume = AddTruncated(TotalVolume, v);
    // Change and volume are both divided by the unit before truncation, so they are compared in
    // the same whole units.
    const charts::DealNatureKind kind =
        charts::DealNatureOf(charts::Trunc64(c / unit), charts::Trunc64(v / unit), deal.direction);
    // For opening and closing deals, slots 9 to 12 gather the volume beyond the change of open
    // interest. A long open with v = 10 and c = 4 adds 10 to slot 5 and 6 to slot 9; for closes c
    // is negative, hence v + c. The test keeps the remainder from going below zero.
    const bool explained = std::fabs(v) >= std::fabs(c);
    if (kind == charts::kLongOpen || kind == charts::kShortOpen) {
      if (explained) NatureVolumes[kind + 4] = AddTruncated(NatureVolumes[kind + 4], v - c);
    } else if (kind == charts::kShortClose || kind == charts::kLongClose) {
      if (explained) NatureVolumes[kind + 4] = AddTruncated(NatureVolumes[kind + 4], v + c);
    }
    NatureVolumes[kind] = AddTruncated(NatureVolumes[kind], v);
  }
  for (const PriceBar& b : Bars) {
    // Taken after all deals are in, since a bar can still grow until then.
    MaxBarVolume = std::max<std::uint32_t>(MaxBarVolume, AddTruncated(b.sellerVolume, b.buyerVolume));
  }
}

int CDistributePrice::BlockWidth(double volume, double whole, int cellWidth) const {
  if (whole == 0) return 0;
  // The largest volume fills the cell less 120 pixels: in a cell 300 wide, half of the whole gives
  // 90.
  return charts::TruncInt(volume / whole * (cellWidth - 120));
}

CDistributePrice::UpperRow CDistributePrice::UpperCell(int row, int cellWidth, bool hundreds) const {
  UpperRow out{};
  // Rows count from 1, with row 1 the highest price; a row outside the bars gives an empty result.
  if (row < 1 || row > static_cast<int>(Bars.size())) return out;
  const PriceBar& b = Bars[row - 1];
  // The divisor is 0 when the instrument has no name record; the raw price is then shown.
  const double divisor = PriceDivisor != 0 ? PriceDivisor : 1;
  char format[16];
  // Builds the format for the price: 2 decimals give "%6.2f". The clamp keeps the precision to one
  // digit.
  std::snprintf(format, sizeof format, "%%6.%df", std::clamp(Decimals, 0, 9));
  out.price = Format(format, b.price / divisor);
  out.priceColor = b.kind == 1 ? 21 : b.kind == 2 ? 20 : 19;
  // Added in 64 bits, as two 32-bit volumes can exceed 32 bits together.
  const std::uint64_t total = static_cast<std::uint64_t>(b.sellerVolume) + b.buyerVolume;
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(hundreds ? total / 100 : total));
  out.total = text;
  // Marks the bar with the largest volume; bars that tie are all marked.
  out.totalColor = total == MaxBarVolume ? 38 : 48;
  out.sellerWidth = BlockWidth(b.sellerVolume, MaxBarVolume, cellWidth);
  out.buyerWidth = BlockWidth(b.buyerVolume, MaxBarVolume, cellWidth);
  out.share = Format("%.02f%%", TotalVolume ? static_cast<double>(total) / TotalVolume * 100 : 0.0);
  out.buyerShare = total ? Format("%.2f%%", b.buyerVolume * 100.0 / total) : "0.00%";
  return out;
}

CDistributePrice::LowerRow CDistributePrice::LowerCell(int row, int cellWidth, int marketType) const {
  LowerRow out{"", "", 0, 21, -1, ""};
  // Rows 1 to 8 are the nature kinds themselves, so the row also indexes the counters.
  if (row < 1 || row > 8) return out;
  const auto kind = static_cast<charts::DealNatureKind>(row);
  out.label = charts::DealNatureWord(kind, marketType);
  const std::uint32_t counter = NatureVolumes[row];
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(counter));
  out.counter = text;
  out.width = BlockWidth(counter, TotalVolume, cellWidth);
  // Rows 2, 6 and 8 are the natures that DealNatureOf gives to seller-initiated deals.
  out.color = row == 2 || row == 6 || row == 8 ? 19 : 21;
  // Only the opening and closing rows have a second counter, four places on: row 5 reads slot 9,
  // as Compute filled it.
  if (row >= 5 && TotalVolume != 0) out.innerWidth = BlockWidth(NatureVolumes[row + 4], TotalVolume, cellWidth);
  out.share = Format("%.02f%%", TotalVolume ? counter * 100.0 / TotalVolume : 0.0);
  return out;
}
