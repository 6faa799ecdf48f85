/*
 * Paints a radio button in layers, parent background, mark, dot and caption, and repaints when the
 * checked state or focus changes.
 */
#include "controls/XPRadioButton.h"

#include <algorithm>

#include "controls/ParentColour.h"

namespace controls {

TXPRadioButton::TXPRadioButton(QWidget* owner) : XPControl<QRadioButton>(owner) {
  connect(this, &QAbstractButton::toggled, this, [this](bool) { Repaint(); });
}

LRESULT TXPRadioButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Inherited(msg, wParam, lParam);
  TrackButtonMouse(this, state_, msg, wParam, lParam);
  // The focus rectangle depends on the focus, so it must appear or go at once.
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) Repaint();
  return result;
}

MarkLook TXPRadioButton::CurrentLook() const {
  if (!isEnabled()) return MarkLook::kDisabled;
  if (state_.pressed) return MarkLook::kPressed;
  if (state_.hover) return MarkLook::kHot;
  return MarkLook::kNormal;
}

void TXPRadioButton::PaintControl(HDC dc) {
  const int h = height();
  FillWithParentBrush(dc, Handle(), this, width(), h);
  PaintRadioMark(dc, h, CurrentLook());
  if (isChecked()) PaintRadioDot(dc, h, isEnabled());
  DrawCaption(dc);
}

void TXPRadioButton::DrawCaption(HDC dc) {
  const int w = width(), h = height();
  // The focus rectangle starts at x 17 and the text at 19, so a narrower control has no caption
  // area.
  if (w <= 17 || h <= 0) return;
  const SIZE extent = MeasureControlText(dc, this, text());
  RECT rect{19, 0, w, h};
  DrawControlText(dc, this, text(), &rect, DT_SINGLELINE | DT_VCENTER, CaptionColour(this));
  const bool focused = Handle() != 0 && GetFocus() == Handle();
  if (state_.pressed || focused) {
    // In a 100x20 control a caption measuring 40x12 gets the rectangle (17, 4, 59, 16), clipped to
    // the control.
    const RECT focus{17, std::max(0, (h - extent.cy) / 2), std::min(w, 19 + extent.cx),
                     std::min(h, (h + extent.cy) / 2)};
    DrawFocusRect(dc, &focus);
  }
}

}  // namespace controls
