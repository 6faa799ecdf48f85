// Window messages the quote-service clients post to the main window.
#pragma once

#include "platform/WinTypes.h"

// A quote-service connection closed or was dropped. wParam 0; lParam 0 from the
// information client, 1 from the push client.
inline constexpr UINT UM_SERVER_DISCONNECTED = 2527;
