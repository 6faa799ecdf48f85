/*
 * Drives the chart base class through the test chart and checks what comes out: pixels, window
 * rectangles, menu items, agent subscriptions, files and the calls recorded by the hosts. A
 * typical test opens a view on an instrument, acts on it by a direct handler call or a simulated
 * mouse, menu, drag or dialog event, drains the pending messages and then compares. Scripted
 * answers are queued before the action that uses them. The layout and ink rules of printing are
 * tested as plain functions without a page, and a last test follows a whole print into a rendered
 * PDF.
 */
#include <QDir>
#include <QProcess>
#include <cstdlib>
#include <cstring>

#include "DrawViewFixture.h"
#include "MarketFixtures.h"
#include "charts/TBigAmount.h"
#include "controls/KaloTabSet.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPUpDown.h"
#include "market/CMarketMerger.h"
#include "platform/dragdrop/DragDrop.h"
#include "platform/files/FileApi.h"
#include "platform/menus/ScriptedMenus.h"
#include "platform/painting/GdiExtended.h"
#include "platform/printing/PrintJob.h"
#include "quotes/StockDrop.h"
#include "quotes/ViewPrintout.h"

namespace charttest {
namespace {

// A COLORREF keeps red in the lowest byte and blue in the third, the reverse of Qt's QRgb, so the
// two must be compared channel by channel.
int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

void Resize(TDrawView& v, int w, int h, platform::TestDriver& driver) {
  // SWP_NOMOVE makes the two zero coordinates meaningless; only the size changes. The drain
  // afterwards lets the view finish laying itself out before a test reads it.
  SetWindowPos(v.Handle(), 0, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  driver.ProcessPending();
}

void Render(TDrawView& v, platform::TestDriver& driver) {
  // Invalidating the whole client area gives UpdateWindow something to paint; without it the call
  // would do nothing on a window that is up to date.
  InvalidateRect(v.Handle(), nullptr, TRUE);
  UpdateWindow(v.Handle());
  driver.ProcessPending();
}

// Whether a live window takes drops: another target cannot be registered
// while one is.
bool TakesDrops(HWND window) {
  struct Probe : platform::DropTarget {
    DWORD DragEnter(const platform::DragData&, POINT, DWORD, DWORD) override { return DROPEFFECT_NONE; }
    DWORD DragOver(POINT, DWORD, DWORD) override { return DROPEFFECT_NONE; }
    void DragLeave() override {}
    DWORD Drop(const platform::DragData&, POINT, DWORD, DWORD) override { return DROPEFFECT_NONE; }
  } probe;
  // A failed registration on a live window means another target holds it, so the answer is true. A
  // window that is gone gives false, so a caller expecting false should check IsWindow first.
  if (!IsWindow(window) || !RegisterDragDrop(window, &probe)) return IsWindow(window);
  // The probe is a local object and has to be unregistered before it goes out of scope.
  RevokeDragDrop(window);
  return false;
}

// Walks the size of the first picture, so the second must be at least as large.
int DifferentPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

// Application data in a folder of the test's own.
class AppDataFolder {
 public:
  // The environment belongs to the whole process, so the former value is kept and put back by the
  // destructor. It is copied into a string before setenv, which may invalidate the pointer from
  // getenv.
  explicit AppDataFolder(const std::string& path) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Remembers unset apart from empty, because the two are restored differently.
    had_ = old != nullptr;
    if (had_) old_ = old;
    QDir().mkpath(QString::fromStdString(path));
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    path_ = path;
  }
  ~AppDataFolder() {
    if (had_) {
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  // Counts plain files directly in the folder; subfolders and what they hold are not counted.
  int Files() const { return static_cast<int>(QDir(QString::fromStdString(path_)).entryList(QDir::Files).size()); }

 private:
  bool had_ = false;
  std::string old_, path_;
};

TEST_F(DrawViewTest, SidePanelLiesRightOrLeftAndHidesWhenTheViewIsNarrow) {
  TestChartView& right = Open(e.Stk(kStockMarket, 1));
  ASSERT_TRUE(right.PanelShown());
  const int w = right.width();
  EXPECT_EQ(right.PanelRect().left, w - right.PanelWidth());
  EXPECT_EQ(right.PanelRect().bottom, right.height());
  EXPECT_EQ(right.TabChooser()->Tabs.size(), 2);  // 笔 and 价 in a trend view

  TestChartView& left = Open(e.Stk(kStockMarket, 1), {}, nullptr, kPropertyPanelLeft);
  EXPECT_EQ(left.PanelRect().left, 0);

  // At most panel width + 100 the panel goes, with 信息窗口 still checked.
  const int limit = left.PanelWidth() + 100;
  Resize(left, limit, 300, e.env.driver);
  EXPECT_FALSE(left.PanelShown());
  left.PopupMenu1Popup();
  EXPECT_TRUE(left.MenuItem(kMenuN5)->checked);
  Resize(left, limit + 1, 300, e.env.driver);
  EXPECT_TRUE(left.PanelShown());
  // Unchecked, growing brings nothing back.
  left.N5Click();
  EXPECT_FALSE(left.PanelShown());
  Resize(left, limit + 200, 300, e.env.driver);
  EXPECT_FALSE(left.PanelShown());
  left.N5Click();
  EXPECT_TRUE(left.PanelShown());
}

TEST_F(DrawViewTest, ChartStripSitsBesideThePanelOrAtTheRightEdge) {
  TestChartView& trend = Open(e.Stk(kStockMarket, 1));
  ASSERT_NE(trend.ChartCmdBox(), nullptr);
  EXPECT_EQ(trend.ChartCmdBox()->m_nCount, 3);
  RECT strip{};
  GetWindowRect(trend.ChartCmdBox()->m_hWnd, &strip);
  POINT origin{0, 0};
  ClientToScreen(trend.Handle(), &origin);
  // The strip ends one pixel short of the panel: with the panel at 600 and a strip 60 wide, it
  // starts at 539.
  EXPECT_EQ(strip.left - origin.x, trend.PanelRect().left - trend.ChartCmdBox()->m_nStripWidth - 1);
  EXPECT_EQ(strip.top - origin.y, 1);

  // Panel on the left: the strip goes left of the pane's own at the right edge.
  TestChartView& kline = Open(e.Stk(kStockMarket, 1), {}, nullptr, kPropertyPanelLeft, VIEW_KLINE);
  ASSERT_NE(kline.ChartCmdBox(), nullptr);
  EXPECT_EQ(kline.ChartCmdBox()->m_nCount, 5);  // period, an idle entry, back, forward, panel
  EXPECT_EQ(kline.TabChooser()->Tabs.size(), 1);
  GetWindowRect(kline.ChartCmdBox()->m_hWnd, &strip);
  // ClientToScreen adds the window's position to the point it is given, so the origin has to be
  // zero again before it is reused.
  ClientToScreen(kline.Handle(), &(origin = POINT{0, 0}));
  // Both strips and three pixels of spacing are taken from the width: 800 wide with strips of 50
  // and 100 puts this one at 647.
  EXPECT_EQ(strip.left - origin.x,
            kline.width() - kline.m_pCmdBox->m_nStripWidth - kline.ChartCmdBox()->m_nStripWidth - 3);
}

TEST_F(DrawViewTest, HotKeyCaptionsRewriteTheMenu) {
  hosts_.keys = {{"闪电图", "Ctrl+T"}, {"信息窗口", "Ctrl+I"}, {"加入自选", "Alt+Z"}};
  TestChartView& v = Open(e.Stk(kStockMarket, 1));
  v.ApplyHotkeyCaptions();
  // The caption is padded to 14 columns before the key, a Chinese character taking two: three
  // characters are followed by eight spaces, four by six.
  EXPECT_EQ(v.MenuItem(kMenuTickfm)->caption, "闪电图        Ctrl+T");
  EXPECT_EQ(v.MenuItem(kMenuN5)->caption, "信息窗口      Ctrl+I");
  // Without a key this item keeps its accelerator caption, whereas the next one is still padded
  // although it has no key either.
  EXPECT_EQ(v.MenuItem(kMenuA2)->caption, "加入预警(&A)");  // no key for the alarm command
  EXPECT_EQ(v.MenuItem(kMenuBarfm)->caption, "价量分布      ");
  bool addBk = false;
  for (const auto& item : v.MenuItems()) addBk = addBk || item.caption == "加入自选      Alt+Z";
  EXPECT_TRUE(addBk);
  // The key is filed under 预警设置, which is not the item's caption. The second call shows that
  // captions are built afresh and not added to.
  hosts_.keys["预警设置"] = "Ctrl+Y";
  v.ApplyHotkeyCaptions();
  EXPECT_EQ(v.MenuItem(kMenuA2)->caption, "加入预警      Ctrl+Y");
}

TEST_F(DrawViewTest, CrossHairMovesWithoutRenderingAndErasingRestoresEveryPixel) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  Render(v, e.env.driver);
  ASSERT_TRUE(v.ChartDrawn);
  // The reference picture and the render count are taken before the cross hair is switched on;
  // everything below is measured against them.
  const QImage before = Picture(v);
  const int renders = v.renders;
  v.CrossHairEnabled = 1;

  e.env.driver.Mouse(WM_MOUSEMOVE, v.Handle(), 50, 60);
  e.env.driver.ProcessPending();
  ASSERT_TRUE(v.CrossHairShown);
  const QImage drawn = Picture(v);
  // The lines are the pen's colour XORed over the picture.
  const QRgb under = before.pixel(10, 60);
  const COLORREF pen = SchemeKey(16);
  // XOR is its own inverse: a channel of 0 becomes 200 under the pen, and drawing the same line
  // again brings back 0. That is how the lines can go without a new render.
  EXPECT_EQ(qRed(drawn.pixel(10, 60)), qRed(under) ^ Red(pen));
  EXPECT_EQ(qGreen(drawn.pixel(50, 150)), qGreen(before.pixel(50, 150)) ^ Green(pen));

  v.FormMouseMove(120, 90);
  const QImage moved = Picture(v);
  EXPECT_EQ(moved.pixel(10, 60), before.pixel(10, 60));  // the old lines are gone
  EXPECT_NE(moved.pixel(10, 90), before.pixel(10, 90));

  v.HideCrossHair();
  EXPECT_FALSE(v.CrossHairShown);
  // Compares the whole picture, so one pixel XORed an odd number of times would show up.
  EXPECT_EQ(DifferentPixels(Picture(v), before), 0);
  EXPECT_EQ(v.renders, renders);
}

TEST_F(DrawViewTest, ClosingReleasesEveryAgentSubscription) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  // Kept apart from the view, because the check is made once more after the page has been
  // destroyed.
  const HWND window = v.Handle();
  const int ticks = v.SubscribeAgent(kAgentTicks);
  const int detail = v.SubscribeAgent(kAgentRecentTicks);
  const int trend = v.SubscribeAgent(kAgentTrend);
  ASSERT_GE(ticks, 0);
  ASSERT_GE(detail, 0);
  ASSERT_GE(trend, 0);
  EXPECT_EQ(v.SubscribeAgent(kAgentTicks), ticks);  // once per kind
  // The price-volume tab uses the tick agent there is.
  v.TabChooser()->SetTabIndex(1);
  EXPECT_EQ(v.TickAgent(), ticks);
  // Looks the agent up by number on each call, so an agent that no longer exists simply counts as
  // not subscribed.
  auto subscribed = [&](int agent) {
    const CDataAgent* a = CDataAgent::At(agent);
    for (int i = 0; a != nullptr && i < a->windowCount; ++i)
      if (a->windows[i] == window) return true;
    return false;
  };
  EXPECT_TRUE(subscribed(ticks) && subscribed(detail) && subscribed(trend));
  SendMessage(window, WM_CLOSE, 0, 0);  // the pane's close, before the view goes
  EXPECT_FALSE(subscribed(ticks) || subscribed(detail) || subscribed(trend));
  EXPECT_EQ(v.TickAgent(), -1);
  // TakesDrops also answers false for a dead window, so the window must be shown to live for the
  // next line to prove that the drop target was withdrawn.
  ASSERT_TRUE(IsWindow(window));
  EXPECT_FALSE(TakesDrops(window));
  page_.reset();
  e.env.driver.ProcessPending();
  EXPECT_FALSE(subscribed(ticks) || subscribed(detail) || subscribed(trend));
}

TEST_F(DrawViewTest, BrowseListSharedByTwoViewsIsFreedByTheLastOne) {
  auto items = std::make_shared<std::vector<STKPTR>>(
      std::vector<STKPTR>{e.Stk(kStockMarket, 1), e.Stk(kFuturesMarket, 0), e.Stk(kFuturesMarket, 1)});
  // Watches the list without owning it, so it expires exactly when the last shared owner lets go.
  std::weak_ptr<const std::vector<STKPTR>> watch = items;
  TestChartView& first = Open(e.Stk(kStockMarket, 1), InstrumentList{items, 0});
  ASSERT_TRUE(page_->SplitPane(&first, true));
  e.env.driver.ProcessPending();
  TMultiViewChild* blank = page_->Views()[1];
  TestChartView& second = Open(e.Stk(kStockMarket, 1), InstrumentList{items, 0}, blank);
  // The test gives up its own reference, which leaves the list to the views; otherwise the final
  // check could not succeed.
  items.reset();

  STKPTR next;
  // From position 0 the steps go to 1, back to 0, and then round to 2, which is cu1302 with index
  // 1 in the futures market.
  ASSERT_TRUE(first.StepBrowseList(+1, &next));
  EXPECT_EQ(next.index, 0);
  EXPECT_EQ(next.market, kFuturesMarket);
  ASSERT_TRUE(first.StepBrowseList(-1, &next));
  ASSERT_TRUE(first.StepBrowseList(-1, &next));  // wraps to the last
  EXPECT_EQ(next.index, 1);
  EXPECT_EQ(next.market, kFuturesMarket);

  page_->ClosePane(&first);
  e.env.driver.ProcessPending();
  ASSERT_EQ(page_->ViewCount(), 1);
  // The other holder still steps through its list (ASan would see a freed one).
  ASSERT_TRUE(second.StepBrowseList(-1, &next));  // wraps to the last
  EXPECT_EQ(next.index, 1);
  EXPECT_EQ(next.market, kFuturesMarket);
  page_.reset();
  e.env.driver.ProcessPending();
  EXPECT_TRUE(watch.expired());
}

TEST_F(DrawViewTest, SteppingThroughAnEmptyOrMissingListDoesNothing) {
  // Two cases that must behave alike: a list that exists but has no entries, and below it a
  // default list with no vector given.
  TestChartView& v = Open(e.Stk(kStockMarket, 1), InstrumentList{std::make_shared<std::vector<STKPTR>>(), 0});
  STKPTR next;
  EXPECT_FALSE(v.StepBrowseList(+1, &next));
  TestChartView& none = Open(e.Stk(kStockMarket, 1));
  EXPECT_FALSE(none.StepBrowseList(-1, &next));
}

TEST_F(DrawViewTest, MenuItemsFollowTheInstrument) {
  struct Row {
    int market, index;
    bool tick, bigOrders, broker;
  } rows[] = {
      {kStockMarket, 0, false, false, false},  // an index
      {kStockMarket, 1, true, true, false},
      {kHongKong, 0, true, true, true},
      {kFuturesMarket, 0, true, true, false},
  };
  for (const Row& r : rows) {
    TestChartView& v = Open(e.Stk(r.market, r.index));
    v.PopupMenu1Popup();
    // Names the failing row as market times ten plus index, for example 20 for the first futures
    // contract.
    SCOPED_TRACE(r.market * 10 + r.index);
    EXPECT_EQ(v.MenuItem(kMenuTickfm)->visible, r.tick);
    EXPECT_EQ(v.MenuItem(kMenuDadantiqu)->visible, r.bigOrders);
    EXPECT_EQ(v.MenuItem(kMenuShowbroker)->visible, r.broker);
    EXPECT_TRUE(v.MenuItem(kMenuMinfm)->visible);
    EXPECT_FALSE(v.MenuItem(kMenuPrt)->visible);
  }
  // What is shown: hidden items are left out, the user block listed, 联动 checked.
  TestChartView& index = Open(e.Stk(kStockMarket, 0));
  index.m_bLinked = 1;
  // Forgets menus shown earlier, so the size check below counts only the one opened next.
  e.env.driver.Menus().Clear();
  index.PopupMenuAt(10, 10);
  ASSERT_EQ(e.env.driver.Menus().Shown().size(), 1u);
  const auto& items = e.env.driver.Menus().Shown()[0].items;
  std::vector<std::string> all;
  // Collects the captions of all levels, submenus included. A std::function is used because the
  // lambda has to call itself by name.
  std::function<void(const std::vector<platform::MenuItemView>&)> walk = [&](const auto& list) {
    for (const auto& item : list) {
      // A checked item gets a trailing star, so one string comparison tests both the caption and
      // the tick.
      all.push_back(platform::GbkToUtf8(item.text) + ((item.flags & MF_CHECKED) ? "*" : ""));
      walk(item.children);
    }
  };
  walk(items);
  auto has = [&](const std::string& t) { return std::find(all.begin(), all.end(), t) != all.end(); };
  // The search compares whole captions, padding included. When a caption changes in the menu,
  // change it here as well, or an absence check no longer tests its item.
  EXPECT_FALSE(has("闪电图        0"));
  EXPECT_FALSE(has("大单提取(&F)"));
  EXPECT_FALSE(has("显示经纪队列(&B)"));
  EXPECT_FALSE(has("打印(&P)"));
  EXPECT_TRUE(has("分时图(&M)"));
  EXPECT_TRUE(has("自选一"));
  EXPECT_TRUE(has("联动(&S)*"));
  EXPECT_TRUE(has("信息窗口      Ctrl+L*"));
}

TEST_F(DrawViewTest, AddingToABlockTwiceKeepsOneMemberAndNotifiesBothTimes) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 1));
  BlockRecord* block = e.blocks->FindBlockByName(platform::GBK("自选一").c_str());
  ASSERT_NE(block, nullptr);
  v.AddStockToBlock(block->id);
  // The second time through the menu's block list.
  e.env.driver.Menus().ChooseText("自选一");
  v.PopupMenuAt(5, 5);
  ASSERT_EQ(block->memberCount, 1);
  EXPECT_EQ(block->members[0].market, kFuturesMarket);
  EXPECT_EQ(block->members[0].index, 1);
  // The second add leaves the membership at one, yet a notice goes out for each attempt.
  ASSERT_EQ(hosts_.notices.size(), 2u);
  for (const auto& n : hosts_.notices) {
    EXPECT_EQ(n.code, 10);
    EXPECT_EQ(n.block, block->id);
  }
}

