// TIndexEditorDlg: "指标编辑器", the modal editor of one indicator: name,
// password, description, pane kind, up to 16 parameters, formula and usage
// text. 测试 compiles the formula and selects the first error. After OK the
// embedded indicator (Index()) holds the accepted definition, compiled; the
// caller copies it with CVxIndex::Assign. GUI thread only.
#pragma once

#include <QAction>
#include <QLabel>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPRadioButton.h"
#include "controls/XPStringGrid.h"
#include "controls/XPTabControl.h"
#include "formula/VxIndex.h"
#include "platform/windows/TForm.h"

class CVxIndexManager;

namespace formulaui {

// Whether a compiled indicator reads another instrument's data: the test
// compiles such references but has no data for them.
bool HasInstrumentReferences(const CVxIndex& indicator);
// Whether a parameter name (GBK) holds only ASCII letters, "_", digits (not
// first) and double-byte characters.
bool IsValidParamName(const std::string& name);

class TIndexEditorDlg : public platform::TForm {
 public:
  // A new indicator; manager: where new names are checked (null: the process's).
  explicit TIndexEditorDlg(QWidget* owner, CVxIndexManager* manager = nullptr);

  // Loads an existing indicator for changing; its name is then fixed.
  void SetIndex(const CVxIndex& indicator);
  const CVxIndex& Index() const { return index_; }

  void FillParamGrid();
  bool CheckFormula();  // 测试
  void Button1Click();  // 确定
  void Button4Click();  // 插入函数
  void Button5Click();  // 插入颜色
  void Button6Click();  // 帮助
  void TabControl1Change();
  void PaneKindChanged();
  void CheckBox1Click();
  void PopupMenu1Popup();  // enables the context menu's entries
  // Enters text at the caret as typed input, then moves the caret left.
  void EnterAtCaret(const QString& text, int caretBack);

  QLabel* Label1;
  controls::TXPEdit* Edit1;
  controls::TXPCheckBox* CheckBox1;
  controls::TXPEdit* Edit3;
  QLabel* Label2;
  controls::TXPEdit* Edit2;
  controls::TXPRadioButton* RadioButton1;
  controls::TXPRadioButton* RadioButton2;
  controls::TXPRadioButton* RadioButton3;
  controls::TXPCheckBox* CheckBox2;
  QLabel* StaticText1;
  controls::TXPStringGrid* StringGrid1;
  controls::TXPTabControl* TabControl1;
  controls::TXPRichEdit* RichEdit1;
  controls::TXPMemo* Memo1;
  controls::TXPButton* Button3;
  controls::TXPButton* Button4;
  controls::TXPButton* Button5;
  controls::TXPButton* Button6;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;
  QAction* N4;  // 撤销
  QAction* N1;  // 剪切
  QAction* N3;  // 复制
  QAction* N5;  // 粘贴
  QAction* N6;  // 删除
  QAction* N8;  // 全选

 private:
  void BuildForm();
  void BuildGrid();
  void BuildPopupMenu();
  bool ReadParams();
  void ShowStatus(const QString& text);
  void Warn(const char* text, QWidget* focus);
  std::string FormulaGbk() const;

  CVxIndex index_;
  CVxIndexManager* manager_;
  // What the dialog does not edit of an existing indicator: a refused check
  // clears the whole copy, and OK puts these back.
  char keptName_[kIndexNameSize] = {};
  std::uint32_t keptFlags_ = 0;
};

}  // namespace formulaui
