// Drag and drop between the program's windows, in the shape of the system's
// OLE drag and drop: a window registers a drop target; DoDragDrop carries the
// data along the mouse until it is dropped or cancelled, telling each target
// under the mouse as it enters, moves, leaves or is dropped on, and returns
// the effect the target chose. The mouse is followed by the drag host: a
// nested loop over Qt's input in production, a scripted path in tests
// (ScriptedDrags). GUI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;

namespace platform {

// The dragged data by format; "CF_TEXT" holds GBK text without its NUL.
struct DragData {
  std::map<std::string, std::string> formats;
  const std::string* Find(const std::string& format) const {
    auto it = formats.find(format);
    return it == formats.end() ? nullptr : &it->second;
  }
};

// A window's drop target. Points are screen coordinates; `keys` are MK_*
// flags; each answer is the effect the target would take (one of allowed, or
// DROPEFFECT_NONE).
class DropTarget {
 public:
  virtual ~DropTarget() = default;
  virtual DWORD DragEnter(const DragData& data, POINT point, DWORD keys, DWORD allowed) = 0;
  virtual DWORD DragOver(POINT point, DWORD keys, DWORD allowed) = 0;
  virtual void DragLeave() = 0;
  virtual DWORD Drop(const DragData& data, POINT point, DWORD keys, DWORD allowed) = 0;
};

// One drag in progress: finds the target under each point and tells it.
// Hosts drive it; it never outlives the DoDragDrop call.
class DragSession {
 public:
  DragSession(const DragData& data, DWORD allowed) : data_(data), allowed_(allowed) {}
  // The mouse is at the screen point: the effect the target there takes.
  DWORD MoveTo(POINT screen, DWORD keys);
  // Dropped at the last point: the effect taken (none without a target).
  DWORD Drop(DWORD keys);
  // Cancelled: the current target hears DragLeave.
  void Cancel();
  const DragData& Data() const { return data_; }

 private:
  const DragData& data_;
  DWORD allowed_;
  HWND target_ = 0;
  POINT last_{0, 0};
  DWORD lastEffect_ = DROPEFFECT_NONE;
};

class DragHost {
 public:
  virtual ~DragHost() = default;
  // Follows the mouse through the session until drop or cancel; the effect.
  virtual DWORD RunDrag(DragSession& session) = 0;
};

void SetDragHost(DragHost* host);
DragHost* CurrentDragHost();

// The visible window under a screen point (the deepest child), 0 when none.
HWND WindowAtScreenPoint(POINT screen);

}  // namespace platform

// The target stays registered until revoked or its window is destroyed; the
// caller keeps it alive meanwhile. False for a dead window or one that has a
// target already.
BOOL RegisterDragDrop(HWND hwnd, platform::DropTarget* target);
BOOL RevokeDragDrop(HWND hwnd);
// Runs the drag; *effect gets the effect taken (DROPEFFECT_NONE when it was
// cancelled or dropped where nothing accepts it). FALSE without a drag host.
BOOL DoDragDrop(const platform::DragData& data, DWORD allowed, DWORD* effect);
