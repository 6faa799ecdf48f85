// The indicator manager dialog on a small live manager: groups, new, modify
// and delete with what charts are told, protected names, rights, passwords,
// select mode, import and export.
#include <filesystem>
#include <thread>

#include "FormulaUiTestSupport.h"
#include "formula/IndexExport.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TIndexManagerDlg.h"
#include "formulaui/TInputTextDlg.h"

namespace formulaui_test {
namespace {

using formulaui::TIndexEditorDlg;
using formulaui::TIndexManagerDlg;
using formulaui::TInputTextDlg;

// Groups 均线 (MA, EXPMA, BBI), 成交量 (VOL, AMOUNT), 其它 (K, MACD with
// a password, JZBD), every one a system definition except EXPMA and MACD.
class ManagerTest : public FormulaUiTest {
 protected:
  void SetUp() override {
    FormulaUiTest::SetUp();
    AddGroup("均线", MakeDefinition("MA", "MA1:MA(C,5);", kIndexSystem | kIndexPaneMain, "均线"),
             MakeDefinition("EXPMA", "E1:EMA(C,12);", 0, "指数平均"),
             MakeDefinition("BBI", "B:MA(C,3);", kIndexSystem));
    AddGroup("成交量", MakeDefinition("VOL", "V:VOL;", kIndexSystem),
             MakeDefinition("AMOUNT", "A:AMOUNT;", kIndexSystem));
    auto macd = MakeDefinition("MACD", "DIF:EMA(C,12)-EMA(C,26);", kIndexProtected);
    std::strcpy(macd->password, "Secret");
    AddParam(*macd, "N", 1, 100, 12);
    macd->SetUsage("usage of macd");
    AddGroup("其它", MakeDefinition("K", "K:C;", kIndexSystem), std::move(macd),
             MakeDefinition("JZBD", "J:C;", kIndexSystem));
  }
  template <class... Definitions>
  void AddGroup(const char* name, Definitions... definitions) {
    auto g = std::make_unique<CVxIndexGroup>(GBK(name).c_str());
    (g->AddIndex(std::move(definitions)), ...);
    manager_.AddGroup(std::move(g));
  }
  std::unique_ptr<TIndexManagerDlg> Open(bool selectMode = false) {
    auto d = std::make_unique<TIndexManagerDlg>(nullptr, selectMode, &manager_);
    d->NotifyWindow = frame_.Handle();
    d->StartSave = [this] { ++saves_; };
    return d;
  }
  // The count of every group agrees with its chain, and GetIndexAt numbers
  // every definition once.
  void ExpectCountsAgree() {
    int total = 0;
    for (const CVxIndexGroup* g = manager_.first.get(); g; g = g->next.get()) {
      int chain = 0;
      for (const CVxIndex* d = g->first.get(); d; d = d->next.get()) ++chain;
      EXPECT_EQ(g->count, chain) << g->name;
      total += chain;
    }
    EXPECT_NE(manager_.GetIndexAt(total - 1), nullptr);
    EXPECT_EQ(manager_.GetIndexAt(total), nullptr);
  }
  QTreeWidgetItem* Node(TIndexManagerDlg& d, const char* groupUtf8, const char* nameUtf8 = nullptr) {
    for (int i = 0; i < d.TreeView1->topLevelItemCount(); ++i) {
      QTreeWidgetItem* root = d.TreeView1->topLevelItem(i);
      if (root->text(0) != Q(groupUtf8)) continue;
      if (!nameUtf8) return root;
      for (int j = 0; j < root->childCount(); ++j)
        if (root->child(j)->text(0).section(' ', 0, 0) == Q(nameUtf8)) return root->child(j);
    }
    return nullptr;
  }
  void SelectInList(TIndexManagerDlg& d, int tab, std::initializer_list<const char*> names) {
    d.TabControl1->setCurrentIndex(tab);
    controls::TXPListBox* list = tab == 1 ? d.ListBox1 : d.ListBox2;
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
      for (const char* n : names)
        if (list->item(i)->text().section(' ', 0, 0) == Q(n)) {
          list->setCurrentRow(i, QItemSelectionModel::Select);
        }
  }
  // The next password prompts answer these entries with OK, then Cancel.
  void AnswerPrompts(std::vector<std::string> entries, bool thenCancel = false) {
    for (const std::string& e : entries)
      Answer<TInputTextDlg>("TInputTextDlg", IDOK,
                            [e](TInputTextDlg& p) { p.Edit1->setText(platform::QStringFromGbk(e)); });
    if (thenCancel) dialogs().AnswerDialog("TInputTextDlg", IDCANCEL);
  }
  // The editor opened by 修改 accepts after `edit` changed it.
  template <class Edit>
  void AnswerEditor(Edit edit) {
    Answer<TIndexEditorDlg>("TIndexEditorDlg", IDOK, [edit](TIndexEditorDlg& e) {
      edit(e);
      e.Button1Click();
      ASSERT_EQ(e.result(), IDOK) << e.StaticText1->text().toStdString();
    });
  }

