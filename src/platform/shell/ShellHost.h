// Starting programs, shell-opening addresses and playing sounds. Qt and POSIX
// in production, a recorder in tests (ShellRecorder).
// Windows program names are mapped at the edge: an ".exe" suffix is dropped
// and the rest resolved as every path is (ResolvePath: separators, letter
// case). The shell opens only http and https addresses.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

namespace platform {

class ShellHost {
 public:
  virtual ~ShellHost() = default;
  // Starts a program detached, with arguments passed as they are (no shell).
  virtual bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workDir) = 0;
  // Opens an http(s) address in the user's browser, or a mailto: address in
  // the user's mail program.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual bool PlaySound(const std::string& file, DWORD flags) = 0;
  // Asks the running copies of a program this process started to quit
  // (their windows get the quit request; here, a termination request).
  virtual void QuitProgram(const std::string& program) {}
  virtual void Beep(DWORD frequency, DWORD durationMs) = 0;
};

void SetShellHost(ShellHost* host);
ShellHost* CurrentShellHost();

// Splits a command line as Windows does for simple cases: blanks separate,
// double quotes group (the quotes are removed).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// "..\svcclient\svcclient.exe" -> "../svcclient/svcclient" (in the case found on disk).
std::string MapProgramName(const std::string& windowsName);
// True for an address the shell may open (http:// or https://, any letter case).
bool IsWebAddress(const std::string& text);
// True for a mailto: address (any letter case) without blanks or control characters.
bool IsMailAddress(const std::string& text);
// True for a readable RIFF/WAVE file with a format and a data chunk, the
// only kind of sound file the program plays.
bool IsWaveFile(const std::string& path);
// How long a wave file plays (its data size over its byte rate); 0 for
// anything that is not a wave file.
int WaveDurationMs(const std::string& path);

}  // namespace platform

// Starts the program of a command line. Above 31 on success, 2 when it could not start.
UINT WinExec(const char* commandLine, UINT show);
// "open" of a web address opens it; "open" of a program starts it with the
// parameters; anything else is refused (SE_ERR_ACCESSDENIED). Above 32 on success.
std::intptr_t ShellExecuteA(HWND hwnd, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show);
BOOL PlaySoundA(const char* sound, void* module, DWORD flags);
BOOL Beep(DWORD frequency, DWORD durationMs);
