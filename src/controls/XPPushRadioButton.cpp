/*
 * Draws a radio button with the push button's body, caption and corners, choosing the look from
 * the enabled, checked and mouse state.
 */
#include "controls/XPPushRadioButton.h"

#include "controls/ParentColour.h"

namespace controls {

TXPPushRadioButton::TXPPushRadioButton(QWidget* owner) : XPControl<QRadioButton>(owner) {
  connect(this, &QAbstractButton::toggled, this, [this](bool) { Repaint(); });
}

LRESULT TXPPushRadioButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Inherited(msg, wParam, lParam);
  TrackButtonMouse(this, state_, msg, wParam, lParam);
  return result;
}

ButtonLook TXPPushRadioButton::CurrentLook() const {
  if (!isEnabled()) return ButtonLook::kDisabled;
  // Tested before hover, so a checked button keeps its pressed look under the mouse.
  if (state_.pressed || isChecked()) return ButtonLook::kPressed;
  if (state_.hover) return ButtonLook::kHot;
  return ButtonLook::kNormal;
}

void TXPPushRadioButton::PaintControl(HDC dc) {
  const int w = width(), h = height();
  const ButtonLook look = CurrentLook();
  const COLORREF base = FillWithParentBrush(dc, Handle(), this, w, h);
  PaintButtonBody(dc, w, h, look, base);
  DrawButtonCaption(dc, this, OnDrawCaption);
  // Painted after the body, with the parent colour that FillWithParentBrush returned.
  PaintButtonCorners(dc, w, h, look, base);
}

}  // namespace controls
