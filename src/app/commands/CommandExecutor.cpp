/*
 * Carries out numbered commands by steering the page's views through target_. ExecuteCommand sorts
 * the code by range or by switch and passes it to a method that checks the kind of the active
 * view. Methods that open a view mostly fill a ViewRequest, look for a view of that kind, and then
 * either activate it and hand over the maximised state or let SwitchPaneView turn a pane into it.
 * Closing, maximising and some switches are posted to the page window and so happen after the
 * command has returned.
 */
#include "app/commands/CommandExecutor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/commands/CommandTable.h"
#include "app/commands/ModalFlagScope.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "pages/PaneMessages.h"
#include "pages/TMultiViewChild.h"
#include "pages/ViewHistory.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

namespace {

// Messages to the page window (lParam the view) and to a quote list.
constexpr UINT kMsgReportReload = 2532;  // wParam: the column to sort by

constexpr int kSortByChange = 11;  // column 幅度%
// The quote list's tabs: as many as its record holds.
constexpr std::size_t kMaxBoardTabs = kViewBlockSlots;
constexpr int kMarketTypeFutures = 2;

// Board slots of commands 16..21 (and 22..27, 52..57): class k of market 0
// is board M + k, class k of market 1 is board M + C + k.
struct BoardSlot {
  int classIndex;
  bool secondMarket;
};
// The order is part of the command numbers: the slot is the code less 16, 22 or 52, so moving an
// entry changes what three commands open.
constexpr BoardSlot kBoardSlots[6] = {{1, false}, {2, false}, {5, false}, {1, true}, {2, true}, {6, true}};

bool IsChart(int kind) { return kind == VIEW_TREND || kind == VIEW_KLINE; }

// Opens a web address; the one failure the user hears of.
void OpenWebAddress(HWND owner, const std::string& address) {
  // ShellExecute reports success with a value above 32; anything lower is an error code.
  if (ShellExecuteA(owner, "open", address.c_str(), nullptr, nullptr, 1) > 32) return;
  // Marks the program as modal for as long as the message box is open.
  ModalFlagScope modal;
  ::MessageBox(owner, "无法启动浏览器。  ", "错误", MB_ICONERROR | MB_TOPMOST);
}

}  // namespace

// The answer is 0 without an active view, so callers can compare kinds without testing for a view
// first.
int CommandExecutor::ActiveKind() const {
  const ViewId active = target_.ActiveView();
  return active == kNoView ? 0 : target_.Kind(active);
}

int CommandExecutor::BoardOfTable(int slot) const {
  const int markets = TDataIO::MarketCount();
  const TMarketData* first = TDataIO::Market(0);
  const int classes = first ? first->Info().classCount : 0;
  const BoardSlot& s = kBoardSlots[slot];
  // With 2 markets and 8 classes in the first, slot 0 is board 2 + 1 = 3 and slot 3 is board 2 + 8
  // + 1 = 11. If the first market is absent its class count is taken as 0. The slot must be 0 to
  // 5.
  return markets + (s.secondMarket ? classes : 0) + s.classIndex;
}

// Adds the user's property and the default web address to what InitViewAttributes sets for the
// kind. The index, news, notice and ranking commands call InitViewAttributes alone.
ViewRequest CommandExecutor::DefaultRequest(int kind) {
  ViewRequest r;
  r.attr.Property = UserProperty();
  platform::GbkCopyToField(DefaultWebUrl(), r.attr.webAddress, sizeof r.attr.webAddress);
  target_.InitViewAttributes(&r.attr, kind);
  return r;
}

// Finds the instruments that a newly shown view takes over from the source. Charts and F10 pass on
// their own list; a quote list gives a separate copy of its rows, so later changes there do not
// reach the new view. Other kinds give an empty list.
InstrumentList CommandExecutor::ListFrom(ViewId source) const {
  switch (target_.Kind(source)) {
    case VIEW_TREND:
    case VIEW_KLINE:
    case VIEW_F10:
      return target_.OwnList(source);
    case VIEW_REPORT: {
      InstrumentList list;
      list.items = std::make_shared<const std::vector<STKPTR>>(target_.Rows(source));
      list.position = target_.CurrentGridRow(source) - 1;  // the grid's first row is its header
      return list;
    }
    default:
      return {};
  }
}

