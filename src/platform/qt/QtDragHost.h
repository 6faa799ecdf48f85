// The production drag host: a nested loop over Qt's input that follows the
// mouse until the button is let go (drop) or Escape is pressed (cancel), as
// the system's own drag loop does. The cursor shows the effect on offer.
// GUI thread only.
#pragma once

#include "platform/dragdrop/DragDrop.h"

namespace platform {

class QtDragHost final : public DragHost {
 public:
  DWORD RunDrag(DragSession& session) override;
};

}  // namespace platform
