// Program starts, web addresses and beeps over Qt. Programs start detached
// with their arguments kept apart (no shell); the browser opens http(s)
// addresses only. No sound backend is linked, so PlaySound reports failure.
// GUI thread only.
#pragma once

#include "ShellHost.h"

namespace platform {

class QtShellHost final : public ShellHost {
 public:
  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workDir) override;
  bool OpenUrl(const std::string& url) override;
  bool PlaySound(const std::string& file, DWORD flags) override;
  void Beep(DWORD frequency, DWORD durationMs) override;
};

}  // namespace platform
