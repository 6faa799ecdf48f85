#pragma once
// The program's main window: it owns the two quote-service clients and the
// market data store, runs the login in the middle of its start-up, keeps the
// connection up (reconnection, the connect menu item), builds the real-time
// subscription and shuts down in order, saving its settings.
//
// It reaches its neighbours (the trading side, the alarm engine, the data
// agents, the quote board, the status bar's dialogs and the page container)
// through the interfaces of FrameNeighbours.h, and makes the program's own
// part for each neighbour a caller leaves out (FrameParts). The message hub
// (TMFrameHub.cpp), the quote and download fan-out (TMFrameFanout.cpp) and
// the two timers (TMFrameTimers.cpp) live in their own units; the commands
// and the key filter reach the frame, its page and the trading panel through
// FrameCommandTarget.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/FrameAgents.h"
#include "app/FrameNeighbours.h"
#include "app/FrameWindowRules.h"
#include "app/InfoSession.h"
#include "app/bars/FrameChrome.h"
#include "app/login/LoginService.h"
#include "app/menus/MainMenu.h"
#include "app/menus/MenuSide.h"
#include "core/EArray.h"
#include "market/PinyinInitials.h"
#include "market/STKPTR.h"
#include "net/TRealDataClnt.h"
#include "pages/PaneMessages.h"
#include "platform/windows/TForm.h"
#include "trade/TradeRecords.h"

class TDataIO;
class ViewFactory;
class TBlockGroup;
class CommandExecutor;
class CommandTarget;
class KeyFilter;
class PageTable;
struct RealEvent;

namespace app {

class FrameCommandTarget;
class PageCommands;
class PageBar;
class Thotkeydlg;
class TSmartKB;
class ProgramInstruments;
class FrameMenus;
class FrameLineTools;
class FrameQuoteHost;
class ReconnectAttempt;
class QuoteBoard;
class SaveFailureNotice;
class QuotePasswordChange;

inline constexpr UINT UM_REQUEST_SYSTEM_MESSAGES = 2526;
inline constexpr UINT UM_OPEN_TRADE_PANEL_AT_START = 2129;
// The connect thread hands the clients it built to the GUI thread (private).
inline constexpr UINT UM_FRAME_HANDOVER = 0x8000 + 0x121;

inline constexpr int kMaxPushEntries = 256;
inline constexpr int kReconnectBudget = 12;
inline constexpr std::uintptr_t kTimer1 = 1;
inline constexpr std::uintptr_t kTimer2 = 2;

// Runs the login dialog: (again, login service) -> 1 online, 2 exit, 3 offline.
using LoginDialogRunner = std::function<int(bool again, LoginService& service)>;
// Creates the page container (mode 0: the start page); by default the page
// window of FramePages.h.
using PageWindowFactory = std::function<std::unique_ptr<PageWindow>()>;

// The frame's neighbours, for a caller (a test, a benchmark) that puts its
// own in place of the program's; every member left empty or null is the
// program's own part.
struct FrameParts {
  // null: the login dialog (TClientRight).
  LoginDialogRunner loginDialog;
  // null: the page window of FramePages.h.
  PageWindowFactory pageWindow;
  // Loads the indicator formula stores (null: the install's and the user's).
  std::function<void()> loadIndexStores;
  TradeSide* trade = nullptr;            // null: the trading panel and its session (ProgramTradeSide)
  AlarmSide* alarms = nullptr;           // null: the alarm engine and its windows (FrameAlarms)
  DataAgentSide* agents = nullptr;       // null: the process's agent array (FrameAgents)
  QuoteBoardSide* quoteBoard = nullptr;  // null: the quote board (QuoteBoard)
  FrameDialogs* dialogs = nullptr;       // null: the status bar and the frame's dialogs (ChromeDialogs)
  // Registers the view classes with the page's view factory before the start
  // page opens; null: the program's table (ProgramViews.h).
  std::function<void(ViewFactory&)> views;
  // The dialogs, alarm windows, formula dialogs and chart operations the
  // menus reach; null: the frame's own (TMFrameBars.cpp).
  MenuSide* menuSide = nullptr;
  // Skin root folder (default ".\skin").
  std::string skinRoot = ".\\skin";
};

// The message numbers the hub handles beyond the connection's.
inline constexpr UINT UM_INDICATOR_CHANGED = 2125;
inline constexpr UINT UM_INDICATOR_PARAMS_CHANGED = 2126;
inline constexpr UINT UM_THEME_CHANGED = 2128;
inline constexpr UINT UM_ALARM_FIRED = 2530;
inline constexpr UINT UM_SERVER_NOTICE = 2533;
inline constexpr UINT UM_LINK_VIEWS = 2551;
inline constexpr UINT UM_TRADE_CONTRACTS = 2565;
inline constexpr UINT UM_TRADE_EVENT = 2566;
inline constexpr UINT UM_TRADE_FOCUS_LEFT = 2567;
inline constexpr UINT UM_BLOCK_DELETED = 2627;
inline constexpr UINT UM_KLINE_SETTINGS_CHANGED = 2628;
inline constexpr UINT UM_CHART_RELAYOUT = 2629;
inline constexpr UINT CM_ACTIVATE = 0xB000;
inline constexpr UINT CM_DEACTIVATE = 0xB001;

// A trade-link contract code in the futures markets: its record in effect at
// the server minute (a five-character code is also tried in its
// six-character form); null when no futures market knows it.
const STKNAME* FindLinkContract(const char* code, int serverMinute);

// The resize area of the frame-less window at a client point (W x H window):
// a corner or border code, or HTNOWHERE for the inherited hit test.
LRESULT FrameBorderHit(int x, int y, int width, int height);
// The window was restored once (the smaller minimum size applies).
bool RestoredOnce();

// One item of the news ticker.
struct TickerItem {
  int width = 0;
  std::string text;  // GBK
};

class TMFrame : public platform::TForm, public LoginService, private IRealDataLinks {
 public:
  explicit TMFrame(FrameParts parts = {});
  ~TMFrame() override;

