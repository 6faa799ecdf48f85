// Matching typed letters against the pinyin initials of a GBK name: "TJ"
// finds a name whose characters read T... J..., "." stands for any one
// character. First-level GB2312 characters are placed by their code ranges;
// second-level ones only through the extras the installation lists per
// letter. Used by the keyboard wizard and the block editor. Any thread; the
// extras are read-only once loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PinyinExtras {
  static constexpr int kPerLetter = 16;
  // Two-byte GBK characters per letter A-Z as (lead << 8) | trail; 0 = unused.
  std::uint16_t chars[26][kPerLetter] = {};
  bool loaded = false;

  // Fills the slots from one value per letter ("A".."Z"), walked two bytes at
  // a time; only pairs with both bytes >= 0xA0 count, and at most
  // kPerLetter of them per letter: a longer value stops there.
  void Load(const std::function<std::string(char letter)>& valueOf);
};

// The letter (0 = A .. 25 = Z) whose first-level range holds the two-byte
// character, or -1 when none does.
int PinyinLetterOf(std::uint16_t character);

// True when the typed text matches the pinyin initials of the name at some
// position. The text must be plain ASCII with at least one letter; names
// are cut to their first 8 units.
bool PinyinInitialsMatch(std::string_view nameGbk, std::string_view text, const PinyinExtras* extras);
