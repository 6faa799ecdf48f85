// The hot-key dialog's check of typed keys, the cycle-order dialog's moves
// and its refusal of a single period, and the hot-key help text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <filesystem>

#include "app/commands/CommandTable.h"
#include "app/keydialogs/KeyDialogs.h"
#include "app/keys/HotKeyTable.h"
#include "app/support/CheckListInput.h"
#include "controls/ControlSetLook.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/WinMessages.h"

namespace {

// The test's start folder (the build's): the market environment moves into a folder of its own.
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

class KeyDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    table.Load(HotKeyFile());
  }
  void Type(app::TSetHotkeyDlg& d, int command, const char* text) {
    d.StringGrid1->item(d.RowOf(command), 1)->setText(QString::fromUtf8(text));
  }
  std::string Cell(app::TSetHotkeyDlg& d, int command) {
    return d.StringGrid1->item(d.RowOf(command), 1)->text().toStdString();
  }
  std::string Stored(int command) {
    return mkt::ProfileString(HotKeyFile(), "HotKey", "h" + std::to_string(command), "?");
  }
  MarketTestEnv env;
  HotKeyTable table;
};

TEST_F(KeyDialogsTest, TypedKeysAreCheckedAndProposedInTheirStoredForm) {
  struct Case {
    const char* typed;
    const char* proposed;  // nullptr: taken silently
    const char* stored;
  } cases[] = {
      {"ctrl+p", nullptr, "CTRL+P"},
      {"", nullptr, ""},
      {"SHIFT+CTRL+S", "CTRL+SHIFT+S", "CTRL+SHIFT+S"},
      {"CTRL+ENTER", "", ""},
  };
  for (const Case& c : cases) {
    env.driver.Dialogs().Clear();
    app::TSetHotkeyDlg dialog(nullptr, 0, table, HotKeyFile());
    Type(dialog, 59, c.typed);
    if (c.proposed != nullptr) env.driver.Dialogs().AnswerBox(IDYES);
    EXPECT_TRUE(dialog.Button1Click()) << c.typed;
    if (c.proposed == nullptr) {
      EXPECT_TRUE(env.Boxes().empty()) << c.typed;
    } else {
      const std::string name = CommandAt(59).name;
      ASSERT_EQ(env.Boxes().size(), 1u) << c.typed;
      EXPECT_EQ(env.Boxes()[0], "错误:“" + name + "”的快捷键“" + c.typed + "”格式不正确。点击“是”将其设置为“" +
                                    c.proposed + "”，点击“否”手工修改。");
      EXPECT_EQ(Cell(dialog, 59), c.proposed);
    }
    EXPECT_EQ(Stored(59), c.stored) << c.typed;
    EXPECT_EQ(FormatHotkey(table.OfCommand(59)), c.stored) << c.typed;
  }
}

TEST_F(KeyDialogsTest, NoKeepsTheDialogOpenAndCancelChangesNothing) {
  const std::string before2 = FormatHotkey(table.OfCommand(2));
  app::TSetHotkeyDlg dialog(nullptr, 0, table, HotKeyFile());
  Type(dialog, 2, "CTRL+Q");       // a good key on an earlier row
  Type(dialog, 59, "CTRL+ENTER");  // refused below
  env.driver.Dialogs().AnswerBox(IDNO);
  EXPECT_FALSE(dialog.Button1Click());
  EXPECT_EQ(Cell(dialog, 59), "CTRL+ENTER");
  // Nothing of the OK reached the table or the file.
  EXPECT_EQ(FormatHotkey(table.OfCommand(2)), before2);
  EXPECT_EQ(Stored(2), "?");
}

// The keys are typed in the grid's editor, always open on the current cell:
// 确定 takes what the editor holds without leaving the cell first. Both tabs
// are drawn in the control set's look.
TEST_F(KeyDialogsTest, OkTakesTheKeyInTheOpenCellEditorAndBothTabsWearTheControlSetsLook) {
  app::TSetHotkeyDlg dialog(nullptr, 0, table, HotKeyFile());
  dialog.show();
  env.driver.ProcessPending();
  dialog.StringGrid1->setFocus();
  dialog.StringGrid1->setCurrentCell(dialog.RowOf(59), 1);
  QCoreApplication::processEvents();
  auto* editor = qobject_cast<QLineEdit*>(dialog.StringGrid1->indexWidget(dialog.StringGrid1->currentIndex()));
  ASSERT_NE(editor, nullptr) << "the editor is open on the current cell";
  editor->setText("ctrl+p");
  for (int tab = 0; tab < 2; ++tab) {
    dialog.TabControl1->ChangeTo(tab);
    env.driver.ProcessPending();
    EXPECT_EQ(dialog.StringGrid1->isVisible(), tab == 0);
    EXPECT_EQ(dialog.Memo1->isVisible(), tab == 1);
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string file = "hotkey_dialog_tab" + std::to_string(tab) + ".png";
    ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    EXPECT_EQ(controlstest::StockLooking(dialog, shot), std::vector<std::string>{}) << file;
    EXPECT_EQ(apptest::LeftEdgeOf(tab == 0 ? static_cast<QWidget*>(dialog.StringGrid1) : dialog.Memo1), "#7f9db9")
        << "the flat frame";
  }
  dialog.TabControl1->ChangeTo(0);
  EXPECT_TRUE(dialog.Button1Click());
  EXPECT_EQ(Stored(59), "CTRL+P");
}

