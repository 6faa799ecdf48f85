// The main window's neighbours holding nothing and doing nothing, for the
// frames of tests about other things and as the bases of the tests' own
// recording and listing neighbours: every call answers empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FrameNeighbours.h"
#include "app/TMFrame.h"
#include "app/menus/MenuSide.h"

namespace apptest {

// Implements the trading side without keeping state: commands do nothing and queries answer false,
// zero or empty, whatever was called before. A test derives from it and overrides just the calls
// it looks at. IdleParts holds one by value, so the class must stay concrete: a new pure virtual
// in TradeSide needs an answer here before the tests build.
class IdleTrade : public app::TradeSide {
 public:
  void CreatePanel(app::TMFrame& frame) override {}
  // Zero heights mean that no room is reported for a docked panel or for quick dealing.
  int DockedPanelHeight() override { return 0; }
  int QuickDealHeight() override { return 0; }
  void PlacePanel(int left, int top, int width, int height) override {}
  std::vector<std::string> LinkSubscriptionCodes() override { return {}; }
  std::vector<STKMS> PositionInstruments() override { return {}; }
  std::vector<STKMS> ConditionOrderInstruments() override { return {}; }
  void StartTradeLink() override {}
  void StopTradeLink() override {}
  void ClearConditionOrders() override {}
  bool LibraryBound() override { return false; }
  std::string InvestorId() override { return {}; }
  void Finalize() override {}
  void StoreTradePanelLayout(const std::string& investor) override {}
  void FreeContractTable() override {}
  bool TradeLogOpen() override { return false; }
  void TradeLog(int code, const std::string& text) override {}
  void SetTradeLinkWindow(HWND window) override {}
  // Returns false and leaves *pick as the caller had it, so the caller must not read it after this
  // answer.
  bool TakeLinkContractPick(LinkContractPick* pick) override { return false; }
  void SendLinkQuote(std::uint32_t instrument, const STKREAL& quote) override {}
  void OnTradeEvent(WPARAM wParam, LPARAM lParam) override {}
  void CheckStopsOnTick(const STKPTR& instrument, const STKREAL& quote, const STKNAME& name) override {}
  int OrderEntryStyle() override { return 0; }
  // An empty literal, not null, so the result can be read as a C string and stays valid after the
  // double is gone.
  const char* StandardPriceText() override { return ""; }
  void RefreshOrderPrice(const STKPTR& instrument, const STKREAL& quote) override {}
  void ToggleTradingPanel() override {}
  bool PanelShown() override { return false; }
  bool PanelExpanded() override { return false; }
  void FocusKeyboardOrderButtons() override {}
  void TradePeriodicWork() override {}
  void RemapTradeContracts() override {}
  bool SelectOrderContract(const STKPTR& instrument) override { return false; }
  bool SetOrderPriceFromView(const STKPTR& instrument, double price) override { return false; }
  void OrderFromChart() override {}
  // Writes to neither array and has no result to say so. The caller sees whatever it put there
  // beforehand, so it must clear the arrays itself if it wants to read them as holding no marks.
  void GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                          OrderMark* orders, int orderRoom) override {}
  bool TradingOpen() override { return false; }
  int AutoLockMinutes() override { return 0; }
  void LockTrading() override {}
  void FocusKeyboardOrderWhenIdle(DWORD idleMs, bool frameActive) override {}
};

// Like the trading side, this has to stay concrete because IdleParts holds one by value.
class IdleAlarms : public app::AlarmSide {
 public:
  void Create(HWND frame) override {}
  void Destroy() override {}
  std::vector<STKMS> UnfiredAlarmInstruments() override { return {}; }
  // Stays false even after Create, since no call changes the double. A test that needs a live
  // alarm engine has to override this.
  bool Exists() override { return false; }
  void CheckQuote(const STKPTR& instrument, const STKREAL& quote) override {}
  void ClearFiredStates() override {}
  void Save() override {}
  void Load() override {}
  void OnTimer() override {}
  void ShowFired() override {}
  void ShowSettings() override {}
  void ShowList() override {}
};

