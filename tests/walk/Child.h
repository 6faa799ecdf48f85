// A process the walk starts (the display server, the window manager, the
// quote service, the program): its own environment and working folder, its
// output into a file, stopped by its own id and reaped. Test thread only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace walk {

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // Starts argv[0] (a path) with the caller's environment plus the NAME=VALUE
  // entries of env (an entry replaces a variable of that name). Output and
  // errors go to outputFile (appended). keepFd, when not -1, stays open in
  // the child (the display server reports its display number through it).
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& cwd = {}, const std::string& outputFile = "/dev/null", int keepFd = -1);
  pid_t Pid() const { return pid_; }
  bool Running();
  // Waits up to ms for the end; true when it ended.
  bool WaitExit(int ms);
  // The exit code, or minus the signal that ended it; meaningful once ended.
  int ExitCode() const { return exitCode_; }
  // Asks it to end (SIGTERM), kills it after graceMs; no-op when ended.
  void Stop(int graceMs = 3000);

 private:
  pid_t pid_ = -1;
  int exitCode_ = 0;
};

// Runs a command to its end (at most ms) and returns its exit code (-1 on a time-out).
int RunToEnd(const std::vector<std::string>& argv, const std::string& outputFile, int ms = 120000);

}  // namespace walk
