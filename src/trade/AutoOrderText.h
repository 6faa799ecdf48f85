// Text helpers of the automatic orders: formats written in UTF-8 in the
// source and filled with GBK values, fixed fields read as texts.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace autoorder {

// The format is converted to GBK first (its conversions are ASCII and GBK
// never uses '%' as a trail byte), then filled, so GBK arguments stay intact.
std::string GbkFormat(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));

// A fixed text field up to its NUL or its width.
inline std::string_view FieldView(const char* field, std::size_t width) {
  return std::string_view(field, strnlen(field, width));
}
template <std::size_t N>
std::string_view FieldView(const char (&field)[N]) {
  return FieldView(field, N);
}

bool ContainsText(std::string_view gbkText, const char* utf8Needle);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Copies text into a fixed field, cut at a GBK character boundary, NUL-terminated.
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text);

// "投机", "套利" or "保值" by hedge flag, and the short labels "投", "  套", "  保".
const char* HedgeName(char hedge);

}  // namespace autoorder

#include "platform/text/GbkText.h"

template <std::size_t N>
void autoorder::SetField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  platform::GbkCopyToField(text, field, N);
}
