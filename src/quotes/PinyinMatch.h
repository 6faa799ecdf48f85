// Finding instruments by what the user types: the start of a code or name,
// or the pinyin initials of a name (HT finds 沪铜). First-level GBK
// characters are ordered by pinyin, so a letter's characters are one range;
// second-level characters come from a per-install table (SETTING.INI
// [PYLEVEL2], keys A-Z).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kPinyinLevel2PerLetter = 16;

struct PinyinTable {
  // Per letter: second-level characters as (lead << 8 | trail), 0 = unused.
  std::array<std::array<std::uint16_t, kPinyinLevel2PerLetter>, 26> level2{};
  bool loaded = false;  // any character was read
};

// Reads [PYLEVEL2] A-Z of the settings file: double-byte characters taken two
// bytes at a time from the start of each value, a pair kept when both bytes
// are 0xA0 or above; at most 16 a letter (longer values are cut there).
PinyinTable LoadPinyinTable(const std::string& settingsFile);

// True when `typed` matches the GBK `name` as pinyin initials at some
// position ("." matches any character). Typed text holding non-ASCII bytes or
// no letter never matches; the name's last byte counts only as the second
// half of a double-byte character.
bool PinyinInitialsMatch(std::string_view name, std::string_view typed, const PinyinTable& table);

// The candidate rule of the block editor: the code begins with the text
// (ignoring case), the name begins with it, or the name matches it as pinyin
// initials.
bool CandidateMatches(std::string_view code, std::string_view name, std::string_view typed, const PinyinTable& table);
