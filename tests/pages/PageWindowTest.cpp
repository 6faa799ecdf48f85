// The page window: pane rules through the windows, the split-line overlay,
// view switches, history and saving, with stand-in views.
#include <QDir>
#include <filesystem>
#include <fstream>

#include "PageWindowFixture.h"
#include "pages/PagePaths.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WindowState.h"

namespace pages::testing {
namespace {

TEST_F(PageWindowTest, PanesAreFramedAndAttachOnce) {
  TMultiViewMain& p = twoPanes();
  ASSERT_EQ(p.Views().size(), 2u);
  for (TMultiViewChild* v : p.Views()) EXPECT_EQ(v->m_bAttached, 1);
  // Two panes of 300 px (601 / 2 rounded half up for the root's extra pixel), 2-px frame offsets.
  const RECT left = rectOf(p.Views()[0]->Handle());
  const RECT right = rectOf(p.Views()[1]->Handle());
  EXPECT_EQ(left.left, 2);
  EXPECT_EQ(left.top, 2);
  // The window starts 2 px inside its node and is 5 px narrower, which leaves 3 px on the right.
  EXPECT_EQ(left.right - left.left, p.Views()[0]->node->width - 5);
  EXPECT_EQ(right.left, p.Views()[1]->node->left + 2);
  // A second first-show does nothing: no second attach, no second resubscription.
  const int resubscribes = main_->Count(UM_RESUBSCRIBE);
  auto* view = p.Views()[0];
  // Sent straight to the view's own window, unlike post(), which addresses the page.
  PostMessage(view->Handle(), UM_PANE_FIRST_SHOW, 0, 0);
  driver_->ProcessPending();
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), resubscribes);
}

TEST_F(PageWindowTest, CloseAndActivateRules) {
  TMultiViewMain& p = open(kPageNewEmpty);
  TMultiViewChild* only = p.Views()[0];
  post(UM_PANE_CLOSE, only);
  ASSERT_EQ(p.Views().size(), 1u) << "the only pane stays";

  // Three panes: closing the active first pane activates the second of the array.
  p.SplitPane(only, false);
  // Splits the second pane the other way, giving one pane beside two stacked ones.
  p.SplitPane(p.Views()[1], true);
  driver_->ProcessPending();
  // The click makes the first pane the active one, which the rule under test needs.
  mouse(WM_LBUTTONDOWN, only->Handle(), 20, 20);
  ASSERT_EQ(p.Views().size(), 3u);
  // Both pointers are fetched before anything closes, because closing a pane shifts the positions
  // in the array.
  TMultiViewChild* second = p.Views()[1];
  TMultiViewChild* third = p.Views()[2];
  EXPECT_EQ(p.ActiveView(), only);
  post(UM_PANE_CLOSE, only);
  EXPECT_EQ(p.ActiveView(), second);
  EXPECT_EQ(second->m_bActive, 1);
  ASSERT_EQ(p.Views().size(), 2u);

  // Closing an active pane that is not the first activates the first.
  mouse(WM_LBUTTONDOWN, third->Handle(), 20, 20);
  EXPECT_EQ(p.ActiveView(), third);
  post(UM_PANE_CLOSE, third);
  EXPECT_EQ(p.ActiveView(), second);
  // The survivor fills the page.
  EXPECT_EQ(second->node, p.Tree().TopNode());
  const RECT r = rectOf(second->Handle());
  // The page's client area is 600 by 400 and the top node is one pixel larger each way, 601 by
  // 401. Less the 5 px of framing, the window must be 596 by 396.
  EXPECT_EQ(r.right - r.left, 601 - 5);
  EXPECT_EQ(r.bottom - r.top, 401 - 5);
  EXPECT_TRUE(p.Modified());
}

