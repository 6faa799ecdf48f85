#include "market/CacheFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mkt {

namespace {

std::string Slashes(const std::string& path) {
  std::string out = path;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < out.size()) {
      ++i;  // a GBK trail byte may be 0x5C and is not a separator
    } else if (c == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

// The entry of dir whose name equals name ignoring ASCII case, or name itself.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  struct stat st;
  if (::lstat((dir + "/" + name).c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string HostPath(const std::string& path) {
  std::string p = Slashes(path);
  bool absolute = !p.empty() && p[0] == '/';
  std::string out = absolute ? "/" : "";
  std::size_t start = absolute ? 1 : 0;
  while (start < p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(start, end - start);
    if (!comp.empty()) {
      std::string dir = out.empty() ? "." : out;
      if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      if (!out.empty() && out.back() != '/') out += '/';
      out += MatchComponent(dir, comp);
    }
    start = end + 1;
  }
  if (p.size() > 1 && p.back() == '/' && out.back() != '/') out += '/';
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFilePath(const std::string& path) { return ::unlink(HostPath(path).c_str()) == 0; }

bool CreateDirectories(const std::string& path) {
  std::string p = HostPath(path);
  for (std::size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string level = p.substr(0, i);
      if (!level.empty() && level != "." && level != "..") ::mkdir(level.c_str(), 0755);
    }
  }
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CopyFilePath(const std::string& from, const std::string& to) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(from);
  if (bytes.empty() && !FileExists(from)) return false;
  return SaveWholeFile(to, bytes.data(), bytes.size());
}

std::int64_t FileWriteTimeUtcMs(const std::string& path) {
  struct stat st;
  if (::stat(HostPath(path).c_str(), &st) != 0) return -1;
  return std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  CacheFile f(path, CacheFile::kRead);
  std::vector<std::uint8_t> out;
  std::int64_t size = f.Size();
  if (size <= 0) return out;
  out.resize(static_cast<std::size_t>(size));
  if (!f.ReadAt(0, out.data(), out.size())) out.clear();
  return out;
}

bool SaveWholeFile(const std::string& path, const void* data, std::size_t bytes) {
  std::string target = HostPath(path);
  std::string temp = target + ".tmp~";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes) {
    ssize_t n = ::write(fd, p + done, bytes - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fdatasync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

CacheFile::~CacheFile() { Close(); }

bool CacheFile::Open(const std::string& path, Mode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case kRead:
      flags |= O_RDONLY;
      break;
    case kReadWrite:
      flags |= O_RDWR;
      break;
    case kReadWriteCreate:
      flags |= O_RDWR | O_CREAT;
      break;
    case kCreateTruncate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  fd_ = ::open(HostPath(path).c_str(), flags, 0644);
  return fd_ >= 0;
}

void CacheFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::int64_t CacheFile::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool CacheFile::ReadAt(std::int64_t offset, void* buffer, std::size_t bytes) const {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::pread(fd_, p + done, bytes - done, offset + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool CacheFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::pwrite(fd_, p + done, bytes - done, offset + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool CacheFile::Truncate(std::int64_t size) { return fd_ >= 0 && ::ftruncate(fd_, size) == 0; }

}  // namespace mkt
