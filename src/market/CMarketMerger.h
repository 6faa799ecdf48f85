// The merged markets of ..\cfg\MktMerge.ini: which market of a combo is in
// effect at a minute, whether two markets share a combo, and where a contract
// of a combo sits in the combo's futures market. One process-wide instance;
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "market/CMarketCombo.h"
#include "market/MarketRecords.h"

class CMarketMerger {
 public:
  virtual ~CMarketMerger() = default;

  static CMarketMerger* Instance();  // created empty on first use
  static void FreeInstance();

  void Load();
  int LoadFile(const std::string& file);
  int FindMarketInEffect(int market, unsigned minute) const;
  STKNAME* FindRecordInEffect(STKNAME* record, unsigned minute) const;
  bool InSameCombo(int a, int b) const;
  STKNAME* FindInFuturesMarket(const STKNAME* record) const;

  const std::vector<CMarketCombo>& Combos() const { return combos_; }

 private:
  const CMarketCombo* ComboOf(int market) const;
  std::vector<CMarketCombo> combos_;  // in file order
};
