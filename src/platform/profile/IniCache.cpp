/*
 * Turns a path into a shared, read-only parsed document, going to the disk for content only when
 * the stored copy no longer matches. load() stats the path and asks cached() for an entry with an
 * equal stamp; failing that it opens, reads and parses the file, then hands the result to
 * remember(). The mutex guards just the map, so file reads and parsing run outside it, and two
 * threads may parse one file at the same time, the later one's entry staying.
 */
#include "platform/profile/IniCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

namespace platform {
namespace {

constexpr std::size_t kMaxEntries = 64;
constexpr long long kSettleNs = 2'000'000'000;
constexpr long long kMaxFileBytes = 64ll << 20;  // no settings file is near this; a bigger one is not read whole

long long ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

IniCache::Stamp stampFrom(const struct stat& st) {
  IniCache::Stamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = static_cast<unsigned long long>(st.st_size);
  s.mtimeNs = ns(st.st_mtim);
  s.ctimeNs = ns(st.st_ctim);
  return s;
}

// Written long enough ago that a later write must show in the times (a write
// sets the modification time to the clock's coarse "now").
bool settled(const IniCache::Stamp& stamp) {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A modification time in the future gives a negative difference, so such a file counts as
  // unsettled and is not kept.
  return ns(now) - stamp.mtimeNs > kSettleNs;
}

bool readWhole(int fd, long long size, std::string* bytes) {
  bytes->resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0) return false;
    if (n == 0) break;  // cut meanwhile: take what is there
    done += static_cast<std::size_t>(n);
  }
  bytes->resize(done);
  return true;
}

}  // namespace

IniCache& IniCache::instance() {
  static IniCache cache;
  return cache;
}

std::shared_ptr<const IniDocument> IniCache::cached(const std::string& realPath, const Stamp& stamp) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(realPath);
  // A stale entry is left in place here; the next remember() for that path overwrites it.
  return it != entries_.end() && it->second.stamp == stamp ? it->second.document : nullptr;
}

void IniCache::remember(const std::string& realPath, const Stamp& stamp, std::shared_ptr<const IniDocument> document) {
  std::lock_guard lock(mutex_);
  // Only a new path arriving at a full map empties it; refreshing a known path does not. Callers
  // still holding a document keep it alive through their shared_ptr.
  if (entries_.size() >= kMaxEntries && !entries_.count(realPath)) entries_.clear();
  entries_[realPath] = Entry{stamp, std::move(document)};
}

std::shared_ptr<const IniDocument> IniCache::load(const std::string& realPath, FileState* state) {
  FileState ignored;
  if (!state) state = &ignored;
  *state = FileState::kMissing;
  struct stat st;
  if (::stat(realPath.c_str(), &st) != 0) return std::make_shared<const IniDocument>();
  *state = FileState::kUnreadable;
  if (S_ISDIR(st.st_mode)) return std::make_shared<const IniDocument>();
  if (auto document = cached(realPath, stampFrom(st))) {
    *state = FileState::kRead;
    return document;
  }

  const int fd = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC);
  std::string bytes;
  // The stamp of what was actually read: taken from the open file itself.
  const bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size <= kMaxFileBytes && readWhole(fd, st.st_size, &bytes);
  // Closed before the result is looked at, so the failure return below leaks no descriptor.
  if (fd >= 0) ::close(fd);
  if (!ok) return std::make_shared<const IniDocument>();
  *state = FileState::kRead;
  auto document = std::make_shared<const IniDocument>(bytes);
  const Stamp stamp = stampFrom(st);
  // An unsettled file's document is still returned, just not stored.
  if (settled(stamp)) remember(realPath, stamp, document);
  return document;
}

void IniCache::forget(const std::string& realPath) {
  std::lock_guard lock(mutex_);
  entries_.erase(realPath);
}

void IniCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace platform
