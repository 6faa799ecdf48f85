// The K-line view's context menus: PopupMenu1 (the chart base's menu with the
// K-line items and the indicator groups), the indicator menu PopupMenu2, their
// preparation, hot-key captions and handlers, and the pane-count changes.
#include <algorithm>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "formula/VxIndexManager.h"
#include "formulaui/TIndexManagerDlg.h"
#include "kline/KLineCommands.h"
#include "kline/KLineSettings.h"
#include "kline/TTechForm.h"
#include "kline/TZoneStatDlg.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "platform/menus/Menu.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WinMessages.h"
#include "quotes/InstrumentChooser.h"
#include "quotes/QuoteViewHost.h"

namespace {

// Command ids of the K-line items, above the chart base's block ids.
enum KLineMenuId : UINT_PTR {
  // The unvalued ids count up from 0x8000 and end with kMenuD2 at 0x8014. RunMenuCommand tests the
  // period and indicator ranges before its switch, so new single items must stay below
  // kMenuPeriodFirst.
  kMenuR3 = 0x8000,  // 参考线
  kMenuNZoneStat,
  kMenuEraseIdx,
  kMenuN30,
  kMenuN29,
  kMenuN20,
  kMenuR1,  // relative overlays
  kMenuR2,  // absolute overlays
  kMenuV1,
  kMenuP1,
  kMenuL1,
  kMenuN37,
  kMenuN39,
  kMenuNLine,
  kMenuN25,  // 不除权, then 前复权 and 后复权
  kMenuN27,
  kMenuN28,
  kMenuN18,                      // 五图组合
  kMenuN19,                      // 六图组合
  kMenuF1,                       // 修改公式 (PopupMenu2)
  kMenuD2,                       // 删除指标 (PopupMenu2)
  // The id carries the period code: code 8, the daily line, is 0x8108. RunMenuCommand takes the
  // code back by subtracting this base.
  kMenuPeriodFirst = 0x8100,     // + period code
  // The offset is a position in indicatorItems_, so such an id has a meaning only until that list
  // is rebuilt. This range has no fixed end and must remain the highest one.
  kMenuIndicatorFirst = 0x9000,  // + item of the indicator groups
};

// One row of kHotkeyItems. The format must contain "%s": ApplyHotkeyCaptions replaces at the
// position it finds, and std::string::replace throws when that position is npos.
struct CaptionedItem {
  UINT_PTR id;
  const char* format;   // "%s": the hot key
  const char* command;  // the hot-key command's name
};

// Items whose captions carry the hot key of a main-window command.
constexpr CaptionedItem kHotkeyItems[] = {
    {kMenuN29, "商品叠加      %s", "商品叠加"},
    {kMenuN20, "套利分析      %s", "套利分析"},
    {kMenuNLine, "画线工具      %s", "画线工具"},
    {kMenuN37, "启用          %s", "坐标反转"},
    {kMenuN30, "指标管理      %s", "指标管理"},
    {kMenuN27, "前复权      %s", "前复权"},
    {kMenuN28, "后复权      %s", "后复权"},
    {kMenuPeriodFirst + 8, "日线      %s", "日线"},
    {kMenuPeriodFirst + 9, "周线      %s", "周线"},
    {kMenuPeriodFirst + 10, "月线      %s", "月线"},
    {kMenuPeriodFirst + 11, "季线      %s", "季线"},
    {kMenuPeriodFirst + 12, "任意天    %s", "任意天"},
    {kMenuPeriodFirst + 1, "1分钟     %s", "1分钟线"},
    {kMenuPeriodFirst + 2, "3分钟     %s", "3分钟线"},
    {kMenuPeriodFirst + 4, "5分钟     %s", "5分钟线"},
    {kMenuPeriodFirst + 5, "15分钟    %s", "15分钟线"},
    {kMenuPeriodFirst + 6, "30分钟    %s", "30分钟线"},
    {kMenuPeriodFirst + 7, "60分钟    %s", "60分钟线"},
    {kMenuPeriodFirst + 13, "120分钟   %s", "120分钟线"},
    {kMenuPeriodFirst + 14, "240分钟   %s", "240分钟线"},
    {kMenuPeriodFirst + 3, "任意分    %s", "任意分钟"},
};

// The period items in menu order: code and caption.
constexpr std::pair<int, const char*> kPeriodItems[] = {
    {1, "1分钟     1"}, {2, "3分钟"},        {3, "任意分    M"},  {4, "5分钟     2"},  {5, "15分钟    3"},
    {6, "30分钟    4"}, {7, "60分钟    5"},  {13, "120分钟"},     {14, "240分钟"},     {8, "日线      6"},
    {9, "周线      7"}, {10, "月线      8"}, {11, "季线      9"}, {12, "任意天    D"},
};

// Compares the whole caption under one parent, -1 being the top level, so it suits headings whose
// text no hot key rewrites. The index goes stale once an item is inserted before it, hence the
// fresh lookups in the callers.
int IndexOfCaption(const std::vector<DrawViewMenuItem>& items, const char* caption, int parent = -1) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].parent == parent && items[i].caption == caption) return static_cast<int>(i);
  return -1;
}

