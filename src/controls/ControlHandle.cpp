/*
 * Keeps a native-style child window in step with a Qt widget. Follow does the work: it finds the
 * nearest ancestor that carries a handle, then creates, moves, shows or hides its own handle to
 * match. Widgets in between have no handle, so an event filter on them calls Follow again when
 * they change. The handle is published as a widget property, which is how nested controls find
 * their parent.
 */
#include "controls/ControlHandle.h"

#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

#include "platform/windows/WinApi.h"
#include "platform/windows/WindowRegistry.h"

namespace controls {
namespace {

QWidget* AncestorWithHandle(const QWidget* widget) {
  for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
    if (ControlHandle::HandleOf(w) != 0) return w;
  return nullptr;
}
// Returns false for each event, so the watched widgets still handle it themselves. Follow may run
// inside this filter, so it must not destroy the watcher.
class AncestorWatcher : public QObject {
 public:
  AncestorWatcher(ControlHandle* handle, QWidget* widget) : handle_(handle), widget_(widget) {}
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
      case QEvent::ParentChange:
        handle_->Follow(widget_);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  ControlHandle* handle_;
  QWidget* widget_;
};
}  // namespace

ControlHandle::~ControlHandle() {
  for (const QPointer<QWidget>& w : watched_)
    if (w && watcher_) w->removeEventFilter(watcher_.get());
  watcher_.reset();
  // Cleared before the handle goes, so a message arriving during destruction gets default handling
  // and does not reach the control.
  proc_ = nullptr;
  DestroyHandle();
}

void ControlHandle::WatchPlainAncestors(QWidget* widget, QWidget* ancestor) {
  std::vector<QPointer<QWidget>> path;
  for (QWidget* w = widget->parentWidget(); w != nullptr && w != ancestor; w = w->parentWidget()) path.emplace_back(w);
  // A deleted widget turns its QPointer null, so a stale list compares as different and is
  // rebuilt.
  if (path == watched_) return;
  // The watcher keeps the widget of this first call, so one ControlHandle must stay with one
  // widget.
  if (!watcher_) watcher_ = std::make_unique<AncestorWatcher>(this, widget);
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(watcher_.get());
  for (const QPointer<QWidget>& w : path) w->installEventFilter(watcher_.get());
  watched_ = std::move(path);
}

LRESULT ControlHandle::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (proc_) return proc_(msg, wParam, lParam);
  return Default(msg, wParam, lParam);
}

HWND ControlHandle::HandleOf(const QWidget* widget) {
  if (widget == nullptr) return 0;
  if (auto* window = dynamic_cast<const platform::Window*>(widget)) return window->Handle();
  const QVariant v = widget->property(platform::kWidgetHandleProperty);
  return v.isValid() ? static_cast<HWND>(v.toULongLong()) : 0;
}

void ControlHandle::Follow(QWidget* widget) {
  QWidget* ancestor = AncestorWithHandle(widget);
  const HWND parent = ancestor ? HandleOf(ancestor) : 0;
  // Measured from the ancestor with the handle, across plain containers: a control at (5, 5) in a
  // panel at (10, 20) lands at (15, 25).
  const QPoint at = ancestor ? widget->mapTo(ancestor, QPoint(0, 0)) : widget->pos();
  // Hidden by a plain container on the way to the handle's parent counts as
  // hidden: such a handle would keep covering whatever lies under its last
  // rectangle (a hidden widget gets no move or resize events to correct it).
  const bool visible = ancestor ? widget->isVisibleTo(ancestor) : !widget->isHidden();
  WatchPlainAncestors(widget, ancestor);
  // A changed parent is handled by dropping the handle and letting the next block create a new
  // one.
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
    // Must be repeated after each creation, or HandleOf would return the old handle.
    widget->setProperty(platform::kWidgetHandleProperty, QVariant::fromValue<qulonglong>(Handle()));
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
    // Checked after the handle test so that the top-level window itself can be the root.
    if (w->isWindow()) break;
  }
  return root;
}

bool ControlHandle::PaintPending() const {
  const auto record = platform::WindowRegistry::Instance().Find(Handle());
  return record != nullptr && record->dirty;
}

}  // namespace controls
