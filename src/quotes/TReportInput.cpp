// The quote list's keys, mouse buttons, double clicks, context menu, the
// chart request of Enter and locating an instrument.
#include <algorithm>
#include <cstring>

#include "controls/KaloTabSet.h"
#include "market/MarketRecords.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "pages/PageHost.h"
#include "pages/PaneMessages.h"
#include "pages/TMultiViewMain.h"
#include "platform/menus/Menu.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/AdjTitle.h"
#include "quotes/AlarmWindows.h"
#include "quotes/BlockSteps.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

namespace {

constexpr UINT kPaneTick = 2540;
constexpr UINT kPaneMinute = 2541;
constexpr UINT kPaneKline = 2542;
constexpr UINT kPaneNews = 2544;

// Values start at 1 because TrackPopupMenu returns 0 when nothing is chosen.
enum MenuId : UINT_PTR {
  kMenuTick = 1,
  kMenuMinute,
  kMenuKline,
  kMenuNews,
  kMenuColumns,
  kMenuLink,
  kMenuPrint,
  kMenuAddTab,
  kMenuCloseTab,
  kMenuBlockSettings,
  kMenuAlarm,
  kMenuDelete,
  kMenuHide,
  kMenuUnhide,
  kMenuOptions,
  // User blocks sit above the fixed commands, so the id can be subtracted out again: block 37
  // becomes 0x1025.
  kMenuUserBlock = 0x1000,  // + block id: 加入自选
};

bool ScrollKey(WPARAM key) { return key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN; }

// The first four bytes of a code name its product group.
bool SameGroup(const STKNAME* a, const STKNAME* b) {
  // A missing name record matches nothing, so a row without one ends a group.
  return a != nullptr && b != nullptr && std::memcmp(a->code, b->code, 4) == 0;
}

// The chart request of Enter, prepared once per run.
VIEW_ATTR_13& ChartRequest() {
  // Built on the first call and reused afterwards, so the two settings read here are not read
  // again during the run.
  static VIEW_ATTR_13 request = [] {
    VIEW_ATTR_13 r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.Property = static_cast<uint32_t>(mkt::ProfileInt(UserFile("defui.ini"), "UI", "Property", 0));
    const std::string web = mkt::ProfileString("..\\CFG\\defui.ini", "News", "WebURL1", "", 127);
    // At most one byte less than the field is copied; the zeroed record supplies the terminator.
    std::memcpy(r.webAddress, web.data(), std::min(web.size(), sizeof(r.webAddress) - 1));
    return r;
  }();
  return request;
}

}  // namespace

// ---- keys

