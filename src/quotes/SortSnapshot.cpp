/*
 * Turns a ranking answer, a run of packed binary records, into one sort value per row.
 * SnapshotValues gives each row its column's default, indexes the rows by market and code, then
 * decodes the records in turn and has Value compute the figure from up to three floats and the
 * market tables. The column number selects record size, formula and default, so those switches
 * have to agree. A record that matches no row or yields no figure leaves the default standing,
 * which lets a partial answer still produce a complete array.
 */
#include "quotes/SortSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/CheckedConversion.h"
#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "platform/files/FileApi.h"

namespace {

using Record = SnapshotRecord;

Record Decode(const std::uint8_t* p, int size) { return DecodeSnapshotRecord(p, size); }

// The market sits above the 16 index bits, so different instruments get different keys: market 1,
// index 5 gives 0x10005.
std::uint32_t RowKey(std::uint8_t market, std::uint16_t index) { return (std::uint32_t{market} << 16) | index; }

// The integer part of an answer's float is not 0; a NaN, an infinity or a
// value beyond the 64-bit range has none and gives the row no value.
bool IntPart(float v) {
  // Fractions are cut off: 0.99 becomes 0 and fails, while 1.2 and -1.2 pass. A divisor that
  // passes is therefore at least 1 in size.
  long long t = 0;
  return core::TruncateChecked(v, &t) && t != 0;
}

// The market of a record's key, when the key names an instrument of it.
TMarketData* MarketOf(const Record& r) {
  // The index is bounded here because the callers use r.index directly as a subscript into the
  // finance and quote arrays.
  TMarketData* m = TDataIO::Market(r.market);
  if (m == nullptr || r.index >= m->Count()) return nullptr;
  return m;
}

const STKFINANCE* FinanceOf(const Record& r) {
  TMarketData* m = MarketOf(r);
  return m != nullptr && m->Finance() != nullptr ? &m->Finance()[r.index] : nullptr;
}

double DivisorOf(const ReportRow& row) {
  const STKNAME* n = TDataIO::GetNameRecord(RowInstrument(row).Value());
  return n != nullptr ? n->priceDivisor : 0;
}

// The change of the first instrument of the row's market; false when its
// previous close is 0 (no value then).
bool MarketChange(const ReportRow& row, double* change) {
  TMarketData* m = TDataIO::Market(row.market);
  if (m == nullptr || m->Quotes() == nullptr || m->Count() <= 0) return false;
  const STKREAL& first = m->Quotes()[0];
  // A last price of 0 counts as no change, not as a fall of 100 percent. With a previous close of
  // 50 and a last price of 51 the change is 2.
  if (first.prevClose == 0) return false;
  *change = first.last == 0 ? 0.0 : (static_cast<double>(first.last) - first.prevClose) * 100 / first.prevClose;
  return true;
}

// False means that the row keeps its default. A true result can still be NaN or too large, so the
// caller screens it with IsRankableValue.
bool Value(const Record& r, const ReportRow& row, int column, double* v) {
  const float a = r.a, b = r.b;
  switch (column) {
    case 10: {
      const double d = DivisorOf(row);
      if (d == 0) return false;
      *v = (a - b) / d;
      return true;
    }
    case 11:
    case 21:
      if (!IntPart(b)) return false;
      *v = (a - b) * 100.0 / b;
      // The range is tested before the store, so a NaN or an oversized result does not reach the
      // shared quote record.
      if (column == 21 && IsRankableValue(*v)) {
        if (TMarketData* m = MarketOf(r); m != nullptr && m->Quotes() != nullptr)
          m->Quotes()[r.index].quickChange = static_cast<float>(*v);
      }
      return true;
    case 13: {
      // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
      if (!(b > 0.01f && b < 1e8f)) return false;
      TMarketData* m = TDataIO::Market(row.market);
      if (m == nullptr) return false;
      // Scales a from the minutes elapsed to the whole session and compares it with b: 240
      // minutes, minute index 59, a = 3000 and b = 10000 give 240 * 3000 / 10000 / 60 = 1.2. The
      // +1 keeps the divisor above zero at index 0.
      const MKCLASS& c = m->Info().classes[m->GetClass(row.index)];
      *v = static_cast<double>(c.totalMinutes) * a / b / (c.curMinuteIndex + 1);
      return true;
    }
    case 14: {
      double change = 0;
      // The result is relative to the market's first instrument: a row up 5 percent while that one
      // is up 2 gets 3.
      if (!IntPart(b) || !MarketChange(row, &change)) return false;
      *v = (a - b) * 100.0 / b - change;
      return true;
    }
    case 20:
      if (!(a + b > 0)) return false;
      *v = (a - b) * 100.0 / (a + b);
      return true;
    case 12:
      if (!IntPart(r.c)) return false;
      *v = (a - b) * 100.0 / r.c;
      return true;
    case 22: {
      const STKFINANCE* f = FinanceOf(r);
      if (f == nullptr || f->values[5] == 0) return false;
      *v = a / f->values[5];
      return true;
    }
    case 23:
    case 54:
    case 55:
    case 56:
    case 58: {
      const STKFINANCE* f = FinanceOf(r);
      if (f == nullptr) return false;
      // b stands in when a is exactly 0. Column 58 does not use this value, because it needs both
      // floats.
      const double p = a != 0 ? a : b;
      if (column == 58) {
        if (!IntPart(a) || !IntPart(b) || f->values[8] == 0) return false;
        *v = (a - b) / b * f->values[8];
        return true;
      }
      if (!IntPart(a) && !IntPart(b)) return false;
      // Columns 23 and 56 divide, so their finance value must be positive. Columns 54 and 55
      // multiply, and a zero there simply gives 0.
      if (column == 23) {
        if (!(f->values[2] > 0)) return false;
        *v = p / f->values[2];
      } else if (column == 56) {
        if (!(f->values[0] > 0)) return false;
        *v = p / f->values[0];
      } else {
        *v = p * f->values[column == 54 ? 5 : 4];
      }
      return true;
    }
    default: {
      const double d = DivisorOf(row);
      if (d == 0) return false;
      *v = a / d;
      return true;
    }
  }
}

}  // namespace

