#include "market/PinyinInitials.h"

#include <array>
#include <cctype>

namespace {

// The first character of each letter's range in GB2312 first-level order
// (啊 芭 擦 搭 蛾 发 噶 哈 击 击 喀 垃 妈 拿 哦 啪 期 然 撒 塌 挖 挖 挖 昔 压 匝); I, U
// and V share their neighbour's start and so cover nothing. The last
// first-level character (座) closes Z's range and belongs to it.
constexpr std::array<std::uint16_t, 26> kLetterStart = {
    0xB0A1, 0xB0C5, 0xB2C1, 0xB4EE, 0xB6EA, 0xB7A2, 0xB8C1, 0xB9FE, 0xBBF7, 0xBBF7, 0xBFA6, 0xC0AC, 0xC2E8,
    0xC4C3, 0xC5B6, 0xC5BE, 0xC6DA, 0xC8BB, 0xC8F6, 0xCBFA, 0xCDDA, 0xCDDA, 0xCDDA, 0xCEF4, 0xD1B9, 0xD4D1};
constexpr std::uint16_t kLastFirstLevel = 0xD7F9;

constexpr int kMaxUnits = 8;

struct Unit {
  std::uint8_t first;
  std::uint8_t second;  // 0 for a one-byte unit
};

bool LetterMatchesUnit(int letter, const Unit& u, const PinyinExtras* extras) {
  const std::uint16_t c = static_cast<std::uint16_t>((u.first << 8) | u.second);
  if (PinyinLetterOf(c) == letter) return true;
  if (u.first == 0xA3 && u.second == 0xC1 + letter) return true;  // full-width Ａ..Ｚ
  if (extras != nullptr && extras->loaded)
    for (std::uint16_t x : extras->chars[letter])
      if (x != 0 && x == c) return true;
  return false;
}

}  // namespace

int PinyinLetterOf(std::uint16_t character) {
  if (character < kLetterStart[0] || character > kLastFirstLevel) return -1;
  for (int l = 25; l >= 0; --l) {
    if (character < kLetterStart[l]) continue;
    // Letters whose range is empty (the next letter starts at the same code) are skipped.
    if (l < 25 && kLetterStart[l + 1] == kLetterStart[l]) continue;
    return l;
  }
  return -1;
}

void PinyinExtras::Load(const std::function<std::string(char letter)>& valueOf) {
  for (int l = 0; l < 26; ++l) {
    const std::string v = valueOf(static_cast<char>('A' + l));
    int n = 0;
    for (std::size_t i = 0; i + 1 < v.size() && n < kPerLetter; i += 2) {
      const auto a = static_cast<std::uint8_t>(v[i]);
      const auto b = static_cast<std::uint8_t>(v[i + 1]);
      if (a < 0xA0 || b < 0xA0) continue;
      chars[l][n++] = static_cast<std::uint16_t>((a << 8) | b);
      loaded = true;
    }
  }
}

bool PinyinInitialsMatch(std::string_view name, std::string_view text, const PinyinExtras* extras) {
  if (name.empty() || text.empty()) return false;
  bool anyLetter = false;
  for (char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b >= 0x80) return false;
    if (std::isalpha(b)) anyLetter = true;
  }
  if (!anyLetter) return false;

  Unit units[kMaxUnits];
  int count = 0;
  // The scan stops one byte before the end: a final one-byte character is
  // not examined, a final two-byte one is.
  for (std::size_t i = 0; i + 1 < name.size() && count < kMaxUnits; ++i) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    if (b >= 0xA0) {
      units[count++] = {b, static_cast<std::uint8_t>(name[i + 1])};
      ++i;
    } else if (std::isalpha(b)) {
      units[count++] = {static_cast<std::uint8_t>(std::toupper(b)), 0};
    } else if (std::isdigit(b)) {
      units[count++] = {b, 0};
    }
  }
  const int length = static_cast<int>(text.size());
  for (int k = 0; k + length <= count; ++k) {
    bool all = true;
    for (int l = 0; l < length && all; ++l) {
      const auto t = static_cast<std::uint8_t>(text[l]);
      const Unit& u = units[k + l];
      if (t == '.') continue;
      if (std::isalpha(t) && u.second != 0) {
        all = LetterMatchesUnit(std::toupper(t) - 'A', u, extras);
      } else {
        all = std::toupper(t) == u.first;
      }
    }
    if (all) return true;
  }
  return false;
}
