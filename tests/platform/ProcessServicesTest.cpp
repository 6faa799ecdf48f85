// Process list, sealed passwords and the build number.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TempFolder.h"
#include "platform/process/ProcessList.h"
#include "platform/security/DataProtection.h"
#include "platform/shell/BuildNumber.h"

namespace {

TEST(ProcessList, FindsThisProgramByItsFile) {
  const auto all = platform::ListProcesses();
  ASSERT_FALSE(all.empty());
  const auto self = platform::FindProcessesByPath("/proc/self/exe");
  EXPECT_NE(std::find(self.begin(), self.end(), platform::CurrentProcessId()), self.end());
  EXPECT_TRUE(platform::FindProcessesByPath("/no/such/program").empty());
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
