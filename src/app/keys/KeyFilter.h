// The application-wide message filter of the main window: function keys and
// hot keys run commands, a typed character opens the keyboard wizard, the
// wheel scrolls charts and quote lists, and a few mouse and system commands
// are adjusted. What it takes never reaches its window. Installed once as the
// platform's application message hook. GUI thread only.
#pragma once

#include "app/commands/CommandExecutor.h"
#include "app/commands/CommandTarget.h"
#include "platform/windows/MessageLoop.h"

class KeyFilter {
 public:
  KeyFilter(CommandTarget& target, CommandExecutor& executor) : target_(target), executor_(executor) {}
  // Puts the hook back as it was before Install.
  ~KeyFilter();
  KeyFilter(const KeyFilter&) = delete;
  KeyFilter& operator=(const KeyFilter&) = delete;

  // Installs FilterAppMessage in front of any hook already there.
  void Install();
  // Sets handled for what it takes.
  void FilterAppMessage(MSG& msg, bool& handled);

 private:
  void OnKeyDown(const MSG& msg, bool& handled);
  void OnSysKeyDown(const MSG& msg, bool& handled);
  void OnChar(const MSG& msg, bool& handled);
  void OnSysCommand(const MSG& msg, bool& handled);
  void OnMouseMove(const MSG& msg);
  void OnWheel(const MSG& msg, bool& handled);
  bool RunHotKey(int vk);
  bool KeysIgnored() const;
  bool TypingTarget(HWND focus) const;

  CommandTarget& target_;
  CommandExecutor& executor_;
  bool installed_ = false;
  // A hot key took the key-down just handled: the character of that press,
  // which comes right behind it, goes nowhere (it would open the wizard).
  bool pressTaken_ = false;
  platform::MessageHook previous_;
};
