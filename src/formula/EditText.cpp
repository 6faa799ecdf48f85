/*
 * Forwards edit-window reads to one installed callback, guarding against null inputs.
 */
#include "formula/EditText.h"

namespace {
EditTextReader g_reader = nullptr;
}

void SetEditTextReader(EditTextReader reader) { g_reader = reader; }

std::string ReadEditText(HWND edit) { return g_reader && edit ? g_reader(edit) : std::string(); }
