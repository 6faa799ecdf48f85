/*
 * Computes report cells from the live market tables and picks the colours for prices.
 * GetQuoteFieldValue has Look collect the instrument's records, applies the guards several columns
 * share, then works out the column, partly through Price, Finance and Contribution. Column 58 also
 * needs the process-wide reference that FindContributionIndex fills, and stays empty until that
 * has found the index. The colour functions read the current settings on each call.
 */
#include "quotes/QuoteFields.h"

#include <cstring>

#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"

namespace {

// The pointers lead straight into the live tables, so a Records is meant for one lookup and not
// for keeping.
struct Records {
  TMarketData* market = nullptr;
  const STKREAL* q = nullptr;
  const STKNAME* name = nullptr;
  const STKFINANCE* finance = nullptr;  // null: the market keeps none
  const STKSNAP* snap = nullptr;
  const MKCLASS* cls = nullptr;
  double divisor = 1;
};

bool Look(const STKPTR& s, Records* r) {
  TMarketData* m = TDataIO::Market(s.market);
  // Quotes, names and a valid index are required. Finance and snapshots may be missing, so their
  // users test for null.
  if (m == nullptr || m->Quotes() == nullptr || m->Names() == nullptr || s.index >= m->Count()) return false;
  r->market = m;
  r->q = &m->Quotes()[s.index];
  r->name = &m->Names()[s.index];
  r->finance = m->Finance() != nullptr ? &m->Finance()[s.index] : nullptr;
  r->snap = m->Snapshots() != nullptr ? &m->Snapshots()[s.index] : nullptr;
  r->cls = &m->Info().classes[m->GetClass(s.index)];
  // A divisor of 0 in a downloaded table would make every price infinite.
  r->divisor = r->name->priceDivisor != 0 ? r->name->priceDivisor : 1;
  return true;
}

// Raw prices are integers: 12345 with divisor 100 gives 123.45. A raw 0 means no price and leaves
// *out untouched.
int Price(std::uint32_t raw, const Records& r, double* out) {
  if (raw == 0) return 0;
  *out = raw / r.divisor;
  return 1;
}

// Widened first because unsigned subtraction would wrap: 990 - 1000 must give -10, not 4294967286.
double Diff(std::uint32_t a, std::uint32_t b) { return static_cast<double>(static_cast<std::int64_t>(a) - b); }

bool FuturesLike(int type) { return type == 2 || type == 7 || type == 8; }

// P: the last price, or the previous close before the first trade.
std::uint32_t Current(const STKREAL& q) { return q.last != 0 ? q.last : q.prevClose; }

int Finance(const Records& r, int field, double scale, double* out) {
  if (r.finance == nullptr) return 0;
  *out = r.finance->values[field] * scale;
  return 1;
}

// The index points this instrument's move accounts for. With last 1010, previous close 1000,
// weight 0.05 and a reference close of 400000 at divisor 100, it is 0.01 * 0.05 * 4000 = 2.
int Contribution(const Records& r, double* out) {
  const ContributionReference& ref = ContributionIndex();
  if (r.finance == nullptr || ref.codeIndex < 0) return 0;
  const STKREAL& q = *r.q;
  const float weight = r.finance->values[8];
  if (q.last == 0 || q.prevClose == 0 || weight == 0) return 0;
  double refDivisor = 1;
  if (const STKNAME* n = TDataIO::GetNameRecord(STKPTR(0, 0, static_cast<std::uint16_t>(ref.codeIndex)).Value()))
    refDivisor = n->priceDivisor != 0 ? n->priceDivisor : 1;
  *out = Diff(q.last, q.prevClose) / q.prevClose * weight * ref.prevClose / refDivisor;
  return 1;
}

}  // namespace

ContributionReference& ContributionIndex() {
  static ContributionReference ref;
  return ref;
}

void FindContributionIndex() {
  ContributionReference& ref = ContributionIndex();
  // Cleared first, so a failed lookup leaves codeIndex at -1 and not an index from an older code
  // table.
  ref = ContributionReference{};
  TMarketData* m = TDataIO::Market(0);
  if (m == nullptr || m->Names() == nullptr) return;
  const int index = m->FindCodeIndex("000300");
  if (index < 0 || index >= m->Count()) return;
  ref.codeIndex = index;
  // A copy taken now: a later change of the previous close is not seen until the next call.
  if (m->Quotes() != nullptr) ref.prevClose = m->Quotes()[index].prevClose;
}

