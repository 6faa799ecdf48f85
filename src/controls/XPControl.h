// The base every member of the control set shares: a Qt stock widget (the
// `Base`, which keeps its stock behaviour) with a window handle and a window
// procedure on top. Qt's mouse, key and focus events become numbered
// messages (mouse input routed through the platform, so capture and leave
// tracking work as for every other window); the control's WndProc acts on
// them and passes what it does not swallow to Inherited, which hands the
// message back to the stock widget as the matching Qt event.
// A self-painted control draws itself in PaintControl on WM_PAINT, through a
// device context over its own off-screen image; the widget only shows that
// image. GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "controls/ControlHandle.h"
#include "controls/HoverPress.h"
#include "controls/QtMessages.h"
#include "platform/clock/Clock.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/KeyRepeat.h"
#include "platform/windows/WinApi.h"

namespace controls {

using TObject = QObject;

// Calls an event handler when one is assigned. The handler is copied first,
// so it may detach itself (or its event) while it runs.
template <class Handler, class... Args>
void Fire(const Handler& handler, Args&&... args) {
  if (!handler) return;
  Handler copy = handler;
  copy(std::forward<Args>(args)...);
}

// Settles a control's entered flag and fires its OnEnter or OnExit for the
// change; returns the change (+1, -1 or 0).
template <class Control>
int SettleAndFireEntered(Control* control, bool& entered, bool active) {
  const int change = SettleEntered(entered, active);
  if (change > 0) Fire(control->OnEnter, control);
  if (change < 0) Fire(control->OnExit, control);
  return change;
}

template <class Base>
class XPControl : public Base {
 public:
  template <class... A>
  explicit XPControl(A&&... args) : Base(std::forward<A>(args)...) {
    this->setMouseTracking(true);
    if constexpr (kScrollArea) this->viewport()->setMouseTracking(true);
    handle_.SetProc([this](UINT m, WPARAM w, LPARAM l) { return WndProc(m, w, l); });
    handle_.Follow(this);
  }
  ~XPControl() override { handle_.SetProc(nullptr); }

  HWND Handle() const { return handle_.Handle(); }

  // Free for the owner (forms keep numbers and indexes here).
  int Tag = 0;
  // The control's hint: its tool tip.
  QString Hint() const { return this->toolTip(); }
  void SetHint(const QString& hint) { this->setToolTip(hint); }

  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) { return Inherited(msg, wParam, lParam); }

