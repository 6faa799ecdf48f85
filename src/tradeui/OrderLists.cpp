/*
 * Shows the order, trade and position lists with their buttons and passes the user's clicks on
 * through callbacks. Finished rows enter a list through its model, either all at once with SetRows
 * or one at a time with SetRow, and RowPainter draws them cell by cell from the text shown.
 * SetRows resets the model, so the view notes the keys of the selected rows before the reset and
 * selects the matching rows after it, with the current-row callback silenced meanwhile. The parts
 * place their children by hand on each resize. Callbacks are tested before they are called, so one
 * left unset does nothing.
 */
#include "tradeui/OrderLists.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <algorithm>

#include "controls/QtMessages.h"
#include "controls/XPButton.h"
#include "controls/XPListView.h"
#include "controls/XPRadioButton.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"

namespace tradeui {

namespace {

// Takes apart the 0xRRGGBB value that Rgb() packs: 0xF5F5F5 gives back 245, 245, 245.
QColor ColourOf(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Draws each cell by the lists' rules: the row shade or the selection,
// the column's colour rule, the text inset 6 pixels and cut with an ellipsis.
class RowPainter : public QStyledItemDelegate {
 public:
  // The view is both the delegate's Qt parent, which deletes it, and the source of the focus,
  // palette and current row that paint() reads.
  RowPainter(TradeListView* view, ListKind kind) : QStyledItemDelegate(view), view_(view), kind_(kind) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = view_->hasFocus();
    const QPalette& pal = view_->palette();
    // A selected row keeps a visible but paler background, the button colour, when the list loses
    // the focus; the odd and even shades apply only to unselected rows.
    QColor back = selected ? (focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button))
                           : ColourOf(RowShade(index.row()));
    p->fillRect(option.rect, back);
    const QString text = index.data(Qt::DisplayRole).toString();
    QColor pen = selected ? (focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText))
                          : pal.color(QPalette::Text);
    // The colour rule gives way only to the highlight of a focused list. A selected row in an
    // unfocused list still shows its rule colours, on the button background.
    if (!(selected && focused)) {
      // The rule sees the same UTF-8 text that is drawn, so a change to a cell's wording in the
      // row builders can change its colour too.
      if (const auto rule = CellColour(kind_, index.column(), text.toStdString())) pen = ColourOf(*rule);
    }
    const QRect r = option.rect.adjusted(6, 0, -6, 0);
    const int align =
        ListColumns(kind_)[static_cast<std::size_t>(index.column())].right ? Qt::AlignRight : Qt::AlignLeft;
    p->setPen(pen);
    p->setFont(option.font);
    p->drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine,
                option.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
    if (view_->currentIndex().row() == index.row() && focused && index.column() == 0) {
      QStyleOptionFocusRect f;
      f.rect = QRect(0, option.rect.top(), view_->viewport()->width(), option.rect.height());
      f.state = QStyle::State_None;
      p->setPen(QPen(pen, 1, Qt::DotLine));
      p->drawRect(f.rect.adjusted(0, 0, -1, -1));
    }
  }

 private:
  TradeListView* view_;
  ListKind kind_;
};

// The button belongs to its parent. It takes no keyboard focus, so a click on it leaves the focus
// in the list and the selected rows keep their highlight.
QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
  auto* b = new controls::TXPButton(parent);
  b->setText(QString::fromUtf8(caption));
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

constexpr int kSideWidth = 20;
// Height of the command row, which is also the top row of the trades part. Buttons are 2 pixels
// lower than the row, leaving one pixel free above and below.
constexpr int kButtonRow = 22;

