// The block dialogs in the running program against the test quote service:
// 板块设置 makes a user block (found by typing in the editor), the block menu
// lists it, the quote list shows it as a tab; deleting it takes it from the
// menu and the list. Pictures of the block list, the editor and the market
// list are written and checked.
#include <QDir>
#include <filesystem>

#include "QuoteServiceFrame.h"
#include "app/menus/MainMenu.h"
#include "controls/MenuItem.h"
#include "formula/IndexFiles.h"
#include "formula/VxIndexManager.h"
#include "formulaui/TIndexManagerDlg.h"
#include "kline/KLineModel.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/UtilSettings.h"
#include "net/LoginState.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ScriptedDialogs.h"
#include "quotes/BlockDialogs.h"
#include "quotes/TReport.h"

namespace {

using quotes::TEdtBlk;
using quotes::TModiBk;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class BlockDialogsRunTest : public apptest::QuoteServiceFrameTest {
 protected:
  platform::ScriptedDialogs& Dialogs() { return env_.driver.Dialogs(); }
  // Captions of the block menu's user block submenu.
  QStringList UserBlockMenu() {
    QStringList out;
    controls::TMenuItem* blocks = frame_->Menu() != nullptr ? frame_->Menu()->Find("N2") : nullptr;
    for (int i = 0; blocks != nullptr && i < blocks->Count(); ++i) {
      controls::TMenuItem* group = blocks->Item(i);
      if (group->Caption != Q("自选板块")) continue;
      for (int j = 0; j < group->Count(); ++j) out << group->Item(j)->Caption;
    }
    return out;
  }
  // The widget's picture, saved under the build folder.
  static QImage Shot(QWidget* w, const char* file) {
    const QImage image = w->grab().toImage();
    image.save(QString::fromStdString((apptest::kBuildFolder / file).string()));
    return image;
  }
  // Pixels darker than mid grey inside the widget's rectangle of the picture.
  static int Dark(const QImage& image, const QWidget* child) {
    const QRect r = child->geometry() & image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    return n;
  }
  static int Light(const QImage& image, const QWidget* child) {
    const QRect r = child->geometry() & image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) > 230 ? 1 : 0;
    return n;
  }
};

