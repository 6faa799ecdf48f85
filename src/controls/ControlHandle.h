// The window handle of a control: a child window in the platform's registry
// that follows its Qt widget (parent, rectangle, visibility), so the control
// receives routed mouse input, capture, leave tracking, focus, timers and
// WM_PAINT as numbered messages. Its procedure is the control's WndProc.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "platform/windows/Window.h"

class QObject;
class QWidget;

namespace controls {

class ControlHandle : public platform::Window {
 public:
  using Proc = std::function<LRESULT(UINT, WPARAM, LPARAM)>;

  ControlHandle() = default;
  ~ControlHandle() override;

  void SetProc(Proc proc) { proc_ = std::move(proc); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The default window procedure.
  LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam) { return Window::WndProc(msg, wParam, lParam); }

  // Creates the handle under the nearest ancestor that has one, or brings
  // its parent, rectangle and visibility up to date.
  void Follow(QWidget* widget);
  // The topmost widget of the handle chain and its handle; mouse input is
  // routed from there so capture and leave tracking see every window.
  QWidget* RootWidget(QWidget* widget) const;

  // An invalidation not yet painted (InvalidateRect without UpdateWindow).
  bool PaintPending() const;

  // The handle a widget carries: a form's or a control's; 0 for plain widgets.
  static HWND HandleOf(const QWidget* widget);

 private:
  // The plain widgets between the control and its handle's parent: shown,
  // hidden or moved, they move or hide the handle with them.
  void WatchPlainAncestors(QWidget* widget, QWidget* ancestor);

  Proc proc_;
  std::unique_ptr<QObject> watcher_;
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace controls
