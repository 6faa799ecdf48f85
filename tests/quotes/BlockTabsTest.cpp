// The quote list's block commands, headless through its context menu: hiding
// and unhiding instruments of a market block (HideCode.ini), deleting a row
// from a user block, adding the row to a user block, the tab limit, and the
// system block that replaces a deleted only tab.
#include "ReportViewFixture.h"
#include "controls/KaloTabSet.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/UtilSettings.h"
#include "platform/menus/Menu.h"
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
    std::memset(b->name, 0, sizeof b->name);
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

// The Delete key deletes the selected row as the menu item does, in a user
// block only.
TEST_F(BlockTabsTest, DeleteKeyRemovesTheRowOfAUserBlockOnly) {
  BlockRecord* mine = UserBlock("自选一", {0, 1, 2});
  TReport& r = Open(mine->id);
  ASSERT_EQ(r.RowCount(), 3);
  Press(VK_DOWN);
  Press(VK_DELETE);
  ASSERT_EQ(mine->memberCount, 2);
  EXPECT_EQ(mine->members[0].index, 0);
  EXPECT_EQ(mine->members[1].index, 2);
  EXPECT_EQ(r.RowCount(), 2);

  TReport& market = Open(kFutures);
  const int rows = market.RowCount();
  Press(VK_DELETE);
  EXPECT_EQ(market.RowCount(), rows);
  EXPECT_EQ(e.blocks->FindBlockById(kFutures)->memberCount, rows);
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
  EXPECT_EQ(r.TabCount(), 60) << "the page record keeps 60 tabs; the message names that limit";
  r.RunHandler(ViewHandler::kAddBlockTab);
  ASSERT_FALSE(e.env.Boxes().empty());
  EXPECT_EQ(e.env.Boxes().back(), "提示:最多只能同时显示 60 个板块。要添加板块，请先移除一些不使用的板块。  ");
  EXPECT_TRUE(r.ShowBlockTab(extra->id, true));
  EXPECT_EQ(r.TabCount(), kReportMaxTabs);
  EXPECT_EQ(r.m_Attr.currentBlock, static_cast<std::uint32_t>(extra->id));
}

// A server group: a system head block followed by its sub-blocks in the
// table, in a group of kind 2 (the fixture turns the system group into one).
class ServerGroupTabsTest : public BlockTabsTest {
 protected:
  void SetUp() override {
    BlockTabsTest::SetUp();
    for (int g = 0; g < e.blocks->GroupCount() && group_ == nullptr; ++g)
      if (e.blocks->Group(g).kind == kGroupSystem) group_ = &e.blocks->Group(g);
    ASSERT_NE(group_, nullptr);
    group_->kind = kGroupServer;
    group_->blockCount = 0;
    head_ = Member(UserBlock("期货板块", {0}), kBlockSystem);
    for (int i = 0; i < 17; ++i) {
      const std::string name = "子" + std::to_string(i + 1);
      subs_.push_back(Member(UserBlock(name.c_str(), {i + 1}), kBlockServer));
    }
  }
  int Member(BlockRecord* b, int type) {
    b->type = static_cast<std::uint8_t>(type);
    b->groupIndex = group_->groupIndex;
    group_->blockIds[group_->blockCount++] = b->id;
    return b->id;
  }
  // Clicks tab i of the list, `fromRight` pixels left of its right edge.
  void ClickTab(TReport& r, int i, int fromRight) {
    RECT t{};
    ASSERT_TRUE(r.TabSet().GetItemRect(i, &t));
    const int top = r.TabSet().geometry().y();
    Mouse(WM_LBUTTONDOWN, t.right - fromRight, top + (t.top + t.bottom) / 2);
    Mouse(WM_LBUTTONUP, t.right - fromRight, top + (t.top + t.bottom) / 2);
  }
  std::string Caption(TReport& r, int i) { return r.TabSet().Tabs[i].toStdString(); }
  int Shown(TReport& r) { return static_cast<int>(r.m_Attr.currentBlock); }

  BlockGroupRecord* group_ = nullptr;
  int head_ = 0;
  std::vector<int> subs_;
};

