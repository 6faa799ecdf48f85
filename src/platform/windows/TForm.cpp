#include "platform/windows/TForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "platform/clock/Clock.h"
#include "platform/qt/KeyRepeat.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtKeyMap.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace platform {
namespace {

LPARAM pointParam(int x, int y) { return static_cast<LPARAM>(MAKELONG(x & 0xFFFF, y & 0xFFFF)); }

void dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, GetTickCount(), POINT{0, 0}};
  DispatchQueuedMessage(m);
}

// Tells the form when a widget it sits in moves, or is shown or hidden.
class HostWatch final : public QObject {
 public:
  HostWatch(std::function<void()> moved, std::function<void()> shown)
      : moved_(std::move(moved)), shown_(std::move(shown)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Move) moved_();
    if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) shown_();
    return false;
  }

 private:
  std::function<void()> moved_;
  std::function<void()> shown_;
};

// `old`'s pixels at the top left of an image of `size`, white elsewhere.
QImage Regrown(const QImage& old, QSize size) {
  QImage grown(size, QImage::Format_RGB32);
  const int kept = std::min(old.width(), size.width());
  const int keptRows = std::min(old.height(), size.height());
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(grown.scanLine(y));
    int x = 0;
    if (y < keptRows) {
      const auto* from = reinterpret_cast<const QRgb*>(old.constScanLine(y));
      std::copy(from, from + kept, row);
      x = kept;
    }
    std::fill(row + x, row + size.width(), QRgb{0xFFFFFFFFu});
  }
  return grown;
}

bool shownEvent(const QEvent* e) {
  const QEvent::Type t = e->type();
  return t == QEvent::Show || t == QEvent::Hide || t == QEvent::ShowToParent || t == QEvent::HideToParent;
}

}  // namespace

TForm::TForm(QWidget* parent, HWND owner) : QDialog(parent), owner_(owner) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The form paints every pixel of its area: Qt need not paint what lies
  // beneath first (the parent forms' pictures) whenever it repaints.
  setAttribute(Qt::WA_OpaquePaintEvent);
  WindowParams params;
  params.className = "TForm";
  params.width = width();
  params.height = height();
  CreateHandle(params);
  WindowRegistry::Instance().SetPeer(Handle(), this);
}

QImage& TForm::Canvas() {
  if (canvas_.isNull()) {
    canvas_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    canvas_.fill(Qt::white);
  }
  return canvas_;
}

TForm::~TForm() {
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(hostWatch_.get());
  WindowRegistry::Instance().SetPeer(Handle(), nullptr);
  DestroyHandle();
}

int TForm::ShowModal() {
  const ModalDialogCall call{objectName().toStdString(), windowTitle().toStdString(), owner_, this};
  return RunModalDialog(call, [this] {
    const int result = exec();
    return result == QDialog::Rejected ? IDCANCEL : result;  // closed by the title bar or Escape
  });
}

HWND TForm::inputTarget() const {
  // The focus window when it is this form or lies inside it, else the form.
  for (HWND h = GetFocus(); h != 0; h = GetParent(h))
    if (h == Handle()) return GetFocus();
  return Handle();
}