// While another view is maximised, activating this one is not enough to bring it to the front, so
// the page window is asked to maximise it instead. Nothing is posted when no view is maximised or
// this one already is.
void CommandExecutor::HandOverMaximise(ViewId view) {
  const ViewId maximised = target_.MaximisedView();
  if (maximised != kNoView && maximised != view) {
    PostMessage(target_.PageWindow(), UM_PANE_MAXIMIZE, 0, static_cast<LPARAM>(view));
  }
}

// Reuses a view of the kind if there is one: it gets the request as command 1 and only then
// becomes active. Without one, SwitchPaneView makes it. The found flag records which way was
// taken, for ApplyTickPreference.
CommandExecutor::Shown CommandExecutor::SwitchKind(int kind, const ViewRequest& request, bool toggleTick) {
  Shown shown;
  shown.view = target_.FindView(kind, false);
  if (shown.view != kNoView) {
    shown.found = true;
    target_.ViewCommand(shown.view, 1, request.attr.instrument, request.attr.currentBlock, &request);
    target_.Activate(shown.view);
    HandOverMaximise(shown.view);
  } else {
    shown.view = target_.SwitchPaneView(request);
  }
  if (toggleTick) ApplyTickPreference(shown);
  return shown;
}

void CommandExecutor::ApplyTickPreference(const Shown& shown) {
  if (shown.view == kNoView || target_.Kind(shown.view) != VIEW_TREND) return;
  const bool preferred = target_.TickChartPreferred();
  const bool tick = target_.InTickMode(shown.view);
  // A reused view is toggled whenever its mode differs from the preference. A newly made one is
  // toggled only out of tick mode: if it opens in minute mode it stays there, even when tick is
  // preferred.
  const bool toggle = shown.found ? (tick != preferred) : (!preferred && tick);
  if (toggle) target_.RunViewHandler(shown.view, ViewHandler::kToggleTick);
}

