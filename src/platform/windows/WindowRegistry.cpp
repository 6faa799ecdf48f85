/*
 * Keeps the table of live windows and carries messages, painting and destruction through it, with
 * the Win32-named functions as a thin layer on top. A call looks up the shared record with Find,
 * changes it, and sends messages synchronously through Deliver, which prefers a replaced procedure
 * over the object. Handlers run without the table lock and may destroy any window, so code that
 * goes on after a message relies on its shared record or looks the handle up again. Invalidation
 * only sets flags; Paint turns them into messages later.
 */
#include "platform/windows/WindowRegistry.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/clock/TimerTable.h"
#include "platform/painting/WindowDcProvider.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowPeer.h"
#include "platform/windows/WindowState.h"

namespace platform {

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry* registry = new WindowRegistry;  // lives for the whole run; late destructors may still ask
  return *registry;
}

// The record is filled in before the lock is taken; the handle, the table entry and the alive bit
// are then set under one lock. The rectangle stores edges, not sizes: x = 10 with width 300 gives
// right = 310.
HWND WindowRegistry::Add(Window* object, const WindowParams& params) {
  auto rec = std::make_shared<WindowRecord>();
  rec->object = object;
  rec->parent = params.parent;
  rec->style = params.style;
  rec->exStyle = params.exStyle;
  rec->rect = RECT{params.x, params.y, params.x + params.width, params.y + params.height};
  rec->className = params.className;
  rec->title = params.title;
  rec->visible = (params.style & WS_VISIBLE) != 0;
  std::lock_guard lock(mu_);
  rec->hwnd = next_++;
  windows_.emplace(rec->hwnd, rec);
  SetAlive(rec->hwnd, true);
  return rec->hwnd;
}

// Called with mu_ held, so two callers can't both create the same page; readers take no lock.
// Handle 65601 is 65536 + 65, so it lives in page 1, word 1, bit 1.
void WindowRegistry::SetAlive(HWND hwnd, bool alive) {
  const std::size_t page = static_cast<std::size_t>(hwnd) >> kAlivePageShift;
  if (page >= kAlivePages) return;
  std::atomic<std::uint64_t>* bits = alivePages_[page].load(std::memory_order_acquire);
  if (!bits) {
    if (!alive) return;
    // The trailing () zeroes the words, and the release store below publishes the page only after
    // that, so a reader that sees the pointer sees cleared bits.
    bits = new std::atomic<std::uint64_t>[(std::size_t{1} << kAlivePageShift) / 64]();
    alivePages_[page].store(bits, std::memory_order_release);
  }
  const std::size_t bit = static_cast<std::size_t>(hwnd) & ((std::size_t{1} << kAlivePageShift) - 1);
  const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
  if (alive) {
    bits[bit >> 6].fetch_or(mask, std::memory_order_release);
  } else {
    bits[bit >> 6].fetch_and(~mask, std::memory_order_release);
  }
}

// The window stays findable through WM_NCDESTROY, its last message, and only then leaves the
// table. The local rec keeps the record usable after the erase.
bool WindowRegistry::Destroy(HWND hwnd) {
  AssertGuiThread("DestroyWindow");
  std::shared_ptr<WindowRecord> rec = Find(hwnd);
  if (!rec || rec->destroying) return false;
  // Set before any message goes out: a handler that destroys the same window again gets false
  // instead of a second round of messages.
  rec->destroying = true;
  if (KeyboardState::Instance().Focus() == hwnd) KeyboardState::Instance().SetFocus(0);
  Deliver(hwnd, WM_DESTROY, 0, 0);
  // Collected after WM_DESTROY, so children the handler destroyed are left out. The list is
  // complete before the first child goes, as each destruction changes the table.
  std::vector<HWND> children;
  for (HWND h : LiveHandles()) {
    auto child = Find(h);
    if (child && child->parent == hwnd) children.push_back(h);
  }
  for (HWND child : children) Destroy(child);
  TimerTable::Instance().KillAllOf(hwnd);
  Deliver(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lock(mu_);
    rec->alive = false;
    windows_.erase(hwnd);
    SetAlive(hwnd, false);
  }
  // Must come before owned.reset() below: the object's destructor then finds 0 and doesn't enter
  // Destroy again. An object deleted during WM_NCDESTROY has been detached, so this is skipped.
  if (rec->object) rec->object->hwnd_ = 0;
  KeyboardState::Instance().Forget(hwnd);
  MouseState::Instance().Forget(hwnd);
  rec->peer = nullptr;
  rec->ownedPeer.reset();
  rec->owned.reset();
  return true;
}

