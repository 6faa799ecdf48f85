/*
 * Translates between the names stored in page files and the ids and indexes of the market tables.
 * The lookups return false or an empty string when nothing matches, and the bool ones write their
 * output only on success. Blocks are fetched anew through the supplied function on each call,
 * since they may appear after this object is made.
 */
#include "app/FramePageTables.h"

#include <cstring>

#include "app/IndicatorPaneType.h"
#include "market/MarketRecords.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "pages/TMultiViewChild.h"
#include "quotes/BlockSteps.h"

namespace app {

namespace {

// A record's text may fill its whole field without a terminating zero, so the length is bounded by
// the width.
std::string Field(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

}  // namespace

bool FramePageTables::FindBlock(std::string_view name, uint16_t* id) {
  TBlockGroup* blocks = Blocks();
  if (blocks == nullptr) return false;
  const BlockRecord* block = blocks->FindBlockByName(std::string(name).c_str());
  if (block == nullptr) return false;
  *id = block->id;
  return true;
}

std::string FramePageTables::BlockName(uint16_t id) {
  TBlockGroup* blocks = Blocks();
  const BlockRecord* block = blocks != nullptr ? blocks->FindBlockById(id) : nullptr;
  return block != nullptr ? Field(block->name, sizeof block->name) : std::string();
}

std::string FramePageTables::InstrumentText(const STKPTR& s) {
  const STKNAME* name = TDataIO::GetNameRecord(s.Value());
  if (name == nullptr) return {};
  const MKINFO& market = TDataIO::MarketRecord(s.market);
  return Field(market.folder, sizeof market.folder) + " " + std::string(CodeOf(*name));
}

// Splits at the first space only: "ab 12 3" gives folder "ab" and code "12 3". Text without a
// space is refused.
bool FramePageTables::FindInstrument(std::string_view text, STKPTR* out) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string folder(text.substr(0, space));
  const std::string code(text.substr(space + 1));
  TMarketData* market = TDataIO::FindMarketByFolder(folder.c_str());
  const STKNAME* name = TDataIO::FindSecurityInMarketData(code.c_str(), market);
  if (name == nullptr) return false;
  *out = STKPTR(name->market, 0, name->codeIndex);
  return true;
}

bool FramePageTables::BlockFirstMember(uint16_t id, STKPTR* out) {
  TBlockGroup* blocks = Blocks();
  const BlockRecord* block = blocks != nullptr ? blocks->FindBlockById(id) : nullptr;
  if (block == nullptr || block->memberCount == 0 || block->members == nullptr) return false;
  *out = STKPTR(block->members[0].market, 0, block->members[0].index);
  return true;
}

// Only the sign of step counts: -5 moves one member back as -1 does, and 0 moves forward. Getting
// the same instrument back means there is no neighbour.
bool FramePageTables::BlockNeighbour(uint16_t id, const STKPTR& s, int step, STKPTR* out) {
  const STKPTR next = step < 0 ? PrevStockInBlock(Blocks(), id, s) : NextStockInBlock(Blocks(), id, s);
  if (next.market == s.market && next.index == s.index) return false;
  *out = next;
  return true;
}

// The qualification is needed: the bare name would find this member and recurse. The same holds
// for DefaultWebUrl below.
int FramePageTables::IndicatorPaneType(std::string_view name) { return app::IndicatorPaneType(std::string(name)); }

uint32_t FramePageTables::DefaultProperty() { return UserProperty(); }

std::string FramePageTables::DefaultWebUrl() { return ::DefaultWebUrl(); }

}  // namespace app
