// Internal to the platform layer: the process's sockets by handle. Handles
// are our own numbers, never reused, each naming a POSIX descriptor that is
// always in non-blocking mode (blocking calls wait with poll, bounded).
// Thread-safe: entries are shared, their fields guarded by the table's lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sockets/WinSock.h"

namespace platform {

struct SocketEntry {
  SOCKET handle = INVALID_SOCKET;
  int fd = -1;
  int type = SOCK_STREAM_WS;
  bool blocking = true;  // as the caller sees it
  bool listening = false;
  bool connected = false;
  bool connectPending = false;  // a non-blocking connect not finished yet
  DWORD sendTimeoutMs = 0;
  DWORD recvTimeoutMs = 0;
  // Asynchronous selection.
  HWND hwnd = 0;
  UINT message = 0;
  long events = 0;
  bool everSelected = false;
  bool readArmed = false;   // FD_READ may be posted
  bool writeArmed = false;  // FD_WRITE is owed
  bool acceptArmed = false;
  bool closeReported = false;
};

class SocketTable {
 public:
  static SocketTable& Instance();

  // Takes ownership of fd; returns the new handle.
  SOCKET Add(int fd, int type);
  std::shared_ptr<SocketEntry> Find(SOCKET handle);
  // Removes the entry; the caller closes its descriptor.
  std::shared_ptr<SocketEntry> Remove(SOCKET handle);
  // Entries with a selection (events != 0), for the watcher.
  std::vector<std::shared_ptr<SocketEntry>> Selected();

  std::mutex& Lock() { return mu_; }

 private:
  std::mutex mu_;
  std::map<SOCKET, std::shared_ptr<SocketEntry>> entries_;
  SOCKET next_ = 0x100;
};

// The WinSock error number for an errno value.
int WsaErrorFromErrno(int error);

}  // namespace platform
