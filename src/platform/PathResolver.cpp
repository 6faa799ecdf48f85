// ResolvePath: Windows-style names onto a case-sensitive file system.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/FolderNameCache.h"
#include "platform/GbkText.h"

namespace platform {
namespace {

// Rewrites a path's backslashes as slashes, then finds the spelling the disk really uses. The
// whole path is tried first; only when that fails is it walked one level at a time, each part
// tried as spelt and then through the folder name cache. Parts that match nothing are kept as
// given.
bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string_view> splitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    // Empty parts are dropped, so "/a//b/" gives a and b; ResolvePath puts the leading and
    // trailing slash back.
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

void appendComponent(std::string& path, std::string_view component) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += component;
}

}  // namespace

std::string ToPosixSeparators(std::string_view path) {
  std::string out(path);
  for (std::size_t i = 0; i < out.size();) {
    // A GBK trail byte can equal a backslash, so whole characters are stepped over and only a
    // one-byte one is changed.
    const std::size_t len = GbkCharLength(path, i);
    if (len == 1 && out[i] == '\\') out[i] = '/';
    i += len;
  }
  return out;
}

std::string ResolvePath(std::string_view path) {
  const std::string posix = ToPosixSeparators(path);
  if (posix.empty() || exists(posix)) return posix;

  std::string resolved = posix.front() == '/' ? "/" : "";
  bool missing = false;  // once a level is missing, nothing below it can exist
  for (std::string_view part : splitComponents(posix)) {
    if (missing || part == "." || part == "..") {
      appendComponent(resolved, part);
      continue;
    }
    std::string candidate = resolved;
    appendComponent(candidate, part);
    if (exists(candidate)) {
      resolved = std::move(candidate);
      continue;
    }
    const std::string match = FolderNameCache::instance().find(resolved, part);
    if (match.empty()) missing = true;
    appendComponent(resolved, match.empty() ? part : std::string_view(match));
  }
  if (posix.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

}  // namespace platform
