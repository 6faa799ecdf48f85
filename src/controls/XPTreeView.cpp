/*
 * Lets the owner refuse a user's move to another tree node. Mouse presses are checked in WndProc
 * before the stock tree sees them, keyboard moves in moveCursor, both through MayChangeTo.
 */
#include "controls/XPTreeView.h"

namespace controls {

TXPTreeView::TXPTreeView(QWidget* owner) : XPControl<QTreeWidget>(owner) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setHeaderHidden(true);
}

bool TXPTreeView::MayChangeTo(const QModelIndex& index) {
  if (!index.isValid() || index == currentIndex() || !OnChanging) return true;
  bool allow = true;
  Fire(OnChanging, this, itemFromIndex(index), &allow);
  return allow;
}

LRESULT TXPTreeView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A refused click leaves selection and current node alone.
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
    const auto point = static_cast<std::uintptr_t>(lParam);
    const QPoint at(static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point)));
    // indexAt expects viewport coordinates: with the viewport at (1, 1), a press at (10, 10) is
    // looked up at (9, 9).
    if (!MayChangeTo(indexAt(at - viewport()->pos()))) return 0;
  }
  return Inherited(msg, wParam, lParam);
}

QModelIndex TXPTreeView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex target = QTreeWidget::moveCursor(action, modifiers);
  // Answering with the current index turns a refused key move into no move.
  return MayChangeTo(target) ? target : currentIndex();
}

}  // namespace controls