void CommandExecutor::ExecuteCommand(int code) {
  platform::AssertGuiThread("ExecuteCommand");
  // Only the low byte counts, so 300 arrives as 44 and opens the news.
  code &= 0xFF;
  if (code < 1 || code > kCommandCount) return;
  const ViewId active = target_.ActiveView();
  const int kind = ActiveKind();
  // Codes 1 to 15 choose a period. The ranges are tested in rising order, so each test needs only
  // its upper limit.
  if (code <= 15) return SetAnalysisCycle(CommandPeriod(code));
  if (code <= 21) {
    OpenBoardReport(BoardOfTable(code - 16));
    return;
  }
  if (code <= 27) {
    const ViewId list = OpenBoardReport(BoardOfTable(code - 22));
    // Opens the same six boards as 16 to 21 and then sorts by change. The reload is posted, so the
    // list gets it after the board switch made here.
    if (list != kNoView) PostMessage(target_.Window(list), kMsgReportReload, kSortByChange, 0);
    return;
  }
  switch (code) {
    case 28:
    case 29:
    case 30:
    case 31:
      // These four sub-pages work on both charts, while 77 to 80 work on the K-line chart only.
      if (IsChart(kind)) target_.ShowSubPage(active, code);
      return;
    case 77:
    case 78:
    case 79:
    case 80:
      if (kind == VIEW_KLINE) target_.ShowSubPage(active, code);
      return;
    case 32:
    case 33:
      return ShowLeadingIndex("000001", 0);
    case 34:
    case 35:
      return ShowLeadingIndex("399001", 1);
    case 36:
    case 37:
      return SwitchChart();
    case 38:
    case 39:
      return OpenUserBlock();
    case 40:
    case 41:
      if (active != kNoView) {
        // Acts as if the left button had been pressed on the view's caption strip; a view without
        // a strip ignores the command.
        if (HWND strip = target_.CaptionStrip(active)) PostMessage(strip, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      }
      return;
    case 42:
    case 43:
      return CyclePeriod(true);
    case kCmdCycleBackward:
      return CyclePeriod(false);
    case 44:
    case 45:
      return OpenNews();
    case 46:
    case 47:
      return OpenF10();
    case kCmdTrading:
      return ToggleTrading();
    case kCmdInfoMine:
      if (active != kNoView) target_.ViewCommand(active, 19, STKPTR{}, 0, nullptr);
      return;
    case kCmdShanghaiNotices:
      return OpenNotices(0);
    case kCmdShenzhenNotices:
      return OpenNotices(2);
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
      return OpenRanking(BoardOfTable(code - 52));
    case kCmdPageCycling:
      return target_.RunFrameHandler(FrameHandler::kPageCycling);
    case kCmdFullScreen:
      return target_.RunFrameHandler(FrameHandler::kFullScreen);
    case kCmdClosePane:
      // Posted, so the pane is closed only after this call has returned.
      if (active != kNoView) PostMessage(target_.PageWindow(), UM_PANE_CLOSE, 0, static_cast<LPARAM>(active));
      return;
    case kCmdNextPage:
      return target_.RunFrameHandler(FrameHandler::kNextPage);
    case kCmdPreviousPage:
      return target_.RunFrameHandler(FrameHandler::kPreviousPage);
    case kCmdRefresh:
      return target_.RunFrameHandler(FrameHandler::kRefresh);
    case kCmdExit:
      return target_.RunFrameHandler(FrameHandler::kExit);
    case kCmdAlarmSettings:
      return target_.RunFrameHandler(FrameHandler::kAlarmSettings);
    case kCmdAddBlockTab:
      if (kind == VIEW_REPORT) target_.RunViewHandler(active, ViewHandler::kAddBlockTab);
      return;
    case kCmdCloseBlockTab:
      if (kind == VIEW_REPORT) target_.RunViewHandler(active, ViewHandler::kCloseBlockTab);
      return;
    case kCmdAddToBlock:
      return AddToUserBlock();
    case kCmdSidePanel:
      // The two flags name the charts that accept the command, trend first and then K-line; on
      // other views it does nothing.
      return ForwardToView(ViewHandler::kSidePanel, true, true);
    case kCmdOverlay:
      return ForwardToView(ViewHandler::kOverlay, true, true);
    case kCmdArbitrage:
      return ForwardToView(ViewHandler::kArbitrage, false, true);
    case kCmdLineTools:
      if (ActiveKind() == VIEW_KLINE) target_.RunFrameHandler(FrameHandler::kLineTools);
      return;
    case kCmdIndicatorManager:
      return ForwardToView(ViewHandler::kIndicatorManager, false, true);
    case kCmdInvertAxis:
      return ForwardToView(ViewHandler::kInvertAxis, false, true);
    case kCmdForwardAdjust:
      return ToggleAdjustment(ExRights::kForward);
    case kCmdBackwardAdjust:
      return ToggleAdjustment(ExRights::kBackward);
    case kCmdMinuteTrend:
      return ShowMinuteTrend();
    case kCmdOutsideOrder:
      return target_.RunOutsideOrderProgram(target_.TradeLibraryLoaded() ? 1 : 2);
    default:
      return;
  }
}

void CommandExecutor::ForwardToView(ViewHandler handler, bool trend, bool kline) {
  const int kind = ActiveKind();
  if ((trend && kind == VIEW_TREND) || (kline && kind == VIEW_KLINE))
    target_.RunViewHandler(target_.ActiveView(), handler);
}

// Toggles between the two charts: a trend chart goes to K-line, while K-line, F10 and a quote list
// go to trend. Other kinds ignore the command.
void CommandExecutor::SwitchChart() {
  const ViewId active = target_.ActiveView();
  int kind = 0;
  switch (ActiveKind()) {
    case VIEW_KLINE:
    case VIEW_F10:
    case VIEW_REPORT:
      kind = VIEW_TREND;
      break;
    case VIEW_TREND:
      kind = VIEW_KLINE;
      break;
    default:
      return;
  }
  ViewRequest request = DefaultRequest(kind);
  VIEW_ATTR_13 history{};
  // The remembered attributes replace the defaults as a whole, so the instrument and the board
  // must be written after this. The new view thus gets its old settings but shows what the active
  // view shows now.
  if (target_.NewestHistory(active, kind, &history)) request.attr = history;
  request.attr.instrument = target_.Instrument(active);
  request.attr.currentBlock = target_.Board(active);
  request.list = ListFrom(active);
  // The only caller that asks SwitchKind to apply the tick preference, since the target here may
  // be a trend chart.
  SwitchKind(kind, request, true);
}

void CommandExecutor::ShowLeadingIndex(const char* code, int market) {
  int where = market;
  STKPTR instrument;
  // The search gets a copy of the market number because it takes it by address; the board below
  // uses the number as passed in. An unknown code ends the command with no change.
  if (!TDataIO::FindSecurityId(code, &where, &instrument, false)) return;
  ViewRequest request;
  target_.InitViewAttributes(&request.attr, VIEW_TREND);
  request.attr.instrument = instrument;
  request.attr.currentBlock = static_cast<std::uint32_t>(market);
  target_.ShowInLinkedViews(request, target_.MaximisedView() != kNoView);
  Shown shown;
  shown.view = target_.FindView(VIEW_TREND, false);
  // Unlike SwitchKind, this branch sends no command 1 to the view it finds; the request has gone
  // out through ShowInLinkedViews above.
  if (shown.view != kNoView) {
    shown.found = true;
    target_.Activate(shown.view);
    HandOverMaximise(shown.view);
  } else {
    shown.view = target_.SwitchPaneView(request);
  }
  ApplyTickPreference(shown);
}

void CommandExecutor::OpenUserBlock() {
  int id = -1;
  if (blocks_) {
    // Takes the first user block in use; the loop ends as soon as id is set.
    for (int i = 0; i < blocks_->BlockCount() && id < 0; ++i) {
      const BlockRecord& b = blocks_->Block(i);
      if (b.inUse && b.type == kBlockUser) id = b.id;
    }
    // A block is made only when the user has none and the table has a free slot.
    BlockGroupRecord* group =
        id < 0 && blocks_->BlockCount() < TBlockGroup::kMaxBlocks ? blocks_->FindUserBlockGroup() : nullptr;
    // The group's list has room for every block slot; a full list takes no more.
    if (group && group->blockCount < TBlockGroup::kMaxBlocks) {
      if (BlockRecord* b = blocks_->AllocBlock()) {
        std::memset(b->name, 0, sizeof b->name);
        platform::GbkCopyToField(platform::GBK("我的板块"), b->name, sizeof b->name);
        b->type = kBlockUser;
        b->memberCount = 0;
        b->groupIndex = group->groupIndex;
        // The position is the count before it grows: in a group of 3 the new block gets position
        // 3, its id goes into blockIds[3], and the count becomes 4.
        b->position = group->blockCount;
        group->blockIds[group->blockCount++] = b->id;
        // Saving and rebuilding the menu come after the record and the group's list are complete,
        // so both see the new block.
        blocks_->SaveUserBlocks();
        target_.RebuildUserBlockMenu();
        id = b->id;
      }
    }
  }
  // If no block was found or made, id is still -1, and the quote list opens without a change of
  // board.
  OpenBoardReport(id);
}

void CommandExecutor::OpenNews() {
  // When the news view is active already, opening is skipped and only the back step at the end
  // runs.
  if (ActiveKind() != VIEW_NEWS) {
    const ViewId found = target_.FindView(VIEW_NEWS, true);
    if (found != kNoView) {
      target_.Activate(found);
      HandOverMaximise(found);
    } else {
      ViewRequest request;
      target_.InitViewAttributes(&request.attr, VIEW_NEWS);
      const ViewId active = target_.ActiveView();
      // A new news view starts with the board of the view it was called from.
      if (active != kNoView) request.attr.currentBlock = target_.Board(active);
      target_.SwitchPaneView(request);
    }
  }
  // Looked up again because the view may have been made just above; if that failed there is
  // nothing to step back in.
  const ViewId news = target_.FindView(VIEW_NEWS, true);
  if (news != kNoView) target_.RunViewHandler(news, ViewHandler::kNewsBack);
}

void CommandExecutor::OpenF10() {
  const ViewId active = target_.ActiveView();
  const int kind = ActiveKind();
  if (!IsChart(kind) && kind != VIEW_REPORT && kind != VIEW_RANKING) return;
  STKPTR instrument = target_.Instrument(active);
  // A ranking holds many instruments, so the selected one replaces the view's own; without a
  // selection the command ends.
  if (kind == VIEW_RANKING && !target_.RankingSelection(active, &instrument)) return;

  // The market number is checked before MarketRecord is called with it. Only futures take the web
  // page, and only in mode 1; the rest go on to the F10 view below.
  if (Settings().f10Mode == 1 && instrument.market < TDataIO::MarketCount() &&
      TDataIO::MarketRecord(instrument.market).type == kMarketTypeFutures) {
    const STKNAME* name = TDataIO::GetNameRecord(instrument.Value());
    if (!name) return;
    // The code field need not end in a NUL: the key is its first four characters at most.
    std::string key(name->code, strnlen(name->code, sizeof name->code));
    // A code "CU 2401" gives the key "CU", cut at the blank; "RB2401" has none and gives "RB24".
    key = key.substr(0, key.find_first_of(" \t")).substr(0, 4);
    const std::string address = mkt::ProfileString("..\\cfg\\F10Link.ini", "F10", key, "");
    // A key with no entry opens nothing, and the F10 view does not step in for it.
    if (!address.empty()) OpenWebAddress(target_.MainWindow(), address);
    return;
  }
  ViewRequest request = DefaultRequest(VIEW_F10);
  request.attr.instrument = instrument;
  // From a ranking this list is empty, so the F10 view gets just the one instrument.
  request.list = ListFrom(active);
  SwitchKind(VIEW_F10, request, false);
}

void CommandExecutor::ToggleTrading() {
  // Has to run first: the tests below read the panel as the handler leaves it. The focus moves
  // only when the panel is now open and expanded and the order entry is in mode 1.
  target_.RunFrameHandler(FrameHandler::kTradingPanel);
  if (target_.TradingPanelChecked() && target_.OrderEntryMode() == 1 && target_.TradingPanelExpanded()) {
    target_.FocusKeyboardOrderButtons();
  }
}

void CommandExecutor::OpenNotices(std::uint32_t exchange) {
  ViewRequest request;
  target_.InitViewAttributes(&request.attr, VIEW_NOTICE);
  // The exchange number travels in the field that holds a board for other views.
  request.attr.currentBlock = exchange;
  const ViewId found = target_.FindView(VIEW_NOTICE, true);
  if (found == kNoView) {
    target_.SwitchPaneView(request);
    return;
  }
  target_.Activate(found);
  target_.ViewCommand(found, 1, request.attr.instrument, exchange, &request);
  HandOverMaximise(found);
}

void CommandExecutor::OpenRanking(int board) {
  ViewRequest request;
  target_.InitViewAttributes(&request.attr, VIEW_RANKING);
  request.attr.blockCount = 1;
  // Clears the slots left by the defaults, so the ranking covers exactly the one board set below.
  std::fill(std::begin(request.attr.blocks), std::end(request.attr.blocks), 0);
  request.attr.blocks[0] = static_cast<std::uint16_t>(board);
  const ViewId found = target_.FindView(VIEW_RANKING, false);
  if (found == kNoView) {
    target_.SwitchPaneView(request);
    return;
  }
  target_.Activate(found);
  target_.ViewCommand(found, 1, request.attr.instrument, static_cast<std::uint32_t>(board), &request);
  HandOverMaximise(found);
}

void CommandExecutor::AddToUserBlock() {
  const int kind = ActiveKind();
  if (kind != VIEW_REPORT && !IsChart(kind)) return;
  // Read before the dialog opens, so the choice applies to the view the command started from. A
  // negative answer from the dialog adds nothing.
  const ViewId active = target_.ActiveView();
  int block = -1;
  {
    ModalFlagScope modal;
    block = target_.ChooseUserBlock();
  }
  if (block >= 0) target_.AddToBlock(active, block);
}

void CommandExecutor::ToggleAdjustment(ExRights wanted) {
  if (ActiveKind() != VIEW_KLINE) return;
  const ViewId active = target_.ActiveView();
  // Asking for the adjustment in force switches it off; asking for the other one goes straight to
  // it. Forward twice ends at none, forward and then backward at backward.
  target_.SetAdjustment(active, target_.Adjustment(active) == wanted ? ExRights::kNone : wanted);
}

void CommandExecutor::ShowMinuteTrend() {
  const ViewId active = target_.ActiveView();
  if (active == kNoView) return;
  if (target_.Kind(active) != VIEW_TREND) {
    // The flags are cleared before the message is posted, so they are already clear when the page
    // window handles it.
    target_.ClearNewestHistoryFlags(active, VIEW_TREND);
    PostMessage(target_.PageWindow(), UM_PANE_SHOW_TREND, 0, static_cast<LPARAM>(active));
  } else if (target_.InTickMode(active)) {
    // A trend chart in minute mode needs no action, as the toggle would take it out of that mode.
    target_.RunViewHandler(active, ViewHandler::kToggleTick);
  }
}

void CommandExecutor::SetAnalysisCycle(int period) {
  const ViewId active = target_.ActiveView();
  if (active == kNoView) return;
  const int kind = target_.Kind(active);
  // Period 0 is the tick chart, a mode of the trend view; every other period belongs to the K-line
  // view. A trend view is toggled only when it is not in tick mode yet.
  if (period == 0) {
    if (kind != VIEW_TREND) {
      PostMessage(target_.PageWindow(), UM_PANE_SHOW_TICK, 0, static_cast<LPARAM>(active));
    } else if (!target_.InTickMode(active)) {
      target_.RunViewHandler(active, ViewHandler::kToggleTick);
    }
    return;
  }
  if (kind == VIEW_KLINE) {
    target_.SetPeriod(active, period);
    return;
  }
  // Periods 3 and 12 ask the user for their count, which the new view does.
  const bool asksCount = period == 3 || period == 12;
  ViewRequest request = DefaultRequest(VIEW_KLINE);
  // For a period that asks, the request keeps its default period, and SetPeriod is called at the
  // end, once the view exists.
  if (!asksCount) request.attr.period = static_cast<std::uint8_t>(period);
  request.attr.instrument = target_.Instrument(active);
  request.attr.currentBlock = target_.Board(active);
  request.list = ListFrom(active);
  const Shown shown = SwitchKind(VIEW_KLINE, request, false);
  if (asksCount && shown.view != kNoView) target_.SetPeriod(shown.view, period);
}

// Returns the quote list used, or kNoView if none could be made. Board -1 opens the list but
// leaves its board alone. An active list is used as it is, another existing one is activated, and
// failing both a new one is made.
ViewId CommandExecutor::OpenBoardReport(int board) {
  ViewId list = kNoView;
  if (ActiveKind() == VIEW_REPORT) {
    list = target_.ActiveView();
  } else if ((list = target_.FindView(VIEW_REPORT, true)) != kNoView) {
    target_.Activate(list);
    HandOverMaximise(list);
  } else {
    list = target_.SwitchPaneView(DefaultRequest(VIEW_REPORT));
    if (list != kNoView && board != -1) {
      std::vector<std::uint16_t> tabs = target_.Tabs(list);
      const auto tab = static_cast<std::uint16_t>(board);
      // A new list needs the board among its tabs before it can become the current one, so a
      // missing board is added first. When the tabs are full, the last one gives way to it.
      if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) {
        if (tabs.size() >= kMaxBoardTabs) {
          tabs.resize(kMaxBoardTabs);
          tabs.back() = tab;
        } else {
          tabs.push_back(tab);
        }
        target_.SetTabs(list, tabs);
      }
      target_.SetCurrentBoard(list, board);
    }
    return list;
  }
  if (board != -1) target_.ShowBlockTab(list, board);
  return list;
}