  CVxIndexManager manager_;
  FrameStandIn frame_{manager_};
  int saves_ = 0;
};

TEST_F(ManagerTest, ViewsShowEveryDefinitionAndTheUsersOwn) {
  auto d = Open();
  EXPECT_EQ(d->windowTitle(), Q("指标管理"));
  ASSERT_EQ(d->TreeView1->topLevelItemCount(), 3);
  EXPECT_EQ(Node(*d, "均线", "MA")->text(0), Q("MA 均线"));
  EXPECT_EQ(d->ListBox1->count(), 8);
  EXPECT_EQ(d->ListBox2->count(), 2);  // EXPMA, MACD
  EXPECT_TRUE(d->ListBox1->isHidden());
  d->TabControl1->setCurrentIndex(2);
  EXPECT_FALSE(d->ListBox2->isHidden());
  EXPECT_TRUE(d->TreeView1->isHidden());
  d->TabControl1->setCurrentIndex(0);
  d->TreeView1->setCurrentItem(Node(*d, "其它", "MACD"));
  EXPECT_EQ(d->Memo1->toPlainText(), Q("usage of macd"));
  d.reset();
  EXPECT_EQ(saves_, 0);  // nothing changed, nothing saved
}

TEST_F(ManagerTest, NewAndDeleteGroupMoveDefinitionsToOther) {
  auto d = Open();
  AnswerPrompts({GBK("均线")});  // taken
  AnswerPrompts({""});           // an empty name is free
  d->C1Click();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "同名的指标分组已经存在。  ");
  ASSERT_NE(manager_.FindGroup(""), nullptr);
  EXPECT_EQ(d->TreeView1->topLevelItemCount(), 4);

  // 其它 itself cannot go.
  d->TreeView1->setCurrentItem(Node(*d, "其它"));
  d->D1Click();
  EXPECT_EQ(BoxTexts().back(), "分组“其它”不可删除。  ");
  // Deleting 均线 moves its three definitions to the end of 其它.
  d->TreeView1->setCurrentItem(Node(*d, "均线", "EXPMA"));
  dialogs().AnswerBox(IDYES);
  d->D1Click();
  EXPECT_EQ(BoxTexts().back(), "确定要删除指标组“均线”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。");
  EXPECT_EQ(manager_.FindGroup(GBK("均线").c_str()), nullptr);
  const CVxIndexGroup* other = manager_.FindGroup(GBK("其它").c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->count, 6);
  ExpectCountsAgree();
  EXPECT_STREQ(manager_.GetIndexAt(2)->name, "K");  // 成交量 now first
  EXPECT_STREQ(manager_.GetIndexAt(7)->name, "BBI");
  EXPECT_EQ(Node(*d, "均线"), nullptr);
  EXPECT_EQ(Node(*d, "其它")->childCount(), 6);
  EXPECT_TRUE(d->Changed());
  d.reset();
  EXPECT_EQ(saves_, 1);
}

TEST_F(ManagerTest, DeletingTheLastGroupsCreatesOther) {
  // A group named 其它 with a trailing blank is an ordinary group.
  manager_.FindGroup(GBK("其它").c_str())->name[4] = ' ';
  auto d = Open();
  d->TreeView1->setCurrentItem(d->TreeView1->topLevelItem(2));
  dialogs().AnswerBox(IDYES);
  d->D1Click();
  const CVxIndexGroup* other = manager_.FindGroup(GBK("其它").c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->count, 3);
  EXPECT_EQ(manager_.first->next->next.get(), other);
  ExpectCountsAgree();
}

TEST_F(ManagerTest, NewDefinitionGoesToTheSelectedGroupOrOther) {
  auto d = Open();
  AnswerEditor([](TIndexEditorDlg& e) {
    e.Edit1->setText("MINE");
    e.RichEdit1->setPlainText("X:C;");
  });
  d->TabControl1->setCurrentIndex(1);
  d->Button3Click();
  CVxIndexGroup* home = nullptr;
  ASSERT_NE(manager_.FindIndex("MINE", &home), nullptr);
  EXPECT_EQ(std::string(home->name), GBK("其它"));
  EXPECT_EQ(d->ListBox1->count(), 9);
  EXPECT_EQ(d->ListBox2->count(), 3);
  ExpectCountsAgree();
  EXPECT_TRUE(frame_.notices.empty());
}

TEST_F(ManagerTest, ProtectedNamesAndRightsRefuseChanges) {
  auto d = Open();
  d->TreeView1->setCurrentItem(Node(*d, "其它", "K"));
  d->Button4Click();
  d->TreeView1->setCurrentItem(Node(*d, "其它", "JZBD"));
  d->Button4Click();
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0], "指标 K 不可修改。  ");
  EXPECT_EQ(BoxTexts()[1], "您没有使用此指标的权限。  ");
  EXPECT_EQ(dialogs().Boxes()[1].caption, "警告");
  EXPECT_TRUE(dialogs().Dialogs().empty());  // no editor opened
  // With the right the system question comes; No ends it.
  d->HasFormulaRight = [] { return true; };
  dialogs().AnswerBox(IDNO);
  d->Button4Click();
  EXPECT_EQ(BoxTexts().back(), "确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ");
  EXPECT_TRUE(dialogs().Dialogs().empty());
  EXPECT_FALSE(d->Changed());
}

