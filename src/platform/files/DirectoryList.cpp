// Directory listing with Windows wildcards.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/files/FileApi.h"
#include "platform/text/GbkText.h"

namespace platform {
namespace {

bool sameChar(std::string_view a, std::size_t i, std::string_view b, std::size_t j, std::size_t len) {
  return GbkEqualsNoCase(a.substr(i, len), b.substr(j, len));
}

// Iterative match with one back-tracking point per "*", as a glob matcher
// does; "?" takes one whole character.
bool matchFrom(std::string_view pattern, std::string_view name) {
  // Example: "*ab" against "aab". The star is noted at name position 0, "a" matches, then "b"
  // meets "a" and fails; the star takes one more character, the match restarts at position 1, and
  // "ab" fits.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    const std::size_t nLen = GbkCharLength(name, n);
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      const std::size_t pLen = GbkCharLength(pattern, p);
      // "?" accepts a character of either length; otherwise both characters must have the same
      // byte length before they are compared.
      if ((pLen == 1 && pattern[p] == '?') || (pLen == nLen && sameChar(pattern, p, name, n, nLen))) {
        p += pLen;
        n += nLen;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    // The star grows by a whole character, so the name position never lands on the trail byte of a
    // double-byte one.
    starN += GbkCharLength(name, starN);
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so anything but stars left in the pattern means no match: "a*"
  // matches "a", "ab" does not.
  return p == pattern.size();
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  return matchFrom(pattern, name);
}

std::vector<DirEntry> ListDirectory(std::string_view pattern) {
  const std::string posix = ToPosixSeparators(pattern);
  const std::size_t slash = posix.rfind('/');
  const std::string folderPart = slash == std::string::npos ? "." : posix.substr(0, slash + 1);
  const std::string namePattern = slash == std::string::npos ? posix : posix.substr(slash + 1);
  std::string folder = ResolvePath(folderPart);
  if (folder.empty()) folder = "/";
  if (folder.back() != '/') folder += '/';

  std::vector<DirEntry> entries;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == ".." || !MatchWildcard(namePattern, name)) continue;
    struct stat st;
    // stat follows links, so a link to a folder is listed as a folder, with the size and time of
    // what it points to.
    if (::stat((folder + e->d_name).c_str(), &st) != 0) continue;  // gone meanwhile, or a dangling link
    DirEntry entry;
    entry.name = e->d_name;
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.lastWriteUtcMs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace platform
