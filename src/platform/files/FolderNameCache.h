// Internal to the platform layer: the names of a folder, indexed ignoring
// ASCII case, for the path resolver. Without it every look-up of a name in
// another case, and every check for a file that does not exist, reads the
// whole folder (half a millisecond in a market folder of 2000 bar files).
// An index is reused only while the folder's device, inode, modification and
// change times (ns) are those it was built with; a folder changed in the last two
// seconds is read again every time, because a name added in the same clock
// tick as our read could leave its time unchanged. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

class FolderNameCache {
 public:
  static FolderNameCache& instance();

  // The entry of folder `folder` ("" is the working folder) whose name equals
  // `name` ignoring ASCII case; the smallest such name in byte order when
  // there are several. Empty when there is none.
  std::string find(const std::string& folder, std::string_view name);
  void clear();

 private:
  using Index = std::unordered_map<std::string, std::string>;  // folded name -> smallest real name
  struct Entry {
    std::uint64_t dev = 0, ino = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    std::shared_ptr<const Index> index;
  };

  FolderNameCache() = default;
  static std::shared_ptr<const Index> readFolder(const std::string& folder);

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace platform