int GetQuoteFieldValue(STKPTR s, int column, double* out) {
  Records r;
  if (!Look(s, &r)) return 0;
  const STKREAL& q = *r.q;
  const int type = r.market->Info().type;
  const bool indexClass = r.cls->isIndex != 0;
  // Without a trade the change would come out as a fall of the whole price.
  if ((column == 10 || column == 11) && q.last == 0) return 0;
  // These three columns divide by prevSettle or measure from it.
  if ((column == 11 || column == 12 || column == 14) && q.prevSettle == 0) {
    *out = 0.0;
    return 0;
  }
  switch (column) {
    case 2:
      return Price(q.prevSettle, r, out);
    case 3:
      return Price(q.open, r, out);
    case 4:
      return Price(q.high, r, out);
    case 5:
      return Price(q.low, r, out);
    case 6:
      return Price(q.last, r, out);
    case 7:
      *out = q.volume;
      return 1;
    case 8:
      *out = q.amount;
      return 1;
    case 10:
      *out = Diff(q.last, q.prevSettle) / r.divisor;
      return 1;
    case 11:
      *out = Diff(q.last, q.prevSettle) * 100 / q.prevSettle;
      return 1;
    case 12:
      *out = Diff(q.high, q.low) * 100 / q.prevSettle;
      return 1;
    case 13:
      if (FuturesLike(type)) return 0;
      // Volume projected to the full session against the reference figure: 240 minutes, volume
      // 500, reference 1000 and minute index 59 give 240 * 500 / 1000 / 60 = 2. The index counts
      // from 0, hence + 1.
      if (q.prevOpenInterest > 0) {
        *out = static_cast<double>(r.cls->totalMinutes) * q.volume / q.prevOpenInterest / (r.cls->curMinuteIndex + 1);
      } else {
        *out = 1.0;
      }
      return 1;
    case 14: {
      // The change in percent less that of the market's first instrument: 3% against 1% gives 2.
      // Entry 0 exists because Look found a valid index.
      const STKREAL& first = r.market->Quotes()[0];
      if (first.prevSettle == 0) {
        *out = 0.0;
        return 1;
      }
      *out =
          Diff(q.last, q.prevSettle) * 100 / q.prevSettle - Diff(first.last, first.prevSettle) * 100 / first.prevSettle;
      return 1;
    }
    case 20: {
      if (indexClass) return 0;
      double bids = 0, asks = 0;
      for (int i = 0; i < 5; ++i) {
        bids += q.bids[i].volume;
        asks += q.asks[i].volume;
      }
      // Avoids dividing by zero on an empty book. Bids of 300 against asks of 100 give 50.
      if (!(asks + bids > 0)) return 0;
      *out = (bids - asks) * 100 / (asks + bids);
      return 1;
    }
    case 21:
      *out = q.quickChange;
      return 1;
    case 22:
      // values[5] counts in units of 10000, so dividing by 100 times it gives a percentage: volume
      // 500000 with values[5] = 1000 gives 5.
      if (r.finance == nullptr || r.finance->values[5] == 0) return 0;
      *out = q.volume / (static_cast<double>(r.finance->values[5]) * 100);
      return 1;
    case 23:
      if (r.finance == nullptr || Current(q) == 0 || r.finance->values[2] <= 0) return 0;
      *out = Current(q) / r.divisor / r.finance->values[2];
      return 1;
    case 24:
      *out = q.currentVolume;
      return 1;
    case 25:
    case 26:
      // Index classes stay empty only in markets 0 and 1; elsewhere their prices are shown.
      if (s.market <= 1 && indexClass) return 0;
      return Price(column == 25 ? q.bids[0].price : q.asks[0].price, r, out);
    case 27:
      return Price(q.settle, r, out);
    case 28:
    case 29:
      if (indexClass) return 0;
      *out = column == 28 ? q.bids[0].volume : q.asks[0].volume;
      return 1;
    case 30:
      // For these types amount is the figure set against prevOpenInterest; the result may be
      // negative.
      if (!FuturesLike(type)) return 0;
      *out = static_cast<double>(q.amount) - q.prevOpenInterest;
      return 1;
    case 31:
      // The raw bits are copied, not converted, so the caller must take them out by bytes and not
      // read *out as a number.
      std::memcpy(out, &q.changeTime, sizeof q.changeTime);
      return 1;
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
      if (r.snap == nullptr) return 0;
      return Price(r.snap->lastPrices[column - 34], r, out);
    case 39:
      return Price(q.limitUp, r, out);
    case 40:
      return Price(q.limitDown, r, out);
    case 45:
      return Price(q.prevClose, r, out);
    case 46:
    case 47:
    case 48:
      // Columns 46 to 53 map to finance values 0 to 7; from 49 on they are stored in units of
      // 10000.
      return Finance(r, column - 46, 1, out);
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
      return Finance(r, column - 46, 10000, out);
    case 54:
    case 55:
      // Price times a count in units of 10000: 12.5 with 2000 gives 250000000. Before the first
      // trade the previous close stands in.
      if (r.finance == nullptr || Current(q) == 0) return 0;
      *out = Current(q) / r.divisor * r.finance->values[column == 54 ? 5 : 4] * 10000;
      return 1;
    case 56:
      if (r.finance == nullptr || Current(q) == 0 || r.finance->values[0] <= 0) return 0;
      *out = Current(q) / r.divisor / r.finance->values[0];
      return 1;
    case 57:
      if (r.finance == nullptr || r.finance->values[8] <= 0) return 0;
      *out = r.finance->values[8] * 100.0;
      return 1;
    case 58:
      return Contribution(r, out);
    default:
      return 0;
  }
}

int PriceColorSlot(std::int64_t price, std::int64_t reference) {
  // Testing 0 first keeps an instrument without a price from showing as a fall. Against 1000, 1010
  // gives slot 20 and 990 slot 18.
  if (price == 0 || price == reference) return 19;
  return price > reference ? 20 : 18;
}

COLORREF PriceColor(std::int64_t price, std::int64_t reference) {
  return Settings().colors[PriceColorSlot(price, reference)];
}

// Keys count from 1 and slots from 0, so SchemeColor(20) reads slot 19, the flat colour. A key out
// of range gives 0, black.
COLORREF SchemeColor(int key) { return key >= 1 && key <= kColorSlots ? Settings().colors[key - 1] : 0; }
