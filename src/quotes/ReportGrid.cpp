/*
 * Shows a picture that OnPaintAll draws into image_, and turns window messages into the grid's
 * callbacks. PaintImage sizes the image and the model before it calls the painter; paintEvent then
 * only copies the exposed part, repainting first if the size has changed. A header drag lives in
 * moveFrom_: an unhandled press sets it, and the release or a loss of capture clears it.
 */
#include "quotes/ReportGrid.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

ReportGrid::ReportGrid(QWidget* owner) : controls::TMsgDrawGrid(owner) {
  // With no frame or scroll bars the viewport fills the widget, so image coordinates serve as
  // viewport coordinates.
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
}

void ReportGrid::PaintAll() {
  PaintImage();
  viewport()->update();
}

void ReportGrid::PaintImage() {
  // A QImage without area is null and cannot be painted on, hence at least 1x1.
  const QSize size = this->size().expandedTo(QSize(1, 1));
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  model.SetClientSize(width(), height());
  if (OnPaintAll) OnPaintAll(image_);
}

void ReportGrid::ShowRect(const RECT& r) {
  viewport()->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void ReportGrid::paintEvent(QPaintEvent* e) {
  if (image_.size() != size()) PaintImage();
  QPainter painter(viewport());
  painter.drawImage(e->rect().topLeft(), image_, e->rect());
}

void ReportGrid::resizeEvent(QResizeEvent* e) {
  controls::TMsgDrawGrid::resizeEvent(e);
  model.SetClientSize(width(), height());
}

LRESULT ReportGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintAll();
      // Clears the update region; otherwise WM_PAINT would keep coming.
      ValidateRect(Handle(), nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN: {
      bool handled = false;
      if (OnKeyDown2) {
        // OnKeyDown2 must set handled to false itself to let the key through to OnKeyDown.
        handled = true;
        OnKeyDown2(this, wParam, &handled);
      }
      if (!handled && OnKeyDown) {
        bool consumed = false;
        OnKeyDown(wParam, &consumed);
      }
      return 0;
    }
    case WM_KEYUP: {
      bool handled = false;
      if (OnKeyUp2) {
        handled = true;
        OnKeyUp2(this, wParam, &handled);
      }
      if (!handled && OnKeyUp) OnKeyUp(wParam);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // The cast to short keeps the sign of a position left of or above the grid: 0xFFFF becomes
      // -1.
      if (OnDblClick) OnDblClick(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(wParam, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      const controls::TMsgMouseEvent* handler = msg == WM_LBUTTONDOWN   ? &OnLButtonDown
                                                : msg == WM_LBUTTONUP   ? &OnLButtonUp
                                                : msg == WM_RBUTTONDOWN ? &OnRButtonDown
                                                                        : &OnRButtonUp;
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (msg == WM_LBUTTONUP && moveFrom_ >= 0) {
        const int from = moveFrom_, to = DropColumnAt(x);
        // The source column is copied and the drag ended before the capture is released and
        // OnColumnMoved runs, so neither meets a drag still in progress.
        moveFrom_ = -1;
        if (GetCapture() == Handle()) ReleaseCapture();
        if (to != from && OnColumnMoved) OnColumnMoved(from, to);
      }
      bool handled = true;
      if (*handler) (*handler)(this, static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)), &handled);
      int col = 0, row = 0;
      // handled starts as true, so a drag needs an OnLButtonDown that clears it, as well as a
      // press on row 0 in a scrollable column.
      if (msg == WM_LBUTTONDOWN && !handled && model.CellAt(x, y, &col, &row) && row == 0 && col >= model.FixedCols()) {
        moveFrom_ = col;
        SetCapture(Handle());
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the release may never arrive here; the drag is dropped.
      if (static_cast<HWND>(lParam) != Handle()) moveFrom_ = -1;
      return controls::TMsgDrawGrid::WndProc(msg, wParam, lParam);
    default:
      return controls::TMsgDrawGrid::WndProc(msg, wParam, lParam);
  }
}

// Adds up widths from the first visible column. With a fixed width of 40 and columns of 60 and 80,
// x 110 passes the edge at 100 and gives the second. An x further left gives the first visible
// column, one past the end the last.
int ReportGrid::DropColumnAt(int x) const {
  int col = model.LeftCol();
  int at = model.FixedWidth();
  for (int c = model.LeftCol(); c < model.ColCount(); ++c) {
    if (x < at) break;
    col = c;
    at += model.ColWidth(c);
  }
  return std::max(col, model.FixedCols());
}