TEST_F(ManagerTest, PasswordIsAskedUntilRightOrCancelled) {
  auto d = Open();
  d->TreeView1->setCurrentItem(Node(*d, "其它", "MACD"));
  AnswerPrompts({"wrong"}, true);
  d->Button4Click();
  ASSERT_EQ(dialogs().Dialogs().size(), 2u);
  EXPECT_EQ(dialogs().Dialogs()[0].caption, "输入密码");
  EXPECT_EQ(dialogs().Dialogs()[1].name, "TInputTextDlg");  // cancelled: no editor
  // Other letter case is accepted.
  AnswerPrompts({"wrong", "SECRET"});
  AnswerEditor([](TIndexEditorDlg&) {});
  d->Button4Click();
  ASSERT_EQ(dialogs().Dialogs().size(), 5u);
  EXPECT_EQ(dialogs().Dialogs()[4].name, "TIndexEditorDlg");
  EXPECT_TRUE(d->Changed());
}

TEST_F(ManagerTest, OnlyChangesChartsDrawTell2125) {
  auto d = Open();
  d->TreeView1->setCurrentItem(Node(*d, "均线", "EXPMA"));
  AnswerEditor([](TIndexEditorDlg& e) { e.Edit2->setText(Q("只改描述")); });
  d->Button4Click();
  driver().ProcessPending();
  EXPECT_TRUE(frame_.notices.empty());
  EXPECT_EQ(std::string(manager_.FindIndex("EXPMA")->description), GBK("只改描述"));

  d->TreeView1->setCurrentItem(Node(*d, "其它", "MACD"));
  AnswerPrompts({"Secret"});
  AnswerEditor([](TIndexEditorDlg& e) { e.StringGrid1->SetCell(4, 1, "26"); });
  d->Button4Click();
  driver().ProcessPending();
  ASSERT_EQ(frame_.notices.size(), 1u);
  EXPECT_EQ(frame_.notices[0].name, "MACD");
  EXPECT_EQ(manager_.FindIndex("MACD")->params[0].defaultValue, 26);
  EXPECT_EQ(manager_.FindIndex("MACD")->flags & kIndexProtected, kIndexProtected);
  ExpectCountsAgree();
}

TEST_F(ManagerTest, DeletingSeveralKeepsVolAndTellsChartsAfterRemoval) {
  auto d = Open();
  SelectInList(*d, 1, {"EXPMA", "VOL", "AMOUNT", "BBI"});
  dialogs().AnswerBox(IDYES);
  d->Button5Click();
  EXPECT_EQ(BoxTexts()[0], "确实要删除选中的指标吗？  ");
  EXPECT_EQ(BoxTexts()[1], "指标 VOL 不可删除。  ");
  EXPECT_EQ(BoxTexts().size(), 2u);
  for (const char* gone : {"EXPMA", "AMOUNT", "BBI"}) EXPECT_EQ(manager_.FindIndex(gone), nullptr) << gone;
  EXPECT_NE(manager_.FindIndex("VOL"), nullptr);
  EXPECT_EQ(d->ListBox1->count(), 5);
  EXPECT_EQ(d->ListBox2->count(), 1);
  EXPECT_EQ(Node(*d, "均线")->childCount(), 1);
  ExpectCountsAgree();
  // Each chart heard of it when the definition was already gone, so a copy
  // by name now fails instead of drawing the old one.
  ASSERT_EQ(frame_.notices.size(), 3u);
  for (const auto& n : frame_.notices) EXPECT_FALSE(n.stillDefined) << n.name;
  EXPECT_EQ(frame_.notices[0].name, "AMOUNT");  // from the top of the sorted list

  // One definition on the tree tab.
  d->TabControl1->setCurrentIndex(0);
  d->TreeView1->setCurrentItem(Node(*d, "均线", "MA"));
  dialogs().AnswerBox(IDNO);
  d->Button5Click();
  EXPECT_EQ(BoxTexts().back(), "确实要删除指标 MA 吗？  ");
  EXPECT_NE(manager_.FindIndex("MA"), nullptr);
  d->TreeView1->setCurrentItem(Node(*d, "均线"));
  d->Button5Click();
  EXPECT_EQ(BoxTexts().back(), "请先选中要删除的指标。  ");
}

