// Colour words of the COLOR item: a named colour, a colour-scheme slot
// (SYSCOLOR0 .. SYSCOLOR63) or six hexadecimal digits read as BBGGRR.
#include "formula/CompileState.h"
#include "formula/CompilerMessages.h"
#include "formula/FormulaLexer.h"
#include "formula/MarketLookup.h"

namespace formula {
namespace {

struct NamedColour {
  const char* name;
  COLORREF value;  // 0x00BBGGRR
};

// Red is the lowest byte, so RED is 0x0000FF and BLUE 0xFF0000. Several names share one value,
// such as CYAN, AQUA and LIBLUE.
constexpr NamedColour kNamedColours[] = {
    {"RED", 0x0000FF},     {"BLUE", 0xFF0000},   {"GRAY", 0x808080},   {"LIME", 0x00FF00},    {"NAVY", 0x800000},
    {"TEAL", 0x808000},    {"CYAN", 0xFFFF00},   {"AQUA", 0xFFFF00},   {"GREEN", 0x00FF00},   {"LIRED", 0x8484FF},
    {"LIBLUE", 0xFFFF00},  {"WHITE", 0xFFFFFF},  {"OLIVE", 0x008080},  {"BROWN", 0x000084},   {"YELLOW", 0x00FFFF},
    {"SILVER", 0xC0C0C0},  {"MAROON", 0x000080}, {"PURPLE", 0x800080}, {"MAGENTA", 0xFF00FF}, {"FUCHSIA", 0xFF00FF},
    {"LIGREEN", 0x00FF84},
};

constexpr char kSchemePrefix[] = "SYSCOLOR";
constexpr std::size_t kSchemePrefixLength = sizeof kSchemePrefix - 1;
constexpr std::size_t kHexColourLength = 6;

int HexDigitValue(std::uint8_t c) {
  // Lower-case digits are not accepted; CompileFormula upper-cases the text before it is compiled.
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "SYSCOLOR" and one or two digits naming slot 0-63; -1 otherwise.
int SchemeSlot(const char* word, std::size_t length) {
  // One or two digits must follow the prefix: SYSCOLOR07 gives 7, SYSCOLOR64 gives -1 and is then
  // refused by ParseColourWord for not being six characters long.
  if (length <= kSchemePrefixLength || length > kSchemePrefixLength + 2 || !StartsWith(word, 0, kSchemePrefix)) {
    return -1;
  }
  int slot = 0;
  for (std::size_t i = kSchemePrefixLength; i < length; ++i) {
    if (!IsDigit(static_cast<std::uint8_t>(word[i]))) return -1;
    slot = slot * 10 + (word[i] - '0');
  }
  return slot < kSchemeColourSlots ? slot : -1;
}

}  // namespace

// Names are tried first, then slots, then hexadecimal digits. The second member of the result
// tells the caller whether the value is a slot number or a colour. An empty word fails the length
// test.
ColourWord ParseColourWord(const CompileState& st, std::size_t pos, std::size_t* end) {
  const char* word = st.text + pos;
  std::size_t length = WordEnd(st.text, pos) - pos;
  *end = pos + length;
  for (const NamedColour& named : kNamedColours) {
    if (EqualsWord(word, length, named.name)) return {named.value, false};
  }
  int slot = SchemeSlot(word, length);
  if (slot >= 0) return {static_cast<COLORREF>(slot), true};
  if (length != kHexColourLength) Fail(msg::kBadColour, pos, length);
  COLORREF value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    int digit = HexDigitValue(static_cast<std::uint8_t>(word[i]));
    if (digit < 0) Fail(msg::kBadColour, pos + i, 1);
    // The first digit ends up highest, so 0000FF becomes 0x0000FF, which is red, and no bytes need
    // swapping.
    value = (value << 4) | static_cast<COLORREF>(digit);
  }
  return {value, false};
}

}  // namespace formula
