// A message channel between programs of the same user on this machine, in
// place of posting window messages to another process's windows. Each
// program that wants to hear opens its channel: a local (Unix-domain) socket
// named after its process id in a folder only the user can enter, served by
// a thread of its own. A message carries a number, two integers and up to
// 64 KiB of bytes; on arrival it is posted to the program's top-level
// windows, or given to the handler when one is set (on the GUI thread).
// Connections from other users are refused (the peer's credentials are
// checked), as are frames that are too long.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

namespace platform {

struct ChannelMessage {
  int senderPid = 0;
  UINT msg = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  std::string data;
};

inline constexpr std::size_t kMaxChannelData = 64 * 1024;

class ProcessChannel {
 public:
  using Handler = std::function<void(const ChannelMessage&)>;
  // Opens this process's channel. GUI thread.
  ProcessChannel();
  // Closes it: the serving thread stops and the socket file goes.
  ~ProcessChannel();
  ProcessChannel(const ProcessChannel&) = delete;
  ProcessChannel& operator=(const ProcessChannel&) = delete;

  bool IsOpen() const;
  // Null: post to every top-level window (the default).
  void SetHandler(Handler handler);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The folder holding the channels: $XDG_RUNTIME_DIR/kalo, else
// /tmp/kalo-<uid>; made with mode 0700. Empty when it cannot be made safely.
std::string ChannelFolder();
// Sends one message to the channel of process pid. False when that process
// has no channel, or the message is too big. Any thread.
bool SendToProcess(int pid, UINT msg, std::int64_t wParam, std::int64_t lParam, const std::string& data = {});

}  // namespace platform
