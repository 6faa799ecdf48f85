// The test quote service: an address server, the data server's information
// port and its real-time port, each on its own listener, serving one
// synthetic market. One event-loop thread serves every connection: it wakes
// on requests, on sockets that can take queued output, on each move of a
// simulated clock and at the push interval. Tests start it in-process on
// ports the kernel chooses.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quoteserver/ConnectionWorkers.h"
#include "quoteserver/MarketFiles.h"
#include "quoteserver/NewsDesk.h"
#include "quoteserver/ServerClock.h"
#include "quoteserver/ServerContext.h"
#include "quoteserver/ServerOptions.h"
#include "quoteserver/SessionRegistry.h"
#include "quoteserver/SyntheticMarket.h"

namespace quoteserver {

class QuoteServer {
 public:
  explicit QuoteServer(ServerOptions options);
  ~QuoteServer();
  QuoteServer(const QuoteServer&) = delete;
  QuoteServer& operator=(const QuoteServer&) = delete;

  // Binds the three listeners and starts serving; false with a reason when a port cannot be had.
  bool start(std::string* error = nullptr);
  void stop();

  std::uint16_t addressPort() const { return ports_[0]; }
  std::uint16_t infoPort() const { return ports_[1]; }
  std::uint16_t realtimePort() const { return ports_[2]; }

  ServerClock& clock() { return *clock_; }
  const SyntheticMarket& market() const { return *market_; }
  const MarketFiles& files() const { return *files_; }
  const NewsDesk& news() const { return *news_; }
  SessionRegistry& sessions() { return sessions_; }
  AccountBook& accounts() { return options_.accounts; }
  // Connections accepted so far on a port.
  int accepted(Port port) const { return accepted_[static_cast<int>(port)].load(); }
  // send() calls made on a port's connections so far.
  long writes(Port port) const { return writes_[static_cast<int>(port)].load(); }
  // CPU time the event-loop thread has used so far, in nanoseconds (0 before it runs).
  std::int64_t loopCpuNs() const;

 private:
  struct Live;
  void loop();
  void accept(int listener, Port port);
  // Handles what arrived on a connection; false when it is to close.
  bool serve(Live& live);
  // Handles the buffered requests, then the turn after them; stops at one
  // whose instrument data is not made yet, and goes on once it is. False when it is to close.
  bool handleBuffered(Live& live);
  // True when the data is made; else has it made off the loop and parks the connection.
  bool haveData(Live& live, std::vector<const Instrument*> needs);

  ServerOptions options_;
  std::unique_ptr<ServerClock> clock_;
  std::unique_ptr<SyntheticMarket> market_;
  std::unique_ptr<MarketFiles> files_;
  std::unique_ptr<NewsDesk> news_;
  SessionRegistry sessions_;
  std::unique_ptr<ServerContext> ctx_;

  int listeners_[3] = {-1, -1, -1};
  std::uint16_t ports_[3] = {0, 0, 0};
  std::atomic<int> accepted_[3] = {0, 0, 0};
  std::atomic<long> writes_[3] = {0, 0, 0};
  ConnectionWorkers workers_;
  std::atomic<bool> loopRunning_{false};
  pthread_t loopThread_{};
  int clockEvent_ = -1;                      // readable after the simulated clock moved
  int builtEvent_ = -1;                      // readable after instrument data was made
  std::vector<std::unique_ptr<Live>> live_;  // the loop thread's alone
};

}  // namespace quoteserver
