// The caption strip: sizes, what a click posts, hover repaints and colours.
#include <tuple>

#include "PageWindowFixture.h"
#include "platform/windows/MouseState.h"

namespace pages::testing {
namespace {

// Records what reaches a window, then lets it through.
struct Recorder {
  static inline std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> seen;
  // Keyed by window, since the page and the pane share Proc but each needs its own former
  // procedure.
  static inline std::map<HWND, WNDPROC> previous;
  static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= WM_USER) seen.emplace_back(h, msg, w, l);
    return CallWindowProcA(previous[h], h, msg, w, l);
  }
  static void Watch(HWND h) {
    // Watch a window once only: a second call would store Proc as its own predecessor, and Proc
    // would call itself without end.
    previous[h] = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  // No watched window may be left by now, as Proc would find a null procedure for it in the
  // emptied map.
  static void Reset() {
    seen.clear();
    previous.clear();
  }
};

class CmdBoxTest : public PageWindowTest {
 protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    Recorder::Reset();
  }
  // A second strip on the active pane of a one-pane page, as the charts add one.
  TMVCmdBox* strip(std::vector<int32_t> glyphs) {
    // The queue is run before returning, so messages from opening the page are handled here and
    // not during a click. extra_ keeps ownership of the returned strip.
    TMultiViewMain& p = open(kPageNewEmpty);
    pane_ = p.Views()[0];
    extra_ = std::make_unique<TMVCmdBox>(pane_, glyphs.data(), static_cast<int>(glyphs.size()));
    extra_->MoveTo(10, 40);
    Recorder::Watch(p.Handle());
    Recorder::Watch(pane_->Handle());
    driver_->ProcessPending();
    return extra_.get();
  }
  // A click on the strip at x, routed as real input from the pane's client area.
  void click(int x) {
    Recorder::seen.clear();
    // The strip sits at (10, 40), so 10 + x is x within the strip and 45 is 5 px below its top.
    platform::MouseState::Instance().Route(pane_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 10 + x, 45);
    // Only the click's own posts: the page would act on them at once otherwise.
    seen_ = Recorder::seen;
  }
  void TearDown() override {
    extra_.reset();
    PageWindowTest::TearDown();
  }
  TMultiViewChild* pane_ = nullptr;
  std::unique_ptr<TMVCmdBox> extra_;
  std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> seen_;

  std::vector<std::pair<HWND, UINT>> posted() {
    // Runs the queue, then lists what arrived since seen was last cleared; click does the
    // clearing. The first-show message is no result of a click and is left out.
    driver_->ProcessPending();
    std::vector<std::pair<HWND, UINT>> out;
    for (auto& [h, msg, w, l] : Recorder::seen)
      if (msg != UM_PANE_FIRST_SHOW) out.emplace_back(h, msg);
    return out;
  }
};

TEST_F(CmdBoxTest, KLineStripSizesAndCells) {
  TMVCmdBox* box = strip({kGlyphPeriod, kGlyphEmpty, kGlyphStepBack, kGlyphStepForward, kGlyphSidePanel});
  // 31 + 4 * 17 = 99, while the bitmap and the window are 1 px narrower.
  EXPECT_EQ(box->m_nStripWidth, 99);
  SIZE size{};
  ASSERT_TRUE(GetBitmapSize(box->Bitmap(), &size));
  EXPECT_EQ(size.cx, 98);
  EXPECT_EQ(size.cy, 14);
  RECT r{};
  GetClientRect(box->m_hWnd, &r);
  EXPECT_EQ(r.right, 98);
  EXPECT_EQ(r.bottom, 14);
  // The cells: 31 px for the period word, 17 px each after it.
  const std::vector<std::pair<int, int>> cells{{0, 0}, {30, 0}, {31, 1}, {47, 1}, {48, 2}, {50, 2}, {98, 4}, {99, -1}};
  // The last cell still answers at x 98, one past the window's last pixel 97; 99 lies outside and
  // gives -1.
  for (auto [x, button] : cells) EXPECT_EQ(box->ButtonAt(x), button) << "x " << x;
}