TEST_F(BlockDialogsRunTest, AUserBlockMadeAndDeletedReachesTheMenuAndTheListWithPictures) {
  TReport* list = FirstView<TReport>();
  ASSERT_NE(list, nullptr);
  TBlockGroup* blocks = frame_->BlockTables();
  ASSERT_NE(blocks, nullptr);

  int made = -1;
  int memberCount = 0;
  Dialogs().AnswerDialog("TEdtBlk", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* dialog = static_cast<TEdtBlk*>(call.dialog);
    dialog->show();
    Dialogs().AnswerDialog("TModiBk", IDOK, [&](const platform::ModalDialogCall& inner) {
      auto* editor = static_cast<TModiBk*>(inner.dialog);
      editor->show();
      editor->NameEdit->setText(Q("我的期货"));
      // The futures market's block: its candidates, narrowed by typed code.
      for (int i = 0; i < editor->MarketCombo->count(); ++i)
        if (blocks->Block(i).type == kBlockMarket && blocks->Block(i).market == 2)
          editor->MarketCombo->setCurrentIndex(i);
      const std::size_t all = editor->Candidates().size();
      editor->CodeEdit->setText("cu");
      editor->CodeChange();
      ASSERT_GT(editor->Candidates().size(), 0u);
      EXPECT_LT(editor->Candidates().size(), all);
      editor->AddAllClick();
      memberCount = static_cast<int>(editor->Members().size());
      const QImage shot = Shot(editor, "block_editor.png");
      EXPECT_GT(Dark(shot, editor->MemberList), 50) << "member names in the list";
      EXPECT_GT(Light(shot, editor->MemberList), 2000) << "on the list's white";
      EXPECT_GT(Dark(shot, editor->CandidateList), 50);
      editor->OkClick();
    });
    dialog->NewClick();
    ASSERT_FALSE(dialog->Ids().empty());
    made = dialog->Ids().back();
    const QImage shot = Shot(dialog, "block_list.png");
    EXPECT_GT(Dark(shot, dialog->List), 50) << "the new block's row";
    EXPECT_GT(Dark(shot, dialog->NewButton), 20) << "the editing buttons are shown";
  });
  frame_->RunMenuCommand(app::MenuCommand::kBlockSettings);
  env_.driver.ProcessPending();
  ASSERT_GE(made, 0);
  const BlockRecord* b = blocks->FindBlockById(made);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<int>(b->memberCount), memberCount);
  EXPECT_TRUE(UserBlockMenu().contains(Q("我的期货"))) << "the block menu was rebuilt";

  // The quote list shows the block in a new tab.
  const int tabsBefore = list->TabCount();
  ASSERT_TRUE(list->ShowBlockTab(made, false));
  EXPECT_EQ(list->TabCount(), tabsBefore + 1);
  EXPECT_EQ(list->RowCount(), memberCount);

  // Deleted in the block list: gone from the menu and from the list's tabs.
  Dialogs().AnswerDialog("TEdtBlk", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* dialog = static_cast<TEdtBlk*>(call.dialog);
    const auto& ids = dialog->Ids();
    const auto at = std::find(ids.begin(), ids.end(), made) - ids.begin();
    dialog->List->setCurrentItem(dialog->List->topLevelItem(static_cast<int>(at)));
    Dialogs().AnswerBox(IDYES);
    dialog->DeleteClick();
  });
  frame_->RunMenuCommand(app::MenuCommand::kBlockSettings);
  env_.driver.ProcessPending();
  EXPECT_EQ(blocks->FindBlockById(made), nullptr);
  EXPECT_FALSE(UserBlockMenu().contains(Q("我的期货")));
  EXPECT_EQ(list->TabCount(), tabsBefore);
  for (int i = 0; i < list->TabCount(); ++i) EXPECT_NE(list->m_Attr.blocks[i], made);
  EXPECT_NE(list->m_Attr.currentBlock, static_cast<std::uint32_t>(made));

  // The market list of 模拟市场开盘.
  Dialogs().AnswerDialog("TMarketSelectDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* dialog = static_cast<quotes::TMarketSelectDlg*>(call.dialog);
    dialog->show();
    ASSERT_GT(dialog->List->topLevelItemCount(), 0);
    dialog->List->setCurrentItem(dialog->List->topLevelItem(0));
    const QImage shot = Shot(dialog, "market_select.png");
    EXPECT_GT(Dark(shot, dialog->List), 30) << "market rows";
    EXPECT_EQ(dialog->windowTitle(), Q("市场选择"));
  });
  frame_->RunMenuCommand(app::MenuCommand::kOpenMarket);
  EXPECT_EQ(Dialogs().Unanswered(), 0);
}

}  // namespace

