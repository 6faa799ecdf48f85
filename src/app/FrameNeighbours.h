#pragma once
// What the main window needs of its neighbours: the trading side, the alarm
// engine, the data agents, the quote board, the status bar's dialogs and the
// page container with its views. The program's implementations are
// ProgramTradeSide, FrameAlarms, FrameAgents, QuoteBoard, ChromeDialogs and
// FramePages (its views through PaneAdapter); tests put their own in through
// FrameParts to feed the subscription sources and record what the frame asks.
// Every implementation answers every call itself, except the few with a
// shared answer here (a view's message sending, the ticker's text measure).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/EArray.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "pages/ViewCalls.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinTypes.h"
#include "trade/TradeLinkRecords.h"

// The view request of the commands (pages/ViewRequest.h).
struct ViewRequest;

namespace app {

class TMFrame;

// The trading side: the loopback trade link, positions, conditional orders,
// the broker library's entries and the trade log.
class TradeSide {
 public:
  virtual ~TradeSide() = default;
  // The main window's form is created: the trading panel is made in it and
  // its login page set up (the trade library bound when it can be).
  virtual void CreatePanel(TMFrame& frame) = 0;
  // The login's round trips are in flight and the GUI thread would wait:
  // what of the panel no login result changes may be made now, ahead of
  // CreatePanel. Nothing to make by default.
  virtual void PrepareWidgets(TMFrame& /*frame*/) {}
  // The docked panel's height at the bottom of the page area (0: hidden or
  // floating), and the page area it docks in or floats over.
  virtual int DockedPanelHeight() = 0;
  // The quick-deal bar's height at the top of the page area (0: not shown).
  virtual int QuickDealHeight() = 0;
  virtual void PlacePanel(int left, int top, int width, int height) = 0;
  // Contract codes the outside trading program asked quotes for (at most 64),
  // copied under the link's lock.
  virtual std::vector<std::string> LinkSubscriptionCodes() = 0;
  // Instruments of the positions (market 255: not mapped) and of the
  // conditional orders.
  virtual std::vector<STKMS> PositionInstruments() = 0;
  virtual std::vector<STKMS> ConditionOrderInstruments() = 0;
  virtual void StartTradeLink() = 0;
  virtual void StopTradeLink() = 0;
  virtual void ClearConditionOrders() = 0;
  // The broker trade library is bound.
  virtual bool LibraryBound() = 0;
  // The logged-in investor id (empty when none), then the logout.
  virtual std::string InvestorId() = 0;
  virtual void Finalize() = 0;
  // The program ends: the shown trading panel's layout is kept in the
  // account's file (investor: the id InvestorId gave before the logout).
  virtual void StoreTradePanelLayout(const std::string& investor) = 0;
  virtual void FreeContractTable() = 0;
  virtual bool TradeLogOpen() = 0;
  virtual void TradeLog(int code, const std::string& text) = 0;

  // The window the trade link tells of its lists (message 2565); set before
  // the link starts.
  virtual void SetTradeLinkWindow(HWND window) = 0;
  // The oldest contract pick of the link not taken yet; false when none waits.
  virtual bool TakeLinkContractPick(LinkContractPick* pick) = 0;
  // Sends a contract's quote to the outside trading program.
  virtual void SendLinkQuote(std::uint32_t instrument, const STKREAL& quote) = 0;
  // A trade library event (message 2566).
  virtual void OnTradeEvent(WPARAM wParam, LPARAM lParam) = 0;
  // Stops and conditional orders of the instrument, on every full quote.
  virtual void CheckStopsOnTick(const STKPTR& instrument, const STKREAL& quote, const STKNAME& name) = 0;
  // The trading panel: its order entry style (0 standard, 1 keyboard, 2 fast,
  // 3 arbitrage), the text of the standard panel's price edit (UTF-8) and the
  // refill of the order price from a quote.
  virtual int OrderEntryStyle() = 0;
  virtual const char* StandardPriceText() = 0;
  virtual void RefreshOrderPrice(const STKPTR& instrument, const STKREAL& quote) = 0;
  // Shows or hides the trading panel (the trade tool button).
  virtual void ToggleTradingPanel() = 0;
  // The panel shows; its order area is expanded (its "<" button); F12 gives
  // the keyboard panel's order buttons the focus (the panel checks that it
  // shows them).
  virtual bool PanelShown() = 0;
  // The panel floats on a page past its login (page number above 10): the
  // close keeps the panel to open at the next start.
  virtual bool FloatsPastLogin() { return false; }
  virtual bool PanelExpanded() = 0;
  // The focus is on one of the panel's or its quick-deal bar's controls.
  virtual bool HoldsFocus() { return false; }
  virtual void FocusKeyboardOrderButtons() = 0;
  // A trading panel control lost the focus to newFocus (message 2567); the
  // program's trading side takes no action on it.
  virtual void FocusLeft(HWND control, HWND newFocus) {}
  // The per-second trade work and the relink after code tables changed.
  virtual void TradePeriodicWork() = 0;
  virtual void RemapTradeContracts() = 0;
  // The views reach the order panel: a picked instrument becomes the order
  // contract (true when it is a trade contract), a price clicked on a chart
  // goes into the panel, a double-click on a chart orders, and the charts
  // fetch the positions and working orders of their contract.
  virtual bool SelectOrderContract(const STKPTR& instrument) = 0;
  virtual bool SetOrderPriceFromView(const STKPTR& instrument, double price) = 0;
  virtual void OrderFromChart() = 0;
  virtual void GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                                  OrderMark* orders, int orderRoom) = 0;
  // Trading is unlocked and its login complete.
  virtual bool TradingOpen() = 0;
  // The idle lock: the account's AutoLockSystem minutes (0 or below never)
  // and the lock itself.
  virtual int AutoLockMinutes() = 0;
  virtual void LockTrading() = 0;
  // The keyboard-order buttons take the focus back after the user was idle
  // for the account's FocusInputOrder seconds (when the panel shows them and
  // the main window is active).
  virtual void FocusKeyboardOrderWhenIdle(DWORD idleMs, bool frameActive) = 0;
};

