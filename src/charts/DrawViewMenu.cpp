// The chart views' context menu and its commands, the trade marks of the
// chart's instrument and the price pick from the quote board.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "charts/ChartViewHost.h"
#include "charts/TBigAmount.h"
#include "charts/TDrawView.h"
#include "controls/OwnerDrawPanel.h"
#include "market/CMarketMerger.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "pages/PaneMessages.h"
#include "platform/menus/Menu.h"
#include "platform/painting/GdiExtended.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ViewPrintout.h"

namespace {

// Stands in until SetChartHost installs a host, so callers of ChartHost() never have to test for
// null.
ChartViewHost g_noChartHost;
ChartViewHost* g_chartHost = nullptr;

}  // namespace

ChartViewHost& ChartHost() { return g_chartHost != nullptr ? *g_chartHost : g_noChartHost; }
// Keeps the bare pointer without taking ownership: the host must stay alive while it is installed.
// Passing null goes back to the default host.
void SetChartHost(ChartViewHost* host) { g_chartHost = host; }

// The menu is a flat list whose tree lies in the parent fields: each holds the index of the
// heading in menu_, or -1 for the top level. Id 0 marks an entry that is no command, either a
// heading or, with the caption "-", a separator.
void TDrawView::BuildMenu() {
  menu_.clear();
  // Returns the new item's index, which later calls pass as parent. An index survives the
  // reallocation of push_back, where a pointer or reference would not.
  auto add = [this](UINT_PTR id, const char* caption, int parent = -1) {
    DrawViewMenuItem item;
    item.id = id;
    item.caption = caption;
    item.parent = parent;
    menu_.push_back(item);
    return static_cast<int>(menu_.size()) - 1;
  };
  add(kMenuBack, "后退          ESC");
  const int change = add(0, "变换画面(&G)");
  add(kMenuRepfm, "报价画面(&P)", change);
  add(kMenuTickfm, "闪电图        0", change);
  add(kMenuMinfm, "分时图(&M)", change);
  add(kMenuKeckfm, "K线图         F5", change);
  add(kMenuNewsfm, "新闻资讯      F9", change);
  add(0, "-", change);
  add(kMenuDetailfm, "成交报表      F1", change);
  add(kMenuBarfm, "价量分布      F2", change);
  add(kMenuN2, "变更商品(&T)");
  // A heading without items here; PopupMenu1Popup fills it. It is found there by the start of its
  // caption, so that text must stay the same in both places.
  add(0, "加入自选      Ctrl+Z");
  add(kMenuA2, "加入预警(&A)");
  add(0, "-");
  const int analysis = add(0, "技术分析(&R)");
  menu_[static_cast<std::size_t>(add(kMenuN3, "变更参数(&P)", analysis))].enabled = false;
  const int views = add(0, "视图组合(&N)");
  add(kMenuN7, "一图组合(&1)", views);
  add(kMenuN8, "二图组合(&2)", views);
  menu_[static_cast<std::size_t>(add(kMenuN9, "三图组合(&3)", views))].checked = true;
  add(kMenuN10, "四图组合(&4)", views);
  add(0, "-");
  menu_[static_cast<std::size_t>(add(kMenuN5, "信息窗口      Ctrl+L"))].checked = infoChecked_;
  add(kMenuDadantiqu, "大单提取(&F)");
  add(kMenuShowbroker, "显示经纪队列(&B)");
  add(0, "-");
  add(kMenuNSync, "联动(&S)");
  menu_[static_cast<std::size_t>(add(kMenuPrt, "打印(&P)"))].visible = false;
  add(kMenuNProperty, "属性(&O)");
}

// Returns the first match or null. Headings and separators share id 0 and can't be told apart this
// way. The pointer holds only until menu_ next grows or shrinks.
DrawViewMenuItem* TDrawView::MenuItem(UINT_PTR id) {
  for (DrawViewMenuItem& item : menu_)
    if (item.id == id) return &item;
  return nullptr;
}

DrawViewMenuItem* TDrawView::MenuItemAt(int index) {
  return index >= 0 && index < static_cast<int>(menu_.size()) ? &menu_[static_cast<std::size_t>(index)] : nullptr;
}

