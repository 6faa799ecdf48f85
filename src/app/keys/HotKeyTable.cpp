/*
 * Keeps the hot keys of the main-window commands and finds the command for a key press. Loading
 * parses one profile text per command into its slot, and saving writes the slots back in their
 * stored text form. A lookup turns the virtual key into the flag bit or character an entry must
 * hold, then walks the commands in display order and compares the modifiers held. The slots start
 * out zeroed, so nothing matches until a load has run. The free functions at the end work on one
 * process-wide table.
 */
#include "app/keys/HotKeyTable.h"

#include <cstring>

#include "app/commands/CommandTable.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/WinMessages.h"

namespace {

constexpr std::size_t kMaxHotkeyText = 255;

std::string KeyName(int code) { return "h" + std::to_string(code); }

// With NumLock off the keypad digits are the cursor keys printed on them.
constexpr int kKeypadCursorKeys[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                       0,         VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};

struct KeyFlag {
  int vk;
  std::uint32_t flag;
};
constexpr KeyFlag kFlagKeys[] = {
    {VK_BACK, kHkBackspace}, {VK_TAB, kHkTab},       {VK_RETURN, kHkEnter},  {VK_ESCAPE, kHkEsc},
    {VK_SPACE, kHkSpace},    {VK_PRIOR, kHkPageUp},  {VK_NEXT, kHkPageDown}, {VK_END, kHkEnd},
    {VK_HOME, kHkHome},      {VK_LEFT, kHkLeft},     {VK_UP, kHkUp},         {VK_RIGHT, kHkRight},
    {VK_DOWN, kHkDown},      {VK_INSERT, kHkInsert}, {VK_DELETE, kHkDelete},
};

struct KeyChar {
  int vk;
  char c;
};
constexpr KeyChar kCharKeys[] = {
    {VK_MULTIPLY, '*'},  {VK_ADD, '+'},        {VK_SUBTRACT, '-'}, {VK_DECIMAL, '.'},
    {VK_DIVIDE, '/'},    {VK_OEM_1, ';'},      {VK_OEM_PLUS, '='}, {VK_OEM_COMMA, ','},
    {VK_OEM_MINUS, '-'}, {VK_OEM_PERIOD, '.'}, {VK_OEM_2, '/'},    {VK_OEM_3, '`'},
    {VK_OEM_4, '['},     {VK_OEM_5, '\\'},     {VK_OEM_6, ']'},    {VK_OEM_7, '\''},
};

// What a key press must find in an entry: a flag bit or a first character.
struct KeyWant {
  std::uint32_t flag = 0;
  char c = 0;
};

// F1 to F12 are consecutive both as virtual keys and as flag bits, so F8 gives kHkF1 << 7. Digit
// and letter keys have their upper-case ASCII code, which fits the upper-cased key text. An
// unknown key gives an empty want.
KeyWant WantOf(int vk) {
  if (vk >= VK_F1 && vk <= VK_F12) return {kHkF1 << (vk - VK_F1), 0};
  for (const KeyFlag& k : kFlagKeys) {
    if (k.vk == vk) return {k.flag, 0};
  }
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return {0, static_cast<char>(vk)};
  for (const KeyChar& k : kCharKeys) {
    if (k.vk == vk) return {0, k.c};
  }
  return {};
}

// GetKeyState sets the high bit of its short while the key is down, which makes the value
// negative.
bool Held(int vk) { return GetKeyState(vk) < 0; }

// Each modifier must be held exactly when the entry names it: CTRL+P does not answer to
// Ctrl+Shift+P, nor a plain P to Alt+P.
bool ModifiersAgree(std::uint32_t flags) {
  return ((flags & kHkCtrl) != 0) == Held(VK_CONTROL) && ((flags & kHkShift) != 0) == Held(VK_SHIFT) &&
         ((flags & kHkAlt) != 0) == Held(VK_MENU);
}

}  // namespace

void HotKeyTable::Load(const std::string& file) {
  // Clears what an earlier load left. Slots past the last command keep command 0, the mark at
  // which Save stops.
  slots_ = {};
  for (int code = 1; code <= kCommandCount; ++code) {
    const CommandInfo& info = CommandAt(code);
    std::string text = mkt::ProfileString(file, "HotKey", KeyName(code), info.defaultKey, kMaxHotkeyText);
    HotKeyEntry& e = slots_[code - 1];
    e.order = static_cast<std::int16_t>(CommandOrder(code));
    e.command = static_cast<std::uint16_t>(code);
    // A text that is no hot key leaves the command without one; the default key is not tried
    // again.
    ParseHotkey(&e, text);
    platform::GbkCopyToField(platform::GBK(info.name), e.name, sizeof e.name);
  }
}

void HotKeyTable::Save(const std::string& file) const {
  for (const HotKeyEntry& e : slots_) {
    if (e.command == 0) break;
    mkt::WriteProfileString(file, "HotKey", KeyName(e.command), FormatHotkey(e));
  }
}

int HotKeyTable::FindCommand(int vk) const {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    const int digit = vk - VK_NUMPAD0;
    // The low bit is the toggle state of NumLock, not whether the key is down.
    if (GetKeyState(VK_NUMLOCK) & 1) {
      vk = '0' + digit;
    } else {
      vk = kKeypadCursorKeys[digit];
      if (vk == 0) return 0;
    }
  }
  const KeyWant want = WantOf(vk);
  if (want.flag == 0 && want.c == 0) return 0;
  // When two commands share a key, the one earlier in display order wins.
  for (std::uint8_t index : CommandIndicesInOrder()) {
    const HotKeyEntry& e = slots_[index];
    const std::size_t len = strnlen(e.keyText, sizeof e.keyText);
    // Typed codes such as "61+ENTER" are skipped, since a single key press cannot complete them.
    // One character with ENTER is a typed code too.
    if (len > 1 || (len == 1 && (e.flags & kHkEnter))) continue;
    const bool match = want.flag ? (e.flags & want.flag) != 0 : (len == 1 && e.keyText[0] == want.c);
    if (match && ModifiersAgree(e.flags)) return e.command;
  }
  return 0;
}

HotKeyTable& HotKeys() {
  static HotKeyTable table;
  return table;
}

std::string HotKeyFile() { return UserFile("HotKey.ini"); }

void LoadHotKeys() { HotKeys().Load(HotKeyFile()); }

void SaveHotKeys() { HotKeys().Save(HotKeyFile()); }

int FindHotKeyCommand(int vk) { return HotKeys().FindCommand(vk); }