// A null head is an empty chain and gives false, so callers may pass a pane without an indicator
// or the end of a chain.
bool AnySelected(const CVxIndex* head) {
  for (const CVxIndex* i = head; i != nullptr; i = i->next.get())
    if (i->selected) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- building and preparing PopupMenu1

void TTechForm::BuildKLineMenu() {
  // Both PopupMenu1Popup and ShowPeriodMenu call this before they use the items. Without the flag
  // a second call would insert the whole set again.
  if (menuBuilt_) return;
  menuBuilt_ = true;
  int analysis = IndexOfCaption(MenuItems(), "技术分析(&R)");
  // The insertion cursor starts right behind the heading and moves forward with each insertion, so
  // parents inserted earlier keep their indices.
  int at = analysis + 1;
  // Returns the new item's index, which the calls below pass on as the parent of a submenu's
  // items.
  auto add = [this, &at](UINT_PTR id, const char* caption, int parent) {
    return InsertMenuItem(at++, id, caption, parent);
  };
  // The chart base's own item is renamed and enabled rather than added again. The extra step of
  // the cursor puts the K-line items after it.
  if (DrawViewMenuItem* params = MenuItem(kMenuN3)) {
    params->caption = "指标参数(&P)";
    params->enabled = true;
    ++at;
  }
  add(kMenuR3, "参考线(&L)", analysis);
  add(kMenuEraseIdx, "删除指标(&D)", analysis);
  add(kMenuN30, "指标管理      Ctrl+F", analysis);
  add(kMenuNZoneStat, "区间统计(&Q)", analysis);
  add(0, "-", analysis);
  // A heading has id 0, since it runs no command. Its children follow directly, which keeps a
  // parent and its items together in the flat list.
  const int periods = add(0, "分析周期(&C)", -1);
  for (const auto& [code, caption] : kPeriodItems) add(kMenuPeriodFirst + code, caption, periods);
  const int weight = add(0, "除权状态(&W)", -1);
  add(kMenuN25, "不除权(&R)", weight);
  add(kMenuN27, "前复权      Ctrl+V", weight);
  add(kMenuN28, "后复权      Ctrl+B", weight);
  add(kMenuN29, "商品叠加      Ctrl+O", -1);
  add(kMenuN20, "套利分析      Ctrl+A", -1);
  const int overlayAxis = add(0, "叠加坐标(&D)", -1);
  add(kMenuR1, "相对坐标(&R)", overlayAxis);
  add(kMenuR2, "绝对坐标(&A)", overlayAxis);
  const int axis = add(0, "主图坐标(&C)", -1);
  add(kMenuV1, "数值坐标(&V)", axis);
  add(kMenuP1, "百分比坐标(&P)", axis);
  MenuItemAt(add(kMenuL1, "对数坐标(&L)", axis))->visible = false;
  const int reverse = add(0, "坐标反转(&E)", -1);
  add(kMenuN37, "启用          Ctrl+R", reverse);
  add(kMenuN39, "反转副图(&S)", reverse);
  add(kMenuNLine, "画线工具      Alt+F12", -1);
  // Looked up only now, because the insertions above move the items that stand behind them.
  const int views = IndexOfCaption(MenuItems(), "视图组合(&N)");
  // The loop walks over the heading's existing children, so the five- and six-pane layouts land at
  // the end of the group. It counts on those children being contiguous.
  at = views + 1;
  while (at < static_cast<int>(MenuItems().size()) && MenuItems()[at].parent == views) ++at;
  add(kMenuN18, "五图组合(&5)", views);
  add(kMenuN19, "六图组合(&6)", views);
  // Comes last because it finds items by id. The key names written in the captions above are
  // placeholders until this call replaces them with the host's keys.
  ApplyHotkeyCaptions();
}

// The pane strip's period button (2554): the period submenu alone at a screen point.
void TTechForm::ShowPeriodMenu(int x, int y) {
  // The button can be pressed before the context menu was ever opened, so the items may not exist
  // yet.
  BuildKLineMenu();
  HMENU menu = CreatePopupMenu();
  for (const auto& [code, caption] : kPeriodItems) {
    const DrawViewMenuItem* item = MenuItem(kMenuPeriodFirst + code);
    if (item == nullptr) continue;
    UINT flags = MF_STRING;
    // The tick is read from the view itself: the item's own checked flag is refreshed only when
    // PopupMenu1Popup runs.
    if (code == model_->View().period) flags |= MF_CHECKED;
    AppendMenuA(menu, flags, item->id, platform::GBK(item->caption).c_str());
  }
  // With TPM_RETURNCMD the call returns the chosen id instead of posting a command, and 0 when the
  // menu is dismissed. The command runs after the menu is destroyed.
  const auto chosen =
      static_cast<UINT_PTR>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  if (chosen != 0) RunMenuCommand(chosen);
}

// Brings the captions, ticks and visibility of the item list up to date; PopupMenuAt builds the
// native menu from them afterwards. Items made by BuildKLineMenu are used without a null test, so
// that call must come first.
void TTechForm::PopupMenu1Popup() {
  KLineModel& m = *model_;
  BuildKLineMenu();
  const bool table = (m_Attr.flags & kViewFlagHistoryTable) != 0;
  const int analysis = IndexOfCaption(MenuItems(), "技术分析(&R)");
  const int views = IndexOfCaption(MenuItems(), "视图组合(&N)");
  if (analysis >= 0) MenuItemAt(analysis)->visible = !table;
  if (views >= 0) MenuItemAt(views)->visible = !table;
  for (const auto& [code, caption] : kPeriodItems) MenuItem(kMenuPeriodFirst + code)->checked = code == m.View().period;
  // The position in this array is the pane count less one, so the order matters: with three panes
  // i is 2 and kMenuN9 gets the tick.
  const UINT_PTR paneItems[kMaxPanes] = {kMenuN7, kMenuN8, kMenuN9, kMenuN10, kMenuN18, kMenuN19};
  for (int i = 0; i < kMaxPanes; ++i)
    if (DrawViewMenuItem* item = MenuItem(paneItems[i])) item->checked = i + 1 == m.PaneCount;
  // 删除指标: a selected indicator other than the main pane's own.
  bool erasable = false;
  // The first pane with a selection decides. An indicator chained on the main pane, or one in a
  // sub-pane, makes the item visible; the main pane's head does not, because
  // DeleteSelectedIndicator keeps it.
  for (int p = 0; p < m.PaneCount && !erasable; ++p) {
    const CVxIndex* head = m.PaneIndex[p].get();
    if (head == nullptr || !AnySelected(head)) continue;
    erasable = !(p == 0 && head->selected);
    break;
  }
  MenuItem(kMenuEraseIdx)->visible = erasable;
  const int overlayAxis = IndexOfCaption(MenuItems(), "叠加坐标(&D)");
  MenuItemAt(overlayAxis)->visible = m.ShowsOverlays();
  // ShowsOverlays is tested before the mode is read through Overlays. Without overlays both ticks
  // below are cleared.
  const bool relative = m.ShowsOverlays() && m.Overlays->Mode == kOverlayRelative;
  MenuItem(kMenuR1)->checked = m.ShowsOverlays() && relative;
  MenuItem(kMenuR2)->checked = m.ShowsOverlays() && !relative;
  MenuItem(kMenuNLine)->checked = lineToolsChecked_;
  MenuItem(kMenuP1)->visible = !m.ShowsArbitrage();
  MenuItem(kMenuV1)->checked = !PercentAxis;
  MenuItem(kMenuP1)->checked = PercentAxis;
  MenuItem(kMenuN37)->checked = ReversedAxis;
  MenuItem(kMenuN39)->checked = KLineSettingsRef().reverseSub;
  MenuItem(kMenuN25)->checked = m.Adjust == ExRightsMode::kNone;
  MenuItem(kMenuN27)->checked = m.Adjust == ExRightsMode::kForward;
  MenuItem(kMenuN28)->checked = m.Adjust == ExRightsMode::kBackward;
  // The indicator groups, made afresh each time.
  indicatorItems_.clear();
  // The list is flat, group after group. PopupMenuAt counts through the groups in the same order
  // to form ids: with groups of three and two indicators, the second group starts at index 3, id
  // 0x9003. Both walks must change together.
  for (const CVxIndexGroup* g = IndexManager().first.get(); g != nullptr; g = g->next.get())
    for (const CVxIndex* d = g->first.get(); d != nullptr; d = d->next.get())
      indicatorItems_.push_back(IndicatorItemCaption(d->name, d->description));
  TDrawView::PopupMenu1Popup();
}

// Puts the host's current key into each caption: with the key Ctrl+V, the format for 前复权 gives
// "前复权      Ctrl+V". The command name goes to the host in GBK and the key comes back to UTF-8, the
// encoding of the item captions.
void TTechForm::ApplyHotkeyCaptions() {
  for (const CaptionedItem& c : kHotkeyItems) {
    DrawViewMenuItem* item = MenuItem(c.id);
    // Items not inserted yet are passed over, so this can also run before BuildKLineMenu.
    if (item == nullptr) continue;
    const std::string key = platform::GbkToUtf8(QuoteHost().HotkeyCaption(platform::GBK(c.command)));
    std::string caption = c.format;
    caption.replace(caption.find("%s"), 2, key);
    item->caption = caption;
  }
  TDrawView::ApplyHotkeyCaptions();
}

// Takes screen coordinates. A selected indicator brings up the short indicator menu, otherwise the
// full chart menu is prepared and shown; both end in RunMenuCommand.
void TTechForm::PopupMenuAt(int x, int y) {
  KLineModel& m = *model_;
  // An indicator selected: the indicator menu.
  bool selected = m.PaneIndex[0] && m.PaneIndex[0]->selected;
  // While overlays exist, their indicators are searched in place of those chained on the main
  // pane.
  if (!selected && m.Overlays) {
    for (const COverlappedStock* node = m.Overlays.get(); node != nullptr && !selected; node = node->Next.get()) {
      if (!node->Index) break;  // the spread ends the search
      selected = node->Index->selected != 0;
    }
  } else if (!selected && m.PaneIndex[0]) {
    // Starts behind the head, whose selection was tested above.
    selected = AnySelected(m.PaneIndex[0]->next.get());
  }
  // In a sub-pane the head counts too, since a sub-pane's own indicator can be deleted.
  for (int p = 1; p < m.PaneCount && !selected; ++p) selected = AnySelected(m.PaneIndex[p].get());
  UINT_PTR chosen = 0;
  if (selected) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kMenuN3, platform::GBK("指标参数(&P)").c_str());
    AppendMenuA(menu, MF_STRING, kMenuF1, platform::GBK("修改公式(&F)").c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kMenuD2, platform::GBK("删除指标(&D)").c_str());
    chosen = static_cast<UINT_PTR>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr));
    DestroyMenu(menu);
  } else {
    // Must run before the groups are gathered: it refills indicatorItems_, which the submenus
    // below index.
    PopupMenu1Popup();
    // Interval statistics are not offered over overlays, the same rule that FormMouseUp applies to
    // its range menu.
    MenuItem(kMenuNZoneStat)->visible = !m.Overlays;
    const int analysis = IndexOfCaption(MenuItems(), "技术分析(&R)");
    std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
    std::size_t k = 0;
    // The counter k runs on across groups, so each number is the item's place in indicatorItems_.
    // The name length is bounded because the array may be filled to its end without a terminator.
    for (const CVxIndexGroup* g = IndexManager().first.get(); g != nullptr; g = g->next.get()) {
      groups.push_back({std::string(g->name, strnlen(g->name, sizeof g->name)), {}});
      for (const CVxIndex* d = g->first.get(); d != nullptr; d = d->next.get()) groups.back().second.push_back(k++);
    }
    // The callback is handed a native menu and the index of its heading, and adds the groups under
    // 技术分析 alone. Names and captions go in without conversion, as they are GBK already, unlike the
    // literals above.
    HMENU menu = BuildPopupMenu([&](HMENU target, int parent) {
      if (parent != analysis) return;
      for (const auto& [name, items] : groups) {
        HMENU sub = CreatePopupMenu();
        for (std::size_t i : items) AppendMenuA(sub, MF_STRING, kMenuIndicatorFirst + i, indicatorItems_[i].c_str());
        AppendMenuA(target, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), name.c_str());
      }
    });
    chosen = static_cast<UINT_PTR>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, Handle(), nullptr));
    DestroyMenu(menu);
  }
  if (chosen != 0) RunMenuCommand(chosen);
}

