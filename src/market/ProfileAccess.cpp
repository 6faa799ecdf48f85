/*
 * Wraps the profile API's fixed buffers in std::string and sizes them for the caller.
 */
#include "market/ProfileAccess.h"

#include "platform/profile/Profile.h"

namespace mkt {

std::string ProfileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def, std::size_t maxChars) {
  // The extra byte holds the terminator, so a value of maxChars bytes still fits; n does not count
  // it, and the resize drops the unused tail.
  std::string buffer(maxChars + 1, '\0');
  DWORD n = GetPrivateProfileString(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                    static_cast<DWORD>(buffer.size()), file.c_str());
  buffer.resize(n);
  return buffer;
}

int ProfileInt(const std::string& file, const std::string& section, const std::string& key, int def) {
  return static_cast<int>(GetPrivateProfileInt(section.c_str(), key.c_str(), def, file.c_str()));
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

// The name list grows by 1024 bytes while the names fill it.
std::vector<std::string> ProfileSectionNames(const std::string& file) {
  std::string buffer;
  DWORD n = 0;
  for (std::size_t size = 1024;; size += 1024) {
    buffer.assign(size, '\0');
    n = GetPrivateProfileSectionNames(buffer.data(), static_cast<DWORD>(size), file.c_str());
    // A list that was cut returns size - 2, so a smaller count is the proof that it is whole: 1022
    // out of 1024 means another try with 2048.
    if (n < size - 2) break;
  }
  std::vector<std::string> names;
  // Names lie back to back, each closed by a NUL; an empty one ends the list.
  for (std::size_t at = 0; at < n && buffer[at] != '\0';) {
    std::string name(buffer.c_str() + at);
    at += name.size() + 1;
    names.push_back(name);
  }
  return names;
}

}  // namespace mkt
