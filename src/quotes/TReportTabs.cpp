// The quote list's block tabs: building them from the page's list, showing a
// block in a tab (a server group keeps one tab, its sub-blocks offered in a
// popup), removing a tab, and showing the highlighted tab's block.
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/KaloTabSet.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "platform/menus/Menu.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WindowState.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

// Entry i of tabBlocks_, m_Attr.blocks and tabs_->Tabs describes the same tab, so a removal has to
// change all three and both counts. An id that no tab holds changes nothing.
void TReport::RemoveBlockTab(int blockId) {
  int at = -1;
  for (int i = 0; i < tabCount_ && at < 0; ++i)
    if (tabBlocks_[i] == blockId) at = i;
  if (at < 0) return;
  if (tabCount_ < 2) {
    // The only tab's block is gone: the first of the system's blocks takes it.
    std::string first = mkt::ProfileString("..\\CFG\\SETTING.INI", "PARAMETER", "SysBlocks",
                                           platform::GBK("上海期货 大连商品 郑州商品 美汇 上海黄金 LME"));
    // The names are separated by spaces and the first one is used. Without a space find gives npos
    // and the whole text is kept.
    first = first.substr(0, first.find(' '));
    const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockByName(first.c_str()) : nullptr;
    // Block 0 stands in when the name is not found or there is no block table.
    const int id = b != nullptr ? b->id : 0;
    const BlockRecord* shown = Blocks() != nullptr ? Blocks()->FindBlockById(id) : nullptr;
    tabBlocks_[0] = static_cast<std::uint16_t>(id);
    m_Attr.blocks[0] = static_cast<std::uint16_t>(id);
    m_Attr.currentBlock = static_cast<std::uint32_t>(id);
    tabCount_ = 1;
    m_Attr.blockCount = 1;
    const std::string caption = shown != nullptr ? TabCaption(*shown) : std::string();
    // TabCaption puts '^' before a server block's name; the mark is taken off here.
    const QString text =
        QString::fromStdString(platform::GbkToUtf8(caption.empty() || caption[0] != '^' ? caption : caption.substr(1)));
    if (tabs_->Tabs.isEmpty())
      tabs_->Tabs.append(text);
    else
      tabs_->Tabs[0] = text;
    // The index must be set first, since TabsChange reads the tab to show from it.
    tabs_->SetTabIndex(0);
    TabsChange();
    return;
  }
  // With 5 tabs, removing tab 1 moves the 3 entries behind it down by one.
  std::memmove(&tabBlocks_[at], &tabBlocks_[at + 1],
               sizeof(tabBlocks_[0]) * static_cast<std::size_t>(tabCount_ - at - 1));
  std::memmove(&m_Attr.blocks[at], &m_Attr.blocks[at + 1],
               sizeof(m_Attr.blocks[0]) * static_cast<std::size_t>(tabCount_ - at - 1));
  --tabCount_;
  m_Attr.blockCount = tabCount_;
  tabs_->Tabs.removeAt(at);
  const bool shown = at == shownTab_;
  // The left neighbour follows a removed shown tab: removing tab 3 selects tab 2, and removing tab
  // 0 selects the new tab 0.
  const int next = std::min(at > 0 ? at - 1 : 0, tabCount_ - 1);
  // A shown tab right of the gap moves down with its block: shown 4, removed 1, gives 3. The block
  // on screen stays the same, so the rows need no reload.
  tabs_->SetTabIndex(shown ? next : (shownTab_ > at ? shownTab_ - 1 : shownTab_));
  if (shown) {
    TabsChange();
  } else {
    shownTab_ = tabs_->TabIndex();
    tabs_->update();
  }
}

// Block names are GBK, so the ending is compared as GBK bytes. The leading '^' marks a server
// sub-block, and TabsLButtonDown tests for it.
std::string TReport::TabCaption(const BlockRecord& b) const {
  std::string name(b.name, strnlen(b.name, sizeof b.name));
  const std::string market = platform::GBK("市场");
  if (name.size() >= market.size() && name.compare(name.size() - market.size(), market.size(), market) == 0)
    name.erase(name.size() - market.size());
  return b.type == kBlockServer ? "^" + name : name;
}

// Returns the new tab's index, or -1 when the block is unknown or the tabs are full. It does not
// touch m_Attr.blocks or blockCount; the callers keep those in step.
int TReport::AddTab(int blockId) {
  const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockById(blockId) : nullptr;
  if (b == nullptr || tabCount_ >= kReportMaxTabs) return -1;
  tabBlocks_[tabCount_] = static_cast<std::uint16_t>(blockId);
  tabs_->Tabs.append(QString::fromStdString(platform::GbkToUtf8(TabCaption(*b))));
  return tabCount_++;
}

