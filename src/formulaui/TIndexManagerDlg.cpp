/*
 * Shows the indicator groups and definitions of a CVxIndexManager in a tree and two flat lists,
 * and lets the user create, edit, delete, import, export or pick them. Rows hold raw pointers into
 * the manager's linked lists, so rows and lists have to change together and in the right order.
 * Edits go straight into the manager, so Cancel does not undo them; they set changed_, and the
 * destructor then starts one save. Changes that affect charts are reported to NotifyWindow by
 * name. ShowIndexManager holds the manager's lock for as long as its dialog exists.
 */
#include "formulaui/TIndexManagerDlg.h"

#include <QHeaderView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formula/IndexExport.h"
#include "formula/IndexFiles.h"
#include "formulaui/DialogKit.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TInputTextDlg.h"
#include "platform/files/FileApi.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"

namespace formulaui {
namespace {

// Item data under this role is a raw address stored as an integer. The item does not own the
// object, so it must be removed or refilled before the object is freed.
constexpr int kPointerRole = Qt::UserRole;
// Tells definition nodes from group nodes in the tree. Both keep their address under the same
// role, so this must be checked before the address is read as a CVxIndex.
constexpr int kIsDefinitionRole = Qt::UserRole + 1;
constexpr const char* kOtherGroup = "其它";

// The name of the last definition whose change was posted: charts read it
// when the message arrives.
char g_changedName[kIndexNameSize];

// The bounded length covers a name that fills its whole array without a terminator.
std::string NameOf(const CVxIndex& d) { return std::string(d.name, strnlen(d.name, sizeof d.name)); }
std::string NameUtf8(const CVxIndex& d) { return platform::GbkToUtf8(NameOf(d)); }

bool NameIsOneOf(const CVxIndex& d, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const char* n) { return platform::GbkEqualsNoCase(NameOf(d), n); });
}

QString ItemText(const CVxIndex& d) {
  return platform::QStringFromGbk(NameOf(d) + " " +
                                  std::string(d.description, strnlen(d.description, sizeof d.description)));
}

// The cast is unchecked: T must be the type whose address NewNode was given. A null node gives
// null.
template <class T>
T* PointerOf(const QTreeWidgetItem* node) {
  return node ? reinterpret_cast<T*>(node->data(0, kPointerRole).value<quintptr>()) : nullptr;
}
CVxIndex* DefinitionOf(const QListWidgetItem* item) {
  return item ? reinterpret_cast<CVxIndex*>(item->data(kPointerRole).value<quintptr>()) : nullptr;
}

// With a null parent the node belongs to nobody until the caller adds it to the tree as a
// top-level item.
QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, const QString& text, const void* data, bool definition) {
  auto* node = new QTreeWidgetItem(QStringList{text});
  node->setData(0, kPointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
  node->setData(0, kIsDefinitionRole, definition);
  if (parent) parent->addChild(node);
  return node;
}

void AddListItem(controls::TXPListBox* list, const QString& text, CVxIndex* d) {
  auto* item = new QListWidgetItem(text);
  item->setData(kPointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(d)));
  list->addItem(item);
}

bool SamePassword(const std::string& entry, const CVxIndex& d) {
  return platform::GbkEqualsNoCase(entry, std::string(d.password, strnlen(d.password, sizeof d.password)));
}

}  // namespace

// A null manager selects the process-wide one.
TIndexManagerDlg::TIndexManagerDlg(QWidget* owner, bool selectMode, CVxIndexManager* manager)
    : platform::TForm(owner, HandleOf(owner)), manager_(manager ? manager : &IndexManager()), selectMode_(selectMode) {
  setObjectName("TIndexManagerDlg");
  setWindowTitle(Q(selectMode ? "选择指标" : "指标管理"));
  setFont(DialogFont("Tahoma", 12));
  // Captures the manager pointer by value rather than the dialog, so the callback does not depend
  // on this object.
  StartSave = [m = manager_] { StartSaveIndexThread(*m); };
  ExportKey = IndexExportKey();
  // The order matters: Fill needs the widgets, and TabControl1Change then hides two of the three
  // overlapping views and loads the usage text, which Fill does not do because it blocks signals.
  BuildForm();
  Fill();
  TabControl1Change(false);
}

