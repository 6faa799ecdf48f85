/*
 * Thin wrappers over the system calls that ask the fault hook once per call, before doing the real
 * work.
 */
#include "platform/files/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/FileFaultHook.h"

namespace platform::fileio {

int KeepAboveStdio(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // Takes the lowest free descriptor from 3 up. The old one is closed even when this fails, so the
  // caller has nothing left to close.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return moved;
}

bool WriteFully(int fd, const void* buffer, std::size_t bytes) {
  const char* p = static_cast<const char*>(buffer);
  if (FileFaultShouldFail(FileFaultOp::kWrite)) {
    // A full disk typically takes part of a write before refusing the rest.
    const int saved = errno;
    // Five bytes store two; a single byte stores none.
    if (bytes > 1) {
      const ssize_t ignored = ::write(fd, p, bytes / 2);
      (void)ignored;
    }
    errno = saved;
    return false;
  }
  while (bytes > 0) {
    const ssize_t n = ::write(fd, p, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SyncData(int fd) {
  if (FileFaultShouldFail(FileFaultOp::kSync)) return false;
  return ::fdatasync(fd) == 0;
}

// Makes changed folder entries durable, such as a rename. It shares the kSync count with SyncData,
// so a test's Nth sync may be either.
bool SyncFolder(int dirFd) {
  if (FileFaultShouldFail(FileFaultOp::kSync)) return false;
  return ::fsync(dirFd) == 0;
}

bool Rename(const char* from, const char* to) {
  // A fault returns before the rename, so both names stay as they were.
  if (FileFaultShouldFail(FileFaultOp::kRename)) return false;
  return std::rename(from, to) == 0;
}

}  // namespace platform::fileio
