/*
 * Resolves each path it is given and carries out the operation with POSIX calls, or works directly
 * on an open descriptor. The path and handle variants share small helpers for times and locks.
 * Writes, flushes and whole-buffer reads pass through the fault hook, so tests can make them fail;
 * the positional reads and writes do not. CopyFilePath ties the parts together: it reads through
 * OpenFile and ReadAll, writes to a SaveFile, and commits only after content, mode and time are
 * all in place.
 */
#include "platform/files/FileApi.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/files/FileFaultHook.h"
#include "platform/files/FileIo.h"
#include "platform/files/SaveFile.h"

namespace platform {
namespace {

// An access value with neither bit set opens for reading. For kCreateNew, O_EXCL makes the
// existence test and the creation one atomic step, so two callers cannot both create the file.
int openFlags(unsigned access, OpenDisposition disposition) {
  int flags = O_CLOEXEC;
  const bool read = access & kFileRead;
  const bool write = access & kFileWrite;
  flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (disposition) {
    case OpenDisposition::kOpenExisting:
      break;
    case OpenDisposition::kOpenAlways:
      flags |= O_CREAT;
      break;
    case OpenDisposition::kCreateAlways:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OpenDisposition::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
  }
  return flags;
}

bool statPath(std::string_view path, struct stat* st) { return ::stat(ResolvePath(path).c_str(), st) == 0; }

std::int64_t mtimeMs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

// Last-write time as utimensat wants it; the access time is left as it is.
void toTimes(std::int64_t utcMs, timespec times[2]) {
  // The nanosecond field may not be negative, so times before 1970 borrow a second: -1 ms divides
  // into 0 s and -1 ms, and becomes -1 s plus 999 ms.
  std::int64_t sec = utcMs / 1000;
  std::int64_t ms = utcMs % 1000;
  if (ms < 0) {
    ms += 1000;
    --sec;
  }
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(sec);
  times[1].tv_nsec = static_cast<long>(ms * 1'000'000);
}

// Fails with EINVAL when the offset does not fit a signed 64-bit value. The length is cut so that
// start plus length does not overflow: offset 100 with length 2^64-1 becomes 2^63-1-100. Callers
// must handle a length of 0 themselves, since POSIX reads that as "to the end of the file".
// Clearing the struct also zeroes l_pid, which the F_OFD_* commands require.
bool fillLock(struct flock* lock, short type, std::uint64_t offset, std::uint64_t length) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  if (offset > kMax) {
    errno = EINVAL;
    return false;
  }
  *lock = {};
  lock->l_type = type;
  lock->l_whence = SEEK_SET;
  lock->l_start = static_cast<off_t>(offset);
  // Windows lets a range run to 2^64; POSIX stops at the largest offset.
  lock->l_len = static_cast<off_t>(length > kMax - offset ? kMax - offset : length);
  return true;
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// Makes each prefix in turn: "/home/u/x" gives "/home", "/home/u", then the whole path. Starting
// at 1 skips the leading slash, which would otherwise give an empty name.
bool makeLevels(const std::string& folder) {
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    const std::string level = folder.substr(0, i);
    if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported when a plain file has the name, so the last level must be checked to
  // be a folder.
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FileHandle OpenFile(std::string_view path, unsigned access, OpenDisposition disposition) {
  const std::string real = ResolvePath(path);
  int fd = ::open(real.c_str(), openFlags(access, disposition), 0666);
  fd = fileio::KeepAboveStdio(fd);
  if (fd < 0) return kNoFile;
  struct stat st;
  // POSIX lets a folder be opened for reading, so it has to be refused after the open. errno is
  // set after the close, which could change it.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return kNoFile;
  }
  return fd;
}

void CloseFileHandle(FileHandle fd) {
  if (fd > 2) ::close(fd);
}

std::int64_t ReadAll(FileHandle fd, void* buffer, std::size_t bytes) {
  // Asked once per call, so a buffer filled by several reads still counts as one operation.
  if (FileFaultShouldFail(FileFaultOp::kRead)) return -1;
  char* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(fd, p + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t WriteAll(FileHandle fd, const void* buffer, std::size_t bytes) {
  // All or nothing for the caller: a write that fails part way returns -1, not the count, though
  // some bytes may already be in the file.
  return fileio::WriteFully(fd, buffer, bytes) ? static_cast<std::int64_t>(bytes) : -1;
}

std::int64_t Seek(FileHandle fd, std::int64_t offset, int origin) {
  // The origin indexes the table below, so it must be within 0 to 2.
  if (origin < 0 || origin > 2) {
    errno = EINVAL;
    return -1;
  }
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return ::lseek(fd, static_cast<off_t>(offset), kWhence[origin]);
}

bool ReadAt(FileHandle fd, std::uint64_t offset, void* buffer, std::size_t bytes) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t n = ::pread(fd, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the end of the file came before the buffer was full. Bytes read so far stay in
    // the buffer, and errno is not set in that case.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAt(FileHandle fd, std::uint64_t offset, const void* buffer, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t n = ::pwrite(fd, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as a failure, so the loop cannot spin.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t FileSize(FileHandle fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool TruncateHere(FileHandle fd) {
  // Moving by 0 only reports the position; it fails on a descriptor that cannot seek, such as a
  // pipe, and nothing is cut then.
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  return here >= 0 && ::ftruncate(fd, here) == 0;
}

bool SetFileSize(FileHandle fd, std::uint64_t size) {
  // A larger value would turn negative when cast to off_t.
  if (size > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool FlushFile(FileHandle fd) { return fileio::SyncData(fd); }

bool LockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return true;
  struct flock lock;
  if (!fillLock(&lock, F_WRLCK, offset, length)) return false;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  // EBADF is what an exclusive lock gets on a handle not open for writing. A conflict with another
  // holder gives a different error and fails at once, without trying the weaker lock.
  if (errno != EBADF) return false;
  lock.l_type = F_RDLCK;  // read-only handle: the strongest lock it may hold
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool WaitLockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return true;
  struct flock lock;
  if (!fillLock(&lock, F_WRLCK, offset, length)) return false;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
    if (errno == EINTR) continue;
    // The lock type shows whether the shared lock was already tried. Without that test, an invalid
    // descriptor would return EBADF forever and the loop would never end.
    if (errno != EBADF || lock.l_type == F_RDLCK) return false;
    lock.l_type = F_RDLCK;  // read-only handle: the strongest lock it may hold
  }
}

// Releases shared and exclusive locks alike. Part of a locked range may be released; the rest
// stays locked.
bool UnlockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return true;
  struct flock lock;
  if (!fillLock(&lock, F_UNLCK, offset, length)) return false;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool FileExists(std::string_view path) {
  struct stat st;
  // stat follows links, so a dangling link does not exist here, and a link to a folder is a
  // folder.
  return statPath(path, &st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return statPath(path, &st) && S_ISDIR(st.st_mode);
}

bool GetFileSizeByPath(std::string_view path, std::uint64_t* size) {
  struct stat st;
  if (!statPath(path, &st) || S_ISDIR(st.st_mode)) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool MakeDirectory(std::string_view path) {
  const std::string real = ResolvePath(path);
  if (::mkdir(real.c_str(), 0777) != 0 && errno != EEXIST) return false;
  struct stat st;
  // Tells an existing folder, which is a success, from a file of the same name, which is not.
  return ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFilePath(std::string_view path) {
  const std::string real = ResolvePath(path);
  struct stat st;
  // lstat looks at the link itself, so a link to a folder is removed as a file and the folder
  // stays untouched.
  if (::lstat(real.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(real.c_str()) == 0;
}

bool CopyFilePath(std::string_view from, std::string_view to, bool failIfExists) {
  const FileHandle in = OpenFile(from, kFileRead, OpenDisposition::kOpenExisting);
  if (in == kNoFile) return false;
  struct stat src {};
  struct stat dst;
  const std::string target = ResolvePath(to);
  const bool targetExists = ::stat(target.c_str(), &dst) == 0;
  bool ok = ::fstat(in, &src) == 0;
  // Device and inode identify the file itself, so copying onto itself is caught even through a
  // link or another spelling of the path.
  if (ok && targetExists && (failIfExists || (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino))) {
    errno = EEXIST;
    ok = false;
  }
  SaveFile out(target);
  // The mask drops the file-type bits of st_mode and keeps the permission, set-id and sticky bits.
  ok = ok && out.open() && ::fchmod(out.handle(), src.st_mode & 07777) == 0;
  char buffer[64 * 1024];
  while (ok) {
    const std::int64_t n = ReadAll(in, buffer, sizeof buffer);
    if (n <= 0) {
      // Zero is the end of the source and ends the copy well; a negative count is a read error and
      // keeps the commit from being reached.
      ok = n == 0;
      break;
    }
    ok = out.write(buffer, static_cast<std::size_t>(n));
  }
  // Set after the last write, because each write would move the time to now. The source's full
  // nanosecond value is used, not the millisecond form of the other functions.
  timespec times[2] = {{0, UTIME_OMIT}, src.st_mtim};
  ok = ok && ::futimens(out.handle(), times) == 0 && out.commit();
  // Closing the source may change errno, so the value from the copy is put back.
  const int saved = errno;
  CloseFileHandle(in);
  errno = saved;
  return ok;
}

bool GetFileLastWriteUtcMs(std::string_view path, std::int64_t* utcMs) {
  struct stat st;
  if (!statPath(path, &st)) return false;
  *utcMs = mtimeMs(st);
  return true;
}

bool GetFileLastWriteUtcMs(FileHandle fd, std::int64_t* utcMs) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  *utcMs = mtimeMs(st);
  return true;
}

bool SetFileLastWriteUtcMs(std::string_view path, std::int64_t utcMs) {
  timespec times[2];
  toTimes(utcMs, times);
  return ::utimensat(AT_FDCWD, ResolvePath(path).c_str(), times, 0) == 0;
}

bool SetFileLastWriteUtcMs(FileHandle fd, std::int64_t utcMs) {
  timespec times[2];
  toTimes(utcMs, times);
  return ::futimens(fd, times) == 0;
}

std::string GetTempFolder() {
  std::string folder = "/tmp";
  // The value is used as a plain POSIX path, without ResolvePath, so its case must match the disk.
  if (const char* env = std::getenv("TMPDIR"); env && *env) {
    struct stat st;
    if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) folder = env;
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string GetAppDataFolder(bool create) {
  std::string folder;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    folder = xdg;
  } else {
    const std::string home = homeFolder();
    if (home.empty()) return {};
    folder = home + "/.local/share";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // With create false the disk is not checked, so the folder returned may not exist.
  if (create && !makeLevels(folder)) return {};
  return folder;
}

bool GetFreeDiskBytes(std::string_view path, std::uint64_t* freeBytes) {
  struct statvfs vfs;
  // The path must exist. f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 bytes are
  // 4,096,000 bytes free.
  if (::statvfs(ResolvePath(path).c_str(), &vfs) != 0) return false;
  *freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

}  // namespace platform
