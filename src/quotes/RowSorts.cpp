#include "quotes/RowSorts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// Rows ordered by a key computed once per row: a stable sort, so rows of equal
// keys keep their order, which is exactly where neighbour swaps on a strict
// difference leave them, in O(n log n) (neighbour swaps were quadratic: half a
// second for a 5,000-row block on every header click). `before(a, b)` is the
// ascending order of two keys.
template <class KeyOf, class Before>
void StableByKey(ReportRow* rows, int count, bool ascending, KeyOf keyOf, Before before) {
  if (count < 2) return;
  using Key = decltype(keyOf(rows[0]));
  struct Keyed {
    Key key;
    ReportRow row;
  };
  std::vector<Keyed> keyed(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) keyed[static_cast<std::size_t>(i)] = Keyed{keyOf(rows[i]), rows[i]};
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    return ascending ? before(a.key, b.key) : before(b.key, a.key);
  });
  for (int i = 0; i < count; ++i) rows[i] = keyed[static_cast<std::size_t>(i)].row;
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
  StableByKey(
      rows, count, flag != 0, [](const ReportRow& r) { return r.position; },
      [](std::uint16_t a, std::uint16_t b) { return a < b; });
}

namespace {

struct CodeKey {
  long classKey;
  const char* code;
};

CodeKey CodeKeyOf(const STKNAME& n) { return CodeKey{n.market * 65536L + n.cls * 255L + 128, n.code}; }

bool CodeBefore(const CodeKey& a, const CodeKey& b) {
  if (a.classKey != b.classKey) return a.classKey < b.classKey;
  return std::memcmp(a.code, b.code, sizeof STKNAME::code) < 0;
}

// The neighbour-swap walk, kept for a block with a row that has no name
// record: it stops at the first comparison that meets one, and the rows stay
// as that walk left them.
void CodeCocktail(ReportRow* rows, int count, int flag) {
  Cocktail(
      count,
      [&](int a, int b, int* out) {
        const STKNAME* na = NameOf(rows[a]);
        const STKNAME* nb = NameOf(rows[b]);
        if (na == nullptr || nb == nullptr) return false;
        const CodeKey ka = CodeKeyOf(*na), kb = CodeKeyOf(*nb);
        *out = flag ? CodeBefore(kb, ka) : CodeBefore(ka, kb);
        return true;
      },
      [&](int a, int b) { std::swap(rows[a], rows[b]); });
}

}  // namespace

void SortRowsByCode(ReportRow* rows, int count, int flag) {
  for (int i = 0; i < count; ++i) {
    if (NameOf(rows[i]) == nullptr) {
      CodeCocktail(rows, count, flag);
      return;
    }
  }
  StableByKey(
      rows, count, flag != 0, [](const ReportRow& r) { return CodeKeyOf(*NameOf(r)); }, CodeBefore);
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
  // Flag set: largest first. A NaN field (a damaged finance file) counts as no
  // value, 0, so the order stays a strict one.
  StableByKey(
      rows, count, flag == 0,
      [field](const ReportRow& r) {
        const float v = FinanceOf(r, field);
        return std::isnan(v) ? 0.0f : v;
      },
      [](float a, float b) { return a < b; });
}

