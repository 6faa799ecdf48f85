/*
 * Reads connection settings from the INI files and decides which account fills the fixed-width
 * login fields. LoginAccount prefers the account library's service account; otherwise it puts a
 * prefix before what StoredAccount finds, which is the session account if set and the user's
 * SERVER.INI if not. The session account is shared state behind a mutex, while stored passwords
 * pass through the platform's data protection.
 */
#include "net/InfoSettings.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "market/UtilSettings.h"
#include "net/AccountLibrary.h"
#include "platform/profile/Profile.h"
#include "platform/security/DataProtection.h"
#include "platform/text/GbkText.h"

std::string UserServerIni() { return UserFile("SERVER.INI"); }

std::string ReadIniText(const char* section, const char* key, int maxChars, const char* file) {
  // One byte more than maxChars holds the terminator; a longer value is cut and a missing key
  // reads as empty.
  std::vector<char> buffer(static_cast<std::size_t>(maxChars) + 1);
  GetPrivateProfileString(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
  return buffer.data();
}

std::string ReadProtectedIniText(const char* section, const char* key, int maxChars, const char* file) {
  // A sealed value is far longer than the password it holds.
  const std::string stored = ReadIniText(section, key, 1023, file);
  const std::optional<std::string> plain = platform::UnprotectText(stored);
  // The cut to maxChars comes after unsealing, as a shortened sealed value could not be opened. A
  // value that fails to unseal reads as empty.
  return plain ? platform::GbkTruncate(*plain, static_cast<std::size_t>(maxChars)) : std::string();
}

bool WriteProtectedIniText(const char* section, const char* key, const std::string& value, const char* file) {
  if (value.empty()) return WritePrivateProfileString(section, key, "", file) != FALSE;
  const std::optional<std::string> sealed = platform::ProtectText(value);
  // Never fall back to the clear text: no password is better than a readable one.
  if (!sealed) {
    // Blanking the key also removes the previous password, so a failed save does not leave an
    // outdated one behind.
    WritePrivateProfileString(section, key, "", file);
    return false;
  }
  return WritePrivateProfileString(section, key, sealed->c_str(), file) != FALSE;
}

namespace {

struct Session {
  std::mutex mutex;
  // Kept apart from the strings, so that an account with empty fields still counts as set.
  bool set = false;
  std::string name, password;
};

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace

void SetSessionAccount(const std::string& name, const std::string& password) {
  Session& s = TheSession();
  std::lock_guard lock(s.mutex);
  s.set = true;
  s.name = name;
  s.password = password;
}

void ClearSessionAccount() {
  Session& s = TheSession();
  std::lock_guard lock(s.mutex);
  s.set = false;
  s.name.clear();
  s.password.clear();
}

// Name and password are copied under one lock, so they belong to the same account. On false the
// outputs are untouched.
bool SessionAccount(std::string* name, std::string* password) {
  Session& s = TheSession();
  std::lock_guard lock(s.mutex);
  if (!s.set) return false;
  *name = s.name;
  *password = s.password;
  return true;
}

int NetTimeoutMs() {
  const int ms = static_cast<int>(GetPrivateProfileInt("Server", "NetTimeout", kDefaultNetTimeoutMs, kServerIni));
  // Zero and negative entries fall back to the default, as a missing key does.
  return ms > 0 ? ms : kDefaultNetTimeoutMs;
}

namespace {

// Zeroes the whole field and copies at most width - 1 bytes, so the result is terminated: a
// 20-byte name in a 16-byte field keeps 15.
void CopyField(const std::string& text, char* out, std::size_t width) {
  std::memset(out, 0, width);
  std::memcpy(out, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

void StoredAccount(char name[16], char password[12]) {
  std::string user, secret;
  // Both values come from one source; a session name is never paired with a stored password.
  if (!SessionAccount(&user, &secret)) {
    const std::string file = UserServerIni();
    user = ReadIniText("Server", "UserName", 15, file.c_str());
    secret = ReadProtectedIniText("Server", "Password", 11, file.c_str());
  }
  CopyField(user, name, 16);
  CopyField(secret, password, 12);
}

void LoginAccount(char name[16], char password[12]) {
  if (AccountLibrary::IsLoaded()) {
    const ServiceAccount account = AccountLibrary::InstallationServiceAccount();
    CopyField(account.name, name, 16);
    CopyField(account.password, password, 12);
    return;
  }
  const std::string prefix = ReadIniText("UserInfo", "fix", 4, kUserSettingIni);
  char user[16], secret[12];
  StoredAccount(user, secret);
  // A prefix X1 and user demo log in as X1demo; prefix and name together get 15 bytes.
  CopyField(prefix + user, name, 16);
  CopyField(secret, password, 12);
}
