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
// Re-labels every caption (the command target's and every holder's), then
// lets the page's views re-label theirs.
void UpdateHotkeyCaptions(CommandTarget& target, const HotKeyTable& keys);

// Captions kept outside the command target (the frame's menu tree, the
// tool-button hints) follow the hot keys too: a holder is told every caption
// while it lives, and labels itself from the process-wide keys when it is
// made ready with Relabel.
class HotkeyCaptionHolder {
 public:
  HotkeyCaptionHolder(const HotkeyCaptionHolder&) = delete;
  HotkeyCaptionHolder& operator=(const HotkeyCaptionHolder&) = delete;
  virtual void SetHotkeyCaption(const char* format, const std::string& caption) = 0;
  // Every caption from the keys.
  void Relabel(const HotKeyTable& keys);

 protected:
  HotkeyCaptionHolder();
  virtual ~HotkeyCaptionHolder();
};

// The parts of a caption format: the text before the blanks ("即时新闻")
// and how many blanks lead to the key (6). A hint format has one blank, a
// menu format more.
struct HotkeyFormatParts {
  std::string text;
  std::size_t blanks = 0;
};
HotkeyFormatParts SplitHotkeyFormat(const char* format);
// True when the caption shows the format's text, alone or followed by blanks
// (and a key): "3分钟" and "3分钟     Z" both show "3分钟     %s".
bool CaptionShowsFormat(const std::string& caption, const HotkeyFormatParts& format);
