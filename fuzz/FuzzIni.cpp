// INI files: any bytes as a profile file, then every kind of look-up and a
// write, through the same functions the program calls.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/IniCache.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"

namespace {

std::string folder() {
  static const std::string path = fuzzing::MakeFolder("ini");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::IniDocument document(bytes);
  if (document.bytes() != bytes) __builtin_trap();  // a document keeps every byte it read

  const std::string file = folder() + "/fuzz.ini";
  if (!platform::SaveFileContents(file, bytes)) return 0;
  platform::IniCache::instance().clear();
  std::vector<char> names(4096);
  const DWORD n = GetPrivateProfileSectionNames(names.data(), static_cast<DWORD>(names.size()), file.c_str());
  char out[64];
  for (DWORD at = 0; at < n && names[at] != '\0'; at += static_cast<DWORD>(std::string(names.data() + at).size() + 1)) {
    const char* section = names.data() + at;
    std::vector<char> keys(4096);
    const DWORD k =
        GetPrivateProfileString(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), file.c_str());
    if (k > 0 && keys[0] != '\0') {
      GetPrivateProfileString(section, keys.data(), "d", out, sizeof out, file.c_str());
      GetPrivateProfileInt(section, keys.data(), 7, file.c_str());
    }
    GetPrivateProfileSection(section, keys.data(), 17, file.c_str());  // a small buffer: the cut list
  }
  // A write, an erase and a section replace must leave a file that reads back.
  WritePrivateProfileString("Fuzz", "Key", "value", file.c_str());
  if (GetPrivateProfileString("Fuzz", "Key", "", out, sizeof out, file.c_str()) == 0) __builtin_trap();
  if (size > 0) {
    const std::string section(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 12));
    WritePrivateProfileString(section.c_str(), nullptr, nullptr, file.c_str());
    WritePrivateProfileSection(section.c_str(), "a=1\0b=2\0", file.c_str());
  }
  return 0;
}
