// The trading panel's own pages and dialogs beyond the login and order
// entry: the after-login check page, the condition-order page and dialog,
// the bank-futures transfer page, the stop dialog of a position, the trading
// options dialog and the margin-centre form. The session holds one and
// forwards the trade engine's hooks to it. The four pages are built when
// first needed (shown, filled or asked for): a trader who never logs in to
// trading never pays for them. GUI thread only.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "trade/PositionBook.h"
#include "trade/TradeRecords.h"
#include "trade/TradeSession.h"
#include "tradeui/MarginCentreForm.h"
#include "tradeui/TradeOptions.h"

namespace tradeui {

class TradingSession;
class TradeMarket;
class TradePanelView;
class AutoOrderCheck;
class AutoOrderCheckPage;
class ConditionOrderPage;
class BankTransferPage;
class QueryPage;
class StopOrderDialog;
struct ConditionDialogContext;

class TradePanelPages {
 public:
  // options and uiMode: the session's, which the options dialog changes.
  TradePanelPages(TradingSession& session, TradeMarket& market, TradeOptions& options, int& uiMode);
  ~TradePanelPages();

  // The login sequence ended with automatic orders kept: the check list.
  void FillCheckList();
  // Condition orders fired, were added or removed.
  void ConditionOrdersChanged();
  // The "条件单" command of the order panel: a new order from the panel's entries.
  void NewConditionOrder(bool buy, char offset);
  // The stop dialog of position-book entry `index`.
  void ShowStopOrderDialog(int index);
  // The trading options dialog; true on OK.
  bool ShowOptionsDialog();
  // A fill changed a position: the open stop dialog follows it.
  void PositionFilled(const InvestorPosition_Lite& entry, const StopOrder& added);
  // The margin-monitoring centre's login form, open beside the panel until the trader closes it.
  void ShowMarginForm(const CfmmcLoginInfo& info);

  // Each page, built now when it was not yet.
  AutoOrderCheckPage* CheckPage();
  ConditionOrderPage* ConditionPage();
  BankTransferPage* BankPage();
  QueryPage* Queries();
  // The refresh buttons of the orders, trades and positions lists: the three
  // are queried again, in this order, within the queries' minimum interval.
  void RefreshListsClick() { refreshLists(true); }

 private:
  void laidOut();
  ConditionDialogContext conditionContext();
  bool modifyConditionOrder(const CContractInfo& contract, int index);
  int decimals(std::uint32_t item) const;
  void refreshLists(bool manual);

  TradingSession& session_;
  TradeMarket& market_;
  TradeOptions& options_;
  int& uiMode_;
  StopOrderDialog* stopDialog_ = nullptr;
  QMetaObject::Connection positionsClick_;
  QPointer<TradePanelView> view_;
  std::unique_ptr<AutoOrderCheck> check_;
  AutoOrderCheckPage* checkPage_ = nullptr;
  ConditionOrderPage* conditionPage_ = nullptr;
  BankTransferPage* bankPage_ = nullptr;
  QueryPage* queryPage_ = nullptr;
  bool queriesFresh_ = false;  // the queries page was set up since the login
  int queryIntervalMs_ = 0;
  bool passwordChangeAllowed_ = true;
  // What the session told the bank and queries pages before they were
  // built: the last text of each control, given to the page when it is.
  using PendingTexts = std::map<TradeText, std::pair<std::string, TextColor>>;
  PendingTexts bankTexts_, queryTexts_;
  bool banksPending_ = false;
};

}  // namespace tradeui
