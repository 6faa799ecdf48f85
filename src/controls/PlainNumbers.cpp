/*
 * Accepts a text as a number only after its whole length has passed a character check, and writes
 * the caller's value on success alone. The two parsers are independent and keep no state.
 */
#include "controls/PlainNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace controls {

bool ParsePlainDecimal(std::string_view text, double* value) {
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  int digits = 0, points = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && points == 0) {
      ++points;
    } else {
      return false;
    }
  }
  // An empty text, "-", "." and "-." get this far without a digit; "5." and ".5" have one and
  // pass.
  if (digits == 0) return false;
  // from_chars reads the C notation whatever the locale; it takes no '+'
  // and, like the check above, no blanks.
  double v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A digit string too long for a double is refused here.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParsePlainCount(std::string_view text, int* value) {
  if (text.empty()) return false;
  long long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Capping at each digit keeps v * 10 + 9 far inside long long however long the text:
    // "99999999999" stays at 2147483647.
    v = std::min<long long>(v * 10 + (c - '0'), std::numeric_limits<int>::max());
  }
  *value = static_cast<int>(v);
  return true;
}

}  // namespace controls
