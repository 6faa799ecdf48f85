// TBigAmount: the big-order dialog of the chart side panel's deal list. It
// only shows and checks the threshold; the opening view fills it and reads
// it back. GUI thread only.
#pragma once

#include <memory>

#include "platform/windows/TForm.h"

namespace controls {
class TXPEdit;
class TXPUpDown;
class TXPCheckBox;
class TXPButton;
}  // namespace controls

class TBigAmount : public platform::TForm {
 public:
  explicit TBigAmount(HWND owner);
  ~TBigAmount() override;

  // The number in the edit, clamped to the up-down control's range.
  int Threshold() const;

  std::unique_ptr<controls::TXPEdit> Edit1;
  std::unique_ptr<controls::TXPUpDown> UpDown1;
  std::unique_ptr<controls::TXPCheckBox> XPCheckBox1;
  std::unique_ptr<controls::TXPButton> Button1;
};

// Opens the dialog on the threshold and the enable flag; true on OK with
// both read back.
bool RunBigAmountDialog(HWND owner, int* threshold, bool* enabled);
