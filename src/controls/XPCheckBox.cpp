/*
 * Turns window messages into the look of a self-painted check box. WndProc lets the stock widget
 * act first, then updates the hover and press state and the entered flag. CurrentLook reduces
 * these to one look, which PaintControl draws from the image list or with the mark painters.
 * Painting also settles the entered flag, so OnEnter and OnExit can fire from a paint.
 */
#include "controls/XPCheckBox.h"

#include "controls/ParentColour.h"
#include "controls/XPColours.h"

namespace controls {

COLORREF CaptionColour(const QWidget* control) {
  const QColor text = control->palette().color(QPalette::WindowText);
  return control->isEnabled()
             ? RGB(static_cast<BYTE>(text.red()), static_cast<BYTE>(text.green()), static_cast<BYTE>(text.blue()))
             : kDisabledText;
}

TXPCheckBox::TXPCheckBox(QWidget* owner) : XPControl<QCheckBox>(owner) {
  // The stock widget owns the checked state, so a change made by code repaints here just like a
  // click.
  connect(this, &QCheckBox::stateChanged, this, [this](int) { Repaint(); });
}

void TXPCheckBox::SetImages(TImageList* images) {
  if (!images_.Set(images)) return;
  InvalidateRect(Handle(), nullptr, FALSE);
  update();
}

void TXPCheckBox::SetImage(ImageSlot slot, int index) {
  imageIndex_[slot] = index;
  Repaint();
}

LRESULT TXPCheckBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = Inherited(msg, wParam, lParam);
  TrackButtonMouse(this, state_, msg, wParam, lParam);
  if (msg == WM_SETFOCUS) OnFocusChange(true);
  if (msg == WM_KILLFOCUS) OnFocusChange(false);
  return result;
}

void TXPCheckBox::OnFocusChange(bool focused) {
  if (SettleAndFireEntered(this, entered_, focused) == 0) return;
  InvalidateRect(Handle(), nullptr, FALSE);
  update();
}

MarkLook TXPCheckBox::CurrentLook() const {
  if (!isEnabled()) return MarkLook::kDisabled;
  if (state_.pressed) return MarkLook::kPressed;
  if (state_.hover || entered_) return MarkLook::kHot;
  return MarkLook::kNormal;
}

void TXPCheckBox::PaintControl(HDC dc) {
  const int w = width(), h = height();
  const MarkLook look = CurrentLook();
  FillWithParentBrush(dc, Handle(), this, w, h);
  if (images_.Get() != nullptr) {
    // The look's value is the offset within a group of four, so MarkLook must keep ImageSlot's
    // order; checked pictures start at 4.
    const int slot = static_cast<int>(look) + (isChecked() ? kChecked : kNormal);
    images_.Get()->Draw(dc, 0, 0, imageIndex_[slot]);
  } else {
    PaintCheckBoxMark(dc, h, look);
    if (isChecked()) PaintCheckMark(dc, h, isEnabled());
  }
  DrawCaption(dc);
}

void TXPCheckBox::DrawCaption(HDC dc) {
  const int w = width(), h = height();
  if (w <= 17 || h <= 0) return;
  RECT rect{19, 0, w, h};
  DrawControlText(dc, this, text(), &rect, DT_WORDBREAK, CaptionColour(this));
  if (images_.Get() != nullptr) {
    OnFocusChange(HasFocusBit());
    return;
  }
  // The look was chosen before this call, so a change settled here shows from the next paint.
  SettleAndFireEntered(this, entered_, state_.pressed || HasFocusBit());
}

}  // namespace controls
