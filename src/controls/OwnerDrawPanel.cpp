/*
 * Routes painting and window messages to the owner's handlers and falls back to the inherited
 * procedure where none is assigned. Qt delivers no hit-test, cursor or size-limit messages, so the
 * panel sends these to its own WndProc: the first two on each mouse move, the last before each
 * show.
 */
#include "controls/OwnerDrawPanel.h"

#include <QGuiApplication>
#include <QScreen>

#include "controls/PaintKit.h"
#include "controls/XPColours.h"

namespace controls {

TOwnerDrawPanel::TOwnerDrawPanel(QWidget* owner) : XPControl<QFrame>(owner) { setFrameShape(QFrame::NoFrame); }

COLORREF TOwnerDrawPanel::Color() const {
  // The palette is the only store of the colour; SetColor writes the same entry, so the two always
  // agree.
  const QColor c = palette().color(QPalette::Window);
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

void TOwnerDrawPanel::SetColor(COLORREF colour) {
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)));
  setPalette(p);
  Repaint();
}

void TOwnerDrawPanel::OnPaint(HDC dc) {
  RECT rect{0, 0, width(), height()};
  if (OnDraw) {
    Fire(OnDraw, this, dc, &rect);
    return;
  }
  Fill(dc, rect, Color());
}

LRESULT TOwnerDrawPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto point = static_cast<std::uintptr_t>(lParam);
  switch (msg) {
    case WM_SETCURSOR:
      if (OnSetCursor) {
        // Starts as false: unless the handler sets it, the message goes on to the inherited
        // procedure. The low word passed here is the hit-test code, not a coordinate.
        bool handled = false;
        Fire(OnSetCursor, this, static_cast<int>(LOWORD(point)), &handled);
        if (handled) return 1;
      }
      break;
    case WM_GETMINMAXINFO:
      if (OnGetMinMaxInfo) {
        Fire(OnGetMinMaxInfo, this, reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (OnNcHittest) {
        // A handler that leaves the result alone reports the point as client area.
        LRESULT result = HTCLIENT;
        Fire(OnNcHittest, this, static_cast<int>(LOWORD(point)), static_cast<int>(HIWORD(point)), &result);
        return result;
      }
      break;
    case WM_LBUTTONDOWN:
      if (OnLButtonDown) {
        Fire(OnLButtonDown, this, static_cast<int>(LOWORD(point)), static_cast<int>(HIWORD(point)));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (OnLButtonUp) {
        Fire(OnLButtonUp, this, static_cast<int>(LOWORD(point)), static_cast<int>(HIWORD(point)));
        return 0;
      }
      break;
    default:
      break;
  }
  return Inherited(msg, wParam, lParam);
}

void TOwnerDrawPanel::UpdateSizeLimits() {
  // Without a handler, limits set on the widget elsewhere stay as they are.
  if (!OnGetMinMaxInfo) return;
  const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
  // Fields the owner leaves alone must mean no limit: the minimum stays 0 and the maximum
  // QWIDGETSIZE_MAX. An owner that sets only a minimum of 200 x 100 gets just that.
  MINMAXINFO info{};
  info.ptMaxSize = POINT{screen.width(), screen.height()};
  info.ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  // The call is synchronous, so passing the address of a local record is sound; the owner must not
  // keep the pointer.
  WndProc(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  setMinimumSize(std::max(0, static_cast<int>(info.ptMinTrackSize.x)),
                 std::max(0, static_cast<int>(info.ptMinTrackSize.y)));
  setMaximumSize(std::clamp(static_cast<int>(info.ptMaxTrackSize.x), 0, QWIDGETSIZE_MAX),
                 std::clamp(static_cast<int>(info.ptMaxTrackSize.y), 0, QWIDGETSIZE_MAX));
}

void TOwnerDrawPanel::mouseMoveEvent(QMouseEvent* e) {
  // Real moves ask the owner where the point is and which cursor it wants,
  // before the move itself.
  const QPoint p = e->globalPosition().toPoint();  // hit tests take screen coordinates
  const LPARAM at = static_cast<LPARAM>(MAKELONG(p.x() & 0xFFFF, p.y() & 0xFFFF));
  // The hit test comes first because its result is the low word of the cursor message.
  const LRESULT hit = WndProc(WM_NCHITTEST, 0, at);
  // When nobody sets a cursor for this point, the one left from an earlier point is dropped.
  if (WndProc(WM_SETCURSOR, Handle(), static_cast<LPARAM>(MAKELONG(static_cast<WORD>(hit), WM_MOUSEMOVE))) == 0)
    unsetCursor();
  XPControl<QFrame>::mouseMoveEvent(e);
}

void TOwnerDrawPanel::showEvent(QShowEvent* e) {
  // Asked again on each show and before the base class acts, so limits the owner has changed
  // meanwhile take effect.
  UpdateSizeLimits();
  XPControl<QFrame>::showEvent(e);
}

}  // namespace controls
