// The optional broker account library of some installations. When it is in
// the process the quote account is checked and its password changed through
// it, and the information client logs in with the installation's service
// account. Most installations have no such library: then nothing here is
// loaded and the user's own account is used.
//
// The state is process-wide; it is set on the login dialog's thread before
// the connection is made and only read afterwards.
#pragma once

#include <string>

// KXVerifyAccount(message[512], user, password, host, port, 8) and
// KXModifyAccountPW(result[512], user, current, new, host, port, 8).
using AccountVerifyFn = int (*)(char*, const char*, const char*, const char*, int, int);
using AccountModifyFn = int (*)(char*, const char*, const char*, const char*, const char*, int, int);

struct ServiceAccount {
  std::string name;      // up to 15 characters
  std::string password;  // up to 11 characters
};

class AccountLibrary {
 public:
  static constexpr const char* kLibraryName = "KXAccountDll.dll";

  // Loads the library from the program folder unless it is loaded already;
  // false when it is not installed. Its entries are fetched by name; a
  // missing entry stays null for the caller to report.
  static bool Load();
  // True while the library is in the process.
  static bool IsLoaded();
  // Puts other entries in the library's place, as tests do (null entries:
  // absent again).
  static void Install(AccountVerifyFn verify, AccountModifyFn modify);
  static AccountVerifyFn Verify();
  static AccountModifyFn Modify();

  // The service account of the installation: .\server.ini [AccountLib]
  // ServiceUser and ServicePassword, empty unless the installer set them.
  static ServiceAccount InstallationServiceAccount();
};
