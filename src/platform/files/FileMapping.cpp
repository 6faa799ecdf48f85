/*
 * Maps a file shared into memory with mmap, so stores through the view change the file itself.
 * map() checks the size, lengthens the file if needed, maps it and then duplicates the caller's
 * descriptor; grow() uses that duplicate later to lengthen the file before it stretches the view.
 * Pointer, size and descriptor are set only once every step has worked and are cleared together by
 * unmap(), which the destructor, move assignment and map() go through. The two functions at the
 * end hand out anonymous zero pages and share no state with the class.
 */
#include "platform/files/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

FileMapping::~FileMapping() { unmap(); }

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, kNoFile)),
      access_(other.access_) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, kNoFile);
    access_ = other.access_;
  }
  return *this;
}

bool FileMapping::map(FileHandle fd, Access access, std::uint64_t size) {
  unmap();
  const std::int64_t fileSize = FileSize(fd);
  if (fileSize < 0) return false;
  if (size == 0) size = static_cast<std::uint64_t>(fileSize);
  // The SIZE_MAX / 2 bound keeps the casts to size_t, and to int64_t in grow(), from changing the
  // value.
  if (size == 0 || size > static_cast<std::uint64_t>(SIZE_MAX / 2) ||
      (access == Access::kReadOnly && size > static_cast<std::uint64_t>(fileSize))) {
    errno = EINVAL;
    return false;
  }
  // Lengthened before mapping, because touching a page past the end of the file raises SIGBUS: a
  // 100-byte file mapped read-write with size 4096 becomes 4096 bytes long first.
  if (size > static_cast<std::uint64_t>(fileSize) && !SetFileSize(fd, size)) return false;
  const int prot = access == Access::kReadWrite ? PROT_READ | PROT_WRITE : PROT_READ;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), prot, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  // The mapping would live on without a descriptor; grow() is what needs one. The 3 asks for the
  // lowest free number from 3 up, which keeps it off the standard streams.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) {
    ::munmap(p, static_cast<std::size_t>(size));
    return false;
  }
  data_ = p;
  size_ = size;
  fd_ = own;
  access_ = access;
  return true;
}

bool FileMapping::grow(std::uint64_t newSize) {
  if (!data_ || access_ != Access::kReadWrite || newSize > static_cast<std::uint64_t>(SIZE_MAX / 2)) {
    errno = EINVAL;
    return false;
  }
  if (newSize <= size_) return true;
  // A file already longer than newSize keeps its length, since setting the size would cut it. If
  // mremap fails below, the old view and size_ still hold.
  if (FileSize(fd_) < static_cast<std::int64_t>(newSize) && !SetFileSize(fd_, newSize)) return false;
  void* p = ::mremap(data_, static_cast<std::size_t>(size_), static_cast<std::size_t>(newSize), MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return false;
  data_ = p;
  size_ = newSize;
  return true;
}

bool FileMapping::flush() {
  if (!data_) {
    errno = EINVAL;
    return false;
  }
  return access_ == Access::kReadOnly || ::msync(data_, static_cast<std::size_t>(size_), MS_SYNC) == 0;
}

void FileMapping::unmap() {
  if (data_) ::munmap(data_, static_cast<std::size_t>(size_));
  if (fd_ != kNoFile) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = kNoFile;
}

void* AllocateZeroPages(std::size_t bytes, bool populate) {
  if (bytes == 0) return nullptr;
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void ReleaseZeroPages(void* pages, std::size_t bytes) {
  if (pages) ::munmap(pages, bytes);
}

}  // namespace platform
