// TKaloScrollBar: the stock scroll bar, painted by its owner. With OnDraw
// assigned the owner draws the whole bar on each paint, given a device context
// and the client rectangle; without it the bar paints as a stock one. Range,
// position, stepping and dragging stay the stock bar's. Horizontal unless set
// otherwise. GUI thread only.
#pragma once

#include <QScrollBar>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

using TScrollBarDrawEvent = std::function<void(TObject* sender, HDC dc, RECT* rect)>;

class TKaloScrollBar : public XPControl<QScrollBar> {
 public:
  explicit TKaloScrollBar(QWidget* owner = nullptr);

  TScrollBarDrawEvent OnDraw;

  // The background is never erased: the painting covers it.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool SelfPainted() const override { return static_cast<bool>(OnDraw); }
  void PaintControl(HDC dc) override;
};

}  // namespace controls
