/*
 * Gives the Windows-style calls for programs, addresses and sounds a portable form and passes them
 * to the installed ShellHost. Program names lose their .exe and are resolved as paths, and command
 * lines become separate arguments before the host sees them. Host results are turned back into
 * Windows return codes. The wave functions work without a host and read only chunk headers and the
 * format, not the samples.
 */
#include "platform/shell/ShellHost.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/files/FileApi.h"
#include "platform/windows/WinMessages.h"

namespace platform {
namespace {
std::atomic<ShellHost*> gHost{nullptr};

// Only the text is lowered, so the prefix must be given in lower case. The cast keeps bytes above
// 0x7F from reaching tolower as negative values.
bool startsWithNoCase(const std::string& text, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != 0; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return startsWithNoCase(text.substr(text.size() - suffix.size()), suffix.c_str());
}

// The length test makes the prefix match a whole-word match: "OPEN" passes, "opened" does not. A
// null or empty verb means the default action, taken as open.
bool isOpenVerb(const char* verb) {
  return verb == nullptr || *verb == 0 || (std::string(verb).size() == 4 && startsWithNoCase(verb, "open"));
}

}  // namespace

void SetShellHost(ShellHost* host) { gHost.store(host); }
ShellHost* CurrentShellHost() { return gHost.load(); }

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> parts;
  std::string current;
  // inToken is kept apart from current so that an empty quoted argument survives: a "b c" "" gives
  // three parts, a, b c and an empty one. An unclosed quote runs to the end of the line, and a
  // backslash is an ordinary character.
  bool quoted = false, inToken = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inToken = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inToken) parts.push_back(current);
      current.clear();
      inToken = false;
    } else {
      current += c;
      inToken = true;
    }
  }
  if (inToken) parts.push_back(current);
  return parts;
}

std::string MapProgramName(const std::string& windowsName) {
  std::string name = windowsName;
  if (endsWithNoCase(name, ".exe")) name.resize(name.size() - 4);
  return ResolvePath(name);
}

bool IsWebAddress(const std::string& text) {
  return startsWithNoCase(text, "http://") || startsWithNoCase(text, "https://");
}

bool IsMailAddress(const std::string& text) {
  // Seven characters is the bare "mailto:" with nobody to write to.
  if (!startsWithNoCase(text, "mailto:") || text.size() == 7) return false;
  // Read as unsigned so that UTF-8 bytes of 0x80 and up don't compare as below a blank.
  for (const unsigned char c : text)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

}  // namespace platform

using platform::CurrentShellHost;

UINT WinExec(const char* commandLine, UINT show) {
  platform::ShellHost* host = CurrentShellHost();
  std::vector<std::string> parts = platform::SplitCommandLine(commandLine ? commandLine : "");
  if (host == nullptr || parts.empty()) return SE_ERR_FNF;
  const std::string program = platform::MapProgramName(parts.front());
  parts.erase(parts.begin());
  // WinExec callers test for a result above 31, so 33 just means success.
  return host->StartProcess(program, parts, "") ? 33 : SE_ERR_FNF;
}

std::intptr_t ShellExecuteA(HWND hwnd, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show) {
  platform::ShellHost* host = CurrentShellHost();
  const std::string target = file ? file : "";
  if (host == nullptr || !platform::isOpenVerb(verb)) return SE_ERR_ACCESSDENIED;
  // Tested before the .exe rule, so a web address ending in .exe is opened in the browser and not
  // started as a program.
  if (platform::IsWebAddress(target)) return host->OpenUrl(target) ? 42 : SE_ERR_FNF;
  // Documents and other schemes (file:, mailto:, local files) are never handed
  // to the desktop: only programs are started, with their arguments kept apart.
  if (!platform::endsWithNoCase(target, ".exe")) return SE_ERR_ACCESSDENIED;
  const auto args = platform::SplitCommandLine(parameters ? parameters : "");
  const std::string dir = directory ? platform::ResolvePath(directory) : "";
  return host->StartProcess(platform::MapProgramName(target), args, dir) ? 42 : SE_ERR_FNF;
}

BOOL PlaySoundA(const char* sound, void* module, DWORD flags) {
  platform::ShellHost* host = CurrentShellHost();
  if (host == nullptr) return FALSE;
  // A null sound reaches the host as an empty name, with the flags unchanged.
  return host->PlaySound(sound ? platform::ResolvePath(sound) : "", flags) ? TRUE : FALSE;
}

BOOL Beep(DWORD frequency, DWORD durationMs) {
  platform::ShellHost* host = CurrentShellHost();
  if (host == nullptr) return FALSE;
  host->Beep(frequency, durationMs);
  return TRUE;
}

namespace platform {

namespace {

// Walks a RIFF/WAVE file's chunks up to its data chunk: a format chunk must
// come before it. Fills the format's byte rate and the data size.
bool ReadWaveHeader(const std::string& path, std::uint32_t* byteRate, std::uint32_t* dataSize) {
  FileHandle fd = OpenFile(path, kFileRead, OpenDisposition::kOpenExisting);
  if (fd == kNoFile) return false;
  unsigned char header[12] = {};
  const bool riff = ReadAll(fd, header, sizeof header) == static_cast<std::int64_t>(sizeof header) &&
                    std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
  bool format = false, data = false;
  unsigned char chunk[8];
  // Looks at no more than 64 chunks, which bounds the work on a malformed file. Failed reads and
  // seeks break out rather than return, so the handle is still closed below.
  for (int i = 0; riff && i < 64 && !data; ++i) {
    if (ReadAll(fd, chunk, sizeof chunk) != static_cast<std::int64_t>(sizeof chunk)) break;
    // Sizes are little-endian. The top byte is cast before its shift because it could otherwise
    // land in the sign bit of an int.
    const std::uint32_t size =
        chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (static_cast<std::uint32_t>(chunk[7]) << 24);
    // A format chunk under 16 bytes is skipped like an unknown one, so it doesn't count as a
    // format.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      unsigned char fmt[16];
      if (ReadAll(fd, fmt, sizeof fmt) != static_cast<std::int64_t>(sizeof fmt)) break;
      format = true;
      *byteRate = fmt[8] | (fmt[9] << 8) | (fmt[10] << 16) | (static_cast<std::uint32_t>(fmt[11]) << 24);
      // Chunks are padded to an even length. With 16 bytes already read, a size of 18 skips 2
      // more, and so does 17.
      if (Seek(fd, ((size + 1) & ~1u) - 16, SEEK_CUR) < 0) break;
      continue;
    }
    if (std::memcmp(chunk, "data", 4) == 0) {
      // A data chunk met before the format leaves this false, and the walk steps over it and goes
      // on.
      data = format;
      *dataSize = size;
    }
    if (!data && Seek(fd, (size + 1) & ~1u, SEEK_CUR) < 0) break;
  }
  CloseFileHandle(fd);
  return riff && format && data;
}

}  // namespace

bool IsWaveFile(const std::string& path) {
  std::uint32_t rate = 0, size = 0;
  return ReadWaveHeader(path, &rate, &size);
}

int WaveDurationMs(const std::string& path) {
  std::uint32_t rate = 0, size = 0;
  if (!ReadWaveHeader(path, &rate, &size) || rate == 0) return 0;
  // 88200 bytes at 44100 bytes a second give 2000 ms. The product needs 64 bits, since sizes above
  // about 4.29 million bytes would overflow 32; very long results are capped at the largest int.
  const std::uint64_t ms = std::uint64_t{size} * 1000 / rate;
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

}  // namespace platform
