/*
 * Offers button and key messages to the owner's handler first and passes them to the inherited
 * procedure when no handler is assigned or the handler clears the flag. A message that counts as
 * handled ends here with 0.
 */
#include "controls/MsgDrawGrid.h"

#include <QHeaderView>

namespace controls {

TMsgDrawGrid::TMsgDrawGrid(QWidget* owner) : XPControl<QTableWidget>(owner) {
  // With both headers hidden, only cells are shown.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
}

LRESULT TMsgDrawGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Points at the member handler for this message, or is null for other messages; an unassigned
  // handler is caught by the second test below.
  const TMsgMouseEvent* mouseHandler = msg == WM_LBUTTONDOWN   ? &OnLButtonDown
                                       : msg == WM_LBUTTONUP   ? &OnLButtonUp
                                       : msg == WM_RBUTTONDOWN ? &OnRButtonDown
                                       : msg == WM_RBUTTONUP   ? &OnRButtonUp
                                                               : nullptr;
  if (mouseHandler != nullptr && *mouseHandler) {
    // Starts as true, so a handler that never touches the flag blocks the grid's own action.
    bool handled = true;
    const auto point = static_cast<std::uintptr_t>(lParam);
    Fire(*mouseHandler, this, static_cast<int>(LOWORD(point)), static_cast<int>(HIWORD(point)), &handled);
    if (handled) return 0;
  }
  const TMsgKeyEvent* keyHandler = msg == WM_KEYDOWN ? &OnKeyDown2 : msg == WM_KEYUP ? &OnKeyUp2 : nullptr;
  if (keyHandler != nullptr && *keyHandler) {
    bool handled = true;
    Fire(*keyHandler, this, wParam, &handled);
    if (handled) return 0;
  }
  return Inherited(msg, wParam, lParam);
}

}  // namespace controls