// The ranges come first, then the single ids; what is left goes to the chart base. For example
// 0x8108 calls SetPeriod(8), and 0x9005 selects the sixth entry of indicatorItems_ if there are
// that many.
void TTechForm::RunMenuCommand(UINT_PTR id) {
  if (id >= kMenuIndicatorFirst && id - kMenuIndicatorFirst < indicatorItems_.size()) {
    RefreshIndex(indicatorItems_[id - kMenuIndicatorFirst]);
    return;
  }
  // Period codes run from 1 to 14, so the base id itself is excluded. A new code in kPeriodItems
  // needs this upper bound raised.
  if (id > kMenuPeriodFirst && id <= kMenuPeriodFirst + 14) {
    SetPeriod(static_cast<int>(id - kMenuPeriodFirst));
    return;
  }
  switch (id) {
    case kMenuN3:
      return N3Click();
    case kMenuR3:
      return R3Click();
    case kMenuF1:
      return F1Click();
    case kMenuD2:
    case kMenuEraseIdx:
      return EraseIdxClick();
    case kMenuN30:
      return N30Click();
    case kMenuNZoneStat:
      return NZoneStatClick();
    case kMenuN29:
      return N29Click();
    case kMenuN20:
      return N20Click();
    case kMenuR1:
      return R1Click(0);
    case kMenuR2:
      return R1Click(1);
    case kMenuV1:
      return V1Click(0);
    case kMenuP1:
      return V1Click(1);
    case kMenuL1:
      return V1Click(2);
    case kMenuN37:
      return N37Click();
    case kMenuN39:
      return N39Click();
    case kMenuNLine:
      return NLineClick();
    case kMenuN25:
      return N25Click(0);
    case kMenuN27:
      return N25Click(1);
    case kMenuN28:
      return N25Click(2);
    case kMenuN7:
      return N7Click(1);
    case kMenuN8:
      return N7Click(2);
    case kMenuN9:
      return N7Click(3);
    case kMenuN10:
      return N7Click(4);
    case kMenuN18:
      return N7Click(5);
    case kMenuN19:
      return N7Click(6);
    case kMenuNProperty:
      return NPropertyClick();
    default:
      TDrawView::RunMenuCommand(id);
  }
}

