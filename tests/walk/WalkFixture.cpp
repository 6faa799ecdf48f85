/*
 * Drives a GUI program through one shared session per test group, with the outcome of opening it
 * held in static members that the scenarios of the group read. Opening records any trouble in
 * why_, which SetUp turns into a skip or a failure and CloseSession takes as a reason not to judge
 * the exit. TearDown marks a failed scenario so that the next SetUp can restart the program. The
 * remaining helpers work on screen pictures: they turn client points into screen points, send
 * input and poll until the pixels show that the program has reacted.
 */
#include "WalkFixture.h"

#include <cstdlib>

namespace walk {

std::unique_ptr<WalkSession> WalkTest::session_;
std::string WalkTest::why_;
bool WalkTest::noDisplay_ = false;
bool WalkTest::loggedInGroup_ = false;
bool WalkTest::failed_ = false;
std::function<void()> WalkTest::freshFiles_;

void WalkTest::OpenSession(const std::string& group, bool startAndLogIn) {
  why_.clear();
  failed_ = false;
  // Dropped with each new session, so a group has to call SetFreshFiles after opening or its hook
  // is lost.
  freshFiles_ = nullptr;
  loggedInGroup_ = startAndLogIn;
  session_ = WalkSession::Open(group, &why_, &noDisplay_);
  if (!session_ || !startAndLogIn) return;
  if (!session_->StartProgram(&why_) || !session_->LogIn(&why_)) {
    // The session object outlives a failed start: why_ is left non-empty, so SetUp fails each
    // scenario with that text instead of finding no session.
    session_->KeepWork();
    session_->StopProgram();
    why_ = "the program did not start and log in: " + why_;
  }
}

void WalkTest::OpenFaultySession(const std::string& group, const std::string& faults) {
  why_.clear();
  failed_ = false;
  freshFiles_ = nullptr;
  loggedInGroup_ = true;
  session_ = WalkSession::OpenWithFaults(group, faults, &why_, &noDisplay_);
  if (!session_) return;
  if (!session_->StartProgram(&why_) || !session_->LogIn(&why_)) {
    session_->KeepWork();
    session_->StopProgram();
    why_ = "the program did not start and log in: " + why_;
  }
}

void WalkTest::CloseSession() {
  // Every group ends as a trader ends the day: through 系统 > 退出系统, with
  // code 0 (LeakSanitizer's report at the end makes it another), and no
  // start of the group left a sanitizer report.
  if (session_ && session_->Started() && why_.empty()) {
    // A program that has already ended is not asked to close again; the exit code it left is
    // judged instead.
    const int code = session_->ProgramRunning() ? session_->CloseFromMenu() : session_->ProgramExitCode();
    EXPECT_EQ(code, 0) << (code == WalkSession::kNotAsked ? "退出系统 asked nothing" : session_->CloseFailure()) << "\n"
                       << session_->ProgramErrors();
    const std::string reports = session_->SanitizerReports();
    EXPECT_TRUE(reports.empty()) << reports;
    if (code != 0 || !reports.empty()) session_->KeepWork();
  }
  // Runs outside the condition, so a session whose start failed is released too.
  session_.reset();
}

void WalkTest::SetUp() {
  if (!session_ && noDisplay_) GTEST_SKIP() << "the walk cannot run here: " << why_;
  ASSERT_TRUE(session_) << why_;
  ASSERT_TRUE(why_.empty()) << why_;
  // Only a program still running needs this path. One that ended during the failed scenario falls
  // through to the exit code check further down.
  if (loggedInGroup_ && failed_ && session_->ProgramRunning()) {
    // What the failed scenario left open (a dialog, a menu) would take the
    // menu's keys: closed first.
    Keys("Escape");
    for (const ShownWindow& w : session_->OtherWindows()) session_->Screen().CloseWindow(w);
    WaitFor([&] { return session_->OtherWindows().empty(); }, 3000);
    const int code = session_->CloseFromMenu();
    if (code == WalkSession::kNotEnded) {
      // A program that ignores the menu must be stopped here, since the start below needs it gone.
      session_->StopProgram();
    } else {
      EXPECT_EQ(code, 0) << "closing after the failed scenario: " << session_->CloseFailure() << "\n"
                         << session_->ProgramErrors();
    }
    if (freshFiles_) freshFiles_();
    // A local text rather than why_: anything left in why_ would fail all later scenarios of the
    // group and make CloseSession skip its checks.
    std::string why;
    ASSERT_TRUE(session_->StartProgram(&why)) << why;
    ASSERT_TRUE(session_->LogIn(&why)) << why;
  }
  failed_ = false;
  // After the restart above the program is running, so this covers an end in an earlier scenario.
  // A code other than 0 fails the scenario before any new start.
  if (loggedInGroup_ && !session_->ProgramRunning()) {
    ASSERT_EQ(session_->ProgramExitCode(), 0) << "the program ended before this scenario:\n"
                                              << session_->ProgramErrors();
    if (freshFiles_) freshFiles_();
    std::string why;
    ASSERT_TRUE(session_->StartProgram(&why)) << why;
    ASSERT_TRUE(session_->LogIn(&why)) << why;
  }
}

// A failed ASSERT leaves only this function, not the scenario that called it, so a caller that
// goes on may find the program closed.
void WalkTest::Restart(const std::function<void()>& whileClosed) {
  ASSERT_EQ(S().CloseFromMenu(), 0) << S().CloseFailure() << "\n" << S().ProgramErrors();
  if (whileClosed) whileClosed();
  std::string why;
  ASSERT_TRUE(S().StartProgram(&why)) << why;
  ASSERT_TRUE(S().LogIn(&why)) << why;
}

void WalkTest::TearDown() {
  if (HasFailure()) failed_ = true;
  if (session_ && HasFailure()) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    KeepScreen("failed-" + name);
  }
}

