// ResolvePath: Windows-style names onto a case-sensitive file system.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files/FileApi.h"
#include "platform/files/FolderNameCache.h"
#include "platform/text/GbkText.h"

namespace platform {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string_view> splitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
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

// "." and "name/.." dropped by the text alone, as Windows does before it
// looks anything up: "data\gone\..\x" names "data\x" even when "gone" does
// not exist. ".." above a relative start stays, and so does a leading "."; ".."
// above the root is dropped.
std::string collapseDots(const std::string& posix) {
  const bool absolute = !posix.empty() && posix.front() == '/';
  std::vector<std::string_view> kept;
  for (std::string_view part : splitComponents(posix)) {
    // A leading "." stays: "./swapin" names a program here, "swapin" one on the search path.
    if (part == "." && !(kept.empty() && !absolute && posix.front() == '.')) continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != ".." && kept.back() != ".") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::string_view part : kept) appendComponent(out, part);
  if (out.empty()) out.push_back('.');
  if (posix.back() == '/' && out.back() != '/') out += '/';
  return out;
}

}  // namespace

std::string ToPosixSeparators(std::string_view path) {
  std::string out(path);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = GbkCharLength(path, i);
    if (len == 1 && out[i] == '\\') out[i] = '/';
    i += len;
  }
  return out;
}

std::string ResolvePath(std::string_view path) {
  std::string posix = ToPosixSeparators(path);
  if (posix.empty()) return posix;
  posix = collapseDots(posix);
  if (exists(posix)) return posix;

  std::string resolved = posix.front() == '/' ? "/" : "";
  bool missing = false;  // once a level is missing, nothing below it can exist
  for (std::string_view part : splitComponents(posix)) {
    if (missing || part == "..") {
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