// Inserts at a position clamped to the list and returns the position used. Since parents are
// indices, those at or behind the insertion point move up by one: inserting at 3 turns parent 5
// into 6 and leaves parent 2 alone.
int TDrawView::InsertMenuItem(int at, UINT_PTR id, const char* caption, int parent) {
  at = std::clamp(at, 0, static_cast<int>(menu_.size()));
  // Later items keep pointing at their submenus.
  for (DrawViewMenuItem& m : menu_)
    if (m.parent >= at) ++m.parent;
  DrawViewMenuItem item;
  item.id = id;
  item.caption = caption;
  // The caller gives parent as counted before the insertion, so it needs the same shift as the
  // stored ones.
  item.parent = parent >= at ? parent + 1 : parent;
  menu_.insert(menu_.begin() + at, item);
  return at;
}

// Brings checks, visibility and the block submenu up to date with the current instrument. It
// relies on BuildMenu having run, as the items it looks up are used without a null test. An
// unknown instrument counts as no index and as market type 0.
void TDrawView::PopupMenu1Popup() {
  const bool known = m_Attr.instrument.market < TDataIO::MarketCount() && !m_Attr.instrument.IsNone();
  bool indexClass = false;
  int marketType = 0;
  if (known) {
    TMarketData* market = TDataIO::Market(m_Attr.instrument.market);
    const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
    // The class in the name record takes precedence; the instrument's own class serves only when
    // there is no record.
    const int cls = name != nullptr ? name->cls : m_Attr.instrument.cls;
    indexClass = market != nullptr && cls < kMaxClasses && market->Info().classes[cls].isIndex != 0;
    marketType = TDataIO::MarketRecord(m_Attr.instrument.market).type;
  }
  MenuItem(kMenuNSync)->checked = m_bLinked != 0;
  MenuItem(kMenuMinfm)->visible = true;
  MenuItem(kMenuTickfm)->visible = !indexClass;
  MenuItem(kMenuDadantiqu)->visible = !indexClass;
  MenuItem(kMenuN5)->checked = infoChecked_;
  // The user blocks, made afresh on every pop-up (they are the last items).
  int addBk = -1;
  // Searched by caption because id 0 is not unique. The heading has to exist: -1 is also the
  // parent of the top-level items, which the erase below would then match.
  for (std::size_t i = 0; i < menu_.size(); ++i)
    if (menu_[i].id == 0 && menu_[i].parent < 0 && menu_[i].caption.rfind("加入自选", 0) == 0)
      addBk = static_cast<int>(i);
  // No parent index is adjusted here, unlike in InsertMenuItem; that works only while no heading
  // stands behind the erased items.
  menu_.erase(
      std::remove_if(menu_.begin(), menu_.end(), [addBk](const DrawViewMenuItem& m) { return m.parent == addBk; }),
      menu_.end());
  if (TBlockGroup* blocks = QuoteHost().Blocks()) {
    for (int id = 0; id < TBlockGroup::kMaxBlocks; ++id) {
      const BlockRecord& b = blocks->Block(id);
      if (b.inUse == 0 || b.type < kBlockUser) continue;
      DrawViewMenuItem item;
      // The block number travels inside the command id: block 5 becomes kMenuAddBkFirst + 5, and
      // RunMenuCommand subtracts the base again.
      item.id = kMenuAddBkFirst + static_cast<UINT_PTR>(id);
      // strnlen, because a name may fill its field without a terminating zero.
      item.caption = platform::GbkToUtf8(std::string(b.name, strnlen(b.name, sizeof b.name)));
      item.parent = addBk;
      menu_.push_back(item);
    }
  }
  MenuItem(kMenuShowbroker)->visible = marketType == kMarketHongKong;
}

