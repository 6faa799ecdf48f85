// The keyboard vocabulary's three forms: TSetHotkeyDlg ("设置快捷键") edits
// the hot key of every command, Thotkeydlg ("快捷键说明") lists the default
// keys, TCycleOrder ("周期循环次序") sets which periods F8 / Shift+F8 step
// through and in what order. GUI thread only.
#pragma once

#include <QLabel>
#include <functional>

#include "app/keys/HotKeyTable.h"
#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPStringGrid.h"
#include "controls/XPTabControl.h"
#include "platform/windows/TForm.h"

namespace app {

class TSetHotkeyDlg : public platform::TForm {
 public:
  // The table is changed only by OK, and then saved to `file`.
  TSetHotkeyDlg(QWidget* parent, HWND owner, HotKeyTable& table, std::string file);

  // 确定: every row is parsed in command order; a text that does not read
  // back the same is proposed in its stored form (Yes takes it, No stops
  // with the dialog open). True when all rows were taken and saved.
  bool Button1Click();
  void TabChange(int tab);

  // The row of a command (its display order).
  int RowOf(int command) const;

  controls::TXPTabControl* TabControl1;
  controls::TXPStringGrid* StringGrid1;
  controls::TXPMemo* Memo1;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;

 private:
  HotKeyTable& table_;
  std::string file_;
};

// The fixed help text of the default keys.
std::string HotkeyHelpText();

class Thotkeydlg : public platform::TForm {
 public:
  // `customise` runs the hot-key dialog (自定义快捷键).
  Thotkeydlg(QWidget* parent, HWND owner, std::function<void()> customise);
  controls::TXPMemo* Memo1;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;
};

// Period labels of the cycle list (0-14).
const char* CyclePeriodLabel(int period);

class TCycleOrder : public platform::TForm {
 public:
  TCycleOrder(QWidget* parent, HWND owner);
  void MoveUpClick();    // 上移
  void MoveDownClick();  // 下移
  // 确定: the settings take the list; saved and closed only with at least
  // two periods checked. True when saved.
  bool OkClick();

  QLabel* Label1;
  controls::TXPCheckListBox* CheckListBox1;
  controls::TXPButton* UpButton;
  controls::TXPButton* DownButton;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;
};

// The indicator manager dialog in manage mode (its lock held around it).
void ShowIndicatorManager(QWidget* owner, HWND mainWindow);

}  // namespace app
