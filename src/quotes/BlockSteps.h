// Stepping through the members of a block, and adding an instrument to a
// user block the user picks. GUI thread only.
#pragma once

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class TBlockGroup;

// The member after (before) the instrument in the block, wrapping; the
// instrument itself when the block is missing, empty or does not hold it.
STKPTR NextStockInBlock(TBlockGroup* blocks, int blockId, STKPTR instrument);
STKPTR PrevStockInBlock(TBlockGroup* blocks, int blockId, STKPTR instrument);

// The user picks a user block ("选择板块"); the instrument is appended when
// it is not a member yet and the block has room, the user blocks are saved,
// and the page's views are told (code 10) in every case but a cancel.
void ChooseBlockAndAdd(HWND owner, STKPTR instrument);
// The append itself: true when a member was added (and the blocks saved).
bool AddToUserBlock(TBlockGroup& blocks, int blockId, STKPTR instrument);
