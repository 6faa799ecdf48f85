/*
 * Reads groups of markets from an ini file and answers questions about them by searching the
 * groups in file order. Loading fills the list that all the look-ups use; until then each market
 * stands for itself. A look-up that finds no better market or record falls back on the one it was
 * given, except the futures search, which returns null.
 */
#include "market/CMarketMerger.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "market/ProfileAccess.h"
#include "market/TDataIO.h"

namespace {
std::unique_ptr<CMarketMerger> g_merger;
}

CMarketMerger* CMarketMerger::Instance() {
  if (!g_merger) g_merger = std::make_unique<CMarketMerger>();
  return g_merger.get();
}

void CMarketMerger::FreeInstance() { g_merger.reset(); }

void CMarketMerger::Load() { LoadFile("..\\cfg\\MktMerge.ini"); }

int CMarketMerger::LoadFile(const std::string& file) {
  // Each load replaces the earlier combos, so a file without matching sections leaves the list
  // empty.
  combos_.clear();
  for (const std::string& section : mkt::ProfileSectionNames(file)) {
    // Section names match by their first five letters in either case, so "combo2" counts.
    if (section.size() < 5 || ::strncasecmp(section.c_str(), "Combo", 5) != 0) continue;
    CMarketCombo combo;
    // A combo cannot hold more markets than there are; a larger number is a
    // corrupt file and would cost two look-ups per unit it claims.
    int count = std::min(mkt::ProfileInt(file, section, "MarketNumber", 0), kMaxMarkets);
    for (int n = 1; n <= count; ++n) {
      CMarketComboUnit unit;
      unit.market = mkt::ProfileInt(file, section, "Market" + std::to_string(n) + "ID", 0);
      unit.startMinute =
          static_cast<unsigned>(mkt::ProfileInt(file, section, "Market" + std::to_string(n) + "Time", 0));
      combo.units.push_back(unit);
    }
    combos_.push_back(std::move(combo));
  }
  return 1;
}

const CMarketCombo* CMarketMerger::ComboOf(int market) const {
  for (const CMarketCombo& c : combos_) {
    if (c.Contains(market)) return &c;
  }
  return nullptr;
}

int CMarketMerger::FindMarketInEffect(int market, unsigned minute) const {
  const CMarketCombo* combo = ComboOf(market);
  if (!combo) return market;
  int inEffect = combo->MarketInEffect(minute);
  // A market number from the file may lie outside the market table; the caller's own market is
  // then kept.
  return inEffect >= 0 && inEffect < TDataIO::MarketCount() ? inEffect : market;
}

STKNAME* CMarketMerger::FindRecordInEffect(STKNAME* record, unsigned minute) const {
  if (!record) return nullptr;
  int market = FindMarketInEffect(record->market, minute);
  // The zeroed buffer ends the code with a null even when the record's field is filled completely,
  // provided that field is shorter than 8 bytes.
  char code[8] = {};
  std::memcpy(code, record->code, sizeof record->code);
  STKNAME* found = TDataIO::FindSecurityInMarket(code, market);
  return found ? found : record;
}

bool CMarketMerger::InSameCombo(int a, int b) const {
  for (const CMarketCombo& c : combos_) {
    if (c.Contains(a) && c.Contains(b)) return true;
  }
  return false;
}

STKNAME* CMarketMerger::FindInFuturesMarket(const STKNAME* record) const {
  if (!record) return nullptr;
  const CMarketCombo* combo = ComboOf(record->market);
  if (!combo) return nullptr;
  char code[8] = {};
  std::memcpy(code, record->code, sizeof record->code);
  for (const CMarketComboUnit& u : combo->units) {
    TMarketData* m = TDataIO::Market(u.market);
    // The first market with short codes decides: if the contract is not found there, later markets
    // of the combo are not tried.
    if (m && m->ShortCodes()) return TDataIO::FindSecurityInMarket(code, u.market);
  }
  return nullptr;
}
