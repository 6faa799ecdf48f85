// The main window's own commands reached through its command side: full
// screen from its hot key and left again before the window is minimised,
// restored or maximised, the page-cycling keys and tool button stepping
// through the page index, and the refresh key reaching the active chart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/commands/CommandExecutor.h"
#include "app/commands/CommandTable.h"
#include "app/commands/CommandTarget.h"
#include "app/menus/MenuSide.h"
#include "app/pagebar/PageCommands.h"
#include "app/pagebar/PageTable.h"
#include "app/pagebar/TPageMngr.h"
#include "app/support/IdleParts.h"
#include "app/support/StandInViews.h"
#include "controls/EMenuBar.h"
#include "formulaui/TInputTextDlg.h"
#include "market/MarketTestEnv.h"
#include "pages/PagePaths.h"
#include "pages/TMultiViewMain.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/ShellHost.h"
#include "platform/shell/ShellRecorder.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

namespace {

class ChartRefreshSide : public apptest::IdleMenuSide {
 public:
  int refreshed = 0;
  void RefreshActiveChart() override { ++refreshed; }
};

class FrameCommandSideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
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
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
  }
  // side: null for the frame's own menu side; trade: null for an idle one.
  void MakeFrame(app::MenuSide* side, app::TradeSide* trade = nullptr) {
    app::FrameParts parts;
    parts.trade = trade;
    parts.loadIndexStores = [] {};
    parts.views = apptest::RegisterStandInViews;
    parts.menuSide = side;
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->resize(1000, 640);
    frame_->show();
    env_.driver.ProcessPending();
    frame_->FormShow();
    env_.driver.ProcessPending();
    frame_->BuildMenus();
  }
  TMultiViewMain& Page() { return *dynamic_cast<app::FramePages*>(frame_->Pages())->Page(); }
  void ShowInActivePane(int kind) {
    ViewRequest request;
    frame_->CommandSide().InitViewAttributes(&request.attr, kind);
    request.attr.kind = static_cast<int16_t>(kind);
    frame_->CommandSide().SwitchPaneView(request);
  }
  bool FullScreen() {
    return frame_->Menu()->Checked("MenuItem95") && (frame_->windowState() & Qt::WindowFullScreen) != 0;
  }

  MarketTestEnv env_;
  apptest::IdleParts idle_;                // outlives the frame
  std::unique_ptr<app::TradeSide> trade_;  // so does a test's own trade side
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(FrameCommandSideTest, FullScreenKeyTogglesAndSystemCommandsLeaveItFirst) {
  MakeFrame(nullptr);
  frame_->setWindowState(Qt::WindowNoState);
  frame_->setGeometry(40, 30, 900, 600);
  const QRect before = frame_->geometry();

  frame_->Commands().ExecuteCommand(kCmdFullScreen);
  ASSERT_TRUE(FullScreen());
  EXPECT_TRUE(frame_->CommandSide().FullScreen());
  frame_->Commands().ExecuteCommand(kCmdFullScreen);
  EXPECT_FALSE(FullScreen());
  EXPECT_FALSE(frame_->CommandSide().FullScreen());
  EXPECT_EQ(frame_->geometry(), before);

  // Minimise, restore and maximise while full screen first leave it; the
  // command itself is carried out afterwards.
  struct Case {
    WPARAM command;
    Qt::WindowState after;
  } cases[] = {{SC_MINIMIZE, Qt::WindowMinimized}, {SC_RESTORE, Qt::WindowNoState}, {SC_MAXIMIZE, Qt::WindowMaximized}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    frame_->setWindowState(Qt::WindowNoState);
    frame_->Commands().ExecuteCommand(kCmdFullScreen);
    ASSERT_TRUE(FullScreen());
    SendMessage(frame_->Handle(), WM_SYSCOMMAND, c.command, 0);
    EXPECT_FALSE(frame_->Menu()->Checked("MenuItem95"));
    EXPECT_FALSE(frame_->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(frame_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), c.after);
  }
  // The caption's close button closes the window as its close message does.
  env_.driver.Dialogs().AnswerBox(IDYES);
  SendMessage(frame_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  env_.driver.ProcessPending();
  EXPECT_EQ(env_.Boxes().back(), "确认:退出金融投资分析系统？  ");
  EXPECT_TRUE(frame_->Closed());
}

TEST_F(FrameCommandSideTest, PageCyclingKeysAndButtonStepThroughThePageIndex) {
  MakeFrame(nullptr);
  // Two user pages beside the install page, so forward and back differ.
  app::PageCommands* pages = frame_->PageMenus();
  ASSERT_NE(pages, nullptr);
  for (const char* name : {"我的行情", "我的图表"}) {
    pages->NewPage();
    ShowInActivePane(VIEW_REPORT);
    env_.driver.Dialogs().AnswerDialog("TPageMngr", IDOK, [name](const platform::ModalDialogCall& call) {
      auto* dialog = dynamic_cast<app::TPageMngr*>(static_cast<platform::TForm*>(call.dialog));
      ASSERT_NE(dialog, nullptr);
      dialog->Edit1->setText(QString::fromUtf8(name));
      dialog->Button1Click();
    });
    pages->SavePage();
    ASSERT_FALSE(Page().PagePath().empty());
  }
  PageTable& index = pages->Table();
  const int n = index.Count();
  ASSERT_GE(n, 3);
  const int start = index.FindPath(Page().PagePath());
  ASSERT_GE(start, 0);

  auto at = [&](int step) { return index.Path(((start + step) % n + n) % n); };
  frame_->Commands().ExecuteCommand(kCmdNextPage);
  env_.driver.ProcessPending();
  EXPECT_TRUE(SamePagePath(Page().PagePath(), at(1)));
  frame_->Commands().ExecuteCommand(kCmdPreviousPage);
  env_.driver.ProcessPending();
  EXPECT_TRUE(SamePagePath(Page().PagePath(), at(0)));
  frame_->Commands().ExecuteCommand(kCmdPreviousPage);
  env_.driver.ProcessPending();
  EXPECT_TRUE(SamePagePath(Page().PagePath(), at(-1)));
  // The tool button: forward, and back with Shift held.
  frame_->ToolButtonClick(10, false);
  env_.driver.ProcessPending();
  EXPECT_TRUE(SamePagePath(Page().PagePath(), at(0)));
  frame_->ToolButtonClick(10, true);
  env_.driver.ProcessPending();
  EXPECT_TRUE(SamePagePath(Page().PagePath(), at(-1)));
}

// The minus key is the 循环报价 item: it asks for the period, checks the
// item, and the timer turns the pages at the period typed.
TEST_F(FrameCommandSideTest, MinusKeyAsksForThePeriodAndThePagesTurnAtIt) {
  MakeFrame(nullptr);
  ASSERT_NE(frame_->Menu(), nullptr);
  int asked = 0;
  env_.driver.Dialogs().AnswerDialog("TInputTextDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* input = dynamic_cast<formulaui::TInputTextDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Edit1->text().toStdString(), "15") << "the current period";
    input->Edit1->setText("3");
    ++asked;
  });
  frame_->Commands().ExecuteCommand(kCmdPageCycling);
  env_.driver.ProcessPending();
  EXPECT_EQ(asked, 1) << "循环报价 asks for the seconds";
  EXPECT_TRUE(frame_->Menu()->Checked("N55"));
  ASSERT_TRUE(frame_->PageCycling());

  auto* view = dynamic_cast<app::StandInView*>(Page().Views().at(0));
  ASSERT_NE(view, nullptr);
  view->pageTurns.clear();
  for (int tick = 0; tick < 9; ++tick) {
    env_.driver.RunFor(1000);
    frame_->Timer1Timer();
  }
  ASSERT_EQ(view->pageTurns.size(), 3u) << "a page every 3 seconds";
  EXPECT_EQ(view->pageTurns[1] - view->pageTurns[0], 3000u);
  EXPECT_EQ(view->pageTurns[2] - view->pageTurns[1], 3000u);

  // Stopping from the same dialog turns the check and the cycling off.
  env_.driver.Dialogs().AnswerDialog("TInputTextDlg", IDCANCEL);
  frame_->Commands().ExecuteCommand(kCmdPageCycling);
  env_.driver.ProcessPending();
  EXPECT_FALSE(frame_->Menu()->Checked("N55"));
  EXPECT_FALSE(frame_->PageCycling());
}

