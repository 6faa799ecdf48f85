#include "controls/XPUpDown.h"

#include <QKeyEvent>
#include <algorithm>

namespace controls {
namespace {
constexpr std::uintptr_t kRepeatTimer = 1;
}

TXPUpDown::TXPUpDown(QWidget* owner) : XPControl<QWidget>(owner) {}

void TXPUpDown::SetPosition(int position) {
  position_ = std::clamp(position, std::min(Min, Max), std::max(Min, Max));
  ShowPosition();
}

void TXPUpDown::SetAssociate(QLineEdit* edit) {
  if (associate_) associate_->removeEventFilter(this);
  associate_ = edit;
  if (associate_) associate_->installEventFilter(this);
  ShowPosition();
}

bool TXPUpDown::eventFilter(QObject* watched, QEvent* event) {
  // Up and Down in the associate are the spin's steps, before the edit sees
  // them (a held key repeats as the key does); with a modifier they stay the
  // edit's.
  // The event's type first: the associate also reports its own destruction
  // here, when it is no longer an edit to compare with.
  if (event->type() == QEvent::KeyPress && watched == associate_ && ArrowKeys && isEnabled()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      Step(key->key() == Qt::Key_Up ? TUDBtnType::btNext : TUDBtnType::btPrev);
      return true;
    }
  }
  return XPControl<QWidget>::eventFilter(watched, event);
}

void TXPUpDown::ShowPosition() {
  if (associate_) associate_->setText(QString::number(position_));
}

int TXPUpDown::HalfAt(int x, int y) const {
  const bool vertical = Orientation == TUDOrientation::udVertical;
  const int extent = vertical ? height() : width();
  const int along = vertical ? y : x;
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  if (along < extent / 2) return 1;
  if (along >= extent - extent / 2) return 2;
  return 0;
}

void TXPUpDown::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  Repaint();
}

void TXPUpDown::Step(TUDBtnType button) {
  // A number typed into the edit is where the step starts, as the stock spin
  // control reads its buddy first; other text leaves the position.
  if (associate_) {
    bool ok = false;
    const int typed = associate_->text().trimmed().toInt(&ok);
    if (ok) position_ = std::clamp(typed, std::min(Min, Max), std::max(Min, Max));
  }
  int next = position_ + (button == TUDBtnType::btNext ? Increment : -Increment);
  if (next > Max) next = Wrap ? Min : Max;
  if (next < Min) next = Wrap ? Max : Min;
  if (next != position_) {
    bool allow = true;
    Fire(OnChanging, this, next, &allow);
    if (allow) {
      position_ = next;
      ShowPosition();
    }
  }
  Fire(OnClick, this, button);
}

LRESULT TXPUpDown::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const int x = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  const int y = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  switch (msg) {
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN: {
      // A fast second click is a second click.
      const int half = HalfAt(x, y);
      SetState(half);
      if (half != 0) {
        SetCapture(Handle());
        repeatHalf_ = half;
        Step(half == 1 ? TUDBtnType::btNext : TUDBtnType::btPrev);
        SetTimer(Handle(), kRepeatTimer, kRepeatDelayMs, nullptr);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const int half = HalfAt(x, y);
      SetState(half == 0 ? 0 : half + 2);
      KillTimer(Handle(), kRepeatTimer);
      repeatHalf_ = 0;
      if (GetCapture() == Handle()) ReleaseCapture();
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!hover_) {
        hover_ = true;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&track);
      }
      const int half = HalfAt(x, y);
      SetState(half == 0 ? 0 : ((wParam & MK_LBUTTON) ? half : half + 2));
      return 0;
    }
    case WM_MOUSELEAVE:
      hover_ = false;
      SetState(0);
      return 0;
    case WM_CAPTURECHANGED:
      // The mouse was taken (a box or menu opened): the press ends here.
      if (repeatHalf_ != 0 && static_cast<HWND>(lParam) != Handle()) {
        KillTimer(Handle(), kRepeatTimer);
        repeatHalf_ = 0;
        SetState(0);
      }
      break;
    case WM_TIMER:
      if (wParam != kRepeatTimer) break;
      // Steps repeat only while the press stays on the half it began on.
      if (repeatHalf_ != 0 && state_ == repeatHalf_) Step(repeatHalf_ == 1 ? TUDBtnType::btNext : TUDBtnType::btPrev);
      SetTimer(Handle(), kRepeatTimer, kRepeatIntervalMs, nullptr);
      return 0;
    default:
      break;
  }
  return Inherited(msg, wParam, lParam);
}

void TXPUpDown::PaintControl(HDC dc) {
  if (Orientation == TUDOrientation::udHorizontal) {
    // No look of its own sideways: the plain face.
    Fill(dc, 0, 0, width(), height(), kFaceNormal);
    return;
  }
  PaintUpDown(dc, width(), height(), state_);
}

}  // namespace controls