bool TForm::dispatchKey(QKeyEvent* e, bool down) {
  SyncModifiersFromQt(e->modifiers());
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  const int vk = VirtualKeyFromQt(e->key(), keypad);
  if (vk == 0) return false;
  if (keypad)
    if (auto numLock = NumLockFromKeypadKey(e->key())) KeyboardState::Instance().SetToggled(VK_NUMLOCK, *numLock);
  // Alt combinations and F10 are system keys, as on Windows.
  const bool alt = (e->modifiers() & Qt::AltModifier) || vk == VK_F10;
  const UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lParam = 1;
  // A held key's repeat carries the previous-state bit, however X delivered it.
  if (down && IsHeldKeyRepeat(*e)) lParam |= 1 << 30;
  if (!down) lParam |= static_cast<LPARAM>(0xC0000000u);
  const HWND target = inputTarget();
  dispatch(target, msg, static_cast<WPARAM>(vk), lParam);
  // Typed ASCII becomes WM_CHAR as well; GBK input of text widgets stays with Qt.
  if (down && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    for (QChar c : e->text())
      if (c.unicode() < 0x80) dispatch(target, WM_CHAR, c.unicode(), lParam);
  return true;
}

void TForm::keyPressEvent(QKeyEvent* e) {
  // With a control of the form focused (a widget of its own with a handle),
  // the key comes up from that control, which left it (Return or Escape in an
  // edit): handing it back as a message would give the control the same key
  // twice. A modal dialog takes it as a dialog does (its default button, its
  // close); any other form passes it on. Child windows the form draws itself
  // have the form's own focus in Qt, and take their keys as messages.
  // A stock widget without a handle leaves its keys to the focus window.
  const HWND focus = GetFocus();
  QWidget* const focusWidget = QApplication::focusWidget();
  if (focus != 0 && focus != Handle() && inputTarget() == focus && focusWidget != nullptr && focusWidget != this &&
      isAncestorOf(focusWidget) &&
      static_cast<HWND>(focusWidget->property(kWidgetHandleProperty).toULongLong()) == focus) {
    if (isWindow() && isModal())
      QDialog::keyPressEvent(e);
    else
      e->ignore();
    return;
  }
  if (!dispatchKey(e, true)) QDialog::keyPressEvent(e);
}

void TForm::keyReleaseEvent(QKeyEvent* e) {
  if (VirtualKeyFromQt(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0) == 0) {
    QDialog::keyReleaseEvent(e);
    return;
  }
  // A held key is one key-up, at its real release.
  DeliverKeyRelease(this, *e, [this](QKeyEvent& up) { dispatchKey(&up, false); });
}

void TForm::dispatchMouse(UINT msg, QMouseEvent* e) {
  if (msg == 0) return;
  SyncModifiersFromQt(e->modifiers());
  const QPoint p = e->position().toPoint();
  MouseState::Instance().Route(Handle(), msg, MouseKeysFromQt(e->buttons(), e->modifiers()), p.x(), p.y());
}

void TForm::mousePressEvent(QMouseEvent* e) {
  // A frameless top-level form draws its own border: its hit test decides
  // whether a press moves or sizes it, as the window system would.
  if (e->button() == Qt::LeftButton && isWindow() && (windowFlags() & Qt::FramelessWindowHint) && windowHandle()) {
    const QPoint g = e->globalPosition().toPoint();
    const LRESULT hit =
        SendMessage(Handle(), WM_NCHITTEST, 0, static_cast<LPARAM>(MAKELONG(g.x() & 0xFFFF, g.y() & 0xFFFF)));
    const FrameAction action = FrameActionForHit(hit);
    if (action.kind == FrameAction::kMove && windowHandle()->startSystemMove()) return;
    if (action.kind == FrameAction::kResize) {
      Qt::Edges edges;
      if (action.left) edges |= Qt::LeftEdge;
      if (action.right) edges |= Qt::RightEdge;
      if (action.top) edges |= Qt::TopEdge;
      if (action.bottom) edges |= Qt::BottomEdge;
      if (windowHandle()->startSystemResize(edges)) return;
    }
  }
  dispatchMouse(MouseMessageFromQt(e->button(), MouseAction::kPress), e);
}

void TForm::mouseReleaseEvent(QMouseEvent* e) {
  dispatchMouse(MouseMessageFromQt(e->button(), MouseAction::kRelease), e);
}

void TForm::mouseDoubleClickEvent(QMouseEvent* e) {
  dispatchMouse(MouseMessageFromQt(e->button(), MouseAction::kDoubleClick), e);
}

void TForm::mouseMoveEvent(QMouseEvent* e) { dispatchMouse(WM_MOUSEMOVE, e); }

void TForm::wheelEvent(QWheelEvent* e) {
  SyncModifiersFromQt(e->modifiers());
  const QPoint screen = e->globalPosition().toPoint();
  const WPARAM wParam = MAKELONG(static_cast<WORD>(MouseKeysFromQt(e->buttons(), e->modifiers())),
                                 static_cast<WORD>(e->angleDelta().y()));  // 120 a notch, as on Windows
  dispatch(inputTarget(), WM_MOUSEWHEEL, wParam, pointParam(screen.x(), screen.y()));
}

void TForm::leaveEvent(QEvent*) { MouseState::Instance().LeftTopLevel(); }

void TForm::focusInEvent(QFocusEvent* e) {
  QDialog::focusInEvent(e);
  if (inputTarget() == Handle()) SetFocus(Handle());
}

QWidget* TForm::handleAncestor() const {
  if (isWindow()) return nullptr;
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* window = dynamic_cast<Window*>(w); window != nullptr && window->Handle() != 0) return w;
    if (w->isWindow()) break;
  }
  return nullptr;
}

