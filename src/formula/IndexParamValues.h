// Per-user current values of indicator parameters, one record per indicator
// name with 16 period slots, in "iparam.dat" of the user data folder:
// int32 version 1, then records of a 16-byte name and 16 x 16 doubles
// (parameter-major: parameter p, slot s at 16 + (p * 16 + s) * 8). Slot 0 holds
// values saved for all periods, slots 1-14 the chart periods. GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>

class CVxIndex;

inline constexpr std::size_t kParamRecordSize = 2064;
inline constexpr int kParamSlots = 16;
inline constexpr const char* kParamValuesFile = "iparam.dat";

// Sets the current value of every parameter of the indicator and of every
// indicator chained behind it for the period slot: stored values clamped to
// the parameter's range, a non-finite one replaced by the default; without a
// file the definition's values. A file with a bad header is deleted.
void LoadIndexParamValues(CVxIndex* indicator, std::int8_t slot);
// Stores the indicator's current values (not its chain's): slot 0 for all
// periods, 1 to 14 for one. The file is replaced crash-safely; one with a bad
// header is replaced by one holding only this record.
void SaveIndexParamValues(const CVxIndex* indicator, std::int8_t slot);
