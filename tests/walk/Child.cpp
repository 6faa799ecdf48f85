/*
 * Starts a program with fork and execve and follows it by polling waitpid. A successful Start sets
 * pid_; Running reaps the ended process, records its exit code and clears pid_. WaitExit and Stop
 * both go through Running, so the exit code is stored only once one of these calls has seen the
 * end.
 */
#include "Child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace walk {

namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || nameOf(x) == nameOf(entry);
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// The pointers reach into the strings, which must outlive them unchanged; execve needs the closing
// null.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
                  const std::string& outputFile, int keepFd) {
  // Built before the fork, so the child needs no allocation before execve.
  std::vector<std::string> args = argv, environment = MergedEnvironment(env);
  std::vector<char*> argp = Pointers(args), envp = Pointers(environment);
  const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    // Its own process group, so a stop reaches what it starts in turn.
    setpgid(0, 0);
    dup2(out, 1);
    dup2(out, 2);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // Clears close-on-exec, or execve would close the descriptor.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argp[0], argp.data(), envp.data());
    // Reached only when execve fails; Start has still returned true, and the failure shows as exit
    // code 127.
    _exit(127);
  }
  close(out);
  if (pid < 0) return false;
  pid_ = pid;
  exitCode_ = 0;
  return true;
}

bool Child::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  // An exit with 3 gives 3, an end by SIGKILL gives -9.
  if (r == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  // A reaped id may be reused, so no later Stop may signal it.
  pid_ = -1;
  return false;
}

bool Child::WaitExit(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void Child::Stop(int graceMs) {
  if (!Running()) return;
  kill(-pid_, SIGTERM);
  // Reaches the child even before its setpgid has made the group.
  kill(pid_, SIGTERM);
  if (WaitExit(graceMs)) return;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  WaitExit(5000);
}

int RunToEnd(const std::vector<std::string>& argv, const std::string& outputFile, int ms) {
  Child c;
  if (!c.Start(argv, {}, {}, outputFile)) return -1;
  if (!c.WaitExit(ms)) {
    c.Stop(0);
    return -1;
  }
  return c.ExitCode();
}

}  // namespace walk
