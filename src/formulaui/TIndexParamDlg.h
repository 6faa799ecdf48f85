// TIndexParamDlg: "指标参数", the current values of a chart indicator's
// parameters for one period, each checked against its range on OK. The
// dialog changes nothing in the indicator: after OK the opener reads
// ParamValue(i) and ApplyToAllPeriods() and stores the values.
// GUI thread only.
#pragma once

#include <QLabel>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "formula/VxIndex.h"
#include "platform/windows/TForm.h"

namespace formulaui {

// The name of a chart period slot (0-14) as the caption shows it (UTF-8).
const char* PeriodSlotName(int slot);

class TIndexParamDlg : public platform::TForm {
 public:
  // indicator: owned by the caller, outlives the dialog.
  TIndexParamDlg(QWidget* owner, CVxIndex* indicator, int periodSlot);

  void Button1Click();  // 确定: the checks in order
  void Button3Click();  // 恢复默认值

  int ParamCount() const { return count_; }
  double ParamValue(int i) const;
  bool ApplyToAllPeriods() const { return CheckBox1->isChecked(); }

  QLabel* Label[kMaxIndexParams];
  controls::TXPEdit* Edit[kMaxIndexParams];
  controls::TXPCheckBox* CheckBox1;
  controls::TXPMemo* Memo1;
  controls::TXPButton* Button3;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;

 private:
  void LayOut();

  CVxIndex* indicator_;
  int periodSlot_;
  int count_ = 0;
};

}  // namespace formulaui
