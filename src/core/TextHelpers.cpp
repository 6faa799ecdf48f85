/*
 * Copies text into fixed buffers and trims it in place. The C-string copies give up one byte of
 * the buffer for the NUL, while code fields may use their full width, so CodeFieldText stops at
 * the first NUL or at the width, whichever comes first.
 */
#include "core/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace {
bool IsBlank(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // NUL is not a blank, which ends TrimLeft's scan at the end of the text.
  return (byte >= 1 && byte <= 32) || byte == 127;
}
}  // namespace

int CopyStringToBuffer(const std::string& text, char* buffer, int size) {
  if (size <= 0 || buffer == nullptr) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

void PutCodeField(char* field, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(text.size(), width);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
}

std::string_view CodeFieldText(const char* field, std::size_t width) {
  // The view points into the field itself and must not outlive it.
  return std::string_view(field, strnlen(field, width));
}

char* StringToStaticBuffer(const std::string& text) {
  static char buffer[kStaticBufferSize];
  CopyStringToBuffer(text, buffer, kStaticBufferSize);
  return buffer;
}

void TrimLeft(char* text) {
  if (text == nullptr) return;
  std::size_t skip = 0;
  while (IsBlank(text[skip])) ++skip;
  // The ranges overlap, hence memmove; the + 1 carries the NUL along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void TrimRight(char* text) {
  if (text == nullptr) return;
  std::size_t end = std::strlen(text);
  while (end > 0 && IsBlank(text[end - 1])) --end;
  text[end] = 0;
}

void TrimBlanks(char* text) {
  // Right side first, so TrimLeft has fewer bytes to move.
  TrimRight(text);
  TrimLeft(text);
}