bool IsLocalSortColumn(int column) {
  return column == 0 || column == 1 || column == 9 || (column >= 46 && column <= 53) || column == 57;
}

bool IsSkippedSnapshotColumn(int column) {
  return column == 0 || column == 1 || column == 9 || (column >= 30 && column <= 33);
}

int ServerSortId(int column) {
  switch (column) {
    case 22:
      return 7;
    case 23:
    case 54:
    case 55:
    case 56:
    case 58:
      return 10;
    default:
      return column;
  }
}

// The size must cover every float that Value reads for the column. An 8-byte record has 3 key
// bytes and one float, and its last byte is stepped over undecoded.
int SnapshotRecordSize(int column) {
  if (IsSkippedSnapshotColumn(column)) return 0;
  switch (column) {
    case 12:
      return 15;
    case 10:
    case 11:
    case 13:
    case 14:
    case 20:
    case 21:
    case 23:
    case 54:
    case 55:
    case 56:
    case 58:
      return 11;
    default:
      return 8;
  }
}

double SnapshotDefault(int column, int direction) {
  if (column == 13) return 1.0;
  if (column == 12 || column == 20 || column == 21) return 0.0;
  if (column == 58) return direction ? -1e15 : 1e15;
  return direction ? 0.0 : 1e15;
}

// The limit itself is excluded, so a computed value cannot equal the 1e15 defaults. A NaN fails
// the comparison.
bool IsRankableValue(double v) { return std::fabs(v) < 1e15; }

bool SnapshotValues(const std::uint8_t* bytes, std::size_t size, int column, int direction, const ReportRow* rows,
                    int count, double* values) {
  const int recordSize = SnapshotRecordSize(column);
  if (recordSize == 0) return false;
  // The rows by instrument: a record ranks the row it names, so an answer
  // that skips an instrument or follows an older member list ranks no row
  // with another instrument's value.
  std::vector<std::pair<std::uint32_t, int>> byKey(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    values[i] = SnapshotDefault(column, direction);
    byKey[static_cast<std::size_t>(i)] = {RowKey(rows[i].market, rows[i].index), i};
  }
  // Rows with the same instrument end up in list order, so repeated records are handed out from
  // the top down.
  std::sort(byKey.begin(), byKey.end());
  const auto step = static_cast<std::size_t>(recordSize);
  // A tail shorter than one record is ignored: 25 bytes at size 11 give two records.
  for (std::size_t at = 0, n = 0; at + step <= size; at += step, ++n) {
    // Column 14's answer carries one extra record in second place.
    if (column == 14 && n == 1) continue;
    const Record r = Decode(bytes + at, recordSize);
    auto row = std::lower_bound(byKey.begin(), byKey.end(), std::make_pair(RowKey(r.market, r.index), -1));
    // The same instrument twice in a block: each record takes the next row.
    while (row != byKey.end() && row->first == RowKey(r.market, r.index) && row->second < 0) ++row;
    if (row == byKey.end() || row->first != RowKey(r.market, r.index)) continue;
    const int i = row->second;
    // Marks the row as used, even if the record then gives no value. Entries of one key are used
    // from the front, so the -1 marks keep the vector sorted for the next search.
    row->second = -1;
    double v = 0;
    if (Value(r, rows[i], column, &v) && IsRankableValue(v)) values[i] = v;
  }
  return true;
}

// The caller guarantees `size` readable bytes. The fields are packed at odd offsets, hence memcpy
// instead of a cast, and floats beyond the record's size stay 0.
SnapshotRecord DecodeSnapshotRecord(const std::uint8_t* p, int size) {
  SnapshotRecord r{};
  r.market = p[0];
  std::memcpy(&r.index, p + 1, 2);
  std::memcpy(&r.a, p + 3, 4);
  if (size >= 11) std::memcpy(&r.b, p + 7, 4);
  if (size >= 15) std::memcpy(&r.c, p + 11, 4);
  return r;
}

// A file that cannot be opened and an empty one both give an empty vector; a caller that must tell
// them apart has to check for the file itself.
std::vector<std::uint8_t> ReadAnswerFile(const std::string& path, std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  const platform::FileHandle f =
      platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (f == platform::kNoFile) return bytes;
  bytes.resize(limit);
  const std::int64_t got = platform::ReadAll(f, bytes.data(), bytes.size());
  platform::CloseFileHandle(f);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

bool IsHiddenCode(std::string_view list, std::string_view code) {
  if (code.empty()) return false;
  std::size_t at = 0;
  while (at <= list.size()) {
    const std::size_t comma = list.find(',', at);
    const std::string_view item = list.substr(at, comma == std::string_view::npos ? list.npos : comma - at);
    if (item == code) return true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return false;
}