  // ---- start-up and shutdown
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  // The close request (WM_CLOSE): the question, then the shutdown. True when
  // the window closed.
  bool CloseFrame();
  bool Closed() const { return closed_; }

  // ---- connection control
  bool ShowLoginDialog(bool again);
  int LoginQuoteService(HWND parent, HWND progress, bool skipVersionCheck, bool reserved,
                        std::uint8_t loginMode) override;
  void CreateQuoteClients(HWND dialog, bool offline) override;
  void WhileConnecting() override;
  void ReconnectServers();
  void C1Click();
  void RebuildPushList(bool incremental);
  // Bits: 1 the information client exists, 2 the real-time client exists.
  int GetConnectionState() const;
  // Timer1's connection work for one tick: keep-alives and reconnection.
  void Timer1Connection();

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- message hub, fan-out and timers
  // The hub's handling of one message; false for messages it leaves to the
  // inherited procedure.
  bool HubMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void OnRealtimeEvent(WPARAM wParam, LPARAM lParam);
  void OnServerData(WPARAM wParam, LPARAM lParam);
  // Every attached view of the page gets view command code.
  void NotifyViews(int code, const STKPTR& instrument, std::uint32_t arg1, std::uint32_t arg2);
  void Timer1Timer();
  void Timer2Timer();
  // Arms Timer2 unless it runs already or the window is closing.
  void ArmTimer2();
  // The connection indicator's next phase while both clients are up.
  void AdvanceIndicator(bool blocked);