// Turns the flat list into Windows menus, one level per call of fill. The caller owns the result;
// a single DestroyMenu on it also frees the attached submenus. When extra is given, it runs at the
// end of every level built, with that level's handle and parent index, and can append items of its
// own.
HMENU TDrawView::BuildPopupMenu(const std::function<void(HMENU, int)>& extra) const {
  HMENU menu = CreatePopupMenu();
  // A lambda can't name itself, so it receives itself as the last argument in order to recurse.
  const auto fill = [this, &extra](HMENU target, int parent, auto& self) -> void {
    for (std::size_t i = 0; i < menu_.size(); ++i) {
      const DrawViewMenuItem& item = menu_[i];
      // A hidden heading is skipped before the recursion, so its whole submenu disappears with it.
      if (item.parent != parent || !item.visible) continue;
      const std::string text = platform::GBK(item.caption);
      if (item.id == 0 && item.caption != "-") {
        // A submenu: its own items follow.
        HMENU sub = CreatePopupMenu();
        self(sub, static_cast<int>(i), self);
        // With MF_POPUP the id argument carries the submenu's handle.
        AppendMenuA(target, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        continue;
      }
      if (item.caption == "-") {
        AppendMenuA(target, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      UINT flags = MF_STRING;
      if (item.checked) flags |= MF_CHECKED;
      if (!item.enabled) flags |= MF_GRAYED;
      AppendMenuA(target, flags, item.id, text.c_str());
    }
    if (extra) extra(target, parent);
  };
  fill(menu, -1, fill);
  return menu;
}

// Takes screen coordinates. TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu
// is dismissed, so the command runs here after the menu is destroyed and not through WM_COMMAND.
void TDrawView::PopupMenuAt(int x, int y) {
  PopupMenu1Popup();
  HMENU menu = BuildPopupMenu({});
  const auto chosen =
      static_cast<UINT_PTR>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  if (chosen != 0) RunMenuCommand(chosen);
}

void TDrawView::PopupMenuAtControlPoint(HWND control, int x, int y) {
  POINT at{x, y};
  ClientToScreen(control, &at);
  PopupMenuAt(at.x, at.y);
}

void TDrawView::RunMenuCommand(UINT_PTR id) {
  // Posted, so the page acts only after this handler has returned. The cast to TMultiViewChild
  // fixes which base pointer lParam holds; a receiver must cast back to that same type.
  const auto toPage = [this](UINT msg) {
    PostMessage(PageHandle(), msg, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
  };
  // Tested before the switch because the block commands form an open range; fixed commands must
  // therefore be numbered below kMenuAddBkFirst.
  if (id >= kMenuAddBkFirst) {
    AddStockToBlock(static_cast<int>(id - kMenuAddBkFirst));
    return;
  }
  switch (id) {
    case kMenuBack:
      BackClick();
      break;
    case kMenuRepfm:
      toPage(UM_PANE_SHOW_REPORT);
      break;
    case kMenuTickfm:
      toPage(UM_PANE_SHOW_TICK);
      break;
    case kMenuMinfm:
      toPage(UM_PANE_SHOW_TREND);
      break;
    case kMenuKeckfm:
      toPage(UM_PANE_SHOW_KLINE);
      break;
    case kMenuNewsfm:
      toPage(UM_PANE_SHOW_NEWS);
      break;
    case kMenuDetailfm:
      ShowSubPage(28);
      break;
    case kMenuBarfm:
      ShowSubPage(30);
      break;
    case kMenuN2:
      N2Click();
      break;
    case kMenuA2:
      A2Click();
      break;
    case kMenuN5:
      N5Click();
      break;
    case kMenuDadantiqu:
      dadantiquClick();
      break;
    case kMenuShowbroker:
      showbrokerClick();
      break;
    case kMenuNSync:
      NSyncClick();
      break;
    case kMenuPrt:
      Print();
      break;
    default:
      break;  // the derived views bind the rest
  }
}

// Acts as if Escape had been pressed, so the menu command and the key share one path.
void TDrawView::BackClick() {
  // The form's active control: the focus window when it lies inside the view.
  HWND target = Handle();
  // Climbs from the focus window through its parents. If the climb never meets this view, the key
  // goes to the view itself.
  for (HWND w = GetFocus(); w != 0; w = GetParent(w)) {
    if (w == Handle()) {
      target = GetFocus();
      break;
    }
  }
  PostMessage(target, WM_KEYDOWN, VK_ESCAPE, 0);
}

void TDrawView::N2Click() {
  STKPTR chosen;
  if (ChartHost().ChooseInstrument(Handle(), m_Attr.instrument.market, &chosen))
    HandleCommand(1, chosen, chosen.market, 0);
}

// The modal flag is raised only around the dialog, after the early return, so each path that sets
// it also clears it.
void TDrawView::A2Click() {
  if (!ChartHost().HasAlarmEngine()) return;
  QuoteHost().SetModalFlag(true);
  const bool added = ChartHost().EditNewAlarm(Handle(), m_Attr.instrument);
  QuoteHost().SetModalFlag(false);
  if (added) PostMessage(QuoteHost().MainWindow(), UM_RESUBSCRIBE, 0, 0);
}

void TDrawView::dadantiquClick() {
  if (!PanelShown()) return;
  QuoteHost().SetModalFlag(true);
  int threshold = BigOrderThreshold;
  bool enabled = mkt::ProfileInt(UserFile("defui.ini"), "UI", "BVEnabled", 0) != 0;
  const bool accepted = RunBigAmountDialog(Handle(), &threshold, &enabled);
  if (accepted) {
    BigOrderThreshold = threshold;
    const std::string ui = UserFile("defui.ini");
    mkt::WriteProfileString(ui, "UI", "BigVol", std::to_string(threshold));
    mkt::WriteProfileString(ui, "UI", "BVEnabled", enabled ? "1" : "0");
    // Filtering by size needs the full deal list, so its agent is subscribed if none is running
    // (-1). A threshold of 1 or less asks for no extra data.
    if (BigOrderThreshold > 1 && TickAgent() == -1) SubscribeAgent(1);
    FillDealGrid(true);
  }
  QuoteHost().SetModalFlag(false);
}

void TDrawView::NSyncClick() {
  // Only switching the link off clears the host's link item. The menu's own check mark follows
  // m_bLinked at the next pop-up.
  if (m_bLinked) QuoteHost().UncheckLinkItem();
  m_bLinked = m_bLinked ? 0 : 1;
}

void TDrawView::AddStockToBlock(int blockId) {
  TBlockGroup* blocks = QuoteHost().Blocks();
  if (blocks != nullptr && blockId >= 0 && blockId < TBlockGroup::kMaxBlocks) {
    BlockRecord& b = blocks->Block(blockId);
    const STKPTR& s = m_Attr.instrument;
    bool present = false;
    // Market and index alone identify a member; a differing class does not make a second entry.
    for (int i = 0; b.members != nullptr && i < b.memberCount && !present; ++i)
      present = b.members[i].market == s.market && b.members[i].index == s.index;
    if (!present && b.members != nullptr && b.memberCount < TBlockGroup::kMaxMembers) {
      BlockMember& m = b.members[b.memberCount];
      std::memset(&m, 0, sizeof m);
      m.market = s.market;
      m.cls = s.cls;
      m.index = s.index;
      // The position is the zero-based slot, so it is taken before the count grows: with 3 members
      // the new one goes to slot 3 with position 3, and the count becomes 4.
      m.position = b.memberCount;
      ++b.memberCount;
      blocks->SaveUserBlocks();
    }
  }
  // The views hear of it whether or not the block changed.
  QuoteHost().NotifyViews(10, m_Attr.instrument, blockId, 0);
}

void TDrawView::FetchPositionsAndOrders() {
  // Cleared first, so that each early return below leaves no marks of the previous instrument.
  std::memset(PositionMarks, 0, sizeof PositionMarks);
  std::memset(OrderMarks, 0, sizeof OrderMarks);
  const STKPTR& s = m_Attr.instrument;
  if (s.IsNone() || s.market >= TDataIO::MarketCount()) return;
  // Marks are fetched only for a futures market or one of the extra code markets.
  bool listed = TDataIO::MarketRecord(s.market).type == kMarketFutures;
  for (int i = 0; i < TDataIO::GetExtraCodeMarketCount() && !listed; ++i)
    listed = TDataIO::GetExtraCodeMarket(i) == s.market;
  if (!listed) return;
  const STKNAME* name = TDataIO::GetNameRecord(s.Value());
  if (name == nullptr) return;
  // The short code is looked up for the matching contract in the futures market, not for the
  // charted instrument, which may belong to another market.
  const STKNAME* contract = CMarketMerger::Instance()->FindInFuturesMarket(name);
  if (contract == nullptr) return;
  const STKSHORTCODE* shortCode =
      TDataIO::GetShortCodeRecord(STKPTR(contract->market, contract->cls, contract->codeIndex).Value());
  if (shortCode == nullptr) return;
  const std::string code(shortCode->code, strnlen(shortCode->code, sizeof shortCode->code));
  if (code.empty()) return;
  // A six-character code of class 2 is also asked for without its third character.
  std::string second;
  // For example "IF2406" gives "IF406". In other cases second stays empty.
  if (name->cls == 2 && code.size() == 6) second = code.substr(0, 2) + code.substr(3);
  ChartHost().GetChartTradeMarks(code.c_str(), second.c_str(), PositionMarks, 4, OrderMarks, 4);
}

void TDrawView::PickBoardPrice() {
  if (!m_bActive) return;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(Panel1()->Handle(), &at);
  int cell = -1;
  for (int i = 0; i < 18 && cell < 0; ++i) {
    // Right and bottom edges are excluded, so a point on the border of two adjoining cells belongs
    // to just one.
    const RECT& r = BoardHitRects[i];
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) cell = i;
  }
  // The unit cell (17) carries no price.
  if (cell < 0 || cell == 17) return;
  const STKPTR& s = m_Attr.instrument;
  if (s.IsNone() || s.market >= TDataIO::MarketCount()) return;
  TMarketData* market = TDataIO::Market(s.market);
  const STKNAME* name = TDataIO::GetNameRecord(s.Value());
  if (market == nullptr || name == nullptr || s.index >= market->Count()) return;
  const STKREAL& q = market->Quotes()[s.index];
  std::uint32_t raw = 0;
  // Cells 0-4 run from the fifth ask down to the first, cells 5-9 from the first bid to the fifth:
  // cell 0 reads asks[4], cell 4 asks[0], cell 5 bids[0].
  if (cell <= 4) {
    raw = q.asks[4 - cell].price;
  } else if (cell <= 9) {
    raw = q.bids[cell - 5].price;
  } else {
    // The order must match cells 10-16 of BoardHitRects: cell 12, for instance, reads entry 2, the
    // open.
    const std::uint32_t others[] = {q.prevSettle, q.low, q.open, q.high, q.limitUp, q.limitDown, q.prevClose};
    raw = others[cell - 10];
  }
  // Raw prices are scaled integers: 12345 with a divisor of 100 is handed on as 123.45. A divisor
  // of 0 counts as 1.
  const double divisor = name->priceDivisor != 0 ? static_cast<double>(name->priceDivisor) : 1.0;
  ChartHost().SetOrderPriceFromView(s, static_cast<double>(raw) / divisor);
}

void TDrawView::Print() {
  PrintoutStyle style;
  // Colour keys count from 1 and the array from 0, so key 17 reads colors[16].
  for (int key : {1, 17, 34, 63, 64}) style.paper.push_back(Settings().colors[key - 1]);
  style.failureTextUtf8 = "系统资源不足，打印失败。  ";
  style.errorTextUtf8 = "准备打印时出现错误。  ";
  style.captionUtf8 = "错误";
  // PrintState is 3 only during this repaint. UpdateWindow paints at once, so the drawing is
  // finished before the state goes to 2.
  PrintViewWindow(this, Handle(), style, [this] {
    PrintState = 3;
    InvalidateRect(Handle(), nullptr, TRUE);
    UpdateWindow(Handle());
    PrintState = 2;
  });
  // Paints the view once more after printing, so the screen doesn't keep what was drawn in the
  // print state.
  InvalidateRect(Handle(), nullptr, TRUE);
  UpdateWindow(Handle());
}
