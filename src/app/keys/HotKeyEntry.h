// One hot key of a main-window command, and its text form ("CTRL+P",
// "SHIFT+F8", "61+ENTER"). Any thread.
#pragma once

#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct HotKeyEntry {
  std::int16_t order;     // the command's display row
  std::uint16_t command;  // 1..83; 0 marks an empty slot
  std::uint32_t flags;    // HotKeyFlag bits
  char keyText[16];       // the typed part, at most 15 characters
  char name[16];          // the command's GBK name
};
static_assert(sizeof(HotKeyEntry) == 40);
#pragma pack(pop)

enum HotKeyFlag : std::uint32_t {
  kHkCtrl = 0x1,
  kHkShift = 0x2,
  kHkAlt = 0x4,
  kHkEnter = 0x8,
  kHkTab = 0x10,
  kHkBackspace = 0x20,
  kHkInsert = 0x40,
  kHkDelete = 0x80,
  kHkHome = 0x100,
  kHkEnd = 0x200,
  kHkPageUp = 0x400,
  kHkPageDown = 0x800,
  kHkUp = 0x1000,
  kHkLeft = 0x2000,
  kHkDown = 0x4000,
  kHkRight = 0x8000,
  kHkSpace = 0x10000,
  kHkF1 = 0x20000,  // F1..F12 are consecutive bits
  kHkF12 = 0x10000000,
  kHkEsc = 0x20000000,
};
inline constexpr std::uint32_t kHkModifiers = kHkCtrl | kHkShift | kHkAlt;
inline constexpr std::uint32_t kHkNamedKeys = 0x3FFFFFF0;

// Fills the entry's flags and key text from a hot-key text. The text is
// upper-cased and stripped of characters a hot key cannot hold, in place.
// A text is a hot key when it parses to one of the three shapes (a named key,
// one character, a typed code of at most 15 characters with ENTER) and its
// stored form (FormatHotkey) parses back to the same entry; any other text,
// one that names no key included, leaves the entry without a hot key.
void ParseHotkey(HotKeyEntry* entry, std::string& text);
// The entry's hot-key text as stored in HotKey.ini ("" for none).
std::string FormatHotkey(const HotKeyEntry& entry);
// The text shown in menu captions: as FormatHotkey, but a typed code shows
// as its key text alone.
std::string HotkeyText(const HotKeyEntry& entry);
