// Shared pieces of the fuzz targets: the parts of inputs that carry several
// files ([length u16][bytes] each), and a working folder of their own.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzzing {

// The next part from `at` on, which moves past it; a length beyond the input
// gives what is left, and an input that has run out gives empty parts.
inline std::string_view TakePart(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (at + 2 > size) {
    at = size;
    return {};
  }
  std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
  at += 2;
  if (length > size - at) length = size - at;
  const std::string_view part(reinterpret_cast<const char*>(data + at), length);
  at += length;
  return part;
}

// The folders MakeFolder made, removed with their files when the process ends.
class MadeFolders {
 public:
  ~MadeFolders() {
    std::error_code ignored;
    for (const std::string& folder : folders_) std::filesystem::remove_all(folder, ignored);
  }
  void Add(const std::string& folder) { folders_.push_back(folder); }

 private:
  std::vector<std::string> folders_;
};

// A new folder under /tmp for the files a target writes, "/tmp/kalo-fuzz-<name>-XXXXXX",
// gone when the process ends; /tmp itself when none can be made.
inline std::string MakeFolder(const std::string& name) {
  static MadeFolders made;
  std::string pattern = "/tmp/kalo-fuzz-" + name + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return "/tmp";
  made.Add(pattern);
  return pattern;
}

}  // namespace fuzzing
