// The start-up step the settings object runs but a higher layer owns: the
// clock and time-zone check thread (in net). The program installs it before
// the settings object starts; tests install a recorder.
#pragma once

class IStartupHooks {
 public:
  virtual ~IStartupHooks() = default;
  virtual void StartClockCheck() = 0;
};

// Null (the default) skips the step.
IStartupHooks* StartupHooks();
void SetStartupHooks(IStartupHooks* hooks);
