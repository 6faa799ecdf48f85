// TXPPushRadioButton: a radio button drawn as a push button; checked shows the
// pressed look. It keeps the stock radio button's group exclusivity.
// GUI thread only.
#pragma once

#include <QRadioButton>

#include "controls/XPButton.h"

namespace controls {

class TXPPushRadioButton : public XPControl<QRadioButton> {
 public:
  explicit TXPPushRadioButton(QWidget* owner = nullptr);

  TDrawCaptionEvent OnDrawCaption;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  ButtonLook CurrentLook() const;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  HoverPress state_;
};

}  // namespace controls
