// TSelStockDlg: the instrument chooser. Layout 0 shows the market tree only
// (markets with their instrument classes, then the system and user blocks);
// layouts 1, 2 and 3 the tree and
// the instrument list of the chosen class, layout 1 (overlay) with the
// coordinate choice below them and layout 2 (arbitrage) with the data item
// and the spread type. After OK the chosen instrument is read with Chosen()
// and the options from the radio buttons. While one exists the process's
// SelStockDlg points to it (a code-table rebuild refills its tree). GUI
// thread only.
#pragma once

#include <QLabel>

#include "controls/XPButton.h"
#include "controls/XPListBox.h"
#include "controls/XPRadioButton.h"
#include "controls/XPTreeView.h"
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
  // Shows the members of a system or user block in the list.
  void FillBlock(int blockId);
  // The chosen instrument: the list's current row, or what the keyboard
  // wizard gave (none when nothing is chosen).
  STKPTR Chosen() const { return chosen_; }
  void OkClick();
  // The keyboard wizard's instrument: chosen, and the dialog closes with OK.
  void TakeInstrument(const STKPTR& instrument);

  int Layout() const { return layout_; }
  controls::TXPTreeView* MarketTree;
  controls::TXPListBox* StockList;
  // Overlay coordinates (layout 1).
  QWidget* Panel3;
  controls::TXPRadioButton* RadioButton1;  // 绝对坐标
  controls::TXPRadioButton* RadioButton2;  // 相对坐标 (default)
  // Data item of a spread (layout 2).
  QWidget* Panel2;
  controls::TXPRadioButton* RadioButton8;   // 开盘价
  controls::TXPRadioButton* RadioButton9;   // 最高价
  controls::TXPRadioButton* RadioButton10;  // 最低价
  controls::TXPRadioButton* RadioButton7;   // 收盘价 (default)
  // Spread type (layout 2).
  QWidget* Panel1;
  controls::TXPRadioButton* RadioButton3;                // 差价（D1 - D2）(default)
  controls::TXPRadioButton* RadioButton4;                // 比价（D1 / D2）
  controls::TXPRadioButton* XPRadioButton1;  // 差价及比价
  QLabel* Label1;
  controls::TXPButton* OkButton;
  controls::TXPButton* CancelButton;

 private:
  void LayOut();

  int layout_;
  int listMarket_ = -1;
  STKPTR chosen_;
};

extern TSelStockDlg* SelStockDlg;

}  // namespace quotes
