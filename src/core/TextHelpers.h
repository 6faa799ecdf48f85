// Text helpers shared by the whole system. Text is GBK bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Copies at most size - 1 bytes of `text` and a NUL into `buffer`; returns the
// bytes copied. Writes nothing and returns 0 when size <= 0.
int CopyStringToBuffer(const std::string& text, char* buffer, int size);

// Copies at most kStaticBufferSize - 1 bytes of `text` into one shared buffer
// and returns it; the next call overwrites it. GUI thread only.
inline constexpr int kStaticBufferSize = 512;
char* StringToStaticBuffer(const std::string& text);

// Blanks are the bytes 1-32 and 127. In place; a text of blanks becomes empty.
void TrimLeft(char* text);
void TrimRight(char* text);
void TrimBlanks(char* text);

// Fixed code fields of stored records (the 7-byte instrument code of alarms,
// drawn lines and reference lines): the text's bytes, zero-padded, cut to the
// width. A code that fills the field keeps every byte and has no terminator,
// so the field is read back by its width (CodeFieldText), never as a C string.
void PutCodeField(char* field, std::size_t width, std::string_view text);
template <std::size_t N>
void PutCodeField(char (&field)[N], std::string_view text) {
  PutCodeField(field, N, text);
}
std::string_view CodeFieldText(const char* field, std::size_t width);