// ---------------------------------------------------------------- handlers

void TTechForm::RefreshIndex(const std::string& captionGbk) {
  // The menu list keeps captions only, so the indicator's name is recovered from the caption. An
  // empty name changes nothing.
  const std::string name = IndicatorOfCaption(captionGbk);
  if (!name.empty()) SelectIndicator(name.c_str(), true);
}

// Fewer panes: objects are dropped and saved before the count changes. More panes: the count
// changes first, then the filed objects of the new panes are read, so going from 3 to 5 adds those
// of panes 3 and 4.
void TTechForm::N7Click(int panes) {
  KLineModel& m = *model_;
  panes = std::clamp(panes, 1, kMaxPanes);
  if (panes < m.PaneCount) {
    // The objects of the panes that go, and their records (saved while the panes still show).
    const auto gone = std::remove_if(lines_.begin(), lines_.end(),
                                     [panes](const std::unique_ptr<TLine>& l) { return l->context.pane >= panes; });
    lines_.erase(gone, lines_.end());
    // An index equal to the list's size means that no object is being worked on; PlaceLine reads
    // it as the start of a new one.
    mouse_.lineIndex = static_cast<int>(lines_.size());
    mouse_.hotLine = 0;
    SaveLines();
  }
  const int before = m.PaneCount;
  // Stands between the save and AddFiledLines because both take their pane names from
  // LineChartKey, which covers PaneCount panes.
  m.SetPaneCount(panes);
  if (attached_ && panes > before) AddFiledLines(before, panes);
  // The saved ratios belong to the old pane count. With the flag cleared, the next double click on
  // a sub-pane maximises it instead of restoring them.
  mouse_.subPaneMaximized = false;
  RenderAndRefresh();
}

