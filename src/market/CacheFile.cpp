/*
 * Wraps the platform's file calls in a handle-owning class and builds whole-file reading and
 * saving on top of it. A CacheFile holds at most one handle, with -1 for none, and closes it on
 * reopening or destruction. Without a handle, the size is -1 and reads, writes and truncation
 * return false, so callers may skip checking the open itself.
 */
#include "market/CacheFile.h"

#include <cstring>

#include "core/FileHelpers.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace mkt {

bool CreateDirectories(const std::string& path) { return ::CreateDirectories(path.c_str()); }

bool CopyFilePath(const std::string& from, const std::string& to) { return platform::CopyFilePath(from, to, false); }

std::int64_t FileWriteTimeUtcMs(const std::string& path) {
  std::int64_t ms = -1;
  return platform::GetFileLastWriteUtcMs(path, &ms) ? ms : -1;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  CacheFile f(path, CacheFile::kRead);
  std::vector<std::uint8_t> out;
  std::int64_t size = f.Size();
  if (size <= 0) return out;
  out.resize(static_cast<std::size_t>(size));
  // A failed read gives an empty result instead of partial data; callers cannot tell it from a
  // missing or empty file.
  if (!f.ReadAt(0, out.data(), out.size())) out.clear();
  return out;
}

bool SaveWholeFile(const std::string& path, const void* data, std::size_t bytes) {
  platform::SaveFile save(path);
  // The steps stop at the first failure, so commit is reached only after a complete write.
  return save.open() && save.write(data, bytes) && save.commit();
}

bool KeepOrSaveWholeFile(const std::string& path, const void* data, std::size_t bytes) {
  {
    // The inner block closes this read handle before the same path is saved below. A missing file
    // has size -1 and so never matches, not even for 0 bytes.
    CacheFile f(path, CacheFile::kRead);
    if (f.Size() == static_cast<std::int64_t>(bytes)) {
      std::vector<std::uint8_t> held(bytes);
      if (bytes == 0 || (f.ReadAt(0, held.data(), bytes) && std::memcmp(held.data(), data, bytes) == 0)) return true;
    }
  }
  return SaveWholeFile(path, data, bytes);
}

CacheFile::~CacheFile() { Close(); }

bool CacheFile::Open(const std::string& path, Mode mode) {
  Close();
  using platform::OpenDisposition;
  unsigned access = mode == kRead ? platform::kFileRead : platform::kFileRead | platform::kFileWrite;
  // The two plain modes need an existing file, kReadWriteCreate opens or creates one, and the
  // remaining mode starts with an empty file.
  OpenDisposition how = mode == kRead || mode == kReadWrite ? OpenDisposition::kOpenExisting
                        : mode == kReadWriteCreate          ? OpenDisposition::kOpenAlways
                                                            : OpenDisposition::kCreateAlways;
  fd_ = platform::OpenFile(path, access, how);
  return fd_ >= 0;
}

void CacheFile::Close() {
  if (fd_ >= 0) platform::CloseFileHandle(fd_);
  fd_ = -1;
}

std::int64_t CacheFile::Size() const { return fd_ < 0 ? -1 : platform::FileSize(fd_); }

bool CacheFile::ReadAt(std::int64_t offset, void* buffer, std::size_t bytes) const {
  // The sign is tested before the cast, which would turn a negative offset into a huge one.
  return fd_ >= 0 && offset >= 0 && platform::ReadAt(fd_, static_cast<std::uint64_t>(offset), buffer, bytes);
}

bool CacheFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t bytes) {
  return fd_ >= 0 && offset >= 0 && platform::WriteAt(fd_, static_cast<std::uint64_t>(offset), buffer, bytes);
}

bool CacheFile::Truncate(std::int64_t size) {
  return fd_ >= 0 && size >= 0 && platform::SetFileSize(fd_, static_cast<std::uint64_t>(size));
}

}  // namespace mkt
