/*
 * Shows a core window's image on screen and turns Qt mouse events into window messages. The image
 * is drawn through the pointer PeerCanvas gives out, PeerPainted schedules a repaint and
 * paintEvent copies the image to the widget. In the other direction the mouse handlers go through
 * route to MouseState.
 */
#include "platform/qt/QtPopupWindow.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/QtInput.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"

namespace platform {

QtPopupWindow::QtPopupWindow(HWND hwnd, DWORD exStyle)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), hwnd_(hwnd) {
  if (exStyle & WS_EX_TOPMOST) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  canvas_ = QImage(1, 1, QImage::Format_RGB32);
  canvas_.fill(Qt::white);
}

void QtPopupWindow::PeerSetVisible(bool visible) { setVisible(visible); }

void QtPopupWindow::PeerSetGeometry(const RECT& r) {
  // Clamped to 1: a rect with left equal to right would give a null QImage, which no painter can
  // draw on.
  const QSize size(std::max(1, int(r.right - r.left)), std::max(1, int(r.bottom - r.top)));
  if (canvas_.size() != size) {
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(Qt::white);
    // The old pixels stay at the top left; newly uncovered area is white until it is painted, and
    // a smaller size crops.
    QPainter(&grown).drawImage(0, 0, canvas_);
    // Assigned into the member, so the address PeerCanvas returned stays good.
    canvas_ = grown;
  }
  setGeometry(r.left, r.top, size.width(), size.height());
}

void QtPopupWindow::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, canvas_); }

void QtPopupWindow::route(UINT msg, QMouseEvent* e) {
  if (msg == 0) return;
  SyncModifiersFromQt(e->modifiers());
  const QPoint p = e->position().toPoint();
  MouseState::Instance().Route(hwnd_, msg, MouseKeysFromQt(e->buttons(), e->modifiers()), p.x(), p.y());
}

void QtPopupWindow::mousePressEvent(QMouseEvent* e) { route(MouseMessageFromQt(e->button(), MouseAction::kPress), e); }
void QtPopupWindow::mouseReleaseEvent(QMouseEvent* e) {
  route(MouseMessageFromQt(e->button(), MouseAction::kRelease), e);
}
void QtPopupWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  route(MouseMessageFromQt(e->button(), MouseAction::kDoubleClick), e);
}
void QtPopupWindow::mouseMoveEvent(QMouseEvent* e) { route(WM_MOUSEMOVE, e); }
void QtPopupWindow::leaveEvent(QEvent*) { MouseState::Instance().LeftTopLevel(); }

}  // namespace platform
