// The base of every walk scenario: one session per group (suite), opened in
// SetUpTestSuite with the program started and, for most groups, logged in.
// A group is skipped only where the display server or the window manager is
// not installed; any failure to set up (one that does not start in time
// among them) fails each of its scenarios with its reason. A failed scenario
// keeps the work folder with a picture of the whole screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "WalkSession.h"

namespace walk {

constexpr int kScreenW = 1280, kScreenH = 1024;

class WalkTest : public ::testing::Test {
 protected:
  // Opens the group's session; starts the program and logs in when asked.
  static void OpenSession(const std::string& group, bool startAndLogIn = true);
  // As OpenSession (started and logged in), with the quote service playing
  // a fault script.
  static void OpenFaultySession(const std::string& group, const std::string& faults);
  static void CloseSession();
  static WalkSession& S() { return *session_; }
  static bool SessionOpen() { return session_ != nullptr; }

  // Starts the program again and logs in when an earlier scenario of a
  // logged-in group closed it (with code 0): each scenario finds it running.
  // After a failed scenario the program is started afresh (its windows
  // closed, then 退出系统; stopped when it will not close), the group's
  // files put back first (SetFreshFiles), so a failure leaves nothing
  // half-done to the scenarios after it.
  void SetUp() override;
  // What a fresh start after a failed scenario puts back in the user folder
  // while the program is closed (the group's options as the group began).
  static void SetFreshFiles(const std::function<void()>& files) { freshFiles_ = files; }
  void TearDown() override;

  // The whole screen, saved into the work folder under name.
  void KeepScreen(const std::string& name);

  // The main window's client point on the screen.
  static QPoint At(QPoint client);
  // A region of the main window's client area as the screen shows it.
  static QImage Look(const QRect& client);
  static void Click(QPoint client) { S().Screen().Click(At(client)); }
  static void DoubleClick(QPoint client) { S().Screen().DoubleClick(At(client)); }
  static void Keys(const std::string& keys) { S().Screen().Keys(keys); }
  // Waits until a region's picture differs from `before` by more than share
  // of its pixels; the last picture seen goes to *after.
  static bool WaitChange(const QRect& client, const QImage& before, double share, int ms, QImage* after = nullptr);
  // Lets the program settle: waits until the region's picture holds still for a moment.
  static QImage Settled(const QRect& client, int ms = 3000);

  // Closes the program through its menu (code 0 asserted), runs whileClosed
  // (on the user folder, say) and starts and logs in again.
  static void Restart(const std::function<void()>& whileClosed = {});

  // As OpenSession with the start and log-in, with prepare run on the
  // install tree and the user folder before the program starts.
  static void OpenPreparedSession(const std::string& group,
                                  const std::function<bool(WalkSession&, std::string* why)>& prepare);
  // Types into the view with the keyboard through the keyboard wizard and
  // takes its first offer with Enter (the first character opens the wizard;
  // the rest go in once it has the keyboard, and Enter once its list shows
  // what they match); false when it did not open, offered nothing or did not close.
  static bool TypeIntoWizard(const std::string& text);
  // The open keyboard wizard's first line names a match (yellow text on the
  // selection); a text that matches nothing leaves one blank line.
  static bool WizardOffersAMatch();
  // Types rest into the open wizard and waits until its edit and list have
  // taken the keys (they changed and hold still) and it offers a match.
  static bool TypeRestIntoWizard(const ShownWindow& wizard, const std::string& rest);
  // Waits until the open wizard's list holds still and offers a match.
  static bool WizardListSettled(const ShownWindow& wizard);

 private:
  static std::unique_ptr<WalkSession> session_;
  static std::string why_;
  static bool noDisplay_;
  static bool loggedInGroup_;
  static bool failed_;  // the scenario before failed
  static std::function<void()> freshFiles_;
};

}  // namespace walk
