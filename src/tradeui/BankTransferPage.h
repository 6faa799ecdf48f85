// The bank-futures transfer page of the trading panel: transfers each way,
// the bank balance, the futures funds and the day's transfer history, all
// through the trade library's optional bank calls; the answers come back as
// trade events and reach the page as the view's bank texts. GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPTabControl.h"
#include "trade/TradeRecords.h"
#include "trade/TradeSession.h"

class QLabel;
class QLineEdit;

namespace tradeui {

// The second bank argument of every bank call: the bank account for back-end
// kind 1, else the field after the bank id.
const char* SecondBankArgument(const CKaloTransferBankField& bank, int backendKind);
// Whether a history request now must wait (lastTick 0: none sent yet).
bool BankHistoryThrottled(std::uint32_t lastTick, std::uint32_t now, int intervalMs);
// A transfer amount in yuan: a plain decimal ("1000", "12.50"), blanks only
// around it. Grouping ("1,000", "1 000"), signs, hex and exponents are
// refused, so that no typed text moves a different sum. False when it is not
// such a number above 0.
bool ParseTransferAmount(const std::string& text, double* amount);

class BankTransferPage : public QWidget {
 public:
  BankTransferPage(QWidget* parent, TradeSessionModel& model, int queryIntervalMs);

  // The tab strip's change, also run at login and logout with tab 0.
  void TabChanged();
  void SelectTab(int tab);
  void BanksChanged();
  // A bank text of the trade event handler.
  void SetText(TradeText control, const std::string& utf8, TextColor color);
  // The buttons.
  void BankToFutures();
  void FuturesToBank();
  void QueryBankBalance();
  void QueryFutures();
  void QueryHistory();
  // The trade system's name for the hint shown without bank calls.
  void SetTradeSystemName(const std::string& utf8);

  controls::TXPTabControl* tabs = nullptr;  // XPTabControl3
  controls::TXPComboBox* bank = nullptr;      // XPComboBoxBank
  QLabel* notice = nullptr;                   // LabelBankNotice
  controls::TXPEdit* fundPassword = nullptr;  // XPEditBank1
  controls::TXPEdit* bankPassword = nullptr;  // XPEditBank2
  controls::TXPPriceEdit* amount = nullptr;   // XPPriceEditBank2
  QLabel* futures = nullptr;                  // PanelBank2
  QLabel* balance = nullptr;                  // PanelBank3
  controls::TXPButton* toFutures = nullptr;     // XPButtonBank1
  controls::TXPButton* toBank = nullptr;        // XPButtonBank2
  controls::TXPButton* balanceQuery = nullptr;  // XPButtonBank3
  controls::TXPButton* futuresQuery = nullptr;  // XPButtonBank4
  controls::TXPButton* historyQuery = nullptr;  // XPButtonBankQuery
  controls::TXPMemo* memo = nullptr;    // XPMemoBank
  QLabel* hint = nullptr;               // Label18 on PanelBank1

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void transfer(bool toFuturesSide);
  void setNotice(const std::string& utf8, TextColor color);
  // A request's result: its failure with the code in red, else its running text in blue.
  void noteRequest(int rc, const char* failed, const char* running);
  const CKaloTransferBankField* chosenBank() const;

  TradeSessionModel& model_;
  int queryIntervalMs_;
  std::uint32_t lastHistoryTick_ = 0;
  QWidget* panel_ = nullptr;    // PanelBank
  QWidget* noCalls_ = nullptr;  // PanelBank1
};

}  // namespace tradeui
