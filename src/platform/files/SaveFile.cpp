#include "platform/files/SaveFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/FileFaultHook.h"
#include "platform/files/FileIo.h"

namespace platform {
namespace {

std::atomic<unsigned> gTempCounter{0};
constexpr std::string_view kTempTag = ".~kalo";  // then the owner's pid, "-", a counter

// The pid of the process that made a temporary file of ours, 0 when the name
// is not one of ours.
pid_t tempFileOwner(std::string_view name) {
  const std::size_t tag = name.rfind(kTempTag);
  if (tag == std::string_view::npos) return 0;
  std::string_view rest = name.substr(tag + kTempTag.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()) return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i == dash) continue;
    if (rest[i] < '0' || rest[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (rest[i] - '0');
  }
  return pid;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void removeStale(const std::string& folder, int depth, std::size_t* removed) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + std::string(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      subfolders.push_back(path);  // symbolic links are not followed: lstat
      continue;
    }
    const pid_t owner = tempFileOwner(name);
    if (S_ISREG(st.st_mode) && owner > 0 && owner != ::getpid() && processGone(owner) && ::unlink(path.c_str()) == 0) {
      ++*removed;
    }
  }
  ::closedir(dir);
  if (depth > 0) {
    for (const std::string& sub : subfolders) removeStale(sub, depth - 1, removed);
  }
}

// The file a symbolic link points to is the one to replace, so the link survives.
std::string followLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SaveFile::SaveFile(std::string_view path) : target_(followLink(ResolvePath(path))) {}

SaveFile::~SaveFile() {
  if (!committed_) rollback();
}

bool SaveFile::fail(const char* step) {
  failed_ = true;
  const int saved = errno;
  error_ = std::string(step) + " \"" + (temp_.empty() ? target_ : temp_) + "\": " + std::strerror(saved);
  errno = saved;
  return false;
}

bool SaveFile::createTemp() {
  bool shortName = false;  // a target name near the length limit leaves no room for a suffix
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string unique =
        std::string(kTempTag) + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
    temp_ = shortName ? folderOf(target_) + "/" + unique : target_ + unique;
    // The mode 0666 passes through the umask as any new file's does.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENAMETOOLONG && !shortName) {
      shortName = true;
      continue;
    }
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    fd_ = fileio::KeepAboveStdio(fd);
    if (fd_ >= 0) return true;
    const int saved = errno;
    ::unlink(temp_.c_str());
    errno = saved;
    return false;
  }
  return false;
}

void SaveFile::applyTargetMode() {
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
}

bool SaveFile::open() {
  rollback();
  failed_ = false;
  committed_ = false;
  error_.clear();
  // A file we may not write is not ours to replace, even though the folder
  // would let us. A file without any write bit is read-only for everyone, as
  // a read-only file is on Windows, even for root (whom access() lets write).
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 &&
      ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
    errno = EACCES;
    return fail("cannot write");
  }
  if (!createTemp()) {
    temp_.clear();
    return fail("cannot create a temporary file beside");
  }
  applyTargetMode();
  return true;
}

bool SaveFile::write(const void* data, std::size_t bytes) {
  if (fd_ == kNoFile || failed_) {
    if (!failed_) errno = EBADF;
    return failed_ ? false : fail("write to a save that is not open");
  }
  return fileio::WriteFully(fd_, data, bytes) || fail("cannot write");
}

bool SaveFile::commit() {
  if (fd_ == kNoFile || failed_) {
    if (!failed_) errno = EBADF;
    return failed_ ? false : fail("commit of a save that is not open");
  }
  if (!fileio::SyncData(fd_)) return fail("cannot sync");
  ::close(fd_);
  fd_ = kNoFile;
  if (!fileio::Rename(temp_.c_str(), target_.c_str())) return fail("cannot rename over the target from");
  committed_ = true;
  temp_.clear();
  // The rename itself reaches the disk only with the folder's own sync.
  const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dir >= 0 && fileio::SyncFolder(dir);
  const int saved = errno;
  if (dir >= 0) ::close(dir);
  errno = saved;
  if (!synced) {
    error_ = std::string("cannot sync the folder of \"") + target_ + "\": " + std::strerror(saved);
    return false;
  }
  return true;
}

void SaveFile::rollback() {
  if (fd_ != kNoFile) ::close(fd_);
  fd_ = kNoFile;
  // A killed process leaves its temporary file behind; so does a simulated crash.
  if (!temp_.empty() && !FileFaultCrashed()) ::unlink(temp_.c_str());
  temp_.clear();
}

std::size_t RemoveStaleSaveFiles(std::string_view folder, int depth) {
  std::size_t removed = 0;
  const std::string real = ResolvePath(folder);
  removeStale(real.empty() ? std::string(".") : real, depth, &removed);
  return removed;
}

bool SaveFileContents(std::string_view path, std::string_view content, std::string* error) {
  SaveFile file(path);
  const bool ok = file.open() && file.write(content) && file.commit();
  if (!ok && error) *error = file.errorString();
  return ok;
}

}  // namespace platform