void CommandExecutor::CyclePeriod(bool forward) {
  const ViewId active = target_.ActiveView();
  const int kind = ActiveKind();
  if (!IsChart(kind)) return;
  const UtilSettings& s = Settings();
  const int enabled = static_cast<int>(
      std::count_if(std::begin(s.cycleFlags), std::end(s.cycleFlags), [](std::uint8_t f) { return f != 0; }));
  // Must return here: with no period enabled, the search loop below would find no place to stop.
  if (enabled == 0) {
    {
      ModalFlagScope modal;
      ::MessageBox(target_.MainWindow(), "请先设定周期循环次序。  ", "提示", MB_ICONINFORMATION | MB_TOPMOST);
    }
    target_.RunFrameHandler(FrameHandler::kCycleOrderDialog);
    return;
  }
  int at = kPeriodCount;
  // From the minute chart both directions go to the first enabled period, without a step.
  if (kind == VIEW_TREND && !target_.InTickMode(active)) {
    at = static_cast<int>(
        std::find_if(std::begin(s.cycleFlags), std::end(s.cycleFlags), [](std::uint8_t f) { return f != 0; }) -
        std::begin(s.cycleFlags));
  } else {
    // A trend view that gets here is in tick mode, which counts as period 0 in the cycle order.
    const int current = kind == VIEW_KLINE ? target_.Period(active) : 0;
    for (int i = 0; i < kPeriodCount; ++i) {
      if (s.cycleOrder[i] == current) {
        at = i;
        break;
      }
    }
    do {
      // Adding kPeriodCount - 1 steps back without going below zero: slot 0 goes to the last slot.
      // Disabled slots are passed over, so from slot 2 with slot 3 off and slot 4 on, forward
      // lands on 4. If the current period is the only one enabled, the loop comes round to it
      // again.
      at = forward ? (at + 1) % kPeriodCount : (at + kPeriodCount - 1) % kPeriodCount;
    } while (!s.cycleFlags[at]);
  }
  SetAnalysisCycle(s.cycleOrder[at]);
}