// The alarm engine: the instruments of the alarms that have not fired yet.
class AlarmSide {
 public:
  virtual ~AlarmSide() = default;
  // frame: the main window, which the engine tells of fired alarms.
  virtual void Create(HWND frame) = 0;
  virtual void Destroy() = 0;
  virtual std::vector<STKMS> UnfiredAlarmInstruments() = 0;
  // The engine exists (it may be absent before start-up and after shutdown).
  virtual bool Exists() = 0;
  virtual void CheckQuote(const STKPTR& instrument, const STKREAL& quote) = 0;
  // Clears the fired bits and the per-day state of every alarm (new day).
  virtual void ClearFiredStates() = 0;
  // Saves and reloads the alarms (the file keeps instruments by code).
  virtual void Save() = 0;
  virtual void Load() = 0;
  virtual void OnTimer() = 0;
  // An alarm fired: the fired-alarm window is refilled or created and shown,
  // an open alarm settings window refills its grid.
  virtual void ShowFired() = 0;
  // The menu items 预警设置(&S) and 预警列表(&L): the settings window, the
  // fired-alarm window (refilled or created, and shown).
  virtual void ShowSettings() = 0;
  virtual void ShowList() = 0;
};

// The data agents of every market and class.
class DataAgentSide {
 public:
  virtual ~DataAgentSide() = default;
  virtual std::vector<STKMS> AgentInstruments() = 0;
  // Every agent reloads its market (after a reconnection).
  virtual void ReloadAll() = 0;
  // A pushed quote and a finished download for the agents of the instrument.
  virtual void DispatchQuote(const STKPTR& instrument, const STKREAL& quote, std::uint32_t flags) = 0;
  virtual void DispatchDownload(const STKPTR& instrument, int kind, int cycle, int percent) = 0;
  // The agents of one market and class reload (new code table, new day).
  virtual void ReloadMarket(int market, int cls) = 0;
};

// The quote board: whether it is visible with a block, and that block's
// first columns x rows members (no more than the block has).
class QuoteBoardSide {
 public:
  virtual ~QuoteBoardSide() = default;
  virtual std::vector<STKMS> VisibleMembers() = 0;
  virtual bool Visible() = 0;
  virtual void RedrawCell(const STKPTR& instrument) = 0;
  // Lays the board out for its block (fixed) and repaints it.
  virtual void Relayout() = 0;
  // Takes the colour scheme's board colour and measures the board again.
  virtual void ApplyScheme() = 0;
  // Takes its strip at the right of the page area (left, top, width,
  // height) and returns the width it took (0 when hidden).
  virtual int TakeRoom(int left, int top, int width, int height) = 0;
};

using ::ViewCall;

