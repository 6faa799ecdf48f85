// The engine's process-wide state (the calculation serial, the evaluator
// state cache, the column arena) belongs to the GUI thread, which calculates
// the indicators; nothing there is locked. Debug builds check it.
#pragma once

#ifndef NDEBUG
#include "platform/windows/MessageLoop.h"
#endif

inline void AssertFormulaThread([[maybe_unused]] const char* where) {
#ifndef NDEBUG
  platform::AssertGuiThread(where);
#endif
}
