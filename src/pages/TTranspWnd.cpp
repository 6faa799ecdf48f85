/*
 * Draws a page's split line on a child window laid over the panes, with the window's own canvas as
 * the only store of the picture. ShowOver places the window and then fills the canvas, XorLine
 * changes that canvas through a DC, and WndProc answers erase and paint messages without drawing,
 * so neither wipes the picture. Lines must come after ShowOver, which replaces the canvas and any
 * line on it.
 */
#include "pages/TTranspWnd.h"

#include <QPainter>
#include <algorithm>

#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

QPointer<TTranspWnd> TTranspWnd::instance_;

TTranspWnd::TTranspWnd(QWidget* owner) : platform::TForm(owner) {
  setObjectName("TranspWnd");
  if (owner != nullptr) setWindowFlags(Qt::Widget);  // a child of the main window, not a window of its own
  setAttribute(Qt::WA_TransparentForMouseEvents);
  ShowWindow(Handle(), SW_HIDE);
}

TTranspWnd::~TTranspWnd() {
  if (instance_ == this) instance_ = nullptr;
}

TTranspWnd* TTranspWnd::Instance(QWidget* owner) {
  if (instance_.isNull()) instance_ = new TTranspWnd(owner);
  return instance_.data();
}

TTranspWnd* TTranspWnd::Current() { return instance_.data(); }

void TTranspWnd::Release() {
  if (instance_.isNull()) return;
  TTranspWnd* overlay = instance_.data();
  // Cleared before the delete, so Current() already gives null while the overlay is being
  // destroyed.
  instance_ = nullptr;
  overlay->FormClose();
}

void TTranspWnd::FormClose() { delete this; }

void TTranspWnd::ShowOver(const RECT& rect, const QImage& below) {
  SetWindowPos(Handle(), 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOACTIVATE | SWP_NOZORDER);
  // SWP_NOZORDER leaves the stacking order alone, so this call is what puts the overlay above its
  // siblings.
  raise();
  ShowWindow(Handle(), SW_SHOWNA);
  // After showing: a hidden widget gets its pending resize (and a new canvas) only then.
  QImage picture(std::max<LONG>(1, rect.right - rect.left), std::max<LONG>(1, rect.bottom - rect.top),
                 QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter(&picture).drawImage(0, 0, below);
  Canvas() = picture;
  ValidateRect(Handle(), nullptr);  // nothing to paint: the picture is in place
  update();
}

void TTranspWnd::HideOverlay() { ShowWindow(Handle(), SW_HIDE); }

void TTranspWnd::XorLine(bool vertical, int at, int from, int to) {
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  const int oldRop = SetROP2(dc, R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // For at = 100 this draws at 99, 100 and 101. XOR with white flips every colour bit: 0x20
  // becomes 0xDF, and a second pass with the same arguments brings 0x20 back.
  for (int d = -1; d <= 1; ++d) {
    if (vertical) {
      MoveToEx(dc, at + d, from, nullptr);
      LineTo(dc, at + d, to);
    } else {
      MoveToEx(dc, from, at + d, nullptr);
      LineTo(dc, to, at + d);
    }
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SetROP2(dc, oldRop);
  ReleaseDC(Handle(), dc);
  update();
}

LRESULT TTranspWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {  // the picture it holds is all there is to show
    ValidateRect(Handle(), nullptr);
    return 0;
  }
  return platform::TForm::WndProc(msg, wParam, lParam);
}
