#include "net/InfoSettings.h"

#include <cstring>
#include <vector>

#include "market/UtilSettings.h"
#include "net/AccountLibrary.h"
#include "platform/profile/Profile.h"

std::string UserServerIni() { return UserFile("SERVER.INI"); }

std::string ReadIniText(const char* section, const char* key, int maxChars, const char* file) {
  std::vector<char> buffer(static_cast<std::size_t>(maxChars) + 1);
  GetPrivateProfileString(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
  return buffer.data();
}

int NetTimeoutMs() {
  const int ms = static_cast<int>(GetPrivateProfileInt("Server", "NetTimeout", kDefaultNetTimeoutMs, kServerIni));
  return ms > 0 ? ms : kDefaultNetTimeoutMs;
}

namespace {

void CopyField(const std::string& text, char* out, std::size_t width) {
  std::memset(out, 0, width);
  std::memcpy(out, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

void StoredAccount(char name[16], char password[12]) {
  const std::string file = UserServerIni();
  CopyField(ReadIniText("Server", "UserName", 15, file.c_str()), name, 16);
  CopyField(ReadIniText("Server", "Password", 11, file.c_str()), password, 12);
}

void LoginAccount(char name[16], char password[12]) {
  if (AccountLibrary::IsLoaded()) {
    const ServiceAccount account = AccountLibrary::InstallationServiceAccount();
    CopyField(account.name, name, 16);
    CopyField(account.password, password, 12);
    return;
  }
  const std::string file = UserServerIni();
  const std::string prefix = ReadIniText("UserInfo", "fix", 4, kUserSettingIni);
  CopyField(prefix + ReadIniText("Server", "UserName", 15, file.c_str()), name, 16);
  CopyField(ReadIniText("Server", "Password", 11, file.c_str()), password, 12);
}
