// The condition-order page of the trading panel (page 22): the live
// condition orders and the history of fired ones in one list under two tabs,
// with modify, delete, fire now and pause/enable. GUI thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPListView.h"
#include "controls/XPTabControl.h"
#include "trade/ConditionOrderFile.h"
#include "trade/TradeDesk.h"

namespace tradeui {

// The eight cells of a row: caption (状态 or 触发时间), condition, price,
// order, stops, cancel-after, re-order, validity or how it fired (UTF-8).
std::vector<std::string> ConditionRowCells(const ConditionOrder_Save_14& o, int decimals, bool history);

// The newest 100 history records of Dealed.dat, newest first. A file of more
// than 150 records is cut to those 100.
std::vector<ConditionOrder_Save_14> ReadConditionHistoryPage(const std::string& path);

struct ConditionPageContext {
  TradeSessionModel& model;
  const TradeEventLog& log;
  TradeDesk& desk;
  std::function<int(std::uint32_t item)> decimals;
  std::function<bool()> conditionRight;
  // Opens the dialog on order `index` for its contract; true on OK.
  std::function<bool(const CContractInfo& contract, int index)> modify;
  // A row became selected: its contract for the order panel (UTF-8).
  std::function<void(const std::string& contract)> selectContract;
};

class ConditionOrderPage : public QWidget {
 public:
  ConditionOrderPage(QWidget* parent, ConditionPageContext context);
  // Fills the list for the selected tab.
  void Refill();
  void SelectTab(int tab);
  int Tab() const;
  controls::TXPListView* List() const { return list_; }
  // The buttons' handlers.
  void Modify();
  void Delete();
  void FireNow();
  void PauseOrEnable();
  // Array indexes of the selected rows, top row first (highest index first).
  std::vector<int> SelectedOrders() const;
  // The keys of the selected orders, which still name them after the array moved.
  std::vector<std::uint64_t> SelectedKeys() const;

  controls::TXPTabControl* tabs = nullptr;  // XPTabControl4
  controls::TXPButton* modify = nullptr;  // Button6
  controls::TXPButton* remove = nullptr;  // Button5
  controls::TXPButton* fire = nullptr;    // XPButton29
  controls::TXPButton* pause = nullptr;   // XPButtonCOPause

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void selectionChanged();
  // 暂停 or 启用, as the selected orders are.
  void showPauseCaption();
  ConditionPageContext ctx_;
  controls::TXPListView* list_ = nullptr;
};

}  // namespace tradeui
