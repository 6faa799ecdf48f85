// The trading panel's queries page: funds, settlement statements, position
// detail, history trades, trade statistics, deposits and withdrawals through
// the trade library (the answers reach the memo as the trade event handler's
// query texts), the margin-centre statement, printing the memo, and the trade
// or fund password change. It also holds the manual refresh of the orders,
// trades and positions lists, which shares the queries' minimum interval.
// GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPRadioButton.h"
#include "controls/XPTabControl.h"
#include "trade/TradeSession.h"

class QLabel;
class QLineEdit;
class TradeEventHandler;

namespace tradeui {

struct QueryPageContext {
  TradeSessionModel& model;
  TradeEventHandler& handler;
  std::uint32_t intervalMs = 10000;   // [UI] QueryInterval x 1000
  bool passwordChangeAllowed = true;  // [UI] ChangeP
  // The trading-time clock (the market table's entry 3) is missing or its market trades now.
  std::function<bool()> tradingNow;
  // The three lists show the emptied books.
  std::function<void()> refreshLists;
  std::function<void()> closeStopDialog;
  std::function<void()> refocusOrderPanel;
  std::function<void()> refocusTradePanel;
};

class QueryPage : public QWidget {
 public:
  QueryPage(QWidget* parent, QueryPageContext context);
  ~QueryPage() override;

  // The tab strip's change (tabs 0 to 6).
  void TabChanged();
  void SelectTab(int tab);
  // The day / month statement radio buttons.
  void StatementKindClick();
  // The buttons: 查询, 监控中心结算单, 打印, 修改.
  void QueryClick();
  void CfmmcClick();
  void PrintClick();
  void ChangePasswordClick();
  // The refresh buttons of the three lists (manual) and the program's own
  // first query of the login (not manual): orders, then trades, then positions.
  void RefreshLists(bool manual);
  // The handler's query texts (note line and memo).
  void SetText(TradeText control, const std::string& utf8, TextColor color);
  // Logged out or in again: tab 0, the password fields emptied.
  void Reset();

  controls::TXPTabControl* tabs = nullptr;  // XPTabControl2
  QWidget* queryPanel = nullptr;         // Panel17
  QWidget* passwordPanel = nullptr;      // Panel15
  QLabel* firstLabel = nullptr;          // Label6
  QLabel* secondLabel = nullptr;         // Label16
  controls::TXPEdit* firstDate = nullptr;         // XPEdit3
  controls::TXPEdit* secondDate = nullptr;        // XPEdit11
  controls::TXPRadioButton* daily = nullptr;      // XPRadioButton6
  controls::TXPRadioButton* monthly = nullptr;    // XPRadioButton7
  QLabel* status = nullptr;                       // Label22
  controls::TXPButton* query = nullptr;           // XPButton27
  controls::TXPButton* print = nullptr;           // XPButton36
  controls::TXPButton* cfmmc = nullptr;           // XPButtonCFMMC
  controls::TXPMemo* memo = nullptr;              // XPMemo3
  controls::TXPComboBox* passwordKind = nullptr;  // XPComboBox2
  controls::TXPEdit* currentPassword = nullptr;   // XPEdit8
  controls::TXPEdit* newPassword = nullptr;       // XPEdit9
  controls::TXPEdit* repeatPassword = nullptr;    // XPEdit10
  controls::TXPButton* change = nullptr;          // XPButton25

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  // The shared minimum interval: true (and the tick stored) when a manual query may go.
  bool takeQueryTurn();
  void setStatus(const std::string& utf8, TextColor color);
  std::string tradingDay() const;
  std::string dateText(const QLineEdit* edit) const;
  void passwordRefused(const char* text);

  QueryPageContext c_;
};

}  // namespace tradeui
