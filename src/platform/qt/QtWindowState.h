// The Qt side of the window-state services: monitors from QScreen and
// cursor shapes applied as the application's cursor. The Qt backend calls
// it at start. GUI thread only.
#pragma once

namespace platform {

void UseQtScreensAndCursors();

}  // namespace platform
