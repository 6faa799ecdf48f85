#include "controls/PlainNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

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
  if (digits == 0) return false;
  const double v = std::strtod(std::string(text).c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParsePlainCount(std::string_view text, int* value) {
  if (text.empty()) return false;
  long long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = std::min<long long>(v * 10 + (c - '0'), std::numeric_limits<int>::max());
  }
  *value = static_cast<int>(v);
  return true;
}

}  // namespace controls
