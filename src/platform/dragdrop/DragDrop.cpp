/*
 * Runs a drag by turning screen points into calls on registered targets. DoDragDrop hands the
 * installed host a session; its MoveTo finds the window under the point, climbs to the nearest one
 * with a target, and sends enter, over or leave, while Drop and Cancel end the drag. Targets are
 * looked up again by handle on each call, so one revoked or destroyed in the middle of a drag is
 * no longer called.
 */
#include "platform/dragdrop/DragDrop.h"

#include <unordered_map>

#include "platform/windows/MessageLoop.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {

DragHost* gHost = nullptr;

// Registered targets by window; a destroyed window's entry is dropped when
// it is next looked at (handles are never reused, so it cannot be found again).
std::unordered_map<HWND, DropTarget*>& targets() {
  static auto* map = new std::unordered_map<HWND, DropTarget*>;
  return *map;
}

bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The window with a target at or above hwnd.
HWND targetWindow(HWND hwnd) {
  auto& map = targets();
  for (HWND h = hwnd; h != 0; h = GetParent(h)) {
    auto it = map.find(h);
    if (it == map.end()) continue;
    if (IsWindow(h)) return h;
    map.erase(it);
  }
  return 0;
}

DropTarget* targetOf(HWND hwnd) {
  auto it = targets().find(hwnd);
  return it == targets().end() || !IsWindow(hwnd) ? nullptr : it->second;
}

DWORD allowedOnly(DWORD effect, DWORD allowed) { return effect & allowed; }

}  // namespace

void SetDragHost(DragHost* host) { gHost = host; }
DragHost* CurrentDragHost() { return gHost; }

HWND WindowAtScreenPoint(POINT screen) {
  auto& registry = WindowRegistry::Instance();
  HWND top = 0;
  for (HWND h : registry.LiveHandles()) {  // creation order: the last hit lies on top
    auto rec = registry.Find(h);
    if (rec && rec->parent == 0 && rec->visible && contains(rec->rect, screen)) top = h;
  }
  if (top == 0) return 0;
  auto rec = registry.Find(top);
  // The child search wants client coordinates, taken here from the window's top left corner:
  // screen (130, 70) over a window at (100, 50) becomes (30, 20).
  return ChildWindowFromPointDeep(top, POINT{screen.x - rec->rect.left, screen.y - rec->rect.top}, nullptr);
}

DWORD DragSession::MoveTo(POINT screen, DWORD keys) {
  last_ = screen;
  const HWND now = targetWindow(WindowAtScreenPoint(screen));
  // Both are 0 while no target is under the mouse, so that case goes on to the code below and
  // yields DROPEFFECT_NONE.
  if (now != target_) {
    if (DropTarget* old = targetOf(target_)) old->DragLeave();
    target_ = now;
    DropTarget* entered = targetOf(target_);
    lastEffect_ = entered ? allowedOnly(entered->DragEnter(data_, screen, keys, allowed_), allowed_) : DROPEFFECT_NONE;
    return lastEffect_;
  }
  DropTarget* current = targetOf(target_);
  lastEffect_ = current ? allowedOnly(current->DragOver(screen, keys, allowed_), allowed_) : DROPEFFECT_NONE;
  return lastEffect_;
}

DWORD DragSession::Drop(DWORD keys) {
  DropTarget* current = targetOf(target_);
  // Cleared before the target is called, so a later Cancel sends no DragLeave after the drop.
  target_ = 0;
  if (!current) return DROPEFFECT_NONE;
  if (lastEffect_ == DROPEFFECT_NONE) {  // the target refused it where it was let go
    current->DragLeave();
    return DROPEFFECT_NONE;
  }
  // The drop lands at the last point given to MoveTo, as the caller passes only the keys.
  return allowedOnly(current->Drop(data_, last_, keys, allowed_), allowed_);
}

void DragSession::Cancel() {
  if (DropTarget* current = targetOf(target_)) current->DragLeave();
  target_ = 0;
}

}  // namespace platform

BOOL RegisterDragDrop(HWND hwnd, platform::DropTarget* target) {
  platform::AssertGuiThread("RegisterDragDrop");
  if (!IsWindow(hwnd) || target == nullptr) return FALSE;
  // emplace leaves an existing entry alone, so a second target for the same window is refused
  // until RevokeDragDrop.
  auto [it, inserted] = platform::targets().emplace(hwnd, target);
  return inserted ? TRUE : FALSE;
}

BOOL RevokeDragDrop(HWND hwnd) { return platform::targets().erase(hwnd) != 0 ? TRUE : FALSE; }

BOOL DoDragDrop(const platform::DragData& data, DWORD allowed, DWORD* effect) {
  platform::AssertGuiThread("DoDragDrop");
  if (effect) *effect = DROPEFFECT_NONE;
  if (!platform::gHost) return FALSE;
  platform::DragSession session(data, allowed);
  DWORD taken = DROPEFFECT_NONE;
  {
    platform::ModalScope modal;
    taken = platform::gHost->RunDrag(session);
  }
  if (effect) *effect = taken;
  // TRUE says that the drag ran, even when nothing was dropped; the outcome is in effect.
  return TRUE;
}
