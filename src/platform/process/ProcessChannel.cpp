/*
 * Carries messages between processes of one user over Unix-domain sockets, one connection for each
 * message. SendToProcess connects to the receiver's socket and writes a fixed header followed by
 * the data. On the other side the serving thread accepts, checks the peer's user id, reads the
 * frame and posts a task, which calls the handler or posts to the top-level windows. The thread
 * and its tasks share a ChannelState, whose lock guards the handler and the open flag.
 */
#include "platform/process/ProcessChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {

constexpr char kMagic[4] = {'K', 'C', 'H', '1'};
constexpr int kFrameTimeoutMs = 2000;  // a peer that stalls mid-frame is dropped

#pragma pack(push, 1)
// Sent as raw memory in the machine's own byte order, which works because both ends run on the
// same machine. Packed, the fields add up to 4 + 4 + 8 + 8 + 4 + 4 = 32 bytes. Changing the layout
// breaks exchange with programs built with the old one.
struct FrameHeader {
  char magic[4];
  std::uint32_t msg;
  std::int64_t wParam;
  std::int64_t lParam;
  std::int32_t senderPid;
  std::uint32_t dataBytes;
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == 32);

// A folder of our own: made 0700, and refused when it is a link, someone
// else's, or open to others (a shared /tmp).
bool privateFolder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  // The result of mkdir is ignored, since the folder usually exists already; these checks decide.
  // lstat doesn't follow a link, so a link fails S_ISDIR. The mask 077 covers group and others:
  // 0700 passes, while 0755 leaves 055 and is refused.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string socketPath(int pid) {
  const std::string folder = ChannelFolder();
  return folder.empty() ? std::string() : folder + "/" + std::to_string(pid) + ".sock";
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  // The path must leave room for its terminating zero. An empty path means there is no usable
  // folder, and it fails here for both opening and sending.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  // False on a timeout, and also when poll reports only an error or hang-up.
  return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & events);
}