TEST_F(ManagerTest, SelectModeReturnsTheChosenName) {
  auto d = Open(true);
  EXPECT_EQ(d->windowTitle(), Q("选择指标"));
  d->Button8Click();
  EXPECT_EQ(BoxTexts().back(), "请先选择一个指标。  ");
  d->TreeView1->setCurrentItem(Node(*d, "成交量", "AMOUNT"));
  d->DblClick();
  EXPECT_EQ(d->result(), IDOK);
  EXPECT_STREQ(d->SelectedName(), "AMOUNT");
}

TEST_F(ManagerTest, ExportAsksPasswordsAndImportAsksWhatTheDialogAsks) {
  auto d = Open();
  const std::string file = tree_.path("bin/set");
  // Export 其它 (K, MACD protected, JZBD): MACD's password is asked once.
  d->TreeView1->setCurrentItem(Node(*d, "其它"));
  driver().CommonDialogs().AnswerFile(file);
  AnswerPrompts({"secret"});
  d->O1Click();
  EXPECT_EQ(BoxTexts().back(), "共导出 3 个指标。  ");
  EXPECT_EQ(driver().CommonDialogs().FileRequests()[0].title, "指标导出");
  ASSERT_TRUE(std::filesystem::exists(file + ".vio"));

  // Import it back: K is never replaced; MACD's file copy carries its
  // password; JZBD needs the right; each replacement is asked about.
  std::strcpy(manager_.FindIndex("MACD")->password, "Changed");
  driver().CommonDialogs().AnswerFile(file + ".vio");
  AnswerPrompts({"changed"});  // MACD: its current password
  dialogs().AnswerBox(IDYES);  // replace MACD?
  dialogs().AnswerBox(IDOK);   // JZBD: no right
  dialogs().AnswerBox(IDOK);   // the count
  d->I1Click();
  const std::vector<std::string> texts = BoxTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 3], "指标 MACD 已存在，是否覆盖？  ");
  EXPECT_EQ(texts[texts.size() - 2], "您没有使用此指标的权限。  ");
  EXPECT_EQ(texts.back(), "共导入 1 个指标。  ");
  EXPECT_STREQ(manager_.FindIndex("MACD")->password, "Secret");
  EXPECT_TRUE(d->Changed());
  ExpectCountsAgree();
  d.reset();
  EXPECT_EQ(saves_, 1);
}

TEST_F(ManagerTest, ExportWithoutSelectionOrPasswordsWritesNothing) {
  auto d = Open();
  d->TabControl1->setCurrentIndex(1);
  d->ListBox1->clearSelection();
  d->O1Click();
  EXPECT_EQ(BoxTexts().back(), "请先选中要导出的指标。  ");
  SelectInList(*d, 2, {"MACD"});
  driver().CommonDialogs().AnswerFile(tree_.path("bin/none.vio"));
  AnswerPrompts({}, true);
  d->O1Click();
  EXPECT_EQ(BoxTexts().back(), "没有导出任何指标。  ");
  EXPECT_FALSE(std::filesystem::exists(tree_.path("bin/none.vio")));
}

TEST_F(ManagerTest, ShowIndexManagerReleasesTheLockAfterTheDialog) {
  dialogs().AnswerDialog("TIndexManagerDlg", IDOK);
  EXPECT_EQ(formulaui::ShowIndexManager(
                nullptr, frame_.Handle(), [] { return false; }, manager_),
            IDOK);
  // Another thread (a save) can take it now.
  std::thread save([this] {
    manager_.lock.Lock();
    manager_.lock.Unlock();
  });
  save.join();
}

}  // namespace
}  // namespace formulaui_test
