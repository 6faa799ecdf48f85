#include "WalkFixture.h"

namespace walk {

std::unique_ptr<WalkSession> WalkTest::session_;
std::string WalkTest::why_;
bool WalkTest::noDisplay_ = false;

void WalkTest::OpenSession(const std::string& group, bool startAndLogIn) {
  why_.clear();
  session_ = WalkSession::Open(group, &why_, &noDisplay_);
  if (!session_ || !startAndLogIn) return;
  if (!session_->StartProgram(&why_) || !session_->LogIn(&why_)) {
    session_->KeepWork();
    session_->StopProgram();
    why_ = "the program did not start and log in: " + why_;
  }
}

void WalkTest::CloseSession() { session_.reset(); }

void WalkTest::SetUp() {
  if (!session_ && noDisplay_) GTEST_SKIP() << "no X server for the walk: " << why_;
  ASSERT_TRUE(session_) << why_;
  ASSERT_TRUE(why_.empty()) << why_;
}

void WalkTest::TearDown() {
  if (session_ && HasFailure()) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    KeepScreen("failed-" + name);
  }
}

QPoint WalkTest::At(QPoint client) {
  const std::optional<ShownWindow> main = S().Main();
  return main ? main->frame.topLeft() + client : client;
}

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

bool WalkTest::TypeIntoWizard(const std::string& text) {
  constexpr char kWizard[] = "智能键盘";
  S().Screen().Type(text.substr(0, 1));
  const std::optional<ShownWindow> wizard = S().WaitWindow(kWizard, 8000);
  if (!wizard) return false;
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000);
  if (text.size() > 1) S().Screen().Type(text.substr(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Keys("Return");
  return S().WaitWindowGone(kWizard, 5000);
}

}  // namespace walk