TEST_F(CmdBoxTest, ClickPostsTheButtonsMessageWithThePane) {
  struct Row {
    int32_t glyph;
    UINT msg;
    bool toPage;
  };
  const Row rows[] = {{kGlyphClose, UM_PANE_CLOSE, true},
                      {kGlyphMaximise, UM_PANE_MAXIMIZE, true},
                      {kGlyphRestore, UM_PANE_RESTORE, true},
                      {kGlyphSplitHorz, UM_PANE_SPLIT_HORZ, true},
                      {kGlyphSplitVert, UM_PANE_SPLIT_VERT, true},
                      {kGlyphStepBack, UM_PANE_STEP_BACK, true},
                      {kGlyphStepForward, UM_PANE_STEP_FORWARD, true},
                      {kGlyphSidePanel, UM_TOGGLE_INFO_PANEL, false},
                      {kGlyphPeriod, UM_SHOW_PERIOD_MENU, false},
                      {42, 0, true}};
  strip({kGlyphClose});
  // One strip per row keeps each click's posts apart.
  for (const Row& row : rows) {
    extra_ = std::make_unique<TMVCmdBox>(pane_, &row.glyph, 1);
    extra_->MoveTo(10, 40);
    Recorder::seen.clear();
    platform::MouseState::Instance().Route(pane_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 15, 45);
    // Posted, not sent: nothing has arrived before the loop runs.
    EXPECT_TRUE(Recorder::seen.empty()) << row.glyph;
    driver_->ProcessPending();
    std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> got;
    // These two kinds are left out so that only the button's own message is counted.
    for (auto& e : Recorder::seen)
      if (std::get<1>(e) != UM_PANE_FIRST_SHOW && std::get<1>(e) != UM_RESUBSCRIBE) got.push_back(e);
    if (row.msg == 0) {  // an unknown glyph posts message 0, which is no pane message
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << "glyph " << row.glyph;
    const auto& [h, msg, w, l] = got[0];
    EXPECT_EQ(h, row.toPage ? page_->Handle() : pane_->Handle()) << row.glyph;
    if (row.toPage) {
      // The page receives the message, so LPARAM has to tell it which pane the strip belongs to.
      EXPECT_EQ(l, reinterpret_cast<LPARAM>(pane_)) << row.glyph;
    }
    if (row.glyph == kGlyphPeriod) {
      // The strip is 14 px high, so this is its bottom left corner. The mask cuts each screen
      // coordinate to 16 bits, as LPARAM carries them in its low and high words.
      POINT corner{0, 14};
      ClientToScreen(extra_->m_hWnd, &corner);
      EXPECT_EQ(l, static_cast<LPARAM>(MAKELONG(corner.x & 0xFFFF, corner.y & 0xFFFF)));
    }
    if (row.glyph == kGlyphSidePanel) {
      EXPECT_EQ(l, 0);
    }
    if (page_->Views().empty()) break;  // the close went through
    // The page may have changed its views while handling the message, so the next strip needs a
    // pane fetched anew.
    pane_ = page_->Views()[0];
  }
}

TEST_F(CmdBoxTest, EmptyCellDoesNothingAndTheStepButtonPosts) {
  strip({kGlyphPeriod, kGlyphEmpty, kGlyphStepBack, kGlyphStepForward, kGlyphSidePanel});
  // x 40 lies in the empty cell, 31 to 47; x 50 lies in the step back cell, 48 to 64.
  click(40);
  EXPECT_TRUE(posted().empty());
  click(50);
  const auto got = posted();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_pair(page_->Handle(), UM_PANE_STEP_BACK));
}

TEST_F(CmdBoxTest, HoverRepaintsOncePerChange) {
  TMVCmdBox* box = strip({kGlyphStepBack, kGlyphStepForward, kGlyphSidePanel});
  auto move = [&](int x) {
    platform::MouseState::Instance().Route(pane_->Handle(), WM_MOUSEMOVE, 0, 10 + x, 45);
    // Any repaint a move asks for is done here, so RenderCount is up to date after each call.
    driver_->ProcessPending();
  };
  move(2);
  const int first = box->RenderCount();
  EXPECT_EQ(box->m_nHover, 0);
  // The first cell spans x 0 to 16, so these moves stay inside it; 18 is in the second cell.
  for (int x = 3; x < 17; ++x) move(x);
  EXPECT_EQ(box->RenderCount(), first);
  move(18);
  EXPECT_EQ(box->m_nHover, 1);
  EXPECT_EQ(box->RenderCount(), first + 1);
  move(20);
  EXPECT_EQ(box->RenderCount(), first + 1);
}

TEST_F(CmdBoxTest, GlyphColourFollowsTheBackground) {
  struct Row {
    COLORREF back;
    COLORREF glyph;
  };
  for (const Row& row : {Row{RGB(0, 0, 0), RGB(127, 191, 255)}, Row{RGB(255, 255, 255), RGB(11, 95, 135)}}) {
    // Has to come before the strip is made, as its bitmap is read straight after construction.
    Settings().colors[0] = row.back;
    const int32_t glyph = kGlyphMaximise;
    TMultiViewMain& p = open(kPageNewEmpty);
    TMVCmdBox box(p.Views()[0], &glyph, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, box.Bitmap());
    EXPECT_EQ(GetPixel(dc, 5, 2), row.glyph);  // the window's top bar
    EXPECT_EQ(GetPixel(dc, 0, 0), row.glyph);  // the cell frame
    EXPECT_EQ(GetPixel(dc, 7, 6), row.back);   // inside the window glyph
    // The bitmap still belongs to box, so it is taken out of the DC before the DC goes.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
}

TEST_F(CmdBoxTest, MaximiseAndRestoreSwapTheGlyphInPlace) {
  TMultiViewMain& p = twoPanes();
  TMultiViewChild* pane = p.Views()[0];
  ASSERT_NE(pane->m_pCmdBox, nullptr);
  // Kept from before the two posts, to show that the strip ends up where it was.
  const RECT before = rectOf(pane->m_pCmdBox->m_hWnd);
  post(UM_PANE_MAXIMIZE, pane);
  EXPECT_EQ(pane->m_pCmdBox->m_Glyphs[0], kGlyphRestore);
  post(UM_PANE_RESTORE, pane);
  EXPECT_EQ(pane->m_pCmdBox->m_Glyphs[0], kGlyphMaximise);
  const RECT after = rectOf(pane->m_pCmdBox->m_hWnd);
  EXPECT_EQ(after.left - rectOf(pane->Handle()).left, before.left - rectOf(pane->Handle()).left);
  EXPECT_EQ(after.top, before.top);
}

}  // namespace
}  // namespace pages::testing
