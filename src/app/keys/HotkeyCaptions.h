// Menu captions and tool-button hints that show a command's hot key.
// GUI thread only.
#pragma once

#include <string>
#include <vector>

class CommandTarget;
class HotKeyTable;

struct HotkeyCaption {
  const char* format;  // UTF-8, one "%s" for the hot key
  int command;
};

// Every caption that carries a hot key, with its command.
const std::vector<HotkeyCaption>& HotkeyCaptionTable();
// The caption text: the format with the command's hot key put in.
std::string HotkeyCaptionText(const HotkeyCaption& caption, const HotKeyTable& keys);
// Re-labels every caption, then lets the page's views re-label theirs.
void UpdateHotkeyCaptions(CommandTarget& target, const HotKeyTable& keys);
