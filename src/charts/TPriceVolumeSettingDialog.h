// TPriceVolumeSettingDialog: the statistics range of the price-volume box
// (the least deal volume and the time window), optionally saved as the
// user's default. GUI thread only.
#pragma once

#include <QTimeEdit>
#include <memory>

#include "charts/PriceVolumeBox.h"
#include "platform/windows/TForm.h"

namespace controls {
class TXPEdit;
class TXPUpDown;
class TXPCheckBox;
class TXPButton;
class TXPRadioButton;
}  // namespace controls

class TPriceVolumeSettingDialog : public platform::TForm {
 public:
  explicit TPriceVolumeSettingDialog(HWND owner);
  ~TPriceVolumeSettingDialog() override;

  // Shows a range / reads the range back.
  void Show(const charts::PriceVolumeRange& range);
  charts::PriceVolumeRange ChosenRange() const;
  // 确定: the range is checked first; a refused one keeps the dialog open.
  void OKClick();

  std::unique_ptr<controls::TXPEdit> VolumeLimit;
  std::unique_ptr<controls::TXPUpDown> VolumeUpDown;
  std::unique_ptr<controls::TXPRadioButton> All;
  std::unique_ptr<controls::TXPRadioButton> Near;
  std::unique_ptr<controls::TXPRadioButton> Range;
  std::unique_ptr<controls::TXPEdit> TimeLimit;
  std::unique_ptr<controls::TXPUpDown> TimeUpDown;
  std::unique_ptr<QTimeEdit> StartTime;
  std::unique_ptr<QTimeEdit> EndTime;
  std::unique_ptr<controls::TXPCheckBox> Default;
  std::unique_ptr<controls::TXPButton> OK;
  std::unique_ptr<controls::TXPButton> CANCEL;

 private:
  // The warning for a range that cannot be taken, null when it can.
  const char* Refusal() const;
};

// Runs the dialog on *range; on OK the range is read back and, with
// "保存为默认设置" ticked, written to the user's defui.ini [PVStatistic].
bool RunPriceVolumeSettingDialog(HWND owner, charts::PriceVolumeRange* range);
