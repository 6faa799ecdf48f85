// The stop-loss and take-profit dialog "止损止盈设置" of one position: the
// stops are edited on a private copy of the position's list (rows for the
// uncovered volume added by unit), checked against the last price, and
// written back only on "保存". Fills while it is open trim the copy.
// StopOrderEditor holds the rules; the dialog is their form. GUI thread only.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListView.h"
#include "controls/XPRadioButton.h"
#include "trade/PositionBook.h"
#include "trade/StopOrder.h"

class QLabel;
class QLineEdit;

namespace tradeui {

// Warning numbers of the dialog (0: none).
const char* StopWarningText(int number);
// The volume a typed number gives a row: within 0 and the row's maximum (at
// most the up-down's 32767), whatever was typed.
std::int32_t StopVolumeOfText(double typed, std::int32_t maximum);
// One step (+1 or -1) of a price cell's spin by the contract's tick. A stop or
// take-profit below 0.01 starts next to the last price (0 without one); the
// trailing step has no start. Never below 0.
double StepStopPrice(double value, int step, double tick, double last, bool trailing);

struct StopEditorServices {
  PositionBook& book;
  const TradeEventLog& log;
  // The instrument's last price (0 when none), now, the trade date.
  std::function<double()> lastPrice;
  std::function<StopStamp()> stamp;
  int stopExpiredDefault = 1;
};

class StopOrderEditor {
 public:
  enum Unit { kAuto, kOne, kDefault };
  enum class Fill { kNotMine, kTrimmed, kClose, kRebuilt, kAdded, kKept };

  StopOrderEditor(StopEditorServices services, int index, int defaultUnit);

  // Copies the position's list and rebuilds with pruning ("自动").
  void Start();
  void SetUnit(Unit u) { unit_ = u; }
  // The rows: the copy's nodes for the uncovered volume by unit.
  void Rebuild(bool prune);
  StopOrderPointer& Copy() { return copy_; }
  // The position (contract, direction, hedge, item as at the start).
  const InvestorPosition_Lite& Position() const { return key_; }
  // The first book entry of the position now; -1 when it closed.
  int EntryIndex() const;
  std::int32_t MatchingVolume() const;
  // The instrument's last price now (0 when none).
  double LastPrice() const { return services_.lastPrice ? services_.lastPrice() : 0; }
  // The volume editor's maximum for row `row`.
  std::int32_t VolumeMaximum(int row) const;

  // Commits of a cell; the warning number (0 none).
  void CommitVolume(int row, std::int32_t volume);
  int CommitStop(int row, double v);
  int CommitTrail(int row, double v);
  int CommitTakeProfit(int row, double v);
  void CommitValidity(int row, bool day, std::int32_t tradeDate);
  void DeleteAll();
  // "保存": an empty text when stored (log 3009, sort, trim, save), else the warning box text.
  std::string Save();
  // A fill changed position entry `entry`; `added` the stop an opening fill added (volume 0: none).
  Fill OnPositionChanged(const InvestorPosition_Lite& entry, const StopOrder& added);
  bool Long() const { return Position().direction == '2'; }

 private:
  StopEditorServices services_;
  int defaultUnit_;
  Unit unit_ = kAuto;
  StopOrderPointer copy_;
  InvestorPosition_Lite key_;  // contract, direction, hedge, item of the position
};

class StopOrderDialog : public QDialog {
 public:
  StopOrderDialog(QWidget* parent, StopOrderEditor& editor, int decimals, std::int32_t tradeDate);
  ~StopOrderDialog() override;
  // Refills the list from the copy.
  void Refill();
  // A click on a cell: the editor for that column (1-5) of row `row`.
  void EditCell(int row, int column);
  // Ends the open editor, committing its text; false when the cell refused
  // it (its warning is posted).
  bool CommitEditor();
  // The radio buttons: 0 自动, 1 1 手, 2 默认手数.
  void SetUnit(int unit);
  void DeleteAll();
  // "保存": false, the dialog staying open, when the open cell or one left
  // just before refused its value or the stops are on the wrong side.
  bool SaveClicked();
  // A fill reached the position.
  void PositionChanged(const InvestorPosition_Lite& entry, const StopOrder& added);
  // The contract's price tick, for the price spins.
  void SetPriceTick(double tick) { tick_ = tick; }
  // The help page's address; without one the help link is hidden.
  void SetHelpAddress(const std::string& address);
  // One step of the open editor's spin (+1 up, -1 down).
  void StepEditor(int step);
  controls::TXPListView* List() const { return list_; }
  QLineEdit* Editor() const { return edit_; }
  QWidget* Spin() const { return spin_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Posts warning `number` (0 none); `refusal` when a cell refused its value.
  void warn(int number, bool refusal = false);
  void postWarning(const char* text, bool refusal = false);
  void hideEditors();

  StopOrderEditor& editor_;
  int decimals_;
  std::int32_t tradeDate_;
  controls::TXPListView* list_ = nullptr;    // XPListView1
  QLineEdit* edit_ = nullptr;                // the open editor: one of the four below
  controls::TXPEdit* volumeEdit_ = nullptr;  // XPEdit1
  // XPPriceEdit1-3: the stop price, the trailing step, the take-profit.
  std::array<controls::TXPPriceEdit*, 3> priceEdits_{};
  QWidget* spin_ = nullptr;                    // the editor's up-down
  controls::TXPComboBox* validity_ = nullptr;  // XPComboBox1
  QLabel* help_ = nullptr;                     // Label9
  QLabel* helpLead_ = nullptr;                 // Label10
  double tick_ = 0;
  std::vector<controls::TXPRadioButton*> units_;  // XPRadioButton1-3
  int editRow_ = -1, editColumn_ = -1;
  int refusalsPending_ = 0;  // refusals posted whose box has not been shown yet
};

}  // namespace tradeui
