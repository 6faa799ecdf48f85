// The socket layer's hidden window and process-wide state: the table of open
// sockets (64 at most, creation order), the queue of notifications (64
// records) and the window itself, created by the first ESock and kept for
// the rest of the run.
#pragma once

#include <cstddef>

#include "platform/sockets/WinSock.h"
#include "platform/windows/EWnd.h"

class ESock;

class ESockWnd : public EWnd {
 public:
  static constexpr std::size_t kMaxSockets = 64;
  static constexpr std::size_t kMaxQueuedEvents = 64;

  ~ESockWnd() override;
  // Queues a notification (message 883) and dispatches everything queued.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The socket window, created when missing (on the GUI thread); null when
  // its creation failed, after the user was told.
  static ESockWnd* Instance();
  static HWND Handle();

  // The socket table. Add fails when it is full.
  // Enters the socket with its new handle (set in the same step, under the
  // table's lock).
  static bool AddSocket(ESock* socket, SOCKET handle);
  static void RemoveSocket(ESock* socket);
  static std::size_t SocketCount();

  // Runs one notification: wParam the socket handle, lParam the event in the
  // low word and the error in the high word.
  static void Dispatch(WPARAM wParam, LPARAM lParam);
};
