/*
 * Finds the real spelling of a name in a folder through a cached index from case-folded name to
 * real name. find() stats the folder, reuses the stored index if identity and times still match,
 * and otherwise reads the folder again and stores the result once the folder has settled. The
 * mutex guards the entry table only and is not held while a folder is read; shared ownership keeps
 * an index alive for its reader when clear() or another thread drops the entry.
 */
#include "platform/files/FolderNameCache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/text/GbkText.h"

namespace platform {
namespace {

constexpr std::size_t kMaxFolders = 256;
constexpr std::int64_t kSettleNs = 2'000'000'000;

std::int64_t ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool settled(std::int64_t mtimeNs) {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A modification time ahead of the clock gives a negative difference, so such a folder counts as
  // unsettled and is not cached.
  return ns(now) - mtimeNs > kSettleNs;
}

}  // namespace

FolderNameCache& FolderNameCache::instance() {
  static FolderNameCache cache;
  return cache;
}

std::shared_ptr<const FolderNameCache::Index> FolderNameCache::readFolder(const std::string& folder) {
  auto index = std::make_shared<Index>();
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return index;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    auto [it, inserted] = index->try_emplace(GbkFoldCase(name), name);
    // readdir has no fixed order, so the smallest name is kept: of "a.day" and "A.day", "A.day"
    // wins because 'A' sorts before 'a'.
    if (!inserted && name < it->second) it->second = name;
  }
  ::closedir(d);
  return index;
}

std::string FolderNameCache::find(const std::string& folder, std::string_view name) {
  struct stat st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  // These times are taken before the folder is read; a change during the read then makes the next
  // comparison fail instead of hiding behind newer times.
  const std::int64_t mtime = ns(st.st_mtim);
  const std::int64_t ctime = ns(st.st_ctim);
  std::shared_ptr<const Index> index;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(folder);
    if (it != entries_.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.mtimeNs == mtime && it->second.ctimeNs == ctime) {
      index = it->second.index;
    }
  }
  if (!index) {
    index = readFolder(folder);
    if (settled(mtime)) {
      std::lock_guard lock(mutex_);
      // The table is emptied whole when a 257th folder arrives; refreshing a folder already in it
      // does not trigger this.
      if (entries_.size() >= kMaxFolders && !entries_.count(folder)) entries_.clear();
      entries_[folder] = Entry{st.st_dev, st.st_ino, mtime, ctime, index};
    }
  }
  const auto match = index->find(GbkFoldCase(name));
  return match == index->end() ? std::string() : match->second;
}

void FolderNameCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace platform
