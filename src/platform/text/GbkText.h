// Byte-level helpers for GBK text as the system keeps it on disk and on the
// wire: a byte 0x81-0xFE followed by a byte 0x40-0xFE (not 0x7F) is one
// double-byte character, every other byte is a character of its own. A lead
// byte at the end of the text, or before a byte that cannot be a trail, counts
// as a single (invalid) character, so no helper ever reads past the end.
// Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
inline constexpr bool IsGbkTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length in bytes (1 or 2) of the character that starts at pos; 0 at or past the end.
std::size_t GbkCharLength(std::string_view text, std::size_t pos);

// True when the byte at pos is the second byte of a double-byte character
// (found by walking from the start, the only reliable way in GBK).
bool IsGbkTrailPosition(std::string_view text, std::size_t pos);

// Number of characters (double-byte characters count once).
std::size_t GbkCharCount(std::string_view text);

// The longest prefix length <= maxBytes that does not split a double-byte character.
std::size_t GbkFitBytes(std::string_view text, std::size_t maxBytes);

// text cut to at most maxBytes without splitting a double-byte character.
std::string GbkTruncate(std::string_view text, std::size_t maxBytes);

// Copies text into a fixed field of fieldSize bytes: at most fieldSize - 1
// bytes, never half a character, always NUL-terminated. Returns bytes copied
// (0 and nothing written when fieldSize is 0).
std::size_t GbkCopyToField(std::string_view text, char* field, std::size_t fieldSize);

// ASCII letters folded to lower case, except bytes inside double-byte
// characters, which stay as they are (a trail byte may look like a letter).
std::string GbkFoldCase(std::string_view text);

// Case-insensitive comparison with the same rule as GbkFoldCase.
bool GbkEqualsNoCase(std::string_view a, std::string_view b);

}  // namespace platform
