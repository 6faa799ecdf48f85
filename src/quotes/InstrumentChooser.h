// TSelStockDlg: the instrument chooser. Layout 0 shows the market tree only
// (markets with their instrument classes), layout 3 the tree and the
// instrument list of the chosen class. After OK the chosen instrument is
// read with Chosen(). While one exists the process's SelStockDlg points to
// it (a code-table rebuild refills its tree). GUI thread only.
#pragma once

#include <QListWidget>
#include <QTreeWidget>

#include "controls/XPButton.h"
#include "market/STKPTR.h"
#include "platform/windows/TForm.h"

namespace quotes {

class TSelStockDlg : public platform::TForm {
 public:
  // market: the market to preselect (-1 none).
  TSelStockDlg(QWidget* owner, int layout, int market);
  ~TSelStockDlg() override;

  // Rebuilds the tree from the market tables; market as in the constructor
  // (-1 keeps the current choice).
  void FillTree(int market);
  // Shows the instruments of a market's class in the list.
  void FillList(int market, int cls);
  // The chosen instrument (none when nothing is chosen).
  STKPTR Chosen() const;
  void OkClick();

  int Layout() const { return layout_; }
  QTreeWidget* MarketTree;
  QListWidget* StockList;
  controls::TXPButton* OkButton;
  controls::TXPButton* CancelButton;

 private:
  int layout_;
  int listMarket_ = -1;
};

extern TSelStockDlg* SelStockDlg;

}  // namespace quotes
