// The running main window: typing into the keyboard wizard opens an
// instrument, a new page is made, saved under a name, left and reopened from
// the page bar, and pictures of the wizard and of the window with its page bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/AppTestSupport.h"
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/bars/FrameChrome.h"
#include "app/commands/CommandTarget.h"
#include "app/pagebar/PageBar.h"
#include "app/pagebar/PageCommands.h"
#include "app/pagebar/TPageMngr.h"
#include "app/support/IdleParts.h"
#include "app/wizard/TSmartKB.h"
#include "controls/SkinMenuStyle.h"
#include "market/MarketTestEnv.h"
#include "market/UtilSettings.h"
#include "pages/PagePaths.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewHistory.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/profile/Profile.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"

namespace {

const std::filesystem::path kBuildFolder = std::filesystem::current_path();

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The frame's page bar among its child widgets.
app::PageBar* PageBarOf(app::TMFrame& frame) {
  for (QWidget* w : frame.findChildren<QWidget*>())
    if (auto* bar = dynamic_cast<app::PageBar*>(w)) return bar;
  return nullptr;
}

class FramePageBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    fixtures::MarketDesc sh;
    sh.type = 1;
    sh.name = "SH";
    sh.folder = "sh";
    sh.ext = "sh";
    sh.capacity = 100;
    sh.classes.assign(7, fixtures::ClassDesc{});
    ASSERT_TRUE(env_.Build({sh}, {{{0, 0, "000001", "I", 100, 1, 2, 0}, {0, 1, "600600", "P", 100, 1, 2, 1}}}));
    std::filesystem::copy_file(apptest::InstallTemplateFile("cfg/vxpage0.ppg"), env_.cfg("vxpage0.ppg"));
    ASSERT_TRUE(WriteStartPage(Settings().userFolder, "..\\cfg\\vxpage0.ppg"));
    app::FrameParts parts;
    parts.loadIndexStores = [] {};
    parts.views = apptest::RegisterStandInViews;
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->resize(1000, 640);
    frame_->show();
    env_.driver.ProcessPending();
    frame_->FormShow();
    env_.driver.ProcessPending();
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
  }
  TMultiViewMain& Page() { return *dynamic_cast<app::FramePages*>(frame_->Pages())->Page(); }

  MarketTestEnv env_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(FramePageBarTest, Typing600ThenEnterOpensTheInstrument) {
  ASSERT_NE(frame_->Wizard(), nullptr);
  QImage shot;
  env_.driver.Dialogs().AnswerDialog("TSmartKB", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* kb = dynamic_cast<app::TSmartKB*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(kb->Edit1->text(), "6");
    kb->Edit1->setText("600");
    ASSERT_GE(kb->RowCount(), 1);
    EXPECT_EQ(kb->KeyText(0), "600600");
    kb->show();
    env_.driver.ProcessPending();
    shot = kb->grab().toImage();
    kb->Edit1KeyDown(Qt::Key_Return);
  });
  EXPECT_TRUE(frame_->RunKeyboardWizard('6', POINT{100, 100}, VIEW_REPORT)) << "a new chart: the character is used";
  ASSERT_TRUE(frame_->Wizard()->Chosen());
  env_.driver.ProcessPending();
  const TMultiViewChild* active = Page().ActiveView();
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->m_Attr.kind == VIEW_TREND || active->m_Attr.kind == VIEW_KLINE);
  EXPECT_EQ(int{active->m_Attr.instrument.market}, 0);
  EXPECT_EQ(int{active->m_Attr.instrument.index}, 1);

  // The picture: the typed text, the first line selected (grey with yellow text), the code in it.
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "keyboard_wizard.png").string()), "PNG"));
  const int rowY = 21 + 9;
  int grey = 0, yellow = 0;
  for (int x = 0; x < shot.width(); ++x) {
    const QRgb p = shot.pixel(x, rowY) & 0xFFFFFF;
    grey += p == 0x808080;
    for (int y = 22; y < 39; ++y) yellow += (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
  }
  EXPECT_GT(grey, shot.width() / 2);
  EXPECT_GT(yellow, 10);
  EXPECT_EQ(shot.pixel(5, 21 + 18 * 2 + 9) & 0xFFFFFF, 0xFFFFFFu);  // the rows below: white

  // With that chart active the next instrument goes into it, and the typed
  // character is left for the chart.
  env_.driver.Dialogs().AnswerDialog("TSmartKB", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* kb = dynamic_cast<app::TSmartKB*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(kb, nullptr);
    kb->Edit1->setText("600");
    ASSERT_GE(kb->RowCount(), 1);
    kb->Edit1KeyDown(Qt::Key_Return);
  });
  EXPECT_FALSE(frame_->RunKeyboardWizard('0', POINT{100, 100}, active->m_Attr.kind));
  EXPECT_TRUE(frame_->Wizard()->Chosen());
  env_.driver.ProcessPending();
  EXPECT_EQ(Page().ActiveView(), active) << "no other view opened";
}

