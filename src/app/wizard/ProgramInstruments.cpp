/*
 * Answers the wizard's matching from the market tables, taking each market's members from the
 * block whose id is the market number.
 */
#include "app/wizard/ProgramInstruments.h"

#include "market/TBlockGroup.h"
#include "market/TDataIO.h"

namespace app {

namespace {
// The block tables are asked for anew on each call, so they may appear or change after
// construction; no function, no tables or no such block gives null.
BlockRecord* MarketBoard(const std::function<TBlockGroup*()>& blocks, int market) {
  TBlockGroup* b = blocks ? blocks() : nullptr;
  return b != nullptr ? b->FindBlockById(market) : nullptr;
}
}  // namespace

int ProgramInstruments::MarketCount() const { return TDataIO::MarketCount(); }
int ProgramInstruments::MarketType(int market) const { return TDataIO::MarketRecord(market).type; }

int ProgramInstruments::MemberCount(int market) const {
  const BlockRecord* board = MarketBoard(blocks_, market);
  return board != nullptr && board->inUse ? board->memberCount : 0;
}

const STKNAME* ProgramInstruments::Member(int market, int i) const {
  // The board is used without a check: i must lie between 0 and MemberCount(market) - 1, and that
  // count is 0 when the board is absent.
  const BlockRecord* board = MarketBoard(blocks_, market);
  const BlockMember& m = board->members[i];
  return TDataIO::GetNameRecord(STKPTR(m.market, m.cls, m.index).Value());
}

const char* ProgramInstruments::ShortCode(const STKNAME& s) const {
  const STKSHORTCODE* c = TDataIO::GetShortCodeRecord(STKPTR(s.market, s.cls, s.codeIndex).Value());
  return c != nullptr ? c->code : nullptr;
}

const STKNAME* ProgramInstruments::Find(const char* code, int market) const {
  return market < TDataIO::MarketCount() ? TDataIO::FindSecurityInMarket(code, market) : nullptr;
}

}  // namespace app
