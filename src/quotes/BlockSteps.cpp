/*
 * Finds an instrument in a block's member array by linear search, to step to its neighbour or to
 * refuse a duplicate before appending. NextStockInBlock and PrevStockInBlock share Step;
 * ChooseBlockAndAdd gets a block id from the host and passes it to AddToUserBlock, which edits the
 * table and saves it.
 */
#include "quotes/BlockSteps.h"

#include <cstring>

#include "market/TBlockGroup.h"
#include "quotes/QuoteViewHost.h"

namespace {

bool SameMember(const BlockMember& m, const STKPTR& s) {
  return m.market == s.market && m.cls == s.cls && m.index == s.index;
}

STKPTR Step(TBlockGroup* blocks, int blockId, STKPTR s, int delta) {
  const BlockRecord* b = blocks != nullptr ? blocks->FindBlockById(blockId) : nullptr;
  if (b == nullptr || b->members == nullptr || b->memberCount == 0) return s;
  const int n = b->memberCount;
  for (int i = 0; i < n; ++i) {
    if (!SameMember(b->members[i], s)) continue;
    // Adding n keeps the index from going negative: with n = 5, i = 0 and delta -1 it is 4 % 5 =
    // 4, the last member.
    const BlockMember& m = b->members[(i + delta + n) % n];
    return STKPTR(m.market, m.cls, m.index);
  }
  return s;
}

}  // namespace

STKPTR NextStockInBlock(TBlockGroup* blocks, int blockId, STKPTR s) { return Step(blocks, blockId, s, 1); }
STKPTR PrevStockInBlock(TBlockGroup* blocks, int blockId, STKPTR s) { return Step(blocks, blockId, s, -1); }

bool AddToUserBlock(TBlockGroup& blocks, int blockId, STKPTR s) {
  BlockRecord* b = blocks.FindBlockById(blockId);
  if (b == nullptr || b->members == nullptr) return false;
  for (int i = 0; i < b->memberCount; ++i) {
    const BlockMember& m = b->members[i];
    // The class is not compared here, unlike in SameMember.
    if (m.market == s.market && m.index == s.index) return false;
  }
  if (b->memberCount >= TBlockGroup::kMaxMembers) return false;
  BlockMember& m = b->members[b->memberCount];
  std::memset(&m, 0, sizeof m);
  m.market = s.market;
  m.cls = s.cls;
  m.index = s.index;
  // The position is the slot's own index, so it is taken before the count grows.
  m.position = b->memberCount;
  ++b->memberCount;
  blocks.SaveUserBlocks();
  return true;
}

void ChooseBlockAndAdd(HWND owner, STKPTR s) {
  QuoteViewHost& host = QuoteHost();
  host.SetModalFlag(true);
  const int id = host.ChooseUserBlock(owner, "选择板块");
  // Cleared before the cancel check, so both outcomes leave the flag off.
  host.SetModalFlag(false);
  if (id < 0) return;
  if (TBlockGroup* blocks = host.Blocks()) AddToUserBlock(*blocks, id, s);
  host.NotifyViews(10, s, id, 0);
}
