// The main window's page container: the start page from LP3.DAT or the
// default page, the close question acting on the page, the page saved and
// LP3.DAT written at close, and a picture of the window with the install's
// four-pane page of stand-in views.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "app/FrameAgents.h"
#include "app/FramePageTables.h"
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "market/CDataAgent.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "pages/PageFile.h"
#include "pages/PagePaths.h"
#include "pages/PaneMessages.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/TTranspWnd.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

// Where ctest runs the program: the pictures go there (the install tree of a
// test is the working folder while it runs).
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

// Compared character for character with what PagePath and ReadStartPage give back, so the relative
// form and the backslashes have to survive the round trip through LP3.DAT.
constexpr const char* kInstallPage = "..\\cfg\\vxpage0.ppg";

// Binary mode keeps every byte as stored, which the size and before-and-after comparisons rely on.
// A file that can't be opened reads as an empty string, not as an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The kinds come out in Views() order, so comparing the result checks the order of the panes as
// well as their contents.
std::vector<int16_t> KindsOf(const TMultiViewMain& page) {
  std::vector<int16_t> kinds;
  for (const TMultiViewChild* v : page.Views()) kinds.push_back(v->m_Attr.kind);
  return kinds;
}

// Each test prepares the user and cfg folders first, then calls Show, because the frame picks its
// start page while it is being shown. A test may close the frame itself or leave that to TearDown.
class FramePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    Settings().colors[0] = RGB(0, 0, 0);
    // copy_file has no overwrite option here and throws when the target exists, so this relies on
    // a cfg folder that doesn't hold the page yet.
    std::filesystem::copy_file(apptest::InstallTemplateFile("cfg/vxpage0.ppg"), env_.cfg("vxpage0.ppg"));
  }
  // Works after any outcome: a frame still open is closed first, one already closed is only
  // destroyed, and a null frame_ is skipped. That makes a second call harmless, which the default
  // page test depends on.
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
  }

  // A frame shown with its page container, without a login.
  TMultiViewMain& Show(int width = 900, int height = 600) {
    app::FrameParts parts;
    parts.loadIndexStores = [] {};
    parts.views = apptest::RegisterStandInViews;
    idle_.Fill(parts);
    // The new frame is fully built before the assignment destroys an old one, so a test that shows
    // several frames has to empty frame_ between rounds or two would be alive together.
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->resize(width, height);
    frame_->show();
    env_.driver.ProcessPending();
    frame_->FormShow();
    // Messages are run once after show() and again after FormShow, so work posted by either step
    // is done before the page is handed to the test.
    env_.driver.ProcessPending();
    auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
    EXPECT_NE(pages, nullptr);
    return *pages->Page();
  }
  bool Close(int answer) {
    // The answer has to be queued before the call, since CloseFrame puts its question and reads
    // the reply before it returns. The result is true only when the frame really closed.
    env_.driver.Dialogs().AnswerBox(answer);
    return frame_->CloseFrame();
  }

  // Members are destroyed in reverse order, so the environment, declared first, outlives both the
  // idle parts and the frame that use it.
  MarketTestEnv env_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(FramePagesTest, StartPageFromLp3FillsTheClientAreaAndIsWrittenBackAtClose) {
  ASSERT_TRUE(WriteStartPage(Settings().userFolder, kInstallPage));
  // Taken before the frame exists, so the last check of this test can show that neither the border
  // drag nor the closed pane reached the install file.
  const std::string installed = ReadAll(env_.cfg("vxpage0.ppg"));
  TMultiViewMain& page = Show();
  EXPECT_EQ(frame_->Pages()->PagePath(), kInstallPage);
  EXPECT_EQ(KindsOf(page), (std::vector<int16_t>{VIEW_REPORT, VIEW_TREND, VIEW_KLINE, VIEW_F10}));
  EXPECT_FALSE(frame_->Pages()->HasEmptyPane());
  // Where the frame's bars leave room, and following the frame's size.
  EXPECT_EQ(page.mapTo(frame_.get(), QPoint(0, 0)), frame_->Chrome()->PageArea().topLeft());
  frame_->resize(1000, 700);
  env_.driver.ProcessPending();
  EXPECT_EQ(page.size(), frame_->Chrome()->PageArea().size());
  // QRect::right() is left + width - 1, so 999 in a frame 1000 wide means the page area reaches
  // the last pixel column.
  EXPECT_EQ(frame_->Chrome()->PageArea().right(), 999);
  ASSERT_NE(TTranspWnd::Current(), nullptr);

  // The user drags the first pane's right border in the main window: the
  // overlay covers the page below the bars, and the pane grows at release.
  const QPoint origin = page.mapTo(frame_.get(), QPoint(0, 0));
  TMultiViewChild* first = page.Views()[0];
  // The grab point is the pane's last pixel column, halfway down, in page coordinates: a pane at
  // left 0 and 400 wide would give 399. Adding origin turns it into the frame coordinates the
  // mouse messages carry.
  const int edge = first->node->left + first->node->width - 1, y = first->node->top + first->node->height / 2;
  const int width = first->width();
  env_.driver.Mouse(WM_LBUTTONDOWN, frame_->Handle(), origin.x() + edge, origin.y() + y);
  env_.driver.ProcessPending();
  ASSERT_TRUE(page.Dragging());
  EXPECT_EQ(TTranspWnd::Current()->geometry(), page.geometry());
  // The driver's moves carry no held button: the move is routed as the mouse sends it.
  platform::MouseState::Instance().Route(frame_->Handle(), WM_MOUSEMOVE, MK_LBUTTON, origin.x() + edge + 30,
                                         origin.y() + y);
  env_.driver.Mouse(WM_LBUTTONUP, frame_->Handle(), origin.x() + edge + 30, origin.y() + y);
  env_.driver.ProcessPending();
  EXPECT_FALSE(page.Dragging());
  EXPECT_EQ(first->width(), width + 30);

  // A second change to the page, so that an unchanged install file at the end means the save was
  // skipped and not that there was nothing to save.
  page.ClosePane(page.Views()[3]);
  ASSERT_TRUE(Close(IDYES));
  EXPECT_EQ(env_.Boxes().back(), "确认:退出金融投资分析系统？  ");
  EXPECT_EQ(ReadStartPage(Settings().userFolder), kInstallPage);
  // The path has 18 characters but the file has 260 bytes, so the file's size doesn't follow the
  // length of the text.
  EXPECT_EQ(ReadAll(env_.user("LP3.DAT")).size(), 260u);
  // A successful close takes down the container and the drag overlay, so the page reference must
  // not be used from here on.
  EXPECT_EQ(frame_->Pages(), nullptr);
  EXPECT_EQ(TTranspWnd::Current(), nullptr);
  EXPECT_EQ(ReadAll(env_.cfg("vxpage0.ppg")), installed) << "an install page is never saved over";
}

