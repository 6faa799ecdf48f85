// The form base: a QDialog that owns a window handle, so that forms receive
// numbered messages, timers and input as the system's code expects. Qt input
// becomes core messages at the edge (keys as Windows virtual keys, through
// the pre-dispatch hook, then to the focus window inside the form; mouse
// input to the capturing window or the child window under the pointer);
// painting goes into the
// form's off-screen image (Canvas) on WM_PAINT, and the widget only copies
// that image to the screen.
// A form embedded in another form's widgets (not a window of its own) is a
// child window of the nearest enclosing form in the handle registry, placed
// where Qt shows it, so input routed from the top-level window reaches it and
// its screen coordinates are right.
// The handle exists from construction to destruction; a derived form does
// its creation work in its constructor (it does not see WM_CREATE).
// GUI thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/windows/Window.h"
#include "platform/windows/WindowPeer.h"

namespace platform {

class TForm : public QDialog, public Window, private WindowPeer {
 public:
  // owner: the window that owns the form's modal run and message boxes (0: none).
  explicit TForm(QWidget* parent = nullptr, HWND owner = 0);
  ~TForm() override;

  // Runs the form modally and returns its modal result (IDOK, IDCANCEL, ...).
  // Closing it without a result answers IDCANCEL. In tests the dialog
  // script answers instead.
  int ShowModal();
  // Ends a modal run with this result.
  void SetModalResult(int result) { done(result); }

  // The form's pixels, made white at the form's size when first asked for.
  QImage& Canvas();
  HWND Owner() const { return owner_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void PeerSetVisible(bool visible) override;
  void PeerSetGeometry(const RECT& windowRect) override;
  void PeerSetFocus() override;
  void* PeerNativeWidget() override { return static_cast<QWidget*>(this); }
  void* PeerCanvas() override { return &Canvas(); }
  void PeerPainted() override { update(); }

  bool dispatchKey(QKeyEvent* e, bool down);
  void dispatchMouse(UINT msg, QMouseEvent* e);
  HWND inputTarget() const;
  void syncGeometry();
  // The registry's parent and rectangle after the form changed its Qt parent.
  void followParent();
  // Whether the handle-less widgets between the form and its handle ancestor are shown.
  void syncHostShown();
  // The nearest enclosing widget with a handle (null for a window or none)
  // and this form's Qt parent's origin in it.
  QWidget* handleAncestor() const;
  QPoint parentOffset() const;

  HWND owner_;
  // Made on first use: many forms are built, sized and resized, or never
  // shown, before anything draws into them.
  QImage canvas_;
  bool syncing_ = false;  // a geometry change that came from Qt itself
  // Handle-less widgets between the form and its handle ancestor: their
  // moves move the form in the ancestor's coordinates, and hiding one hides it.
  std::unique_ptr<QObject> hostWatch_;
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace platform