// Places a row of buttons at the bottom of a part, and the list above it.
void LayOutPart(QWidget* part, QWidget* side, QWidget* list, QPushButton* const* buttons, std::size_t count) {
  const int w = part->width(), h = part->height();
  const int listLeft = side != nullptr ? kSideWidth : 0;
  if (side != nullptr) side->setGeometry(0, 0, kSideWidth, std::max(0, h - kButtonRow));
  // In a part of 600 by 200 with a side panel, the list gets x 20, width 580 and height 178. The
  // max() calls keep sizes from going negative when the part is smaller than the row or the panel.
  list->setGeometry(listLeft, 0, std::max(0, w - listLeft), std::max(0, h - kButtonRow));
  int x = 2;
  for (std::size_t i = 0; i < count; ++i) {
    QPushButton* b = buttons[i];
    // Width follows the caption in the button's own font: a 48-pixel caption makes a 62-pixel
    // button at x 2, and the next one starts at 66. Buttons past the right edge are neither
    // wrapped nor shrunk.
    const int bw = b->fontMetrics().horizontalAdvance(b->text()) + 14;
    b->setGeometry(x, h - kButtonRow + 1, bw, kButtonRow - 2);
    x += bw + 2;
  }
}

// A white side panel that holds two vertical choice buttons.
QWidget* SidePanel(QWidget* parent, const char* name) {
  auto* side = new QWidget(parent);
  side->setObjectName(name);
  // A plain child widget does not paint a background by itself; with this set, Qt fills it with
  // the palette's Window colour, made white below.
  side->setAutoFillBackground(true);
  QPalette pal = side->palette();
  pal.setColor(QPalette::Window, Qt::white);
  side->setPalette(pal);
  return side;
}

// A hidden choice leaves the side panel to the other, at the top and the
// panel's full height, so no bare panel is left to click.
void PlaceChoices(QWidget* side, ChoiceButton* upper, ChoiceButton* lower) {
  // isHidden() is true only for a widget hidden explicitly. isVisible() would not do here, as it
  // is also false for both buttons while the window is not yet shown.
  if (upper->isHidden() || lower->isHidden()) {
    (upper->isHidden() ? lower : upper)->setGeometry(0, 0, side->width(), side->height());
    return;
  }
  // A panel 178 high gives halves of 89: the buttons are 44 high at 0 and at 89. The lower one
  // starts at the middle, where the orders part's click test also divides the panel.
  const int h = side->height() / 2;
  upper->setGeometry(0, 0, side->width(), std::min(h, 44));
  lower->setGeometry(0, h, side->width(), std::min(side->height() - h, 44));
}

}  // namespace

// ---- Model.

TradeListModel::TradeListModel(QObject* parent, ListKind kind) : QAbstractTableModel(parent), kind_(kind) {}

// A valid parent has no children, which keeps the table flat inside the tree view.
int TradeListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TradeListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ListColumns(kind_).size());
}

// Only the display text is served; colours, alignment and the font are left to RowPainter. A row
// with fewer texts than the list has columns shows empty cells. The row number itself is not
// checked, so an index must come from the present rows.
QVariant TradeListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const ListRow& r = rows_[static_cast<std::size_t>(index.row())];
  const auto c = static_cast<std::size_t>(index.column());
  return c < r.texts.size() ? QString::fromStdString(r.texts[c]) : QString();
}

QVariant TradeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return QString::fromUtf8(ListColumns(kind_)[static_cast<std::size_t>(section)].caption);
}

// The order matters: beginResetModel() lets the view read the keys of the old rows, and
// endResetModel() makes it look for them in the new ones. Replacing rows_ outside this pair would
// leave the view with stale rows and no kept selection.
void TradeListModel::SetRows(std::vector<ListRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Rewrites without a reset, so the selection and scroll position stay as they are. A row out of
// range is ignored, and the number of rows cannot change this way.
void TradeListModel::SetRow(int row, ListRow r) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)] = std::move(r);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ---- View.

