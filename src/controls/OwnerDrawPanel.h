// TOwnerDrawPanel: a panel whose painting, cursor, hit testing, size limits
// and left-button input belong to its owner (the main window's self-drawn
// panels, the intraday chart's trade-detail page). Without OnDraw it shows
// a plain area in its Color, with no border or caption. GUI thread only.
#pragma once

#include <QFrame>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

// The size limits a window is asked for (WM_GETMINMAXINFO's record).
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
inline constexpr LRESULT HTCLIENT = 1;

using TPanelDrawEvent = std::function<void(TObject* sender, HDC dc, RECT* rect)>;
using TPanelMouseEvent = std::function<void(TObject* sender, int x, int y)>;
using TPanelSetCursorEvent = std::function<void(TObject* sender, int hitTest, bool* handled)>;
using TPanelNcHitTestEvent = std::function<void(TObject* sender, int x, int y, LRESULT* result)>;
using TPanelMinMaxEvent = std::function<void(TObject* sender, MINMAXINFO* info)>;

class TOwnerDrawPanel : public XPControl<QFrame> {
 public:
  explicit TOwnerDrawPanel(QWidget* owner = nullptr);

  COLORREF Color() const;
  void SetColor(COLORREF colour);

  TPanelDrawEvent OnDraw;
  TPanelMouseEvent OnLButtonDown;
  TPanelMouseEvent OnLButtonUp;
  TPanelSetCursorEvent OnSetCursor;
  TPanelNcHitTestEvent OnNcHittest;
  TPanelMinMaxEvent OnGetMinMaxInfo;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Asks the owner for the size limits (OnGetMinMaxInfo) and applies them.
  void UpdateSizeLimits();

  // The picture is the owner's: a paint the owner asks of Qt alone makes it
  // afresh, as the owner may have changed since the last WM_PAINT.
  void update() {
    ForgetPicture();
    QFrame::update();
  }
  void repaint() {
    ForgetPicture();
    QFrame::repaint();
  }

 protected:
  bool SelfPainted() const override { return true; }
  // The owner asks for its pictures through Repaint, InvalidateRect, update
  // or repaint: the one WM_PAINT makes is the one Qt shows next.
  bool KeepsRepaintPicture() const override { return true; }
  void PaintControl(HDC dc) override { OnPaint(dc); }
  void OnPaint(HDC dc);
  void mouseMoveEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;
};

}  // namespace controls