void TReport::BuildTabs() {
  tabCount_ = 0;
  tabs_->Tabs.clear();
  int kept = 0;
  // Keeps the loop inside the array whatever count the attributes hold.
  const int count = std::clamp(m_Attr.blockCount, 0, kReportMaxTabs);
  for (int i = 0; i < count; ++i) {
    const int id = m_Attr.blocks[i];
    if (AddTab(id) < 0) continue;  // a block that no longer exists leaves the list
    // kept never passes i, so the list can be packed in place. Blocks 5, 99, 7 with 99 unknown
    // become 5, 7, and the rest is zeroed below.
    m_Attr.blocks[kept++] = static_cast<uint16_t>(id);
  }
  for (int i = kept; i < kReportMaxTabs; ++i) m_Attr.blocks[i] = 0;
  m_Attr.blockCount = kept;
}

// Walks down the table to the nearest earlier block that is not a server block; that one stands
// for the group. If 10 is of another type and 11 to 13 are server blocks, 13 gives 10. A block of
// another type is its own head. The id serves as the table position here.
int TReport::HeadBlock(int blockId) {
  TBlockGroup* blocks = Blocks();
  while (blocks != nullptr && blockId > 0 && blockId < blocks->BlockCount() &&
         blocks->Block(blockId).type == kBlockServer)
    --blockId;
  return blockId;
}

// False means only that the tabs are full and dropTab forbids giving one up. An unknown block
// returns true with nothing changed.
bool TReport::ShowBlockTab(int blockId, bool dropTab, bool tellOrderPanel) {
  const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockById(blockId) : nullptr;
  if (Failed() || b == nullptr) return true;
  // A server group keeps one tab: a sub-block of a group already shown takes
  // that tab. Unselecting first shows the sub-block without the popup.
  const int head = HeadBlock(blockId);
  for (int i = 0; i < tabCount_; ++i) {
    if (HeadBlock(tabBlocks_[i]) != head) continue;
    // When the head itself is asked for, the tab keeps the block it holds now, which may be one of
    // the sub-blocks.
    if (blockId != head) {
      tabBlocks_[i] = static_cast<std::uint16_t>(blockId);
      m_Attr.blocks[i] = static_cast<std::uint16_t>(blockId);
      const std::string name(b->name, strnlen(b->name, sizeof b->name));
      tabs_->Tabs[i] = QString::fromStdString(platform::GbkToUtf8("^" + name));
      tabs_->SetTabIndex(-1);
    }
    tabs_->SetTabIndex(i);
    TabsChange(tellOrderPanel);
    return true;
  }
  if (tabCount_ >= kReportMaxTabs) {
    if (!dropTab) return false;
    // The last tab gives way, so no entries need shifting; AddTab writes over the freed place.
    --tabCount_;
    tabs_->Tabs.removeLast();
    m_Attr.blockCount = tabCount_;
    tabs_->SetTabIndex(-1);
    tabs_->SetTabIndex(0);
  }
  // The block was looked up above and a place is free by now, so AddTab does not return -1 and the
  // result can be used as an index.
  const int at = AddTab(blockId);
  m_Attr.blocks[at] = static_cast<uint16_t>(blockId);
  m_Attr.blockCount = tabCount_;
  tabs_->update();
  if (blockId != head) tabs_->SetTabIndex(-1);
  tabs_->SetTabIndex(at);
  TabsChange(tellOrderPanel);
  return true;
}

