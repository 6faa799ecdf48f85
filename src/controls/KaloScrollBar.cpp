/*
 * Answers WM_ERASEBKGND itself, so nothing is erased before a paint, and hands OnDraw the bar's
 * full area, starting at 0,0.
 */
#include "controls/KaloScrollBar.h"

namespace controls {

TKaloScrollBar::TKaloScrollBar(QWidget* owner) : XPControl<QScrollBar>(Qt::Horizontal, owner) {}

LRESULT TKaloScrollBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) return 1;
  return Inherited(msg, wParam, lParam);
}

void TKaloScrollBar::PaintControl(HDC dc) {
  RECT rect{0, 0, width(), height()};
  Fire(OnDraw, this, dc, &rect);
}

}  // namespace controls