TradeListView::TradeListView(QWidget* parent, ListKind kind, const char* name)
    : QTreeView(parent), model_(new TradeListModel(this, kind)) {
  setObjectName(name);
  // The control set's list look: its flat header, and its flat frame (event()).
  setHeader(new controls::TXPFlatHeader(this));
  // Must come before the column widths and the connections below: it gives the header its sections
  // and creates the selection model they use.
  setModel(model_);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new RowPainter(this, kind));
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  const auto& columns = ListColumns(kind);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int c = static_cast<int>(i);
    // A hidden column keeps its number, so model columns, ListColumns() and the texts of a row go
    // on matching one to one.
    if (columns[i].width == 0) {
      setColumnHidden(c, true);
    } else {
      header()->resizeSection(c, columns[i].width);
    }
  }
  // Reports the list row, not the book index. Moves by keyboard are reported as well as clicks; a
  // current index that became invalid is not, nor are the moves made by RestoreSelection().
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (current.isValid() && onCurrentRow && !restoring_) onCurrentRow(current.row());
  });
  // A refill keeps the columns' widths and hidden columns, and the rows the
  // trader selected wherever they moved: a query answered or an order pushed
  // between his click and his command must not leave it without its rows.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { KeepSelection(); });
  // Connected after setModel(), so it runs after Qt's own handling of the reset, which clears the
  // selection. Restored any earlier, the selection would be lost again.
  connect(model_, &QAbstractItemModel::modelReset, this, [this, kind] {
    const auto& cols = ListColumns(kind);
    for (std::size_t i = 0; i < cols.size(); ++i) setColumnHidden(static_cast<int>(i), cols[i].width == 0);
    RestoreSelection();
  });
}

// Runs while the model still holds the old rows. Keys are kept rather than row numbers because a
// new order at the top would shift every number.
void TradeListView::KeepSelection() {
  keptKeys_.clear();
  keptCurrent_.clear();
  const auto& rows = model_->Rows();
  // Rows sharing one key put it in the list once each, so as many of them can be selected again
  // afterwards.
  for (const QModelIndex& i : selectionModel()->selectedRows())
    if (i.row() < static_cast<int>(rows.size())) keptKeys_.push_back(rows[static_cast<std::size_t>(i.row())].key);
  const QModelIndex current = selectionModel()->currentIndex();
  if (current.isValid() && current.row() < static_cast<int>(rows.size()))
    keptCurrent_ = rows[static_cast<std::size_t>(current.row())].key;
}