// 保存页面 never writes over an install page's file, and asks nothing: the
// install pages are everybody's and 另存页面 is the way to keep a change.
// The start makes no keyboard wizard: the first use makes it, its request
// starting from what the start found (a setting written since is not taken).
TEST_F(FramePageBarTest, TheWizardIsMadeAtItsFirstUseFromWhatTheStartFound) {
  EXPECT_EQ(frame_->MadeWizard(), nullptr);
  const uint32_t property = UserProperty();
  WritePrivateProfileString("UI", "Property", std::to_string(property + 7).c_str(), UserFile("defui.ini").c_str());
  ASSERT_EQ(UserProperty(), property + 7);
  app::TSmartKB* wizard = frame_->Wizard();
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(frame_->MadeWizard(), wizard);
  EXPECT_EQ(wizard->Request().attr.Property, property);
  EXPECT_EQ(frame_->Wizard(), wizard) << "made once";
}

TEST_F(FramePageBarTest, SavingAnInstallPageWritesNothing) {
  app::PageCommands* pages = frame_->PageMenus();
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(Page().PagePath(), "..\\cfg\\vxpage0.ppg");
  const std::string before = ReadAll(env_.cfg("vxpage0.ppg"));
  pages->SavePage();
  EXPECT_TRUE(env_.Boxes().empty());
  EXPECT_EQ(ReadAll(env_.cfg("vxpage0.ppg")), before);
  EXPECT_EQ(Page().PagePath(), "..\\cfg\\vxpage0.ppg");
}

// The name prompt of 另存页面 has its name field ready for typing.
TEST_F(FramePageBarTest, SaveAsOpensWithTheNameFieldFocused) {
  app::PageCommands* pages = frame_->PageMenus();
  ASSERT_NE(pages, nullptr);
  bool asked = false;
  env_.driver.Dialogs().AnswerDialog("TPageMngr", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<app::TPageMngr*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    asked = true;
    EXPECT_EQ(dialog->focusWidget(), dialog->Edit1);
  });
  pages->SavePageAs();
  EXPECT_TRUE(asked);
}

