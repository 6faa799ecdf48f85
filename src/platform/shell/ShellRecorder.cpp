/*
 * Appends each request to one event list, so the order across programs, addresses, sounds, beeps
 * and quits can be checked. Clear empties that list but leaves the failure settings in force.
 */
#include "platform/shell/ShellRecorder.h"

namespace platform {

bool ShellRecorder::StartProcess(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& workDir) {
  // Recorded before the result is decided, so failed starts are listed too.
  events_.push_back(Event{Kind::kProcess, program, args, workDir, 0});
  return failingPrograms_.count(program) == 0;
}

bool ShellRecorder::OpenUrl(const std::string& url) {
  events_.push_back(Event{Kind::kUrl, url, {}, {}, 0});
  return !failUrls_;
}

bool ShellRecorder::PlaySound(const std::string& file, DWORD flags) {
  events_.push_back(Event{Kind::kSound, file, {}, {}, flags});
  return true;
}

// The frequency goes in the flags field; the duration is not kept.
void ShellRecorder::Beep(DWORD frequency, DWORD) { events_.push_back(Event{Kind::kBeep, {}, {}, {}, frequency}); }

void ShellRecorder::QuitProgram(const std::string& program) {
  events_.push_back(Event{Kind::kQuit, program, {}, {}, 0});
}

}  // namespace platform
