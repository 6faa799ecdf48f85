// Starting the program, logging in with the saved account and closing it
// through its menu, as a trader does first.
#include <filesystem>

#include "WalkFixture.h"

namespace walk {
namespace {

class LoginWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("login", false); }
  static void TearDownTestSuite() { CloseSession(); }
};

TEST_F(LoginWalk, ConnectLogsInAndShowsTheMainWindow) {
  std::string why;
  ASSERT_TRUE(S().StartProgram(&why)) << why;
  ASSERT_TRUE(S().LogIn(&why)) << why;
  const std::string log = S().ServerLog();
  EXPECT_NE(log.find("address login: user demo"), std::string::npos) << log;
  EXPECT_NE(log.find("real-time login: user demo"), std::string::npos) << log;
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  EXPECT_GT(main->frame.width(), 600);
  EXPECT_EQ(main->title, "卡洛星盘");
}

TEST_F(LoginWalk, ExitFromTheMenuEndsWithCodeZero) {
  ASSERT_TRUE(S().Main()) << "not logged in";
  const int code = S().CloseFromMenu();
  EXPECT_EQ(code, 0) << S().ProgramErrors();
  EXPECT_FALSE(S().SanitizerReport()) << S().ProgramErrors();
  EXPECT_TRUE(std::filesystem::exists(S().UserDir() + "/SETTING.INI") ||
              std::filesystem::exists(S().UserDir() + "/Setting.ini"));
}

}  // namespace
}  // namespace walk
