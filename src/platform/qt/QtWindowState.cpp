/*
 * Feeds the core's monitor list from Qt's screens and applies the core's cursor ids as Qt override
 * cursors. The list is read once on installation and again, as a whole, when a screen is added or
 * removed; cursor changes come through the installed sink.
 */
#include "platform/qt/QtWindowState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/windows/WindowState.h"

namespace platform {
namespace {

// RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel:
// left 0 and width 1920 give 1920 here, not 1919.
RECT toRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

Qt::CursorShape shapeOf(int id) {
  switch (id) {
    case 0:
      return Qt::BlankCursor;
    case 32513:
      return Qt::IBeamCursor;
    case 32514:
      return Qt::WaitCursor;
    case 32515:
      return Qt::CrossCursor;
    case 32642:
      return Qt::SizeFDiagCursor;
    case 32643:
      return Qt::SizeBDiagCursor;
    case 32644:
      return Qt::SizeHorCursor;
    case 32645:
      return Qt::SizeVerCursor;
    case 32646:
      return Qt::SizeAllCursor;
    case 32648:
      return Qt::ForbiddenCursor;
    case 32649:
      return Qt::PointingHandCursor;
    default:
      return Qt::ArrowCursor;
  }
}

void readScreens() {
  std::vector<MonitorArea> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen goes first, and the loop then skips it so that it is not listed twice.
  if (primary) monitors.push_back({toRect(primary->geometry()), toRect(primary->availableGeometry())});
  for (const QScreen* s : QGuiApplication::screens())
    if (s != primary) monitors.push_back({toRect(s->geometry()), toRect(s->availableGeometry())});
  SetMonitors(std::move(monitors));
}

}  // namespace

void UseQtScreensAndCursors() {
  readScreens();
  auto* app = qGuiApp;
  if (app) {
    QObject::connect(app, &QGuiApplication::screenAdded, app, [] { readScreens(); });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { readScreens(); });
  }
  // Qt keeps override cursors on a stack. Emptying it before each set keeps it at one entry at
  // most.
  SetCursorSink([](int id) {
    // The arrow is every window's own cursor: no override is needed for it.
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (id != 32512) QGuiApplication::setOverrideCursor(QCursor(shapeOf(id)));
  });
}

}  // namespace platform