void WindowRegistry::Detach(HWND hwnd, Window* object) {
  std::lock_guard lock(mu_);
  auto it = windows_.find(hwnd);
  if (it != windows_.end() && it->second->object == object) it->second->object = nullptr;
}

// When the window is already gone nothing takes the object, and it is deleted as the call returns.
void WindowRegistry::Adopt(HWND hwnd, std::unique_ptr<Window> object) {
  auto rec = Find(hwnd);
  if (rec) rec->owned = std::move(object);
}

// The acquire loads pair with the release stores in SetAlive. A missing page means no handle in
// that range was ever registered. On another thread the answer can be out of date as soon as it is
// returned.
bool WindowRegistry::IsAlive(HWND hwnd) const {
  const std::size_t page = static_cast<std::size_t>(hwnd) >> kAlivePageShift;
  if (page < kAlivePages) {
    const std::atomic<std::uint64_t>* bits = alivePages_[page].load(std::memory_order_acquire);
    if (!bits) return false;
    const std::size_t bit = static_cast<std::size_t>(hwnd) & ((std::size_t{1} << kAlivePageShift) - 1);
    return (bits[bit >> 6].load(std::memory_order_acquire) >> (bit & 63)) & 1;
  }
  std::lock_guard lock(mu_);
  return windows_.count(hwnd) != 0;
}

// The caller shares ownership, so the record outlives its removal from the table; its alive flag
// then reads false.
std::shared_ptr<WindowRecord> WindowRegistry::Find(HWND hwnd) const {
  std::lock_guard lock(mu_);
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<HWND> WindowRegistry::LiveHandles() const {
  std::vector<HWND> handles;
  {
    std::lock_guard lock(mu_);
    handles.reserve(windows_.size());
    for (const auto& [h, rec] : windows_) handles.push_back(h);
  }
  // The hash map has no useful order; handles count up, so sorting them gives creation order.
  std::sort(handles.begin(), handles.end());
  return handles;
}

// mu_ is free again once Find returns. It isn't recursive, so a handler that called back into the
// registry would otherwise deadlock.
LRESULT WindowRegistry::Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> rec = Find(hwnd);  // keeps the record while the handler runs
  if (!rec) return 0;
  if (rec->subclassProc != nullptr) return rec->subclassProc(hwnd, msg, wParam, lParam);
  if (rec->object == nullptr) return 0;
  return rec->object->WndProc(msg, wParam, lParam);
}

LRESULT WindowRegistry::DeliverToObject(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> rec = Find(hwnd);
  if (!rec || rec->object == nullptr) return 0;
  return rec->object->WndProc(msg, wParam, lParam);
}

HWND WindowRegistry::FirstDirty() const {
  std::lock_guard lock(mu_);
  HWND first = 0;
  for (const auto& [h, rec] : windows_)
    if (rec->dirty && (first == 0 || h < first)) first = h;
  return first;
}