namespace {

// A row's value and its place in the rows before the sort: the passes move
// these 16 bytes instead of a value and a row, and the rows are put in their
// places once at the end.
struct Placed {
  double value;
  std::uint32_t at;
};

template <bool LargerFirst>
bool GoesBefore(double later, double earlier) {
  return LargerFirst ? later > earlier : later < earlier;
}

// One gap's insertion along each chain (a stable sort of the chain: equal
// values are never moved past each other).
template <bool LargerFirst>
void InsertAlongChains(Placed* a, int count, int gap) {
  for (int c = gap; c < count; ++c) {
    const Placed x = a[c];
    if (!GoesBefore<LargerFirst>(x.value, a[c - gap].value)) continue;
    int j = c;
    do {
      a[j] = a[j - gap];
      j -= gap;
    } while (j >= gap && GoesBefore<LargerFirst>(x.value, a[j - gap].value));
    a[j] = x;
  }
}

// The same pass when the previous gap was twice this one: each chain is then
// two chains of that pass, each already in order, taken turn about, so the
// insertion's result is their merge in which equal values keep the order
// they stand in along the chain (the even step's value first when both stand
// at the same step). Without branches on the values (their order is random:
// a mispredicted branch a row costs more than the choice), and two chains at
// a time, which do not wait on each other.
struct ChainMerge {
  const Placed* even;
  const Placed* odd;
  Placed* out;
  int x, y, evens, odds;
  std::ptrdiff_t k;
};

template <bool LargerFirst>
void MergeAlongChains(const Placed* from, Placed* to, int count, int gap) {
  const std::ptrdiff_t step = 2 * static_cast<std::ptrdiff_t>(gap);
  const auto chain = [&](int i) {
    const int length = (count - 1 - i) / gap + 1;
    return ChainMerge{from + i, from + i + gap, to + i, 0, 0, (length + 1) / 2, length / 2, 0};
  };
  const auto take = [&](ChainMerge& m) {
    const Placed e = m.even[m.x * step], o = m.odd[m.y * step];
    const bool takeEven = GoesBefore<LargerFirst>(e.value, o.value) | ((e.value == o.value) & (m.x <= m.y));
    m.out[m.k * gap] = takeEven ? e : o;
    m.x += takeEven;
    m.y += !takeEven;
    ++m.k;
  };
  const auto finish = [&](ChainMerge& m) {
    while (m.x < m.evens && m.y < m.odds) take(m);
    for (; m.x < m.evens; ++m.x, ++m.k) m.out[m.k * gap] = m.even[m.x * step];
    for (; m.y < m.odds; ++m.y, ++m.k) m.out[m.k * gap] = m.odd[m.y * step];
  };
  int i = 0;
  for (; i + 1 < gap; i += 2) {
    ChainMerge m1 = chain(i), m2 = chain(i + 1);
    // Neither chain runs out of either half within this many steps.
    const int both = std::min(std::min(m1.evens, m1.odds), std::min(m2.evens, m2.odds));
    for (int n = 0; n < both; ++n) {
      take(m1);
      take(m2);
    }
    finish(m1);
    finish(m2);
  }
  if (i < gap) {
    ChainMerge m = chain(i);
    finish(m);
  }
}

template <bool LargerFirst>
void ShellPasses(ReportRow* rows, double* values, int count) {
  // GUI thread only; kept between sorts (at most 7,168 rows: 230 KB).
  thread_local std::vector<Placed> buffers;
  thread_local std::vector<ReportRow> before;
  buffers.resize(2 * static_cast<std::size_t>(count));
  Placed* a = buffers.data();
  Placed* spare = a + count;
  for (int i = 0; i < count; ++i) a[i] = Placed{values[i], static_cast<std::uint32_t>(i)};
  int previous = 0;
  for (int gap = count / 2; gap >= 1; previous = gap, gap /= 2) {
    if (previous == 2 * gap) {
      MergeAlongChains<LargerFirst>(a, spare, count, gap);
      std::swap(a, spare);
    } else {
      InsertAlongChains<LargerFirst>(a, count, gap);
    }
  }
  before.assign(rows, rows + count);
  for (int i = 0; i < count; ++i) {
    values[i] = a[i].value;
    rows[i] = before[a[i].at];
  }
}

}  // namespace

void SortRowsByValue(ReportRow* rows, double* values, int count, int flag) {
  // Shell passes with halving gaps, each an insertion along its chains (one
  // compare-and-swap per element left the final cocktail pass quadratic on a
  // 5,000-row block); equal values are never swapped. A NaN is neither before
  // nor after anything, so the merges' reading of a pass does not hold: such
  // values take the passes as swaps.
  const bool withNaN = std::any_of(values, values + std::max(count, 0), [](double v) { return std::isnan(v); });
  if (withNaN) {
    for (int gap = count / 2; gap >= 1; gap /= 2) {
      for (int c = gap; c < count; ++c) {
        for (int j = c; j >= gap && Out(values[j], values[j - gap], flag); j -= gap) {
          std::swap(values[j], values[j - gap]);
          std::swap(rows[j], rows[j - gap]);
        }
      }
    }
  } else if (count >= 2 && flag) {
    ShellPasses<true>(rows, values, count);
  } else if (count >= 2) {
    ShellPasses<false>(rows, values, count);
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
