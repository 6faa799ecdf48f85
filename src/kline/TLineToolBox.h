// TLineToolBox: the drawing-tool palette, a small window inside the main
// window that never takes the focus (the main window keeps the keys). 29
// flat buttons pick the object to draw next, delete one or all objects of the
// active K-line chart and switch its time-projection table; 自动吸附 (the
// user's defui.ini [UI] LineSnap) makes new objects snap to bar highs and
// lows. Closing only hides it. GUI thread only.
#pragma once

#include <QWidget>
#include <array>

#include "controls/XPCheckBox.h"
#include "kline/DrawToolTarget.h"

class QAbstractButton;
class QToolButton;

class TLineToolBox : public QWidget {
 public:
  // The palette's own size (caption strip and buttons).
  static constexpr int kWidth = 83;
  static constexpr int kHeight = 298;

  TLineToolBox(QWidget* mainWindow, LineToolHost& host);
  ~TLineToolBox() override;

  // Raises the button of the host's chosen tool (nothing when none).
  void ReleaseToolButton();
  // Hides the palette and tells the main window and the charts.
  void FormClose();
  void BClick(int tag);
  void B28Click();
  void XPCheckBox1Click();

  // Button tag 1..29, null otherwise.
  QToolButton* Button(int tag) const;
  bool ButtonDown(int tag) const;
  void SetButtonDown(int tag, bool down);
  bool Snap() const;
  controls::TXPCheckBox* SnapBox() const { return XPCheckBox1; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QRect CloseBox() const;

  LineToolHost& host_;
  std::array<QToolButton*, kLineToolCount + 1> buttons_{};
  controls::TXPCheckBox* XPCheckBox1 = nullptr;
};

// The palette's caption and the hints of the buttons by tag (1..29).
const char* LineToolHint(int tag);
