// The numbers the system's number fields hold, read one way everywhere: a
// field's text is its number only when all of it is, so a typed "3,850" or a
// pasted "0x10" is never read as part of itself. Pure functions.
#pragma once

#include <string_view>

namespace controls {

// A decimal field (prices, amounts, parameters): an optional leading '-',
// digits and at most one '.', nothing else (no blanks, group separators,
// exponent, hexadecimal, "inf" or "nan"). False, with *value untouched, for
// any other text.
bool ParsePlainDecimal(std::string_view text, double* value);
// A count field (volumes, seconds, ticks): digits only, nothing else; a count
// beyond the int range reads as the largest int, for the field's range check.
bool ParsePlainCount(std::string_view text, int* value);

}  // namespace controls