TEST_F(FrameCommandSideTest, RefreshKeyReachesTheActiveChartOnly) {
  ChartRefreshSide side;
  MakeFrame(&side);
  struct Case {
    int kind;
    int refreshed;
  } cases[] = {{VIEW_TREND, 1}, {VIEW_KLINE, 1}, {VIEW_REPORT, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ShowInActivePane(c.kind);
    side.refreshed = 0;
    frame_->Commands().ExecuteCommand(kCmdRefresh);
    EXPECT_EQ(side.refreshed, c.refreshed);
  }
}

// F11: the outside order program of TRADING.INI, the second one while no
// trade library is loaded (the first then sits on the trade button).
TEST_F(FrameCommandSideTest, OutsideOrderKeyStartsTheConfiguredProgram) {
  std::ofstream(env_.cfg("TRADING.INI"), std::ios::binary)
      << "[CONSIGN]\r\nName0=A\r\nExe0=..\\orders\\a.exe\r\nName1=B\r\nExe1=..\\orders\\b.exe\r\n";
  MakeFrame(nullptr);
  ASSERT_FALSE(frame_->TradeLibraryBound());
  const std::size_t before = env_.driver.Shell().Events().size();
  frame_->Commands().ExecuteCommand(kCmdOutsideOrder);
  ASSERT_EQ(env_.driver.Shell().Events().size(), before + 1);
  EXPECT_EQ(env_.driver.Shell().Events().back().kind, platform::ShellRecorder::Kind::kProcess);
  EXPECT_EQ(env_.driver.Shell().Events().back().target, platform::MapProgramName("..\\orders\\b.exe"));
}

class KeyboardPanelTrade : public apptest::IdleTrade {
 public:
  bool LibraryBound() override { return bound; }
  void ToggleTradingPanel() override { shown = !shown; }
  bool PanelShown() override { return shown; }
  bool PanelExpanded() override { return expanded; }
  int OrderEntryStyle() override { return style; }
  void FocusKeyboardOrderButtons() override { ++focused; }
  bool bound = true, shown = false, expanded = true;
  int style = 1, focused = 0;
};

// F12 and the menu bar's trade link are the trade button: without a trade
// library it starts the first outside order program and checks nothing.
TEST_F(FrameCommandSideTest, TradeButtonWithoutALibraryStartsTheFirstOrderProgram) {
  std::ofstream(env_.cfg("TRADING.INI"), std::ios::binary) << "[CONSIGN]\r\nName0=A\r\nExe0=..\\orders\\a.exe\r\n";
  trade_ = std::make_unique<KeyboardPanelTrade>();
  KeyboardPanelTrade& trade = static_cast<KeyboardPanelTrade&>(*trade_);
  trade.bound = false;
  MakeFrame(nullptr, &trade);
  ASSERT_FALSE(frame_->TradeLibraryBound());
  env_.driver.Shell().Clear();
  frame_->Commands().ExecuteCommand(kCmdTrading);
  SendMessage(frame_->Handle(), controls::UM_START_SUPPORT, 1, 0);
  env_.driver.ProcessPending();
  ASSERT_EQ(env_.driver.Shell().Events().size(), 2u);
  for (const auto& e : env_.driver.Shell().Events())
    EXPECT_EQ(e.target, platform::MapProgramName("..\\orders\\a.exe"));
  EXPECT_FALSE(trade.shown) << "no panel without the library";
  EXPECT_FALSE(frame_->Menu()->Checked("N37"));
}

// F12 that shows the panel in keyboard order gives its order buttons the
// focus; hiding it, another order mode or a collapsed order area do not.
TEST_F(FrameCommandSideTest, TradeKeyShowingTheKeyboardPanelFocusesItsOrderButtons) {
  trade_ = std::make_unique<KeyboardPanelTrade>();
  KeyboardPanelTrade& trade = static_cast<KeyboardPanelTrade&>(*trade_);
  MakeFrame(nullptr, &trade);
  frame_->Commands().ExecuteCommand(kCmdTrading);
  ASSERT_TRUE(trade.shown);
  EXPECT_EQ(trade.focused, 1);
  frame_->Commands().ExecuteCommand(kCmdTrading);
  EXPECT_EQ(trade.focused, 1) << "hidden";
  trade.style = 0;
  frame_->Commands().ExecuteCommand(kCmdTrading);
  EXPECT_EQ(trade.focused, 1) << "standard panel";
  trade.style = 1;
  trade.expanded = false;
  frame_->Commands().ExecuteCommand(kCmdTrading);
  frame_->Commands().ExecuteCommand(kCmdTrading);
  EXPECT_EQ(trade.focused, 1) << "order area collapsed";
}

}  // namespace