TEST_F(KeyDialogsTest, CycleOrderMovesRunsAndRefusesOnePeriod) {
  for (int i = 0; i < kPeriodCount; ++i) {
    Settings().cycleOrder[i] = static_cast<std::uint8_t>(i);
    Settings().cycleFlags[i] = i < 3;
  }
  Settings().cycleOrder[4] = 99;  // outside 0-14: not listed
  app::TCycleOrder dialog(nullptr, 0);
  ASSERT_EQ(dialog.CheckListBox1->count(), 14);
  auto labels = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.push_back(dialog.CheckListBox1->item(i)->text().toStdString());
    return out;
  };
  dialog.CheckListBox1->item(0)->setSelected(true);
  dialog.MoveUpClick();  // the first line: nothing
  EXPECT_EQ(labels(), (std::vector<std::string>{"闪电图", "1分钟", "3分钟", "任意分"}));
  dialog.CheckListBox1->clearSelection();
  dialog.CheckListBox1->item(2)->setSelected(true);
  dialog.CheckListBox1->item(3)->setSelected(true);
  dialog.MoveUpClick();  // a selected run moves up one place
  EXPECT_EQ(labels(), (std::vector<std::string>{"闪电图", "3分钟", "任意分", "1分钟"}));
  dialog.CheckListBox1->clearSelection();
  dialog.CheckListBox1->item(13)->setSelected(true);
  dialog.MoveDownClick();  // the last line: nothing
  EXPECT_EQ(dialog.CheckListBox1->item(13)->text(), QString::fromUtf8("240分钟"));

  for (int i = 0; i < dialog.CheckListBox1->count(); ++i) dialog.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
  dialog.CheckListBox1->item(1)->setCheckState(Qt::Checked);
  EXPECT_FALSE(dialog.OkClick());
  EXPECT_EQ(env.Boxes(), (std::vector<std::string>{"错误:请至少勾选 2 种周期，以实现周期的循环。  "}));
  EXPECT_EQ(mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", "?"), "?");
  EXPECT_EQ(Settings().cycleOrder[1], 2);  // the edited order is in use, unsaved
  dialog.CheckListBox1->item(2)->setCheckState(Qt::Checked);
  EXPECT_TRUE(dialog.OkClick());
  EXPECT_NE(mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", "?"), "?");
}

// The period list is the house's flat check list: a click on a period's box
// ticks it, and the order and ticks it then shows are what OK saves.
TEST_F(KeyDialogsTest, CycleOrderTakesAClickedTickAndSavesWhatTheListShows) {
  for (int i = 0; i < kPeriodCount; ++i) {
    Settings().cycleOrder[i] = static_cast<std::uint8_t>(i);
    Settings().cycleFlags[i] = i == 0;
  }
  app::TCycleOrder dialog(nullptr, 0);
  dialog.show();
  env.driver.ProcessPending();
  QListWidget* list = dialog.CheckListBox1;
  EXPECT_EQ(apptest::LeftEdgeOf(list), "#7f9db9") << "the flat frame";
  apptest::ClickTickBox(env.driver, list, 2, &dialog, dialog.Handle());  // 3分钟
  ASSERT_EQ(list->item(2)->checkState(), Qt::Checked);
  list->clearSelection();
  list->item(2)->setSelected(true);
  dialog.MoveUpClick();
  ASSERT_TRUE(dialog.OkClick());
  const std::string saved = mkt::ProfileString(UserFile("SETTING.INI"), "Parameter", "CycleOrder", "?");
  EXPECT_EQ(saved.rfind("1T,13,01,", 0), 0u) << saved;  // 闪电图, then the ticked 3分钟 above 1分钟
}

TEST(HotkeyHelp, HeadedAndLinedUp) {
  const std::string text = app::HotkeyHelpText();
  EXPECT_EQ(text.rfind("系统默认快捷键\n\n", 0), 0u);
  EXPECT_NE(text.find("Shift+Ctrl+S      反向页面循环\n"), std::string::npos);
  EXPECT_NE(text.find("ESC               后退\n"), std::string::npos);
}

}  // namespace