TEST_F(FramePagesTest, AUserPageIsSavedInPlaceAtCloseWhenAutoSaveIsOn) {
  struct Case {
    const char* autoSave;
    size_t panesOnFile;
  };
  // Both rounds close one of four panes. With AutoSavePage=1 the file ends up with 3 leaves; with
  // 0 it keeps the 4 it was copied with. The start page is recorded either way.
  for (const Case& c : {Case{"1", 3}, Case{"0", 4}}) {
    const std::string path = UserPagePath(Settings().userFolder, 3);
    // Overwriting is needed for the second round: the first one leaves a three-pane file at the
    // same path.
    std::filesystem::copy_file(env_.cfg("vxpage0.ppg"), path, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(WriteStartPage(Settings().userFolder, path));
    mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "AutoSavePage", c.autoSave);
    TMultiViewMain& page = Show();
    // Guards the index used next and fixes the starting count that the expected 3 and 4 are
    // derived from.
    ASSERT_EQ(page.Views().size(), 4u);
    page.ClosePane(page.Views()[1]);
    ASSERT_TRUE(Close(IDYES));
    EXPECT_EQ(ReadStartPage(Settings().userFolder), path);

    // The page is read back from disk through separate tables, so the check doesn't depend on the
    // closed frame. The callback returns null, meaning no block tables.
    app::FramePageTables tables([] { return nullptr; });
    PageContent saved;
    ASSERT_EQ(ReadPageFile(path, tables, &saved), PageRead::kOk);
    EXPECT_EQ(saved.leaves.size(), c.panesOnFile) << "AutoSavePage=" << c.autoSave;
    // Destroys this round's frame before Show builds the next one.
    frame_.reset();
  }
}

