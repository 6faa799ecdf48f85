// Reading the GBK text of an edit window, for the compile-from-editor and
// usage-from-editor operations. The window layer installs the reader; until
// then (and in tests without one) every window reads as empty.
#pragma once

#include <string>

#include "platform/windows/WinTypes.h"

using EditTextReader = std::string (*)(HWND edit);

void SetEditTextReader(EditTextReader reader);
std::string ReadEditText(HWND edit);
