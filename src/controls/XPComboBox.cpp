/*
 * Tracks the mouse to choose the drop button's state and paints that button over the stock combo
 * box. WndProc updates the state before the stock widget handles the message, and a changed state
 * asks for a repaint. paintEvent then layers the stock picture, the button and the flat frame, in
 * that order.
 */
#include "controls/XPComboBox.h"

#include <QStyleOptionComboBox>

namespace controls {

void TXPComboBox::SetState(DropState state) {
  if (state == state_) return;
  state_ = state;
  update();
}

LRESULT TXPComboBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const int x = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  const int y = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  switch (msg) {
    case WM_LBUTTONDBLCLK:
      // The stock widget gets the second click as a plain press too.
      msg = WM_LBUTTONDOWN;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      SetState(DropState::kPressed);
      break;
    case WM_LBUTTONUP:
      SetState(rect().contains(x, y) ? DropState::kHot : DropState::kNormal);
      break;
    case WM_MOUSEMOVE:
      // Leave tracking ends with each WM_MOUSELEAVE, so it is requested once per stay and hover_
      // is cleared there to allow the next request.
      if (!hover_) {
        hover_ = true;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&track);
      }
      SetState((wParam & MK_LBUTTON) ? DropState::kPressed : DropState::kHot);
      break;
    case WM_MOUSELEAVE:
      if (hover_) {
        hover_ = false;
        SetState(DropState::kNormal);
        return 0;
      }
      break;
    default:
      break;
  }
  return Inherited(msg, wParam, lParam);
}

RECT TXPComboBox::DropButtonRect() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
  // QRect's right and bottom are inclusive, RECT's are not: left 80 and width 20 give right() 99,
  // stored as 100.
  return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void TXPComboBox::paintEvent(QPaintEvent* e) {
  QComboBox::paintEvent(e);
  // The drop button goes over the stock painting: painted through a DC onto
  // a key-coloured layer whose untouched pixels stay transparent.
  constexpr QRgb kKey = qRgb(1, 2, 3);
  QImage layer(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  layer.fill(kKey);
  {
    platform::Dc dc(layer);
    const QColor c = palette().color(QPalette::Base);
    PaintComboDropButton(&dc, DropButtonRect(), height(), state_,
                         RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue())));
  }
  // The conversion makes all pixels opaque; those still in the key colour are then cleared to
  // zero.
  QImage overlay = layer.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < overlay.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(overlay.scanLine(y));
    for (int x = 0; x < overlay.width(); ++x)
      if ((row[x] & 0xFFFFFF) == (kKey & 0xFFFFFF)) row[x] = 0;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, overlay);
  // The frame opens its own painter on this widget, so this one must end first.
  painter.end();
  PaintFlatFrame();
}

}  // namespace controls