TEST_F(FramePagesTest, DefaultPageAndTheCloseQuestion) {
  struct Case {
    int answer;
    bool emptyPane;
    bool closes;
    const char* lastBox;
  };
  // Recorded boxes are compared as caption, colon and text, and the two trailing spaces are part
  // of the text.
  const char* kSaveQuestion = "确认:对默认页面所作的修改不会被保存，是否另存当前页面？  ";
  // The rows follow the order of the checks. Yes with an empty pane stops at the hint to fill it;
  // Yes without one goes on to ask for a name; Cancel stops at the question; No closes, even with
  // an empty pane.
  const Case cases[] = {
      {IDYES, true, false, "提示:请先指定空白窗口的内容。  "},
      {IDYES, false, false, kSaveQuestion},  // the name is cancelled: the program stays open
      {IDCANCEL, false, false, kSaveQuestion},
      {IDNO, true, true, kSaveQuestion},  // a changed default page is let go without asking again
  };
  for (const Case& c : cases) {
    // Removing a missing file is not an error, so every round can start without a recorded start
    // page.
    std::filesystem::remove(env_.user("LP3.DAT"));
    TMultiViewMain& page = Show();
    // LP3.DAT names no file: the built-in default page, one quote list.
    EXPECT_EQ(frame_->Pages()->PagePath(), kDefaultPageName);
    ASSERT_EQ(KindsOf(page), std::vector<int16_t>{VIEW_REPORT});
    if (c.emptyPane) {
      // Splitting the only pane adds an empty one, which is the state the first and last rows
      // need.
      ASSERT_TRUE(page.SplitPane(page.Views()[0], false));
    }
    EXPECT_EQ(frame_->Pages()->HasEmptyPane(), c.emptyPane);
    const size_t panes = page.Views().size();

    // Drops boxes recorded earlier, so the count checked below covers this close alone. It comes
    // before Close, which queues the answer.
    env_.driver.Dialogs().Clear();
    EXPECT_EQ(Close(c.answer), c.closes) << c.answer;
    EXPECT_EQ(frame_->Closed(), c.closes);
    ASSERT_FALSE(env_.Boxes().empty());
    EXPECT_EQ(env_.Boxes().back(), c.lastBox) << c.answer;
    if (c.closes) {
      // One box in all: for the default page the save question takes the place of the exit
      // question seen with the install page.
      EXPECT_EQ(env_.Boxes().size(), 1u);
      EXPECT_EQ(ReadStartPage(Settings().userFolder), kDefaultPageName);
    } else {
      // The page may be read only in this branch, where the frame is still open and its container
      // still exists.
      EXPECT_EQ(page.Views().size(), panes) << "the page stays as it was";
      EXPECT_FALSE(platform::ModalFlag());
    }
    // Called by hand to close and destroy the frame that a refused close left open. The
    // framework's own call after the last round then finds frame_ null.
    TearDown();
  }
}

TEST_F(FramePagesTest, ViewsRefreshAfterAReconnectionThroughTheirKindsHooks) {
  ASSERT_TRUE(WriteStartPage(Settings().userFolder, kInstallPage));
  TMultiViewMain& page = Show();
  // The pane's pointer travels in LPARAM and the message is only posted, so the fourth pane
  // changes from VIEW_F10 to VIEW_NEWS when the pending messages run.
  PostMessage(page.Handle(), UM_PANE_SHOW_NEWS, 0, reinterpret_cast<LPARAM>(page.Views()[3]));
  env_.driver.ProcessPending();
  ASSERT_EQ(KindsOf(page), (std::vector<int16_t>{VIEW_REPORT, VIEW_TREND, VIEW_KLINE, VIEW_NEWS}));
  auto& pages = *dynamic_cast<app::FramePages*>(frame_->Pages());
  EXPECT_EQ(pages.RefreshAfterReconnect(), 0) << "no hooks: nothing asks the server";

  std::vector<int16_t> order;
  // The hooks capture this by reference, so changing it later alters what the installed hooks
  // return without setting them again.
  bool serverSort = true;
  // VIEW_F10 gets a hook but has no pane any more, while the VIEW_NEWS pane has no hook. Neither
  // may show up in the recorded order.
  for (int16_t kind : {VIEW_REPORT, VIEW_TREND, VIEW_KLINE, VIEW_F10}) {
    pages.SetReconnectHook(kind, [&](TMultiViewChild& v) {
      order.push_back(v.m_Attr.kind);
      return serverSort;
    });
  }
  // All three hooks that run return true, yet the result is 1, because a true from the trend or
  // K-line pane isn't counted.
  EXPECT_EQ(pages.RefreshAfterReconnect(), 1) << "only quote lists count";
  EXPECT_EQ(order, (std::vector<int16_t>{VIEW_KLINE, VIEW_TREND, VIEW_REPORT})) << "last to first";
  serverSort = false;
  EXPECT_EQ(pages.RefreshAfterReconnect(), 0);
}

