// The file API the system's code uses. Paths are the system's own: GBK bytes,
// Windows-style separators, any letter case; every function resolves them
// through ResolvePath first. Handles are POSIX descriptors, always >= 3, so
// that 0 and -1 can both mean "no file" to callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "WinTypes.h"

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// Turns a Windows-style path into the existing file's real path: "\" becomes
// "/" (except where it is the trail byte of a GBK character), and each
// component is matched case-insensitively against what exists. Components
// that do not exist keep the case given. Relative paths stay relative to the
// working folder.
std::string ResolvePath(const std::string& path);

enum FileAccess : unsigned { kFileRead = 1, kFileWrite = 2 };
enum class OpenDisposition {
  kOpenExisting,  // fails when missing
  kOpenAlways,    // creates when missing, never truncates
  kCreateAlways,  // creates or truncates
  kCreateNew,     // fails when it exists
};

// Opens with Windows share semantics (others may read and write meanwhile).
// Returns kNoFile on failure; errno is kept.
FileHandle OpenFile(const std::string& path, unsigned access, OpenDisposition disposition);
void CloseFileHandle(FileHandle fd);

// Whole-buffer I/O: returns bytes transferred, retrying short transfers; -1 on error.
std::int64_t ReadAll(FileHandle fd, void* buffer, std::size_t bytes);
std::int64_t WriteAll(FileHandle fd, const void* buffer, std::size_t bytes);
// origin: 0 start, 1 current, 2 end (as SEEK_SET/CUR/END). Returns the new position or -1.
std::int64_t Seek(FileHandle fd, std::int64_t offset, int origin);
std::int64_t FileSize(FileHandle fd);
// Makes the current position the end of the file.
bool TruncateHere(FileHandle fd);
// Advisory byte-range locks (exclusive, non-blocking). True when granted.
bool LockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length);
bool UnlockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool MakeDirectory(const std::string& path);  // one level; true when it exists afterwards
bool DeleteFilePath(const std::string& path);
bool CopyFilePath(const std::string& from, const std::string& to, bool failIfExists);

}  // namespace platform
