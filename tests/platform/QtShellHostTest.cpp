// Programs started through the desktop host: only an executable file named by
// its path runs; anything else is refused before a process is made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TempFolder.h"
#include "platform/qt/QtShellHost.h"

namespace {

using platform::testing::TempFolder;

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(QtShellHostStart, OnlyAnExecutableFileRuns) {
  TempFolder folder;
  const std::string program = folder.path("tool");
  const std::string marker = folder.path("ran");
  std::ofstream(program) << "#!/bin/sh\necho \"$1\" > '" << marker << "'\n";
  platform::QtShellHost shell;

  EXPECT_FALSE(shell.StartProcess(program, {"x"}, ""));  // not executable yet
  EXPECT_FALSE(shell.StartProcess(folder.path("missing"), {}, ""));
  EXPECT_FALSE(shell.StartProcess(folder.path(), {}, ""));  // a folder
  EXPECT_FALSE(std::filesystem::exists(marker));

  std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  ASSERT_TRUE(shell.StartProcess(program, {"hello"}, folder.path()));
  ASSERT_TRUE(WaitForFile(marker));
  EXPECT_TRUE(shell.StartProcess("true", {}, ""));  // a bare name is looked up on the path
}

}  // namespace
