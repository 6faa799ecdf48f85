// The processes running on the machine, read from /proc: what the program
// needs to find a sibling program by its file and reach it. Processes of
// other users whose files cannot be read are listed without a path. Any thread.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessInfo {
  int pid = 0;
  std::string exePath;  // the program file, empty when it cannot be read
  std::string name;     // the kernel's short name of the process
};

std::vector<ProcessInfo> ListProcesses();
// The running processes whose program file is `path` (compared after
// resolving both to real paths, letters as they are: Linux names are
// case-sensitive).
std::vector<int> FindProcessesByPath(const std::string& path);
int CurrentProcessId();

}  // namespace platform
