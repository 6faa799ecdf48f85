// Sealed INI values (saved passwords): the stored text read back through
// ReadProtectedIniText from an INI file and opened directly (UnprotectText),
// and the bytes sealed and opened again unchanged. Input: [room] then the
// stored value (one INI line's worth: line ends end it).
#include <cstdint>
#include <string>

#include "FuzzParts.h"
#include "net/InfoSettings.h"
#include "platform/files/SaveFile.h"
#include "platform/security/DataProtection.h"
#include "platform/text/GbkCodec.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string f = fuzzing::MakeFolder("sealed");
    platform::SetProtectionKeyFile(f + "/protect.key");
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int room = data[0] % 64;
  const std::string stored(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string ini = Folder() + "/SERVER.INI";
  platform::SaveFileContents(ini, "[Server]\r\nPassword=" + stored + "\r\n");
  const std::string read = ReadProtectedIniText("Server", "Password", room, ini.c_str());
  if (read.size() > static_cast<std::size_t>(room)) __builtin_trap();
  platform::UnprotectText(stored);
  const std::optional<std::string> sealed = platform::ProtectText(stored);
  if (sealed && platform::UnprotectText(*sealed) != stored) __builtin_trap();
  return 0;
}
