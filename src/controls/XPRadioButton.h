// TXPRadioButton: the radio button of the dialogs, with its own anti-aliased
// circular mark, the dot, a one-line caption and a focus rectangle around
// it. Checked state and group exclusivity are the stock radio button's.
// GUI thread only.
#pragma once

#include <QRadioButton>

#include "controls/CheckPainter.h"
#include "controls/XPButton.h"

namespace controls {

class TXPRadioButton : public XPControl<QRadioButton> {
 public:
  explicit TXPRadioButton(QWidget* owner = nullptr);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  MarkLook CurrentLook() const;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  void DrawCaption(HDC dc);

  HoverPress state_;
};

COLORREF CaptionColour(const QWidget* control);

}  // namespace controls
