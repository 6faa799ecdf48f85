/*
 * Serves three ports from a single event loop, which does the polling, reading, accepting and
 * periodic pushes. Before a handler runs, haveData checks the instrument data it needs; if some is
 * missing, the connection is parked with those instruments pinned, and the loop resumes it once
 * the data is ready. Each pin must be given back once: on resuming, on removing the connection, or
 * in stop. Other threads reach the loop through event descriptors, as live_ has no lock.
 */
#include "quoteserver/QuoteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "quoteserver/AddressHandler.h"
#include "quoteserver/Connection.h"
#include "quoteserver/InfoHandler.h"
#include "quoteserver/PackedDate.h"
#include "quoteserver/RealtimeHandler.h"

namespace quoteserver {

// One connection as the loop sees it. A non-empty waiting means parked, with those instruments
// pinned; held stays empty when it was the periodic turn, not a request, that lacked data.
struct QuoteServer::Live {
  std::unique_ptr<Connection> conn;
  std::unique_ptr<PortHandler> handler;
  bool closing = false;  // closes once its queued output is out
  // Parked until this instrument data is made: the request held, if any, comes first then.
  std::vector<const Instrument*> waiting;
  std::optional<Packet> held;
};

QuoteServer::QuoteServer(ServerOptions options) : options_(std::move(options)), sessions_(options_.seed) {
  // The order matters: the market is built on the clock, the files and the news on the market, and
  // the context on all of them.
  clock_ = options_.simulatedStartMs ? std::make_unique<ServerClock>(*options_.simulatedStartMs)
                                     : std::make_unique<ServerClock>();
  market_ =
      std::make_unique<SyntheticMarket>(options_.seed, *clock_, options_.ticksPerMinute, options_.futuresInstruments);
  files_ = std::make_unique<MarketFiles>(*market_, options_.extraBlocks);
  news_ = std::make_unique<NewsDesk>(options_.seed, market_->today());
  ctx_ = std::unique_ptr<ServerContext>(
      new ServerContext{options_, *clock_, options_.accounts, sessions_, *market_, *files_, *news_, {127, 0, 0, 1}});
  market_->setBudget(options_.instrumentDataBytes);
  market_->beforeBuild(options_.beforeInstrumentData);
  in_addr addr{};
  if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &addr) == 1) std::memcpy(ctx_->ipv4, &addr, 4);
}

QuoteServer::~QuoteServer() {
  stop();
  // The callbacks write to the two event descriptors, so they are taken away before those are
  // closed; a late call could otherwise write to a reused number.
  clock_->onChange(nullptr);
  market_->onBuilt(nullptr);
  if (clockEvent_ >= 0) ::close(clockEvent_);
  if (builtEvent_ >= 0) ::close(builtEvent_);
}

bool QuoteServer::start(std::string* error) {
  const std::uint16_t wanted[3] = {options_.addressPort, options_.infoPort, options_.realtimePort};
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, because accept() takes connections until the call fails; a blocking listener
    // would hang the loop there.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    // Read back from the socket, since a wanted port of 0 lets the system choose.
    ports_[i] = ntohs(sa.sin_port);
  }
  clockEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  builtEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (clockEvent_ < 0 || builtEvent_ < 0 || !workers_.open()) {
    if (error) *error = "cannot create the wake-up descriptors";
    stop();
    return false;
  }
  // Makes a callback that holds the descriptor by value. A write adds to the event's counter and
  // wakes the poll; several writes before the loop reads merge into one wake-up, which is enough
  // because the loop then looks at the state itself.
  auto signal = [](int event) {
    return [event] {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(event, &one, sizeof one);
    };
  };
  clock_->onChange(signal(clockEvent_));
  market_->onBuilt(signal(builtEvent_));
  ctx_->log("listening: address " + std::to_string(ports_[0]) + ", information " + std::to_string(ports_[1]) +
            ", real-time " + std::to_string(ports_[2]));
  workers_.startAccepting([this] { loop(); });
  return true;
}