  // ---- the commands and the key filter
  CommandExecutor& Commands() { return *executor_; }
  KeyFilter* Keys() { return keyFilter_.get(); }
  CommandTarget& CommandSide();
  bool PageCycling() const { return PageCycling_ != 0; }
  void SetPageCycling(bool on) { PageCycling_ = on ? 1 : 0; }
  void SetPageTime(int seconds) { PageTime_ = seconds; }
  void ToggleTradingPanel() { trade_.ToggleTradingPanel(); }
  bool TradeLibraryBound() { return trade_.LibraryBound(); }
  bool TickChartPreferred() const { return tickFirst_; }
  bool TrendChartPreferred() const { return trendFirst_; }
  void SetTickChartPreferred(bool on) { tickFirst_ = on; }
  void SetTrendChartPreferred(bool on) { trendFirst_ = on; }
  AlarmSide& Alarms() { return alarms_; }
  void SetAlarmSwitch(bool on) { alarmSwitch_ = on; }
  // The 报价网格 item changed: every quote list of the page follows it.
  void SetReportGrid(bool on);
  bool ReportGridChecked() const;
  void SetWheelStamp(DWORD tick) {
    wheelStamp_ = tick;
    if (tick != 0) ArmTimer2();
  }
  // The order panels' contract; a change resubscribes the live quotes,
  // which always carry it.
  void SetOrderContract(const STKPTR& instrument);
  TradeSide& Trade() { return trade_; }
  STKPTR OrderContract() const { return OrderContract_; }
  // The page's room: the bars' area less the docked trading panel, which is placed on the way.
  QRect PageAreaBesideTrade();
  const std::vector<TickerItem>& Headlines() const { return Headlines_; }
  int TickerOffset() const { return tickerOffset_; }
  int BoardBlockId() const { return BoardBlockId_; }
  void* BoardBlockRecord() const { return BoardBlock_; }
  // The quote board: shown (报价排 checked), its column count, the board itself
  // (null when a test put its own in its place).
  bool QuoteBoardShown() const { return quoteBoard_; }
  void SetQuoteBoardShown(bool on);
  int QuoteColumns() const { return quoteCols_; }
  void SetQuoteColumns(int columns) { quoteCols_ = columns; }
  QuoteBoard* Board() const { return ownBoard_.get(); }
  // The page and the board take their places again.
  void RefitPage();
  void SetBoardBlock(void* block, int id) {
    BoardBlock_ = block;
    BoardBlockId_ = id;
  }

  // ---- state read by other parts and by tests
  InfoSession* Info() { return info_.get(); }
  PageWindow* Pages() { return PageWindow_.get(); }
  FrameDialogs& Dialogs() { return dialogs_; }
  TBlockGroup* BlockTables() { return Blocks_.get(); }
  int ReconnectLeft() const { return ReconnectLeft_; }
  bool CloseWithoutAsking() const { return CloseWithoutAsking_ != 0; }
  const char* UserName() const { return UserName_; }
  const char* Password() const { return Password_; }
  int ServerMinute() const { return ServerMinute_; }
  std::uint32_t TickCount() const { return ticks_; }
  // True from the start of a login until the connect thread has handed its
  // clients over: nothing on the GUI thread reads them meanwhile.
  bool Connecting() const { return connecting_.load(); }

  struct IndexQuote {
    std::int32_t codeIndex = -1;
    std::uint32_t prevClose = 0;
    std::uint32_t last = 0;
    float amount = 0.0f;
  };
  // The status bar's index quotes: "000001" of market 0, "399001" of market
  // 1, "000300" of market 0 (code index -1 when the market lacks it).
  const IndexQuote& StatusIndex(int i) const { return StatusIndex_[i]; }

  // Takes over clients connected elsewhere (tests hand in clients of their own peers).
  void AdoptClients(std::unique_ptr<InfoSession> info, std::unique_ptr<TRealDataClnt> realData);
  // Looks up the status bar's three index instruments in the market tables.
  void LookUpStatusIndices();

  // ---- skin, bars and menus (TMFrameBars.cpp)
  void LayoutBars();
  void LoadSkin();
  // Builds the menu tree from the settings and hands it to the menu bar.
  void BuildMenus();
  // The block menu follows the user blocks (made, renamed, deleted).
  void RebuildUserBlockMenu();
  // The options dialog reduced to its quote list page, for one quote list
  // (its wheel choice in the view's Property bits).
  void ShowQuoteListOptions(HWND owner, std::uint32_t* property);
  void ShowChartTools(bool on, int which);
  void ToolButtonClick(int button, bool shift);
  // The trade button (F12, the 交易 item, the menu bar's trade link): the
  // item's check, the button and the panel change together; without a trade
  // library the first order program starts. A frame without menus has only
  // the panel to toggle.
  void PressTradeButton();
  // The trading panel was shown or hidden (by the button or by the panel's
  // own close): the 交易 item's check and the button go with it.
  void TradePanelShownChanged(bool shown);
  void RunMenuCommand(MenuCommand command);
  FrameChrome* Chrome() { return chrome_.get(); }
  // The drawing tools' side (palette, chosen tool), made on first use.
  FrameLineTools& LineTools();
  // The 画线工具 command: shows or hides the drawing-tool palette.
  void LineBtnClick();