TEST_F(FramePageBarTest, ANewPageSavedLeftAndReopenedFromThePageBar) {
  app::PageCommands* pages = frame_->PageMenus();
  ASSERT_NE(pages, nullptr);
  ASSERT_TRUE(pages->Bar().pages[0].visible);  // the install page on the bar
  EXPECT_TRUE(pages->Bar().pages[0].pressed);

  pages->NewPage();
  EXPECT_TRUE(Page().PagePath().empty());
  EXPECT_EQ(pages->Bar().other.caption, platform::GBK("我的页面"));
  // Saving a page with a blank pane is refused.
  pages->SavePage();
  EXPECT_EQ(env_.Boxes().back(), "提示:请先指定空白窗口的内容。  ");
  ViewRequest request;
  frame_->CommandSide().InitViewAttributes(&request.attr, VIEW_REPORT);
  request.attr.kind = VIEW_REPORT;
  frame_->CommandSide().SwitchPaneView(request);

  env_.driver.Dialogs().AnswerDialog("TPageMngr", IDOK, [](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<app::TPageMngr*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->XPButton1->isHidden());
    dialog->Edit1->setText(QString::fromUtf8("我的行情"));
    dialog->Button1Click();
  });
  pages->SavePage();
  const std::string saved = Page().PagePath();
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(pages->Bar().other.caption, platform::GBK("我的行情"));
  EXPECT_TRUE(pages->Bar().other.pressed);
  EXPECT_EQ(ReadAll(env_.user("LP3.DAT")).substr(0, saved.size()), saved);

  // Away to the install page by its button, to the default page, and back by "我的页面".
  pages->SysPageClick(0, false);
  EXPECT_EQ(Page().PagePath(), "..\\cfg\\vxpage0.ppg");
  EXPECT_TRUE(pages->Bar().pages[0].pressed);
  pages->OpenPageClick(0, app::PageSender::kNone);
  EXPECT_EQ(Page().PagePath(), "Default");
  const std::string lp3 = ReadAll(env_.user("LP3.DAT"));
  EXPECT_EQ(lp3, std::string("Default") + std::string(253, '\0'));
  // Opened from the menus the user page is checked; "我的页面" carries its name.
  const int user = pages->Table().FindPath(saved);
  ASSERT_GE(user, 0);
  pages->RebuildPageMenus(user + 1);
  pages->OpenPageClick(1, app::PageSender::kButton, 0);
  EXPECT_EQ(pages->Bar().other.caption, platform::GBK("我的行情"));
  EXPECT_FALSE(pages->Bar().other.pressed);
  pages->SysPageClick(-1, false);
  EXPECT_EQ(Page().PagePath(), saved);
  EXPECT_EQ(Page().Views().size(), 1u);
  EXPECT_EQ(Page().Views()[0]->m_Attr.kind, VIEW_REPORT);

  // The window with its page bar: the install page's button and "我的页面" pressed.
  frame_->PaintFrame();
  env_.driver.ProcessPending();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "main_window_page_bar.png").string()), "PNG"));
  const QRect bar = frame_->Chrome()->PageBarRect();
  ASSERT_FALSE(bar.isNull());
  EXPECT_EQ(frame_->Chrome()->PageArea().top(), bar.bottom() + 1);
  app::PageBar* pageBar = PageBarOf(*frame_);
  ASSERT_NE(pageBar, nullptr);
  const QImage barImage = pageBar->Render();
  const app::FrameSkin& skin = frame_->Chrome()->Skin();
  // The pressed "我的页面" (second button) starts in the selected colour; the bar's own background elsewhere.
  EXPECT_EQ(barImage.pixel(80 + 2, 0) & 0xFFFFFF, app::ToQColor(skin.pageBarSelectedTop).rgb() & 0xFFFFFF);
  EXPECT_EQ(barImage.pixel(barImage.width() - 2, 0) & 0xFFFFFF, app::ToQColor(skin.pageBarTop).rgb() & 0xFFFFFF);
  int text = 0;
  const QRgb textColour = app::ToQColor(skin.pageBarHotText).rgb() & 0xFFFFFF;
  for (int y = 4; y < 22; ++y)
    for (int x = 82; x < 158; ++x) text += (barImage.pixel(x, y) & 0xFFFFFF) == textColour;
  EXPECT_GT(text, 10);
}

}  // namespace

