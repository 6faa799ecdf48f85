// Starting the program, logging in with the saved account and closing it
// through its menu, as a trader does first.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "WalkFixture.h"

namespace walk {
namespace {

class LoginWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("login", false); }
  static void TearDownTestSuite() { CloseSession(); }

  static void StartAndLogIn() {
    std::string why;
    ASSERT_TRUE(S().StartProgram(&why)) << why;
    ASSERT_TRUE(S().LogIn(&why)) << why;
  }
};

TEST_F(LoginWalk, ConnectLogsInAndShowsTheMainWindow) {
  if (S().ProgramRunning()) ASSERT_EQ(S().CloseFromMenu(), 0) << S().CloseFailure() << "\n" << S().ProgramErrors();
  const std::string before = S().ServerLog();
  StartAndLogIn();
  const std::string log = S().ServerLog().substr(before.size());
  EXPECT_NE(log.find("address login: user demo"), std::string::npos) << log;
  EXPECT_NE(log.find("real-time login: user demo"), std::string::npos) << log;
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  EXPECT_GT(main->frame.width(), 600);
  EXPECT_EQ(main->title, "卡洛星盘");
}

// 退出系统 asks 确认, ends with code 0 and keeps the window's place and size
// for the next start (written only as the program closes).
TEST_F(LoginWalk, ExitFromTheMenuEndsWithCodeZero) {
  if (!S().ProgramRunning()) StartAndLogIn();
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main) << "not logged in";
  const int code = S().CloseFromMenu();
  EXPECT_NE(code, WalkSession::kNotAsked) << "退出系统 asked nothing";
  EXPECT_EQ(code, 0) << S().CloseFailure() << "\n" << S().ProgramErrors();
  EXPECT_FALSE(S().SanitizerReport()) << S().ProgramErrors();
  // The program names it SETTING.INI; on disk it keeps the case it was made with.
  std::string path;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(S().UserDir())) {
    std::string name = e.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "SETTING.INI") path = e.path().string();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string settings = text.str();
  std::smatch place;
  ASSERT_TRUE(std::regex_search(settings, place, std::regex("WndPos=([0-9]+),(-?[0-9]+),(-?[0-9]+),([0-9]+),([0-9]+)")))
      << "no window place kept:\n"
      << settings;
  EXPECT_EQ(std::stoi(place[4]), main->frame.width()) << place[0];
  EXPECT_EQ(std::stoi(place[5]), main->frame.height()) << place[0];
}

}  // namespace
}  // namespace walk
