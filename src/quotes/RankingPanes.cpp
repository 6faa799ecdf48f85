/*
 * Turns ranking answers into one value per member, and those values into the sorted items a pane
 * shows. The type number links the steps: a pane's spec names its type, the type gives the sort id
 * to request, and the answer is decoded by the same type. RankingAnswerValues needs the members in
 * block order, while BuildRankingPane reorders the list and values it is given, so a list that has
 * been through a pane no longer matches an answer.
 */
#include "quotes/RankingPanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/CheckedConversion.h"
#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/text/GbkText.h"
#include "quotes/QuoteFields.h"
#include "quotes/RowSorts.h"
#include "quotes/SortSnapshot.h"

namespace {

constexpr RankingPaneSpec kPanes[kRankingPaneCount] = {
    {"今日涨幅排名▲", 1, true},  {"5分钟涨幅排名▲", 6, true},  {"今日委比排名▲", 2, true},
    {"今日跌幅排名▼", 1, false}, {"5分钟跌幅排名▼", 6, false}, {"今日委比排名▼", 2, false},
    {"今日振幅排名▲", 3, true},  {"今日量比排名▲", 4, true},   {"今日总金额排名▲", 5, true},
};

// The stride between records and also the size handed to Decode. Type 3 uses the fields a, b and
// c, type 5 only a.
int RecordSize(int type) { return type == 3 ? 15 : type == 5 ? 8 : 11; }

// Stands in for a member with no usable figure. For type 1 it is -1e15, which sinks to the end
// when pane 0 puts the largest first.
double DefaultOf(int type) { return type == 1 ? -kRankingNoValue : type == 4 ? 1.0 : 0.0; }

using Record = SnapshotRecord;

Record Decode(const std::uint8_t* p, int size) { return DecodeSnapshotRecord(p, size); }

// A missing or non-finite field comes back as 0, so callers can test for 0 before they divide.
double Field(const STKPTR& s, int column, bool* present) {
  double v = 0;
  *present = GetQuoteFieldValue(s, column, &v) != 0 && std::isfinite(v);
  return *present ? v : 0;
}

}  // namespace

const RankingPaneSpec& RankingPane(int pane) { return kPanes[std::clamp(pane, 0, kRankingPaneCount - 1)]; }

// These ids equal the report column ids of the same figures, such as 11 for kColChangePct and 8
// for kColAmount.
int RankingSortId(int type) {
  switch (type) {
    case 1:
      return 11;
    case 6:
      return 21;
    case 2:
      return 20;
    case 3:
      return 12;
    case 4:
      return 13;
    case 5:
      return 8;
    default:
      return -1;
  }
}

// From type 1 the chain runs 1, 6, 2, 3, 4, 5 and then 0. An unknown type also ends it.
int NextRankingType(int type) {
  switch (type) {
    case 1:
      return 6;
    case 6:
      return 2;
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 5;
    default:
      return 0;
  }
}

// With 500 members, 35 rows give 35 and 10 rows give 20; with 8 members the result is 8, so the
// pane never reads past the list.
int RankingTopCount(int members, int rowsPerPane) {
  return std::min(members, rowsPerPane > kRankingMinItems ? rowsPerPane : kRankingMinItems);
}

