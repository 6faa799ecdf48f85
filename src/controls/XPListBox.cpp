/*
 * Turns Qt's item painting into window-style draw messages and reports scrolling to the owner. The
 * delegate prepares a picture and a draw record and sends the record to the list's own window
 * procedure, which passes it to OnDrawItem2 and answers 1; the delegate then copies the picture to
 * the view, or otherwise uses the stock drawing. Scrolling comes from the bars or as messages, and
 * applyingMessage_ keeps one scroll from being reported twice. The check list keeps its integer
 * and tick in the item, so both travel with a moved entry.
 */
#include "controls/XPListBox.h"

#include <QScrollBar>
#include <QStyledItemDelegate>

#include "controls/ScrollCodes.h"

namespace controls {
namespace {

// Three bits can come out of this: a selected, enabled item with the focus gives 0x1 | 0x10 =
// 0x11.
TOwnerDrawState StateOf(const QStyleOptionViewItem& option) {
  TOwnerDrawState state = 0;
  if (option.state & QStyle::State_Selected) state |= odSelected;
  if (!(option.state & QStyle::State_Enabled)) state |= odDisabled;
  if (option.state & QStyle::State_HasFocus) state |= odFocused;
  return state;
}

// Asks the list box to draw each item itself (the draw record through its
// window procedure); when it declines, the stock delegate draws.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawDelegate(TXPListBox* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // At least 1x1, because an empty item rectangle would make a null image that cannot be painted
    // on.
    QImage picture(r.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so whatever the handler leaves unpainted shows the
    // list's base colour.
    picture.fill(list_->palette().color(QPalette::Base));
    LRESULT drawn = 0;
    {
      platform::Dc dc(picture);
      DRAWITEMSTRUCT record{};
      record.CtlType = ODT_LISTBOX;
      record.itemID = static_cast<UINT>(index.row());
      record.itemState = StateOf(option);
      record.hwndItem = list_->Handle();
      // Points at a local of this block: the handler may use the context during the call but must
      // not keep it.
      record.hDC = &dc;
      // The item drawn in its own picture: its rectangle starts at (0, 0).
      record.rcItem = RECT{0, 0, r.width(), r.height()};
      drawn = list_->WndProc(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&record));
    }
    if (drawn == 1)
      painter->drawImage(r.topLeft(), picture);
    else
      QStyledItemDelegate::paint(painter, option, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The variable style keeps the stock height; ItemHeight() counts in the fixed style alone.
    if (list_->Style() == TListBoxStyle::lbOwnerDrawFixed) size.setHeight(list_->ItemHeight());
    return size;
  }

 private:
  TXPListBox* list_;
};

}  // namespace

TXPListBox::TXPListBox(QWidget* owner) : XPControl<QListWidget>(owner) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setItemDelegate(new OwnerDrawDelegate(this));
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
    // WndProc reports a scroll message itself after moving the bar.
    if (applyingMessage_) return;
    Fire(OnHScroll, this, static_cast<unsigned>(ScrollCodeOf(action)),
         static_cast<unsigned>(horizontalScrollBar()->sliderPosition()));
  });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (applyingMessage_) return;
    Fire(OnVScroll, this, static_cast<unsigned>(ScrollCodeOf(action)),
         static_cast<unsigned>(verticalScrollBar()->sliderPosition()));
  });
}

void TXPListBox::SetStyle(TListBoxStyle style) {
  style_ = style;
  setUniformItemSizes(style == TListBoxStyle::lbOwnerDrawFixed);
  doItemsLayout();
}

void TXPListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  doItemsLayout();
}

LRESULT TXPListBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg == WM_DRAWITEM || msg == CN_DRAWITEM) && style_ != TListBoxStyle::lbStandard && OnDrawItem2) {
    const auto* record = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // A record for another control type or window does not reach the handler, yet the message is
    // still answered with 1.
    if (record != nullptr && record->CtlType == ODT_LISTBOX && record->hwndItem == Handle()) {
      // Only the known state bits pass, bit for bit.
      const TOwnerDrawState state = record->itemState & 0x13FF;
      Fire(OnDrawItem2, this, record->hDC, static_cast<int>(record->itemID), record->rcItem, state);
    }
    return 1;
  }
  const LRESULT result = Inherited(msg, wParam, lParam);
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    const bool horizontal = msg == WM_HSCROLL;
    applyingMessage_ = true;
    ApplyScrollCode(horizontal ? horizontalScrollBar() : verticalScrollBar(), LOWORD(wParam), HIWORD(wParam));
    applyingMessage_ = false;
    // Fired after the bar has moved. The low word is the code and the high word the position:
    // 0x00640005 reports code 5, position 100.
    Fire(horizontal ? OnHScroll : OnVScroll, this, static_cast<unsigned>(LOWORD(wParam)),
         static_cast<unsigned>(HIWORD(wParam)));
  }
  return result;
}

TXPCheckListBox::TXPCheckListBox(QWidget* owner) : XPControl<QListWidget>(owner) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
}

int TXPCheckListBox::AddItem(const QString& text, int object, bool checked) {
  auto* item = new QListWidgetItem(text, this);
  item->setData(Qt::UserRole, object);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // Set for unticked entries too, since Qt shows no tick box until an item has a check state.
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return count() - 1;
}

int TXPCheckListBox::Object(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->data(Qt::UserRole).toInt() : 0;
}

bool TXPCheckListBox::Checked(int index) const {
  const QListWidgetItem* it = item(index);
  return it != nullptr && it->checkState() == Qt::Checked;
}

void TXPCheckListBox::SetChecked(int index, bool checked) {
  if (QListWidgetItem* it = item(index)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// `to` is the index after removal: moving 1 to 3 in A B C D leaves A C D, then gives A C D B.
// Between the two calls the item belongs to no list.
void TXPCheckListBox::Move(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return;
  QListWidgetItem* it = takeItem(from);
  insertItem(to, it);
}

void TXPCheckListBox::MoveSelectedUp() {
  for (int i = 1; i < count(); ++i) {
    if (!item(i)->isSelected() || item(i - 1)->isSelected()) continue;
    Move(i, i - 1);
    // Taking an item out of the list drops its selection, so it is set again.
    item(i - 1)->setSelected(true);
  }
}

void TXPCheckListBox::MoveSelectedDown() {
  // Runs from the bottom so that a run stays together: with B and C selected in A B C D, C passes
  // D first, then B does, giving A D B C. Going downwards would move C alone.
  for (int i = count() - 2; i >= 0; --i) {
    if (!item(i)->isSelected() || item(i + 1)->isSelected()) continue;
    Move(i, i + 1);
    item(i + 1)->setSelected(true);
  }
}

}  // namespace controls