TEST_F(PageWindowTest, ActivationMovesTheToolsOnlyWhenTheActiveViewChanges) {
  TMultiViewMain& p = twoPanes();
  // The pane is turned into a K-line view because the click below is checked for publishing an
  // instrument. The switch builds a new view, so the pointers are fetched only after it.
  post(UM_PANE_SHOW_KLINE, p.Views()[1]);
  TMultiViewChild* blank = p.Views()[0];
  TMultiViewChild* chart = p.Views()[1];
  mouse(WM_LBUTTONDOWN, chart->Handle(), 30, 30);
  ASSERT_EQ(p.ActiveView(), chart);
  ASSERT_EQ(host_.activated.back(), chart);
  // Baselines are taken once the chart is active, so the set-up's own activations do not count.
  const size_t activations = host_.activated.size();
  const int releases = host_.toolReleases, contracts = host_.contracts;
  // A click on the active K-line pane re-publishes its instrument, tools untouched.
  mouse(WM_LBUTTONDOWN, chart->Handle(), 30, 30);
  EXPECT_EQ(host_.contracts, contracts + 1);
  EXPECT_EQ(host_.toolReleases, releases);
  EXPECT_EQ(host_.activated.size(), activations);
  // Closing it activates the other pane, and the tools follow that one.
  post(UM_PANE_CLOSE, chart);
  EXPECT_EQ(p.ActiveView(), blank);
  EXPECT_EQ(host_.activated.back(), blank);
  // Exactly one release for the change of active view, although a pane was closed and another
  // activated.
  EXPECT_EQ(host_.toolReleases, releases + 1);
}

TEST_F(PageWindowTest, BlankPaneHintBoxStaysInsideANarrowPane) {
  main_->resize(170, 300);
  driver_->ProcessPending();
  TMultiViewMain& p = open(kPageNewEmpty);
  TMultiViewChild* blank = p.Views()[0];
  const QImage& canvas = blank->Canvas();
  // The background is black, so its inverse is white.
  const QRgb ink = AsRgb(kPageBackground ^ 0xFFFFFF);
  // Stays at -1 if no ink is found. That would satisfy the upper bound by itself, so the lower
  // bound below is needed to prove that something was drawn.
  int right_most = -1;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (Pixel(canvas, x, y) == ink && y > 14 + 2) right_most = std::max(right_most, x);  // below the strip
  RECT client{};
  GetClientRect(blank->Handle(), &client);
  // Guards the set-up: the pane must really be narrow, or the bounds below would say nothing about
  // clipping.
  ASSERT_LT(client.right, 181);
  EXPECT_GT(right_most, 15) << "the hint and its frame are drawn in the inverse colour";
  // The right edge is exclusive, hence the last -1. In a client area 166 px wide the box ends at
  // 136, grows to 141, and column 140 is the last that may hold ink.
  EXPECT_LE(right_most, client.right - 30 + 5 - 1) << "the box ends 30 px before the edge, grown by 5";
}

TEST_F(PageWindowTest, SplitOfATooSmallPaneIsRefusedWithTheBox) {
  // 199 is one pixel short of twice 100, the least width that the border drag test below finds for
  // a new pane.
  main_->resize(198, 400);  // a pane 199 px wide: the root reaches one pixel past the client area
  driver_->ProcessPending();
  TMultiViewMain& p = open(kPageNewEmpty);
  EXPECT_FALSE(p.SplitPane(p.Views()[0], false));
  // The driver records message boxes, so the refusal can be read back here without anyone closing
  // the box.
  ASSERT_EQ(driver_->Dialogs().Boxes().size(), 1u);
  // The comparison is exact, including the two spaces at the end of the text.
  EXPECT_EQ(driver_->Dialogs().Boxes()[0].text, "已有窗口太小，无法切分。  ");
  EXPECT_EQ(driver_->Dialogs().Boxes()[0].caption, "提示");
  EXPECT_EQ(p.Views().size(), 1u);
  // The horizontal split still fits.
  post(UM_PANE_SPLIT_HORZ, p.Views()[0]);
  // Only the width was too small. The refusal must not block the split in the other direction,
  // where the pane is about 400 px high.
  EXPECT_EQ(p.Views().size(), 2u);
}