TEST_F(DrawViewTest, DroppedQuoteListRowSwitchesTheChartAndTheTransferFileGoes) {
  AppDataFolder appData(e.env.tree.path("appdata"));
  TestChartView& v = Open(e.Stk(kStockMarket, 1));
  ASSERT_TRUE(TakesDrops(v.Handle()));
  struct Case {
    const char* text;
    POINT at;           // in the view
    int market, index;  // the instrument afterwards
  } cases[] = {
      {"sf,cu1302", {30, 30}, kFuturesMarket, 1},
      {"SH,600000", {v.width() - 20, 200}, kStockMarket, 1},  // on the side panel, letter case ignored
      {"nowhere,600000", {30, 30}, kStockMarket, 1},          // no such market: unchanged
      {"sh,999999", {30, 30}, kStockMarket, 1},               // no such code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    POINT p = c.at;
    ClientToScreen(v.Handle(), &p);
    // The drag script takes screen coordinates, hence the conversion from the view's own.
    e.env.driver.Drags().Script({p});
    platform::DragData data;
    data.formats["CF_TEXT"] = c.text;
    DWORD effect = DROPEFFECT_NONE;
    ASSERT_TRUE(DoDragDrop(data, DROPEFFECT_COPY, &effect));
    // The drop is accepted for any of these texts, even with an unknown market or code; whether
    // the instrument exists shows only in the checks after the drain.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    e.env.driver.ProcessPending();
    EXPECT_EQ(v.m_Attr.instrument.market, c.market);
    EXPECT_EQ(v.m_Attr.instrument.index, c.index);
    // The transfer file must be gone after each case, including those that found no instrument.
    EXPECT_EQ(appData.Files(), 0);
  }
  // Text without a comma is refused at the drop.
  POINT p{30, 30};
  ClientToScreen(v.Handle(), &p);
  e.env.driver.Drags().Script({p});
  platform::DragData foreign;
  foreign.formats["CF_TEXT"] = "no comma here";
  // Starts as copy, so the refusal is seen only if the drop really writes the effect back.
  DWORD effect = DROPEFFECT_COPY;
  DoDragDrop(foreign, DROPEFFECT_COPY, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
}

TEST_F(DrawViewTest, TransferFileIsReadOnlyAsFarAsItsBytes) {
  AppDataFolder appData(e.env.tree.path("appdata2"));
  auto write = [](std::uint32_t n, const std::string& bytes) {
    const platform::FileHandle fd =
        platform::OpenFile(DropTransferPath(n), platform::kFileWrite, platform::OpenDisposition::kCreateAlways);
    platform::WriteAll(fd, bytes.data(), bytes.size());
    platform::CloseFileHandle(fd);
  };
  STKPTR s;
  // The length is given because the text holds a NUL in its middle: 2 bytes, the NUL and 6 more
  // make 9. Without it the string would end after the market.
  write(7, std::string("sf\0cu1301", 9));  // no final NUL
  ASSERT_TRUE(ReadDropTransfer(7, &s));
  EXPECT_EQ(s.market, kFuturesMarket);
  EXPECT_EQ(s.index, 0);
  write(8, std::string(300, 'a'));  // no NUL at all, longer than what is read
  EXPECT_FALSE(ReadDropTransfer(8, &s));
  // A market with no separator and no code is refused.
  write(9, std::string("sf", 2));
  EXPECT_FALSE(ReadDropTransfer(9, &s));
  EXPECT_FALSE(ReadDropTransfer(10, &s));  // missing
  // Reading removes the file whether or not it held an instrument, so none of the three written
  // files is left.
  EXPECT_EQ(appData.Files(), 0);
  // Busy numbers are passed over.
  write(20, "x");
  std::uint32_t n = 0;
  ASSERT_TRUE(WriteDropTransfer("sf,cu1302", 20, &n));
  EXPECT_EQ(n, 21u);
  ASSERT_TRUE(ReadDropTransfer(n, &s));
  EXPECT_EQ(s.index, 1);
  // A market part of 64 characters is refused at writing.
  EXPECT_FALSE(WriteDropTransfer(std::string(64, 'a') + ",b", 30, &n));
}

TEST_F(DrawViewTest, PriceOfTheBoardCellUnderTheMouseGoesToTheOrderPanel) {
  STKREAL& q = e.Quote(kHongKong, 0);
  // Quotes are held as whole numbers, a thousand to the unit for this instrument: 45670 is shown
  // and picked as 45.67.
  q.high = 45670;
  q.asks[4].price = 45990;  // level 5, the board's top cell
  q.prevClose = 44000;
  TestChartView& v = Open(e.Stk(kHongKong, 0));
  v.Activate();
  e.env.driver.ProcessPending();
  ASSERT_TRUE(v.m_bActive);
  const int left = v.PanelRect().left;
  // 卖五, 最高 and 昨收 on the board; the cells are where the board painted them.
  std::memset(v.DetailItems, 0, sizeof v.DetailItems);
  const std::uint8_t items[] = {31, 8, 43};
  std::memcpy(v.DetailItems, items, sizeof items);
  // Painting fills in the hit rectangles, so it must come after the item list is set and before
  // the rectangles are read below.
  v.PaintQuoteBoard();
  struct Case {
    int cell;      // -1: a point on no cell
    double price;  // -1: nothing picked
  } cases[] = {{0, 45.99}, {13, 45.67}, {16, 44.0}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    hosts_.prices.clear();
    // For the miss, the one-pixel rectangle has its middle at (2, 2), a spot on the board that
    // belongs to no cell.
    const RECT r = c.cell >= 0 ? v.BoardHitRects[c.cell] : RECT{2, 2, 3, 3};
    ASSERT_GT(r.right, r.left);
    // The hit rectangles are relative to the panel, so the panel's left edge is added to get view
    // coordinates. The pick then works from the last mouse position.
    e.env.driver.Mouse(WM_MOUSEMOVE, v.Handle(), left + (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    e.env.driver.ProcessPending();
    v.PickBoardPrice();
    if (c.price < 0) {
      EXPECT_TRUE(hosts_.prices.empty());
    } else {
      ASSERT_EQ(hosts_.prices.size(), 1u);
      EXPECT_DOUBLE_EQ(hosts_.prices[0].second, c.price);
    }
  }
  // Another view of the page being active, nothing is picked.
  v.m_bActive = 0;
  hosts_.prices.clear();
  const RECT top = v.BoardHitRects[0];
  e.env.driver.Mouse(WM_MOUSEMOVE, v.Handle(), left + top.left + 1, top.top + 1);
  e.env.driver.ProcessPending();
  v.PickBoardPrice();
  EXPECT_TRUE(hosts_.prices.empty());
}

TEST_F(DrawViewTest, BigOrderThresholdIsClampedStoredAndSubscribesTheTicks) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  ASSERT_TRUE(v.PanelShown());
  struct Case {
    const char* typed;
    bool check;
    int threshold;
    const char* enabled;
  } cases[] = {{"99999", true, 32767, "1"}, {"-5", false, 0, "0"}, {"30", true, 30, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Stays at -1 if the dialog never opens, which no threshold here can match.
    int shownAtOpen = -1;
    // The answer is queued first because the click runs the dialog modally. The callback reads the
    // edit before changing it, and so sees the threshold left by the previous case.
    e.env.driver.Dialogs().AnswerDialog("BigAmount", IDOK, [&](const platform::ModalDialogCall& call) {
      auto* dialog = static_cast<TBigAmount*>(call.dialog);
      shownAtOpen = dialog->Edit1->text().toInt();
      dialog->Edit1->setText(c.typed);
      dialog->XPCheckBox1->setChecked(c.check);
    });
    const int before = v.BigOrderThreshold;
    v.dadantiquClick();
    EXPECT_EQ(shownAtOpen, before);
    EXPECT_EQ(v.BigOrderThreshold, c.threshold);
    const std::string ui = UserFile("defui.ini");
    // The default is empty, so a missing entry cannot pass for a stored value.
    EXPECT_EQ(mkt::ProfileString(ui, "UI", "BigVol", "", 15), std::to_string(c.threshold));
    EXPECT_EQ(mkt::ProfileString(ui, "UI", "BVEnabled", "", 15), c.enabled);
  }
  EXPECT_GE(v.TickAgent(), 0);  // a threshold above 1 needs every deal
  // With the side panel hidden the item does nothing.
  v.N5Click();
  v.dadantiquClick();
  // No dialog answer is queued for this click, and the threshold keeps the 30 of the last case.
  EXPECT_EQ(v.BigOrderThreshold, 30);
}

TEST_F(DrawViewTest, MenuCommandsReachTheirHandlers) {
  TestChartView& v = Open(e.Stk(kStockMarket, 1));
  // Sub-pages through the view's own operation.
  v.RunMenuCommand(kMenuDetailfm);
  v.RunMenuCommand(kMenuBarfm);
  // These codes come from the test chart, which records a sub-page request instead of opening one.
  EXPECT_EQ(v.subPages, (std::vector<int>{28, 30}));
  // The link: switching it off also unticks the main window's item.
  v.m_bLinked = 0;
  v.RunMenuCommand(kMenuNSync);
  EXPECT_EQ(v.m_bLinked, 1);
  // Switching the link on must not touch the main window's item; only switching it off does.
  EXPECT_EQ(hosts_.linkUnchecked, 0);
  v.RunMenuCommand(kMenuNSync);
  EXPECT_EQ(v.m_bLinked, 0);
  EXPECT_EQ(hosts_.linkUnchecked, 1);
  // The side panel, and its state kept in the pane data.
  v.RunMenuCommand(kMenuN5);
  EXPECT_FALSE(v.PanelShown());
  // The pane data is brought up to date by this call, so it must come before the check of the
  // stored panel state.
  v.CollectPaneData();
  EXPECT_EQ(v.m_pData->sidePanel, 0);
  v.RunMenuCommand(kMenuN5);
  // Another instrument from the chooser, in the view's market.
  hosts_.choice = e.Stk(kFuturesMarket, 1);
  v.RunMenuCommand(kMenuN2);
  // The chooser is offered the market of the instrument shown at that moment, though the choice
  // may come from another market, as it does here.
  EXPECT_EQ(hosts_.chooserMarkets, std::vector<int>{kStockMarket});
  EXPECT_EQ(v.m_Attr.instrument.market, kFuturesMarket);
  EXPECT_EQ(v.m_Attr.instrument.index, 1);
  // A price alarm: nothing without the engine; an accepted one resubscribes.
  v.RunMenuCommand(kMenuA2);
  EXPECT_EQ(hosts_.alarmEdits, 0);
  hosts_.alarmEngine = true;
  e.env.driver.ProcessPending();
  // The count is taken after a drain, so that messages from the steps above are not mistaken for
  // the alarm's.
  const int before = main_->Count(UM_RESUBSCRIBE);
  v.RunMenuCommand(kMenuA2);  // refused by the engine
  e.env.driver.ProcessPending();
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before);
  hosts_.alarmAccepted = true;
  v.RunMenuCommand(kMenuA2);
  e.env.driver.ProcessPending();
  // Two edits were asked for, the refused one and the accepted one, but just the accepted one
  // posted a resubscription.
  EXPECT_EQ(hosts_.alarmEdits, 2);
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before + 1);
}

TEST_F(DrawViewTest, TradeMarksAreAskedUnderTheContractsShortCodes) {
  // The codes are written first and the name table is read again afterwards; the merge settings
  // likewise have to be on disk before they are loaded.
  fixtures::WriteShortCodes(e.env.data("sf", "nametble.sf"), {"cu1301", "cu1302", "SR1309"});
  TDataIO::Market(kFuturesMarket)->ReadNameTable();
  fixtures::WriteText(e.env.cfg("MktMerge.ini"), "[combo1]\r\nMarketNumber=1\r\nMarket1ID=2\r\nMarket1Time=0\r\n");
  CMarketMerger::Instance()->Load();
  Open(e.Stk(kFuturesMarket, 0));
  Open(e.Stk(kFuturesMarket, 2));  // class 2, six characters: asked under both
  Open(e.Stk(kStockMarket, 1));    // no futures contract: not asked
  // The second name leaves out the first digit, SR1309 becoming SR309. cu1301 has six characters
  // too but belongs to class 0, so its second name stays empty.
  EXPECT_EQ(hosts_.codes, (std::vector<std::string>{"cu1301|", "SR1309|SR309"}));
  // The merger is shared by the whole process and would carry this test's settings into later
  // ones.
  CMarketMerger::FreeInstance();
}

TEST_F(DrawViewTest, QuotesOfAHongKongInstrumentAskForItsBrokerQueue) {
  TestChartView& v = Open(e.Stk(kHongKong, 0));
  v.HandleCommand(0, e.Stk(kHongKong, 0), 0, 0);
  v.HandleCommand(0, e.Stk(kStockMarket, 1), 0, 0);  // not its instrument
  v.HandleCommand(8, e.Stk(kHongKong, 0), 0, 0);     // not a quote
  // Exactly one request comes out of the three calls; both the code and the instrument have to
  // match.
  EXPECT_EQ(hosts_.brokerQueues, std::vector<int>{0});
  TestChartView& stock = Open(e.Stk(kStockMarket, 1));
  stock.HandleCommand(0, e.Stk(kStockMarket, 1), 0, 0);
  // The stock gets a matching quote as well, and the count stays at one because its market is not
  // Hong Kong.
  EXPECT_EQ(hosts_.brokerQueues.size(), 1u);
}

TEST_F(DrawViewTest, CursorConfinementIsKeptInScreenCoordinates) {
  TestChartView& v = Open(e.Stk(kStockMarket, 1));
  POINT origin{0, 0};
  ClientToScreen(v.Handle(), &origin);
  const RECT pane{10, 20, 110, 220};
  ClipCursorToClientRect(v.Handle(), &pane);
  RECT clip{};
  ASSERT_TRUE(CursorClip(&clip));
  EXPECT_EQ(clip.left, origin.x + 10);
  EXPECT_EQ(clip.bottom, origin.y + 220);
  // The right and bottom edges count as inside, unlike in a Windows RECT: x = 110 is in, 111 is
  // out.
  EXPECT_TRUE(PointInRectInclusive(110, 220, 10, 20, 110, 220));
  EXPECT_FALSE(PointInRectInclusive(111, 220, 10, 20, 110, 220));
  // A null rectangle lifts the confinement, after which there is no clip to report.
  ClipCursorToClientRect(v.Handle(), nullptr);
  EXPECT_FALSE(CursorClip(&clip));
}

TEST(ViewPrintoutTest, PageLayoutTurnsOnlyWhenPageAndWindowLieDifferently) {
  struct Case {
    int pw, ph, w, h;
    bool turned;
  } cases[] = {
      {2000, 3000, 800, 500, true},  {3000, 2000, 800, 500, false}, {2000, 3000, 500, 800, false},
      {2000, 2000, 800, 500, false}, {2000, 3000, 600, 600, false},
  };
  // A square page or a square window gives no reason to turn; only portrait against landscape
  // does.
  for (const Case& c : cases) {
    const PrintoutLayout l = LayOutPrintout(c.pw, c.ph, c.w, c.h);
    EXPECT_EQ(l.turned, c.turned) << c.pw << "x" << c.ph << " " << c.w << "x" << c.h;
    // The margin is a twentieth of the page: 2000 wide gives 100 on each side and leaves 1800
    // between them.
    EXPECT_EQ(l.marginX, c.pw / 20);
    const int aw = c.pw - 2 * l.marginX, ah = c.ph - 2 * l.marginY;
    // Within the margins, touching them on the tighter side only.
    EXPECT_LE(l.width + 1, aw);
    EXPECT_LE(l.height + 1, ah);
    EXPECT_TRUE(l.width + 2 >= aw || l.height + 2 >= ah);
    // When turned, the window's sides change places: 800 by 500 must give a ratio of 0.625 on
    // paper, not 1.6.
    const double window = c.turned ? static_cast<double>(c.h) / c.w : static_cast<double>(c.w) / c.h;
    EXPECT_NEAR(static_cast<double>(l.width + 1) / (l.height + 1), window, 0.01);
  }
}

TEST(ViewPrintoutTest, BackgroundsBecomePaperAndEverythingElseInk) {
  PrintoutStyle style;
  style.paper = {RGB(0, 0, 0), RGB(10, 20, 30)};
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(0, 0, 0));
  // Ink or paper is decided by matching background colours, not by brightness, so this nearly
  // white pixel must come out black.
  picture.setPixel(1, 0, qRgb(250, 250, 250));  // light, but not a background
  picture.setPixel(2, 1, qRgb(10, 20, 30));
  // The button face colour is treated as paper although the style does not list it.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  picture.setPixel(0, 1, qRgb(Red(face), Green(face), Blue(face)));
  const QImage flat = BlackAndWhite(picture, style, false);
  EXPECT_EQ(flat.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(flat.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(flat.pixel(2, 1), qRgb(255, 255, 255));
  EXPECT_EQ(flat.pixel(0, 1), qRgb(255, 255, 255));
  // A quarter turn clockwise: (x, y) goes to (h - 1 - y, x).
  const QImage turned = BlackAndWhite(picture, style, true);
  // The sides swap with the turn: 3 by 2 becomes 2 by 3.
  ASSERT_EQ(turned.size(), QSize(2, 3));
  EXPECT_EQ(turned.pixel(1, 1), qRgb(0, 0, 0));  // from (1, 0)
  // With h = 2 this pixel comes from (2, 1), a listed background, since 2 - 1 - 1 is 0 and x
  // becomes the row.
  EXPECT_EQ(turned.pixel(0, 2), qRgb(255, 255, 255));
}

TEST_F(DrawViewTest, PrintsABlackAndWhiteCopyOfTheChart) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  Render(v, e.env.driver);
  const std::string pdf = e.env.tree.path("chart.pdf");
  platform::PdfPrintHost host(pdf);
  // The host is a local object installed for the whole process, so it is taken out again below
  // before it goes out of scope.
  platform::SetPrintHost(&host);
  // Cancelled: nothing printed, no box, the view as it was.
  host.SetConfirm(false);
  v.Print();
  EXPECT_FALSE(platform::FileExists(pdf));
  EXPECT_EQ(v.printRenders, 0);
  EXPECT_TRUE(e.env.driver.Dialogs().Boxes().empty());
  host.SetConfirm(true);
  v.Print();
  platform::SetPrintHost(nullptr);
  EXPECT_GE(v.printRenders, 1);
  // Bit 0, which marks a render for print, is clear again once the print has finished.
  EXPECT_EQ(v.PrintState, 2u);

  QProcess tool;
  const std::string stem = e.env.tree.path("chart");
  // Renders the PDF to a picture so that real page pixels can be checked. With -singlefile the
  // output is the stem plus .png, without a page number.
  tool.start("pdftoppm",
             {"-png", "-r", "30", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(stem)});
  ASSERT_TRUE(tool.waitForFinished(60'000));
  const QImage page(QString::fromStdString(stem + ".png"));
  ASSERT_FALSE(page.isNull());
  // Portrait paper and a wide view: turned a quarter clockwise, so the
  // light block at the view's top left lies at the picture's top right.
  const PrintoutLayout l = LayOutPrintout(page.width() * 10, page.height() * 10, v.width(), v.height());
  ASSERT_TRUE(l.turned);
  // On the turned page the view's width runs down the paper, so the printed height is divided by
  // the view's width.
  const double s = static_cast<double>(l.height + 1) / v.width();  // printer pixels per view pixel
  auto at = [&](int x, int y) {
    // View (x, y) -> turned (h - 1 - y, x) -> page, at a tenth of the printer's pixels.
    const double px = l.marginX + (v.height() - 1 - y) * s, py = l.marginY + x * s;
    return page.pixel(static_cast<int>(px / 10), static_cast<int>(py / 10));
  };
  // The limits leave room for smoothing by the renderer, so pure black or white is not required.
  auto dark = [](QRgb c) { return qGray(c) < 60; };
  auto white = [](QRgb c) { return qGray(c) > 230; };
  EXPECT_TRUE(dark(at(70, 70)));     // the light block: ink
  // This point lies outside the light block and beyond the end of the diagonal at 200, so nothing
  // but background is there.
  EXPECT_TRUE(white(at(300, 200)));  // the black background: paper
  // A second background point, near the bottom of the chart and 60 pixels left of the side panel.
  EXPECT_TRUE(white(at(v.width() - v.PanelWidth() - 60, v.height() - 40)));
}

}  // namespace
}  // namespace charttest
