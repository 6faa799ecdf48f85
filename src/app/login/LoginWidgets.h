// Small pieces the login and server dialogs share: clickable labels and
// pictures, the key and focus hooks of their edits and lists, fonts by the
// system's face names and colours given as Windows colour values.
// GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <functional>

#include "platform/windows/WinMessages.h"
#include "platform/windows/WinTypes.h"

namespace app {

// A Windows colour value (0x00BBGGRR).
inline QColor ColourOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The window handle of an owner that is one of our windows, else 0.
HWND OwnerHandle(QWidget* owner);

// A font by the system's face name (UTF-8, e.g. "宋体") and pixel height.
QFont DialogFont(const char* faceUtf8, int pixelHeight);

// A label or picture that runs OnClick on a left press; other presses go to
// the parent (the form moves itself by them).
class ClickLabel : public QLabel {
 public:
  explicit ClickLabel(QWidget* parent) : QLabel(parent) {}
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && OnClick) {
      OnClick();
      return;
    }
    QLabel::mousePressEvent(e);
  }
};

// A control of the set with hooks on its key and focus messages: OnKeyDown
// gets the virtual key and consumes it by returning true.
template <class Control>
class Hooked : public Control {
 public:
  using Control::Control;
  std::function<bool(WPARAM key)> OnKeyDown;
  std::function<void()> OnFocusIn;
  std::function<void()> OnFocusOut;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_KEYDOWN && OnKeyDown && OnKeyDown(wParam)) return 0;
    const LRESULT r = Control::WndProc(msg, wParam, lParam);
    if (msg == WM_SETFOCUS && OnFocusIn) OnFocusIn();
    if (msg == WM_KILLFOCUS && OnFocusOut) OnFocusOut();
    return r;
  }
};

}  // namespace app
