// Parsed INI files kept between calls, so that reading one key of a settings
// file costs a path look-up and a stat rather than a parse. An entry is used
// only while the file's device, inode, size, change and modification times
// (in nanoseconds) are those it was read with. A file modified in the last
// two seconds is read again every time, because a write in the same clock
// tick as our read could leave all of those unchanged. Writes of our own drop
// the entry. Safe from any thread.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/profile/IniDocument.h"

namespace platform {

class IniCache {
 public:
  static IniCache& instance();

  enum class FileState { kMissing, kRead, kUnreadable };
  // The document of an already resolved path. A missing or unreadable file
  // reads as an empty document; *state says which (a writer must not take an
  // unreadable file for an empty one, or it would drop the file's content).
  std::shared_ptr<const IniDocument> load(const std::string& realPath, FileState* state = nullptr);
  // Drops the entry of a file we are replacing.
  void forget(const std::string& realPath);
  void clear();

  // What identifies one version of a file.
  struct Stamp {
    unsigned long long dev = 0, ino = 0, size = 0;
    long long mtimeNs = 0, ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };

 private:
  struct Entry {
    Stamp stamp;
    std::shared_ptr<const IniDocument> document;
  };

  IniCache() = default;
  std::shared_ptr<const IniDocument> cached(const std::string& realPath, const Stamp& stamp);
  void remember(const std::string& realPath, const Stamp& stamp, std::shared_ptr<const IniDocument> document);

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace platform
