#include "net/ESockWnd.h"

#include <array>
#include <mutex>

#include "net/ESock.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

namespace {

struct SocketLayer {
  // Guarded: login threads create and close their sockets while the GUI
  // thread searches the table for a notification's owner.
  std::mutex tableLock;
  std::array<ESock*, ESockWnd::kMaxSockets> table{};
  std::size_t count = 0;
  // GUI thread only.
  std::array<MSG, ESockWnd::kMaxQueuedEvents> queue{};
  std::size_t queued = 0;
  ESockWnd* window = nullptr;
};

SocketLayer& Layer() {
  static auto* layer = new SocketLayer;  // lives for the whole run, like the window
  return *layer;
}

void CreateWindowIfMissing() {
  SocketLayer& layer = Layer();
  if (layer.window) return;
  auto* window = new ESockWnd;
  if (window->Create(0, 0, 0, 0, 0, 0, 0)) {
    layer.window = window;
    return;
  }
  MessageBox(0, "网络窗口初始化失败。  ", "错误", MB_TOPMOST | MB_ICONERROR);
  delete window;
}

ESock* OwnerOf(SOCKET handle) {
  SocketLayer& layer = Layer();
  std::lock_guard lock(layer.tableLock);
  for (std::size_t i = 0; i < layer.count; ++i) {
    if (layer.table[i]->m_hSocket == handle) return layer.table[i];
  }
  return nullptr;
}

void Append(const MSG& msg) {
  SocketLayer& layer = Layer();
  if (layer.queued >= layer.queue.size()) return;  // full: dropped until the next drain
  layer.queue[layer.queued++] = msg;
}

void Drain() {
  SocketLayer& layer = Layer();
  for (std::size_t i = 0; i < layer.queued && i < layer.queue.size(); ++i) {
    const MSG record = layer.queue[i];
    if (record.message == WM_SOCKET_NOTIFY) ESockWnd::Dispatch(record.wParam, record.lParam);
  }
  layer.queued = 0;
}

}  // namespace

ESockWnd::~ESockWnd() = default;

LRESULT ESockWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_SOCKET_NOTIFY) return EWnd::WndProc(msg, wParam, lParam);
  Append(MSG{m_hWnd, msg, wParam, lParam, 0, POINT{0, 0}});
  Drain();
  return 0;
}

ESockWnd* ESockWnd::Instance() {
  if (platform::IsGuiThread()) {
    CreateWindowIfMissing();
  } else if (!Layer().window) {
    // Windows belong to the GUI thread; a socket made first on a login
    // thread has its window made there.
    platform::MessageQueue::Instance().CallAndWait(&CreateWindowIfMissing);
  }
  return Layer().window;
}

HWND ESockWnd::Handle() {
  ESockWnd* window = Layer().window;
  return window ? window->m_hWnd : 0;
}

bool ESockWnd::AddSocket(ESock* socket, SOCKET handle) {
  SocketLayer& layer = Layer();
  std::lock_guard lock(layer.tableLock);
  if (layer.count >= kMaxSockets) return false;
  // Set under the lock the GUI thread searches by: never a table entry
  // whose handle is still being written.
  socket->m_hSocket = handle;
  layer.table[layer.count++] = socket;
  return true;
}

void ESockWnd::RemoveSocket(ESock* socket) {
  SocketLayer& layer = Layer();
  std::lock_guard lock(layer.tableLock);
  for (std::size_t i = 0; i < layer.count; ++i) {
    if (layer.table[i] != socket) continue;
    for (std::size_t j = i + 1; j < layer.count; ++j) layer.table[j - 1] = layer.table[j];  // keeps the order
    layer.table[--layer.count] = nullptr;
    return;
  }
}

std::size_t ESockWnd::SocketCount() {
  SocketLayer& layer = Layer();
  std::lock_guard lock(layer.tableLock);
  return layer.count;
}

void ESockWnd::Dispatch(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0 && lParam == 0) return;
  ESock* owner = OwnerOf(static_cast<SOCKET>(wParam));
  if (!owner) return;
  const WORD event = LOWORD(static_cast<std::uintptr_t>(lParam));
  int error = HIWORD(static_cast<std::uintptr_t>(lParam));
  switch (event) {
    case FD_READ: {
      unsigned long waiting = 0;
      if (!owner->IoCtl(FIONREAD, &waiting)) error = owner->LastError();
      // A read notice with nothing to read and no error is stale: ignored.
      if (waiting > 0 || error != 0) owner->OnRead(error);
      break;
    }
    case FD_WRITE:
      owner->OnWrite(error);
      break;
    case FD_OOB:
      owner->OnOutOfBand(error);
      break;
    case FD_ACCEPT:
      owner->OnAccept(error);
      break;
    case FD_CONNECT:
      owner->OnConnect(error);
      break;
    case FD_CLOSE:
      owner->OnClose(error);
      break;
    default:
      break;
  }
}