TEST_F(PageWindowTest, MaximiseHidesTheOthersAndRefusesDragsSplitsAndClose) {
  TMultiViewMain& p = twoPanes();
  TMultiViewChild* left = p.Views()[0];
  TMultiViewChild* right = p.Views()[1];
  // The right pane was not active before; maximising it activates it too.
  post(UM_PANE_MAXIMIZE, right);
  EXPECT_EQ(p.MaximisedView(), right);
  EXPECT_EQ(p.ActiveView(), right);
  EXPECT_FALSE(IsWindowVisible(left->Handle()));
  const RECT r = rectOf(right->Handle());
  EXPECT_EQ(r.left, 2);
  // A maximised pane fills the client area less 2 px on each side, and its size no longer comes
  // from its node.
  EXPECT_EQ(r.right - r.left, 600 - 4);
  EXPECT_GE(main_->Count(UM_RESUBSCRIBE), 1);

  post(UM_PANE_CLOSE, right);
  post(UM_PANE_SPLIT_VERT, right);
  // Both messages were ignored. The hidden left pane still counts, since maximising hides views
  // and does not remove them.
  EXPECT_EQ(p.Views().size(), 2u);
  // No split cursor and no drag on the split line while maximised.
  int cursor = 0;
  // The sink holds a reference to a local variable, so it must be taken out again before the test
  // ends.
  platform::SetCursorSink([&](int id) { cursor = id; });
  // The split line lies on the last pixel column of the left node, which keeps its size while its
  // view is hidden.
  const int split_x = left->node->left + left->node->width - 1;
  mouse(WM_MOUSEMOVE, p.Handle(), split_x, 100);
  // The standard arrow. As cursor started at 0, this also proves that the move did set a cursor.
  EXPECT_EQ(cursor, 32512);
  mouse(WM_LBUTTONDOWN, p.Handle(), split_x, 100);
  EXPECT_FALSE(p.Dragging());
  post(UM_PANE_RESTORE, right);
  // The same point gives the split cursor once the pane is restored, so it was the maximised state
  // that suppressed it before, not a wrong position.
  mouse(WM_MOUSEMOVE, p.Handle(), split_x, 100);
  EXPECT_EQ(cursor, 32644);  // the horizontal-split cursor
  platform::SetCursorSink(nullptr);
  EXPECT_TRUE(IsWindowVisible(left->Handle()));
}

TEST_F(PageWindowTest, SwitchCarriesMaximiseLinkTagAndHistory) {
  TMultiViewMain& p = twoPanes();
  TMultiViewChild* pane = p.Views()[1];
  pane->m_bLinked = 1;
  // Read before the switch: the message puts a new view in the pane's place, so the old pointer is
  // no use afterwards.
  const uint32_t tag = pane->m_nRequestTag;
  post(UM_PANE_SHOW_REPORT, pane);
  // The view built by a switch is added at the end of the array.
  TMultiViewChild* list = p.Views().back();
  ASSERT_EQ(list->m_Attr.kind, VIEW_REPORT);
  EXPECT_EQ(list->m_nRequestTag, tag);
  EXPECT_EQ(list->m_bLinked, 1);
  EXPECT_EQ(list->m_pData->linked, 1) << "the live state was collected into the pane data";

  post(UM_PANE_MAXIMIZE, list);
  post(UM_PANE_SHOW_KLINE, list);
  // The new view takes over the maximised state, so it is found through the page and not through
  // the old pointer.
  TMultiViewChild* chart = p.MaximisedView();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->m_Attr.kind, VIEW_KLINE);
  EXPECT_EQ(chart->m_bMaximized, 1);
  // The command box must offer restore from the start, because the new view never received a
  // maximise message itself.
  EXPECT_EQ(chart->m_pCmdBox->m_Glyphs[0], kGlyphRestore);
  EXPECT_EQ(p.ActiveView(), chart);
  // The other pane stays hidden through the switch.
  EXPECT_FALSE(IsWindowVisible(p.Views()[0]->Handle()));
  // Blank and quote list are in the history; a list again replaces its entry.
  ASSERT_EQ(chart->m_pHistory->Count(), 2);
  // Position 0 is the oldest entry. The view on show is not in its own history; it is added when
  // it is left.
  EXPECT_EQ(chart->m_pHistory->At(0).kind, 0);
  EXPECT_EQ(chart->m_pHistory->At(1).kind, VIEW_REPORT);
  // Back and forth keeps one record of each kind.
  post(UM_PANE_SHOW_REPORT, chart);
  // Each switch replaces the view, so the target is asked for anew every time.
  post(UM_PANE_SHOW_KLINE, p.MaximisedView());
  post(UM_PANE_SHOW_REPORT, p.MaximisedView());
  const ViewHistory& history = *p.MaximisedView()->m_pHistory;
  // Blank, quote list and K-line, one entry each, although the last two were left more than once.
  ASSERT_EQ(history.Count(), 3);
  // Holds with the two kinds in either order, so the test does not fix whether a repeated kind
  // keeps its place or moves to the end.
  EXPECT_EQ(history.At(1).kind, VIEW_REPORT + VIEW_KLINE - history.At(2).kind);
  post(UM_PANE_SHOW_KLINE, p.MaximisedView());
  // Asking for the kind it already shows changes nothing.
  TMultiViewChild* same = p.MaximisedView();
  post(UM_PANE_SHOW_KLINE, same);
  EXPECT_EQ(p.MaximisedView(), same);
}