// Both flags are cleared before their handlers run, so an InvalidateRect made inside WM_PAINT
// survives and leads to another paint, unless the handler validates afterwards.
void WindowRegistry::Paint(HWND hwnd) {
  auto rec = Find(hwnd);
  if (!rec) return;
  rec->dirty = false;
  if (rec->eraseWanted) {
    rec->eraseWanted = false;
    WindowDcProvider* dcs = CurrentWindowDcProvider();
    HDC dc = dcs ? dcs->GetWindowDc(hwnd) : nullptr;
    Deliver(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (dc) dcs->ReleaseWindowDc(hwnd, dc);
  }
  Deliver(hwnd, WM_PAINT, 0, 0);
  // Looked up afresh, because the handler may have destroyed the window.
  if (auto after = Find(hwnd); after && after->peer) after->peer->PeerPainted();
}

void WindowRegistry::SetPeer(HWND hwnd, WindowPeer* peer) {
  auto rec = Find(hwnd);
  if (rec) rec->peer = peer;
}

void WindowRegistry::Reparent(HWND hwnd, HWND parent, const RECT& rect) {
  auto rec = Find(hwnd);
  // A window that was its own parent would make the walks up the parent chain endless.
  if (!rec || parent == hwnd) return;
  rec->parent = parent;
  rec->rect = rect;
}

void WindowRegistry::SetPeerFactory(std::function<std::unique_ptr<WindowPeer>(HWND)> factory) {
  peerFactory_ = std::move(factory);
}

// Climbs until a window has a peer, adding up the positions of the windows without one. A child at
// (10, 20) inside a peerless parent at (5, 5) gets origin (15, 25) in the grandparent's image. The
// peer window's own position isn't added. origin is left untouched when the result is null.
void* WindowRegistry::CanvasOf(HWND hwnd, POINT* origin) const {
  POINT offset{0, 0};
  for (auto rec = Find(hwnd); rec; rec = Find(rec->parent)) {
    if (rec->peer) {
      if (origin) *origin = offset;
      return rec->peer->PeerCanvas();
    }
    offset.x += rec->rect.left;
    offset.y += rec->rect.top;
  }
  return nullptr;
}

// Windows that are children, already have a peer, or come before a factory is set are left alone.
// Geometry goes first, so the peer has its place before it is shown.
void WindowRegistry::EnsurePeer(HWND hwnd) {
  auto rec = Find(hwnd);
  if (!rec || rec->peer || rec->parent != 0 || (rec->style & WS_CHILD) || !peerFactory_) return;
  rec->ownedPeer = peerFactory_(hwnd);
  rec->peer = rec->ownedPeer.get();
  if (!rec->peer) return;
  rec->peer->PeerSetGeometry(rec->rect);
  if (rec->visible) rec->peer->PeerSetVisible(true);
}

namespace {

// Windows of a registered class: every message goes to the class procedure.
class ClassProcWindow final : public Window {
 public:
  explicit ClassProcWindow(WNDPROC proc) : proc_(proc) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override { return proc_(Handle(), msg, wParam, lParam); }

 private:
  WNDPROC proc_;
};

std::string lowerCase(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can be; hence the cast
  // to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct ClassTable {
  std::mutex mu;
  std::map<std::string, WNDCLASSA> classes;
  ATOM nextAtom = 0xC000;
};

ClassTable& classTable() {
  static ClassTable* table = new ClassTable;
  return *table;
}

}  // namespace

}  // namespace platform

using platform::WindowRegistry;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) return 0;
  auto& table = platform::classTable();
  std::lock_guard lock(table.mu);
  // emplace keeps an existing entry, so the first registration wins: "List" and then "LIST" share
  // one key, and the second call returns 0.
  auto [it, inserted] = table.classes.emplace(platform::lowerCase(wc->lpszClassName), *wc);
  return inserted ? table.nextAtom++ : 0;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, void* instance, void* param) {
  // The procedure is copied out and the table lock dropped before the window is created. WM_CREATE
  // runs that procedure, which may register classes or create windows itself and would block on
  // the same mutex.
  WNDPROC proc = nullptr;
  {
    auto& table = platform::classTable();
    std::lock_guard lock(table.mu);
    auto it = table.classes.find(platform::lowerCase(className ? className : ""));
    if (it == table.classes.end()) return 0;
    proc = it->second.lpfnWndProc;
  }
  auto window = std::make_unique<platform::ClassProcWindow>(proc);
  platform::WindowParams params{exStyle, style, x, y, width, height, parent, className, title ? title : "", param};
  // Until Adopt, the local pointer owns the object, so a failed creation frees it here. Afterwards
  // the registry deletes it at the end of Destroy.
  if (!window->CreateHandle(params)) return 0;
  const HWND hwnd = window->Handle();
  WindowRegistry::Instance().Adopt(hwnd, std::move(window));
  if (auto rec = WindowRegistry::Instance().Find(hwnd)) rec->classProc = proc;
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) { return WindowRegistry::Instance().Destroy(hwnd) ? TRUE : FALSE; }