TEST_F(ServerGroupTabsTest, AGroupKeepsOneTabWithItsSubBlocksInAPopup) {
  TReport& r = Open(kFutures);
  auto& menus = e.env.driver.Menus();
  // A sub-block gets a tab of its own, shown at once: no popup.
  ASSERT_TRUE(r.ShowBlockTab(subs_[0], false));
  ASSERT_EQ(r.TabCount(), 2);
  EXPECT_EQ(Caption(r, 1), "^子1");
  EXPECT_EQ(Shown(r), subs_[0]);
  // Another sub-block of the group reuses that tab.
  ASSERT_TRUE(r.ShowBlockTab(subs_[4], false));
  EXPECT_EQ(r.TabCount(), 2);
  EXPECT_EQ(Caption(r, 1), "^子5");
  EXPECT_EQ(Shown(r), subs_[4]);
  EXPECT_EQ(r.RowEntries()[0].index, 5);
  EXPECT_TRUE(menus.Shown().empty());

  // Back to the market tab, then the group tab's drop-down mark: the
  // popup lists the 17 sub-blocks, the shown one checked, a new column at
  // the 17th; the choice takes the tab.
  ClickTab(r, 0, 20);
  EXPECT_EQ(Shown(r), kFutures);
  menus.ChooseText("子3");
  ClickTab(r, 1, 8);
  ASSERT_EQ(menus.Shown().size(), 1u);
  const auto& items = menus.Shown().back().items;
  ASSERT_EQ(items.size(), 17u);
  EXPECT_EQ(items[4].flags & MF_CHECKED, 0u) << "the list shows the market block: nothing checked";
  EXPECT_EQ(items[15].flags & MF_MENUBARBREAK, 0u);
  EXPECT_NE(items[16].flags & MF_MENUBARBREAK, 0u);
  EXPECT_EQ(Shown(r), subs_[2]);
  EXPECT_EQ(Caption(r, 1), "^子3");
  EXPECT_EQ(r.m_Attr.blocks[1], subs_[2]);
  EXPECT_EQ(r.RowEntries()[0].index, 3);

  // The current group tab clicked again offers the popup again; dismissed,
  // nothing changes.
  menus.ChooseId(0);
  ClickTab(r, 1, 30);
  ASSERT_EQ(menus.Shown().size(), 2u);
  EXPECT_NE(menus.Shown().back().items[2].flags & MF_CHECKED, 0u) << "the shown sub-block checked";
  EXPECT_EQ(Shown(r), subs_[2]);

  // From another tab, a click left of the mark shows the sub-block directly.
  ClickTab(r, 0, 20);
  ClickTab(r, 1, 30);
  EXPECT_EQ(menus.Shown().size(), 2u) << "no popup left of the mark";
  EXPECT_EQ(Shown(r), subs_[2]);
  // A dismissed popup from another tab keeps that tab.
  ClickTab(r, 0, 20);
  menus.ChooseId(0);
  ClickTab(r, 1, 4);
  EXPECT_EQ(menus.Shown().size(), 3u);
  EXPECT_EQ(Shown(r), kFutures);
  EXPECT_EQ(r.TabSet().TabIndex(), 0);
  EXPECT_EQ(menus.Unanswered(), 0);
}

TEST_F(ServerGroupTabsTest, CaptionsWidthsAndThePaintedTabs) {
  BlockRecord* market = UserBlock("上海期货市场", {1, 2});
  market->type = kBlockClass;
  TReport& r = Open(kFutures);
  ASSERT_TRUE(r.ShowBlockTab(market->id, false));
  EXPECT_EQ(Caption(r, 1), "上海期货") << "a trailing 市场 is dropped";
  ASSERT_TRUE(r.ShowBlockTab(subs_[0], false));
  EXPECT_EQ(controls::TKaloTabSet::TabWidth(QString::fromUtf8("^期货123")), 72);

  controls::TabSetColours c;
  c.back = RGB(0, 0, 160);
  c.light = RGB(0, 0, 0);
  c.caption = RGB(255, 255, 0);
  c.separator = RGB(0, 255, 0);
  c.hot = RGB(200, 0, 0);
  c.hotLight = RGB(0, 0, 0);
  c.hotCaption = RGB(255, 255, 255);
  const controls::TabSetColours saved = controls::TabSetColoursInUse();
  controls::SetTabSetColours(c);
  controls::TKaloTabSet& tabs = r.TabSet();
  const QImage image = tabs.grab().toImage();
  controls::SetTabSetColours(saved);
  const int h = image.height();
  ASSERT_GT(h, 12);
  RECT t0{}, t2{};
  ASSERT_TRUE(tabs.GetItemRect(0, &t0));
  ASSERT_TRUE(tabs.GetItemRect(2, &t2));
  const int free = image.width() - 2;
  auto rgb = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(free, 0), 0x000000u) << "background: TabSetLight at the top";
  EXPECT_EQ(rgb(free, h - 1), 0x0000A0u) << "... TabSet at the bottom";
  EXPECT_EQ(rgb(t0.right - 1, h / 2), 0x00FF00u) << "separator after an unselected tab";
  EXPECT_EQ(qRed(image.pixel((t2.left + t2.right) / 2, h - 3)), 200) << "selected face: TabSetHot near its bottom";
  // The drop-down mark of the selected group tab in the hot caption colour.
  const int R = t2.right - 6;
  for (auto [x, y] : {std::pair{R - 6, 9}, {R - 7, 10}, {R - 5, 10}, {R - 8, 11}, {R - 4, 11}})
    EXPECT_EQ(rgb(x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_NE(rgb(R - 9, 11), 0xFFFFFFu);
}

}  // namespace
}  // namespace quotestest