TEST_F(FramePagesTest, ScreenshotOfTheMainWindowWithTheFourPanePage) {
  ASSERT_TRUE(WriteStartPage(Settings().userFolder, kInstallPage));
  TMultiViewMain& page = Show(900, 600);
  ASSERT_EQ(page.Views().size(), 4u);
  // Three clearly different colours, so a sampled border pixel tells which of the rules below
  // painted it.
  page.ActiveSubWndBorder = RGB(255, 200, 0);
  page.SubWndBorder = RGB(90, 90, 90);
  page.SubWndBorderInner = RGB(40, 40, 140);
  InvalidateRect(page.Handle(), nullptr, TRUE);
  env_.driver.ProcessPending();
  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "main_window_page.png").string()), "PNG"));

  // QImage::pixel carries alpha in the top byte; the mask leaves only the colour to compare.
  auto rgb = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
  // COLORREF keeps red in the low byte and QRgb keeps it in the third: RGB(255, 200, 0) is
  // 0x00C8FF and becomes 0xFFC800.
  auto asRgb = [](COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF; };
  auto bright = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += qGray(shot.pixel(x, y)) > 160;
    return n;
  };
  const QPoint origin = frame_->Chrome()->PageArea().topLeft();
  for (const TMultiViewChild* v : page.Views()) {
    // A copy, so moving it into frame coordinates leaves the live layout alone. Only left is
    // shifted here; the vertical offset is added to top below.
    PaneNode shifted = *v->node;
    shifted.left += origin.x();
    const PaneNode* n = &shifted;
    const int top = n->top + origin.y(), cy = top + n->height / 2;
    const bool active = v == page.ActiveView();
    EXPECT_EQ(rgb(n->left, cy), asRgb(active ? page.ActiveSubWndBorder : page.SubWndBorder)) << v->m_Attr.kind;
    // The second pixel column depends on the pane: the active one repeats its border colour, an
    // inactive quote list shows the inner colour, and other inactive panes are already black
    // there.
    const COLORREF inner =
        active ? page.ActiveSubWndBorder : (v->m_Attr.kind == VIEW_REPORT ? page.SubWndBorderInner : RGB(0, 0, 0));
    EXPECT_EQ(rgb(n->left + 1, cy), asRgb(inner)) << v->m_Attr.kind;
    // The stand-in's name in the middle of its pane, nothing bright at its edges.
    const int cx = n->left + n->width / 2;
    EXPECT_GT(bright(cx - 60, cx + 60, cy - 14, cy + 14), 30) << v->m_Attr.kind;
    // This patch of 36 by 30 pixels has to be dark, which shows that the bright pixels counted in
    // the middle come from the name and not from a light background.
    EXPECT_EQ(bright(n->left + 4, n->left + 40, top + 30, top + 60), 0) << v->m_Attr.kind;
  }
}

}  // namespace

