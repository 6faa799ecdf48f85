/*
 * Lists processes by walking the numbered folders of /proc, and finds those running a given
 * program by comparing resolved paths. Each call scans afresh, so the result is a snapshot: a
 * process may end at any time after, or even while, it is read.
 */
#include "platform/process/ProcessList.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace platform {
namespace {

std::string readLink(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  // readlink adds no terminating zero, so the string is built from the returned length.
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string realPath(const std::string& path) {
  // realpath allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> out;
  std::unique_ptr<DIR, DirCloser> dir(::opendir("/proc"));
  if (!dir) return out;
  while (dirent* entry = ::readdir(dir.get())) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Accepts names that are a positive number throughout: "123" passes, "self" and "12a" don't.
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    ProcessInfo info;
    info.pid = static_cast<int>(pid);
    const std::string base = std::string("/proc/") + entry->d_name;
    // A link or name that can't be read leaves its field empty, and the process is still listed.
    info.exePath = readLink(base + "/exe");
    std::ifstream comm(base + "/comm");
    std::getline(comm, info.name);
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<int> FindProcessesByPath(const std::string& path) {
  // A path that doesn't resolve, such as a missing file, matches no process.
  const std::string wanted = realPath(path);
  std::vector<int> pids;
  if (wanted.empty()) return pids;
  for (const ProcessInfo& p : ListProcesses())
    if (!p.exePath.empty() && p.exePath == wanted) pids.push_back(p.pid);
  return pids;
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

}  // namespace platform
