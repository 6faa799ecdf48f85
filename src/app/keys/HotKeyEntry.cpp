#include "app/keys/HotKeyEntry.h"

#include <cstring>
#include <string_view>

namespace {

struct NamedKey {
  const char* text;
  std::uint32_t flag;
};

// Parse order: F10 to F12 before F1, so "F1" never claims the start of "F12".
// ESC is formatted for Esc hot keys, so the parser must know it as well.
constexpr NamedKey kParseNames[] = {
    {"TAB", kHkTab},       {"BACKSPACE", kHkBackspace},
    {"INSERT", kHkInsert}, {"DELETE", kHkDelete},
    {"HOME", kHkHome},     {"END", kHkEnd},
    {"PAGEUP", kHkPageUp}, {"PAGEDOWN", kHkPageDown},
    {"UP", kHkUp},         {"LEFT", kHkLeft},
    {"DOWN", kHkDown},     {"RIGHT", kHkRight},
    {"SPACE", kHkSpace},   {"F12", kHkF1 << 11},
    {"F11", kHkF1 << 10},  {"F10", kHkF1 << 9},
    {"F1", kHkF1},         {"F2", kHkF1 << 1},
    {"F3", kHkF1 << 2},    {"F4", kHkF1 << 3},
    {"F5", kHkF1 << 4},    {"F6", kHkF1 << 5},
    {"F7", kHkF1 << 6},    {"F8", kHkF1 << 7},
    {"F9", kHkF1 << 8},    {"ESC", kHkEsc},
};

// Format order: the flag bits from TAB upwards.
constexpr NamedKey kFormatNames[] = {
    {"TAB", kHkTab},       {"BACKSPACE", kHkBackspace},
    {"INSERT", kHkInsert}, {"DELETE", kHkDelete},
    {"HOME", kHkHome},     {"END", kHkEnd},
    {"PAGEUP", kHkPageUp}, {"PAGEDOWN", kHkPageDown},
    {"UP", kHkUp},         {"LEFT", kHkLeft},
    {"DOWN", kHkDown},     {"RIGHT", kHkRight},
    {"SPACE", kHkSpace},   {"F1", kHkF1},
    {"F2", kHkF1 << 1},    {"F3", kHkF1 << 2},
    {"F4", kHkF1 << 3},    {"F5", kHkF1 << 4},
    {"F6", kHkF1 << 5},    {"F7", kHkF1 << 6},
    {"F8", kHkF1 << 7},    {"F9", kHkF1 << 8},
    {"F10", kHkF1 << 9},   {"F11", kHkF1 << 10},
    {"F12", kHkF1 << 11},  {"ESC", kHkEsc},
};

// Modifier prefixes in scan order: "X+ENTER" ends the scan, "X+" goes on.
struct Prefix {
  const char* withEnter;
  const char* alone;
  std::uint32_t flag;
};
constexpr Prefix kPrefixes[] = {
    {"CTRL+ENTER", "CTRL+", kHkCtrl},
    {"SHIFT+ENTER", "SHIFT+", kHkShift},
    {"ALT+ENTER", "ALT+", kHkAlt},
};

constexpr std::size_t kMaxKeyText = 15;

bool Allowed(char c) {
  // strchr finds the terminator too: a NUL byte is no hot-key character.
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != '\0' && std::strchr("'*+,-./;=[\\]`", c) != nullptr);
}

bool StartsWith(std::string_view text, std::size_t at, std::string_view word) {
  return text.substr(at, word.size()) == word;
}

// Scans the cleaned text; returns the flags and fills the key text.
std::uint32_t Scan(std::string_view text, std::string& key) {
  std::uint32_t flags = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    bool moved = false;
    for (const Prefix& p : kPrefixes) {
      if (StartsWith(text, at, p.withEnter)) return flags | p.flag | kHkEnter;
      if (StartsWith(text, at, p.alone)) {
        flags |= p.flag;
        at += std::strlen(p.alone);
        moved = true;
        break;
      }
    }
    if (moved) continue;
    if (StartsWith(text, at, "+ENTER")) return (flags != 0 || !key.empty()) ? flags | kHkEnter : flags;
    for (const NamedKey& n : kParseNames) {
      if (StartsWith(text, at, n.text)) return flags | n.flag;
    }
    key += text[at];  // longer than a key text holds: the caller refuses it
    ++at;
  }
  return flags;
}