// Quotes and download progress are dropped here, so a test that wants to see them dispatched
// overrides the two Dispatch calls. IdleParts does not supply this one; a test puts it in place
// itself.
class IdleAgents : public app::DataAgentSide {
 public:
  std::vector<STKMS> AgentInstruments() override { return {}; }
  void ReloadAll() override {}
  void DispatchQuote(const STKPTR& instrument, const STKREAL& quote, std::uint32_t flags) override {}
  void DispatchDownload(const STKPTR& instrument, int kind, int cycle, int percent) override {}
  void ReloadMarket(int market, int cls) override {}
};

class IdleBoard : public app::QuoteBoardSide {
 public:
  std::vector<STKMS> VisibleMembers() override { return {}; }
  bool Visible() override { return false; }
  void RedrawCell(const STKPTR& instrument) override {}
  void Relayout() override {}
  void ApplyScheme() override {}
  // Zero claims none of the offered area, in keeping with Visible answering false.
  int TakeRoom(int left, int top, int width, int height) override { return 0; }
};

// A view of no kind on no instrument.
class IdleView : public app::PageView {
 public:
  // The object's own address serves as the id. It differs between views alive at the same time and
  // stays fixed for a view's lifetime, but a later view may get the address of a destroyed one.
  std::uintptr_t Id() const override { return reinterpret_cast<std::uintptr_t>(this); }
  int Kind() const override { return 0; }
  STKPTR Instrument() const override { return STKPTR{}; }
  // The one yes among this view's answers: it counts as shown although it has no window and no
  // instrument.
  bool Shown() const override { return true; }
  bool Linked() const override { return false; }
  std::int32_t CurrentBlock() const override { return -1; }
  // The id is not stored, so CurrentBlock goes on answering -1 after this call.
  void SetCurrentBlock(std::int32_t id) override {}
  void HandleCommand(int code, const STKPTR& instrument, std::uint32_t arg1, std::uint32_t arg2) override {}
  void Attach() override {}
  void ApplyDisplaySettings() override {}
  // C++ takes a default argument from the static type of the caller's expression. A call through a
  // PageView pointer therefore uses the default declared there, and this one applies just to calls
  // made on an IdleView.
  void Call(app::ViewCall call, std::int64_t arg = 0) override {}
  bool InTickMode() const override { return false; }
  std::uint32_t NewsFilter() const override { return 0; }
  std::string ArticleFile() const override { return {}; }
  void InsertHeadline(const std::string& line, std::uint32_t id) override {}
  std::uint32_t ExchangeNumber() const override { return 0; }
  HWND Window() const override { return 0; }
};

// A page without views; its path is the double's own.
class IdlePage : public app::PageWindow {
 public:
  bool HasEmptyPane() const override { return false; }
  // False reports that nothing was saved, and no name is asked for.
  bool SaveAskingName() override { return false; }
  void AddWatchedStocks(EArray<STKMS>& list) override {}
  int RefreshAfterReconnect() override { return 0; }
  void Close() override {}
  // Zero views agrees with the null results of ViewAt and ActiveView. A loop bounded by this count
  // never asks for a view; a derived page that raises the count must override ViewAt as well.
  int ViewCount() const override { return 0; }
  app::PageView* ViewAt(int i) const override { return nullptr; }
  app::PageView* ActiveView() const override { return nullptr; }
  bool HasMaximisedPane() const override { return false; }
  // Zero linked views took the request. SwitchPaneView likewise returns null, so callers must cope
  // with getting no view back.
  int ShowInLinkedViews(const ViewRequest& request, bool maximise) override { return 0; }
  app::PageView* SwitchPaneView(const ViewRequest& request) override { return nullptr; }
  void Repaint() override {}
};