QPoint TForm::parentOffset() const {
  QWidget* ancestor = handleAncestor();
  QWidget* parent = parentWidget();
  return ancestor != nullptr && parent != ancestor ? parent->mapTo(ancestor, QPoint(0, 0)) : QPoint(0, 0);
}

void TForm::followParent() {
  if (Handle() == 0) return;
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(hostWatch_.get());
  watched_.clear();
  QWidget* ancestor = handleAncestor();
  HWND parent = 0;
  if (ancestor != nullptr) {
    parent = dynamic_cast<Window*>(ancestor)->Handle();
    if (!hostWatch_) hostWatch_ = std::make_unique<HostWatch>([this] { syncGeometry(); }, [this] { syncHostShown(); });
    for (QWidget* w = parentWidget(); w != ancestor; w = w->parentWidget()) {
      w->installEventFilter(hostWatch_.get());
      watched_.emplace_back(w);
    }
  }
  const QPoint at = geometry().topLeft() + parentOffset();
  WindowRegistry::Instance().Reparent(Handle(), parent, RECT{at.x(), at.y(), at.x() + width(), at.y() + height()});
  syncHostShown();
}

void TForm::syncHostShown() {
  auto rec = WindowRegistry::Instance().Find(Handle());
  if (!rec) return;
  QWidget* ancestor = handleAncestor();
  QWidget* parent = parentWidget();
  rec->hostShown = ancestor == nullptr || parent == ancestor || parent->isVisibleTo(ancestor);
}

bool TForm::event(QEvent* e) {
  const bool result = QDialog::event(e);
  if (e->type() == QEvent::ParentChange) followParent();
  // The window system activated this window (the window manager, a click on
  // its frame): the core's active window follows, so what asks for it (the
  // wheel's routing, the order panel's idle step) sees the window in use.
  if (e->type() == QEvent::WindowActivate && isWindow() && Handle() != 0 && GetActiveWindow() != Handle())
    SetActiveWindow(Handle());
  // Shown or hidden through Qt: the handle's own shown state is the widget's
  // own, not its parents' (a pane stays shown while its window is minimised,
  // and one the program hid stays hidden when its window comes back).
  if (shownEvent(e))
    if (auto rec = WindowRegistry::Instance().Find(Handle())) rec->visible = !isHidden();
  return result;
}

void TForm::syncGeometry() {
  syncing_ = true;
  const QRect g = geometry().translated(parentOffset());
  MoveWindow(Handle(), g.x(), g.y(), g.width(), g.height(), FALSE);
  syncing_ = false;
}

void TForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (!canvas_.isNull() && canvas_.size() != size() && !size().isEmpty()) canvas_ = Regrown(canvas_, size());
  syncGeometry();
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  syncGeometry();
}

void TForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (canvas_.isNull()) {
    painter.fillRect(rect(), Qt::white);  // nothing drawn yet
    return;
  }
  painter.drawImage(0, 0, canvas_);
  // A picture set smaller than the form: the rest is white, as on a form not drawn yet.
  if (canvas_.width() < width()) painter.fillRect(canvas_.width(), 0, width() - canvas_.width(), height(), Qt::white);
  if (canvas_.height() < height())
    painter.fillRect(0, canvas_.height(), std::min(canvas_.width(), width()), height() - canvas_.height(), Qt::white);
}

void TForm::PeerSetVisible(bool visible) { setVisible(visible); }

void TForm::PeerSetGeometry(const RECT& r) {
  if (syncing_) return;
  const QPoint offset = parentOffset();  // the registry's rectangle is in the handle ancestor's coordinates
  setGeometry(r.left - offset.x(), r.top - offset.y(), r.right - r.left, r.bottom - r.top);
}

void TForm::PeerSetFocus() { setFocus(Qt::OtherFocusReason); }

}  // namespace platform
