/*
 * Puts checks in front of the platform's file calls: handles of zero or below, null buffers and
 * byte counts that would overflow are turned away first. OpenFileByMode parses the mode,
 * upper-cases the path, then opens; the handle it returns goes to the record, seek, lock and
 * truncate calls until CloseFile. The functions share no state but the handle's file position.
 * CreateDirectories works on paths alone.
 */
#include "core/FileHelpers.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/text/GbkText.h"

namespace {

bool IsValid(platform::FileHandle fd) { return fd > 0; }

bool ToByteCount(std::size_t recordSize, std::size_t count, std::size_t* bytes) {
  // Divides rather than multiplies, since the product could wrap before it was tested; the zero
  // test keeps the division defined.
  if (recordSize != 0 && count > std::numeric_limits<std::size_t>::max() / recordSize) return false;
  *bytes = recordSize * count;
  return true;
}

}  // namespace

int ParseOpenMode(const char* mode, unsigned* flags) {
  unsigned f = kOpenModeRead | kOpenModeText;
  const std::size_t length = mode != nullptr ? std::strlen(mode) : 0;
  if (length >= 1) {
    switch (mode[0]) {
      case 'w':
      case 'W':
        f = kOpenModeWrite | kOpenModeText;
        break;
      case 'a':
      case 'A':
        f = kOpenModeWrite | kOpenModeAppend | kOpenModeText;
        break;
      default:
        break;
    }
  }
  if (length >= 2) {
    if (mode[1] == 'b' || mode[1] == 'B') f &= ~kOpenModeText;
    // The + counts in second place only: "r+b" gives read and write without the text bit, while
    // "rb+" stays read-only.
    if (mode[1] == '+') f |= kOpenModeRead | kOpenModeWrite;
  }
  if (length >= 3 && (mode[2] == 'b' || mode[2] == 'B')) f &= ~kOpenModeText;
  *flags = f;
  return static_cast<int>(length);
}

void UpperCaseGbk(char* text) {
  const std::string_view view(text);
  for (std::size_t i = 0; i < view.size();) {
    const std::size_t length = platform::GbkCharLength(view, i);
    // Only single-byte letters: a trail byte may look like one.
    if (length == 1 && text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    i += length;
  }
}

platform::FileHandle OpenFileByMode(char* path, const char* mode) {
  if (path == nullptr || *path == 0 || mode == nullptr || *mode == 0) return platform::kNoFile;
  unsigned flags = 0;
  ParseOpenMode(mode, &flags);
  // Writes into the caller's buffer, so the path must be modifiable memory, not a string literal.
  UpperCaseGbk(path);
  unsigned access = platform::kFileRead;
  auto disposition = platform::OpenDisposition::kOpenExisting;
  if (flags & kOpenModeWrite) {
    access = (flags & kOpenModeRead) ? (platform::kFileRead | platform::kFileWrite) : platform::kFileWrite;
    disposition = platform::OpenDisposition::kOpenAlways;
  }
  const platform::FileHandle fd = platform::OpenFile(path, access, disposition);
  // The end is sought once, at opening; a later SeekFile moves an append handle like any other.
  if (fd >= 0 && (flags & kOpenModeAppend)) platform::Seek(fd, 0, 2);
  return fd;
}

void CloseFile(platform::FileHandle fd) {
  if (IsValid(fd)) platform::CloseFileHandle(fd);
}

std::size_t ReadRecords(platform::FileHandle fd, void* buffer, std::size_t recordSize, std::size_t count) {
  std::size_t bytes = 0;
  if (!IsValid(fd) || buffer == nullptr || !ToByteCount(recordSize, count, &bytes)) return 0;
  const std::int64_t done = platform::ReadAll(fd, buffer, bytes);
  // The result counts bytes, not records, so callers compare it with recordSize * count. A request
  // for zero bytes also gives 0.
  return done > 0 ? static_cast<std::size_t>(done) : 0;
}

std::size_t WriteRecords(platform::FileHandle fd, const void* buffer, std::size_t recordSize, std::size_t count) {
  std::size_t bytes = 0;
  if (!IsValid(fd) || buffer == nullptr || !ToByteCount(recordSize, count, &bytes)) return 0;
  const std::int64_t done = platform::WriteAll(fd, buffer, bytes);
  return done > 0 ? static_cast<std::size_t>(done) : 0;
}

std::int64_t SeekFile(platform::FileHandle fd, std::int64_t offset, int origin) {
  return IsValid(fd) ? platform::Seek(fd, offset, origin) : -1;
}

std::int64_t TellFile(platform::FileHandle fd) { return SeekFile(fd, 0, 1); }

DWORD GetFileLength(platform::FileHandle fd) {
  const std::int64_t size = IsValid(fd) ? platform::FileSize(fd) : -1;
  return static_cast<DWORD>(size);
}

bool TruncateAt(platform::FileHandle fd, std::int64_t offset) {
  // The seek must land exactly on `offset` before the cut, because TruncateHere is given no
  // position of its own.
  return offset >= 0 && SeekFile(fd, offset, 0) == offset && platform::TruncateHere(fd);
}

bool LockRange(platform::FileHandle fd, std::uint64_t offset, std::uint64_t length) {
  return IsValid(fd) && platform::LockFileRange(fd, offset, length);
}

bool UnlockRange(platform::FileHandle fd, std::uint64_t offset, std::uint64_t length) {
  return IsValid(fd) && platform::UnlockFileRange(fd, offset, length);
}

bool CreateDirectories(const char* path) {
  if (path == nullptr) return false;
  const std::size_t length = std::strlen(path);
  if (length > kMaxDirectoryPath) return false;
  if (length == 0) return true;
  // Make each prefix that ends before a separator, then the whole path.
  const std::string_view view(path, length);
  for (std::size_t i = 0; i < length;) {
    const std::size_t charLength = platform::GbkCharLength(view, i);
    // A GBK trail byte can equal the backslash, so a separator must be a single-byte character.
    // The i > 0 test skips the empty prefix before a leading separator. For "..\data\sh" the loop
    // makes ".." and "..\data".
    if (charLength == 1 && (path[i] == '\\' || path[i] == '/') && i > 0) platform::MakeDirectory(view.substr(0, i));
    i += charLength;
  }
  platform::MakeDirectory(path);
  // The results of MakeDirectory are ignored, as a level may exist already; whether the whole path
  // exists decides.
  return platform::DirectoryExists(path);
}
