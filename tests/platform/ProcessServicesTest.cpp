// Process list, the cross-process channel (with a second program), sealed
// passwords and the build number.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "platform/process/ProcessChannel.h"
#include "platform/process/ProcessList.h"
#include "platform/security/DataProtection.h"
#include "platform/shell/BuildNumber.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

extern char** environ;

namespace {

TEST(ProcessList, FindsThisProgramByItsFile) {
  const auto all = platform::ListProcesses();
  ASSERT_FALSE(all.empty());
  const auto self = platform::FindProcessesByPath("/proc/self/exe");
  EXPECT_NE(std::find(self.begin(), self.end(), platform::CurrentProcessId()), self.end());
  EXPECT_TRUE(platform::FindProcessesByPath("/no/such/program").empty());
}

// A child process whose standard output the test reads.
class Child {
 public:
  explicit Child(const char* program) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  int pid() const { return pid_; }
  // The first line it writes, waiting at most timeoutMs of real time.
  std::string ReadLine(int timeoutMs) {
    std::string line;
    char c = 0;
    pollfd p{out_, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) == 1 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
};

TEST(ProcessChannel, TwoProgramsExchangeAMessage) {
  platform::TestDriver driver;
  platform::ProcessChannel channel;
  ASSERT_TRUE(channel.IsOpen());
  std::optional<platform::ChannelMessage> reply;
  channel.SetHandler([&](const platform::ChannelMessage& m) { reply = m; });

  Child peer(KALO_CHANNEL_PEER);
  ASSERT_GT(peer.pid(), 0);
  ASSERT_EQ(peer.ReadLine(10'000), "ready");
  ASSERT_TRUE(platform::SendToProcess(peer.pid(), 1538, 21, -5, "hello"));
  while (!reply && driver.WaitForWork()) driver.ProcessPending();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->senderPid, peer.pid());
  EXPECT_EQ(reply->msg, 1539u);
  EXPECT_EQ(reply->wParam, 42);
  EXPECT_EQ(reply->lParam, -5);
  EXPECT_EQ(reply->data, "hello back");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_FALSE(platform::SendToProcess(peer.pid(), 1538, 0, 0));  // gone: its channel closed with it
}

class TopWindow : public platform::Window {
 public:
  TopWindow() {
    platform::WindowParams params;
    CreateHandle(params);
  }
  ~TopWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == 1538) got.push_back(static_cast<int>(w));
    return platform::Window::WndProc(msg, w, l);
  }
  std::vector<int> got;
};

TEST(ProcessChannel, BrokenFramesAreDroppedAndMessagesReachTopLevelWindows) {
  platform::TestDriver driver;
  platform::ProcessChannel channel;
  ASSERT_TRUE(channel.IsOpen());
  TopWindow top;

  // A frame with the wrong magic, then one that announces too much data.
  const std::string path = platform::ChannelFolder() + "/" + std::to_string(::getpid()) + ".sock";
  for (const std::string& junk : {std::string("XXXX") + std::string(28, '\0'),
                                  std::string("KCH1") + std::string(24, '\0') + std::string("\xff\xff\xff\x7f", 4)}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), static_cast<ssize_t>(junk.size()));
    ::close(fd);
  }
  ASSERT_TRUE(platform::SendToProcess(::getpid(), 1538, 7, 0));
  while (top.got.empty() && driver.WaitForWork()) driver.ProcessPending();
  EXPECT_EQ(top.got, std::vector<int>{7});
  EXPECT_FALSE(platform::SendToProcess(::getpid(), 1538, 0, 0, std::string(platform::kMaxChannelData + 1, 'x')));

  struct stat st {};
  ASSERT_EQ(::stat(platform::ChannelFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else can reach the sockets
}

TEST(DataProtection, SealedPasswordsNeedTheKeyFile) {
  platform::testing::TempFolder folder;
  const std::string key = folder.path() + "/user/protect.key";
  platform::SetProtectionKeyFile(key);
  const std::string password = "s3cret\xC3\xDC";  // GBK bytes stay as they are
  const auto sealed = platform::ProtectText(password);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_TRUE(platform::IsProtectedText(*sealed));
  EXPECT_EQ(sealed->find("s3cret"), std::string::npos);
  EXPECT_NE(*platform::ProtectText(password), *sealed);  // a fresh nonce each time
  EXPECT_EQ(platform::UnprotectText(*sealed), password);

  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Values stored before protection are used as they are.
  EXPECT_EQ(platform::UnprotectText("plain"), std::string("plain"));
  // Altered text, or another user's key, opens nothing.
  std::string altered = *sealed;
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(platform::UnprotectText(altered).has_value());
  EXPECT_FALSE(platform::UnprotectText("KP1:!!!").has_value());
  ::unlink(key.c_str());
  EXPECT_FALSE(platform::UnprotectText(*sealed).has_value());
  platform::SetProtectionKeyFile("");
}

TEST(BuildNumber, IsTheVersionInTheSystemsPacking) {
  const unsigned b = platform::BuildNumber();
  EXPECT_EQ(b / 10000000, 6u);  // the project's major version
  EXPECT_LT(b % 10000000 / 10000, 1000u);
}

}  // namespace
