// The condition-order dialog "条件单设置": a new order prefilled from the
// order panel or an existing one to change; the entries are checked and
// turned into one condition-order record. The record building, the checks
// and the price steps are plain functions (tested as tables); the dialog is
// their form. GUI thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPRadioButton.h"
#include "controls/XPUpDown.h"
#include "trade/ConditionOrderFile.h"
#include "trade/TradeLog.h"
#include "trade/TradeRecords.h"
#include "trade/TradeSession.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QWheelEvent;
class QWidget;

namespace tradeui {

// What the form holds (texts as typed, UTF-8).
struct ConditionForm {
  bool buy = true;
  int offset = 0;   // 0 开仓, 1 平今, 2 平仓
  int trigger = 0;  // 0 price condition, 1 at the opening, 2 time of day, 3 parked
  int source = 0;   // 最新价, 买一价, 卖一价
  std::string ticks = "2";
  int compare = 0;  // 0 ">=", 1 "<="
  std::string conditionPrice;
  int hour = 0, minute = 0, second = 0;
  std::string price;
  std::string volume = "1";
  int validity = 1;  // 0 永久, 1 当日
  bool cancelAfter = false;
  bool reOrder = true;
  std::string seconds = "5";
  std::string stopLoss, trailStep, takeProfit;
};

// Fields a refusal moves the focus to.
enum class ConditionField {
  kNone,
  kContract,
  kConditionPrice,
  kStopLoss,
  kTrailStep,
  kTakeProfit,
  kPrice,
  kVolume,
  kTicks,
  kSeconds
};

struct ConditionRefusal {
  std::string message;  // empty: passed
  ConditionField focus = ConditionField::kNone;
};

// Reads a number field: text that is not a plain number reads as 0.
double FieldNumber(const std::string& text);
// The number fields the record takes, each refused with its message when its
// text is not empty and not a plain number (never read as a part of itself).
ConditionRefusal CheckConditionTexts(const ConditionForm& form);
// The record of the form for a contract (every field zeroed first); hedge is
// the panel's current hedge flag, tradeDate the library's trading day.
ConditionOrder BuildConditionRecord(const ConditionForm& form, const CContractInfo& contract, char hedge,
                                    int tradeDate);
// The entry checks 1 to 7 of a built record.
ConditionRefusal CheckConditionRecord(const ConditionOrder& record, int trigger);
// The box text when a price is not a multiple of the tick (0 passes); empty when it is.
// which: 0 stop-loss, 1 trailing step, 2 take-profit.
std::string TickWarning(double value, double tick, int decimals, int which);
// One step (+1 or -1) of a price field; a field without a price starts from
// the quote (not the trailing field). bid/ask 0: none.
double StepConditionPrice(double value, int step, double tick, double bid, double ask, bool trailing);
// The form of a stored record (the opposite of BuildConditionRecord, for "修改").
ConditionForm FormOfRecord(const ConditionOrder_Save_14& o, int decimals);
// Whether a record opens in the advanced view.
bool AdvancedViewFor(const ConditionOrder_Save_14& o);

// What the dialog needs of the trading side.
struct ConditionDialogContext {
  TradeSessionModel& model;
  const TradeEventLog& log;
  std::vector<ConditionOrder>& orders;
  std::string accountIni;  // the account's Consign.ini
  std::string installIni;  // ../cfg/Consign.ini
  char hedge = '1';
  int defaultPrice = 0;  // [Script] DefaultPrice
  std::function<int(std::uint32_t item)> decimals;
  // Best bid and ask of an instrument as prices (0 when none).
  std::function<void(std::uint32_t item, double* bid, double* ask)> quote;
  std::string helpAddress;  // the help page; none: the help link is hidden
};

class ConditionOrderDialog : public QDialog {
 public:
  ConditionOrderDialog(QWidget* parent, ConditionDialogContext context);

  // A new order: direction > 0 sell; offset <= 0 open, 2 close, else close today.
  void SetNewOrder(const CContractInfo* contract, int direction, int offset, const std::string& price, int volume);
  // Changing the record at `index` of the list.
  void SetOrder(const CContractInfo* contract, int index);
  void SetAdvanced(bool on);
  // The OK button: checks, stores, closes with Accepted; false when it stays open.
  bool Confirm();
  ConditionForm Form() const;
  void SetForm(const ConditionForm& f);
  void SetContractText(const std::string& utf8);
  const CContractInfo* Contract() const { return contract_; }

  QComboBox* contractBox = nullptr;                  // XPComboBox4
  QLabel* summary = nullptr;                         // Label2
  controls::TXPPriceEdit* conditionPrice = nullptr;  // XPPriceEdit2
  controls::TXPEdit* ticks = nullptr;                // XPEdit2
  controls::TXPComboBox* priceBox = nullptr;         // XPPriceEdit1 with its word list
  controls::TXPComboBox* volumeBox = nullptr;        // XPEdit3 with its volume list
  controls::TXPPriceEdit* stopLoss = nullptr;        // XPPriceEdit3
  controls::TXPPriceEdit* trailStep = nullptr;       // XPPriceEdit4
  controls::TXPPriceEdit* takeProfit = nullptr;      // XPPriceEdit5
  controls::TXPCheckBox* cancelAfter = nullptr;      // XPCheckBox8
  controls::TXPButton* viewSwitch = nullptr;         // XPButton3
  QLabel* helpLink = nullptr;                        // Label46
  // One step (+1, -1) of a price field, as its spin and the wheel give it.
  void StepPriceField(QLineEdit* field, int step);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void build();
  void contractChanged();
  void triggerChanged();
  void offsetChanged();
  void priceChanged();
  void priceLeft();
  void refreshSummary();
  void focusField(ConditionField f);
  QLineEdit* priceField(QObject* o) const;
  void addSpin(QWidget* parent, const char* name, QLineEdit* field, int x, int y);
  void addCountSpin(QWidget* parent, const char* name, QLineEdit* field, int x, int y, int lowest, int highest);

  ConditionDialogContext ctx_;
  const CContractInfo* contract_ = nullptr;  // null or &heldContract_
  CContractInfo heldContract_{};
  bool changing_ = false;          // a record is being changed
  std::uint64_t changingKey_ = 0;  // and this is its key
  bool advanced_ = false;
  std::vector<controls::TXPRadioButton*> triggers_, sides_, offsets_;
  controls::TXPComboBox* source_ = nullptr;   // XPComboBox1
  controls::TXPComboBox* compare_ = nullptr;  // XPComboBox2
  QTimeEdit* time_ = nullptr;
  controls::TXPComboBox* validity_ = nullptr;  // XPComboBox3
  controls::TXPEdit* seconds_ = nullptr;       // XPEdit14
  controls::TXPCheckBox* reOrder_ = nullptr;   // XPCheckBox3
  QWidget* advancedPanel_ = nullptr;           // Panel3
  QWidget* stopRow_ = nullptr;
  QWidget* cancelRow_ = nullptr;
  QLabel* contractLabel_ = nullptr;
  QWidget* buttons_ = nullptr;
};

}  // namespace tradeui
