// TXPButton: the push button of every dialog and of the main window. It keeps
// the stock button's click, default and cancel roles and paints itself in
// five looks (normal, default, hot, pressed, disabled), or with pictures from
// an image list, one per state. GUI thread only.
#pragma once

#include <QPushButton>
#include <functional>

#include "controls/ButtonPainter.h"
#include "controls/HoverPress.h"
#include "controls/TImageList.h"
#include "controls/XPControl.h"

namespace controls {

// Sender, device context, caption rectangle; the handler draws the caption.
using TDrawCaptionEvent = std::function<void(TObject* sender, HDC dc, RECT* rect)>;
using TNotifyEvent = std::function<void(TObject* sender)>;

class TXPButton : public XPControl<QPushButton> {
 public:
  explicit TXPButton(QWidget* owner = nullptr);

  TImageList* Images() const { return images_.Get(); }
  void SetImages(TImageList* images);
  int ImageNormal() const { return imageNormal_; }
  int ImageHover() const { return imageHover_; }
  int ImageDown() const { return imageDown_; }
  int ImageDisable() const { return imageDisable_; }
  void SetImageNormal(int index);
  void SetImageHover(int index);
  void SetImageDown(int index);
  void SetImageDisable(int index);

  TDrawCaptionEvent OnDrawCaption;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The look the next paint chooses.
  ButtonLook CurrentLook() const;
  bool Pressed() const { return state_.pressed; }

 protected:
  virtual void DrawCaption(HDC dc);
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  void OnFocusChange(bool focused);
  bool HasFocusBit() const { return Handle() != 0 && GetFocus() == Handle(); }

  HoverPress state_;
  bool entered_ = false;
  ImageListLink images_{[this] { update(); }};  // lets go of a list destroyed first
  int imageNormal_ = 0;
  int imageHover_ = 0;
  int imageDown_ = 0;
  int imageDisable_ = 0;
};

// Draws a push button's caption: the owner's handler when one is assigned,
// else the text centred on one line with an end ellipsis. Shared by both
// push buttons.
void DrawButtonCaption(HDC dc, QAbstractButton* button, const TDrawCaptionEvent& handler);

// Mouse and leave messages after the stock procedure: the flags move and the
// control repaints at once when they changed. Shared by the push buttons,
// check boxes and radio buttons.
template <class Control>
void TrackButtonMouse(Control* control, HoverPress& state, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool changed = false;
  switch (msg) {
    case WM_LBUTTONDOWN:
      SetCapture(control->Handle());
      changed = state.LButtonDown();
      break;
    case WM_LBUTTONUP:
      if (GetCapture() == control->Handle()) ReleaseCapture();
      changed = state.LButtonUp();
      break;
    case WM_MOUSEMOVE:
      changed = state.MouseMove(control->Handle(), wParam, static_cast<short>(LOWORD(lParam)),
                                static_cast<short>(HIWORD(lParam)), control->width(), control->height());
      break;
    case WM_MOUSELEAVE:
      changed = state.MouseLeave();
      break;
    case WM_CAPTURECHANGED:
      // The mouse was taken mid-press (a box or a menu opened): the press
      // ends without a click, so no later release can click it.
      if (state.pressed && static_cast<HWND>(lParam) != control->Handle()) {
        changed = state.LButtonUp();
        control->setDown(false);
      }
      break;
    default:
      break;
  }
  if (changed) control->Repaint();
}

}  // namespace controls
