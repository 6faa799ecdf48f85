// The quote list's work on blocks: an instrument dropped on the list (into a
// user block, inserted or moved to the row under the mouse), hiding and
// unhiding instruments of market and system blocks, adding the current row to
// or deleting it from a user block, and dragging a row out.
#include <algorithm>
#include <cstring>

#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/dragdrop/DragDrop.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WindowState.h"
#include "quotes/BlockSteps.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"
#include "quotes/SortSnapshot.h"
#include "quotes/StockDrop.h"
#include "quotes/TReport.h"

namespace {

constexpr const char* kNotToSystemBlock = "不能向系统板块中添加品种。  ";
constexpr const char* kUserBlockFull = "自选品种数量太多，请加至其它自选板块。  ";
// Limit for a block's comma-separated list of hidden codes. HideCurrentRow reads at most 4095
// characters of it and adds a code only while the result stays below 4096.
constexpr std::size_t kHideListMax = 4096;

// Makes each member's position equal its array index again and clears its reserved bytes. The
// insert, move and delete paths below run it after shifting members and before SaveUserBlocks, so
// the saved positions have no gaps or repeats.
void Renumber(BlockRecord& b) {
  for (int i = 0; i < b.memberCount; ++i) {
    b.members[i].position = static_cast<std::uint16_t>(i);
    std::memset(b.members[i].reserved, 0, sizeof b.members[i].reserved);
  }
}

// strnlen bounds the length because a name that fills its array has no terminator.
std::string BlockName(const BlockRecord& b) { return std::string(b.name, strnlen(b.name, sizeof b.name)); }

}  // namespace

BlockRecord* TReport::ShownBlockRecord() const {
  return Blocks() != nullptr ? Blocks()->FindBlockById(static_cast<int>(m_Attr.currentBlock)) : nullptr;
}

void TReport::RegisterDropTarget() {
  // May be called repeatedly: it does nothing once a target exists or while the grid has no
  // window. A failed registration drops the target again, so a later call can retry.
  if (dropTarget_ != nullptr || grid_ == nullptr || grid_->Handle() == 0) return;
  dropTarget_ = std::make_unique<StockDropTarget>(Handle());
  if (!RegisterDragDrop(grid_->Handle(), dropTarget_.get())) dropTarget_.reset();
}

void TReport::DrawGrid1MouseMove(WPARAM keys, int, int) {
  if ((keys & MK_LBUTTON) == 0 || gridTag_ != 1 || Failed() || rowCount_ == 0) return;
  // Clearing the tag before the drag starts keeps further moves of the same press from starting a
  // second one.
  gridTag_ = 0;
  DragInstrument(m_Attr.instrument);
}

// An instrument already in a user block moves to the row under the mouse; one not in it is
// inserted there. Both ways renumber, save and notify the views before this list is refilled.
int TReport::ImportDroppedInstrument(std::uint32_t n, int x, int y) {
  STKPTR s;
  const bool known = ReadDropTransfer(n, &s);
  BlockRecord* b = ShownBlockRecord();
  if (!known || b == nullptr || b->members == nullptr || Failed()) return -1;
  GridModel& g = grid_->model;
  POINT p{x, y};
  ScreenToClient(grid_->Handle(), &p);
  int col = 0, row = 0, r = -1;
  // r is a zero-based member index, one less than the grid row because row 0 is the header: grid
  // row 3 gives 2. It stays -1 for a drop on the header, outside the cells or below the last
  // member.
  if (g.CellAt(p.x, p.y, &col, &row) && row >= 1 && row - 1 < b->memberCount) r = row - 1;
  int found = -1;
  for (int i = 0; i < b->memberCount && found < 0; ++i)
    if (b->members[i].market == s.market && b->members[i].index == s.index) found = i;
  if (found >= 0) {
    if (b->type < kBlockUser) return -1;
    if (r < 0) r = b->memberCount - 1;
    if (found != r) {
      // The member is copied first because the shift overwrites its slot. Moving 1 to 4 shifts
      // members 2..4 down to 1..3; moving 4 to 1 shifts 1..3 up to 2..4. Slot r is then free for
      // the copy.
      const BlockMember moved = b->members[found];
      if (found < r)
        std::memmove(&b->members[found], &b->members[found + 1],
                     sizeof(BlockMember) * static_cast<std::size_t>(r - found));
      else
        std::memmove(&b->members[r + 1], &b->members[r], sizeof(BlockMember) * static_cast<std::size_t>(found - r));
      b->members[r] = moved;
      Renumber(*b);
      Blocks()->SaveUserBlocks();
      goToTop_ = 0;
      QuoteHost().NotifyViews(10, s, b->id, 0);
    } else if (g.Row() != r + 1) {
      SelectRow(r + 1);
      if (IsActiveView()) QuoteHost().SelectOrderContract(m_Attr.instrument);
      grid_->PaintAll();
      return 0;
    }
  } else {
    if (b->type < kBlockUser) {
      ::MessageBox(Handle(), kNotToSystemBlock, "错误", MB_ICONERROR | MB_TOPMOST);
      return -1;
    }
    // Insertion needs at most 7167 members, so the count never passes the 7168 entries of rows_
    // through a drop.
    if (b->memberCount > kReportMaxRows - 1) {
      ::MessageBox(Handle(), kUserBlockFull, "错误", MB_ICONERROR | MB_TOPMOST);
      return -1;
    }
    // Without a row under the mouse the instrument is appended; the shift then moves zero members.
    if (r < 0) r = b->memberCount;
    std::memmove(&b->members[r + 1], &b->members[r],
                 sizeof(BlockMember) * static_cast<std::size_t>(b->memberCount - r));
    BlockMember& m = b->members[r];
    // The slot still holds the member just shifted up, so it is wiped before the new fields are
    // set.
    std::memset(&m, 0, sizeof m);
    m.market = s.market;
    m.cls = s.cls;
    m.index = s.index;
    ++b->memberCount;
    Renumber(*b);
    Blocks()->SaveUserBlocks();
    goToTop_ = 0;
    QuoteHost().NotifyViews(10, s, b->id, 0);
  }
  // The list shows the block as it is now, the dropped row current.
  if (shownBlock_ == b && rowCount_ != b->memberCount) TabsChange();
  if (shownBlock_ == b) {
    FillRowsFromBlock();
    // One header row plus the data rows; the minimum of 2 keeps a blank data row under the header
    // of an empty list.
    g.SetRowCount(std::max(rowCount_ + 1, 2));
    SelectRow(std::min(r, rowCount_ - 1) + 1);
  }
  if (IsActiveView()) QuoteHost().SelectOrderContract(m_Attr.instrument);
  grid_->PaintAll();
  return 0;
}