  // ---- keyboard wizard and the page table
  // Shows the wizard with the typed character and carries out the choice;
  // false when the character is to be left unhandled.
  bool RunKeyboardWizard(unsigned character, POINT topLeft, int activeKind);
  // The wizard, made when first wanted: the start shows nothing of it.
  TSmartKB* Wizard();
  TSmartKB* MadeWizard() const { return wizard_.get(); }  // null until then
  // Opens the page-table entry as its page button would.
  void OpenPageIndex(int index);
  // The next page of the page index after the one shown (back: the one
  // before), wrapping at either end; nothing when the index is empty.
  void StepUserPage(bool back);
  // The page commands (made with the page window).
  PageCommands* PageMenus() { return pageMenus_.get(); }
  // The dialogs the menus open (hot keys, hot-key help, cycle order,
  // options, the indicator manager); others stay with their parts.
  void ShowDialog(MenuCommand command);
  // A double-click on the index strip (panel 2) or the news ticker (panel 1).
  void StatusDoubleClick(int panel, int x);
  MainMenu* Menu() { return menu_.get(); }
  // 全屏显示 is checked: the window fills the screen.
  bool FullScreen() const;
  FrameMenus* Menus() { return menus_.get(); }
  StatusBarState StatusState() const;
  // The strip's figures of index 0, 1 or 2.
  IndexFigures StripFigures(int i) const;

  // Paints the frame (the caption strip and the border) into the form's image.
  void PaintFrame();
  // Asks the window's size limits and applies the drag limit to the window.
  void ApplyWindowLimits();

 protected:
  // The window's close button and Escape ask to close the way WM_CLOSE does.
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void RequestInstantMessages(std::uint32_t value) override;
  void MergeAdvice(TMarketData& market, const char* code, const BYTE* record) override;
  bool ModalOpen() const override;

  // Takes what the reconnection attempt's thread made (UM_RECONNECT_DONE).
  void FinishReconnect();
  // Steps shared by the reconnection and the connect menu item.
  void AfterReconnect();
  void AskNews();
  // The connect thread's hand-over, on the GUI thread.
  void TakeOverClients(bool offline);
  void DeleteInfoClient();
  void DeleteRealDataClient();
  void ReadUserCredentials();
  void QuitFromLogin();
  void SaveSettings();
  void OnServerDisconnected(WPARAM wParam, LPARAM lParam);
  // The command target, the executor and the key filter (in FormCreate).
  void CreateCommandSide();
  void InstallKeyFilter();
  // The connection panel shows "not connected".
  void ShowDisconnected();
  int LoginBox(const char* text, const char* caption, UINT type);
  // Hub handlers and fan-out steps with their own rules.
  void OnThemeChanged(LPARAM kind);
  void OnNewsHeadline(LPARAM record);
  void OnLinkViews(LPARAM sender);
  void OnTradeContracts(WPARAM wParam, LPARAM lParam);
  void OnBlockDeleted(WPARAM wParam);
  void OnQuote(const RealEvent& e, bool full);
  void OnServerClock(std::int32_t minute);
  void OnOpenView(LPARAM request);
  void OnCodeTable(LPARAM market);
  void RefreshMarkets(const int* markets, int count);
  void VersionNotice();
  // Calls f on every view of the kind (0: any), last to first.
  template <typename F>
  void ForViews(int kind, F&& f);
  void TradingDayWork(DWORD now);
  void ReadFramePeriods();
  void CodeTableCountdowns();
  void ViewNotices();

  FrameParts parts_;
  // The program's own parts, made for the members FrameParts leaves null.
  ChromeDialogs chromeDialogs_;
  std::unique_ptr<TradeSide> ownTrade_;
  std::unique_ptr<AlarmSide> ownAlarms_;
  FrameAgents frameAgents_;
  std::unique_ptr<QuoteBoard> ownBoard_;
  TradeSide& trade_;
  AlarmSide& alarms_;
  DataAgentSide& agents_;
  QuoteBoardSide& board_;
  FrameDialogs& dialogs_;
  // The command side lives in its own unit (shared_ptr: complete there only).
  std::shared_ptr<FrameCommandTarget> commandTarget_;
  std::shared_ptr<CommandExecutor> executor_;
  std::shared_ptr<KeyFilter> keyFilter_;

