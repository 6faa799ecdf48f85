#include "kline/ExRights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PackedTime.h"
#include "market/CacheFile.h"

namespace {

// Truncated toward zero as the exact arithmetic would be: a result a hair
// below a whole number (10 x 1030 / 10.3 in doubles) is that number. Outside
// the field's range (a large dividend makes a forward price negative) the
// nearest end, never an undefined conversion.
std::uint32_t ToPrice(double value) {
  const double whole = std::round(value);
  if (std::fabs(value - whole) <= std::max(1e-7, std::fabs(whole) * 1e-13)) value = whole;
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

struct EventTerms {
  double shares;      // 10 + S + R + Z
  double rightsCost;  // R x P
  double dividend;
};

EventTerms TermsOf(const WeightRecord& e) {
  const double s = e.bonus * 0.0001, r = e.rights * 0.0001, z = e.conversion * 0.0001;
  return {10.0 + s + r + z, r * e.rightsPrice, static_cast<double>(e.dividend)};
}

template <class Adjust>
void AdjustPrices(KLineBar& bar, Adjust adjust) {
  bar.open = adjust(bar.open);
  bar.high = adjust(bar.high);
  bar.low = adjust(bar.low);
  bar.close = adjust(bar.close);
}

}  // namespace

std::uint32_t BackwardAdjustPrice(std::uint32_t price, const WeightRecord& event) {
  const EventTerms t = TermsOf(event);
  return ToPrice((t.shares * price - t.rightsCost + t.dividend) * 0.1);
}

std::uint32_t ForwardAdjustPrice(std::uint32_t price, const WeightRecord& event) {
  const EventTerms t = TermsOf(event);
  return ToPrice((t.rightsCost + 10.0 * price - t.dividend) / t.shares);
}

void BackwardAdjustBars(KLineBar* bars, std::uint32_t count, const WeightRecord* events, std::uint32_t eventCount,
                        std::uint32_t from) {
  if (!bars || !events || eventCount == 0) return;
  std::uint32_t k = 0;  // events on or before the bar's date; only grows
  for (std::uint32_t i = from; i < count; ++i) {
    while (k < eventCount && CompareDates(events[k].date, bars[i].time) <= 0) ++k;
    for (std::uint32_t j = k; j-- > 0;)
      AdjustPrices(bars[i], [&](std::uint32_t p) { return BackwardAdjustPrice(p, events[j]); });
  }
}

void ForwardAdjustBars(KLineBar* bars, std::uint32_t count, const WeightRecord* events, std::uint32_t eventCount,
                       std::uint32_t from) {
  if (!bars || !events || eventCount == 0) return;
  for (std::uint32_t i = from; i < count; ++i) {
    for (std::uint32_t j = 0; j < eventCount; ++j) {
      if (CompareDates(events[j].date, bars[i].time) > 0)
        AdjustPrices(bars[i], [&](std::uint32_t p) { return ForwardAdjustPrice(p, events[j]); });
    }
  }
}

bool ReadWeightRecords(const std::string& path, std::vector<WeightRecord>* records) {
  records->clear();
  mkt::CacheFile file(path, mkt::CacheFile::kRead);
  if (!file.IsOpen()) return false;
  const std::int64_t count = file.Size() / static_cast<std::int64_t>(sizeof(WeightRecord));
  if (count <= 0) return true;
  records->resize(static_cast<std::size_t>(count));
  if (!file.ReadAt(0, records->data(), records->size() * sizeof(WeightRecord))) records->clear();
  return true;
}
