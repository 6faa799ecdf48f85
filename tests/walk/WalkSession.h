// One walk session: a display server of its own (Xvfb on a free display), a
// small window manager, the test quote service on loopback ports the kernel
// chooses, an install tree made by scripts/dist.sh from this build, and a
// user folder of its own; the program started from that tree as the run
// command starts it. A group of scenarios shares one session (started in
// SetUpTestSuite). The work folder is kept when a scenario failed or with
// KEEP_WALK=1; pictures of failed checks are saved there.
//
// The build and source folders come from KALO_WALK_BUILD and KALO_WALK_ROOT.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Child.h"
#include "XScreen.h"

namespace walk {

// Polls a condition every 100 ms until it holds or ms have passed.
bool WaitFor(const std::function<bool()>& condition, int ms);

class WalkSession {
 public:
  // Null with whyNot set when the session cannot be made; noDisplay tells
  // that the reason is that the display server or the window manager is not
  // installed (the suite skips; nothing else does).
  static std::unique_ptr<WalkSession> Open(const std::string& group, std::string* whyNot, bool* noDisplay);
  // As Open, with the quote service playing a fault script (lines as its
  // --faults file takes them).
  static std::unique_ptr<WalkSession> OpenWithFaults(const std::string& group, const std::string& faults,
                                                     std::string* whyNot, bool* noDisplay);
  ~WalkSession();

  // The instruments of each futures market the test quote service lists.
  static constexpr int kFuturesInstruments = 120;

  XScreen& Screen() { return *screen_; }
  const std::string& Work() const { return work_; }
  const std::string& UserDir() const { return userDir_; }
  std::string ServerLog() const;
  // Where the quote service's simulated clock started (UTC seconds).
  long long ServiceClockStart() const { return clockStart_; }
  std::string ProgramErrors() const;

  // Starts the program and answers the start-up questions; true once the
  // login dialog shows.
  bool StartProgram(std::string* why);
  // Logs in with the saved demo account by clicking 联机; true once the main
  // window shows and the quote service saw the real-time login.
  bool LogIn(std::string* why);
  bool ProgramRunning() { return program_.Running(); }
  int ProgramPid() const { return programPid_; }
  // Closes the program through 系统 > 退出系统 and answers its 确认 with
  // 是; the exit code (or minus the signal), kNotEnded when it did not end,
  // kNotAsked when it ended without asking.
  static constexpr int kNotEnded = -1000, kNotAsked = -1001;
  int CloseFromMenu();
  // Why the last CloseFromMenu did not close the program; empty when it did.
  const std::string& CloseFailure() const { return closeWhy_; }
  // Stops the program if it still runs (after a failed scenario).
  void StopProgram() { program_.Stop(); }
  int ProgramExitCode() const { return program_.ExitCode(); }
  // Any sanitizer or runtime-error report in the program's output.
  bool SanitizerReport() const;
  // The output of every start of the session that holds such a report; empty when none does.
  std::string SanitizerReports() const;
  // The program was started at least once.
  bool Started() const { return starts_ > 0; }

  // The main window (title 卡洛星盘), when shown.
  std::optional<ShownWindow> Main();
  // The program's other shown windows: dialogs, boxes and floating frames.
  std::vector<ShownWindow> OtherWindows();
  // A shown window of the program whose title contains text.
  std::optional<ShownWindow> Window(const std::string& text);
  // Waits for a window of the program with that title text to show (or, with
  // shown false, to go).
  std::optional<ShownWindow> WaitWindow(const std::string& text, int ms = 15000);
  bool WaitWindowGone(const std::string& text, int ms = 15000);
  // Answers a message box with that caption text by keys; false when none came.
  bool AnswerBox(const std::string& caption, const std::string& keys, int ms = 5000);
  // Brings the main window to the front with the focus.
  void FocusMain();
  // Closes the notes a start shows over the page (welcome or update note,
  // server messages) as a trader closes them; waits up to ms for them.
  void DismissNotes(int ms);
  // Opens a menu of the main window's menu bar by its title's place (x of
  // its middle from the window's left) and clicks the item that lies
  // fromBottom items above its last one; false when no menu opened.
  // It clicks the item only once the main window has the focus and the
  // menu hangs open from that title with the item drawn; why says what it
  // waited for in vain.
  bool MenuItemFromBottom(int titleX, int fromBottom);
  bool MenuItemFromBottom(int titleX, int fromBottom, std::string* why);

  // Starts the test quote service again with these options added to its
  // own (a group that needs a busier market, say); before the program starts.
  bool RestartServer(const std::vector<std::string>& options, std::string* why);

  // Saves a picture into the work folder (for a failed check) and keeps the folder.
  void Keep(const QImage& picture, const std::string& name);
  void KeepWork() { keep_ = true; }

 private:
  WalkSession() = default;
  bool Prepare(const std::string& group, std::string* whyNot, bool* noDisplay);
  bool StartDisplay(std::string* whyNot, bool* notInstalled);
  bool StartServer(std::string* whyNot);
  bool Install(std::string* whyNot);

  std::string root_, build_, work_, dist_, userDir_, display_;
  std::string addressPort_, infoPort_, realtimePort_;
  std::vector<std::string> serverOptions_;  // the group's own options of the quote service
  std::string faults_;                      // the quote service's fault script, when it plays one
  Child xvfb_, windowManager_, server_, program_;
  int programPid_ = 0;
  long long clockStart_ = 0;
  int starts_ = 0;
  std::unique_ptr<XScreen> screen_;
  bool keep_ = false;
  std::string closeWhy_;
};

}  // namespace walk
