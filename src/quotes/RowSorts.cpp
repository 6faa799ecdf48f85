#include "quotes/RowSorts.h"

#include <cstring>
#include <utility>

#include "market/MarketRecords.h"
#include "market/TDataIO.h"

namespace {

// Cocktail passes over [0, count) with `after(i, j)`: row i belongs after row
// j. `swap(i, j)` exchanges. A comparison may abort the sort (false).
template <class After, class Swap>
void Cocktail(int count, After after, Swap swap) {
  int lo = 0, hi = count - 1;
  while (lo < hi) {
    int last = lo;
    for (int i = lo; i < hi; ++i) {
      int out = 0;
      if (!after(i, i + 1, &out)) return;
      if (out) {
        swap(i, i + 1);
        last = i;
      }
    }
    hi = last;
    int first = hi;
    for (int i = hi; i > lo; --i) {
      int out = 0;
      if (!after(i - 1, i, &out)) return;
      if (out) {
        swap(i - 1, i);
        first = i;
      }
    }
    lo = first;
  }
}

template <class Key>
void CocktailByKey(ReportRow* rows, int count, bool ascending, Key key) {
  Cocktail(
      count,
      [&](int a, int b, int* out) {
        const auto ka = key(rows[a]), kb = key(rows[b]);
        *out = ascending ? ka > kb : ka < kb;
        return true;
      },
      [&](int a, int b) { std::swap(rows[a], rows[b]); });
}

const STKNAME* NameOf(const ReportRow& r) { return TDataIO::GetNameRecord(RowInstrument(r).Value()); }

float FinanceOf(const ReportRow& r, int field) {
  TMarketData* m = TDataIO::Market(r.market);
  if (m == nullptr || m->Finance() == nullptr || r.index >= m->Count()) return 0;
  return m->Finance()[r.index].values[field];
}

bool Out(double later, double earlier, int flag) { return flag ? later > earlier : later < earlier; }

}  // namespace

void SortRowsByOrdinal(ReportRow* rows, int count, int flag) {
  CocktailByKey(rows, count, flag != 0, [](const ReportRow& r) { return r.position; });
}

void SortRowsByCode(ReportRow* rows, int count, int flag) {
  Cocktail(
      count,
      [&](int a, int b, int* out) {
        const STKNAME* na = NameOf(rows[a]);
        const STKNAME* nb = NameOf(rows[b]);
        if (na == nullptr || nb == nullptr) return false;
        const long ka = na->market * 65536L + na->cls * 255L + 128;
        const long kb = nb->market * 65536L + nb->cls * 255L + 128;
        int order = ka < kb ? -1 : ka > kb ? 1 : 0;
        if (order == 0) order = std::memcmp(na->code, nb->code, sizeof na->code);
        *out = flag ? order > 0 : order < 0;
        return true;
      },
      [&](int a, int b) { std::swap(rows[a], rows[b]); });
}

void SortRowsByFinanceField(ReportRow* rows, int count, int flag, int column) {
  int field;
  if (column >= 46 && column <= 53) {
    field = column - 46;
  } else if (column == 57) {
    field = 8;
  } else {
    return;
  }
  // Flag set: largest first.
  CocktailByKey(rows, count, flag == 0, [field](const ReportRow& r) { return FinanceOf(r, field); });
}

void SortRowsByValue(ReportRow* rows, double* values, int count, int flag) {
  // Shell passes with halving gaps, each an insertion along its chains (one
  // compare-and-swap per element left the final cocktail pass quadratic on a
  // 5,000-row block); equal values are never swapped.
  for (int gap = count / 2; gap >= 1; gap /= 2) {
    for (int c = gap; c < count; ++c) {
      for (int j = c; j >= gap && Out(values[j], values[j - gap], flag); j -= gap) {
        std::swap(values[j], values[j - gap]);
        std::swap(rows[j], rows[j - gap]);
      }
    }
  }
  SortRowsByValueFinal(rows, values, count, flag);
}

void SortRowsByValueFinal(ReportRow* rows, double* values, int count, int flag) {
  Cocktail(
      count,
      [&](int a, int b, int* out) {
        *out = Out(values[b], values[a], flag);
        return true;
      },
      [&](int a, int b) {
        std::swap(rows[a], rows[b]);
        std::swap(values[a], values[b]);
      });
}

void SortTopByValue(STKPTR* items, double* values, int count, int k, int flag) {
  for (int i = 0; i < k && i < count; ++i) {
    for (int j = count - 1; j > i; --j) {
      if (Out(values[j], values[j - 1], flag)) {
        std::swap(values[j], values[j - 1]);
        const STKPTR t = items[j];
        items[j] = items[j - 1];
        items[j - 1] = t;
      }
    }
  }
}