  // The stock widget's handling of a message.
  LRESULT Inherited(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK:
        return inheritedMouse(msg, wParam, lParam);
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
        return inheritedKey(msg, wParam);
      case WM_SETFOCUS: {
        // The reason of the toolkit's focus change that set the focus, so an
        // edit entered by Tab selects its text as the stock edit does.
        const Qt::FocusReason reason = std::exchange(focusReason_, Qt::OtherFocusReason);
        if (!this->hasFocus()) this->setFocus(reason);
        QFocusEvent e(QEvent::FocusIn, reason);
        Base::focusInEvent(&e);
        return 0;
      }
      case WM_KILLFOCUS: {
        const Qt::FocusReason reason = std::exchange(focusReason_, Qt::OtherFocusReason);
        QFocusEvent e(QEvent::FocusOut, reason);
        Base::focusOutEvent(&e);
        return 0;
      }
      case WM_PAINT:
        if (SelfPainted()) {
          paintCanvas();
          ValidateRect(Handle(), nullptr);
          keepPictureForQt();
          this->update();
          return 0;
        }
        this->update();
        break;
      case WM_ERASEBKGND:
        if (SelfPainted()) return 1;
        break;
      case kLineCountQuery:
        // Answered as an edit control does, so key filters leave typing here alone.
        if constexpr (std::is_base_of_v<QLineEdit, Base>)
          return 1;
        else if constexpr (std::is_base_of_v<QPlainTextEdit, Base> || std::is_base_of_v<QTextEdit, Base>)
          return std::max(1, this->document()->blockCount());
        else if constexpr (std::is_base_of_v<QComboBox, Base>)
          return this->isEditable() ? 1 : 0;
        break;
      default:
        break;
    }
    return handle_.Default(msg, wParam, lParam);
  }

  // Invalidates the whole control and repaints it at once.
  void Repaint() {
    if (Handle() != 0) {
      InvalidateRect(Handle(), nullptr, FALSE);
      UpdateWindow(Handle());
    } else {
      paintCanvas();
      keepPictureForQt();
      this->update();
    }
  }

  // The control's picture as the user sees it.
  QImage Picture() {
    if (SelfPainted()) {
      paintCanvas();
      return canvas_;
    }
    return this->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // Paints the control into a device context (the gallery and benchmarks).
  void PaintTo(HDC dc) { PaintControl(dc); }

 protected:
  static constexpr bool kScrollArea = std::is_base_of_v<QAbstractScrollArea, Base>;

  virtual bool SelfPainted() const { return false; }
  // A self-painted control whose picture changes only when it is asked to
  // repaint (Repaint, InvalidateRect, its own update and repaint, a resize, a
  // palette or visibility change) shows at Qt's next paint the picture
  // WM_PAINT has just made, instead of making it a second time.
  virtual bool KeepsRepaintPicture() const { return false; }
  // The next paint makes the picture afresh.
  void ForgetPicture() { pictureKept_ = false; }
  // The flat frame painted over the stock edge: none, one ring in the frame
  // colour, or that ring with a second one inside it in the control's colour.
  enum class FlatFrame { kNone, kSingle, kDouble };
  virtual FlatFrame Frame() const { return FlatFrame::kNone; }
  void PaintFlatFrame() {
    const FlatFrame frame = Frame();
    if (frame == FlatFrame::kNone) return;
    QPainter painter(this);
    DrawFlatFrame(painter, this->width(), this->height(), frame == FlatFrame::kDouble,
                  this->palette().color(QPalette::Base));
  }
  virtual void PaintControl(HDC) {}

  // A mouse message from a Qt event, as a real click would arrive.
  void routeMouse(UINT msg, QMouseEvent* e) {
    if (msg == 0) return;
    QPoint p = e->position().toPoint();
    if constexpr (kScrollArea) p += this->viewport()->pos();
    RouteMouseMessage(this, handle_, msg, e, p);
  }

  void mousePressEvent(QMouseEvent* e) override { routeMouse(MouseMessageOf(e, MouseKind::kPress), e); }
  void mouseReleaseEvent(QMouseEvent* e) override { routeMouse(MouseMessageOf(e, MouseKind::kRelease), e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { routeMouse(MouseMessageOf(e, MouseKind::kDouble), e); }
  void mouseMoveEvent(QMouseEvent* e) override { routeMouse(WM_MOUSEMOVE, e); }
  void leaveEvent(QEvent* e) override {
    NoteMouseLeftWidget();
    Base::leaveEvent(e);
  }
  // Keys go through the application's pre-dispatch hook like all input.
  // A key the stock widget leaves (Return and Escape in an edit) goes on to
  // the parent, as from the stock widget: the dialog's default button, its close.
  void keyPressEvent(QKeyEvent* e) override {
    const QPointer<QObject> alive(this);
    stockIgnoredKey_ = false;
    dispatchKeys(KeyMessagesOf(e, true));
    if (!alive.isNull() && stockIgnoredKey_) e->ignore();
  }
  // A held key is one key-up, at its real release.
  void keyReleaseEvent(QKeyEvent* e) override {
    platform::DeliverKeyRelease(this, *e, [this](QKeyEvent& up) { dispatchKeys(KeyMessagesOf(&up, false)); });
  }
  // A key may destroy the control inside its own handler (Enter on a list
  // opens a chart in the list's pane): the key's further messages then go
  // nowhere, and nothing of the control is touched again.
  void dispatchKeys(const std::vector<KeyMessage>& messages) {
    const QPointer<QObject> alive(this);
    for (const KeyMessage& m : messages) {
      if (alive.isNull()) return;
      dispatchKey(m);
    }
  }
  void dispatchKey(const KeyMessage& m) {
    if (Handle() == 0) {
      WndProc(m.msg, m.wParam, 0);
      return;
    }
    MSG msg{Handle(), m.msg, m.wParam, 0, GetTickCount(), POINT{0, 0}};
    platform::DispatchQueuedMessage(msg);
  }
  void focusInEvent(QFocusEvent* e) override {
    if (Handle() != 0 && GetFocus() != Handle()) {
      focusReason_ = e->reason();
      ::SetFocus(Handle());
      focusReason_ = Qt::OtherFocusReason;
    } else if (Handle() == 0) {
      Base::focusInEvent(e);
    }
  }
  void focusOutEvent(QFocusEvent* e) override {
    if (Handle() != 0 && GetFocus() == Handle()) {
      focusReason_ = e->reason();
      ::SetFocus(0);
      focusReason_ = Qt::OtherFocusReason;
    } else if (Handle() == 0) {
      Base::focusOutEvent(e);
    }
  }
  void paintEvent(QPaintEvent* e) override {
    if (!SelfPainted()) {
      Base::paintEvent(e);
      if constexpr (!kScrollArea) PaintFlatFrame();
      return;
    }
    // Stock setters (text, default, check state) only ask Qt to update: the
    // picture is made afresh for every paint but the one following a WM_PAINT
    // of a control that keeps its picture, unless an invalidation came since.
    if (!std::exchange(pictureKept_, false) || handle_.PaintPending()) paintCanvas();
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
  }
  bool event(QEvent* e) override {
    const bool result = Base::event(e);
    switch (e->type()) {
      case QEvent::Paint:
        // A scroll area's own paint event draws its frame (the viewport's go to paintEvent).
        if constexpr (kScrollArea) PaintFlatFrame();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
        // What the owner left unpainted while the control was hidden or of
        // another size shows at the next paint.
        if (e->type() != QEvent::Move) ForgetPicture();
        handle_.Follow(this);
        // A self-painted control's picture covers all of it: Qt need not
        // paint what lies beneath it first.
        if constexpr (!kScrollArea)
          if (e->type() == QEvent::Show && SelfPainted()) this->setAttribute(Qt::WA_OpaquePaintEvent);
        if (e->type() == QEvent::Resize && SelfPainted()) Repaint();
        break;
      case QEvent::EnabledChange:
        ForgetPicture();
        EnabledChanged();
        break;
      case QEvent::PaletteChange:
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::LayoutDirectionChange:
        ForgetPicture();
        break;
      default:
        break;
    }
    return result;
  }
  // The enabled state changed (repaint trigger of the self-painted members).
  virtual void EnabledChanged() {
    if (SelfPainted()) Repaint();
  }

 private:
  LRESULT inheritedMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
    QPoint p(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))),
             static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam))));
    if constexpr (kScrollArea) p -= this->viewport()->pos();
    std::unique_ptr<QMouseEvent> e = MakeMouseEvent(this, msg, wParam, p);
    switch (msg) {
      case WM_MOUSEMOVE:
        Base::mouseMoveEvent(e.get());
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        Base::mousePressEvent(e.get());
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        Base::mouseReleaseEvent(e.get());
        break;
      default:
        Base::mouseDoubleClickEvent(e.get());
        break;
    }
    return 0;
  }
  LRESULT inheritedKey(UINT msg, WPARAM wParam) {
    std::unique_ptr<QKeyEvent> e = StockKeyEvent(msg, wParam);
    if (!e) return 0;
    if (e->type() == QEvent::KeyPress) {
      Base::keyPressEvent(e.get());
      if (!e->isAccepted()) stockIgnoredKey_ = true;
    } else
      Base::keyReleaseEvent(e.get());
    return 0;
  }
  // Only a WM_PAINT of a shown control is followed by Qt's paint.
  void keepPictureForQt() { pictureKept_ = KeepsRepaintPicture() && this->isVisible(); }
  void paintCanvas() {
    if (canvas_.size() != this->size() || canvas_.format() != QImage::Format_RGB32)
      canvas_ = QImage(this->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    platform::Dc dc(canvas_);
    PaintControl(&dc);
  }

  ControlHandle handle_;
  QImage canvas_;
  bool pictureKept_ = false;  // the canvas holds the picture of the last WM_PAINT, not yet shown by Qt
  bool stockIgnoredKey_ = false;                        // the key press being dispatched was left by the stock widget
  Qt::FocusReason focusReason_ = Qt::OtherFocusReason;  // of the toolkit's focus change being handed on
};

}  // namespace controls