void QuoteServer::stop() {
  // The loop works on live_ without a lock, so it has to be stopped before the connections are
  // unpinned and cleared here.
  workers_.stop();
  loopRunning_ = false;
  for (const auto& l : live_) market_->pin(l->waiting, -1);
  live_.clear();
  for (int& fd : listeners_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

std::int64_t QuoteServer::loopCpuNs() const {
  clockid_t id;
  timespec ts{};
  // loop() sets loopThread_ before loopRunning_, so testing the flag first keeps an unset thread
  // id from being used. The result is 0 when the time cannot be had.
  if (!loopRunning_.load() || ::pthread_getcpuclockid(loopThread_, &id) != 0 || ::clock_gettime(id, &ts) != 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void QuoteServer::loop() {
  loopThread_ = ::pthread_self();
  loopRunning_ = true;
  std::vector<pollfd> fds;
  std::int64_t lastTurn = 0;
  while (!workers_.stopping()) {
    fds.clear();
    for (int fd : listeners_) fds.push_back({fd, POLLIN, 0});
    fds.push_back({workers_.wakeFd(), POLLIN, 0});
    fds.push_back({clockEvent_, POLLIN, 0});
    fds.push_back({builtEvent_, POLLIN, 0});
    // Three listeners, the stop, clock and data events: connection i is at fds[6 + i], so the
    // pushes above must keep their order.
    constexpr std::size_t kFixed = 6;
    for (const auto& l : live_) {
      // A parked connection reads nothing more until its data is made.
      short events = l->closing || !l->waiting.empty() ? 0 : POLLIN;
      if (l->conn->pendingOutput()) events |= POLLOUT;
      fds.push_back({l->conn->fd(), events, 0});
    }
    // The timeout lets pushes go out when no socket stirs. It is at least 1 ms, as 0 would spin
    // and a negative value would wait without end.
    if (::poll(fds.data(), fds.size(), std::max(1, options_.pushIntervalMs)) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[3].revents) return;
    bool turn = false;
    if (fds[4].revents) {
      // Reading resets the counter; otherwise each later poll would return at once.
      std::uint64_t n = 0;
      [[maybe_unused]] ssize_t r = ::read(clockEvent_, &n, sizeof n);
      turn = true;
    }
    if (fds[5].revents) {
      std::uint64_t n = 0;
      [[maybe_unused]] ssize_t r = ::read(builtEvent_, &n, sizeof n);
    }
    // Between handlers, so no reference into instrument data is held.
    market_->installBuilt();
    const std::int64_t now = clock_->nowMs();
    // A turn is due in every round under a simulated clock, and otherwise once the interval has
    // passed. Time that went backwards also counts, or pushes would pause until it caught up with
    // lastTurn.
    if (clock_->simulated() || now - lastTurn >= options_.pushIntervalMs || now < lastTurn) turn = true;
    // Connections accepted below are polled from the next round on.
    const std::size_t polled = live_.size();
    for (std::size_t i = 0; i < polled; ++i) {
      Live& l = *live_[i];
      const short revents = fds[kFixed + i].revents;
      bool keep = true;
      if (revents & POLLOUT) keep = l.conn->flush();
      if (keep && !l.closing && !l.waiting.empty()) {
        // Poll reports a hang-up or error even with no events asked for, so a parked connection
        // whose peer has gone is still noticed.
        if (revents & (POLLHUP | POLLERR)) {
          keep = false;
        } else if (market_->ready(l.waiting)) {
          // Unpinned while the list still names the instruments. handleBuffered then starts with
          // the held request, if there is one.
          market_->pin(l.waiting, -1);
          l.waiting.clear();
          keep = handleBuffered(l);
        } else {
          market_->build(l.waiting);  // the day may have moved on meanwhile
        }
      } else if (keep && !l.closing && (revents & (POLLIN | POLLHUP | POLLERR))) {
        keep = serve(l);
      }
      if (keep && !l.closing && turn && l.waiting.empty() && !l.conn->stalled()) {
        if (haveData(l, l.handler->idleNeeds()) && !l.handler->onIdle(*l.conn)) l.closing = true;
      }
      // A false keep closes at once and drops queued output, whereas closing alone lets that
      // output go out first.
      if (!keep || !l.conn->open()) l.closing = true, l.conn->close();
    }
    if (turn) lastTurn = now;
    // Closed connections go once their queued bytes are out.
    auto gone = [](const std::unique_ptr<Live>& l) {
      return !l->conn->open() || (l->closing && !l->conn->pendingOutput());
    };
    // Done before the erase, because remove_if moves kept entries over the removed ones and their
    // waiting lists would be lost.
    for (const auto& l : live_)
      if (gone(l)) market_->pin(l->waiting, -1);
    live_.erase(std::remove_if(live_.begin(), live_.end(), gone), live_.end());
    for (int i = 0; i < 3; ++i)
      if (fds[i].revents & POLLIN) accept(listeners_[i], static_cast<Port>(i));
  }
}

void QuoteServer::accept(int listener, Port port) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Numbers run from 1 on each port. The third connection on port index 1 gets seed ^ (1 << 40)
    // ^ 3, so the same seed and order of connections give the same values again.
    const int number = ++accepted_[static_cast<int>(port)];
    const std::uint64_t seed =
        options_.seed ^ (static_cast<std::uint64_t>(port) << 40) ^ static_cast<std::uint64_t>(number);
    auto l = std::make_unique<Live>();
    l->conn = std::make_unique<Connection>(fd, port, number, options_.faults.forConnection(port, number), seed,
                                           &writes_[static_cast<int>(port)]);
    switch (port) {
      case Port::Address:
        l->handler = std::make_unique<AddressHandler>(*ctx_);
        break;
      case Port::Info:
        l->handler = std::make_unique<InfoHandler>(*ctx_);
        break;
      case Port::Realtime:
        l->handler = std::make_unique<RealtimeHandler>(*ctx_);
        break;
    }
    live_.push_back(std::move(l));
  }
}

bool QuoteServer::serve(Live& l) { return l.conn->readAvailable() && handleBuffered(l); }

// Handles the requests already read in until none is left, data is missing or the handler ends the
// connection. False drops the connection at once; true leaves it open, parked, or closing after
// its output.
bool QuoteServer::handleBuffered(Live& l) {
  Connection& conn = *l.conn;
  bool bad = false;
  for (;;) {
    std::optional<Packet> request = l.held ? std::exchange(l.held, std::nullopt) : conn.nextPacket(bad);
    if (!request) break;
    // Requests of a stalled connection are taken out and left unanswered.
    if (conn.stalled()) continue;
    if (!haveData(l, l.handler->needs(*request))) {
      // Only this request is set aside; later ones stay in the connection, so requests are still
      // handled in order.
      l.held = std::move(request);
      return true;
    }
    if (!l.handler->onPacket(*request, conn)) {
      l.closing = true;
      return true;
    }
  }
  if (bad) {
    ctx_->log("bad request header: closing");
    return false;
  }
  // What the port sends unasked right after a request (the greeting after a login).
  if (!conn.stalled() && haveData(l, l.handler->idleNeeds()) && !l.handler->onIdle(conn)) l.closing = true;
  return true;
}

// True means the handler may run now. Otherwise the connection is parked and the caller must not
// run the handler. waiting has to be empty on entry, or the assignment would lose instruments
// still pinned; the callers see to that.
bool QuoteServer::haveData(Live& l, std::vector<const Instrument*> needs) {
  if (needs.empty() || market_->ready(needs)) return true;
  market_->pin(needs, 1);
  market_->build(needs);
  l.waiting = std::move(needs);
  return false;
}

}  // namespace quoteserver
