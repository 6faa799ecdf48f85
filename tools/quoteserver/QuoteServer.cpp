#include "quoteserver/QuoteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quoteserver/AddressHandler.h"
#include "quoteserver/Connection.h"
#include "quoteserver/InfoHandler.h"
#include "quoteserver/PackedDate.h"
#include "quoteserver/RealtimeHandler.h"

namespace quoteserver {
namespace {

constexpr int kIdleMs = 5;

}  // namespace

QuoteServer::QuoteServer(ServerOptions options) : options_(std::move(options)), sessions_(options_.seed) {
  clock_ = options_.simulatedStartMs ? std::make_unique<ServerClock>(*options_.simulatedStartMs)
                                     : std::make_unique<ServerClock>();
  market_ =
      std::make_unique<SyntheticMarket>(options_.seed, *clock_, options_.ticksPerMinute, options_.futuresInstruments);
  files_ = std::make_unique<MarketFiles>(*market_);
  news_ = std::make_unique<NewsDesk>(options_.seed, market_->today());
  ctx_ = std::unique_ptr<ServerContext>(
      new ServerContext{options_, *clock_, options_.accounts, sessions_, *market_, *files_, *news_, {127, 0, 0, 1}});
  in_addr addr{};
  if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &addr) == 1) std::memcpy(ctx_->ipv4, &addr, 4);
}

QuoteServer::~QuoteServer() { stop(); }

bool QuoteServer::start(std::string* error) {
  const std::uint16_t wanted[3] = {options_.addressPort, options_.infoPort, options_.realtimePort};
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(wanted[i]);
    std::memcpy(&sa.sin_addr, ctx_->ipv4, 4);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
      if (error)
        *error =
            "cannot listen on " + options_.bindAddress + ":" + std::to_string(wanted[i]) + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      stop();
      return false;
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    listeners_[i] = fd;
    ports_[i] = ntohs(sa.sin_port);
  }
  if (!workers_.open()) {
    if (error) *error = "cannot create the wake-up pipe";
    stop();
    return false;
  }
  ctx_->log("listening: address " + std::to_string(ports_[0]) + ", information " + std::to_string(ports_[1]) +
            ", real-time " + std::to_string(ports_[2]));
  workers_.startAccepting([this] { acceptLoop(); });
  return true;
}

void QuoteServer::stop() {
  workers_.stop();
  for (int& fd : listeners_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void QuoteServer::acceptLoop() {
  while (!workers_.stopping()) {
    pollfd fds[4] = {{listeners_[0], POLLIN, 0},
                     {listeners_[1], POLLIN, 0},
                     {listeners_[2], POLLIN, 0},
                     {workers_.wakeFd(), POLLIN, 0}};
    if (::poll(fds, 4, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[3].revents) return;
    for (int i = 0; i < 3; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      const int fd = ::accept4(listeners_[i], nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int number = ++accepted_[i];
      workers_.spawn(fd, [this, fd, i, number] { serve(fd, static_cast<Port>(i), number); });
    }
  }
}

void QuoteServer::serve(int fd, Port port, int number) {
  const std::uint64_t seed =
      options_.seed ^ (static_cast<std::uint64_t>(port) << 40) ^ static_cast<std::uint64_t>(number);
  {
    Connection conn(fd, port, number, options_.faults.forConnection(port, number), seed,
                    &writes_[static_cast<int>(port)]);
    std::unique_ptr<PortHandler> handler;
    switch (port) {
      case Port::Address:
        handler = std::make_unique<AddressHandler>(*ctx_);
        break;
      case Port::Info:
        handler = std::make_unique<InfoHandler>(*ctx_);
        break;
      case Port::Realtime:
        handler = std::make_unique<RealtimeHandler>(*ctx_);
        break;
    }
    bool open = true;
    while (open && !workers_.stopping() && conn.open()) {
      if (!conn.readAvailable(kIdleMs)) break;
      bool bad = false;
      while (open) {
        std::optional<Packet> request = conn.nextPacket(bad);
        if (bad) {
          ctx_->log("bad request header: closing");
          open = false;
        }
        if (!request) break;
        if (!conn.stalled()) open = handler->onPacket(*request, conn);
      }
      if (open && !conn.stalled()) open = handler->onIdle(conn);
    }
    workers_.untrack(fd);
  }
}

}  // namespace quoteserver
