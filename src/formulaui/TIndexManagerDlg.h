// TIndexManagerDlg: "指标管理", the indicator definitions of the manager by
// group, all together or only the user's own; new, modify and delete through
// the formula editor, new and delete group, import and export. It works on
// the manager's live definitions: its opener holds the manager's lock from
// before creating it until after destroying it, and the destructor starts
// the save when anything changed. Charts hear of changed and deleted
// definitions by UM_INDICATOR_CHANGED to NotifyWindow. GUI thread only.
#pragma once

#include <QMenuBar>
#include <functional>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPTabControl.h"
#include "controls/XPTreeView.h"
#include "formula/VxIndexManager.h"
#include "platform/windows/TForm.h"

namespace formulaui {

inline constexpr UINT UM_INDICATOR_CHANGED = 2125;

class TIndexManagerDlg : public platform::TForm {
 public:
  TIndexManagerDlg(QWidget* owner, bool selectMode, CVxIndexManager* manager = nullptr);
  ~TIndexManagerDlg() override;  // FormDestroy

  // Where UM_INDICATOR_CHANGED goes (the main window); 0 sends nothing.
  HWND NotifyWindow = 0;
  // The login's function right for the rights-bound indicators.
  std::function<bool()> HasFormulaRight = [] { return false; };
  // Started on close after changes (default: the store save thread).
  std::function<void()> StartSave;
  std::string ExportKey;

  // In select mode, the name chosen with 确定 (GBK).
  const char* SelectedName() const { return selectedName_; }
  bool Changed() const { return changed_; }

  void Fill();
  void TabControl1Change(bool byUser = false);
  void UsageChange();
  void C1Click();       // 新建分组
  void D1Click();       // 删除分组
  void Button3Click();  // 新建
  void Button4Click();  // 修改
  void Button5Click();  // 删除
  void Button8Click();  // 确定
  void DblClick();
  void I1Click();  // 导入
  void O1Click();  // 导出

  controls::TXPTabControl* TabControl1;
  controls::TXPTreeView* TreeView1;
  controls::TXPListBox* ListBox1;
  controls::TXPListBox* ListBox2;
  controls::TXPMemo* Memo1;
  controls::TXPButton* Button3;
  controls::TXPButton* Button4;
  controls::TXPButton* Button5;
  controls::TXPButton* Button8;
  controls::TXPButton* Button9;
  QMenuBar* MainMenu1;

 private:
  void BuildForm();
  controls::TXPListBox* ShownList() const;
  CVxIndex* SelectedDefinition() const;
  CVxIndexGroup* SelectedGroup() const;
  QTreeWidgetItem* GroupNode(const CVxIndexGroup* group) const;
  CVxIndexGroup* OtherGroup(QTreeWidgetItem** node);
  void AddDefinitionItems(CVxIndex* d, QTreeWidgetItem* groupNode, const QString& text);
  bool MayModify(const CVxIndex& d);
  bool AskPassword(const CVxIndex& d);
  void DeleteIndex(CVxIndex* d);
  void RemoveItems(const CVxIndex* d);
  void Unlink(CVxIndex* d);
  int Box(const char* text, const char* caption, UINT type);

  CVxIndexManager* manager_;
  bool selectMode_;
  bool changed_ = false;
  char selectedName_[kIndexNameSize] = {};
};

// Opens the indicator manager dialog in manage mode the way the main
// window's and the K-line view's 指标管理 do: the manager's lock is held
// from before the dialog is made until after it is destroyed, so the save
// it starts runs once the lock is released. mainWindow receives
// UM_INDICATOR_CHANGED; hasFormulaRight tells the rights-bound indicators.
int ShowIndexManager(QWidget* owner, HWND mainWindow, std::function<bool()> hasFormulaRight,
                     CVxIndexManager& manager = IndexManager());

}  // namespace formulaui
