// The quote list's block commands, headless through its context menu: hiding
// and unhiding instruments of a market block (HideCode.ini), deleting a row
// from a user block, adding the row to a user block, the tab limit, and the
// system block that replaces a deleted only tab.
#include "ReportViewFixture.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"

namespace quotestest {
namespace {

class BlockTabsTest : public ReportViewTest {
 protected:
  // Right-clicks the grid row and picks the menu item.
  void Menu(int gridRow, const char* item) {
    e.env.driver.Menus().ChooseText(item);
    const RECT c = Cell(1, gridRow);
    Mouse(WM_RBUTTONDOWN, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
    Mouse(WM_RBUTTONUP, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
  }
  BlockRecord* UserBlock(const char* name, std::vector<int> indexes) {
    BlockRecord* b = e.blocks->AllocBlock();
    const std::string gbk = platform::GBK(name);
    std::memcpy(b->name, gbk.data(), gbk.size());
    for (int i : indexes) {
      BlockMember& m = b->members[b->memberCount];
      m = BlockMember{};
      m.market = kFutures;
      m.index = static_cast<std::uint16_t>(i);
      m.position = b->memberCount++;
    }
    return b;
  }
  std::string Hidden() {
    const BlockRecord* b = e.blocks->FindBlockById(kFutures);
    return mkt::ProfileString(UserFile("HideCode.ini"), "Hide", std::string(b->name, strnlen(b->name, 16)), "");
  }
};

TEST_F(BlockTabsTest, HideAndUnhideInstrumentsOfAMarketBlock) {
  TReport& r = Open(kFutures);
  const int rows = r.RowCount();
  Menu(2, "隐藏(&H)");
  EXPECT_EQ(Hidden(), "cu1302");
  EXPECT_EQ(r.RowCount(), rows - 1);
  EXPECT_EQ(r.RowEntries()[1].index, 2) << "the next row moved up and stays current";
  EXPECT_EQ(r.Model().Row(), 2);
  Menu(2, "隐藏(&H)");
  EXPECT_EQ(Hidden(), "cu1302,cu1303");
  r.TabsChange();  // a tab change reads the list again
  EXPECT_EQ(r.RowCount(), rows - 2);
  Menu(1, "取消隐藏(&W)");
  EXPECT_EQ(Hidden(), "");
  EXPECT_EQ(r.RowCount(), rows);
  EXPECT_EQ(e.env.driver.Menus().Unanswered(), 0);
}

TEST_F(BlockTabsTest, DeleteFromAUserBlockAndAddTheRowToAnother) {
  BlockRecord* mine = UserBlock("自选一", {0, 1, 2});
  BlockRecord* other = UserBlock("自选二", {});
  TReport& r = Open(mine->id);
  ASSERT_EQ(r.RowCount(), 3);
  Menu(2, "自选二");
  ASSERT_EQ(other->memberCount, 1);
  EXPECT_EQ(other->members[0].index, 1);
  Menu(2, "自选二");
  EXPECT_EQ(other->memberCount, 1) << "a member already there is not added again";
  Menu(2, "删除(&D)");
  ASSERT_EQ(mine->memberCount, 2);
  EXPECT_EQ(mine->members[1].index, 2);
  EXPECT_EQ(mine->members[1].position, 1);
  EXPECT_EQ(r.RowCount(), 2);
  EXPECT_EQ(r.Model().Row(), 1) << "the row before the deleted one";
}

TEST_F(BlockTabsTest, TabLimitAndTheOnlyTabOfADeletedBlock) {
  BlockRecord* mine = UserBlock("自选一", {0, 1});
  TReport& r = Open(mine->id);
  // The only tab's block is deleted: the first system block (here none by
  // that name: block 0) takes its place.
  mine->inUse = 0;
  r.RemoveBlockTab(mine->id);
  EXPECT_EQ(r.TabCount(), 1);
  EXPECT_EQ(r.m_Attr.currentBlock, 0u);
  EXPECT_EQ(r.ShownBlock()->id, 0);

  // Full tabs: the block menu's add is refused with the message; a caller
  // that may drop a tab replaces the last one.
  while (r.TabCount() < kReportMaxTabs) {
    BlockRecord* b = UserBlock("x", {3});
    ASSERT_TRUE(r.ShowBlockTab(b->id, false));
  }
  BlockRecord* extra = UserBlock("多一个", {4});
  EXPECT_FALSE(r.ShowBlockTab(extra->id, false));
  EXPECT_EQ(r.TabCount(), kReportMaxTabs);
  r.RunHandler(ViewHandler::kAddBlockTab);
  ASSERT_FALSE(e.env.Boxes().empty());
  EXPECT_EQ(e.env.Boxes().back(), "提示:最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  ");
  EXPECT_TRUE(r.ShowBlockTab(extra->id, true));
  EXPECT_EQ(r.TabCount(), kReportMaxTabs);
  EXPECT_EQ(r.m_Attr.currentBlock, static_cast<std::uint32_t>(extra->id));
}

}  // namespace
}  // namespace quotestest
