// A view of a file mapped into memory, read-only or read-write, as the cache
// readers use for day and trend files. Owns the mapping and its own duplicate
// of the descriptor, so the caller may close its handle at once. Changes made
// through a read-write view reach the file (flush() forces them to disk).
// One object belongs to one thread. The file must not be cut by anyone else
// while it is mapped: reading a page past a new end is fatal (SIGBUS), as on
// every system that maps files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/FileApi.h"

namespace platform {

class FileMapping {
 public:
  enum class Access { kReadOnly, kReadWrite };

  FileMapping() = default;
  ~FileMapping();
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  // Maps the first `size` bytes of an open file (0: the whole file). A
  // read-write mapping larger than the file first grows the file to that size
  // (the new bytes read as zeros), as a Windows mapping object created with a
  // larger size does; a read-only one must fit in the file. An empty size
  // (an empty file with size 0) is refused with EINVAL, as Windows refuses it.
  bool map(FileHandle fd, Access access, std::uint64_t size = 0);
  // Read-write only: grows the file and the view to newSize (never shrinks).
  // The view may move: pointers taken from data() before are invalid after.
  bool grow(std::uint64_t newSize);
  // Writes changed pages of a read-write view to the disk before returning.
  bool flush();
  void unmap();

  bool isMapped() const { return data_ != nullptr; }
  const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(data_); }
  std::uint8_t* writableData() { return access_ == Access::kReadWrite ? static_cast<std::uint8_t*>(data_) : nullptr; }
  std::uint64_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::uint64_t size_ = 0;
  FileHandle fd_ = kNoFile;
  Access access_ = Access::kReadOnly;
};

// Zero-filled memory straight from the kernel, page by page: no clearing
// pass, and pages that are never written cost nothing. populate asks for
// every page at once (one call instead of a fault per page). Null on failure.
// Released with ReleaseZeroPages and the same byte count.
void* AllocateZeroPages(std::size_t bytes, bool populate);
void ReleaseZeroPages(void* pages, std::size_t bytes);

}  // namespace platform