TEST_F(PageWindowTest, TickAndTrendMessagesToggleAnExistingTrendView) {
  TMultiViewMain& p = open(kPageNewEmpty);
  // Posted to a blank pane, the message has to build a trend view first.
  post(UM_PANE_SHOW_TICK, p.Views()[0]);
  TMultiViewChild* trend = p.Views()[0];
  ASSERT_EQ(trend->m_Attr.kind, VIEW_TREND);
  // A new trend view comes in minute mode; the tick message posted again turns it.
  EXPECT_TRUE(trend->TickMode());
  post(UM_PANE_SHOW_TICK, trend);
  EXPECT_EQ(p.Views()[0], trend);
  EXPECT_TRUE(trend->TickMode());
  post(UM_PANE_SHOW_TREND, trend);
  EXPECT_FALSE(trend->TickMode());
  post(UM_PANE_STEP_BACK, trend);
  post(UM_PANE_STEP_FORWARD, trend);
  // Both steps reach the view as keys, back as down and forward as up, in the order they were
  // posted.
  EXPECT_EQ(standIn(trend)->steps, (std::vector<int>{VK_DOWN, VK_UP}));
}

TEST_F(PageWindowTest, BackWithAnEmptyHistoryOpensAQuoteList) {
  TMultiViewMain& p = open(kPageNewEmpty);
  post(UM_PANE_SHOW_KLINE, p.Views()[0]);
  TMultiViewChild* chart = p.Views()[0];
  // Leaving the blank pane put one entry into the history. Asking to drop more than there are
  // simply empties it.
  chart->m_pHistory->DropNewest(5);
  post(UM_PANE_BACK, chart);
  TMultiViewChild* list = p.Views()[0];
  EXPECT_EQ(list->m_Attr.kind, VIEW_REPORT);
  // Going back does not record the view that was left, or the chart would be listed here.
  EXPECT_EQ(list->m_pHistory->Count(), 0);
  post(UM_PANE_BACK, list);
  EXPECT_EQ(p.Views()[0], list) << "from a quote list with no history it does nothing";
}

TEST_F(PageWindowTest, DragOfASplitLineDrawsOnTheOverlayAndPlacesPanesAtRelease) {
  TMultiViewMain& p = twoPanes();
  TMultiViewChild* left = p.Views()[0];
  const int x = left->node->left + left->node->width - 1;  // the left pane's right edge
  const RECT before = rectOf(left->Handle());
  mouse(WM_LBUTTONDOWN, p.Handle(), x, 200);
  ASSERT_TRUE(p.Dragging());
  // Read only after the press, as the overlay may not exist before the first drag.
  TTranspWnd* overlay = TTranspWnd::Current();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(IsWindowVisible(overlay->Handle()));
  // What lies below shows through; the line is white XOR over it, three pixels wide.
  const QImage below = p.grab().toImage();
  const QImage& shown = overlay->Canvas();
  // A pixel away from the line shows that the overlay copies the page unchanged.
  EXPECT_EQ(Pixel(shown, 50, 200), Pixel(below, 50, 200));
  // White XOR inverts what lies below: black 0x000000 turns into 0xFFFFFF. Drawing the line a
  // second time at the same place brings the old pixels back.
  for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(Pixel(shown, x + dx, 200), Pixel(below, x + dx, 200) ^ 0xFFFFFF) << dx;
  EXPECT_EQ(Pixel(shown, x + 2, 200), Pixel(below, x + 2, 200));

  // Routed directly so that the move carries MK_LBUTTON; the mouse() helper has no argument for
  // button state.
  platform::MouseState::Instance().Route(p.Handle(), WM_MOUSEMOVE, MK_LBUTTON, x + 40, 200);
  driver_->ProcessPending();
  EXPECT_EQ(Pixel(overlay->Canvas(), x, 200), Pixel(below, x, 200)) << "erased at the old place";
  EXPECT_EQ(Pixel(overlay->Canvas(), x + 40, 200), Pixel(below, x + 40, 200) ^ 0xFFFFFF);
  EXPECT_EQ(rectOf(left->Handle()).right, before.right) << "no pane moves during the drag";

  mouse(WM_LBUTTONUP, p.Handle(), x + 40, 200);
  EXPECT_FALSE(p.Dragging());
  EXPECT_FALSE(IsWindowVisible(overlay->Handle()));
  // The panes are placed once, at release, by the full distance of the drag.
  EXPECT_EQ(rectOf(left->Handle()).right, before.right + 40);
}

