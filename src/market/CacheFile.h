// File access of the market folder over the platform's file API: the
// system's Windows-style paths ("..\cfg\x", any letter case) and one owned
// descriptor per open file with whole positional reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkt {

// Creates every missing level; false only when the last level does not exist afterwards.
bool CreateDirectories(const std::string& path);
bool CopyFilePath(const std::string& from, const std::string& to);
// Last-write time in UTC milliseconds, -1 when missing.
std::int64_t FileWriteTimeUtcMs(const std::string& path);
// Whole file, empty when missing.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// Writes a temporary file beside the target and renames it over: after return
// either the old or the new content survives a crash.
bool SaveWholeFile(const std::string& path, const void* data, std::size_t bytes);
// SaveWholeFile unless the file holds exactly these bytes already: a table
// downloaded again unchanged costs no write and no flush to the disk.
bool KeepOrSaveWholeFile(const std::string& path, const void* data, std::size_t bytes);

// One open file, closed by the destructor. Reads and writes are positional and
// whole: they return false unless every byte moved.
class CacheFile {
 public:
  enum Mode { kRead, kReadWrite, kReadWriteCreate, kCreateTruncate };
  CacheFile() = default;
  CacheFile(const std::string& path, Mode mode) { Open(path, mode); }
  ~CacheFile();
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  bool Open(const std::string& path, Mode mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  std::int64_t Size() const;
  bool ReadAt(std::int64_t offset, void* buffer, std::size_t bytes) const;
  bool WriteAt(std::int64_t offset, const void* buffer, std::size_t bytes);
  bool Truncate(std::int64_t size);

 private:
  int fd_ = -1;
};

}  // namespace mkt
