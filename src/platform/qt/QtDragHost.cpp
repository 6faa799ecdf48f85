/*
 * Runs one drag as a blocking nested event loop. An application-wide filter turns mouse moves into
 * MoveTo calls, a button release into Drop and Escape into Cancel, and swallows mouse button, move
 * and key events so that no widget reacts to them. Drop and Cancel end the loop, and RunDrag then
 * returns the effect the filter kept, which stays at none after Escape.
 */
#include "platform/qt/QtDragHost.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/windows/WinMessages.h"

namespace platform {
namespace {

DWORD keysOf(Qt::KeyboardModifiers modifiers) {
  DWORD keys = MK_LBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

// Only one shape can be shown, so the first match wins: move and copy together show the move
// cursor.
Qt::CursorShape cursorFor(DWORD effect) {
  if (effect & DROPEFFECT_MOVE) return Qt::DragMoveCursor;
  if (effect & DROPEFFECT_COPY) return Qt::DragCopyCursor;
  if (effect & DROPEFFECT_LINK) return Qt::DragLinkCursor;
  return Qt::ForbiddenCursor;
}

// Takes the mouse and keyboard events of the whole application while the drag runs.
class DragFilter : public QObject {
 public:
  DragFilter(DragSession& session, QEventLoop& loop) : session_(session), loop_(loop) {}
  DWORD result = DROPEFFECT_NONE;

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->globalPosition().toPoint();
        QGuiApplication::changeOverrideCursor(
            QCursor(cursorFor(session_.MoveTo(POINT{p.x(), p.y()}, keysOf(e->modifiers())))));
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The button has just gone up, so the MK_LBUTTON that keysOf puts in unconditionally is
        // taken out.
        result = session_.Drop(keysOf(e->modifiers()) & ~static_cast<DWORD>(MK_LBUTTON));
        loop_.quit();
        return true;
      }
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          session_.Cancel();
          loop_.quit();
        }
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyRelease:
        return true;
      default:
        return false;
    }
  }

 private:
  DragSession& session_;
  QEventLoop& loop_;
};

}  // namespace

DWORD QtDragHost::RunDrag(DragSession& session) {
  auto* app = qGuiApp;
  if (!app || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    session.Cancel();  // a drag starts with the button held; without it there is nothing to follow
    return DROPEFFECT_NONE;
  }
  QEventLoop loop;
  DragFilter filter(session, loop);
  app->installEventFilter(&filter);
  // Pushes a single cursor entry; later changes replace it in place, so the one restore after the
  // loop brings the old cursor back.
  QGuiApplication::setOverrideCursor(QCursor(Qt::ForbiddenCursor));
  const QPoint start = QCursor::pos();
  // Asks for the effect at the starting point at once, so the cursor is right before the mouse
  // first moves.
  QGuiApplication::changeOverrideCursor(QCursor(cursorFor(session.MoveTo(POINT{start.x(), start.y()}, MK_LBUTTON))));
  loop.exec();
  QGuiApplication::restoreOverrideCursor();
  app->removeEventFilter(&filter);
  return filter.result;
}

}  // namespace platform
