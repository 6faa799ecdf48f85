// The hot keys of the 83 main-window commands: loaded from the per-user
// HotKey.ini with the command table's default keys, saved by the hot-key
// dialog, matched against key presses. One process-wide table for the whole
// run. GUI thread only.
#pragma once

#include <array>
#include <string>

#include "app/keys/HotKeyEntry.h"

class HotKeyTable {
 public:
  static constexpr int kSlots = 128;

  // Entry i is command i + 1; slots past the last command are zero.
  HotKeyEntry& Slot(int i) { return slots_[i]; }
  const HotKeyEntry& Slot(int i) const { return slots_[i]; }
  // The entry of a command (1..83).
  const HotKeyEntry& OfCommand(int code) const { return slots_[code - 1]; }

  // Reads [HotKey] h1..h83 of the file; a missing key gives the default key.
  void Load(const std::string& file);
  // Writes [HotKey] "h<command>" for each slot up to the first empty one.
  void Save(const std::string& file) const;
  // The command whose hot key is this key press (Windows virtual key, with
  // the modifiers and NumLock as the key state says now), or 0.
  int FindCommand(int vk) const;

 private:
  std::array<HotKeyEntry, kSlots> slots_{};
};

// The process-wide table.
HotKeyTable& HotKeys();
// The per-user "HotKey.ini".
std::string HotKeyFile();
// The program's start-up load (once the settings object has settled the user
// folder) and the hot-key dialog's save, on the process-wide table.
void LoadHotKeys();
void SaveHotKeys();
int FindHotKeyCommand(int vk);
