// The test driver's shell: records program starts, shell opens, sounds and
// beeps instead of doing them. A program or address can be set to fail, to
// reach the callers' fallbacks. GUI thread or any one thread at a time.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/shell/ShellHost.h"

namespace platform {

class ShellRecorder final : public ShellHost {
 public:
  enum class Kind { kProcess, kUrl, kSound, kBeep, kQuit };
  struct Event {
    Kind kind;
    std::string target;  // program, address or sound file
    std::vector<std::string> args;
    std::string workDir;
    DWORD flags;  // sound flags; for a beep the frequency
  };

  // Starting this (mapped) program fails from now on.
  void FailProgram(const std::string& program) { failingPrograms_.insert(program); }
  void FailUrls(bool fail) { failUrls_ = fail; }
  const std::vector<Event>& Events() const { return events_; }
  void Clear() { events_.clear(); }

  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workDir) override;
  bool OpenUrl(const std::string& url) override;
  bool PlaySound(const std::string& file, DWORD flags) override;
  void Beep(DWORD frequency, DWORD durationMs) override;
  void QuitProgram(const std::string& program) override;

 private:
  std::vector<Event> events_;
  std::set<std::string> failingPrograms_;
  bool failUrls_ = false;
};

}  // namespace platform
