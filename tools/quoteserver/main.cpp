// quoteserver: the test quote service on the command line.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "quoteserver/QuoteServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

const char kUsage[] =
    "usage: quoteserver [options]\n"
    "  --bind ADDR            listen address (default 127.0.0.1)\n"
    "  --address-port N       address server port (default 13150; 0 lets the kernel choose)\n"
    "  --info-port N          information port (default 13152)\n"
    "  --realtime-port N      real-time port (default 13153)\n"
    "  --seed N               seed of the synthetic market (default 1)\n"
    "  --accounts FILE        accounts file: name password expiry markets news [rights-hex]\n"
    "                         (default: the demo account demo/demo)\n"
    "  --rate N               trades per instrument and minute (default 4)\n"
    "  --push-ms N            real-time push interval in milliseconds (default 200)\n"
    "  --clock now|UTCSECONDS real clock, or a simulated one starting at that UTC time\n"
    "  --clock-speed N        simulated clock: N simulated seconds per real second (default 1)\n"
    "  --faults FILE          fault script\n"
    "  --compress             LZW bodies on the information port\n"
    "  --push-compress lzw|zlib\n"
    "  --max-body N           largest packet body (default 8192)\n"
    "  --help                 this text\n";

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quoteserver::ServerOptions options;
  options.addressPort = 13150;
  options.infoPort = 13152;
  options.realtimePort = 13153;
  long speed = 1;
  auto fail = [](const std::string& why) {
    std::cerr << "quoteserver: " << why << "\n" << kUsage;
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--compress") {
      options.compressInfo = true;
      continue;
    }
    if (i + 1 >= argc) return fail("missing value for " + arg);
    const std::string value = argv[++i];
    try {
      if (arg == "--bind")
        options.bindAddress = value;
      else if (arg == "--address-port")
        options.addressPort = static_cast<std::uint16_t>(std::stoul(value));
      else if (arg == "--info-port")
        options.infoPort = static_cast<std::uint16_t>(std::stoul(value));
      else if (arg == "--realtime-port")
        options.realtimePort = static_cast<std::uint16_t>(std::stoul(value));
      else if (arg == "--seed")
        options.seed = std::stoull(value);
      else if (arg == "--rate")
        options.ticksPerMinute = std::stoi(value);
      else if (arg == "--push-ms")
        options.pushIntervalMs = std::stoi(value);
      else if (arg == "--max-body")
        options.maxBody = std::stoul(value);
      else if (arg == "--clock-speed")
        speed = std::stol(value);
      else if (arg == "--clock") {
        if (value != "now") options.simulatedStartMs = std::stoll(value) * 1000;
      } else if (arg == "--push-compress") {
        if (value == "lzw")
          options.pushCompression = quoteserver::PushCompression::Lzw;
        else if (value == "zlib")
          options.pushCompression = quoteserver::PushCompression::Zlib;
        else
          return fail("unknown compression " + value);
      } else if (arg == "--accounts") {
        std::string error;
        auto book = quoteserver::AccountBook::load(value, &error);
        if (!book) return fail("accounts: " + error);
        options.accounts = *book;
      } else if (arg == "--faults") {
        std::string text, error;
        if (!readFile(value, text)) return fail("cannot read " + value);
        auto script = quoteserver::FaultScript::parse(text, &error);
        if (!script) return fail("fault script: " + error);
        options.faults = *script;
      } else {
        return fail("unknown option " + arg);
      }
    } catch (...) {
      return fail("bad value for " + arg + ": " + value);
    }
  }
  options.log = [](const std::string& line) { std::cerr << "quoteserver: " << line << "\n"; };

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
    if (server.clock().simulated()) server.clock().advance(100 * speed);
  }
  server.stop();
  return 0;
}
