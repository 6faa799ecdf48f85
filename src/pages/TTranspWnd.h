// TTranspWnd: the overlay on which a page draws its split line while the
// user drags a pane border. One for the whole process, made by the first
// page and deleted by the main window's shutdown (or with its parent). It
// paints nothing of its own: when shown it holds a copy of what lies below
// it, so the panes stay visible through it and XOR lines drawn on it show
// as they would on the screen. GUI thread only.
#pragma once

#include <QImage>
#include <QPointer>

#include "platform/painting/Gdi.h"
#include "platform/windows/TForm.h"

class TTranspWnd : public platform::TForm {
 public:
  explicit TTranspWnd(QWidget* owner);
  ~TTranspWnd() override;

  // The process's overlay, made under `owner` when there is none yet.
  static TTranspWnd* Instance(QWidget* owner);
  static TTranspWnd* Current();
  // Closes and deletes the overlay (the main window's shutdown).
  static void Release();

  // Shows the overlay over `rect` (in its parent's client coordinates)
  // holding `below`, the picture of what it covers; no activation.
  void ShowOver(const RECT& rect, const QImage& below);
  void HideOverlay();
  // A 3-pixel XOR line in white across the overlay: vertical at x from y0 to
  // y1, or horizontal at y from x0 to x1. Drawing it twice erases it.
  void XorLine(bool vertical, int at, int from, int to);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void FormClose();

 private:
  static QPointer<TTranspWnd> instance_;
};
