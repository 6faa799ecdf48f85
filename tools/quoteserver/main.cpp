// quoteserver: the test quote service on the command line.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "quoteserver/CommandLine.h"
#include "quoteserver/QuoteServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  quoteserver::CommandLine line = quoteserver::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.outcome) {
    case quoteserver::CommandLine::Outcome::Help:
      std::cout << quoteserver::CommandLine::usage();
      return 0;
    case quoteserver::CommandLine::Outcome::Refused:
      std::cerr << "quoteserver: " << line.error << " (see --help)\n";
      return 2;
    case quoteserver::CommandLine::Outcome::Run:
      break;
  }
  quoteserver::ServerOptions& options = line.options;
  options.log = [](const std::string& text) { std::cerr << "quoteserver: " << text << "\n"; };

  quoteserver::QuoteServer server(options);
  std::string error;
  if (!server.start(&error)) {
    std::cerr << "quoteserver: " << error << "\n";
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // A simulated clock moves by the real time that passed (a fixed step a
  // turn would fall behind by each turn's own time), so at speed 1 it stays
  // the real clock shifted by a fixed offset, which it tells: a stand-in
  // broker trading the same market follows it with that offset.
  using Steady = std::chrono::steady_clock;
  const auto realMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  if (server.clock().simulated() && line.clockSpeed == 1)
    options.log("clock offset ms: " + std::to_string(server.clock().nowMs() - realMs()));
  Steady::time_point last = Steady::now();
  while (!g_stop) {
    ::usleep(100000);
    const Steady::time_point now = Steady::now();
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    last += std::chrono::milliseconds(passed);
    if (server.clock().simulated()) server.clock().advance(passed * line.clockSpeed);
  }
  server.stop();
  return 0;
}
