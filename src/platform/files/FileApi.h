// The file API the system's code uses. Paths are the system's own: GBK bytes,
// Windows-style separators, any letter case; every function resolves them
// through ResolvePath first. Handles are POSIX descriptors, always >= 3, so
// that 0 and -1 can both mean "no file" to callers. Every descriptor is
// opened close-on-exec. All functions are safe from any thread; on failure
// errno is kept for the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/WinTypes.h"

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// Turns a Windows-style path into the existing file's real path: "\" becomes
// "/" (except where it is the trail byte of a GBK character), and each
// component is matched case-insensitively (ASCII letters only) against what
// exists; an exact match is preferred, and among several case-insensitive
// matches the smallest name in byte order wins, so the result is stable.
// Components that do not exist keep the case given, and so do all components
// after them. Relative paths stay relative to the working folder. As on
// Windows, "." and "name\.." are dropped from the text before any look-up
// (so "name" need not exist); ".." above a relative start and a leading "."
// are kept.
std::string ResolvePath(std::string_view path);

// Only the separator conversion of ResolvePath, without looking at the disk.
std::string ToPosixSeparators(std::string_view path);

enum FileAccess : unsigned { kFileRead = 1, kFileWrite = 2 };
enum class OpenDisposition {
  kOpenExisting,  // fails when missing
  kOpenAlways,    // creates when missing, never truncates
  kCreateAlways,  // creates or truncates
  kCreateNew,     // fails when it exists
};

// Opens with Windows share semantics (others may read and write meanwhile).
// Only kCreateAlways ever truncates. A folder is refused (EISDIR), and so is a
// new file in a folder that does not exist. Returns kNoFile on failure.
FileHandle OpenFile(std::string_view path, unsigned access, OpenDisposition disposition);
// Closes descriptors >= 3; 0, -1 and the standard streams are left alone.
void CloseFileHandle(FileHandle fd);

// Whole-buffer I/O: returns bytes transferred, retrying short transfers and
// interruptions; fewer than asked only at the end of the file (read); -1 on error.
std::int64_t ReadAll(FileHandle fd, void* buffer, std::size_t bytes);
std::int64_t WriteAll(FileHandle fd, const void* buffer, std::size_t bytes);
// Positional whole-buffer I/O: the file position does not move, so several
// threads may use one handle. True only when every byte moved (a read past
// the end of the file is false).
bool ReadAt(FileHandle fd, std::uint64_t offset, void* buffer, std::size_t bytes);
bool WriteAt(FileHandle fd, std::uint64_t offset, const void* buffer, std::size_t bytes);
// origin: 0 start, 1 current, 2 end (as SEEK_SET/CUR/END). Returns the new position or -1.
std::int64_t Seek(FileHandle fd, std::int64_t offset, int origin);
// Size in bytes, -1 on error.
std::int64_t FileSize(FileHandle fd);
// Makes the current position the end of the file (cuts or zero-extends).
bool TruncateHere(FileHandle fd);
// Sets the file's size (cuts or zero-extends); the position does not move.
bool SetFileSize(FileHandle fd, std::uint64_t size);
// Data and size reach the disk before it returns (fdatasync).
bool FlushFile(FileHandle fd);

// Byte-range locks, exclusive and non-blocking: true when granted. They
// belong to the open file (not the process), so two handles on one file
// conflict as they do on Windows, and closing another handle on the same file
// keeps them. Unlike Windows they are advisory: they stop other lockers, not
// readers and writers. A handle opened for reading only takes a shared lock
// (the only kind POSIX gives it), which still excludes every exclusive lock.
// A length of 0 locks nothing and succeeds.
bool LockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length);
bool UnlockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length);
// As LockFileRange, but waits until the range is free instead of failing.
bool WaitLockFileRange(FileHandle fd, std::uint64_t offset, std::uint64_t length);

// Existence: FileExists is true for anything but a folder, DirectoryExists for folders.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Size of a file by name; false when it cannot be read.
bool GetFileSizeByPath(std::string_view path, std::uint64_t* size);
bool MakeDirectory(std::string_view path);   // one level; true when it exists afterwards
bool DeleteFilePath(std::string_view path);  // files only, never a folder
// Copies content, permission bits and last-write time (as Windows does). The
// target is replaced crash-safely: it holds the old or the whole new content,
// never a part. Copying a file onto itself fails.
bool CopyFilePath(std::string_view from, std::string_view to, bool failIfExists);

// Last-write time in milliseconds since 1970-01-01 00:00 UTC (the file
// system keeps UTC; the machine's zone plays no part).
bool GetFileLastWriteUtcMs(std::string_view path, std::int64_t* utcMs);
bool GetFileLastWriteUtcMs(FileHandle fd, std::int64_t* utcMs);
// Sets the last-write time; the last-access time is left alone.
bool SetFileLastWriteUtcMs(std::string_view path, std::int64_t utcMs);
bool SetFileLastWriteUtcMs(FileHandle fd, std::int64_t utcMs);

// The folder for temporary files: $TMPDIR when it names a folder, else
// "/tmp". Always ends in "/".
std::string GetTempFolder();
// The per-user application-data folder: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share (the password database's home when HOME is
// unset). No trailing separator. Created level by level when create is true
// and it is missing. Empty when it cannot be found (or created).
std::string GetAppDataFolder(bool create);
// Bytes free to an unprivileged caller on the volume that holds path.
bool GetFreeDiskBytes(std::string_view path, std::uint64_t* freeBytes);

// One entry of a directory listing.
struct DirEntry {
  std::string name;  // name only, as stored on disk
  bool isDirectory = false;
  std::uint64_t size = 0;
  std::int64_t lastWriteUtcMs = 0;
};

// Wildcard match of a name: "*" any run of bytes, "?" one character (a GBK
// double-byte character counts as one), ASCII letters case-insensitive;
// "*.*" matches every name, with or without a dot.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Lists the entries of a folder that match the pattern of the last path
// component ("..\cfg\*.ini", "data\stoporder\*.sto"). "." and ".." are never
// listed. Entries come sorted by name (byte order) so results are stable.
// Empty when the folder does not exist.
std::vector<DirEntry> ListDirectory(std::string_view pattern);

}  // namespace platform
