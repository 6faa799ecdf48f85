// Lexical helpers of the formula compiler over GBK bytes. A double-byte
// character is a lead byte of 129 or more and a trail byte of at least 64 that
// is neither 127 nor 255; trail bytes are never taken for ASCII letters or
// punctuation. Positions are byte offsets into one NUL-terminated text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formula {

inline std::uint8_t ByteAt(const char* text, std::size_t pos) { return static_cast<std::uint8_t>(text[pos]); }

// Bytes 1-32, 127 and 255.
bool IsBlankChar(std::uint8_t c);
bool IsLeadByte(std::uint8_t c);
// A lead byte at pos followed by a valid trail byte.
bool IsDoubleByteChar(const char* text, std::size_t pos);
bool IsLetter(std::uint8_t c);  // "A"-"Z" (the text is upper-cased first)
bool IsDigit(std::uint8_t c);

std::size_t SkipBlanks(const char* text, std::size_t pos);
// Skips blanks and "{...}" comments; a comment without "}" runs to the end.
std::size_t SkipBlanksAndComments(const char* text, std::size_t pos);
// Bytes 0, ",", ";": where a statement's expression or item ends.
bool IsStatementStop(std::uint8_t c);
// End of the word starting at pos: the next blank, ",", ";" or the end.
std::size_t WordEnd(const char* text, std::size_t pos);

// An identifier begins with "A"-"Z", "_" or a valid double-byte character and
// continues with those and "0"-"9". Returns its end (pos when none starts).
// A lead byte with an invalid trail byte ends it.
std::size_t IdentifierEnd(const char* text, std::size_t pos);
// Letters, digits and "_" only, starting with a letter or "_" (function names).
std::size_t AsciiNameEnd(const char* text, std::size_t pos);

// True when text[pos..] starts with the keyword.
bool StartsWith(const char* text, std::size_t pos, const char* keyword);
// Exactly `length` bytes equal to the NUL-terminated word.
bool EqualsWord(const char* text, std::size_t length, const char* word);

// Shorter than 32 bytes, only digits and at most one point, not empty.
bool IsNumberText(const char* text, std::size_t length);
// The value of a number text (digits and at most one point), locale-free.
double ParseNumberText(const char* text, std::size_t length);

// Upper-cases "a"-"z" in place from pos to the end, leaving every double-byte
// character as it is.
void UpperCaseFormula(char* text, std::size_t pos);

// Kind of a drawing-statement name (1-17), 0 when the name is none.
int IsDrawFunctionName(const char* text, std::size_t length);

}  // namespace formula
