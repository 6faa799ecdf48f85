// The window handle registry: handle -> window object, parent, geometry,
// visibility and paint state. Handles count up from 1 and are never reused in
// a run, so a stale handle can only miss: a message, timer or call for a
// destroyed window is dropped (0 / FALSE), never delivered to another window.
// Also the Win32-named window functions the system's code calls.
// Thread-safety: IsWindow and the lookup used by PostMessage may be called
// from any thread; everything else is for the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/windows/WinTypes.h"
#include "platform/windows/Window.h"
#include "platform/windows/WindowPeer.h"

namespace platform {

struct WindowRecord {
  HWND hwnd = 0;
  Window* object = nullptr;       // cleared when the object goes first
  std::unique_ptr<Window> owned;  // class-procedure windows belong to the registry
  HWND parent = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // window rectangle in the parent's client coordinates
  std::string className;
  std::string title;
  WindowPeer* peer = nullptr;
  // A replaced window procedure (GWLP_WNDPROC): messages go to it instead of
  // the object; it reaches the object through the procedure it replaced.
  LRESULT (*subclassProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
  LRESULT (*classProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;  // windows of a registered class
  std::intptr_t userData = 0;                                  // GWLP_USERDATA
  int showState = 1;                                           // SW_SHOWNORMAL, SW_MINIMIZE or SW_MAXIMIZE
  RECT normalRect{};                      // the rectangle to restore to, while minimised or maximised
  bool disabled = false;                  // EnableWindow(FALSE)
  std::unique_ptr<WindowPeer> ownedPeer;  // made by the peer factory for a shown top-level window
  bool visible = false;                   // its own shown state (WS_VISIBLE); it shows only while its parents do
  // False while the toolkit hides a handle-less widget the window sits in
  // (a form embedded in plain widgets of another form).
  bool hostShown = true;
  bool dirty = false;  // needs WM_PAINT
  bool eraseWanted = false;
  bool destroying = false;
  bool alive = true;
};

class WindowRegistry {
 public:
  static WindowRegistry& Instance();

  // GUI thread. Registers a window for the object and returns its new handle.
  HWND Add(Window* object, const WindowParams& params);
  // GUI thread. Full destruction: WM_DESTROY, children, WM_NCDESTROY, then the handle is dead.
  bool Destroy(HWND hwnd);
  // The object stops receiving messages (its destructor runs).
  void Detach(HWND hwnd, Window* object);
  // Takes ownership of an object whose lifetime is its window's.
  void Adopt(HWND hwnd, std::unique_ptr<Window> object);

  // Any thread.
  bool IsAlive(HWND hwnd) const;
  // GUI thread: the record, or null for a dead or unknown handle.
  std::shared_ptr<WindowRecord> Find(HWND hwnd) const;
  // GUI thread: handles of live windows in creation order.
  std::vector<HWND> LiveHandles() const;
  // GUI thread: calls the window's procedure at once (0 when the window is gone).
  LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // GUI thread: the window object's own handler, past any replaced procedure.
  LRESULT DeliverToObject(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // GUI thread: the first window (in creation order) that needs painting, 0 when none.
  HWND FirstDirty() const;
  // GUI thread: WM_ERASEBKGND when an erase is pending, then WM_PAINT. The
  // window counts as painted before its handler runs, so a handler that
  // never validates cannot make the loop spin.
  void Paint(HWND hwnd);

  void SetPeer(HWND hwnd, WindowPeer* peer);
  // A window placed inside another one after its creation (a form embedded
  // in a form): its parent and its rectangle in the new parent's client
  // coordinates. Nothing is sent; the window object does the moving itself.
  void Reparent(HWND hwnd, HWND parent, const RECT& rect);
  // Makes on-screen peers for plain top-level windows (popups such as the
  // tooltip) when they are first shown; null: such windows stay off screen.
  void SetPeerFactory(std::function<std::unique_ptr<WindowPeer>(HWND)> factory);
  // The off-screen image a window paints into: its own peer's, or that of
  // the nearest ancestor with a peer. origin gets the window's client origin
  // in that image. Null when no ancestor is on screen.
  void* CanvasOf(HWND hwnd, POINT* origin) const;

  // GUI thread: a shown plain top-level window gets its peer from the factory.
  void EnsurePeer(HWND hwnd);

 private:
  WindowRegistry() = default;
  void SetAlive(HWND hwnd, bool alive);
  // One bit per handle, read by IsAlive from any thread without the lock (a
  // post from a worker thread must not queue up behind the GUI thread's
  // look-ups): pages of 2^16 handles, made as handles reach them, never freed.
  // Handles beyond the pages are answered under the lock.
  static constexpr std::size_t kAlivePageShift = 16;
  static constexpr std::size_t kAlivePages = 4096;
  std::atomic<std::atomic<std::uint64_t>*> alivePages_[kAlivePages] = {};
  mutable std::mutex mu_;
  std::unordered_map<HWND, std::shared_ptr<WindowRecord>> windows_;
  HWND next_ = 1;
  std::function<std::unique_ptr<WindowPeer>(HWND)> peerFactory_;
};

}  // namespace platform

// Win32-style window functions. GUI thread only unless said otherwise.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using ATOM = WORD;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  void* hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct CREATESTRUCTA {
  void* lpCreateParams;
  void* hInstance;
  void* hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

// Registers a class procedure under a name (case-insensitive); 0 when the name is taken.
ATOM RegisterClassA(const WNDCLASSA* wc);
// Creates a window of a registered class; its messages go to the class procedure.
// 0 when the class is unknown or WM_CREATE answered -1.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, void* instance, void* param);
BOOL DestroyWindow(HWND hwnd);
// Any thread.
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
// The default procedure: WM_CLOSE destroys the window, WM_PAINT validates it,
// WM_NCHITTEST answers "client"; everything else answers 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ShowWindow(HWND hwnd, int cmd);  // returns whether it was visible before
// Whether the window and all its parents are shown.
BOOL IsWindowVisible(HWND hwnd);
// Moves and sizes; WM_MOVE and WM_SIZE follow when they changed.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // in screen coordinates
// Marks the window for painting; WM_PAINT follows once the queue is empty.
// Any thread: from another thread the mark is carried to the GUI thread.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Sends WM_PAINT now when the window needs painting.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);
