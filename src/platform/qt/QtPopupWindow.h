// The on-screen side of a plain top-level window (a popup such as the
// tooltip, made by EWnd or CreateWindowExA): a frameless widget that shows
// the image the window's WM_PAINT fills and feeds its mouse input back to the
// core. Made by the Qt backend's peer factory when the window is first shown,
// destroyed with the window. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/windows/WindowPeer.h"

namespace platform {

class QtPopupWindow final : public QWidget, public WindowPeer {
 public:
  QtPopupWindow(HWND hwnd, DWORD exStyle);

  void PeerSetVisible(bool visible) override;
  void PeerSetGeometry(const RECT& windowRect) override;
  void PeerSetFocus() override { setFocus(Qt::OtherFocusReason); }
  void* PeerNativeWidget() override { return static_cast<QWidget*>(this); }
  void* PeerCanvas() override { return &canvas_; }
  void PeerPainted() override { update(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void route(UINT msg, QMouseEvent* e);
  HWND hwnd_;
  QImage canvas_;
};

}  // namespace platform