class IdleDialogs : public app::FrameDialogs {
 public:
  void RepaintPanel(int panel) override {}
  // The single answer in this class that is not false or a no-op: the news panel has a width of
  // 200, so layout code gets a usable number.
  int NewsPanelWidth() override { return 200; }
  void ReloadSchemes() override {}
  bool InfoMineVisible() override { return false; }
  bool InfoMineShows(const STKPTR& instrument, int itemKind) override { return false; }
  void InfoMineFillList() override {}
  void InfoMineRefreshOpenItem(const STKPTR& instrument, int itemKind) override {}
  void InfoMineApplyDisplaySettings() override {}
  void ShowSystemMessages() override {}
  void ShowDisclaimer() override {}
  void ShowUpdateNotice(const char* caption) override {}
  void ShowInstantMessage(std::uint32_t kind) override {}
  void RefillChooser() override {}
  void ResetIndexStrip() override {}
};

// The menus' side answering nothing, for the menu tests' recording sides.
class IdleMenuSide : public app::MenuSide {
 public:
  // Connecting leaves no trace: Connected stays false afterwards, and the switches further down
  // are not remembered either.
  void Connect() override {}
  void SetToolBarVisible(bool) override {}
  void SetStatusBarVisible(bool) override {}
  void SetFullScreen(bool) override {}
  void SetQuoteBoard(bool) override {}
  void SetLinkage(bool) override {}
  void SetReportGrid(bool) override {}
  void SetTrendFirst(bool) override {}
  void SetTickFirst(bool) override {}
  void CloseMainWindow() override {}
  void SetPageCycling(bool, int) override {}
  void ToggleTradingPanel() override {}
  void RefreshActiveChart() override {}
  void SetAlarmSwitch(bool on) override {}
  void StartPage() override {}
  HWND Owner() const override { return 0; }
  bool Connected() const override { return false; }
  // The empty text stands for every command, so no key text is available whatever command is asked
  // for.
  std::string KeyText(int command) const override { return {}; }
  void Dialog(app::MenuCommand) override {}
  void ChartOperation(app::ViewId, app::MenuCommand, int tag) override {}
  void PageMenu(app::MenuCommand) override {}
  std::vector<app::IndicatorGroup> IndicatorGroups() override { return {}; }
  bool AxisReversed(app::ViewId) const override { return false; }
  bool SubChartsReversed() const override { return false; }
  // A value-initialised ChartOverlays, the same for every view id.
  app::ChartOverlays Overlays(app::ViewId) const override { return {}; }
  void SelectIndicator(app::ViewId, const std::string& name) override {}
  void Settle(int ms) override {}
  void ApplyScheme(int scheme) override {}
  void SelectReferZone(int zone) override {}
  void ToggleLinePalette() override {}
  bool LinePaletteExists() const override { return false; }
  bool LinePaletteButtonDown(int tag) const override { return false; }
  void SetLinePaletteButton(int tag, bool down) override {}
  // Answers at once without showing a box, and false is the same as a No. Code behind a
  // confirmation is therefore not reached unless a test overrides this.
  bool AskYesNo(const char* text, const char* caption) override { return false; }
  void ShowMessage(const char* text, const char* caption) override {}
  // False with *text left untouched, as if the prompt had been given up.
  bool AskPageTime(int current, std::string* text) override { return false; }
};

// The frame's trading side and alarm engine left idle where the parts name
// none (the frame would make the program's own: the trading panel with its
// session, the alarm engine with its windows).
struct IdleParts {
  // The frame parts receive plain pointers to these two members. The IdleParts object must outlive
  // every frame built from them and must stay where it is after Fill.
  IdleTrade trade;
  IdleAlarms alarms;
  // Replaces null pointers alone, so a test sets its own doubles first and calls this last. With a
  // recording trade side already set, for example, just the alarms pointer is filled in. It must
  // run before the frame is made from the parts.
  void Fill(app::FrameParts& parts) {
    if (parts.trade == nullptr) parts.trade = &trade;
    if (parts.alarms == nullptr) parts.alarms = &alarms;
  }
};

}  // namespace apptest