// A box that opens mid-drag takes the mouse and the release: the drag ends
// there (the overlay goes, the panes take the place dragged so far), and a
// later release does not move the line again.
TEST_F(PageWindowTest, ASplitLineDragEndsWhenABoxTakesTheMouse) {
  TMultiViewMain& p = twoPanes();
  TMultiViewChild* left = p.Views()[0];
  const int x = left->node->left + left->node->width - 1;
  const RECT before = rectOf(left->Handle());
  mouse(WM_LBUTTONDOWN, p.Handle(), x, 200);
  ASSERT_TRUE(p.Dragging());
  // The 40 px dragged here are what the panes must take over when the box opens.
  platform::MouseState::Instance().Route(p.Handle(), WM_MOUSEMOVE, MK_LBUTTON, x + 40, 200);
  driver_->ProcessPending();
  MessageBox(0, "text", "caption", MB_OK);
  EXPECT_FALSE(p.Dragging());
  EXPECT_FALSE(IsWindowVisible(TTranspWnd::Current()->Handle()));
  EXPECT_EQ(rectOf(left->Handle()).right, before.right + 40);
  // The drag is already over. If it were still alive, this move and release would put the edge at
  // 80 px and not at 40.
  mouse(WM_MOUSEMOVE, p.Handle(), x + 80, 200);
  mouse(WM_LBUTTONUP, p.Handle(), x + 80, 200);
  EXPECT_EQ(rectOf(left->Handle()).right, before.right + 40);
}

TEST_F(PageWindowTest, BorderDragMakesANewPaneOfAtLeastTheMinimum) {
  TMultiViewMain& p = open(kPageNewEmpty);
  // x = 0 is the left border of the page, not a split line: a drag from there pulls a new pane
  // into the page.
  mouse(WM_LBUTTONDOWN, p.Handle(), 0, 200);
  ASSERT_TRUE(p.Dragging());
  platform::MouseState::Instance().Route(p.Handle(), WM_MOUSEMOVE, MK_LBUTTON, 30, 200);
  driver_->ProcessPending();
  mouse(WM_LBUTTONUP, p.Handle(), 30, 200);
  ASSERT_EQ(p.Views().size(), 2u);
  // The new pane comes last in the array, although it was dragged out of the left border.
  TMultiViewChild* made = p.Views()[1];
  EXPECT_EQ(made->m_Attr.kind, 0);
  // The drag covered only 30 px, so the width is raised to the minimum of 100. It is the node that
  // is measured; the window inside is narrower.
  EXPECT_EQ(made->node->width, 100);
  EXPECT_EQ(made->m_bAttached, 1);
}

