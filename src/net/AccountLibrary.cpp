/*
 * Keeps one process-wide binding to the account library and hands out its two entry points. Load
 * or Install fills it; until then Verify and Modify return null.
 */
#include "net/AccountLibrary.h"

#include "net/InfoSettings.h"
#include "platform/files/Library.h"

namespace {

struct Binding {
  HMODULE module = nullptr;
  bool installed = false;
  AccountVerifyFn verify = nullptr;
  AccountModifyFn modify = nullptr;
};

Binding& State() {
  static Binding binding;
  return binding;
}

}  // namespace

bool AccountLibrary::Load() {
  Binding& b = State();
  // Installed entries count as loaded, so Load leaves them in place and doesn't touch the DLL.
  if (b.module || b.installed) return true;
  b.module = LoadLibraryA(kLibraryName);
  // A failed load isn't remembered; the next call tries again.
  if (!b.module) return false;
  b.verify = reinterpret_cast<AccountVerifyFn>(GetProcAddress(b.module, "KXVerifyAccount"));
  b.modify = reinterpret_cast<AccountModifyFn>(GetProcAddress(b.module, "KXModifyAccountPW"));
  return true;
}

bool AccountLibrary::IsLoaded() { return State().module != nullptr || State().installed; }

void AccountLibrary::Install(AccountVerifyFn verify, AccountModifyFn modify) {
  Binding& b = State();
  // One non-null entry is enough to count as present, so callers must still check each pointer.
  b.installed = verify != nullptr || modify != nullptr;
  b.verify = verify;
  b.modify = modify;
}

AccountVerifyFn AccountLibrary::Verify() { return State().verify; }
AccountModifyFn AccountLibrary::Modify() { return State().modify; }

ServiceAccount AccountLibrary::InstallationServiceAccount() {
  return {ReadIniText("AccountLib", "ServiceUser", 15, kServerIni),
          ReadIniText("AccountLib", "ServicePassword", 11, kServerIni)};
}