void TReport::DrawGrid1KeyDown(WPARAM key, bool* consumed) {
  if (Failed()) return;
  const int highlighted = HighlightedTab();
  // Left and Right only move the tab highlight, and Enter or End show the highlighted block. Any
  // other key first puts the highlight back on the tab whose block is shown.
  if (key != VK_RETURN && key != VK_LEFT && key != VK_RIGHT && key != VK_END && highlighted != shownTab_)
    tabs_->SetTabIndex(shownTab_);
  bool acted = true;
  const GridModel& g = grid_->model;
  switch (key) {
    case VK_RETURN:
      // Enter has two meanings: with the highlight on another tab it shows that block, otherwise
      // it opens the selected row's chart.
      if (highlighted != shownTab_) {
        TabsChange();
      } else if (g.Row() >= 1 && rowCount_ > 0) {
        // The switch that opens the chart may have closed this list: touch nothing after it.
        OpenChartForSelection();
        return;
      }
      break;
    case 'Z':
    case 'z':
      // The high bit of GetKeyState means that Alt is held down.
      if ((GetKeyState(VK_MENU) & 0x8000) != 0 && rowCount_ > 0)
        ChooseBlockAndAdd(Handle(), RowInstrument(rows_[g.Row() - 1]));
      break;
    case VK_ESCAPE:
      // Posted rather than sent, so this handler finishes before the page acts on the view.
      PostMessage(PageHandle(), UM_PANE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
      break;
    case VK_LEFT:
      if (highlighted > 0) tabs_->SetTabIndex(highlighted - 1);
      break;
    case VK_RIGHT:
      if (highlighted + 1 < tabCount_) tabs_->SetTabIndex(highlighted + 1);
      break;
    case VK_END:
      if (highlighted != shownTab_) TabsChange();
      break;
    // The scroll keys count as acted on here, but the selection itself is moved by
    // DrawGrid1KeyDown2.
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      break;
    case VK_DELETE:
      DeleteCurrentFromUserBlock();  // does nothing outside a user block
      break;
    default:
      // An unknown key leaves *consumed as the caller set it.
      acted = false;
      break;
  }
  if (acted) {
    *consumed = true;
    grid_->PaintAll();
  }
}

// Moves the selection for the arrow and page keys and leaves other keys unhandled. The tracking
// flag stays set while the key is held; DrawGrid1KeyUp2 clears it and then posts the
// resubscription, unless the wheel is scrolling.
void TReport::DrawGrid1KeyDown2(WPARAM key, bool* handled) {
  if (Failed() || !ScrollKey(key)) {
    *handled = false;
    return;
  }
  QuoteLists().scrollTracking = 1;
  const GridModel& g = grid_->model;
  // The grid's row count includes the header, so the last data row is the count less one.
  const int last = g.RowCount() - 1;
  if (key == VK_UP || key == VK_DOWN) {
    int row = g.Row();
    // The arrows wrap: with 20 as the last row, Down on 20 goes to 1 and Up on 1 goes to 20.
    if (key == VK_DOWN) {
      row = row >= last ? 1 : row + 1;
    } else {
      row = row <= 1 ? last : row - 1;
    }
    int top = g.TopRow();
    if (row < top) top = row;
    // Scrolls only as far as needed: with top row 1 and 10 visible rows, moving to row 11 makes 2
    // the top row.
    if (row >= top + g.VisibleRowCount()) top = std::max(1, row - g.VisibleRowCount() + 1);
    UserMove(row, top);
  } else {
    PageKeys(key);
  }
  UpdateVScrollBar();
}

// Turns a page with wrapping at both ends, or jumps by product group in a futures block when the
// property bit is set and the sort column is one of the three tested. The jump compares
// neighbouring rows, so it relies on a group's rows standing together.
void TReport::PageKeys(WPARAM key) {
  const GridModel& g = grid_->model;
  const int sort = static_cast<int>(m_Attr.sortColumn);
  if ((m_Attr.Property & 0x100) != 0 && BlockMarketType(shownBlock_) == kMarketFutures && g.Row() >= 1 &&
      rowCount_ > 0 && (sort == 0 || sort == 1 || sort == 9)) {
    ProductGroupJump(key == VK_NEXT);
    return;
  }
  // At least one row per page, so that a very low grid still moves.
  const int v = std::max(1, g.VisibleRowCount()), rows = g.RowCount();
  // With 31 grid rows, header included, and 10 visible, the last top row is 21, which shows rows
  // 21 to 30.
  const int lastTop = std::max(1, rows - v);
  int top = g.TopRow();
  if (key == VK_PRIOR) {
    // With that last top of 21, Page Up from top 5 stops at 1 and the next press wraps to 21. Page
    // Down from 15 stops at 21 and the next press wraps to 1.
    top = top <= 1 ? lastTop : std::max(1, top - v);
  } else {
    top = top >= lastTop ? 1 : std::min(top + v, lastTop);
  }
  // Keeps the selection at the same height in the window: row 7 under top row 5 stays two rows
  // below the new top. The result is capped at the last data row.
  const int distance = std::max(0, g.Row() - g.TopRow());
  UserMove(std::min(top + distance, rows - 1), top);
}

// Finds the neighbouring group in the given direction, then selects its most active row. Indexes
// here are zero-based into rows_; one is added when they become grid rows.
void TReport::ProductGroupJump(bool down) {
  const GridModel& g = grid_->model;
  auto name = [&](int i) { return TDataIO::GetNameRecord(RowInstrument(rows_[i]).Value()); };
  // Activity is volume plus amount. Rows without a name or quotes, and codes whose fifth character
  // is '2', count as 0, so such a row is chosen only when it is the first one looked at and no
  // other in the group exceeds 0.
  auto activity = [&](int i) -> double {
    const STKNAME* n = name(i);
    TMarketData* m = TDataIO::Market(rows_[i].market);
    if (n == nullptr || m == nullptr || m->Quotes() == nullptr || n->code[4] == '2') return 0;
    const STKREAL& q = m->Quotes()[rows_[i].index];
    return static_cast<double>(q.volume) + q.amount;
  };
  const int selected = g.Row() - 1;
  int chosen = -1;
  if (down) {
    // Stays 0 when no other group follows, so the jump wraps to the first group.
    int start = 0;
    for (int i = selected + 1; i < rowCount_; ++i) {
      if (!SameGroup(name(i), name(selected))) {
        start = i;
        break;
      }
    }
    chosen = start;
    // The strict comparison keeps the earlier row on a tie.
    for (int i = start + 1; i < rowCount_ && SameGroup(name(i), name(start)); ++i)
      if (activity(i) > activity(chosen)) chosen = i;
  } else {
    // Going up, the scan starts at the bottom row of the group above, or at the list's last row
    // when there is none. On a tie the lower row stays chosen.
    int end = rowCount_ - 1;
    for (int i = selected - 1; i >= 0; --i) {
      if (!SameGroup(name(i), name(selected))) {
        end = i;
        break;
      }
    }
    chosen = end;
    for (int i = end - 1; i >= 0 && SameGroup(name(i), name(end)); --i)
      if (activity(i) > activity(chosen)) chosen = i;
  }
  // The whole group in view, or the chosen row in the middle.
  int first = chosen, lastOfGroup = chosen;
  while (first > 0 && SameGroup(name(first - 1), name(chosen))) --first;
  while (lastOfGroup + 1 < rowCount_ && SameGroup(name(lastOfGroup + 1), name(chosen))) ++lastOfGroup;
  int top = g.TopRow();
  const int v = g.VisibleRowCount();
  // The view scrolls only if part of the group is out of sight. For chosen index 40 and 20 visible
  // rows the top becomes 31, which puts grid row 41 ten rows below it.
  if (first + 1 < top || lastOfGroup + 1 >= top + v) top = 1 + std::max(0, chosen - v / 2);
  UserMove(chosen + 1, top);
}

void TReport::DrawGrid1KeyUp2(WPARAM key, bool* handled) {
  if (!ScrollKey(key)) {
    *handled = false;
    return;
  }
  QuoteLists().scrollTracking = 0;
  if (!wheelScrolling_) PostResubscribe();  // the wheel's keys: the main window's one deferred resubscription
}

// Prepares the chart request for the selected row. Callers must have checked that the grid row is
// at least 1 and the list is not empty, because rows_ is indexed without a test here.
void TReport::OpenChartForSelection() {
  const GridModel& g = grid_->model;
  m_Attr.instrument = RowInstrument(rows_[g.Row() - 1]);
  VIEW_ATTR_13& request = ChartRequest();
  // The shared request is set up anew for each chart, since the kind can differ from the last one;
  // instrument and block are filled in after this call.
  InitViewAttributes(QuoteHost().TrendFirstChecked() ? VIEW_TREND : VIEW_KLINE, &request, m_pPage->Host()->Resolver());
  CopyStk(&request.instrument, m_Attr.instrument);
  request.currentBlock = m_Attr.currentBlock;
  std::memcpy(static_cast<void*>(&chartRequest_.attr), &request, sizeof request);
  chartRequest_.list = HandOver();
  // The main window copies the request at once; the switch may close this view.
  QuoteHost().OpenView(chartRequest_);
}

// ---- mouse

void TReport::DrawGrid1LButtonDown(int x, int y, bool* handled) {
  SetFocus(grid_->Handle());
  int col = 0, row = 0;
  GridModel& g = grid_->model;
  if (!g.CellAt(x, y, &col, &row)) {
    gridTag_ = -1;
  } else if (row == 0) {
    // The tag remembers where the press began, for DrawGrid1MouseMove and DrawGrid1LButtonUp. A
    // header press is left to the grid through *handled.
    gridTag_ = 0;
    *handled = false;
  } else {
    gridTag_ = 1;
    // A click on the current row moves nothing but still hands its contract to the order panel.
    if (row == g.Row()) {
      QuoteHost().SelectOrderContract(m_Attr.instrument);
    } else if (row - 1 < rowCount_) {
      // The old place is read before the selection changes, because AfterUserMove needs it.
      const int oldRow = g.Row(), oldTop = g.TopRow();
      g.SetTallRow(-1, g.DefaultRowHeight());
      SelectRow(row);
      // A row clicked below the counted visible rows is scrolled up to be the last of them: row 11
      // with top 1 and 10 visible gives top 2.
      if (g.Row() >= g.TopRow() + g.VisibleRowCount()) g.SetTopRow(g.Row() - g.VisibleRowCount() + 1);
      AfterUserMove(oldRow, oldTop);
    }
  }
  Activate();
}

void TReport::DrawGrid1LButtonUp(int, int, bool* handled) {
  // A tag still at 1 or -1 is only reset. With tag 0 the release is left to the grid, as a header
  // press was, and the horizontal bar and the picture are brought up to date.
  if (gridTag_ != 0) {
    gridTag_ = 0;
    return;
  }
  *handled = false;
  UpdateHScrollBar();
  grid_->PaintAll();
}

void TReport::DrawGrid1RButtonDown(int x, int y, bool* handled) {
  *handled = false;
  int col = 0, row = 0;
  GridModel& g = grid_->model;
  // The row under the mouse becomes current before the menu opens, so the commands that work on
  // the current row apply to the one clicked.
  if (g.CellAt(x, y, &col, &row) && row >= 1 && row != g.Row() && row - 1 < rowCount_) {
    const int oldRow = g.Row(), oldTop = g.TopRow();
    g.SetTallRow(-1, g.DefaultRowHeight());
    SelectRow(row);
    AfterUserMove(oldRow, oldTop);
  }
  Activate();
  POINT at{x, y};
  // TrackPopupMenu takes screen coordinates, while the click came in the grid's own.
  ClientToScreen(grid_->Handle(), &at);
  HMENU shift = CreatePopupMenu();
  AppendMenuA(shift, MF_STRING, kMenuTick, platform::GBK("闪电图(&T)").c_str());
  AppendMenuA(shift, MF_STRING, kMenuMinute, platform::GBK("分时图(&M)").c_str());
  AppendMenuA(shift, MF_STRING, kMenuKline, platform::GBK("K线图(&K)").c_str());
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(shift), platform::GBK("变换画面(&P)").c_str());
  std::string news = QuoteHost().HotkeyCaption(platform::GBK("新闻资讯"));
  AppendMenuA(menu, MF_STRING, kMenuNews, platform::GBK("新闻资讯      " + platform::GbkToUtf8(news)).c_str());
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // Builds a caption with the command's key behind it, or the fallback text when no key is set.
  // The key text is already GBK, so it is joined after the conversion.
  const auto hotkey = [](const char* command, const char* fallback) {
    const std::string key = QuoteHost().HotkeyCaption(platform::GBK(command));
    return key.empty() ? platform::GBK(fallback) : platform::GBK(std::string(command) + "      ") + key;
  };
  AppendMenuA(menu, MF_STRING, kMenuAddTab, hotkey("添加板块", "添加板块").c_str());
  // Greyed with a single tab, so this menu cannot close the last one.
  AppendMenuA(menu, MF_STRING | (tabCount_ > 1 ? 0 : MF_GRAYED), kMenuCloseTab, hotkey("关闭板块", "关闭板块").c_str());
  AppendMenuA(menu, MF_STRING, kMenuBlockSettings, platform::GBK("板块设置(&B)").c_str());
  HMENU userBlocks = CreatePopupMenu();
  if (TBlockGroup* blocks = Blocks()) {
    for (int id = 0; id < blocks->BlockCount(); ++id) {
      const BlockRecord* b = blocks->FindBlockById(id);
      if (b == nullptr || b->type != kBlockUser) continue;
      AppendMenuA(userBlocks, MF_STRING, kMenuUserBlock + static_cast<UINT_PTR>(id),
                  std::string(b->name, strnlen(b->name, sizeof b->name)).c_str());
    }
  }
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(userBlocks), hotkey("加入自选", "加入自选").c_str());
  const std::string alarmKey = platform::GbkToUtf8(QuoteHost().HotkeyCaption(platform::GBK("预警设置")));
  AppendMenuA(menu, MF_STRING, kMenuAlarm,
              platform::GBK(alarmKey.empty() ? "加入预警(&A)" : "加入预警      " + alarmKey).c_str());
  // The type is -1 without a shown block, which offers neither deleting nor hiding. The tests
  // match those in the methods the items call.
  const int shownType = shownBlock_ != nullptr ? shownBlock_->type : -1;
  if (shownType == kBlockUser) AppendMenuA(menu, MF_STRING, kMenuDelete, platform::GBK("删除(&D)").c_str());
  if (shownType >= 0 && shownType <= kBlockSystem) {
    AppendMenuA(menu, MF_STRING, kMenuHide, platform::GBK("隐藏(&H)").c_str());
    AppendMenuA(menu, MF_STRING, kMenuUnhide, platform::GBK("取消隐藏(&W)").c_str());
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kMenuColumns, platform::GBK("编辑栏目(&E)").c_str());
  AppendMenuA(menu, MF_STRING | (m_bLinked ? MF_CHECKED : 0), kMenuLink, platform::GBK("联动(&S)").c_str());
  AppendMenuA(menu, MF_STRING, kMenuPrint, platform::GBK("打印(&P)").c_str());
  AppendMenuA(menu, MF_STRING, kMenuOptions, platform::GBK("属性(&O)").c_str());
  // TPM_RETURNCMD gives the chosen id back directly instead of sending a command message. A
  // dismissed menu gives 0, which falls to the default case and does nothing.
  const UINT_PTR chosen =
      static_cast<UINT_PTR>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr));
  // Destroying the menu also destroys the submenus attached to it.
  DestroyMenu(menu);
  const auto toPage = [this](UINT msg) {
    PostMessage(PageHandle(), msg, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
  };
  switch (chosen) {
    case kMenuTick:
      toPage(kPaneTick);
      break;
    case kMenuMinute:
      toPage(kPaneMinute);
      break;
    case kMenuKline:
      toPage(kPaneKline);
      break;
    case kMenuNews:
      toPage(kPaneNews);
      break;
    case kMenuColumns:
      N10Click();
      break;
    case kMenuLink:
      if (m_bLinked) QuoteHost().UncheckLinkItem();
      m_bLinked = m_bLinked ? 0 : 1;
      break;
    case kMenuPrint:
      Print();
      break;
    case kMenuAddTab:
      RunHandler(ViewHandler::kAddBlockTab);
      break;
    case kMenuCloseTab:
      RunHandler(ViewHandler::kCloseBlockTab);
      break;
    case kMenuBlockSettings:
      QuoteHost().OpenBlockSettings();
      break;
    case kMenuAlarm:
      if (rowCount_ > 0) quotes::AddAlarmFor(nullptr, m_Attr.instrument);
      break;
    case kMenuDelete:
      DeleteCurrentFromUserBlock();
      break;
    case kMenuHide:
      HideCurrentRow();
      break;
    case kMenuUnhide:
      UnhideAll();
      break;
    case kMenuOptions:
      QuoteHost().ShowQuoteListOptions(Handle(), &m_Attr.Property);
      grid_->PaintAll();
      break;
    default:
      // Taking the offset off restores the block id: 0x1025 gives block 37.
      if (chosen >= kMenuUserBlock) AddToBlock(static_cast<int>(chosen - kMenuUserBlock));
      break;
  }
}