// Takes the current row out of a market or system block's list without touching the block's
// members. The code goes into the Hide section of HideCode.ini under the block's name; without a
// name record there is no code to store and only the row goes.
void TReport::HideCurrentRow() {
  const BlockRecord* b = shownBlock_;
  GridModel& g = grid_->model;
  if (Failed() || b == nullptr || b->type > kBlockSystem || g.Row() < 1 || g.Row() > rowCount_) return;
  const int at = g.Row() - 1;
  const STKNAME* n = TDataIO::GetNameRecord(RowInstrument(rows_[at]).Value());
  if (n != nullptr) {
    const std::string code(n->code, strnlen(n->code, sizeof n->code));
    const std::string file = UserFile("HideCode.ini");
    const std::string key = BlockName(*b);
    std::string list = mkt::ProfileString(file, "Hide", key, "", kHideListMax - 1);
    // The 1 counts the comma. With a six-character code, a list of 4088 characters grows to 4095
    // and is stored; one of 4089 would reach 4096 and is left as it was.
    if (!IsHiddenCode(list, code) && list.size() + 1 + code.size() < kHideListMax) {
      if (!list.empty()) list += ',';
      list += code;
      mkt::WriteProfileString(file, "Hide", key, list);
    }
  }
  std::memmove(&rows_[at], &rows_[at + 1], sizeof(ReportRow) * static_cast<std::size_t>(rowCount_ - at - 1));
  --rowCount_;
  g.SetRowCount(std::max(rowCount_ + 1, 2));
  // The row that moved up into the gap becomes current, or the last one: hiding grid row 5 of 5
  // selects row 4. An emptied list selects its blank row 1.
  SelectRow(std::min(at + 1, std::max(rowCount_, 1)));
  UpdateVScrollBar();
  grid_->PaintAll();
}

void TReport::UnhideAll() {
  const BlockRecord* b = shownBlock_;
  if (Failed() || b == nullptr || b->type > kBlockSystem) return;
  mkt::WriteProfileString(UserFile("HideCode.ini"), "Hide", BlockName(*b), "");
  // The false argument leaves the order panel on its contract, since no tab was chosen.
  TabsChange(false);
}

void TReport::DeleteCurrentFromUserBlock() {
  BlockRecord* b = ShownBlockRecord();
  GridModel& g = grid_->model;
  if (Failed() || b == nullptr || b->type != kBlockUser || b->members == nullptr || g.Row() < 1 || g.Row() > rowCount_)
    return;
  const ReportRow& row = rows_[g.Row() - 1];
  int found = -1;
  // The member is searched by market and index because sorting can put rows in another order than
  // the block's members.
  for (int i = 0; i < b->memberCount && found < 0; ++i)
    if (b->members[i].market == row.market && b->members[i].index == row.index) found = i;
  if (found < 0) return;
  std::memmove(&b->members[found], &b->members[found + 1],
               sizeof(BlockMember) * static_cast<std::size_t>(b->memberCount - found - 1));
  --b->memberCount;
  Renumber(*b);
  Blocks()->SaveUserBlocks();
  // The sort column is kept across TabsChange, so SortRows below uses the one in force before the
  // deletion.
  const std::uint32_t sortColumn = m_Attr.sortColumn;
  TabsChange(false);
  m_Attr.sortColumn = sortColumn;
  // Selects the place before the deleted member: member 3 leads to grid row 3, and member 0 to row
  // 1.
  if (rowCount_ > 0) SelectRow(std::max(found - 1, 0) + 1);
  SortRows(0);
}

void TReport::AddToBlock(int blockId) {
  GridModel& g = grid_->model;
  TBlockGroup* blocks = Blocks();
  const BlockRecord* b = blocks != nullptr ? blocks->FindBlockById(blockId) : nullptr;
  if (Failed() || b == nullptr || b->members == nullptr || g.Row() < 1 || g.Row() > rowCount_) return;
  // The instrument is taken from the row before the block changes and serves both the addition and
  // the notice.
  const STKPTR s = RowInstrument(rows_[g.Row() - 1]);
  AddToUserBlock(*blocks, blockId, s);
  QuoteHost().NotifyViews(10, s, blockId, 0);
}