void TradeListView::RestoreSelection() {
  if (keptKeys_.empty() && keptCurrent_.empty()) return;
  const auto& rows = model_->Rows();
  // Each kept key takes the first row of that key not taken yet.
  std::vector<bool> taken(rows.size(), false);
  // Finds the first free row with the key, or -1. With A kept twice and new rows A, B, A, the
  // first call takes row 0 and the second row 2; a third would find none. An empty key matches
  // nothing, so rows without a key lose their selection on a refill.
  const auto rowOf = [&](const std::string& key, bool take) {
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (!key.empty() && !taken[r] && rows[r].key == key) {
        if (take) taken[r] = true;
        return static_cast<int>(r);
      }
    return -1;
  };
  // Setting the current index below emits currentRowChanged; the flag keeps a refill from looking
  // like a choice made by the user.
  restoring_ = true;
  // Looked up without taking the row, since the current row is usually among the selected ones and
  // the loop below must still find it.
  const int current = rowOf(keptCurrent_, false);
  // NoUpdate moves the current row alone; with a selecting flag, a row the user had deselected
  // could come back selected.
  if (current >= 0) selectionModel()->setCurrentIndex(model_->index(current, 0), QItemSelectionModel::NoUpdate);
  for (const std::string& key : keptKeys_) {
    const int r = rowOf(key, true);
    // A key that is gone from the new rows, such as that of an order filtered out, is dropped
    // quietly.
    if (r >= 0) selectionModel()->select(model_->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  restoring_ = false;
  keptKeys_.clear();
  keptCurrent_.clear();
}

// Reads the model, not the screen, so hidden columns and text cut by an ellipsis are returned in
// full.
std::string TradeListView::CellText(int row, int column) const {
  const auto& rows = model_->Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return {};
  const auto& texts = rows[static_cast<std::size_t>(row)].texts;
  return column >= 0 && column < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(column)]
                                                                : std::string();
}

// selectedRows() promises no order, so the row numbers are sorted before they are translated. If
// row 4 was picked before row 1, the result is the book index of row 1, then that of row 4; the
// indexes themselves need not be ascending.
std::vector<int> TradeListView::SelectedIndexes() const {
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  std::vector<int> out;
  for (int r : rows) out.push_back(model_->Rows()[static_cast<std::size_t>(r)].index);
  return out;
}

int TradeListView::RowAt(QPoint viewportPoint, int* column) const {
  const QModelIndex i = indexAt(viewportPoint);
  if (column != nullptr) *column = i.isValid() ? i.column() : -1;
  return i.isValid() ? i.row() : -1;
}

// Takes list rows, not book indexes, and replaces the selection; rows out of range are skipped. An
// empty list clears the selection but leaves the current row.
void TradeListView::SelectRows(const std::vector<int>& rows) {
  selectionModel()->clearSelection();
  for (int r : rows) {
    if (r < 0 || r >= RowCount()) continue;
    selectionModel()->select(model_->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The first row given becomes the current one. Unlike a refill, this does reach onCurrentRow if
  // the current row changes.
  if (!rows.empty() && rows.front() >= 0 && rows.front() < RowCount())
    selectionModel()->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

bool TradeListView::event(QEvent* e) {
  // The base class paints first, so that the flat frame drawn afterwards ends up on top of its
  // frame.
  const bool result = QTreeView::event(e);
  // The scroll area's own paint event draws the frame (the viewport's go to paintEvent).
  if (e->type() == QEvent::Paint) {
    QPainter painter(this);
    controls::DrawFlatFrame(painter, width(), height(), false, palette().color(QPalette::Base));
  }
  return result;
}

// With a callback set, a left double click skips Qt's own handling. The callback also hears of
// clicks on empty space, as row -1, and gets the point in viewport coordinates.
void TradeListView::mouseDoubleClickEvent(QMouseEvent* e) {
  const int row = RowAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton && onDoubleClick) {
    onDoubleClick(row, e->position().toPoint());
    return;
  }
  QTreeView::mouseDoubleClickEvent(e);
}

void TradeListView::mousePressEvent(QMouseEvent* e) {
  // Qt handles the press first, so the selection and current row are already up to date when
  // onLeftPress runs. An empty list reports no press at all, while a press below the last row
  // reports row -1.
  QTreeView::mousePressEvent(e);
  if (e->button() != Qt::LeftButton || !onLeftPress || RowCount() == 0) return;
  int column = -1;
  const int row = RowAt(e->position().toPoint(), &column);
  onLeftPress(row, column);
}

void TradeListView::contextMenuEvent(QContextMenuEvent* e) {
  if (onContextMenu) onContextMenu(e->globalPos());
}

// ---- Choice buttons.

namespace {

// Bold 12-pixel 宋体, dark when chosen and grey when not, one character a
// line, centred across the button and around its middle.
void DrawChoiceCaption(const QAbstractButton* button, HDC dc, const RECT& r) {
  // The A functions of GDI take bytes, so the face name here and each character below are passed
  // in GBK. The negative height asks for 12-pixel characters rather than a 12-pixel line.
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, platform::GBK("宋体").c_str());
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, button->isChecked() ? RGB(64, 64, 64) : RGB(160, 160, 160));
  // Two 12-pixel characters 14 pixels apart make a block 26 high. In a button of 20 by 44 this
  // gives x 4 and y 14, so the characters start at 14 and 28; the 5 moves the block a little below
  // the middle.
  const int x = r.left + (r.right - r.left - 12) / 2;
  const int y = r.top + (r.bottom - r.top - 26) / 2 + 5;
  const QString text = button->text();
  // Captions longer than two characters lose the rest, as the block above has room for two.
  for (int i = 0; i < text.size() && i < 2; ++i) {
    const std::string one = platform::GbkFromQString(text.mid(i, 1));
    TextOutA(dc, x, y + 14 * i, one.data(), static_cast<int>(one.size()));
  }
  // The old font goes back first, because GDI must not delete an object still selected into a
  // device context. The font is created anew on each draw, so skipping the deletion would leak one
  // each time.
  SelectObject(dc, old);
  DeleteObject(font);
}

}  // namespace

ChoiceButton* NewChoiceButton(QWidget* parent, const char* caption, const char* name) {
  auto* button = new ChoiceButton(parent);
  button->setText(QString::fromUtf8(caption));
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  // The handler lives in the button it captures, so the pointer stays valid as long as the handler
  // does. The checked state is read at each draw and the colour follows it.
  button->OnDrawCaption = [button](QObject*, HDC dc, RECT* rect) { DrawChoiceCaption(button, dc, *rect); };
  return button;
}

// ---- Orders part.

OrdersPart::OrdersPart(QWidget* parent) : QWidget(parent) {
  setObjectName("OwnerDrawPanel2");
  side = SidePanel(this, "OwnerDrawPanel4");
  cancellable = NewChoiceButton(side, "可撤", "XPPushRadioButton3");
  all = NewChoiceButton(side, "全部", "XPPushRadioButton4");
  all->setChecked(true);
  // Lets eventFilter() take presses on the bare white panel around the two buttons.
  side->installEventFilter(this);
  list = new TradeListView(this, ListKind::kOrders, "XPListView1");
  static const char* captions[7] = {"撤单", "全部撤单", "改单", "快捷平仓", "快捷反手", "快捷锁仓", "刷新"};
  static const char* names[7] = {"XPButton1",  "XPButton3",  "XPButton30", "XPButton40",
                                 "XPButton26", "XPButton41", "XPButton2"};
  for (int i = 0; i < 7; ++i) {
    buttons[static_cast<std::size_t>(i)] = Button(this, captions[i], names[i]);
    // The button's place in the arrays is what onButton receives: 0 for 撤单, 6 for 刷新. Captions,
    // names and the receiver's numbering must be reordered together.
    connect(buttons[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] {
      if (onButton) onButton(i);
    });
  }
  // clicked comes from a user's click but not from setChecked(), so SetFilter() can set the choice
  // without calling onFilter back.
  connect(cancellable, &QAbstractButton::clicked, this, [this] {
    if (onFilter) onFilter(true);
  });
  connect(all, &QAbstractButton::clicked, this, [this] {
    if (onFilter) onFilter(false);
  });
}

// Changes only what the panel shows; the caller has to refill the list itself.
void OrdersPart::SetFilter(bool cancellableOnly) {
  (cancellableOnly ? cancellable : all)->setChecked(true);
  side->update();
}

void OrdersPart::ShowAll(bool shown) {
  // Visibility has to be set first, because PlaceChoices() reads it to decide whether the other
  // button gets the whole panel.
  all->setVisible(shown);
  PlaceChoices(side, all, cancellable);
}

void OrdersPart::resizeEvent(QResizeEvent*) {
  // The side panel must have its new size before PlaceChoices() divides it.
  LayOutPart(this, side, list, buttons.data(), buttons.size());
  PlaceChoices(side, all, cancellable);
}

// Returning true ends the handling of the press here. A right press opens the side menu and leaves
// the choice alone; a press with another button chooses by height.
bool OrdersPart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == side && event->type() == QEvent::MouseButtonPress) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() == Qt::RightButton) {
      if (onSideMenu) onSideMenu(m->globalPosition().toPoint());
      return true;
    }
    // In a panel 178 high, y 88 chooses 全部 and y 89 chooses 可撤. SetFilter() does not report, so
    // onFilter is called separately.
    const bool upper = m->position().y() < side->height() / 2;
    SetFilter(!upper);
    if (onFilter) onFilter(!upper);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Trades part.

