// TCaptureDlg: the screen capture. A borderless window over the whole screen
// shows a still picture of it; the user drags a selection, adjusts its edges
// and saves the inside of the outline with a double click as PNG, JPEG or a
// 24-bit BMP. Escape or the right button cancels. GUI thread only.
#pragma once

#include <QImage>
#include <memory>

#include "platform/windows/TForm.h"
#include "platform/windows/WinMessages.h"

class QLabel;
namespace controls {
class TXPButton;
}
class QWidget;

class TCaptureDlg : public platform::TForm {
 public:
  explicit TCaptureDlg(HWND owner);
  ~TCaptureDlg() override;

  // ---- handlers (mouse points in client coordinates)
  void FormCreate();
  void FormPaint();
  void FormKeyDown(int key);
  void FormMouseDown(bool leftButton, int x, int y);
  void FormMouseMove(bool leftDown, int x, int y);
  void FormMouseUp(bool leftButton, int x, int y);
  void FormDblClick();
  void btnOKClick() { SetModalResult(IDOK); }
  void btnCancelClick() { SetModalResult(IDCANCEL); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- state
  const QImage& ScreenImage() const { return screen_; }
  bool RectangleExists() const { return exists_; }
  RECT Selection() const { return RECT{left_, top_, right_, bottom_}; }
  // The edge under adjustment: 0 top, 1 bottom, 2 left, 3 right.
  int Edge() const { return edge_; }
  // 0: the status panel sits at the top-left corner, 1: at the bottom-right.
  int PanelCorner() const { return panelCorner_; }
  QWidget* StatusPanel() const { return statPanel_; }
  // The inside of the outline (empty without a selection).
  QImage SelectedPicture() const;
  // The result the window closed with (0 while open).
  int Closed() const { return closed_; }

 private:
  void Normalise();
  void ChooseEdge(int x, int y);
  void MovePanelFor(int x, int y);
  void Finish(int result);

  QImage screen_;
  bool exists_ = false;
  bool dragging_ = false;
  POINT start_{};
  POINT corner_{};
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int edge_ = 0;
  int panelCorner_ = 0;
  int closed_ = 0;
  QWidget* statPanel_ = nullptr;
  QLabel* pX_ = nullptr;
  QLabel* pY_ = nullptr;
  controls::TXPButton* btnOK_ = nullptr;
  controls::TXPButton* btnCancel_ = nullptr;
};