  // Own members, in the order the window keeps them.
  std::uint8_t PageCycling_ = 0;
  std::uint8_t CloseWithoutAsking_ = 0;
  std::int32_t ReconnectLeft_ = -1;
  std::unique_ptr<ReconnectAttempt> reconnect_;  // the attempt whose thread runs
  std::int32_t BoardBlockId_ = -1;
  void* BoardBlock_ = nullptr;
  std::unique_ptr<TDataIO> OfflineData_;  // the market data store, online or offline
  std::uint32_t TradeLogHandle_ = 0;
  STKPTR OrderContract_{};
  std::uint32_t AutoOrdersArmed_ = 0;
  std::unique_ptr<EArray<CKaloOrderField>> OrderRecords_;
  std::unique_ptr<EArray<Trade_Lite>> TradeRecords_;
  std::unique_ptr<EArray<CKaloTransferBankField>> BankRecords_;
  std::unique_ptr<PageWindow> PageWindow_;
  IndexQuote StatusIndex_[3];
  char UserName_[16] = {};
  char Password_[16] = {};
  std::int32_t ServerMinute_ = 0;
  std::unique_ptr<TBlockGroup> Blocks_;

  // The clients: published ones (GUI thread) and the one a login is building.
  // Before the clients: the information client's answers reach views through it.
  std::unique_ptr<FrameQuoteHost> quoteHost_;
  std::unique_ptr<InfoSession> info_;
  std::unique_ptr<TRealDataClnt> realData_;
  std::unique_ptr<InfoSession> pendingInfo_;
  std::atomic<bool> connecting_{false};
  std::atomic<bool> quitting_{false};

  std::uint32_t ticks_ = 0;
  // Hub, fan-out and timer state.
  std::int32_t PreviousServerMinute_ = 0;
  bool alarmSwitch_ = true;  // 预警开关(&O), checked at start
  std::uint32_t lastSort_ = 0, lastPage_ = 0, lastRefresh_ = 0;
  std::int32_t SortTime_ = 30, PageTime_ = 15, RefreshTime_ = 30;
  std::uint32_t market0Countdown_ = 0;
  std::uint32_t codeCountdown_[256] = {};
  std::int32_t IndicatorTag_ = 0;
  std::string IndicatorHint_ = "未联机";
  DWORD wheelStamp_ = 0;
  std::vector<TickerItem> Headlines_;  // the ticker: current item first
  int tickerOffset_ = 0;
  bool timer2On_ = false;
  bool closing_ = false;  // FormClose ran: no timer is armed again
  bool timer1On_ = false;
  bool closed_ = false;
  bool inLogin_ = false;
  bool closePending_ = false;
  bool tickFirst_ = true, trendFirst_ = true, quoteBoard_ = false;
  int quoteCols_ = 2;
  FrameBorderColours borderColours_;
  // Skin, bars and menus.
  int skinLayout_ = 1, skinNumber_ = 1;
  std::unique_ptr<FrameChrome> chrome_;
  std::unique_ptr<MenuSide> ownMenuSide_;
  std::unique_ptr<TSmartKB> wizard_;
  // What the wizard's request starts from, as the start found it.
  std::uint32_t wizardProperty_ = 0;
  std::string wizardWebUrl_;
  std::unique_ptr<ProgramInstruments> wizardInstruments_;
  std::unique_ptr<PageTable> pageTable_;
  std::unique_ptr<PageCommands> pageMenus_;
  PageBar* pageBar_ = nullptr;  // a child of the frame
  std::unique_ptr<Thotkeydlg> hotkeyHelp_;
  std::unique_ptr<QuotePasswordChange> passwordChange_;
  void CreatePageCommands();
  void RefreshPageMenu();
  PinyinExtras pinyinExtras_;
  void CreateWizard();
  std::unique_ptr<MainMenu> menu_;
  std::shared_ptr<FrameMenus> menus_;  // complete in its own unit only
  std::unique_ptr<controls::TMenuItem> barsPopup_;
  std::shared_ptr<FrameLineTools> lineTools_;        // complete in its own unit only
  std::shared_ptr<SaveFailureNotice> saveFailures_;  // tells the user of failed saves; complete in its own unit only
};

}  // namespace app

namespace app {

template <typename F>
void TMFrame::ForViews(int kind, F&& f) {
  if (!PageWindow_) return;
  for (int i = PageWindow_->ViewCount() - 1; i >= 0; --i) {
    PageView* v = PageWindow_->ViewAt(i);
    if (v != nullptr && (kind == 0 || v->Kind() == kind)) f(*v);
  }
}

}  // namespace app