// One view of the page.
class PageView {
 public:
  virtual ~PageView() = default;
  // What names the view in the messages its pane sends (the pane's view
  // object for the page's views); the hub finds the sender by it.
  virtual std::uintptr_t Id() const = 0;
  virtual int Kind() const = 0;
  virtual STKPTR Instrument() const = 0;
  // Shown on the page (not on a hidden tab).
  virtual bool Shown() const = 0;
  virtual bool Linked() const = 0;
  virtual std::int32_t CurrentBlock() const = 0;
  virtual void SetCurrentBlock(std::int32_t id) = 0;
  virtual void HandleCommand(int code, const STKPTR& instrument, std::uint32_t arg1, std::uint32_t arg2) = 0;
  virtual void Attach() = 0;
  virtual void ApplyDisplaySettings() = 0;
  virtual void Call(ViewCall call, std::int64_t arg = 0) = 0;
  virtual bool InTickMode() const = 0;
  // News views: the type filter (0 all), the article file shown ("" none)
  // and a line put at the top of the headline list.
  virtual std::uint32_t NewsFilter() const = 0;
  virtual std::string ArticleFile() const = 0;
  virtual void InsertHeadline(const std::string& line, std::uint32_t id) = 0;
  // Notice views: the exchange shown.
  virtual std::uint32_t ExchangeNumber() const = 0;
  virtual HWND Window() const = 0;
  // A message to the view's window, sent (handled at once) or posted.
  virtual void Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Window() != 0) SendMessage(Window(), msg, wParam, lParam);
  }
  virtual void Post(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Window() != 0) PostMessage(Window(), msg, wParam, lParam);
  }
};

// Dialogs and chrome of other parts the frame drives: the status bar
// panels, the colour schemes, the information-mine window, the server
// message dialogs and the instrument chooser.
class FrameDialogs {
 public:
  virtual ~FrameDialogs() = default;
  // A status bar panel repaints (2 index quotes, 3, 5 connection, 6 clock,
  // 7 news ticker).
  virtual void RepaintPanel(int panel) = 0;
  // The index strip's area of index 0, 1 or 2 alone (a pushed quote of it).
  virtual void RepaintIndexCell(int index) { RepaintPanel(2); }
  virtual int NewsPanelWidth() = 0;
  // Reloads the colour and font schemes and the fonts derived from them.
  virtual void ReloadSchemes() = 0;
  // The information-mine window: open and visible, its instrument and item
  // kind, and its refills.
  virtual bool InfoMineVisible() = 0;
  virtual bool InfoMineShows(const STKPTR& instrument, int itemKind) = 0;
  virtual void InfoMineFillList() = 0;
  virtual void InfoMineRefreshOpenItem(const STKPTR& instrument, int itemKind) = 0;
  virtual void InfoMineApplyDisplaySettings() = 0;
  // The system messages dialog (the 系统消息 menu item).
  virtual void ShowSystemMessages() = 0;
  virtual void ShowDisclaimer() = 0;
  // Replaces the server-message dialog by one of kind 'u' with the caption.
  virtual void ShowUpdateNotice(const char* caption) = 0;
  // Replaces the instant message pop-up by one of the kind.
  virtual void ShowInstantMessage(std::uint32_t kind) = 0;
  // The instrument chooser refills its market tree when open.
  virtual void RefillChooser() = 0;
  // The status bar's index strip figures go to 0 (a new trading day).
  virtual void ResetIndexStrip() = 0;
  // Measures a headline in the ticker's 12-pixel font (GBK text); the base
  // counts 6 pixels a byte (12 for a double-byte character).
  virtual int TextWidth(const char* text) { return 6 * static_cast<int>(std::strlen(text)); }
};

// The page container and the views of its page.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  // The current page's path ("" for none).
  virtual std::string PagePath() const = 0;
  // A pane of the page has no view yet.
  virtual bool HasEmptyPane() const = 0;
  // Saves the page asking for a name; false when the user gave none.
  virtual bool SaveAskingName() = 0;
  // Every view adds the instruments it watches, from the last view to the first.
  virtual void AddWatchedStocks(EArray<STKMS>& list) = 0;
  // After a reconnection: quote lists that sort through the server ask again,
  // trend and K-line views rebuild their data. Returns how many quote lists
  // asked the server (their replies subscribe again).
  virtual int RefreshAfterReconnect() = 0;
  // The main window's shutdown: the page is closed (and auto-saved) before
  // the container goes.
  virtual void Close() = 0;

  // The views of the page in page order; the active one.
  virtual int ViewCount() const = 0;
  virtual PageView* ViewAt(int i) const = 0;
  virtual PageView* ActiveView() const = 0;
  // The view a message names (its Id); null when the page has no such view.
  PageView* ViewById(std::uintptr_t id) const {
    for (int i = ViewCount() - 1; i >= 0; --i) {
      PageView* v = ViewAt(i);
      if (v != nullptr && v->Id() == id) return v;
    }
    return nullptr;
  }
  virtual bool HasMaximisedPane() const = 0;
  // Shows the request in the linked views; non-zero when one served it.
  virtual int ShowInLinkedViews(const ViewRequest& request, bool maximise) = 0;
  // Replaces the active pane's view by one built from the request.
  virtual PageView* SwitchPaneView(const ViewRequest& request) = 0;
  virtual void Repaint() = 0;
};

}  // namespace app
