/*
 * Reads and writes the per-window values held in the WindowRecord and lets a caller swap the
 * window's procedure. A swap returns the procedure that was in force; the new one passes messages
 * on to it through CallWindowProcA, until ObjectWindowProc ends the chain at the object.
 */
#include "platform/windows/WindowLong.h"

#include "platform/windows/MessageLoop.h"

namespace platform {

// Goes through DeliverToObject because Deliver would call the replacement again, and a replacement
// that passes a message down would recurse without end.
LRESULT ObjectWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return WindowRegistry::Instance().DeliverToObject(hwnd, msg, wParam, lParam);
}

}  // namespace platform

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  platform::AssertGuiThread("GetWindowLongPtrA");
  auto rec = platform::WindowRegistry::Instance().Find(hwnd);
  if (!rec) return 0;
  switch (index) {
    case GWLP_WNDPROC: {
      WNDPROC proc = rec->subclassProc ? rec->subclassProc : &platform::ObjectWindowProc;
      return reinterpret_cast<LONG_PTR>(proc);
    }
    case GWL_STYLE:
      return static_cast<LONG_PTR>(rec->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(rec->exStyle);
    case GWLP_USERDATA:
      return rec->userData;
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  platform::AssertGuiThread("SetWindowLongPtrA");
  auto rec = platform::WindowRegistry::Instance().Find(hwnd);
  if (!rec) return 0;
  // Read before anything is written: this is what the caller chains to or later puts back.
  const LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: {
      auto proc = reinterpret_cast<WNDPROC>(value);
      if (proc == nullptr) return 0;
      // Putting the object's own procedure back ends the subclassing.
      rec->subclassProc = proc == &platform::ObjectWindowProc ? nullptr : proc;
      return previous;
    }
    case GWL_STYLE:
      // Changes the stored bits only; the record's visible flag stays as it was, whatever
      // WS_VISIBLE says.
      rec->style = static_cast<DWORD>(value);
      return previous;
    case GWL_EXSTYLE:
      rec->exStyle = static_cast<DWORD>(value);
      return previous;
    case GWLP_USERDATA:
      rec->userData = value;
      return previous;
    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}
