// TIndexRefLineDlg: "参考线", the up to 16 horizontal reference lines of a
// chart's main indicator in two grids of eight. Its 确定 replaces the
// indicator's lines itself; the opener then redraws and stores them.
// GUI thread only.
#pragma once

#include <optional>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPStringGrid.h"
#include "formula/VxIndex.h"
#include "platform/windows/TForm.h"

namespace formulaui {

// The number a cell holds: from the first "+", "-", "." or digit, digits with
// a sign only first and at most one point; nullopt when nothing was accepted.
struct RefLineValue {
  double value = 0;
  int decimals = 0;
};
std::optional<RefLineValue> ParseRefLineCell(const std::string& cell);

class TIndexRefLineDlg : public platform::TForm {
 public:
  // indicator: owned by the caller, outlives the dialog.
  TIndexRefLineDlg(QWidget* owner, CVxIndex* indicator);

  void Button1Click();

  controls::TXPStringGrid* StringGrid1;
  controls::TXPStringGrid* StringGrid2;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CVxIndex* indicator_;
};

}  // namespace formulaui
