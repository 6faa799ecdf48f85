// Start-up steps the settings object runs but later parts own: the clock and
// time-zone check thread and the hot keys. The application installs the real
// ones before the settings object starts; tests install a recorder.
#pragma once

class IStartupHooks {
 public:
  virtual ~IStartupHooks() = default;
  virtual void StartClockCheck() = 0;
  virtual void LoadHotKeys() = 0;
};

// Null (the default) skips both steps.
IStartupHooks* StartupHooks();
void SetStartupHooks(IStartupHooks* hooks);
