// The fixed records of an indicator: its parameters and reference lines.
// CVxIndexParam is stored whole in the formula stores and export files, so its
// layout is part of those file formats and must not change.
#pragma once

#include <cstddef>
#include <cstdint>

// The natural layout has no padding, so no packing is needed (and the doubles
// stay aligned).
struct CVxIndexParam {
  char name[32];  // at most 31 bytes, NUL-terminated
  double minimum;
  double maximum;
  double defaultValue;
  double reserved;  // the editor writes 1.0; nothing reads it
  double current;   // the value the evaluator uses
};
static_assert(sizeof(CVxIndexParam) == 72);
static_assert(offsetof(CVxIndexParam, minimum) == 32);
static_assert(offsetof(CVxIndexParam, maximum) == 40);
static_assert(offsetof(CVxIndexParam, defaultValue) == 48);
static_assert(offsetof(CVxIndexParam, reserved) == 56);
static_assert(offsetof(CVxIndexParam, current) == 64);

// One horizontal reference line of an indicator's pane.
struct CVxIndexRefLine {
  std::int32_t decimals = 0;  // digits shown after the point
  double value = 0.0;
};