TradesPart::TradesPart(QWidget* parent) : QWidget(parent) {
  setObjectName("Panel14");
  static const char* captions[3] = {"成交明细", "按委托汇总", "按合约汇总"};
  static const char* names[3] = {"XPRadioButton3", "XPRadioButton4", "XPRadioButton5"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new controls::TXPRadioButton(this);
    r->setText(QString::fromUtf8(captions[i]));
    r->setObjectName(names[i]);
    r->setFocusPolicy(Qt::NoFocus);
    grouping[static_cast<std::size_t>(i)] = r;
    connect(r, &QRadioButton::clicked, this, [this, i] {
      // The number is cast straight to TradeGrouping, so the captions must stay in the order of
      // that enum's values.
      if (onGrouping) onGrouping(static_cast<TradeGrouping>(i));
    });
  }
  grouping[0]->setChecked(true);
  refresh = Button(this, "刷新", "XPButton4");
  connect(refresh, &QPushButton::clicked, this, [this] {
    if (onRefresh) onRefresh();
  });
  note = new QLabel(this);
  note->setObjectName("Label15");
  note->hide();
  list = new TradeListView(this, ListKind::kTrades, "XPListView2");
}

void TradesPart::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  int x = 4;
  for (QRadioButton* r : grouping) {
    const int rw = r->sizeHint().width();
    r->setGeometry(x, 1, rw, kButtonRow - 2);
    x += rw + 6;
  }
  refresh->setGeometry(x, 1, refresh->fontMetrics().horizontalAdvance(refresh->text()) + 14, kButtonRow - 2);
  int top = kButtonRow;
  // The note takes 16 pixels only while visible: the list then starts at 38 instead of 22.
  if (note->isVisible()) {
    note->setGeometry(4, top, w - 8, 16);
    top += 16;
  }
  list->setGeometry(0, top, w, std::max(0, h - top));
}

