// Per-window values and window subclassing: a window's procedure can be
// replaced (SetWindowLongPtrA with GWLP_WNDPROC) by one that handles some
// messages and passes the rest to the procedure it replaced (CallWindowProcA),
// as the forms do with list-view headers, edits and popup-menu windows.
// Chains nest: each replacement remembers the one before it. For a window
// owned by an object, the first procedure in the chain is ObjectWindowProc,
// which hands the message to the object's WndProc.
// GUI thread only.
#pragma once

#include <cstdint>

#include "platform/windows/WindowRegistry.h"

using LONG_PTR = std::intptr_t;

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// The value at index; 0 for an unknown index or a dead window.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// Sets the value at index and returns the previous one; 0 (and nothing
// changed) for an unknown index, a dead window or a null procedure.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
// Calls a procedure taken from GWLP_WNDPROC; 0 for a null procedure.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace platform {
// The procedure of a window whose messages go to its object.
LRESULT ObjectWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace platform