TEST_F(PageWindowTest, LinkedViewsAndFindView) {
  TMultiViewMain& p = open(kPageNewEmpty);
  p.SplitPane(p.Views()[0], false);
  post(UM_PANE_SHOW_TREND, p.Views()[0]);
  // Views()[0] is the other pane by now: the switch to the trend view moved that pane's view to
  // the end, leaving the blank one in front. After this switch the order is trend, then F10.
  post(UM_PANE_SHOW_F10, p.Views()[0]);
  driver_->ProcessPending();
  std::vector<TMultiViewChild*> views = p.Views();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0]->m_Attr.kind, VIEW_TREND);
  EXPECT_EQ(views[1]->m_Attr.kind, VIEW_F10);
  for (TMultiViewChild* v : views) v->m_bLinked = 1;
  ViewRequest request;
  // The result stays 0 although the trend view is linked too, since the F10 view comes after it in
  // the array.
  EXPECT_EQ(p.ShowInLinkedViews(request, false), 0) << "a linked F10 view after the trend view";
  EXPECT_EQ(p.FindView(VIEW_F10, false), views[1]);
  // A kind that no pane shows gives null.
  EXPECT_EQ(p.FindView(VIEW_KLINE, true), nullptr);
}

TEST_F(PageWindowTest, WebPageMenuAsksForAnAddressAndACancelStillMakesANewsView) {
  std::filesystem::create_directories(folder_.path("bin"));
  // The settings file is looked up relative to the working folder, as "../cfg" seen from bin. This
  // makes the page read the one the test writes.
  platform::testing::ScopedWorkingFolder cwd(folder_.path("bin"));
  TMultiViewMain& p = twoPanes();
  post(UM_PANE_SHOW_WEB, p.Views()[0]);
  EXPECT_EQ(host_.webAsked, 0) << "web pages are off unless the install enables them";
  EXPECT_EQ(p.Views()[0]->m_Attr.kind, 0);

  // Written while the page is open, and it takes effect with the next message, so the setting is
  // read when it is needed and not once at the start.
  platform::testing::WriteBytes(folder_.path("cfg/Setting.ini"), "[Option]\r\nEnableCreateWebPage=1\r\n");
  post(UM_PANE_SHOW_WEB, p.Views()[0]);
  EXPECT_EQ(host_.webAsked, 1);
  TMultiViewChild* news = p.Views().back();
  ASSERT_EQ(news->m_Attr.kind, VIEW_NEWS);
  EXPECT_EQ(standIn(news)->newsStart, 1) << "cancelled: the configured page or the news list";
  post(UM_PANE_SHOW_WEB, news);
  EXPECT_EQ(host_.webAsked, 1) << "a news view is not asked again";

  host_.webAnswer = "http://127.0.0.1/board";
  // The news view went to the end of the array, so the first pane is still the blank one.
  post(UM_PANE_SHOW_WEB, p.Views()[0]);
  TMultiViewChild* web = p.Views().back();
  ASSERT_EQ(web->m_Attr.kind, VIEW_NEWS);
  // With an address given, the view starts from that address and not from the news list.
  EXPECT_EQ(standIn(web)->newsStart, 0);
  EXPECT_STREQ(web->m_Attr.webAddress, "http://127.0.0.1/board");

  // The pane is closed while the dialog is open: nothing is written into it
  // and no view is built in its place.
  // Both panes show news views now (not asked again): turn the other one into
  // a chart first.
  ASSERT_EQ(p.Views().size(), 2u);
  post(UM_PANE_SHOW_KLINE, p.Views()[0] == web ? p.Views()[1] : p.Views()[0]);
  // Looked up again because the switch built a new view and changed the order of the array.
  TMultiViewChild* closing = p.Views()[0] == web ? p.Views()[1] : p.Views()[0];
  ASSERT_EQ(closing->m_Attr.kind, VIEW_KLINE);
  // Closes the pane from inside the question, so the page is left holding a pointer to a view that
  // is gone when the answer arrives.
  host_.whileAsking = [&] { p.ClosePane(closing); };
  post(UM_PANE_SHOW_WEB, closing);
  // The function refers to local variables of this test, so it is removed before they go out of
  // scope.
  host_.whileAsking = nullptr;
  // Three questions: the cancelled one, the one with an address, and this one. The posts with the
  // setting off and to a news view did not ask.
  EXPECT_EQ(host_.webAsked, 3);
  ASSERT_EQ(p.Views().size(), 1u);
  EXPECT_EQ(p.Views()[0], web);
}

// ---- Opening, saving and closing ----

