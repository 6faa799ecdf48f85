// The logger library stand-in. Each open handle is a file opened for append;
// each event becomes one line "hh:mm:ss|code|text" (UTC time of writing), the
// text's bytes kept as they are. Thread-safe; handles count up from 1.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "net/LoggerDll.h"

// A variant build reports another version, for the loader's refusal.
#ifndef VXLOGGER_VERSION
#define VXLOGGER_VERSION 1
#endif

namespace {

constexpr std::int32_t kBadArgument = 1;
constexpr std::int32_t kCannotOpen = 2;
constexpr std::int32_t kNoSpace = 3;

std::mutex gMu;
std::map<std::uint32_t, std::FILE*> gFiles;
std::uint32_t gNext = 1;

void writeLine(std::uint32_t handle, std::int32_t code, const std::string& text) {
  std::lock_guard lock(gMu);
  const auto it = gFiles.find(handle);
  if (it == gFiles.end()) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::fprintf(it->second, "%02d:%02d:%02d|%d|%s\n", tm.tm_hour, tm.tm_min, tm.tm_sec, code, text.c_str());
  std::fflush(it->second);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t GetDllVersion() { return VXLOGGER_VERSION; }

__attribute__((visibility("default"))) std::int32_t Open(const char* path, std::int32_t mode, std::uint32_t* handle) {
  if (path == nullptr || *path == 0 || handle == nullptr) return kBadArgument;
  std::FILE* file = std::fopen(path, mode == 1 ? "ae" : "we");
  if (file == nullptr) return errno == ENOSPC ? kNoSpace : kCannotOpen;
  std::lock_guard lock(gMu);
  *handle = gNext++;
  gFiles[*handle] = file;
  return 0;
}

__attribute__((visibility("default"))) void Close(std::uint32_t handle) {
  std::lock_guard lock(gMu);
  const auto it = gFiles.find(handle);
  if (it == gFiles.end()) return;
  std::fclose(it->second);
  gFiles.erase(it);
}

// GBK texts of the error codes.
__attribute__((visibility("default"))) const char* GetErrorMsg(std::int32_t code) {
  switch (code) {
    case 0:
      return "\xb3\xc9\xb9\xa6";  // 成功
    case kBadArgument:
      return "\xb2\xce\xca\xfd\xb4\xed\xce\xf3";  // 参数错误
    case kCannotOpen:
      return "\xce\xde\xb7\xa8\xb4\xf2\xbf\xaa\xce\xc4\xbc\xfe";  // 无法打开文件
    case kNoSpace:
      return "\xb4\xc5\xc5\xcc\xbf\xd5\xbc\xe4\xb2\xbb\xd7\xe3";  // 磁盘空间不足
    default:
      return "\xce\xb4\xd6\xaa\xb4\xed\xce\xf3";  // 未知错误
  }
}

__attribute__((visibility("default"))) void Log(std::uint32_t handle, std::int32_t code, const char* text,
                                                std::intptr_t, std::intptr_t) {
  writeLine(handle, code, text ? text : "");
}

__attribute__((visibility("default"))) void Logs(std::uint32_t handle, std::int32_t code, const char* const* texts,
                                                 std::int32_t count, std::intptr_t, std::intptr_t) {
  std::string joined;
  for (std::int32_t i = 0; texts != nullptr && i < count; ++i) {
    if (texts[i] != nullptr) joined += texts[i];
  }
  writeLine(handle, code, joined);
}
}
