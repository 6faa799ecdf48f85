// File functions of the general library over the platform file API: open by a
// mode string ("rb", "w+", "a"), whole-record reads and writes, explicit
// truncation, range locks, folder creation. Opens never truncate: a writer
// ends its file with TruncateAt. A handle of -1 or 0 means no file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/FileApi.h"
#include "platform/windows/WinTypes.h"

enum OpenModeFlag : unsigned {
  kOpenModeRead = 0x01,
  kOpenModeWrite = 0x02,
  kOpenModeText = 0x10,  // no effect on the file functions
  kOpenModeAppend = 0x20,
};

// Flags of a mode string; returns its length. First character r (the
// default), w or a (write and append), each with the text bit; a second
// character b clears the text bit and + adds read and write; a third
// character b clears the text bit; further characters are ignored.
int ParseOpenMode(const char* mode, unsigned* flags);

// Opens `path` by `mode`: write-only modes open or create without truncating,
// + modes open or create for both, anything else reads an existing file.
// Append modes start at the end. Others may read and write meanwhile.
// Upper-cases the path in place (trail bytes of GBK characters untouched).
// Returns -1 for an empty path or mode, or when the file cannot be opened.
platform::FileHandle OpenFileByMode(char* path, const char* mode);
void CloseFile(platform::FileHandle fd);

// Bytes transferred, 0 on failure.
std::size_t ReadRecords(platform::FileHandle fd, void* buffer, std::size_t recordSize, std::size_t count);
std::size_t WriteRecords(platform::FileHandle fd, const void* buffer, std::size_t recordSize, std::size_t count);

// origin: 0 start, 1 current, 2 end. New position, -1 on failure.
std::int64_t SeekFile(platform::FileHandle fd, std::int64_t offset, int origin);
std::int64_t TellFile(platform::FileHandle fd);
// Low 32 bits of the size (0xFFFFFFFF on failure).
DWORD GetFileLength(platform::FileHandle fd);
// Positions at `offset` from the start and makes that the end of the file.
bool TruncateAt(platform::FileHandle fd, std::int64_t offset);

bool LockRange(platform::FileHandle fd, std::uint64_t offset, std::uint64_t length);
bool UnlockRange(platform::FileHandle fd, std::uint64_t offset, std::uint64_t length);

// Creates every missing level of a folder path ("..\data\sh\day" or with a
// final backslash). True when the folder exists afterwards; false for a path
// longer than kMaxDirectoryPath or when a level cannot be made.
inline constexpr std::size_t kMaxDirectoryPath = 1019;
bool CreateDirectories(const char* path);

// Upper-cases ASCII letters of GBK text in place, leaving the trail byte of
// every double-byte character as it is.
void UpperCaseGbk(char* text);
