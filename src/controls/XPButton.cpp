/*
 * Chooses the button's look from its state and paints either a picture from the image list or a
 * drawn body, with the caption on top. Messages reach the stock button first and then update
 * state_ and entered_, which CurrentLook reads at the next paint. The focus and press state is
 * settled again while painting.
 */
#include "controls/XPButton.h"

#include "controls/ParentColour.h"
#include "controls/XPColours.h"

namespace controls {

// In a dialog Qt makes push buttons auto-default, so the focused one would take over the Enter key
// from the default button.
TXPButton::TXPButton(QWidget* owner) : XPControl<QPushButton>(owner) { setAutoDefault(false); }

void TXPButton::SetImages(TImageList* images) {
  if (!images_.Set(images)) return;
  InvalidateRect(Handle(), nullptr, FALSE);
  update();
}

void TXPButton::SetImageNormal(int index) {
  imageNormal_ = index;
  Repaint();
}
void TXPButton::SetImageHover(int index) {
  imageHover_ = index;
  Repaint();
}
void TXPButton::SetImageDown(int index) {
  imageDown_ = index;
  Repaint();
}
void TXPButton::SetImageDisable(int index) {
  imageDisable_ = index;
  Repaint();
}

LRESULT TXPButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A fast second click is a second click, not a double click.
  if (msg == WM_LBUTTONDBLCLK) msg = WM_LBUTTONDOWN;
  // The stock procedure runs first, so the tracking below has the last word on capture and flags.
  const LRESULT result = Inherited(msg, wParam, lParam);
  TrackButtonMouse(this, state_, msg, wParam, lParam);
  if (msg == WM_SETFOCUS) OnFocusChange(true);
  if (msg == WM_KILLFOCUS) OnFocusChange(false);
  return result;
}

void TXPButton::OnFocusChange(bool focused) {
  if (SettleAndFireEntered(this, entered_, focused) == 0) return;
  InvalidateRect(Handle(), nullptr, FALSE);
  update();
}

// The order is the precedence: disabled beats pressed, pressed beats hot. entered_ counts as hot
// only with an image list; a drawn button shows the focus by its rectangle instead.
ButtonLook TXPButton::CurrentLook() const {
  if (!isEnabled()) return ButtonLook::kDisabled;
  if (state_.pressed) return ButtonLook::kPressed;
  if (state_.hover || (images_.Get() != nullptr && entered_)) return ButtonLook::kHot;
  if (isDefault()) return ButtonLook::kDefault;
  return ButtonLook::kNormal;
}

void TXPButton::PaintControl(HDC dc) {
  const int w = width(), h = height();
  const ButtonLook look = CurrentLook();
  const COLORREF base = FillWithParentBrush(dc, Handle(), this, w, h);
  if (images_.Get() != nullptr) {
    // A default button has no picture of its own and uses the normal one. An index outside the
    // list draws nothing, leaving the parent's background and the caption.
    const int index = look == ButtonLook::kDisabled  ? imageDisable_
                      : look == ButtonLook::kPressed ? imageDown_
                      : look == ButtonLook::kHot     ? imageHover_
                                                     : imageNormal_;
    images_.Get()->Draw(dc, 0, 0, index);
    DrawCaption(dc);
  } else {
    PaintButtonBody(dc, w, h, look, base);
    DrawCaption(dc);
    // Painted after the caption, so the corners also cover whatever a caption handler drew there.
    PaintButtonCorners(dc, w, h, look, base);
  }
  SettleAndFireEntered(this, entered_, state_.pressed || HasFocusBit());
  if ((state_.pressed || HasFocusBit()) && images_.Get() == nullptr) {
    const RECT focus{3, 3, w - 3, h - 3};
    DrawFocusRect(dc, &focus);
  }
}

void TXPButton::DrawCaption(HDC dc) { DrawButtonCaption(dc, this, OnDrawCaption); }

void DrawButtonCaption(HDC dc, QAbstractButton* button, const TDrawCaptionEvent& handler) {
  RECT rect{4, 4, button->width() - 4, button->height() - 4};
  // The margins take 8 pixels, so a button 8 wide or less has no caption and its handler is not
  // called.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (handler) {
    Fire(handler, button, dc, &rect);
    return;
  }
  const QColor text = button->palette().color(QPalette::ButtonText);
  const COLORREF colour = button->isEnabled() ? RGB(static_cast<BYTE>(text.red()), static_cast<BYTE>(text.green()),
                                                    static_cast<BYTE>(text.blue()))
                                              : kDisabledText;
  DrawControlText(dc, button, button->text(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, colour);
}

}  // namespace controls
