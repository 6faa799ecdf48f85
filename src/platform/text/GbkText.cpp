/*
 * Walks GBK text one character at a time, with GbkCharLength alone deciding between one byte and
 * two. The other functions start at offset 0 and step by its result, because a byte's role depends
 * on the bytes before it. GbkFitBytes finds the cut that GbkTruncate and GbkCopyToField share.
 */
#include "platform/text/GbkText.h"

#include <cstring>

namespace platform {
namespace {

unsigned char byteAt(std::string_view text, std::size_t pos) { return static_cast<unsigned char>(text[pos]); }

unsigned char lowerAscii(unsigned char b) { return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b; }

}  // namespace

std::size_t GbkCharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (IsGbkLeadByte(byteAt(text, pos)) && pos + 1 < text.size() && IsGbkTrailByte(byteAt(text, pos + 1))) return 2;
  return 1;
}

bool IsGbkTrailPosition(std::string_view text, std::size_t pos) {
  std::size_t i = 0;
  // For the bytes 81 41 42, pos 1 matches at i = 0; pos 2 is reached as a character start, so the
  // answer is false.
  while (i < text.size() && i <= pos) {
    const std::size_t len = GbkCharLength(text, i);
    if (len == 2 && i + 1 == pos) return true;
    i += len;
  }
  return false;
}

std::size_t GbkCharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) ++count;
  return count;
}

std::size_t GbkFitBytes(std::string_view text, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t len = GbkCharLength(text, i);
    // With maxBytes 3 and two double-byte characters, the second would end at 4, so the result is
    // 2.
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}

std::string GbkTruncate(std::string_view text, std::size_t maxBytes) {
  return std::string(text.substr(0, GbkFitBytes(text, maxBytes)));
}

std::size_t GbkCopyToField(std::string_view text, char* field, std::size_t fieldSize) {
  // Without this return, fieldSize - 1 would wrap round to a huge limit.
  if (fieldSize == 0) return 0;
  const std::size_t n = GbkFitBytes(text, fieldSize - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
  return n;
}

std::string GbkFoldCase(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = GbkCharLength(text, i);
    if (len == 1) out[i] = static_cast<char>(lowerAscii(byteAt(text, i)));
    i += len;
  }
  return out;
}

bool GbkEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t len = GbkCharLength(a, i);
    // Equal lengths keep i on a character start in both texts.
    if (len != GbkCharLength(b, i)) return false;
    if (len == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (lowerAscii(byteAt(a, i)) != lowerAscii(byteAt(b, i))) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace platform
