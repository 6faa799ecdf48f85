#include "platform/profile/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileApi.h"
#include "platform/files/SaveFailures.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/IniCache.h"
#include "platform/text/GbkText.h"

using platform::IniCache;
using platform::IniDocument;

namespace {

std::mutex gWriteMutex;  // one read-modify-write of a profile file at a time

// The name as given is tried first: when it exists as spelt, that is what the
// resolver would find, and it saves the resolver's own look-up (a system call
// is most of a cached read).
std::shared_ptr<const IniDocument> loadDocument(const char* fileName) {
  const std::string posix = platform::ToPosixSeparators(fileName);
  IniCache::FileState state;
  auto document = IniCache::instance().load(posix, &state);
  if (state != IniCache::FileState::kMissing) return document;
  const std::string resolved = platform::ResolvePath(fileName);
  return resolved == posix ? document : IniCache::instance().load(resolved);
}

std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

DWORD copyValue(std::string_view value, char* out, DWORD size) {
  const std::size_t n = platform::GbkFitBytes(value, size - 1);
  if (n > 0) std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

// A list of NUL-terminated strings ended by one more NUL; when it does not
// fit, cut and ended by two NULs, returning size - 2, as callers that grow
// their buffer until the list fits expect.
template <typename Strings>
DWORD copyList(const Strings& items, char* out, DWORD size) {
  std::string list;
  for (const auto& item : items) {
    list.append(item.data(), item.size());
    list += '\0';
  }
  if (list.size() + 1 <= size) {
    std::memcpy(out, list.data(), list.size());
    out[list.size()] = '\0';
    if (list.empty() && size >= 2) out[1] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, list.data(), size - 2);
  out[size - 2] = '\0';
  out[size - 1] = '\0';
  return size - 2;
}

std::string_view trimmedDefault(const char* defaultValue) {
  std::string_view d = defaultValue ? defaultValue : "";
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
  return d;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string_view firstLine(std::string_view s) { return s.substr(0, s.find_first_of("\r\n")); }

// A name that would read back as something else once written is refused: one
// holding "]" or a line break, or one whose last byte is a lone GBK lead byte
// (the reader would take the closing "]" as its trail byte and never find the
// section again, so every later write would add another copy).
bool validSection(std::string_view s) {
  if (hasLineBreak(s)) return false;
  s = s.substr(0, s.find_last_not_of(" \t") + 1);  // the name is written trimmed
  for (std::size_t i = 0; i < s.size(); i += platform::GbkCharLength(s, i)) {
    const bool single = platform::GbkCharLength(s, i) == 1;
    if (s[i] == ']' && single) return false;
    if (single && i + 1 == s.size() && platform::IsGbkLeadByte(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

bool validKey(std::string_view k) {
  const std::size_t start = k.find_first_not_of(" \t");
  const bool opensLine = start != std::string_view::npos && (k[start] == '[' || k[start] == ';');
  return !hasLineBreak(k) && k.find('=') == std::string_view::npos && !opensLine;
}

// Held while one process reads, changes and replaces a profile file, so that
// writers in other processes do not each start from the same old content and
// drop one another's keys. The lock is on the target file itself; since every
// write replaces that file, a lock taken on a file that has meanwhile been
// replaced guards nothing and is taken again on the new one. A missing target
// is created empty to carry the lock, and removed again unless a save has
// replaced it.
class FileWriteLock {
 public:
  explicit FileWriteLock(const std::string& target) : target_(target) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      created_ = false;
      fd_ = platform::OpenFile(target, platform::kFileRead | platform::kFileWrite,
                               platform::OpenDisposition::kOpenExisting);
      if (fd_ == platform::kNoFile && errno == ENOENT) {
        fd_ = platform::OpenFile(target, platform::kFileRead | platform::kFileWrite,
                                 platform::OpenDisposition::kCreateNew);
        created_ = fd_ != platform::kNoFile;
        if (fd_ == platform::kNoFile && errno == EEXIST) continue;
      }
      // Not open for writing (a read-only file, a missing folder): the save
      // itself refuses, so there is nothing to guard.
      if (fd_ == platform::kNoFile) return;
      if (platform::WaitLockFileRange(fd_, 0, 1) && stillTheTarget()) return;
      release();
    }
  }
  ~FileWriteLock() {
    // A placeholder still in place means nothing was saved over it.
    if (created_ && stillTheTarget()) ::unlink(target_.c_str());
    release();
  }
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

 private:
  bool stillTheTarget() const {
    struct stat locked, now;
    return ::fstat(fd_, &locked) == 0 && ::stat(target_.c_str(), &now) == 0 && locked.st_dev == now.st_dev &&
           locked.st_ino == now.st_ino;
  }
  void release() {
    platform::CloseFileHandle(fd_);  // closing the descriptor drops its lock
    fd_ = platform::kNoFile;
  }

  std::string target_;
  platform::FileHandle fd_ = platform::kNoFile;
  bool created_ = false;
};

// Read, change, and replace the file crash-safely; a change that alters
// nothing writes nothing.
template <typename Change>
BOOL editFile(const char* fileName, Change change) {
  std::lock_guard lock(gWriteMutex);
  const std::string real = platform::ResolvePath(fileName);
  FileWriteLock processLock(real);
  IniCache::FileState state;
  IniDocument document = *IniCache::instance().load(real, &state);
  if (state == IniCache::FileState::kUnreadable) {  // never rewrite what we could not read
    platform::ReportSaveFailure(real);
    return FALSE;
  }
  if (!change(document)) return TRUE;
  IniCache::instance().forget(real);
  if (platform::SaveFileContents(real, document.bytes())) return TRUE;
  platform::ReportSaveFailure(real);
  return FALSE;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                              const char* fileName) {
  if (!out || size == 0) return 0;
  if (!fileName) {
    out[0] = '\0';
    return 0;
  }
  const auto document = loadDocument(fileName);
  if (!section) return copyList(document->sectionNames(), out, size);
  if (!key) return copyList(document->keyNames(section), out, size);
  const auto value = document->value(section, key);
  return copyValue(value ? unquote(*value) : trimmedDefault(defaultValue), out, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
  if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
  const auto document = loadDocument(fileName);
  const auto found = document->value(section, key);
  if (!found) return static_cast<UINT>(defaultValue);
  std::string_view v = unquote(*found);
  if (v.empty()) return static_cast<UINT>(defaultValue);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  const bool negative = !v.empty() && v.front() == '-';
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
  UINT n = 0;  // wraps on overflow, as a 32-bit register would
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = n * 10u + static_cast<UINT>(c - '0');
  }
  return negative ? 0u - n : n;
}

DWORD GetPrivateProfileSection(const char* section, char* out, DWORD size, const char* fileName) {
  if (!out || size == 0) return 0;
  if (!section || !fileName) return copyList(std::vector<std::string>{}, out, size);
  return copyList(loadDocument(fileName)->sectionEntries(section), out, size);
}

DWORD GetPrivateProfileSectionNames(char* out, DWORD size, const char* fileName) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, out, size, fileName);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
  if (!section || !fileName || !validSection(section) || (key && !validKey(key))) {
    errno = EINVAL;
    return FALSE;
  }
  if (!key) return editFile(fileName, [&](IniDocument& d) { return d.eraseSection(section); });
  if (!value) return editFile(fileName, [&](IniDocument& d) { return d.eraseKey(section, key); });
  return editFile(fileName, [&](IniDocument& d) { return d.setValue(section, key, firstLine(value)); });
}

BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName) {
  std::vector<std::string> lines;
  for (const char* p = entries; p && *p; p += std::strlen(p) + 1) lines.emplace_back(p);
  platform::ProfileBatch batch;
  if (section) batch.writeSection(section, lines);
  return section ? batch.commit(fileName) : (errno = EINVAL, FALSE);
}

namespace platform {

void ProfileBatch::write(std::string_view section, const char* key, const char* value) {
  if (!validSection(section) || (key && !validKey(key))) {
    refused_ = true;
    return;
  }
  Edit edit;
  edit.kind = !key ? Edit::kEraseSection : !value ? Edit::kEraseKey : Edit::kSet;
  edit.section = section;
  if (key) edit.key = key;
  if (value) edit.value = firstLine(value);
  edits_.push_back(std::move(edit));
}

void ProfileBatch::writeSection(std::string_view section, const std::vector<std::string>& entries) {
  if (!validSection(section)) {
    refused_ = true;
    return;
  }
  Edit edit;
  edit.kind = Edit::kReplaceSection;
  edit.section = section;
  for (const std::string& entry : entries) {
    const std::string_view line = firstLine(entry);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string_view::npos && line[start] == '[') {
      refused_ = true;  // it would open another section
      return;
    }
    edit.entries.emplace_back(line);
  }
  edits_.push_back(std::move(edit));
}

BOOL ProfileBatch::commit(const char* fileName) {
  if (refused_ || !fileName) {
    errno = EINVAL;
    return FALSE;
  }
  if (edits_.empty()) return TRUE;
  return editFile(fileName, [&](IniDocument& d) {
    bool changed = false;
    for (const Edit& e : edits_) {
      switch (e.kind) {
        case Edit::kSet:
          changed |= d.setValue(e.section, e.key, e.value);
          break;
        case Edit::kEraseKey:
          changed |= d.eraseKey(e.section, e.key);
          break;
        case Edit::kEraseSection:
          changed |= d.eraseSection(e.section);
          break;
        case Edit::kReplaceSection:
          changed |= d.replaceSection(e.section, e.entries);
          break;
      }
    }
    return changed;
  });
}

}  // namespace platform