namespace {

// A user block or a settings file that cannot be written: the change would
// be gone at the next start, so the user is told, once for each failure
// however many writes it took.
TEST_F(BlockDialogsRunTest, FailedSavesOfTheUserBlocksAndTheSettingsAreTold) {
  TBlockGroup* blocks = frame_->BlockTables();
  ASSERT_NE(blocks, nullptr);
  ASSERT_NE(blocks->FindUserBlockGroup(), nullptr);
  const std::string blockFile = platform::ResolvePath(blocks->FindUserBlockGroup()->file);
  const std::string setting = platform::ResolvePath(UserFile("SETTING.INI"));
  ASSERT_TRUE(blocks->SaveUserBlocks());
  ASSERT_TRUE(mkt::WriteProfileString(setting, "Parameter", "QuoteCol", "2"));
  env_.driver.ProcessPending();
  Dialogs().Clear();
  namespace fs = std::filesystem;
  const auto readOnly = [](const std::string& path, bool on) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    on ? fs::perm_options::remove : fs::perm_options::add);
  };
  readOnly(blockFile, true);
  readOnly(setting, true);

  // Saved as the block dialogs and the frame save them: two failing writes
  // of the settings and one of the blocks, told in one box after the handler.
  EXPECT_FALSE(blocks->SaveUserBlocks());
  EXPECT_FALSE(mkt::WriteProfileString(setting, "Parameter", "QuoteCol", "3"));
  EXPECT_FALSE(mkt::WriteProfileString(setting, "Parameter", "QuoteBoard", "1"));
  EXPECT_TRUE(Dialogs().Boxes().empty()) << "not inside the handler that saved";
  env_.driver.ProcessPending();
  ASSERT_EQ(Dialogs().Boxes().size(), 1u);
  const std::string& text = Dialogs().Boxes()[0].text;
  EXPECT_NE(text.find("无法保存"), std::string::npos) << text;
  EXPECT_NE(text.find(fs::path(blockFile).filename().string()), std::string::npos) << text;
  EXPECT_NE(text.find("SETTING.INI"), std::string::npos) << text;
  EXPECT_EQ(Dialogs().Boxes()[0].type & MB_ICONWARNING, UINT{MB_ICONWARNING});

  // A write that changes nothing fails nothing; a new failure is told again.
  EXPECT_TRUE(mkt::WriteProfileString(setting, "Parameter", "QuoteCol", "2"));
  env_.driver.ProcessPending();
  EXPECT_EQ(Dialogs().Boxes().size(), 1u);
  EXPECT_FALSE(blocks->SaveUserBlocks());
  env_.driver.ProcessPending();
  EXPECT_EQ(Dialogs().Boxes().size(), 2u);

  readOnly(blockFile, false);
  readOnly(setting, false);
}

}  // namespace

namespace {

// The close saves the settings; when the file cannot be written the trader
// is told before the program ends, not by a box left for a loop that no
// longer runs.
TEST_F(BlockDialogsRunTest, FailedSavesOfTheCloseAreToldBeforeItEnds) {
  namespace fs = std::filesystem;
  const std::string setting = platform::ResolvePath(UserFile("SETTING.INI"));
  ASSERT_TRUE(mkt::WriteProfileString(setting, "Parameter", "WndPos", "0,1,2,3,4"));
  env_.driver.ProcessPending();
  Dialogs().Clear();
  fs::permissions(setting, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Dialogs().AnswerBox(IDNO);  // the default page: leave without saving it
  ASSERT_TRUE(frame_->CloseFrame());
  std::string told;
  for (const auto& box : Dialogs().Boxes())
    if (box.text.find("无法保存") != std::string::npos) told = box.text;
  EXPECT_NE(told.find("SETTING.INI"), std::string::npos) << told;
  fs::permissions(setting, fs::perms::owner_write, fs::perm_options::add);
}

// The indicator manager opened from the main menu asks the login's function
// right for the rights-bound indicators, as the chart's own menu does.
TEST_F(BlockDialogsRunTest, TheMenusIndicatorManagerFollowsTheLoginsFormulaRight) {
  for (bool right : {true, false}) {
    std::uint8_t& area = CurrentLogin().rightsArea[kRestrictedRightByte];
    area = right ? (area | kRestrictedRightMask) : (area & ~kRestrictedRightMask);
    int seen = -1;
    Dialogs().AnswerDialog("TIndexManagerDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
      auto* d = static_cast<formulaui::TIndexManagerDlg*>(call.dialog);
      seen = d->HasFormulaRight && d->HasFormulaRight() ? 1 : 0;
    });
    frame_->RunMenuCommand(app::MenuCommand::kIndicatorManager);
    EXPECT_EQ(seen, right ? 1 : 0) << right;
  }
}

// A formula save that failed during the session is tried once more at the
// close, so the trader's formulas reach the disk when it can take them.
TEST_F(BlockDialogsRunTest, TheCloseSavesTheFormulasAFailedSaveLeft) {
  const IndexStorePaths paths = DefaultIndexStorePaths();
  std::filesystem::remove(platform::ResolvePath(paths.userStore));
  IndexManager().unsaved = true;  // as a failed save leaves it
  Dialogs().AnswerBox(IDNO);      // the default page: leave without saving it
  ASSERT_TRUE(frame_->CloseFrame());
  EXPECT_TRUE(std::filesystem::exists(platform::ResolvePath(paths.userStore)));
  EXPECT_FALSE(IndexManager().unsaved);
}

}  // namespace