// Says whether tab n may become the current one. For a server group's tab clicked by the user the
// answer depends on the popup; with fromTabs false no popup opens. A block without members is
// refused.
bool TReport::TabsChanging(int n, bool fromTabs) {
  if (n < 0) return true;
  TBlockGroup* blocks = Blocks();
  const BlockRecord* b = blocks != nullptr && n < tabCount_ ? blocks->FindBlockById(tabBlocks_[n]) : nullptr;
  if (b == nullptr || b->members == nullptr) return false;
  if (!fromTabs || b->groupIndex >= blocks->GroupCount()) return true;
  const BlockGroupRecord& group = blocks->Group(b->groupIndex);
  // With no tab selected a sub-block's tab passes without the popup, which the SetTabIndex(-1)
  // calls rely on. A system block's tab in a server group opens it even then.
  if (group.kind != kGroupServer || (tabs_->TabIndex() < 0 && b->type != kBlockSystem)) return true;
  // The group's sub-blocks, a new menu column every 16 items.
  HMENU menu = CreatePopupMenu();
  int items = 0;
  for (int i = 0; i < group.blockCount; ++i) {
    const int id = group.blockIds[i];
    const BlockRecord* sub = blocks->FindBlockById(id);
    if (sub == nullptr || sub->type != kBlockServer) continue;
    // Columns break on the items added, not on i, because blocks of other types are skipped: items
    // 16 and 32 start new columns.
    const UINT flags = MF_STRING | (id == static_cast<int>(m_Attr.currentBlock) ? MF_CHECKED : 0) |
                       (items > 0 && items % 16 == 0 ? MF_MENUBARBREAK : 0);
    AppendMenuA(menu, flags, static_cast<UINT_PTR>(id), std::string(sub->name, strnlen(sub->name, 16)).c_str());
    ++items;
  }
  RECT r{};
  tabs_->GetItemRect(n, &r);
  POINT at{r.left, r.top};
  ClientToScreen(tabs_->Handle(), &at);
  // The menu items carry block ids and TPM_RETURNCMD returns the chosen one. Closing the menu
  // without a choice gives 0, which refuses the change.
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  const BlockRecord* pick = chosen >= 1 ? blocks->FindBlockById(chosen) : nullptr;
  if (pick == nullptr) return false;
  // Stored before returning true, because TabsChange then reads the block to show from tabBlocks_.
  tabBlocks_[n] = static_cast<std::uint16_t>(chosen);
  m_Attr.blocks[n] = static_cast<std::uint16_t>(chosen);
  m_Attr.currentBlock = static_cast<std::uint32_t>(chosen);
  const std::string name(pick->name, strnlen(pick->name, sizeof pick->name));
  tabs_->Tabs[n] = QString::fromStdString(platform::GbkToUtf8("^" + name));
  return true;
}

void TReport::TabsLButtonDown(int index, int offset) {
  Activate();
  if (index == tabs_->TabIndex()) {
    // The current tab of a server group offers its sub-blocks again.
    if (TabsChanging(index, true)) TabsChange();
    return;
  }
  // Left of the drop-down mark a server group's tab shows its sub-block
  // directly; on the mark the popup opens.
  if (tabs_->Tabs[index].startsWith('^') && offset > 16) tabs_->SetTabIndex(-1);
  tabs_->SetTabIndex(index);
  TabsChange();
}

// Loads the current tab's block. The order matters: the block is set before columns and rows are
// built from it, and the row count before selection and scrolling. An invalid tab or a block
// without members leaves the old list standing.
void TReport::TabsChange(bool tellOrderPanel) {
  if (Failed()) return;
  const int n = tabs_->TabIndex();
  if (n < 0 || n >= tabCount_) return;
  const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockById(tabBlocks_[n]) : nullptr;
  if (b == nullptr || b->members == nullptr) return;
  m_Attr.currentBlock = tabBlocks_[n];
  shownBlock_ = b;
  // Requests for the new block thereby carry another number than those sent for the block before.
  ++sortSequence_;
  shownTab_ = n;
  SetupColumns();
  FillRowsFromBlock();
  if (b->type < kBlockUser) HideHiddenRows();
  GridModel& g = grid_->model;
  // An empty list still gets two grid rows.
  g.SetRowCount(std::max(rowCount_ + 1, 2));
  g.SetLeftCol(g.FixedCols());
  g.SetTallRow(-1, g.DefaultRowHeight());
  // An instrument that is not in this block falls back to the first row.
  const int k = std::max(0, FindRow(m_Attr.instrument));
  SelectRow(k + 1);
  const int v = g.VisibleRowCount();
  // Puts the selection about a third down the window. With 100 rows, 21 visible and k = 49, the
  // top row is 50 - 7 = 43, within the limits 1 and 80.
  g.SetTopRow(rowCount_ > v ? std::clamp(k + 1 - v / 3, 1, std::max(1, rowCount_ - v + 1)) : 1);
  traderScrolled_ = false;
  UpdateVScrollBar();
  UpdateHScrollBar();
  if (m_bAttached) {
    SortRows(tellOrderPanel ? 1 : 0);
    // For a server-sorted column SortRows returns without posting this, so the new rows are
    // subscribed here before the ranking arrives.
    PostResubscribe();
  }
  grid_->PaintAll();
}
