/*
 * Tests typed text against an instrument's code and GBK name. CandidateMatches tries the cheap
 * prefix tests first and then PinyinInitialsMatch, which has Units split the name into 16-bit
 * units and slides the typed text along them. LetterMatchesUnit settles a letter against a
 * double-byte character by its first-level range, then by the table from LoadPinyinTable. The
 * table is passed in and no state is kept between calls; with an empty table the first-level
 * ranges still work.
 */
#include "quotes/PinyinMatch.h"

#include <cctype>

#include "market/ProfileAccess.h"

namespace {

// The first GBK character of each letter's first-level range; a range ends
// before the next letter's first character (I, U and V are empty), Z's before
// 0xD7F9.
constexpr std::uint16_t kFirst[27] = {0xB0A1, 0xB0C5, 0xB2C1, 0xB4EE, 0xB6EA, 0xB7A2, 0xB8C1, 0xB9FE, 0xBBF7,
                                      0xBBF7, 0xBFA6, 0xC0AC, 0xC2E8, 0xC4C3, 0xC5B6, 0xC5BE, 0xC6DA, 0xC8BB,
                                      0xC8F6, 0xCBFA, 0xCDDA, 0xCDDA, 0xCDDA, 0xCEF4, 0xD1B9, 0xD4D1, 0xD7F9};

bool LetterMatchesUnit(int letter, std::uint16_t unit, const PinyinTable& table) {
  if (unit >= kFirst[letter] && unit < kFirst[letter + 1]) return true;
  if (unit == 0xA3C1 + letter) return true;  // the full-width capital
  for (std::uint16_t c : table.level2[static_cast<std::size_t>(letter)])
    if (c != 0 && c == unit) return true;
  return false;
}

// The name as units: a double-byte character, an upper-case letter or a digit.
int Units(std::string_view name, std::uint16_t* out, int room) {
  int n = 0;
  const std::size_t size = name.size();
  // Having a next byte is the loop's condition, so reading name[i + 1] stays inside the name.
  // Spaces, punctuation and bytes from 0x80 to 0x9F add no unit, so a match can run across them.
  for (std::size_t i = 0; i + 1 < size && n < room; ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b >= 0xA0) {
      out[n++] = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(name[i + 1]));
      ++i;
    } else if (std::isalpha(b)) {
      out[n++] = static_cast<std::uint16_t>(std::toupper(b));
    } else if (std::isdigit(b)) {
      out[n++] = b;
    }
  }
  return n;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // An empty prefix passes, so CandidateMatches accepts every candidate while nothing is typed.
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

PinyinTable LoadPinyinTable(const std::string& settingsFile) {
  PinyinTable t;
  for (int letter = 0; letter < 26; ++letter) {
    const std::string value =
        mkt::ProfileString(settingsFile, "PYLEVEL2", std::string(1, static_cast<char>('A' + letter)), "", 511);
    int kept = 0;
    for (std::size_t i = 0; i + 1 < value.size() && kept < kPinyinLevel2PerLetter; i += 2) {
      const auto a = static_cast<unsigned char>(value[i]), b = static_cast<unsigned char>(value[i + 1]);
      // A skipped pair uses up no slot, since kept moves only when a character is stored.
      if (a < 0xA0 || b < 0xA0) continue;
      t.level2[static_cast<std::size_t>(letter)][static_cast<std::size_t>(kept++)] =
          static_cast<std::uint16_t>(a << 8 | b);
      t.loaded = true;
    }
  }
  return t;
}

bool PinyinInitialsMatch(std::string_view name, std::string_view typed, const PinyinTable& table) {
  if (name.empty() || typed.empty()) return false;
  bool letter = false;
  for (char c : typed) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    letter = letter || std::isalpha(static_cast<unsigned char>(c));
  }
  // Digits or dots alone are left to the prefix tests in CandidateMatches.
  if (!letter) return false;
  std::uint16_t units[64];
  const int n = Units(name, units, 64);
  const int k = static_cast<int>(typed.size());
  // Each typed byte stands for one unit, so text longer than the unit list never enters the loop.
  for (int at = 0; at + k <= n; ++at) {
    bool all = true;
    for (int j = 0; j < k && all; ++j) {
      const auto c = static_cast<unsigned char>(typed[static_cast<std::size_t>(j)]);
      const std::uint16_t u = units[at + j];
      if (c == '.') continue;
      if (std::isalpha(c) && u > 0xFF) {
        all = LetterMatchesUnit(std::toupper(c) - 'A', u, table);
      } else {
        // A double-byte unit is compared by its lead byte, at least 0xA0, which ASCII can't equal:
        // a typed digit matches only the same digit.
        all = std::toupper(c) == (u > 0xFF ? u >> 8 : u);
      }
    }
    if (all) return true;
  }
  return false;
}

bool CandidateMatches(std::string_view code, std::string_view name, std::string_view typed, const PinyinTable& table) {
  // Unlike the code, the name's prefix is compared byte for byte, with case. A name shorter than
  // the text yields a shorter substr and so differs.
  return StartsWithNoCase(code, typed) || name.substr(0, typed.size()) == typed ||
         PinyinInitialsMatch(name, typed, table);
}
