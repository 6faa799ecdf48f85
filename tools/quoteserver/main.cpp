// quoteserver: the test quote service on the command line.
#include <unistd.h>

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
  while (!g_stop) {
    ::usleep(100000);
    if (server.clock().simulated()) server.clock().advance(100 * line.clockSpeed);
  }
  server.stop();
  return 0;
}
