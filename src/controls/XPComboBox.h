// TXPComboBox: the stock combo box with the flat frame and its own drop
// button, shown hot while the mouse is over any part of the control and
// pressed while the left button is held. GUI thread only.
#pragma once

#include <QComboBox>

#include "controls/SpinPainter.h"
#include "controls/XPControl.h"

namespace controls {

class TXPComboBox : public XPControl<QComboBox> {
 public:
  explicit TXPComboBox(QWidget* owner = nullptr) : XPControl<QComboBox>(owner) {}

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  DropState ButtonState() const { return state_; }
  // The stock drop button's rectangle (the combo box's layout).
  RECT DropButtonRect() const;

 protected:
  FlatFrame Frame() const override { return FlatFrame::kSingle; }
  void paintEvent(QPaintEvent* e) override;

 private:
  void SetState(DropState state);

  bool hover_ = false;
  DropState state_ = DropState::kNormal;
};

}  // namespace controls
