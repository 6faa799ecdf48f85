#include "platform/Profile.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileApi.h"
#include "platform/GbkText.h"
#include "platform/IniCache.h"
#include "platform/SaveFile.h"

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
  std::memcpy(out, value.data(), n);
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

// A name that would read back as something else once written is refused.
bool validSection(std::string_view s) {
  if (hasLineBreak(s)) return false;
  for (std::size_t i = 0; i < s.size(); i += platform::GbkCharLength(s, i)) {
    if (s[i] == ']' && platform::GbkCharLength(s, i) == 1) return false;
  }
  return true;
}

bool validKey(std::string_view k) {
  const std::size_t start = k.find_first_not_of(" \t");
  const bool opensLine = start != std::string_view::npos && (k[start] == '[' || k[start] == ';');
  return !hasLineBreak(k) && k.find('=') == std::string_view::npos && !opensLine;
}

// Read, change, and replace the file crash-safely; a change that alters
// nothing writes nothing.
template <typename Change>
BOOL editFile(const char* fileName, Change change) {
  std::lock_guard lock(gWriteMutex);
  const std::string real = platform::ResolvePath(fileName);
  IniCache::FileState state;
  IniDocument document = *IniCache::instance().load(real, &state);
  if (state == IniCache::FileState::kUnreadable) return FALSE;  // never rewrite what we could not read
  if (!change(document)) return TRUE;
  IniCache::instance().forget(real);
  return platform::SaveFileContents(real, document.bytes()) ? TRUE : FALSE;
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
  if (!section || !fileName || !validSection(section)) {
    errno = EINVAL;
    return FALSE;
  }
  std::vector<std::string> lines;
  for (const char* p = entries; p && *p; p += std::strlen(p) + 1) {
    const std::string_view line = firstLine(p);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string_view::npos && line[start] == '[') {
      errno = EINVAL;  // it would open another section
      return FALSE;
    }
    lines.emplace_back(line);
  }
  return editFile(fileName, [&](IniDocument& d) { return d.replaceSection(section, lines); });
}
