// The wizard's view of the running program's instruments: the market
// directory for types, codes and short codes, the block tables for each
// market's own board. GUI thread only.
#pragma once

#include <functional>

#include "app/wizard/WizardMatcher.h"

class TBlockGroup;

namespace app {

class ProgramInstruments final : public WizardInstruments {
 public:
  explicit ProgramInstruments(std::function<TBlockGroup*()> blocks) : blocks_(std::move(blocks)) {}
  int MarketCount() const override;
  int MarketType(int market) const override;
  int MemberCount(int market) const override;
  const STKNAME* Member(int market, int i) const override;
  const char* ShortCode(const STKNAME& s) const override;
  const STKNAME* Find(const char* code, int market) const override;

 private:
  std::function<TBlockGroup*()> blocks_;
};

}  // namespace app
