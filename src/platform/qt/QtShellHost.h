// Program starts, web addresses and beeps over Qt. Programs start detached
// with their arguments kept apart (no shell); the browser opens http(s)
// addresses only. Sounds are WAV files played by Qt Multimedia, one at a
// time (a new sound stops the one playing, as the system's do). A beep is a
// sine tone of its pitch and length, played by a player of its own.
// GUI thread only.
#pragma once

#include <QtGlobal>
#include <map>
#include <memory>
#include <string>

#include "platform/shell/ShellHost.h"

class QSoundEffect;
class QTemporaryDir;

namespace platform {

class QtShellHost final : public ShellHost {
 public:
  bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workDir) override;
  bool OpenUrl(const std::string& url) override;
  bool PlaySound(const std::string& file, DWORD flags) override;
  void Beep(DWORD frequency, DWORD durationMs) override;
  // Only copies this process started are asked, by their process ids.
  void QuitProgram(const std::string& program) override;

  QtShellHost();
  ~QtShellHost() override;

  // The players, for tests on an offscreen platform: what they were given
  // and their own status. Null until a sound or a tone was asked for.
  const QSoundEffect* WavePlayer() const { return sound_.get(); }
  const QSoundEffect* TonePlayer() const { return tone_.get(); }

 private:
  std::unique_ptr<QSoundEffect> sound_;
  std::unique_ptr<QTemporaryDir> toneFolder_;  // the beeps' tone files, removed with the shell
  std::unique_ptr<QSoundEffect> tone_;
  std::multimap<std::string, qint64> started_;  // program -> process id
};

}  // namespace platform