// However the dialog was closed, a changed manager is saved here, once for the whole session
// instead of after each edit.
TIndexManagerDlg::~TIndexManagerDlg() {
  if (!changed_) return;
  changed_ = false;
  if (StartSave) StartSave();
}

void TIndexManagerDlg::BuildForm() {
  setFixedSize(407, 385);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setGeometry(0, 0, 407, 20);
  QMenu* groups = MainMenu1->addMenu(Q("分组管理(&G)"));
  connect(groups->addAction(Q("新建分组(&C)")), &QAction::triggered, this, [this] { C1Click(); });
  connect(groups->addAction(Q("删除分组(&D)")), &QAction::triggered, this, [this] { D1Click(); });
  QMenu* files = MainMenu1->addMenu(Q("导入导出(&P)"));
  connect(files->addAction(Q("导入(&I)")), &QAction::triggered, this, [this] { I1Click(); });
  connect(files->addAction(Q("导出(&O)")), &QAction::triggered, this, [this] { O1Click(); });
  TabControl1 = new controls::TXPTabControl(this);
  for (const char* tab : {"分组", "全部", "自编"}) TabControl1->addTab(Q(tab));
  TabControl1->setGeometry(8, 26, 310, 22);
  TabControl1->OnChange = [this](controls::TObject*) { TabControl1Change(true); };
  TreeView1 = new controls::TXPTreeView(this);
  TreeView1->setGeometry(8, 48, 310, 232);
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { UsageChange(); });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { DblClick(); });
  // Both lists occupy the same rectangle as the tree; TabControl1Change shows one of the three at
  // a time.
  for (controls::TXPListBox** list : {&ListBox1, &ListBox2}) {
    *list = new controls::TXPListBox(this);
    (*list)->setGeometry(8, 48, 310, 232);
    (*list)->setSortingEnabled(true);
    (*list)->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // In extended selection mode the current row and the selected rows can change separately, and
    // SelectedDefinition depends on both, so both signals refresh the usage text.
    connect(*list, &QListWidget::itemSelectionChanged, this, [this] { UsageChange(); });
    connect(*list, &QListWidget::currentRowChanged, this, [this] { UsageChange(); });
    connect(*list, &QListWidget::itemDoubleClicked, this, [this] { DblClick(); });
  }
  Memo1 = new controls::TXPMemo(this);
  Memo1->setGeometry(8, 286, 310, 90);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  Button3 = NewButton(this, "新建", 327, 48, 72);
  Button4 = NewButton(this, "修改", 327, 80, 72);
  Button5 = NewButton(this, "删除", 327, 112, 72);
  Button8 = NewButton(this, "确定", 327, 318, 72);
  Button8->setDefault(true);
  Button9 = NewButton(this, "取消", 327, 350, 72);
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
  connect(Button9, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

int TIndexManagerDlg::Box(const char* text, const char* caption, UINT type) {
  return MessageBox(Handle(), text, caption, type | MB_TOPMOST);
}

// Rebuilds the views from the manager. With signals blocked the usage text is left stale, so
// callers follow up with TabControl1Change.
void TIndexManagerDlg::Fill() {
  const QSignalBlocker blockTree(TreeView1), blockList1(ListBox1), blockList2(ListBox2);
  TreeView1->clear();
  ListBox1->clear();
  ListBox2->clear();
  for (CVxIndexGroup* g = manager_->first.get(); g; g = g->next.get()) {
    QTreeWidgetItem* root = NewNode(nullptr, platform::QStringFromGbk(g->name), g, false);
    TreeView1->addTopLevelItem(root);
    for (CVxIndex* d = g->first.get(); d; d = d->next.get()) {
      NewNode(root, ItemText(*d), d, true);
      AddListItem(ListBox1, ItemText(*d), d);
      // The third tab leaves out system indicators, so a system definition gets two rows in all
      // (tree and full list) and a user's own gets three.
      if (!(d->flags & kIndexSystem)) AddListItem(ListBox2, ItemText(*d), d);
    }
  }
  // NoUpdate makes the first row current without selecting it. SelectedDefinition therefore still
  // returns null on the list tabs until the user picks something.
  for (controls::TXPListBox* list : {ListBox1, ListBox2})
    if (list->count() > 0) list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

// Null means the tree tab is showing; callers use that to choose between list and tree handling.
controls::TXPListBox* TIndexManagerDlg::ShownList() const {
  switch (TabControl1->TabIndex()) {
    case 1:
      return ListBox1;
    case 2:
      return ListBox2;
    default:
      return nullptr;
  }
}

void TIndexManagerDlg::TabControl1Change(bool byUser) {
  const int tab = TabControl1->TabIndex();
  TreeView1->setVisible(tab == 0);
  ListBox1->setVisible(tab == 1);
  ListBox2->setVisible(tab == 2);
  // Focus moves only on a change by the user, not when the constructor or a command calls this.
  if (byUser) (tab == 0 ? static_cast<QWidget*>(TreeView1) : ShownList())->setFocus();
  UsageChange();
}

// On a list tab the current item must also be selected: a row that was deselected with Ctrl+click
// stays current but yields null. On the tree tab a group node yields null.
CVxIndex* TIndexManagerDlg::SelectedDefinition() const {
  if (controls::TXPListBox* list = ShownList()) {
    QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? DefinitionOf(item) : nullptr;
  }
  QTreeWidgetItem* node = TreeView1->currentItem();
  return node && node->data(0, kIsDefinitionRole).toBool() ? PointerOf<CVxIndex>(node) : nullptr;
}

// A definition node answers with its parent's group, so a command on an indicator knows where it
// belongs. The flat lists carry no group and give null.
CVxIndexGroup* TIndexManagerDlg::SelectedGroup() const {
  if (TabControl1->TabIndex() != 0) return nullptr;
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node) return nullptr;
  return PointerOf<CVxIndexGroup>(node->parent() ? node->parent() : node);
}

QTreeWidgetItem* TIndexManagerDlg::GroupNode(const CVxIndexGroup* group) const {
  for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
    if (PointerOf<CVxIndexGroup>(TreeView1->topLevelItem(i)) == group) return TreeView1->topLevelItem(i);
  return nullptr;
}

void TIndexManagerDlg::UsageChange() {
  const CVxIndex* d = SelectedDefinition();
  Memo1->setPlainText(d ? platform::QStringFromGbk(d->Usage()) : QString());
}

// The group "其它" and its node, made when missing; null when the group
// exists without a node.
CVxIndexGroup* TIndexManagerDlg::OtherGroup(QTreeWidgetItem** node) {
  // The literal is converted because group names are kept in GBK.
  const std::string name = platform::GBK(kOtherGroup);
  CVxIndexGroup* other = manager_->FindGroup(name.c_str());
  if (other) {
    *node = GroupNode(other);
    return *node ? other : nullptr;
  }
  auto fresh = std::make_unique<CVxIndexGroup>(name.c_str());
  // The address is taken before ownership moves to the manager; the object itself stays where it
  // is, so the node can store this pointer.
  other = fresh.get();
  manager_->AddGroup(std::move(fresh));
  *node = NewNode(nullptr, platform::QStringFromGbk(name), other, false);
  TreeView1->addTopLevelItem(*node);
  return other;
}

void TIndexManagerDlg::C1Click() {
  // The new group is visible only in the tree, so that tab is brought up before the prompt.
  TabControl1->setCurrentIndex(0);
  TabControl1Change(false);
  TInputTextDlg prompt(this);
  prompt.SetPrompt("新建指标分组", "请输入指标分组名称:", nullptr, TInputTextDlg::kPlainText, 31);
  while (prompt.ShowModal() == IDOK) {
    // Cut before the duplicate check, so the name compared is the name that will be stored, with
    // one byte left for the terminator.
    const std::string name = platform::GbkTruncate(prompt.Text(), kIndexGroupNameSize - 1);
    if (manager_->FindGroup(name.c_str())) {
      Box("同名的指标分组已经存在。  ", "错误", MB_OK | MB_ICONWARNING);
      continue;
    }
    auto group = std::make_unique<CVxIndexGroup>(name.c_str());
    QTreeWidgetItem* node = NewNode(nullptr, platform::QStringFromGbk(name), group.get(), false);
    manager_->AddGroup(std::move(group));
    TreeView1->addTopLevelItem(node);
    TreeView1->setCurrentItem(node);
    TreeView1->setFocus();
    changed_ = true;
    return;
  }
}

// Deletes the selected group but keeps its definitions by moving them to 其它. On the tree tab a
// selected indicator stands for its group.
void TIndexManagerDlg::D1Click() {
  CVxIndexGroup* group = SelectedGroup();
  if (!group) {
    Box("请先选中要删除的指标组。  ", "提示", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::string name = group->name;
  // 其它 receives the indicators of deleted groups, so it has to stay.
  if (name == platform::GBK(kOtherGroup)) {
    Box("分组“其它”不可删除。  ", "错误", MB_OK | MB_ICONERROR);
    return;
  }
  const std::string ask =
      "确定要删除指标组“" + platform::GbkToUtf8(name) + "”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。";
  if (Box(ask.c_str(), "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (group->first) {
    QTreeWidgetItem* otherNode = nullptr;
    CVxIndexGroup* other = OtherGroup(&otherNode);
    if (!other) return;
    // Walks to the empty link at the end of the 其它 chain, where the whole chain of the deleted
    // group is attached in one move.
    std::unique_ptr<CVxIndex>* tail = &other->first;
    while (*tail) tail = &(*tail)->next;
    // The nodes are made before the chain moves, while group->first still leads to exactly the
    // definitions being transferred.
    for (CVxIndex* d = group->first.get(); d; d = d->next.get())
      NewNode(otherNode, platform::QStringFromGbk(NameOf(*d)), d, true);
    *tail = std::move(group->first);
    // Moving the chain does not touch the counters. With 3 indicators in 其它 and 2 in the group,
    // they end as 5 and 0.
    other->count += group->count;
    group->count = 0;
  }
  // Looked up by address, so it must happen before the group is freed below.
  QTreeWidgetItem* node = GroupNode(group);
  // Walking the owning links rather than the groups lets the first group be removed in the same
  // way as a later one.
  for (std::unique_ptr<CVxIndexGroup>* slot = &manager_->first; *slot; slot = &(*slot)->next) {
    if (slot->get() != group) continue;
    // Holds the group while its successor moves into the slot, so the rest of the chain survives.
    // The group is freed on leaving this block, and the break is needed because the loop must not
    // go on from there.
    std::unique_ptr<CVxIndexGroup> dead = std::move(*slot);
    *slot = std::move(dead->next);
    break;
  }
  changed_ = true;
  // Deletes the old child nodes too. The rows in both lists stay valid, because the moved
  // definitions kept their addresses.
  delete node;
  TreeView1->setFocus();
}

// A null groupNode means the group has no tree node; the definition then appears in the lists
// alone.
void TIndexManagerDlg::AddDefinitionItems(CVxIndex* d, QTreeWidgetItem* groupNode, const QString& text) {
  if (groupNode) NewNode(groupNode, text, d, true);
  AddListItem(ListBox1, text, d);
  if (!(d->flags & kIndexSystem)) AddListItem(ListBox2, text, d);
}

void TIndexManagerDlg::Button3Click() {
  TIndexEditorDlg editor(this, manager_);
  if (editor.ShowModal() != IDOK) return;
  auto fresh = std::make_unique<CVxIndex>();
  // A separate copy is needed because the editor's own indicator is destroyed with the editor.
  fresh->Assign(editor.Index());
  CVxIndexGroup* group = SelectedGroup();
  QTreeWidgetItem* node = group ? GroupNode(group) : nullptr;
  // Without a selected group, as on the list tabs, the indicator goes to 其它. OtherGroup returns
  // null when that group exists but has no node, and the next line then fetches it without one.
  if (!group) group = OtherGroup(&node);
  if (!group) group = manager_->FindGroup(platform::GBK(kOtherGroup).c_str());
  // Kept because fresh is empty after the move, while the rows still need the address.
  CVxIndex* d = fresh.get();
  group->AddIndex(std::move(fresh));
  AddDefinitionItems(d, node, platform::QStringFromGbk(NameOf(*d)));
  changed_ = true;
}

// Asks again after a wrong entry until it matches or the user cancels. Used for editing and as the
// unlock step of an import.
bool TIndexManagerDlg::AskPassword(const CVxIndex& d) {
  TInputTextDlg prompt(this);
  prompt.SetPrompt("输入密码", "请输入指标公式的密码:", nullptr, TInputTextDlg::kPassword, 31);
  while (prompt.ShowModal() == IDOK) {
    if (SamePassword(prompt.Text(), d)) return true;
  }
  return false;
}

// The questions every change of an existing definition asks, the editor's
// and the import's alike.
bool TIndexManagerDlg::MayModify(const CVxIndex& d) {
  char text[128];
  if (NameIsOneOf(d, {"K", "TWR", "BAR", "OX"})) {
    std::snprintf(text, sizeof text, "指标 %s 不可修改。  ", NameUtf8(d).c_str());
    Box(text, "提示", MB_OK | MB_ICONWARNING);
    return false;
  }
  // An unset HasFormulaRight callback counts as having no right.
  if (NameIsOneOf(d, {"JZBD", "JZGZ", "JZSP"}) && !(HasFormulaRight && HasFormulaRight())) {
    Box("您没有使用此指标的权限。  ", "警告", MB_OK | MB_ICONWARNING);
    return false;
  }
  if ((d.flags & kIndexSystem) &&
      Box("确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ", "确认",
          MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return false;
  }
  return true;
}

// The password is asked for last, so an indicator that MayModify refuses does not prompt for it.
void TIndexManagerDlg::Button4Click() {
  CVxIndex* d = SelectedDefinition();
  if (!d || !MayModify(*d)) return;
  if ((d->flags & kIndexProtected) && !AskPassword(*d)) return;
  TIndexEditorDlg editor(this, manager_);
  editor.SetIndex(*d);
  if (editor.ShowModal() != IDOK) return;
  const CVxIndex& edited = editor.Index();
  // Charts need recalculating when the formula, parameters or pane kind differ, not when just the
  // description or usage text does. The relative flag counts only for an overlay. With 3 old and 3
  // new parameters, the first 3 records are compared byte by byte. All of this must run before
  // Assign overwrites the old values.
  const bool recompute =
      !platform::GbkEqualsNoCase(d->Formula(), edited.Formula()) || d->paramCount != edited.paramCount ||
      std::memcmp(d->params, edited.params,
                  sizeof(CVxIndexParam) * std::min<std::uint32_t>(d->paramCount, kMaxIndexParams)) != 0 ||
      d->PaneKind() != edited.PaneKind() ||
      (edited.PaneKind() == kIndexPaneOverlay && ((d->flags ^ edited.flags) & kIndexRelativeOverlay));
  // Assigns into the existing object, so its address, and with it the pointers in the rows, stays
  // valid.
  d->Assign(edited);
  if (recompute && NotifyWindow) {
    // PostMessage returns before the message is handled, so the name must sit in storage that
    // outlives this call and the dialog.
    std::memcpy(g_changedName, d->name, sizeof g_changedName);
    PostMessage(NotifyWindow, UM_INDICATOR_CHANGED, reinterpret_cast<WPARAM>(g_changedName), 0);
  }
  changed_ = true;
  // The selection did not change, so no signal would refresh the usage text.
  UsageChange();
}

// Runs backwards through children and rows, so a deletion does not shift the indexes still to be
// visited.
void TIndexManagerDlg::RemoveItems(const CVxIndex* d) {
  for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = TreeView1->topLevelItem(i);
    for (int j = root->childCount() - 1; j >= 0; --j)
      if (PointerOf<CVxIndex>(root->child(j)) == d) delete root->child(j);
  }
  for (controls::TXPListBox* list : {ListBox1, ListBox2})
    for (int i = list->count() - 1; i >= 0; --i)
      if (DefinitionOf(list->item(i)) == d) delete list->takeItem(i);
}

// Takes the definition out of its group and frees it; the caller's pointer is dangling afterwards.
void TIndexManagerDlg::Unlink(CVxIndex* d) {
  for (CVxIndexGroup* g = manager_->first.get(); g; g = g->next.get()) {
    for (std::unique_ptr<CVxIndex>* slot = &g->first; *slot; slot = &(*slot)->next) {
      if (slot->get() != d) continue;
      std::unique_ptr<CVxIndex> dead = std::move(*slot);
      *slot = std::move(dead->next);
      --g->count;
      return;
    }
  }
}

void TIndexManagerDlg::DeleteIndex(CVxIndex* d) {
  if (NameIsOneOf(*d, {"K", "VOL"})) {
    char text[96];
    std::snprintf(text, sizeof text, "指标 %s 不可删除。  ", NameUtf8(*d).c_str());
    Box(text, "提示", MB_OK | MB_ICONWARNING);
    return;
  }
  // The definition is freed before the message goes out, so its name is copied first. A local
  // buffer is enough here because SendMessage returns after the window has handled the message,
  // unlike the PostMessage in Button4Click.
  char name[kIndexNameSize];
  std::memcpy(name, d->name, sizeof name);
  // The rows go while the definition still exists: deleting them can change the current item and
  // run UsageChange, which reads definitions through row pointers.
  RemoveItems(d);
  changed_ = true;
  Unlink(d);
  // Told only once the definition is gone, so a chart copying it again
  // finds it undefined and stops drawing it.
  if (NotifyWindow) SendMessage(NotifyWindow, UM_INDICATOR_CHANGED, reinterpret_cast<WPARAM>(name), 0);
}

void TIndexManagerDlg::Button5Click() {
  if (controls::TXPListBox* list = ShownList()) {
    // The pointers are collected first because DeleteIndex removes rows, which shifts the indexes
    // and alters the selection.
    std::vector<CVxIndex*> chosen;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) chosen.push_back(DefinitionOf(list->item(i)));
    if (!chosen.empty()) {
      if (Box("确实要删除选中的指标吗？  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
      // A definition that may not be deleted gets its own message, and the loop carries on with
      // the others.
      for (CVxIndex* d : chosen) DeleteIndex(d);
      UsageChange();
      return;
    }
  } else if (CVxIndex* d = SelectedDefinition()) {
    char text[96];
    std::snprintf(text, sizeof text, "确实要删除指标 %s 吗？  ", NameUtf8(*d).c_str());
    if (Box(text, "确认", MB_YESNO | MB_ICONQUESTION) == IDYES) DeleteIndex(d);
    UsageChange();
    return;
  }
  // Reached from a list tab with no selected row and from the tree with no indicator selected,
  // such as when a group is current.
  Box("请先选中要删除的指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
}

void TIndexManagerDlg::Button8Click() {
  if (!selectMode_) {
    done(IDOK);
    return;
  }
  const CVxIndex* d = SelectedDefinition();
  if (!d) {
    Box("请先选择一个指标。  ", "提示", MB_OK | MB_ICONWARNING);
    return;
  }
  // Copies the name so that the choice does not depend on the definition staying alive.
  // selectedName_ must not be larger than the name field it is read from.
  std::memcpy(selectedName_, d->name, sizeof selectedName_);
  done(IDOK);
}

// Picks the indicator in select mode and edits it otherwise. A double click on a group node picks
// and edits nothing.
void TIndexManagerDlg::DblClick() {
  if (!selectMode_) {
    Button4Click();
    return;
  }
  if (!SelectedDefinition()) return;
  Button8->setFocus();
  Button8Click();
}

void TIndexManagerDlg::I1Click() {
  platform::FileDialogRequest request;
  request.owner = Handle();
  request.title = "指标导入";
  request.folder = ".";
  request.filters = {{"指标导出文件(*.vio)", "*.vio"}};
  request.mustExist = true;
  const std::optional<std::string> path = platform::ShowFileDialog(request);
  if (!path) return;
  ImportCallbacks callbacks;
  // An import replaces definitions only after the questions a change in
  // this dialog asks, then the overwrite question.
  callbacks.unlock = [this](const CVxIndex& existing) { return AskPassword(existing); };
  callbacks.confirmReplace = [this](const CVxIndex& existing, const CVxIndexGroup&, const CVxIndex&) {
    // A refusal by MayModify answers kNo, not kCancel, so it is reported as a no for this one
    // indicator.
    if (!MayModify(existing)) return ImportAnswer::kNo;
    char text[96];
    std::snprintf(text, sizeof text, "指标 %s 已存在，是否覆盖？  ", NameUtf8(existing).c_str());
    switch (Box(text, "确认", MB_YESNOCANCEL | MB_ICONQUESTION)) {
      case IDYES:
        return ImportAnswer::kYes;
      case IDNO:
        return ImportAnswer::kNo;
      default:
        return ImportAnswer::kCancel;
    }
  };
  const ImportResult result = ImportIndexFile(*manager_, *path, ExportKey, callbacks);
  // A null text stands for success; other results are shown and end the import here.
  if (const char* failure = ImportFailureText(result.status)) {
    Box(failure, "错误", MB_OK | MB_ICONERROR);
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "共导入 %d 个指标。  ", result.imported);
  Box(text, "导入完毕", MB_OK | MB_ICONINFORMATION);
  changed_ = true;
  // The import may have added or replaced definitions, so the rows are rebuilt from the manager
  // instead of being patched.
  Fill();
  TabControl1Change(false);
}

void TIndexManagerDlg::O1Click() {
  std::vector<ExportGroup> items;
  if (controls::TXPListBox* list = ShownList()) {
    std::vector<const CVxIndex*> chosen;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) chosen.push_back(DefinitionOf(list->item(i)));
    if (chosen.empty()) {
      Box("请先选中要导出的指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
      return;
    }
    // List rows do not know their group, so the selection is sorted into groups through the
    // manager.
    items = GroupSelection(*manager_, chosen);
  } else {
    CVxIndexGroup* group = SelectedGroup();
    if (!group) {
      Box("请先选中要导出的分组或指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
      return;
    }
    ExportGroup item{group, {}};
    // A selected indicator is exported alone; a selected group node exports its whole chain. A
    // group of 3 gives one item with 3 definitions.
    if (const CVxIndex* d = SelectedDefinition()) {
      item.definitions.push_back(d);
    } else {
      for (const CVxIndex* d = group->first.get(); d; d = d->next.get()) item.definitions.push_back(d);
    }
    items.push_back(std::move(item));
  }
  platform::FileDialogRequest request;
  request.owner = Handle();
  request.save = true;
  request.title = "指标导出";
  request.folder = ".";
  request.filters = {{"指标导出文件(*.vio)", "*.vio"}};
  std::string path;
  // Repeats until the path is free, the user agrees to overwrite, or the file dialog is cancelled.
  // Declining the overwrite brings the file dialog back.
  for (;;) {
    const std::optional<std::string> chosen = platform::ShowFileDialog(request);
    if (!chosen) return;
    // The extension is added before the existence test, so the file tested is the one that will be
    // written.
    path = WithVioExtension(*chosen);
    if (!platform::FileExists(path)) break;
    const std::string ask = "文件 " + path + " 已存在，覆盖吗？  ";
    if (Box(ask.c_str(), "确认", MB_YESNO | MB_ICONQUESTION) == IDYES) break;
  }
  // One prompt serves the whole export, so its check box keeps the user's choice.
  TInputTextDlg prompt(this);
  // Captures prompt by reference, so prompt must outlive passwords. The entry and the check box
  // state are handed back even on cancel; the return value tells whether the user confirmed.
  ExportPasswordStep passwords([&prompt](const CVxIndex& d, std::string* entry, bool* applyToAll) {
    const std::string text = "请输入指标 " + NameUtf8(d) + " 的密码:";
    prompt.SetPrompt("输入密码", text.c_str(), "所有加密指标均使用此密码", TInputTextDlg::kPassword, 31);
    prompt.CheckBox1->setChecked(*applyToAll);
    const bool ok = prompt.ShowModal() == IDOK;
    *entry = prompt.Text();
    *applyToAll = prompt.CheckBox1->isChecked();
    return ok;
  });
  const ExportResult result = ExportIndexes(items, path, ExportKey, passwords);
  char text[64];
  // Failure is tested first, so a write error is reported even if some indicators were already
  // counted as exported.
  if (result.failed) {
    Box("导出指标时出现错误：写入文件失败。  ", "错误", MB_OK | MB_ICONERROR);
  } else if (result.exported > 0) {
    std::snprintf(text, sizeof text, "共导出 %d 个指标。  ", result.exported);
    Box(text, "提示", MB_OK | MB_ICONINFORMATION);
  } else {
    Box("没有导出任何指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
  }
}

int ShowIndexManager(QWidget* owner, HWND mainWindow, std::function<bool()> hasFormulaRight, CVxIndexManager& manager) {
  // Held during the whole modal run because the dialog's rows point directly into the manager's
  // lists.
  manager.lock.Lock();
  int result = IDCANCEL;
  {
    // The inner block destroys the dialog before Unlock, so its destructor, which may start the
    // save, still runs under the lock.
    TIndexManagerDlg dialog(owner, false, &manager);
    dialog.NotifyWindow = mainWindow;
    dialog.HasFormulaRight = std::move(hasFormulaRight);
    result = dialog.ShowModal();
  }
  manager.lock.Unlock();
  return result;
}

}  // namespace formulaui
