// The orders, trades and positions parts of the trading panel: each an
// owner-drawn report list (rows of OrderListRows.h, with the lists' row
// shades and colour rules) with its choice buttons and its command buttons.
// They show what the session gives them and hand every click to it through
// the callbacks. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "controls/XPPushRadioButton.h"
#include "tradeui/OrderListRows.h"

class QLabel;
class QRadioButton;

namespace tradeui {

class TradeListModel : public QAbstractTableModel {
 public:
  TradeListModel(QObject* parent, ListKind kind);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The rows as a whole (a refill), or one row rewritten in place.
  void SetRows(std::vector<ListRow> rows);
  void SetRow(int row, ListRow r);
  const std::vector<ListRow>& Rows() const { return rows_; }
  ListKind Kind() const { return kind_; }

 private:
  ListKind kind_;
  std::vector<ListRow> rows_;
};

// A report list in the control set's look (its flat header and frame) over
// the lists' own model: several rows selectable with Ctrl, drawn row by row
// by the lists' own rules.
class TradeListView : public QTreeView {
 public:
  TradeListView(QWidget* parent, ListKind kind, const char* name);
  TradeListModel* Model() const { return model_; }
  int RowCount() const { return model_->rowCount(); }
  // Text of column `column` (0: caption) of row `row`; empty past the end.
  std::string CellText(int row, int column) const;
  // Book indexes of the selected rows, in list order.
  std::vector<int> SelectedIndexes() const;
  // The list row under a point of the viewport (-1 none) and its column.
  int RowAt(QPoint viewportPoint, int* column = nullptr) const;
  void SelectRows(const std::vector<int>& rows);
  std::function<void(int row)> onCurrentRow;  // a row became the selected one
  std::function<void(int row, QPoint at)> onDoubleClick;
  std::function<void(int row, int column)> onLeftPress;  // row -1: none
  std::function<void(QPoint global)> onContextMenu;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;

 private:
  TradeListModel* model_;
  // The selection across a refill: the keys of the selected rows and of the
  // current one; while it is put back, the rows tell nobody.
  std::vector<std::string> keptKeys_;
  std::string keptCurrent_;
  bool restoring_ = false;
  void KeepSelection();
  void RestoreSelection();
};

// "可撤"/"全部", "持仓"/"套利": push radio buttons of a side panel, their
// two-character caption written down them, one character a line.
using ChoiceButton = controls::TXPPushRadioButton;
ChoiceButton* NewChoiceButton(QWidget* parent, const char* caption, const char* name);

// The orders part (OwnerDrawPanel2): side panel with 可撤/全部, the list, the command row.
class OrdersPart : public QWidget {
 public:
  explicit OrdersPart(QWidget* parent);
  TradeListView* list;
  QWidget* side;              // the side panel; a click on it checks 全部 (upper half) or 可撤
  ChoiceButton* cancellable;  // XPPushRadioButton3 "可撤"
  ChoiceButton* all;          // "全部"
  // 撤单, 全部撤单, 改单, 快捷平仓, 快捷反手, 快捷锁仓, 刷新.
  std::array<QPushButton*, 7> buttons{};
  std::function<void(bool cancellableOnly)> onFilter;
  std::function<void(int button)> onButton;
  std::function<void(QPoint global)> onSideMenu;
  void SetFilter(bool cancellableOnly);
  // 全部 shown or hidden; 可撤 takes the side panel alone while it is hidden.
  void ShowAll(bool shown);

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The trades part (Panel14): grouping choice, the refresh button, the note line, the list.
class TradesPart : public QWidget {
 public:
  explicit TradesPart(QWidget* parent);
  TradeListView* list;
  std::array<QRadioButton*, 3> grouping{};  // 成交明细, 按委托汇总, 按合约汇总
  QPushButton* refresh;
  QLabel* note;  // Label15
  std::function<void(TradeGrouping)> onGrouping;
  std::function<void()> onRefresh;

 protected:
  void resizeEvent(QResizeEvent*) override;
};

// The positions part (OwnerDrawPanel3): side panel with 持仓/套利, the list, the command row.
class PositionsPart : public QWidget {
 public:
  explicit PositionsPart(QWidget* parent);
  TradeListView* list;
  QWidget* side;
  ChoiceButton* holdings;   // XPPushRadioButton1 "持仓"
  ChoiceButton* arbitrage;  // "套利"
  // 快捷平仓, 快捷反手, 快捷锁仓, 全部平仓, 止损止盈, 刷新.
  std::array<QPushButton*, 6> buttons{};
  std::function<void(bool holdings)> onChoice;
  std::function<void(int button)> onButton;
  bool Holdings() const;
  // 套利 shown or hidden; 持仓 takes the side panel alone while it is hidden.
  void ShowArbitrage(bool shown);

 protected:
  void resizeEvent(QResizeEvent*) override;
};

// The command strip (PanelCmdBtn) that holds the close, float, hide and lock
// buttons: white, with the investor's name written down it, one character a
// line, ending 18 pixels above the bottom (36 with the lists side by side).
class CommandStrip : public QWidget {
 public:
  CommandStrip(QWidget* parent, std::function<std::string()> name, std::function<bool()> leftLayout);
  // The lines written (UTF-8): a two-character name gets an empty middle line.
  static std::vector<std::string> NameLines(const std::string& utf8);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<std::string()> name_;
  std::function<bool()> leftLayout_;
};

}  // namespace tradeui