BOOL IsWindow(HWND hwnd) { return hwnd != 0 && WindowRegistry::Instance().IsAlive(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  return rec ? rec->parent : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SETCURSOR: {
      // The parent may set the cursor for its children; otherwise the arrow.
      const HWND parent = GetParent(hwnd);
      // A parent that also falls back to this procedure asks its own parent in turn, so the
      // question climbs until some handler answers nonzero.
      if (parent != 0 && WindowRegistry::Instance().Deliver(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return FALSE;
    }
    default:
      return 0;
  }
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The show state is applied for every command, but the peer call, WM_SHOWWINDOW and the repaint
// happen only when visibility flips.
BOOL ShowWindow(HWND hwnd, int cmd) {
  platform::AssertGuiThread("ShowWindow");
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  const bool was = rec->visible;
  const bool now = cmd != SW_HIDE;
  platform::ApplyShowState(hwnd, cmd);
  if (was != now) {
    // Must precede EnsurePeer, which reads this flag to decide whether to show the new peer.
    rec->visible = now;
    if (now && !rec->peer) {
      WindowRegistry::Instance().EnsurePeer(hwnd);  // shows it when it makes one
    } else if (rec->peer) {
      rec->peer->PeerSetVisible(now);
    }
    WindowRegistry::Instance().Deliver(hwnd, WM_SHOWWINDOW, now ? 1 : 0, 0);
    if (now) InvalidateRect(hwnd, nullptr, TRUE);
    if (!now) platform::MouseState::Instance().Withdraw(hwnd);
  }
  return was ? TRUE : FALSE;
}

// One hidden ancestor is enough for FALSE. The walk ends at a parent handle that isn't found,
// which includes 0 for top-level windows.
BOOL IsWindowVisible(HWND hwnd) {
  auto& registry = WindowRegistry::Instance();
  auto rec = registry.Find(hwnd);
  if (!rec) return FALSE;
  for (; rec; rec = registry.Find(rec->parent))
    if (!rec->visible || !rec->hostShown) return FALSE;
  return TRUE;
}

// The record and the peer are updated before any message, so handlers already see the new
// rectangle. Going from {10, 10, 110, 60} to the same corner at 200 by 50 sends WM_SIZE alone.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  platform::AssertGuiThread("MoveWindow");
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  const RECT old = rec->rect;
  rec->rect = RECT{x, y, x + width, y + height};
  if (rec->peer) rec->peer->PeerSetGeometry(rec->rect);
  auto& registry = WindowRegistry::Instance();
  if (old.left != x || old.top != y)
    registry.Deliver(hwnd, WM_MOVE, 0, static_cast<LPARAM>(MAKELONG(x & 0xFFFF, y & 0xFFFF)));
  if (old.right - old.left != width || old.bottom - old.top != height)
    registry.Deliver(hwnd, WM_SIZE, 0, static_cast<LPARAM>(MAKELONG(width & 0xFFFF, height & 0xFFFF)));
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  const RECT r = rec->rect;
  // A suppressed part is replaced by its current value, so MoveWindow finds no difference there
  // and sends no message for it.
  if (flags & SWP_NOMOVE) x = r.left, y = r.top;
  if (flags & SWP_NOSIZE) cx = r.right - r.left, cy = r.bottom - r.top;
  MoveWindow(hwnd, x, y, cx, cy, FALSE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

// The client area is the full window size, with no frame taken off: {10, 20, 60, 50} gives {0, 0,
// 50, 30}.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec || rect == nullptr) return FALSE;
  RECT r = rec->rect;
  // Each ancestor's corner is added because a rectangle is relative to its parent: {10, 20, 60,
  // 50} in a top-level window at (100, 200) becomes {110, 220, 160, 250}.
  for (auto p = WindowRegistry::Instance().Find(rec->parent); p; p = WindowRegistry::Instance().Find(p->parent)) {
    r.left += p->rect.left, r.right += p->rect.left;
    r.top += p->rect.top, r.bottom += p->rect.top;
  }
  *rect = r;
  return TRUE;
}

// Marks the whole window, whatever rect says. Calls made before the next paint merge into one.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!platform::IsGuiThread()) {  // the paint state belongs to the GUI thread
    if (!IsWindow(hwnd)) return FALSE;
    // The window may die before the task runs; the repeated call then finds no record and does
    // nothing.
    PostTask([hwnd, erase] { InvalidateRect(hwnd, nullptr, erase); });
    return TRUE;
  }
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  rec->dirty = true;
  // A pending erase sticks: a later call with erase FALSE doesn't cancel it.
  rec->eraseWanted = rec->eraseWanted || erase;
  platform::WakeLoop();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  platform::AssertGuiThread("ValidateRect");
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  rec->dirty = false;
  // Validating also drops a pending erase, so no WM_ERASEBKGND follows.
  rec->eraseWanted = false;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  platform::AssertGuiThread("UpdateWindow");
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  if (rec->dirty) WindowRegistry::Instance().Paint(hwnd);
  return TRUE;
}

// The order matters: invalidating comes before updating, so RDW_INVALIDATE with RDW_UPDATENOW
// paints before the call returns. Adding RDW_VALIDATE clears the mark in between, and nothing is
// painted.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags) {
  platform::AssertGuiThread("RedrawWindow");
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}
