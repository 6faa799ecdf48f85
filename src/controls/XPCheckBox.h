// TXPCheckBox: the check box of the dialogs, with its own 13 x 13 box in four
// looks, the check mark and a word-wrapped caption; or pictures from an image
// list, eight indexes for the checked and unchecked states. The checked state
// is the stock check box's. GUI thread only.
#pragma once

#include <QCheckBox>

#include "controls/CheckPainter.h"
#include "controls/XPButton.h"

namespace controls {

class TXPCheckBox : public XPControl<QCheckBox> {
 public:
  explicit TXPCheckBox(QWidget* owner = nullptr);

  TImageList* Images() const { return images_.Get(); }
  void SetImages(TImageList* images);
  enum ImageSlot { kNormal, kHover, kDown, kDisable, kChecked, kCheckedHover, kCheckedDown, kCheckedDisable };
  int Image(ImageSlot slot) const { return imageIndex_[slot]; }
  void SetImage(ImageSlot slot, int index);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  MarkLook CurrentLook() const;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  void DrawCaption(HDC dc);
  void OnFocusChange(bool focused);
  bool HasFocusBit() const { return Handle() != 0 && GetFocus() == Handle(); }

  HoverPress state_;
  bool entered_ = false;
  ImageListLink images_{[this] { update(); }};  // lets go of a list destroyed first
  int imageIndex_[8] = {};
};

}  // namespace controls
