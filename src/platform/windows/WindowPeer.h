// What a window shown by a toolkit (a Qt form) lets the handle registry do to
// it. Core windows without a peer exist only as registry entries.
// GUI thread only.
#pragma once

#include "platform/windows/WinTypes.h"

namespace platform {

class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  virtual void PeerSetVisible(bool visible) = 0;
  virtual void PeerSetGeometry(const RECT& windowRect) = 0;
  virtual void PeerSetFocus() = 0;
  // The toolkit's own widget (a QWidget*), so message boxes can be owned by it.
  virtual void* PeerNativeWidget() = 0;
  // The window's off-screen image (a QImage*) that painting goes into.
  virtual void* PeerCanvas() = 0;
  // WM_PAINT was handled: show the image.
  virtual void PeerPainted() = 0;
};

}  // namespace platform