namespace {

TEST(FrameAgentsTest, InstrumentsAndReloadOverTheAgentArray) {
  platform::EnsureQtApplication();
  MarketTestEnv env;
  RecordingWindow kept, dropped;
  // Market in the low 16 bits, index above them: handle(1, 5) is 1 | 5 << 16 = 0x00050001. The
  // shift binds tighter than the or.
  auto handle = [](int market, int index) { return static_cast<std::uint32_t>(market | index << 16); };
  const int a = CDataAgent::Subscribe(handle(1, 5), kAgentEmpty, 0, static_cast<std::intptr_t>(kept.Handle()), 0);
  const int b = CDataAgent::Subscribe(handle(2, 7), kAgentEmpty, 0, static_cast<std::intptr_t>(dropped.Handle()), 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Leaves a released slot behind in the array, which both the instrument list and the reload have
  // to pass over.
  CDataAgent::Unsubscribe(b, static_cast<std::intptr_t>(dropped.Handle()), 0);

  app::FrameAgents agents;
  const std::vector<STKMS> got = agents.AgentInstruments();
  ASSERT_EQ(got.size(), 1u) << "a released slot adds nothing";
  EXPECT_EQ(int{got[0].market}, 1);
  EXPECT_EQ(int{got[0].index}, 5);

  agents.ReloadAll();
  // The window gets exactly one message, and its LPARAM is the slot number that Subscribe
  // returned.
  EXPECT_EQ(kept.messages, (std::vector<RecordingWindow::Message>{{UM_AGENT_DATA, 100, static_cast<LPARAM>(a)}}));
  EXPECT_TRUE(dropped.messages.empty());
  // Subscriptions are reached through static calls and belong to no object here, so they are
  // released by hand before the windows go away.
  CDataAgent::ReleaseAll();
}

}  // namespace

namespace {

// The page files' view of the market tables: instruments as "<folder> <code>"
// and blocks by name, over a market and a system block built from files.
TEST(FramePageTablesTest, InstrumentTextsAndBlocksOverTheMarketTables) {
  MarketTestEnv env;
  fixtures::MarketDesc fut;
  fut.folder = "fut";
  fut.ext = "ft";
  ASSERT_TRUE(env.Build({fut}, {{{0, 0, "CU", "C", 1, 1, 0, 0}, {0, 0, "AL", "A", 1, 1, 0, 1}}}));
  // The members are listed in the opposite order to the market table and in lower case, so the
  // first member being index 1 shows that file order counts and case doesn't.
  std::ofstream(env.cfg("blocks.ini"), std::ios::binary)
      << "[fileinfo]\r\nVersion=1\r\n[SYS]\r\nI1=fut al\r\nI2=fut cu\r\n";
  TBlockGroup blocks;
  TBlockGroup* current = nullptr;
  // The callback reads current at each call, so setting the pointer later gives these same tables
  // their blocks.
  app::FramePageTables tables([&] { return current; });

  EXPECT_EQ(tables.InstrumentText(STKPTR(0, 0, 1)), "fut AL");
  EXPECT_EQ(tables.InstrumentText(STKPTR(0, 0, 9)), "");
  struct Row {
    const char* text;
    int index;  // -1: not found
  };
  // Folder and code match in any case. An unknown code, an unknown folder, a text without the
  // space and an empty text are all not found.
  for (const Row& r :
       {Row{"fut AL", 1}, Row{"FUT cu", 0}, Row{"fut ZN", -1}, Row{"spot CU", -1}, Row{"futCU", -1}, Row{"", -1}}) {
    STKPTR found;
    EXPECT_EQ(tables.FindInstrument(r.text, &found), r.index >= 0) << r.text;
    if (r.index >= 0) {
      EXPECT_EQ(int{found.market}, 0) << r.text;
      EXPECT_EQ(int{found.index}, r.index) << r.text;
    }
  }

  uint16_t id = 0;
  EXPECT_FALSE(tables.FindBlock("SYS", &id)) << "no block tables yet";
  current = &blocks;
  ASSERT_TRUE(tables.FindBlock("SYS", &id));
  EXPECT_EQ(tables.BlockName(id), "SYS");
  STKPTR first;
  ASSERT_TRUE(tables.BlockFirstMember(id, &first));
  EXPECT_EQ(int{first.index}, 1);
  EXPECT_FALSE(tables.FindBlock("GONE", &id));
  // The highest block id, which this small file doesn't fill, gives an empty name.
  EXPECT_EQ(tables.BlockName(TBlockGroup::kMaxBlocks - 1), "");
  EXPECT_EQ(tables.IndicatorPaneType("NO-SUCH-INDICATOR"), -1);
}

}  // namespace