// Posts a press of the Delete key, so the menu takes the same route as the keyboard. Nothing is
// deleted yet when this returns.
void TTechForm::EraseIdxClick() {
  PostMessage(Handle(), WM_KEYDOWN, VK_DELETE, 0);
  PostMessage(Handle(), WM_KEYUP, VK_DELETE, 0);
}

void TTechForm::N25Click(int tag) {
  KLineModel& m = *model_;
  const ExRightsMode mode = tag == 1   ? ExRightsMode::kForward
                            : tag == 2 ? ExRightsMode::kBackward
                                       : ExRightsMode::kNone;
  if (mode == m.Adjust) return;
  // Stored before the attached test, so a view without data keeps the choice for a later load.
  m.Adjust = mode;
  if (!attached_) return;
  // Bars first, then indicators, then the picture: each step works from the result of the one
  // before.
  m.LoadBars(false, false, kHistoryNone);
  m.RecomputeIndicators(nullptr, false);
  RenderAndRefresh();
  UpdateDataWindow();
}

namespace {

// The chooser for a second instrument (one for the process) in its overlay
// (1) or arbitrage (2) layout; false when cancelled or already open.
bool ChooseSecondInstrument(QWidget* owner, int layout, int market, InstrumentChoice* choice) {
  if (quotes::SelStockDlg != nullptr) return false;
  // No modal flag: a typed character opens the keyboard wizard, whose
  // instrument goes to the open chooser.
  quotes::TSelStockDlg dialog(owner, layout, market);
  const int result = dialog.ShowModal();
  // The choice is written only past this test, so a cancelled or empty selection leaves the
  // caller's structure untouched. The radio buttons must be read here, while the dialog still
  // exists.
  if (result != IDOK || dialog.Chosen().IsNone()) return false;
  choice->instrument = dialog.Chosen().Value();
  choice->relative = dialog.RadioButton2->isChecked();
  choice->spreadMode = SpreadModeOf(dialog.RadioButton3->isChecked(), dialog.XPRadioButton1->isChecked());
  choice->dataItem =
      DataItemOf(dialog.RadioButton7->isChecked(), dialog.RadioButton8->isChecked(), dialog.RadioButton9->isChecked());
  return true;
}

}  // namespace