QPoint WalkTest::At(QPoint client) {
  const std::optional<ShownWindow> main = S().Main();
  return main ? main->frame.topLeft() + client : client;
}

// At of the origin yields the window's offset: with the frame at (100, 50), a region at (10, 20)
// is grabbed at (110, 70).
QImage WalkTest::Look(const QRect& client) { return S().Screen().Grab(client.translated(At(QPoint(0, 0)))); }

bool WalkTest::WaitChange(const QRect& client, const QImage& before, double share, int ms, QImage* after) {
  QImage seen;
  const bool changed = WaitFor(
      [&] {
        seen = Look(client);
        return Difference(seen, before) > share;
      },
      ms);
  if (after != nullptr) *after = seen;
  return changed;
}

// Compares pictures taken about 250 ms apart, each with the one before it. On timeout the last
// picture is returned all the same, so a result does not prove stillness.
QImage WalkTest::Settled(const QRect& client, int ms) {
  QImage last = Look(client);
  WaitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        QImage now = Look(client);
        const bool still = Difference(now, last) < 0.002;
        last = now;
        return still;
      },
      ms);
  return last;
}

void WalkTest::KeepScreen(const std::string& name) {
  S().Keep(S().Screen().Grab(QRect(0, 0, kScreenW, kScreenH)), name);
}

void WalkTest::OpenPreparedSession(const std::string& group,
                                   const std::function<bool(WalkSession&, std::string* why)>& prepare) {
  OpenSession(group, false);
  if (!session_) return;
  // Set after OpenSession, which has just stored false here because it was told not to start the
  // program.
  loggedInGroup_ = true;
  if (!prepare(*session_, &why_)) {
    session_->KeepWork();
    why_ = "the install could not be prepared: " + why_;
    return;
  }
  if (!session_->StartProgram(&why_) || !session_->LogIn(&why_)) {
    session_->KeepWork();
    session_->StopProgram();
    why_ = "the program did not start and log in: " + why_;
  }
}

namespace {

constexpr char kWizard[] = "智能键盘";
constexpr int kWizardEditHeight = 21, kWizardRowHeight = 18;

}  // namespace

bool WalkTest::WizardOffersAMatch() {
  const std::optional<ShownWindow> wizard = S().Window(kWizard);
  if (!wizard) return false;
  const QImage line = S().Screen().Grab(
      QRect(wizard->frame.x(), wizard->frame.y() + kWizardEditHeight, wizard->frame.width(), kWizardRowHeight));
  return CountColour(line, qRgb(0xFF, 0xFF, 0x00), 40) > 10;
}

bool WalkTest::TypeRestIntoWizard(const ShownWindow& wizard, const std::string& rest) {
  // A text of one character has nothing left to type, so no ink growth can be awaited; only the
  // match counts.
  if (rest.empty()) return WaitFor(WizardOffersAMatch, 5000);
  // Inset by 3 pixels on each side, leaving a strip 15 pixels high, so that the edit's border is
  // not counted as ink.
  const QRect edit(wizard.frame.x() + 3, wizard.frame.y() + 3, wizard.frame.width() - 6, kWizardEditHeight - 6);
  // Columns of the edit that hold ink: every character typed adds at least
  // two; the blinking caret one.
  const auto inkColumns = [&] {
    const QImage image = S().Screen().Grab(edit);
    // The background is sampled near the right end, which relies on the text not reaching that
    // far.
    const QRgb background = image.pixel(image.width() - 2, image.height() / 2);
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
      bool ink = false;
      for (int y = 0; y < image.height() && !ink; ++y)
        ink = std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 60;
      columns += ink ? 1 : 0;
    }
    return columns;
  };
  const int before = inkColumns();
  S().Screen().Type(rest);
  // With 8 inked columns before and 5 characters typed, 18 are wanted. The size is in bytes, so
  // the sum fits text of one byte per character.
  const int wanted = before + 2 * static_cast<int>(rest.size());
  if (!WaitFor([&] { return inkColumns() >= wanted; }, 5000)) return false;
  return WizardListSettled(wizard);
}

bool WalkTest::WizardListSettled(const ShownWindow& wizard) {
  // The list follows the edit: its first line holds still before Enter.
  const QRect line(wizard.frame.x(), wizard.frame.y() + kWizardEditHeight, wizard.frame.width(), kWizardRowHeight);
  QImage last = S().Screen().Grab(line);
  WaitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const QImage now = S().Screen().Grab(line);
        // Stricter than Settled: a single differing pixel counts as movement, as one row of the
        // list is small.
        const bool still = Difference(now, last) == 0;
        last = now;
        return still;
      },
      3000);
  return WaitFor(WizardOffersAMatch, 5000);
}

// The text needs at least one character, because the split below takes the first one and then
// everything after it.
bool WalkTest::TypeIntoWizard(const std::string& text) {
  S().Screen().Type(text.substr(0, 1));
  const std::optional<ShownWindow> wizard = S().WaitWindow(kWizard, 8000);
  if (!wizard) return false;
  // Keys go to the active window, so the rest is held back until the wizard has become that
  // window.
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000);
  if (!TypeRestIntoWizard(*wizard, text.substr(1))) {
    ADD_FAILURE() << "the wizard offers nothing for " << text;
    // ADD_FAILURE does not return, so the wizard can still be closed here and kept from taking the
    // keys that follow.
    Keys("Escape");
    S().WaitWindowGone(kWizard, 3000);
    return false;
  }
  Keys("Return");
  return S().WaitWindowGone(kWizard, 5000);
}

}  // namespace walk
