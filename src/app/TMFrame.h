#pragma once
// The program's main window: it owns the two quote-service clients and the
// market data store, runs the login in the middle of its start-up, keeps the
// connection up (reconnection, the connect menu item), builds the real-time
// subscription and shuts down in order, saving its settings.
//
// The menus, tool and status bars, the quote board, the trading panel and the
// alarm windows belong to later parts; the frame reaches them through the
// small interfaces of FrameNeighbours.h, whose stand-ins do nothing until
// then. The page container (FramePages) and the data agents' side
// (FrameAgents) are the same interfaces' real implementations. The message
// hub and the timers are here only as far as the connection needs them
// (UM_SERVER_DISCONNECTED, UM_RESUBSCRIBE, the reconnection and keep-alives
// of Timer1).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/FrameAgents.h"
#include "app/FrameNeighbours.h"
#include "app/InfoSession.h"
#include "app/login/LoginService.h"
#include "core/EArray.h"
#include "market/STKPTR.h"
#include "net/TRealDataClnt.h"
#include "pages/PaneMessages.h"
#include "platform/windows/TForm.h"
#include "trade/TradeRecords.h"

class TDataIO;
class TBlockGroup;

namespace app {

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

// The later parts the frame talks to; null members take the stand-ins.
struct FrameParts {
  LoginDialogRunner loginDialog;
  PageWindowFactory pageWindow;
  // Loads the indicator formula stores (default: the install's and the user's).
  std::function<void()> loadIndexStores;
  TradeSide* trade = nullptr;
  AlarmSide* alarms = nullptr;
  DataAgentSide* agents = nullptr;  // null: the process's agent array
  QuoteBoardSide* quoteBoard = nullptr;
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
  void ReconnectServers();
  void C1Click();
  void RebuildPushList(bool incremental);
  // Bits: 1 the information client exists, 2 the real-time client exists.
  int GetConnectionState() const;
  // Timer1's connection work for one tick: keep-alives and reconnection.
  void Timer1Connection();

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- state read by other parts and by tests
  InfoSession* Info() { return info_.get(); }
  TRealDataClnt* RealData() { return realData_.get(); }
  PageWindow* Pages() { return PageWindow_.get(); }
  TBlockGroup* BlockTables() { return Blocks_.get(); }
  int ReconnectLeft() const { return ReconnectLeft_; }
  void SetReconnectLeft(int n) { ReconnectLeft_ = n; }
  bool CloseWithoutAsking() const { return CloseWithoutAsking_ != 0; }
  const char* UserName() const { return UserName_; }
  const char* Password() const { return Password_; }
  int ServerMinute() const { return ServerMinute_; }
  void SetServerMinute(int minute) { ServerMinute_ = minute; }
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
  const IndexQuote& StatusIndex(int i) const { return StatusIndex_[i]; }

  // Takes over clients made elsewhere (the connect thread's hand-over; tests).
  void AdoptClients(std::unique_ptr<InfoSession> info, std::unique_ptr<TRealDataClnt> realData);
  // Looks up the status bar's three index instruments in the market tables.
  void LookUpStatusIndices();

  // Paints the frame (the caption strip) into the form's image.
  void PaintFrame();

 protected:
  // The window's close button and Escape ask to close the way WM_CLOSE does.
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void RequestInstantMessages(std::uint32_t value) override;
  void MergeAdvice(TMarketData& market, const char* code, const BYTE* record) override;
  bool ModalOpen() const override;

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
  int LoginBox(const char* text, const char* caption, UINT type);

  FrameParts parts_;
  TradeSide standInTrade_;
  AlarmSide standInAlarms_;
  FrameAgents frameAgents_;
  QuoteBoardSide standInBoard_;
  TradeSide& trade_;
  AlarmSide& alarms_;
  DataAgentSide& agents_;
  QuoteBoardSide& board_;

  // Own members, in the order the window keeps them.
  std::uint8_t PageCycling_ = 0;
  std::uint8_t CloseWithoutAsking_ = 0;
  std::int32_t ReconnectLeft_ = -1;
  std::int32_t BoardBlockId_ = -1;
  void* BoardBlock_ = nullptr;
  std::unique_ptr<TDataIO> OfflineData_;  // the market data store, online or offline
  std::uint32_t TradeLogHandle_ = 0;
  STKPTR OrderContract_{};
  std::int32_t PanelPercent_ = 0, PanelPercentWidth_ = 0;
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
  std::unique_ptr<InfoSession> info_;
  std::unique_ptr<TRealDataClnt> realData_;
  std::unique_ptr<InfoSession> pendingInfo_;
  bool pendingRealData_ = false;
  std::atomic<bool> connecting_{false};
  std::atomic<bool> quitting_{false};

  std::uint32_t ticks_ = 0;
  bool timer1On_ = false;
  bool closed_ = false;
  bool inLogin_ = false;
  bool closePending_ = false;
  bool tickFirst_ = true, trendFirst_ = true, quoteBoard_ = false;
  int quoteCols_ = 2;
};

// The process-wide main window (null before it is created and after it is gone).
TMFrame* MainFrame();

}  // namespace app