std::string Modifiers(std::uint32_t flags) {
  std::string out;
  if (flags & kHkCtrl) out += "CTRL+";
  if (flags & kHkAlt) out += "ALT+";
  if (flags & kHkShift) out += "SHIFT+";
  return out;
}

// Text of the ENTER-with-modifier combinations that carry no key.
const char* ModifiedEnter(std::uint32_t flags) {
  struct Combo {
    std::uint32_t bits;
    const char* text;
  };
  static constexpr Combo kCombos[] = {
      {15, "CTRL+ALT+SHIFT+ENTER"}, {13, "CTRL+ALT+ENTER"}, {11, "CTRL+SHIFT+ENTER"},
      {14, "ALT+SHIFT+ENTER"},      {9, "CTRL+ENTER"},      {12, "ALT+ENTER"},
      {10, "SHIFT+ENTER"},
  };
  for (const Combo& c : kCombos) {
    if ((flags & c.bits) == c.bits) return c.text;
  }
  return nullptr;
}

std::string Format(const HotKeyEntry& entry, bool typedCodeAlone) {
  const std::uint32_t flags = entry.flags;
  if (const char* combo = ModifiedEnter(flags)) return combo;
  std::string out = Modifiers(flags);
  for (const NamedKey& n : kFormatNames) {
    if (flags & n.flag) return out + n.text;
  }
  out.append(entry.keyText, strnlen(entry.keyText, sizeof entry.keyText));
  if (flags & kHkEnter) {
    if (out.empty()) return "ENTER";
    if (!typedCodeAlone) out += "+ENTER";
  }
  return out;
}

}  // namespace

namespace {

// Steps 1 to 4 of the parse; false when the key text would not fit its field.
bool ParseOnce(std::string& text, std::uint32_t* flagsOut, std::string* keyOut) {
  *flagsOut = 0;
  keyOut->clear();
  if (text.empty()) return true;
  for (std::size_t i = text.size(); i-- > 0;) {
    char& c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!Allowed(c)) text.erase(i, 1);
  }
  std::string key;
  std::uint32_t flags = Scan(text, key);
  if (flags & kHkNamedKeys) {
    key.clear();
    flags &= ~kHkEnter;
  }
  if (!key.empty() && (flags & kHkModifiers) && (flags & kHkEnter)) flags &= ~kHkEnter;
  if (key.size() > 1 && !(flags & kHkEnter)) key.resize(1);
  if (key.size() > kMaxKeyText) return false;
  if (!(flags & kHkNamedKeys) && key.empty()) flags = 0;
  *flagsOut = flags;
  *keyOut = std::move(key);
  return true;
}

}  // namespace

void ParseHotkey(HotKeyEntry* entry, std::string& text) {
  entry->flags = 0;
  std::memset(entry->keyText, 0, sizeof entry->keyText);
  std::uint32_t flags = 0;
  std::string key;
  if (!ParseOnce(text, &flags, &key)) return;
  HotKeyEntry parsed{};
  parsed.flags = flags;
  std::memcpy(parsed.keyText, key.data(), key.size());
  // Only a text whose stored form reads back as the same hot key is one: a
  // typed code holding "ALT+" or a name would come back as something else.
  std::string stored = Format(parsed, false);
  std::uint32_t againFlags = 0;
  std::string againKey;
  if (!ParseOnce(stored, &againFlags, &againKey) || againFlags != flags || againKey != key) return;
  entry->flags = flags;
  std::memcpy(entry->keyText, key.data(), key.size());
}

std::string FormatHotkey(const HotKeyEntry& entry) { return Format(entry, false); }

std::string HotkeyText(const HotKeyEntry& entry) { return Format(entry, true); }