// ---- Positions part.

PositionsPart::PositionsPart(QWidget* parent) : QWidget(parent) {
  setObjectName("OwnerDrawPanel3");
  side = SidePanel(this, "OwnerDrawPanel5");
  holdings = NewChoiceButton(side, "持仓", "XPPushRadioButton1");
  arbitrage = NewChoiceButton(side, "套利", "XPPushRadioButton2");
  holdings->setChecked(true);
  list = new TradeListView(this, ListKind::kPositions, "XPListView3");
  static const char* captions[6] = {"快捷平仓", "快捷反手", "快捷锁仓", "全部平仓", "止损止盈", "刷新"};
  static const char* names[6] = {"XPButton22", "XPButton23", "XPButton24", "XPButton60", "XPButton31", "XPButton5P"};
  for (int i = 0; i < 6; ++i) {
    buttons[static_cast<std::size_t>(i)] = Button(this, captions[i], names[i]);
    connect(buttons[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] {
      if (onButton) onButton(i);
    });
  }
  for (ChoiceButton* b : {holdings, arbitrage}) {
    // Both buttons share one handler, which asks Holdings() after the click has changed the
    // checked state, so onChoice receives the new choice.
    connect(b, &QAbstractButton::clicked, this, [this] {
      side->update();
      if (onChoice) onChoice(Holdings());
    });
  }
}

// The checked button is itself the record of the choice; no separate flag has to be kept in step.
bool PositionsPart::Holdings() const { return holdings->isChecked(); }

// Changes visibility and layout only: the checked choice stays as it was and onChoice is not
// called.
void PositionsPart::ShowArbitrage(bool shown) {
  arbitrage->setVisible(shown);
  PlaceChoices(side, holdings, arbitrage);
}

void PositionsPart::resizeEvent(QResizeEvent*) {
  LayOutPart(this, side, list, buttons.data(), buttons.size());
  PlaceChoices(side, holdings, arbitrage);
}

// ---- Command strip.

CommandStrip::CommandStrip(QWidget* parent, std::function<std::string()> name, std::function<bool()> leftLayout)
    : QWidget(parent), name_(std::move(name)), leftLayout_(std::move(leftLayout)) {
  setObjectName("PanelCmdBtn");
}

std::vector<std::string> CommandStrip::NameLines(const std::string& utf8) {
  // One GBK character (two bytes) a line, as the name is kept.
  const std::string gbk = platform::GBK(utf8);
  std::vector<std::string> lines;
  // A Chinese character is two bytes in GBK, so a three-character name of six bytes gives three
  // lines. An empty name gives none.
  for (std::size_t i = 0; i < gbk.size(); i += 2) lines.push_back(platform::GbkToUtf8(gbk.substr(i, 2)));
  // The gap makes a two-character name as tall as a three-character one, with its characters at
  // the two ends.
  if (lines.size() == 2) lines.insert(lines.begin() + 1, std::string());
  return lines;
}

void CommandStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // The name is fetched on each paint, so after a change a repaint is enough to show it.
  const std::vector<std::string> lines = NameLines(name_ ? name_() : std::string());
  if (lines.empty()) return;
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(14);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x40, 0x40, 0x40));
  const int bottom = height() - (leftLayout_ && leftLayout_() ? 36 : 18);
  // Lines are stacked up from the bottom edge. With a height of 150, three lines and the lists
  // side by side, bottom is 114 and the lines start at 72, 86 and 100.
  int y = bottom - 14 * static_cast<int>(lines.size());
  for (const std::string& line : lines) {
    p.drawText(QRect(4, y, width() - 4, 14), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdString(line));
    y += 14;
  }
}

}  // namespace tradeui
