/*
 * Checks how an EWnd object and its window handle are tied together: bound during creation,
 * unbound on destruction and, if asked, deleted along with the window. ProbeWnd records what the
 * object looks like while a message is being handled and then passes the message to the base
 * class. The tests compare that record with m_hWnd and the count of bound windows, and keep a
 * TestDriver alive throughout.
 */
#include "platform/windows/EWnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/painting/WindowDcProvider.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace {

constexpr UINT UM_PING = WM_USER + 7;

class ProbeWnd : public EWnd {
 public:
  explicit ProbeWnd(std::vector<std::string>* log = nullptr, bool refuseCreate = false)
      : log_(log), refuseCreate_(refuseCreate) {}
  ~ProbeWnd() override {
    // The log is written during destruction, so it has to outlive the probe; the tests declare it
    // first.
    if (log_) log_->push_back("deleted");
  }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Returning -1 from WM_CREATE makes the window creation fail.
    if (msg == WM_CREATE && refuseCreate_) return -1;
    // Read before the base WndProc is called, so the size must already be stored when the message
    // arrives.
    if (msg == WM_SIZE) sizeSeenInHandler = {m_nWidth, m_nHeight};
    if (msg == UM_PING) ++pings;
    if (msg == WM_NCDESTROY && log_) log_->push_back(m_hWnd != 0 ? "ncdestroy bound" : "ncdestroy unbound");
    return EWnd::WndProc(msg, wParam, lParam);
  }
  std::pair<int, int> sizeSeenInHandler{-1, -1};
  int pings = 0;

 private:
  std::vector<std::string>* log_;
  bool refuseCreate_;
};

TEST(EWnd, CreateBindsTheObjectAndStoresTheSizeBeforeTheHandlerRuns) {
  platform::TestDriver driver;
  ProbeWnd w;
  ASSERT_TRUE(w.Create(0, 0, 5, 6, 120, 40, 0));
  EXPECT_TRUE(IsWindow(w.m_hWnd));
  EXPECT_EQ(w.sizeSeenInHandler, std::make_pair(120, 40));
  // 65535 is 0xFFFF, which a signed 16-bit read would turn into -1.
  MoveWindow(w.m_hWnd, 0, 0, 300, 65535, FALSE);
  EXPECT_EQ(w.sizeSeenInHandler, std::make_pair(300, 65535));  // unsigned 16-bit halves
  PostMessage(w.m_hWnd, UM_PING, 0, 0);
  driver.ProcessPending();
  EXPECT_EQ(w.pings, 1);
}

TEST(EWnd, FailedCreationLeavesTheObjectUnbound) {
  platform::TestDriver driver;
  std::vector<std::string> log;
  ProbeWnd w(&log, /*refuseCreate=*/true);
  w.m_bAutoDelete = 1;  // even so, the caller still holds the object it asked to create
  EXPECT_FALSE(w.Create(0, 0, 0, 0, 10, 10, 0));
  EXPECT_EQ(w.m_hWnd, 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "deleted"), 0);
  // Switched off again before w leaves scope, because a stack object must not delete itself.
  w.m_bAutoDelete = 0;
}

TEST(EWnd, DestroyUnbindsAndAutoDeleteObjectsDeleteThemselvesAfterNcDestroy) {
  platform::TestDriver driver;
  // The count is shared by the whole process, so the checks are relative to its starting value.
  const std::size_t before = EWnd::BoundWindowCount();
  std::vector<std::string> log;
  auto* self = new ProbeWnd(&log);
  self->m_bAutoDelete = 1;
  ASSERT_TRUE(self->Create(0, 0, 0, 0, 10, 10, 0));
  // Copied out because self dangles once DestroyWindow has returned.
  const HWND h = self->m_hWnd;
  ProbeWnd kept(&log);
  ASSERT_TRUE(kept.Create(0, 0, 0, 0, 10, 10, 0));
  EXPECT_EQ(EWnd::BoundWindowCount(), before + 2);

  DestroyWindow(h);  // the auto-delete object goes with its window (ASan checks nothing touches it later)
  EXPECT_EQ(log, (std::vector<std::string>{"ncdestroy bound", "deleted"}));
  EXPECT_FALSE(PostMessage(h, UM_PING, 0, 0));

  kept.Destroy();
  EXPECT_EQ(kept.m_hWnd, 0u);
  EXPECT_EQ(EWnd::BoundWindowCount(), before);
  ASSERT_TRUE(kept.Create(0, 0, 0, 0, 10, 10, 0));  // the map is rebuilt on the next insertion
  EXPECT_EQ(EWnd::BoundWindowCount(), before + 1);
}

TEST(EWnd, DeletingAnAutoDeleteObjectWhoseWindowLivesDeletesItOnce) {
  platform::TestDriver driver;
  const std::size_t before = EWnd::BoundWindowCount();
  std::vector<std::string> log;
  auto* w = new ProbeWnd(&log);
  w->m_bAutoDelete = 1;
  ASSERT_TRUE(w->Create(0, 0, 0, 0, 10, 10, 0));
  const HWND h = w->m_hWnd;
  delete w;  // ASan reports a second delete from the final destroy message
  EXPECT_EQ(std::count(log.begin(), log.end(), "deleted"), 1);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(EWnd::BoundWindowCount(), before);
}

TEST(EWnd, RefreshPaintsAtOnce) {
  platform::TestDriver driver;
  // A test run before may have left a painting layer installed.
  platform::WindowDcProvider* const installed = platform::CurrentWindowDcProvider();
  platform::SetWindowDcProvider(nullptr);
  struct Painter : EWnd {
    std::vector<UINT> order;
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_ERASEBKGND || msg == WM_PAINT) order.push_back(msg);
      return EWnd::WndProc(msg, w, l);
    }
  } w;
  ASSERT_TRUE(w.Create(0, 0, 0, 0, 10, 10, 0));
  driver.ProcessPending();
  // Drops the messages from creation, so that the order below comes from Refresh alone, with no
  // ProcessPending in between.
  w.order.clear();
  w.Refresh();
  EXPECT_EQ(w.order, (std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}));
  EXPECT_EQ(w.GetDC(), nullptr);  // no painting layer installed in this test
  // Puts the earlier provider back for tests that run later in the same process.
  platform::SetWindowDcProvider(installed);
}

}  // namespace
