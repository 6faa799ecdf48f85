// The one place where answers of the broker trade library enter the system:
// message 2566 carries a trade event (code in the low word of wParam, error
// flag in the high word, payload in lParam). The handler walks the login
// sequence, keeps the contract table, the order, trade and bank books in the
// session model, and gives every buffer back to the library exactly once.
// GUI thread only.
//
// The definitions are spread by event family: TradeEventHandler.cpp (the
// dispatch of message 2566 and the shared steps), TradeEventsSession.cpp
// (login, the confirm and exit buttons, connection, statement, contracts),
// TradeEventsBooks.cpp (order, trade and position lists and pushes, refused
// orders and cancels), TradeEventsLists.cpp (refreshes and refills of the
// lists, their cell texts), TradeEventsBank.cpp (bank-futures transfers) and
// TradeEventsNotices.cpp (notices, exchange status, account answers).
#pragma once

#include <string>

#include "platform/windows/WinTypes.h"
#include "trade/OrderRecordText.h"
#include "trade/TradeLog.h"
#include "trade/TradeSession.h"

class TradeEventHandler {
 public:
  TradeEventHandler(TradeFrame& frame, TradeView& view, TradeSessionPaths paths);

  // The main window calls this for every message 2566; returns 0.
  LRESULT OnTradeEvent(WPARAM wParam, LPARAM lParam);

  // The login button: TradeInitialize with the main window and 2566. The
  // password is passed on and kept nowhere (the frame is given it once to
  // keep its unlock secret when the library takes the login). Returns TradeInitialize's result
  // (0 accepted; -1 when the library is not bound).
  int Login(int server, const std::string& account, const std::string& password, const std::string& code);
  // The confirm button of pages 1, 2, 7 and 8, the exit button ("不认可" on page 7).
  void ConfirmPressed();
  void ExitPressed();
  // The check page's confirm button: the end of the login sequence.
  void CheckListConfirmed();
  // Logs out: the library is finalised and the panel returns to the login state.
  void LogOut();

  // Refreshes of the lists; `manual` is a sender (the trader pressed a button).
  void RefreshOrders(bool manual);
  void RefreshTrades(bool manual);
  void RefreshPositions(bool manual);
  // The main timer: a refresh whose answer never came (lost with a dropped
  // connection) starts again rather than holding every later one back.
  void CheckRefresh();

  // Rebuilds the orders list from the book (after the automatic orders changed it).
  void RefillOrderList() { refillOrderList(); }

  // The trades list's grouping and the orders list's filter; both refill.
  void SetTradeGrouping(TradeGrouping grouping);
  void SetCancellableFilter(bool on);

  TradeSessionModel& Model() { return model_; }
  const TradeSessionModel& Model() const { return model_; }
  TradeEventLog& Log() { return log_; }
  std::string AccountFile(const char* name) const;

 private:
  void freeBuffer(LPARAM lParam);
  void status(const std::string& utf8);
  void setPage(int page);
  void failLogin(const std::string& utf8);
  std::string eventText(LPARAM lParam, const char* fixedUtf8) const;
  void postSelf(int event, bool error);
  void postContracts();

  std::string readFileText(const std::string& path, bool remove) const;

  // Session and login.
  void onConnectState(int state);
  void onSettlementInfo(bool error, LPARAM lParam);
  void onSettlementConfirm(bool error, LPARAM lParam);
  void onContract(bool error, LPARAM lParam);
  void onContractListEnd();
  void onLoginInfo(bool error, LPARAM lParam);
  void startSupportClient(const std::string& investorId);
  // Books and their pushes.
  void onOrderInsertError(bool error, LPARAM lParam);
  void onOrderActionError(bool error, LPARAM lParam);
  void onOrder(bool error, LPARAM lParam);
  void onTrade(bool error, LPARAM lParam);
  void onPosition(bool error, LPARAM lParam);
  // A position query was accepted; the positions are owed and asked for again quietly.
  void positionsAsked();
  void askPositionsAgain();
  // The library's trade date moved on while logged in: the new day is taken
  // (moveToTradingDay) and true returned; the day's books are then to be
  // asked for anew.
  bool tradingDayMoved();
  // What the login sets up for one trading day, for the day now in the model:
  // the trade log's purge and file, the day's files, the day's automatic orders.
  void moveToTradingDay();
  // The insert times and task notes live for one trading day: files of
  // another day start afresh.
  void resetDayFiles(const char* day);
  void onOrderReturn(LPARAM lParam);
  void onTradeReturn(bool error, LPARAM lParam);
  void normaliseOffset(Trade_Lite& trade) const;
  int findOrder(const char* ref) const;
  bool bookTrade(const Trade_Lite& trade);
  // List refills.
  void refillOrderList();
  void refillTradeList();
  void addTradeRow(int index, bool top);
  // Bank events.
  void onBank(bool error, LPARAM lParam);
  void onBankBalance(bool error, LPARAM lParam);
  void onBankTransferDetail(bool error, LPARAM lParam);
  void onTransfer(int event, bool error, LPARAM lParam);
  void onWithdrawalFloor(bool error, LPARAM lParam);
  void onBankAccount(bool error, LPARAM lParam);
  void onBankAccountUpdate(LPARAM lParam);
  void askBankAccounts(bool showText, bool* pending);
  void askWithdrawalFloor();
  std::string bankItem(const CKaloTransferBankField& bank, bool withAccount) const;
  void bankChooserSelectFirst();
  // Notices, exchange status and account answers.
  void onTradingAccount(bool error, LPARAM lParam);
  void onChangePassword(bool error, LPARAM lParam);
  void onMaxOrderVolume(bool error, LPARAM lParam);
  void onBrokerNotice(bool error, LPARAM lParam);
  void onExchangeStatus(LPARAM lParam);
  void onCfmmc(bool error, LPARAM lParam);

  TradeFrame& frame_;
  TradeView& view_;
  TradeSessionPaths paths_;
  TradeSessionModel model_;
  TradeEventLog log_;
};

// Orders-list and trades-list texts (UTF-8).
std::string DirectionText(char direction);
std::string OffsetText(char offset);
std::string HedgeShortName(char hedge);
std::string PriceText(double price);
// Trade times "hh:mm:ss" in trading-day order: with the night re-sort on,
// times at or after the night start (minutes after midnight) come before the
// day's other times, as the night session opens the trading day; equal times
// by the trade id's value.
struct NightTradeOrder {
  bool resort = true;
  int beginMinute = 1200;
};
// The installation's choice ("..\cfg\NightTrade.ini", loaded with the user settings).
NightTradeOrder CurrentNightTradeOrder();
bool CompareTradeTimes(const Trade_Lite& a, const Trade_Lite& b, const NightTradeOrder& night);
// Compares order references by their decimal value.
bool OrderRefLess(const CKaloOrderField& a, const CKaloOrderField& b);
