/*
 * Scans formula text through stateless helpers: the scanning functions take a text and an offset
 * and return a new offset, so a caller moves along by feeding each result to the next call. The
 * letter and name tests know only capitals, so UpperCaseFormula has to run first. The comment,
 * identifier and upper-casing loops step over both bytes of a double-byte character, so its trail
 * byte is not mistaken for a letter or a brace.
 */
#include "formula/FormulaLexer.h"

#include <charconv>
#include <cstring>
#include <string>

#include "formula/VxIndexDraw.h"

namespace formula {

// NUL is not blank, so a skip stops at the end of the text.
bool IsBlankChar(std::uint8_t c) { return (c >= 1 && c <= 32) || c == 127 || c == 255; }

bool IsLeadByte(std::uint8_t c) { return c >= 129 && c != 255; }

bool IsDoubleByteChar(const char* text, std::size_t pos) {
  std::uint8_t trail = ByteAt(text, pos + 1);
  return IsLeadByte(ByteAt(text, pos)) && trail >= 64 && trail != 127 && trail != 255;
}

bool IsLetter(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(const char* text, std::size_t pos) {
  while (IsBlankChar(ByteAt(text, pos))) ++pos;
  return pos;
}

std::size_t SkipBlanksAndComments(const char* text, std::size_t pos) {
  // Goes round again because blanks or another comment may follow: "{a} {b}X" gives 7. Comments do
  // not nest.
  for (;;) {
    pos = SkipBlanks(text, pos);
    if (text[pos] != '{') return pos;
    ++pos;
    // A "}" that is the trail byte of a double-byte character does not close it.
    while (text[pos] != '\0' && text[pos] != '}') pos += IsDoubleByteChar(text, pos) ? 2 : 1;
    if (text[pos] == '}') ++pos;
  }
}

bool IsStatementStop(std::uint8_t c) { return c == 0 || c == ',' || c == ';'; }

// Single-byte steps are enough: a valid trail byte is 64 or more, above "," (44) and ";" (59), and
// is never 127 or 255, so it cannot end the word.
std::size_t WordEnd(const char* text, std::size_t pos) {
  while (!IsStatementStop(ByteAt(text, pos)) && !IsBlankChar(ByteAt(text, pos))) ++pos;
  return pos;
}

std::size_t IdentifierEnd(const char* text, std::size_t pos) {
  std::size_t start = pos;
  for (;;) {
    std::uint8_t c = ByteAt(text, pos);
    // A digit counts only after the first character: "MA5" ends at 3, "5MA" at 0, meaning no name.
    if (IsLetter(c) || c == '_' || (pos > start && IsDigit(c))) {
      ++pos;
    } else if (IsDoubleByteChar(text, pos)) {
      pos += 2;
    } else {
      return pos;
    }
  }
}

std::size_t AsciiNameEnd(const char* text, std::size_t pos) {
  std::size_t start = pos;
  for (;;) {
    std::uint8_t c = ByteAt(text, pos);
    if (!(IsLetter(c) || c == '_' || (pos > start && IsDigit(c)))) return pos;
    ++pos;
  }
}

bool StartsWith(const char* text, std::size_t pos, const char* keyword) {
  return std::strncmp(text + pos, keyword, std::strlen(keyword)) == 0;
}

bool EqualsWord(const char* text, std::size_t length, const char* word) {
  // Comparing lengths first keeps memcmp within the word and stops a mere prefix from matching.
  return std::strlen(word) == length && std::memcmp(text, word, length) == 0;
}

bool IsNumberText(const char* text, std::size_t length) {
  if (length == 0 || length >= 32) return false;
  int points = 0;
  int digits = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '.') {
      if (++points > 1) return false;
    } else if (IsDigit(static_cast<std::uint8_t>(text[i]))) {
      ++digits;
    } else {
      return false;
    }
  }
  // A lone "." gets this far without a digit and is refused.
  return digits > 0;
}

double ParseNumberText(const char* text, std::size_t length) {
  // from_chars wants a digit before the point; "5." and ".5" are both numbers here.
  std::string digits = text[0] == '.' ? "0" : "";
  digits.append(text, length);
  if (digits.back() == '.') digits.pop_back();
  double value = 0.0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

void UpperCaseFormula(char* text, std::size_t pos) {
  while (text[pos] != '\0') {
    // Trail bytes can have the values of "a"-"z" (97-122); changing one would make a different
    // character, so pairs are skipped whole.
    if (IsDoubleByteChar(text, pos)) {
      pos += 2;
      continue;
    }
    if (text[pos] >= 'a' && text[pos] <= 'z') text[pos] = static_cast<char>(text[pos] - 'a' + 'A');
    ++pos;
  }
}

namespace {
struct DrawName {
  const char* name;
  int kind;
};
constexpr DrawName kDrawNames[] = {
    {"DRAWTEXT", kDrawText},   {"DRAWICON", kDrawIcon},     {"DRAWBMP", kDrawBmp},   {"DRAWBKBMP", kDrawBkBmp},
    {"DRAWGBK", kDrawGbk},     {"DRAWNUMBER", kDrawNumber}, {"FILLRGN", kFillRgn},   {"STICKLINE", kStickLine},
    {"DRAWKLINE", kDrawKLine}, {"PARTLINE", kPartLine},     {"POLYLINE", kPolyLine}, {"DRAWBARLINE", kDrawBarLine},
    {"DRAWLINE", kDrawLine},   {"DRAWSL", kDrawSl},         {"VERTLINE", kVertLine},
};
}  // namespace

int IsDrawFunctionName(const char* text, std::size_t length) {
  for (const DrawName& d : kDrawNames) {
    if (EqualsWord(text, length, d.name)) return d.kind;
  }
  return 0;
}

}  // namespace formula