bool readExact(int fd, void* buffer, std::size_t bytes) {
  auto* p = static_cast<char*>(buffer);
  while (bytes > 0) {
    if (!waitFor(fd, POLLIN, kFrameTimeoutMs)) return false;
    const ssize_t n = ::read(fd, p, bytes);
    // Zero means the peer closed before the frame was complete. Only an interrupted call is tried
    // again.
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeExact(int fd, const void* buffer, std::size_t bytes) {
  const auto* p = static_cast<const char*>(buffer);
  while (bytes > 0) {
    // A peer that has closed gives an error here; without MSG_NOSIGNAL, SIGPIPE could end the
    // process. With zero bytes the loop never runs and the result is true, so a message without
    // data needs no special case.
    const ssize_t n = ::send(fd, p, bytes, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

// Asks the kernel for the user id at the other end. Both the serving thread and the sender use it.
bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

// Windows get only the number and the two integers; the data bytes reach a handler alone. Each
// handle is looked up again, so one without a record is skipped.
void postToTopLevelWindows(const ChannelMessage& m) {
  auto& registry = WindowRegistry::Instance();
  for (HWND h : registry.LiveHandles()) {
    auto rec = registry.Find(h);
    if (rec && rec->parent == 0) PostMessage(h, m.msg, static_cast<WPARAM>(m.wParam), static_cast<LPARAM>(m.lParam));
  }
}

}  // namespace

// What the serving thread and the tasks it posts share; the tasks keep it
// alive after the channel is closed, and then do nothing.
struct ChannelState {
  std::mutex mu;
  ProcessChannel::Handler handler;
  bool open = true;
};

class ProcessChannel::Impl {
 public:
  Impl() : state_(std::make_shared<ChannelState>()) {
    path_ = socketPath(::getpid());
    sockaddr_un addr{};
    // listenFd_ stays -1, which IsOpen reports as closed.
    if (!fillAddress(path_, addr)) return;
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (listenFd_ < 0 || wakeFd_ < 0) return;
    ::unlink(path_.c_str());  // left over from an earlier process with our id
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0) {
      ::close(listenFd_);
      // Marks the channel closed and keeps the destructor from closing the descriptor twice or
      // removing the path.
      listenFd_ = -1;
      return;
    }
    // Started last, because serve uses both descriptors at once.
    thread_ = std::thread([this] { serve(); });
  }

  ~Impl() {
    {
      // Closing comes first, so tasks already posted do nothing when they run. Then the thread is
      // woken and joined, and only after that are the descriptors it polls closed.
      std::lock_guard lock(state_->mu);
      state_->open = false;
    }
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
      thread_.join();
    }
    if (listenFd_ >= 0) {
      ::close(listenFd_);
      ::unlink(path_.c_str());
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  bool open() const { return listenFd_ >= 0; }

  void setHandler(Handler handler) {
    std::lock_guard lock(state_->mu);
    state_->handler = std::move(handler);
  }

 private:
  void serve() {
    for (;;) {
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Tested before the listening socket, so shutdown wins over connections still waiting.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ChannelMessage m;
      const bool ok = peerIsUs(fd) && readFrame(fd, m);
      ::close(fd);
      if (ok) deliver(std::move(m));
    }
  }

  static bool readFrame(int fd, ChannelMessage& m) {
    FrameHeader h{};
    if (!readExact(fd, &h, sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return false;
    // Checked before the resize, so the length in a header can't make us allocate more than the
    // limit.
    if (h.dataBytes > kMaxChannelData) return false;
    m.senderPid = h.senderPid;
    m.msg = h.msg;
    m.wParam = h.wParam;
    m.lParam = h.lParam;
    m.data.resize(h.dataBytes);
    return h.dataBytes == 0 || readExact(fd, m.data.data(), h.dataBytes);
  }

  void deliver(ChannelMessage m) {
    // The task holds the shared state and not this, because it may run after the channel is gone.
    // The handler is copied under the lock but called outside it, so a handler may itself call
    // SetHandler without a deadlock.
    PostTask([state = state_, m = std::move(m)] {
      Handler handler;
      {
        std::lock_guard lock(state->mu);
        if (!state->open) return;
        handler = state->handler;
      }
      if (handler)
        handler(m);
      else
        postToTopLevelWindows(m);
    });
  }

  std::shared_ptr<ChannelState> state_;
  std::string path_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
};

ProcessChannel::ProcessChannel() : impl_(std::make_unique<Impl>()) {}
ProcessChannel::~ProcessChannel() = default;
bool ProcessChannel::IsOpen() const { return impl_->open(); }
void ProcessChannel::SetHandler(Handler handler) { impl_->setHandler(std::move(handler)); }

std::string ChannelFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A runtime directory that is unset or not an absolute path is passed over for /tmp. Only the
  // last folder is created; its parent must exist.
  std::string folder =
      runtime && runtime[0] == '/' ? std::string(runtime) + "/kalo" : "/tmp/kalo-" + std::to_string(::getuid());
  return privateFolder(folder) ? folder : std::string();
}

bool SendToProcess(int pid, UINT msg, std::int64_t wParam, std::int64_t lParam, const std::string& data) {
  if (data.size() > kMaxChannelData) return false;
  sockaddr_un addr{};
  if (!fillAddress(socketPath(pid), addr)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  FrameHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.msg = msg;
  h.wParam = wParam;
  h.lParam = lParam;
  h.senderPid = static_cast<std::int32_t>(::getpid());
  h.dataBytes = static_cast<std::uint32_t>(data.size());
  // Stops at the first step that fails. True means the whole frame was handed to the socket, not
  // that the receiver has acted on it.
  const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && peerIsUs(fd) &&
                    writeExact(fd, &h, sizeof h) && writeExact(fd, data.data(), data.size());
  ::close(fd);
  return sent;
}

}  // namespace platform
