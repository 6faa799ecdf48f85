// Text helpers shared by the whole system. Text is GBK bytes.
#pragma once

#include <string>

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
