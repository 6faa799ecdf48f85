/*
 * Answers questions about an instrument handle from the market tables. NameOf and MarketOf do the
 * basic look-ups and the other functions build on them, falling back to null, 0, false or 1 when a
 * record is absent, so callers need no checks of their own for numeric results.
 */
#include "charts/ChartInstrument.h"

#include <cstring>

#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"

namespace charts {

const STKNAME* NameOf(const STKPTR& s) { return s.IsNone() ? nullptr : TDataIO::GetNameRecord(s.Value()); }

TMarketData* MarketOf(const STKPTR& s) { return TDataIO::Market(s.market); }

const STKREAL* QuoteOf(const STKPTR& s) {
  TMarketData* m = MarketOf(s);
  // The index must lie below the market's count before it is used on the quote array. The result
  // points into that array and is not the caller's to free.
  if (!m || !m->Quotes() || s.IsNone() || s.index >= m->Count()) return nullptr;
  return &m->Quotes()[s.index];
}

int MarketTypeOf(const STKPTR& s) {
  TMarketData* m = MarketOf(s);
  return m ? m->Info().type : 0;
}

int HourOffsetOf(const STKPTR& s) {
  TMarketData* m = MarketOf(s);
  return m ? m->Info().hourOffset : 0;
}

int ClassOf(const STKPTR& s) {
  const STKNAME* n = NameOf(s);
  return n ? n->cls : 0;
}

bool IsIndexClass(const STKPTR& s) {
  TMarketData* m = MarketOf(s);
  int c = ClassOf(s);
  // The class is checked against both the market's count and the array's capacity before it
  // indexes the table.
  return m && c < m->Info().classCount && c < kMaxClasses && m->Info().classes[c].isIndex != 0;
}

bool IsMainIndex(const STKPTR& s) {
  const STKNAME* n = NameOf(s);
  if (!n) return false;
  // One byte longer than the field and zeroed, so a code that fills it is still terminated.
  char code[sizeof n->code + 1] = {};
  std::memcpy(code, n->code, sizeof n->code);
  return TDataIO::IsMainIndexCode(s.market, code) != 0;
}

int SessionMinutesOf(const STKPTR& s) {
  TMarketData* m = MarketOf(s);
  return m ? m->TotalSessionMinutes(ClassOf(s)) : 0;
}

int MinuteOfSession(const STKPTR& s, int n) {
  TMarketData* m = MarketOf(s);
  return m ? m->MinuteOfSessionIndex(n, ClassOf(s)) : 0;
}

std::uint32_t DivisorOf(const STKPTR& s) {
  const STKNAME* n = NameOf(s);
  return n && n->priceDivisor ? n->priceDivisor : 1;
}

std::uint32_t VolumeUnitOf(const STKPTR& s) {
  const STKNAME* n = NameOf(s);
  return n && n->volumeUnit ? n->volumeUnit : 1;
}

void ShowChartError(const char* text) { ::MessageBox(0, text, "错误", MB_ICONERROR | MB_TOPMOST); }
void ShowChartNotice(const char* text) { ::MessageBox(0, text, "提示", MB_ICONERROR | MB_TOPMOST); }

}  // namespace charts
