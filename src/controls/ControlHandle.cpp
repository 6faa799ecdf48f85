#include "controls/ControlHandle.h"

#include <QVariant>
#include <QWidget>

#include "platform/windows/WinApi.h"

namespace controls {
namespace {
constexpr char kHandleProperty[] = "kaloHwnd";

QWidget* AncestorWithHandle(const QWidget* widget) {
  for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
    if (ControlHandle::HandleOf(w) != 0) return w;
  return nullptr;
}
}  // namespace

ControlHandle::~ControlHandle() {
  proc_ = nullptr;
  DestroyHandle();
}

LRESULT ControlHandle::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (proc_) return proc_(msg, wParam, lParam);
  return Default(msg, wParam, lParam);
}

HWND ControlHandle::HandleOf(const QWidget* widget) {
  if (widget == nullptr) return 0;
  if (auto* window = dynamic_cast<const platform::Window*>(widget)) return window->Handle();
  const QVariant v = widget->property(kHandleProperty);
  return v.isValid() ? static_cast<HWND>(v.toULongLong()) : 0;
}

void ControlHandle::Follow(QWidget* widget) {
  QWidget* ancestor = AncestorWithHandle(widget);
  const HWND parent = ancestor ? HandleOf(ancestor) : 0;
  const QPoint at = ancestor ? widget->mapTo(ancestor, QPoint(0, 0)) : widget->pos();
  const bool visible = !widget->isHidden();
  if (Handle() != 0 && GetParent(Handle()) != parent) DestroyHandle();
  if (Handle() == 0) {
    platform::WindowParams params;
    params.style = WS_CHILD | (visible ? WS_VISIBLE : 0);
    params.x = at.x();
    params.y = at.y();
    params.width = widget->width();
    params.height = widget->height();
    params.parent = parent;
    params.className = "KaloControl";
    CreateHandle(params);
    widget->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(Handle()));
    return;
  }
  MoveWindow(Handle(), at.x(), at.y(), widget->width(), widget->height(), FALSE);
  auto record = platform::WindowRegistry::Instance().Find(Handle());
  if (record && record->visible != visible) ShowWindow(Handle(), visible ? SW_SHOW : SW_HIDE);
}

QWidget* ControlHandle::RootWidget(QWidget* widget) const {
  // The outermost window with a handle inside the widget's own top-level
  // window: a dialog's parent is its owner, whose window is another one.
  QWidget* root = nullptr;
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (HandleOf(w) != 0) root = w;
    if (w->isWindow()) break;
  }
  return root;
}

}  // namespace controls
