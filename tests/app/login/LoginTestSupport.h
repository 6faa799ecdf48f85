// Shared set-up of the login dialog tests: an install tree whose bin/ is the
// working folder, the user data folder under it, the platform's fake loop,
// a recording stand-in for the main window's login steps, and a pump that
// lets the dialog's threads report back.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempInstallTree.h"
#include "app/login/LoginService.h"
#include "market/UtilSettings.h"
#include "net/AccountLibrary.h"
#include "net/InfoSettings.h"
#include "platform/profile/Profile.h"
#include "platform/qt/QtApplication.h"
#include "platform/security/DataProtection.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace login_test {

// Connects to 127.0.0.1:port and sends bytes (test side, plain sockets), then
// waits until the other side closes.
inline void SendTo(int port, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  char drain[16];
  while (::recv(fd, drain, sizeof drain, 0) > 0) {
  }
  ::close(fd);
}

using platform::GBK;

// The login steps of the main window, answered per server: `decide` sees
// the server address and network type that .\SERVER.INI [Server] holds at
// the call (what the real login would connect to) and the login mode.
class StandInService : public app::LoginService {
 public:
  struct Call {
    std::string address;
    int network = 0;
    int mode = 0;
    bool skipVersionCheck = false;
    bool offGuiThread = false;
  };

  explicit StandInService(std::thread::id guiThread) : guiThread_(guiThread) {}

  std::function<int(const Call&)> decide = [](const Call&) { return 0; };
  // When set, the login waits (before answering) until Release().
  bool holdLogin = false;

  int LoginQuoteService(HWND, HWND progress, bool skip, bool, std::uint8_t mode) override {
    Call call;
    char text[64];
    GetPrivateProfileString("Server", "Address", "", text, sizeof text, ".\\SERVER.INI");
    call.address = text;
    call.network = static_cast<int>(GetPrivateProfileInt("Server", "Network", 0, ".\\SERVER.INI"));
    call.mode = mode;
    call.skipVersionCheck = skip;
    call.offGuiThread = std::this_thread::get_id() != guiThread_;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    SendMessage(progress, 2728, 0, 0);
    if (holdLogin) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
    }
    const int result = decide(call);
    if (result != 0) SendMessage(progress, 2725, 0, result);  // as the real steps report a failure
    return result;
  }
  void CreateQuoteClients(HWND dialog, bool offline) override {
    {
      std::lock_guard lock(mutex_);
      ++creates_;
      createdOffGuiThread_ = std::this_thread::get_id() != guiThread_;
    }
    if (offline) return;
    SendMessage(dialog, 2726, 1, 0);
    if (buildSucceeds) SendMessage(dialog, 2727, 0, 0);
  }

  // The GUI thread's turn while an attempt is in flight: counted, with its
  // thread and whether the held login had not answered yet.
  void WhileConnecting() override {
    std::lock_guard lock(mutex_);
    ++whileConnecting_;
    whileConnectingOnGuiThread_ = std::this_thread::get_id() == guiThread_;
    whileConnectingHeld_ = holdLogin && !release_;
  }
  int WhileConnectingCount() {
    std::lock_guard lock(mutex_);
    return whileConnecting_;
  }
  bool WhileConnectingOnGuiThread() {
    std::lock_guard lock(mutex_);
    return whileConnectingOnGuiThread_;
  }
  bool WhileConnectingHeld() {
    std::lock_guard lock(mutex_);
    return whileConnectingHeld_;
  }

  void Release() {
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  std::vector<Call> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int Creates() {
    std::lock_guard lock(mutex_);
    return creates_;
  }
  bool CreatedOffGuiThread() {
    std::lock_guard lock(mutex_);
    return createdOffGuiThread_;
  }
  bool buildSucceeds = true;

 private:
  std::thread::id guiThread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<Call> calls_;
  int creates_ = 0;
  bool createdOffGuiThread_ = false;
  int whileConnecting_ = 0;
  bool whileConnectingOnGuiThread_ = false;
  bool whileConnectingHeld_ = false;
};

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    driver_ = std::make_unique<platform::TestDriver>();
    Settings() = UtilSettings{};
    Settings().userFolder = tree_.path("user") + "/";
    std::filesystem::create_directories(tree_.path("user"));
    platform::SetProtectionKeyFile(tree_.path("user/protect.key"));
    ClearSessionAccount();
    AccountLibrary::Install(nullptr, nullptr);
  }
  void TearDown() override {
    driver_->ProcessPending();
    AccountLibrary::Install(nullptr, nullptr);
    ClearSessionAccount();
    platform::SetProtectionKeyFile("");
    Settings() = UtilSettings{};
    driver_.reset();
  }

  platform::TestDriver& driver() { return *driver_; }
  void Write(const std::string& rel, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(tree_.path(rel)).parent_path());
    std::ofstream(tree_.path(rel), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Read(const std::string& rel) {
    std::ifstream in(tree_.path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // .\SERVER.INI with servers named "S0".. at 10.0.0.i (never contacted: the
  // stand-in answers for them), and any further lines.
  void WriteServers(int count, const std::string& more = "") {
    std::string ini = "[RIGHT]\r\n";
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      ini += "svraddr" + n + "=10.0.0." + n + "\r\ncompany" + n + "=S" + n + "\r\n";
    }
    Write("bin/SERVER.INI", ini + more);
  }
  std::string UserIni(const char* section, const char* key) {
    char text[512];
    const std::string file = UserFile("SERVER.INI");
    GetPrivateProfileString(section, key, "", text, sizeof text, file.c_str());
    return text;
  }
  std::string InstallIni(const char* section, const char* key) {
    char text[512];
    GetPrivateProfileString(section, key, "", text, sizeof text, ".\\SERVER.INI");
    return text;
  }
  // Runs the loop until pred holds, letting worker threads report (bounded).
  template <class Pred>
  bool PumpUntil(Pred pred) {
    for (int i = 0; i < 200 && !pred(); ++i) {
      driver_->ProcessPending();
      if (pred()) break;
      driver_->WaitForWork(50);
    }
    driver_->ProcessPending();
    return pred();
  }
  // The texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : driver_->Dialogs().Boxes()) texts.push_back(b.text);
    return texts;
  }

  fixtures::TempInstallTree tree_;
  std::unique_ptr<platform::TestDriver> driver_;
};

}  // namespace login_test
