/*
 * Formats and searches GBK texts, converting the UTF-8 literals of the source first; HedgeName
 * returns its label unconverted, in UTF-8.
 */
#include "trade/AutoOrderText.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/text/GbkCodec.h"

namespace autoorder {

std::string GbkFormat(const char* utf8Format, ...) {
  const std::string format = platform::GBK(utf8Format);
  va_list args;
  va_start(args, utf8Format);
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int n = std::vsnprintf(small, sizeof small, format.c_str(), args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(copy);
    return out;
  }
  // 511 bytes still fit beside the NUL; from 512 on the text is formatted again at its exact size.
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format.c_str(), copy);
    out.assign(big.data(), static_cast<std::size_t>(n));
  }
  va_end(copy);
  return out;
}

bool ContainsText(std::string_view gbkText, const char* utf8Needle) {
  return gbkText.find(platform::GBK(utf8Needle)) != std::string_view::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return platform::GbkEqualsNoCase(a, b); }

// Any other flag, zero included, counts as 投机.
const char* HedgeName(char hedge) {
  if (hedge == '2') return "套利";
  if (hedge == '3') return "保值";
  return "投机";
}

}  // namespace autoorder
