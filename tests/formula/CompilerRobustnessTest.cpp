// Formulas are untrusted input (imported files, the editor): arbitrary bytes
// and token soups must end in success or a clean error inside the text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "CompilerTestSupport.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndex.h"

using namespace compiler_test;

namespace {

// Passes if the formula compiles, or if it fails with a message and a span inside the text. The
// parameter N lets that token resolve. Both ASSERTs must precede the cast, since a negative sum
// would turn into a huge unsigned number.
void ExpectCleanResult(const std::string& formula) {
  CVxIndex index;
  index.AddParam(MakeParam("N", 3));
  if (CompileFormula(&index, formula.c_str(), true)) return;
  std::size_t length = std::strlen(formula.c_str());
  ASSERT_GE(index.errorPos, 0) << formula;
  ASSERT_GE(index.errorLen, 0) << formula;
  EXPECT_LE(static_cast<std::size_t>(index.errorPos + index.errorLen), length) << formula;
  EXPECT_NE(index.errorText[0], '\0') << formula;
}

// Zero is left out of the byte range because it would end the C string early. The fixed seed makes
// a failure repeatable.
TEST(CompilerRobustness, RandomBytes) {
  std::mt19937 rng(20061);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> size(0, 40);
  for (int i = 0; i < 3000; ++i) {
    std::string formula;
    for (int n = size(rng); n > 0; --n) formula += static_cast<char>(byte(rng));
    ExpectCleanResult(formula);
  }
}

// Mixes valid words with open quotes, unmatched braces and a lone lead byte 0x81, which can
// swallow the first byte of the next token as its trail byte. Joined tokens also form new words,
// such as COLOR followed by 1.
TEST(CompilerRobustness, TokenSoup) {
  static const char* const kTokens[] = {
      "X",          ":",         ":=",       "=",        ";",        ",",        "(",         ")",
      "C",          "MA",        "REF",      "N",        "+",        "-",        "*",         "/",
      "<>",         ">=",        "AND",      " OR ",     "1",        ".5",       "2.",        "'T'",
      "'",          "\"",        "SH600000", "$C",       "{c}",      "{",        "}",         "REFLINE",
      "DRAWTEXT",   "STICKLINE", "DRAWICON", "PARTLINE", "COLORRED", "COLOR",    "STICK",     "ALIGN1",
      "LINETHICK9", "FONTSIZE",  " ",        "\x81",     "\x81\x61", "\xB6\xCC", "DRAWKLINE", "VALIGN",
  };
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  std::uniform_int_distribution<int> size(1, 24);
  for (int i = 0; i < 5000; ++i) {
    std::string formula;
    for (int n = size(rng); n > 0; --n) formula += kTokens[pick(rng)];
    ExpectCleanResult(formula);
  }
}

}  // namespace