bool RankingAnswerValues(int type, const std::uint8_t* bytes, std::size_t size, const STKPTR* members, int count,
                         double* values) {
  if (type < 1 || type > 6 || count <= 0) return false;
  const int rs = RecordSize(type);
  // The division drops a partial record at the end: 25 bytes of type 1 hold two records of 11.
  const int records = std::min<int>(count, static_cast<int>(size / static_cast<std::size_t>(rs)));
  // All keys are compared before anything is written, so a mismatch in the last record still
  // leaves values and quotes untouched.
  for (int i = 0; i < records; ++i) {
    const Record r = Decode(bytes + static_cast<std::size_t>(i) * static_cast<std::size_t>(rs), rs);
    if (r.market != members[i].market || r.index != members[i].index) return false;
  }
  TMarketData* market = TDataIO::Market(members[0].market);
  const MKCLASS* cls = nullptr;
  if (type == 4 && market != nullptr && members[0].index < market->Count())
    cls = &market->Info().classes[market->GetClass(members[0].index)];
  for (int i = 0; i < count; ++i) {
    values[i] = DefaultOf(type);
    if (i >= records) continue;
    const Record r = Decode(bytes + static_cast<std::size_t>(i) * static_cast<std::size_t>(rs), rs);
    const double a = r.a, b = r.b;
    double v = values[i];
    switch (type) {
      case 1:
        if (a != 0 && b != 0) v = (a - b) * 100 / b;
        // The quote array belongs to the first member's market; a record of another market would
        // index the wrong quotes.
        if (market != nullptr && market->Quotes() != nullptr && r.market == members[0].market &&
            r.index < market->Count()) {
          // The quote record holds prices in units of the name table's divisor.
          const STKNAME* n = TDataIO::GetNameRecord(members[i].Value());
          const double d = n != nullptr && n->priceDivisor != 0 ? n->priceDivisor : 1;
          STKREAL& q = market->Quotes()[r.index];
          // A price that does not fit the record's field is not taken.
          std::uint32_t price = 0;
          // Only a zero field is filled, so a price already held stays. Adding 0.5 rounds: 12.34
          // with divisor 100 is stored as 1234.
          if (q.last == 0 && a > 0 && core::TruncateChecked(a * d + 0.5, &price)) q.last = price;
          if (q.prevSettle == 0 && b > 0 && core::TruncateChecked(b * d + 0.5, &price)) q.prevSettle = price;
        }
        break;
      case 6:
        if (b != 0) v = (a - b) * 100 / b;
        break;
      case 2:
        if (a + b > 0) v = (a - b) * 100 / (a + b);
        break;
      case 3:
        if (r.c != 0) v = (a - b) * 100 / r.c;
        break;
      case 4:
        // Compares a with b scaled to the minutes elapsed: a 1200, b 2400, 240 minutes in total
        // and minute index 59 give 2.0. Outside the bounds on b the default 1.0 stays.
        if (cls != nullptr && b > 0.01 && b < 1e8) v = cls->totalMinutes * a / b / (cls->curMinuteIndex + 1);
        break;
      case 5:
        v = a * 0.0001;
        break;
      default:
        break;
    }
    if (IsRankableValue(v)) values[i] = v;
  }
  return true;
}

std::vector<RankingItem> BuildRankingPane(int pane, STKPTR* list, double* values, int count, int rowsPerPane) {
  const RankingPaneSpec& spec = RankingPane(pane);
  const int n = RankingTopCount(count, rowsPerPane);
  if (pane == 3) {
    // The day's losers from the live quotes.
    for (int i = 0; i < count; ++i) {
      bool hasLast = false, hasRef = false;
      const double last = Field(list[i], 6, &hasLast), ref = Field(list[i], 2, &hasRef);
      // The sentinel is positive here because this pane puts the smallest first; +1e15 lands at
      // the end. The caller's values are overwritten.
      values[i] = last != 0 && ref != 0 ? (last - ref) * 100 / ref : kRankingNoValue;
    }
  }
  // Only the first n places are sure to be in order afterwards.
  SortTopByValue(list, values, count, n, spec.largestFirst ? 1 : 0);
  std::vector<RankingItem> items;
  items.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    RankingItem it{};
    it.instrument = list[i];
    if (const STKNAME* nr = TDataIO::GetNameRecord(list[i].Value())) {
      const std::string_view name(nr->name, strnlen(nr->name, sizeof nr->name));
      // At most 8 bytes are copied into the zeroed 9-byte name, so it stays terminated.
      const std::size_t k = platform::GbkFitBytes(name, 8);
      std::memcpy(it.name, name.data(), k);
    }
    bool hasLast = false, hasRef = false;
    const double last = Field(list[i], 6, &hasLast), ref = Field(list[i], 2, &hasRef);
    std::uint32_t priceNibble = 0, valueNibble = 0;
    if (!hasLast || last == 0) {
      priceNibble = kPriceNone;
    } else {
      it.price = last;
      priceNibble = last > ref ? std::uint32_t{kPriceRise} : last == ref ? std::uint32_t{kPriceFlat} : 0u;
    }
    it.value = values[i];
    switch (pane) {
      case 0:
      case 3: {
        bool has = false;
        const double change = Field(list[i], 11, &has);
        // The live change replaces the displayed figure only; the item keeps the place its sorted
        // value gave it.
        if (has && hasLast && last != 0) it.value = change;
        // The price flags shifted by four bits are the value flags: 0x20 becomes 0x2, 0x80 becomes
        // 0x8 and 0x40 becomes 0x4. A fall sets no flag.
        valueNibble = priceNibble >> 4;
        break;
      }
      case 1:
      case 4:
      case 2:
      case 5: {
        // Truncation makes tiny values flat: 0.0004 gives 0, 0.0015 gives 1 and counts as a rise.
        const auto k = core::TruncateClamped<long long>(it.value * 1000);
        valueNibble = k > 0 ? std::uint32_t{kValueRise} : k == 0 ? std::uint32_t{kValueFlat} : 0u;
        break;
      }
      case 6:
        valueNibble = kValueRise;
        break;
      default:
        valueNibble = kValueNeutral;
        break;
    }
    it.colours = priceNibble | valueNibble;
    items.push_back(it);
  }
  return items;
}