TEST_F(PageWindowTest, MissingOrDamagedPageGivesTheDefaultQuoteList) {
  // The folder is the user folder and the name is a page file name; a damaged file is set aside
  // only if both are true.
  const std::string damaged = folder_.path("vxpage3.ppg");
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the page opens it.
  std::ofstream(damaged, std::ios::binary) << "vxpage13 and then nothing that adds up";
  TMultiViewMain& p = open(kPageFromFile, damaged);
  ASSERT_EQ(p.Views().size(), 1u);
  EXPECT_EQ(p.Views()[0]->m_Attr.kind, VIEW_REPORT);
  // The page gives up the damaged file's path, so a later save cannot write to it.
  EXPECT_EQ(p.PagePath(), "Default");
  EXPECT_TRUE(std::filesystem::exists(damaged + ".bad")) << "set aside, not deleted";
  EXPECT_EQ(p.ActiveView(), p.Views()[0]);
}

TEST_F(PageWindowTest, SaveCollectsLiveStateAndReadsBack) {
  TMultiViewMain& p = twoPanes();
  post(UM_PANE_SHOW_KLINE, p.Views()[1]);
  // answerPath stays empty, so the page has to choose the file itself: vxpage0.ppg, the first
  // number in an empty folder.
  host_.answerName = true;
  ASSERT_EQ(p.SavePage(0), PageSaveResult::kSaved);
  const std::string path = folder_.path("vxpage0.ppg");
  EXPECT_EQ(p.PagePath(), path);
  EXPECT_EQ(host_.created, path);
  // Saving also records the page as the one to start with.
  EXPECT_EQ(ReadStartPage(Settings().userFolder), path);

  PageContent content;
  // Reads the file directly, without a window, so the checks below see what was written and not
  // what the page still has in memory.
  ASSERT_EQ(ReadPageFile(path, host_.tables, &content), PageRead::kOk);
  ASSERT_EQ(content.leaves.size(), 2u);
  EXPECT_EQ(content.name, "Mine");
  EXPECT_EQ(content.leaves[0]->attr.kind, 0);
  EXPECT_EQ(content.leaves[1]->attr.kind, VIEW_KLINE);
  EXPECT_EQ(content.leaves[1]->data.sidePanel, 1);
  EXPECT_FLOAT_EQ(content.leaves[1]->data.paneHeights[0], 0.75f);

  // Opened again in the same window: the same two panes.
  ASSERT_EQ(p.OpenPage(path, 0), PageCloseResult::kProceed);
  driver_->ProcessPending();
  ASSERT_EQ(p.Views().size(), 2u);
  EXPECT_EQ(p.Views()[1]->m_Attr.kind, VIEW_KLINE);
  // Opening activates the first pane.
  EXPECT_EQ(p.ActiveView(), p.Views()[0]);
}

TEST_F(PageWindowTest, ClosingAChangedUnnamedPageAsksAndACancelledNameCancelsTheClose) {
  host_.autoSave = true;
  // The split marks the page as changed, and a new page has no path yet, so closing needs a name.
  TMultiViewMain& p = twoPanes();
  EXPECT_EQ(p.FormClose(), PageCloseResult::kCancel);
  EXPECT_EQ(host_.asked, 1);
  // The flag must be cleared on the cancel path too, or the host would go on believing that a
  // dialog is open.
  EXPECT_FALSE(host_.modal);
  EXPECT_EQ(p.Views().size(), 2u) << "the page stays as it was";
  host_.answerName = true;
  // The same page can be closed again after the cancel. This time the name is given, so it is
  // saved and its panes are removed.
  EXPECT_EQ(p.FormClose(), PageCloseResult::kProceed);
  EXPECT_TRUE(std::filesystem::exists(folder_.path("vxpage0.ppg")));
  EXPECT_TRUE(p.Views().empty());
}

TEST_F(PageWindowTest, UnchangedOrSystemPagesCloseWithoutAsking) {
  // Auto-save is on, so the absence of a question is due to the page being unchanged and not to
  // the setting.
  host_.autoSave = true;
  TMultiViewMain& p = open(kPageDefault);
  EXPECT_EQ(p.FormClose(), PageCloseResult::kProceed);
  EXPECT_EQ(host_.asked, 0);
}

}  // namespace
}  // namespace pages::testing