namespace {

// 起始页 marks the page it opened, not the one shown before it, whether
// LP3.DAT names that page or is gone (then the install's first page opens).
TEST_F(FramePageBarTest, TheStartPageButtonMarksThePageItOpened) {
  frame_->BuildMenus();  // the tool bar's buttons act through the menus
  app::PageCommands* pages = frame_->PageMenus();
  ASSERT_NE(pages, nullptr);
  ViewRequest request;
  frame_->CommandSide().InitViewAttributes(&request.attr, VIEW_REPORT);
  request.attr.kind = VIEW_REPORT;
  pages->NewPage();
  frame_->CommandSide().SwitchPaneView(request);
  env_.driver.Dialogs().AnswerDialog("TPageMngr", IDOK, [](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<app::TPageMngr*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->setText(QString::fromUtf8("我的行情"));
    dialog->Button1Click();
  });
  pages->SavePage();
  const std::string saved = Page().PagePath();
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(pages->Bar().other.pressed);

  struct Case {
    const char* what;
    std::string lp3;  // "" removes LP3.DAT
    std::string opened;
  } cases[] = {
      {"no LP3.DAT", "", "..\\cfg\\vxpage0.ppg"},
      {"the user page", saved, saved},
      {"the install page", "..\\cfg\\vxpage0.ppg", "..\\cfg\\vxpage0.ppg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shown before: the other kind of page, marked on the bar.
    if (c.opened == saved) {
      pages->SysPageClick(0, false);
      ASSERT_TRUE(pages->Bar().pages[0].pressed);
    } else {
      pages->SysPageClick(-1, false);
      ASSERT_TRUE(pages->Bar().other.pressed);
    }
    if (c.lp3.empty()) {
      std::filesystem::remove(env_.user("LP3.DAT"));
    } else {
      ASSERT_TRUE(WriteStartPage(Settings().userFolder, c.lp3));
    }
    frame_->ToolButtonClick(3, false);  // 起始页
    env_.driver.ProcessPending();
    EXPECT_EQ(Page().PagePath(), c.opened);
    const bool install = c.opened != saved;
    EXPECT_EQ(pages->Bar().pages[0].pressed, install);
    EXPECT_EQ(pages->Bar().other.pressed, !install);
  }
}

TEST_F(FramePageBarTest, StatusBarDoubleClicksOpenTheIndexTrendAndTheNews) {
  frame_->StatusDoubleClick(2, 10);  // the first index: 000001 of market 0
  env_.driver.ProcessPending();
  ASSERT_NE(Page().ActiveView(), nullptr);
  EXPECT_EQ(Page().ActiveView()->m_Attr.kind, VIEW_TREND);
  EXPECT_EQ(int{Page().ActiveView()->m_Attr.instrument.index}, 0);
  frame_->StatusDoubleClick(2, 300);  // 399001 is not in the name table: nothing
  env_.driver.ProcessPending();
  EXPECT_EQ(Page().ActiveView()->m_Attr.kind, VIEW_TREND);
  frame_->StatusDoubleClick(1, 5);  // no headline under the mouse: the news button
  env_.driver.ProcessPending();
  EXPECT_EQ(Page().ActiveView()->m_Attr.kind, VIEW_NEWS);
}

TEST_F(FramePageBarTest, TheDropDownIsTheSkinnedMenuFromTheBarAndFromThePageName) {
  controls::InstallSkinMenuStyle();  // as the program does at start
  app::PageBar* bar = PageBarOf(*frame_);
  ASSERT_NE(bar, nullptr);
  std::vector<QPoint> at;
  QImage picture;
  QStringList texts;
  app::PageBar::SetPopupTracker([&](QMenu& popup, QPoint screen) {
    at.push_back(screen);
    popup.adjustSize();
    picture = popup.grab().toImage();
    texts.clear();
    for (QAction* a : popup.actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return 0;
  });
  const QRect other = bar->ButtonRects().back().second;
  bar->ClickAt(bar->DropDownRect(other).center());
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0], bar->Vertical() ? bar->mapToGlobal(QPoint(bar->width(), other.top()))
                                   : bar->mapToGlobal(QPoint(other.left(), other.bottom() + 1)));
  ASSERT_GE(texts.size(), 3);
  EXPECT_EQ(texts[0], QString::fromUtf8("新建页面(&N)"));
  EXPECT_EQ(texts[1], QString::fromUtf8("另存页面(&E)"));
  EXPECT_EQ(texts[2], "-");

  // The picture: the skin's dark menu colour as border, a white frame, the
  // strip on the left starting in the dark colour.
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(picture.save(QString::fromStdString((kBuildFolder / "page_drop_down.png").string()), "PNG"));
  const app::FrameSkin& skin = frame_->Chrome()->Skin();
  const QColor dark = app::ToQColor(skin.menuDark);
  EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, dark.rgb() & 0xFFFFFF);
  EXPECT_EQ(picture.pixel(1, picture.height() / 2) & 0xFFFFFF, 0xFFFFFFu);
  const QColor strip = QColor::fromRgb(picture.pixel(4, 3));
  EXPECT_LE(std::abs(strip.red() - dark.red()) + std::abs(strip.green() - dark.green()) +
                std::abs(strip.blue() - dark.blue()),
            12);

  // The page-name panel asks for the same menu beside itself.
  ASSERT_TRUE(frame_->Chrome()->onPageNameMenu);
  frame_->Chrome()->onPageNameMenu(QPoint(500, 600));
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[1], QPoint(500, 600));
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts[0], QString::fromUtf8("新建页面(&N)"));
  app::PageBar::SetPopupTracker(nullptr);
}

}  // namespace
