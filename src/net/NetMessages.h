// Window messages the quote-service clients post to the main window.
#pragma once

#include "platform/windows/WinTypes.h"

// A quote-service connection closed or was dropped. wParam 0; lParam 0 from the
// information client, 1 from the push client.
inline constexpr UINT UM_SERVER_DISCONNECTED = 2527;

// Data from the information server for the main window; the high word of
// wParam names the kind (15 headlines, 31 a trend day that was refused).
inline constexpr UINT UM_SERVER_DATA = 2624;