// A cancelled chooser or a choice the model refuses ends the command without a render or a new
// subscription. N20Click follows the same path with the arbitrage layout.
void TTechForm::N29Click() {
  InstrumentChoice choice;
  if (!ChooseSecondInstrument(this, 1, m_Attr.instrument.market, &choice)) return;
  if (!model_->ApplyChoice(1, choice)) return;
  RenderAndRefresh();
  PostResubscribe();
}

void TTechForm::N20Click() {
  InstrumentChoice choice;
  if (!ChooseSecondInstrument(this, 2, m_Attr.instrument.market, &choice)) return;
  if (!model_->ApplyChoice(2, choice)) return;
  RenderAndRefresh();
  PostResubscribe();
}

void TTechForm::R1Click(int tag) {
  KLineModel& m = *model_;
  if (!m.ShowsOverlays()) return;
  // The first node's mode stands for the whole chain. Tag 1 (absolute) goes on only while the mode
  // is relative, and tag 0 only while it is not; choosing the mode already shown returns.
  const bool relative = m.Overlays->Mode == kOverlayRelative;
  // Each item acts only against the mode in force.
  if ((tag == 1) != relative) return;
  const std::uint8_t mode = relative ? 0 : kOverlayRelative;
  // The mode is written to every node, so the chain stays uniform and the first node remains a
  // valid sample.
  for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get()) node->Mode = mode;
  RenderAndRefresh();
}

void TTechForm::V1Click(int tag) {
  PercentAxis = tag == 1;
  RenderAndRefresh();
}

void TTechForm::N37Click() {
  ReversedAxis = !ReversedAxis;
  RenderAndRefresh();
}

void TTechForm::N39Click() {
  KLineSettings& s = KLineSettingsRef();
  s.reverseSub = !s.reverseSub;
  // The setting is written at once, whatever the answer to the question below.
  mkt::WriteProfileString(KLineSettingsFile(), "PARAMETER", "ReverseSub", s.reverseSub ? "1" : "0");
  // Sub-pane reversal is tied to the main switch. If that is off, the user may turn it on, and
  // N37Click then renders; if it is on, a render is enough. Turning the setting off while the main
  // switch is off needs neither.
  if (!ReversedAxis && s.reverseSub) {
    if (MessageBox(Handle(), "坐标反转尚未启用。是否现在启用？  ", "提示", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) ==
        IDYES)
      N37Click();
  } else if (ReversedAxis) {
    RenderAndRefresh();
  }
}