void TReport::DrawGrid1DblClick(int x, int y) {
  if (Failed()) return;
  int col = 0, row = 0;
  if (!grid_->model.CellAt(x, y, &col, &row)) return;
  if (row == 0) {
    if (col >= static_cast<int>(m_Attr.columnCount) || HighlightedTab() < 0) return;
    // The clicked position is translated to a column id, since the sort column is kept by id and
    // not by place.
    const int id = m_Attr.columns[col];
    // Columns 30 to 44 and from 59 on do not sort; a double click on their headers changes
    // nothing.
    if ((id >= 30 && id <= 44) || id >= 59) return;
    goToTop_ = 1;
    if (id == static_cast<int>(m_Attr.sortColumn)) {
      // The same column again reverses the direction; another column keeps the current direction.
      sortDirection_ = sortDirection_ ? 0 : 1;
    } else {
      m_Attr.sortColumn = static_cast<uint32_t>(id);
    }
    ++sortSequence_;
    SortRows(1);
  } else if (rowCount_ > 0) {
    // Both keys are posted, so the chart opens through the Enter path after this handler returns.
    // In DrawGrid1KeyDown the control key first returns the tab highlight to the shown tab;
    // otherwise Enter could switch blocks instead of opening the chart.
    PostMessage(grid_->Handle(), WM_KEYDOWN, VK_CONTROL, 0);
    PostMessage(grid_->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  }
}

// ---- commands

void TReport::N10Click() {
  TAdjTitle dialog(this, Handle());
  dialog.SelectScheme(ColumnSchemeForBlock(shownBlock_));
  QuoteHost().SetModalFlag(true);  // the main window's hot keys stay quiet meanwhile
  const int result = dialog.ShowModal();
  // Cleared before the result is tested, so a cancelled dialog does not leave the hot keys quiet.
  QuoteHost().SetModalFlag(false);
  if (result != IDOK) return;
  dialog.Store();
  TabsChange(false);  // shown again, the tab takes the new columns
}

// Looks for the instrument in the shown rows, then in the blocks of the other tabs, and at last
// shows its market's block. The order panel is not told in any of the three cases.
void TReport::LocateStock(std::uint32_t key) {
  if (Failed() || tabCount_ == 0) return;
  const STKPTR s = STKPTR::FromValue(key);
  GridModel& g = grid_->model;
  int row = FindRow(s);
  if (row >= 0) {
    const int oldRow = g.Row(), oldTop = g.TopRow();
    g.SetTallRow(-1, g.DefaultRowHeight());
    SelectRow(row + 1);
    // Scrolls only when the row is out of view, and then places it about a third of the way down:
    // row 50 with 30 visible rows gets top row 40.
    if (g.Row() < g.TopRow() || g.Row() >= g.TopRow() + g.VisibleRowCount())
      g.SetTopRow(std::max(1, g.Row() - g.VisibleRowCount() / 3));
    // Placed on the instrument: a scroll before it is no longer kept.
    traderScrolled_ = false;
    AfterUserMove(oldRow, oldTop, false);  // the order panel is not told
    return;
  }
  TBlockGroup* groups = Blocks();
  for (int i = 0; i < tabCount_ && groups != nullptr; ++i) {
    const BlockRecord* b = groups->FindBlockById(tabBlocks_[i]);
    // The shown block was already searched through its rows, so it is passed over unless no tab is
    // highlighted.
    if (b == nullptr || (b == shownBlock_ && HighlightedTab() >= 0)) continue;
    bool holds = false;
    for (int k = 0; k < b->memberCount && !holds && b->members != nullptr; ++k)
      holds = b->members[k].market == s.market && b->members[k].index == s.index;
    if (!holds) continue;
    // Set before the tab changes, so the view already holds the wanted instrument while the new
    // block is being shown.
    m_Attr.instrument = s;
    tabs_->SetTabIndex(i);
    TabsChange(false);
    return;
  }
  m_Attr.instrument = s;
  // The market number serves as the block id here.
  ShowBlockTab(s.market, true, false);
}