void TTechForm::N30Click() {
  // The modal flag covers the whole time the manager is open. The instrument chooser does without
  // it, so that typed characters still get through.
  QuoteHost().SetModalFlag(true);
  formulaui::ShowIndexManager(this, QuoteHost().MainWindow(), [] { return UserHasRestrictedRight(); });
  QuoteHost().SetModalFlag(false);
}

void TTechForm::NZoneStatClick() {
  KLineModel& m = *model_;
  // Also protects the Count() - 1 below, which is unsigned and would wrap on an empty axis.
  if (m.Axis.Count() == 0) return;
  const std::uint32_t* times = m.Axis.Data();
  const std::uint32_t first = m.FirstVisibleBar();
  // The interval runs from the first visible slot to the newest one loaded, even if the view is
  // scrolled back and the newest is off the picture.
  ShowZoneStatistics(times[std::min(first, m.Axis.Count() - 1)], times[m.Axis.Count() - 1]);
}

void TTechForm::NLineClick() {
  // The tick flips only when a tool palette host took the click, so without one the menu state
  // stays as it was.
  if (LineToolHost* host = CurrentLineToolHost()) {
    host->LineBtnClick();
    lineToolsChecked_ = !lineToolsChecked_;
  }
}

// ---------------------------------------------------------------- the Delete key after the drawn objects

void TTechForm::DeleteSelectedIndicator() {
  // Tries the candidates in a fixed order and stops at the first selected one: overlays, the
  // arbitrage spread, the main pane's head, indicators chained on it, then the sub-panes.
  KLineModel& m = *model_;
  if (m.RemoveSelectedOverlay()) {
    PostResubscribe();
    RenderAndRefresh();
    return;
  }
  CVxIndex* head = m.PaneIndex[0].get();
  // In arbitrage mode, selecting the main indicator means the spread, so deletion leaves the mode.
  // This must precede the next test, which would keep the indicator.
  if (m.ShowsArbitrage() && head != nullptr && head->selected) {
    m.ClearArbitrage();
    PostResubscribe();
    RenderAndRefresh();
    return;
  }
  if (head != nullptr && head->selected) {  // the main pane's own indicator stays
    RenderAndRefresh();
    return;
  }
  // The return value is the name of the removed indicator, empty when none was selected.
  const std::string over = m.RemoveSelectedChained(0);
  if (!over.empty()) {
    // Deleting MA over the K line also turns its setting off, in memory and in the file, so the
    // two agree with the picture.
    if (SameIndicatorName(over.c_str(), "MA") && SameIndicatorName(m.PaneNames[0], "K")) {
      KLineSettingsRef().maOnK = false;
      mkt::WriteProfileString(KLineSettingsFile(), "PARAMETER", "MaOnK", "0");
    }
    RenderAndRefresh();
    return;
  }
  for (int p = 1; p < m.PaneCount; ++p) {
    // Chained indicators go without a question. The pane's own indicator takes the whole pane with
    // it, so that case asks first.
    if (!m.RemoveSelectedChained(p).empty()) {
      RenderAndRefresh();
      return;
    }
    const CVxIndex* own = m.PaneIndex[p].get();
    if (own == nullptr || !own->selected) continue;
    if (MessageBox(Handle(), "删除副图？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
    const auto gone = std::remove_if(lines_.begin(), lines_.end(),
                                     [p](const std::unique_ptr<TLine>& l) { return l->context.pane == p; });
    lines_.erase(gone, lines_.end());
    mouse_.lineIndex = static_cast<int>(lines_.size());
    mouse_.hotLine = 0;
    SaveLines();  // while the pane still shows, so that its records go
    // Follows the save, since the save still describes the old pane order. Example: when pane 2 of
    // 0 to 3 goes, objects on pane 3 move to pane 2, matching RemoveSubPane below.
    for (auto& l : lines_)
      if (l->context.pane > p) --l->context.pane;  // the objects follow their panes
    m.RemoveSubPane(p);
    RenderAndRefresh();
    return;
  }
  RenderAndRefresh();
}
