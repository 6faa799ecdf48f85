// The service's command line: every option checked whole at start, so a bad
// value stops the service with one line naming it instead of running with
// something else.
#pragma once

#include <string>
#include <vector>

#include "quoteserver/ServerOptions.h"

namespace quoteserver {

struct CommandLine {
  enum class Outcome { Run, Help, Refused };

  // The default ports of a service started by hand; the address port is the
  // one the terminal's default server list names.
  static constexpr std::uint16_t kAddressPort = 13130;
  static constexpr std::uint16_t kInfoPort = 13152;
  static constexpr std::uint16_t kRealtimePort = 13153;
  // The smallest --max-body: a packet must hold the largest record a reply
  // carries (a 256-byte information-mine record behind its 14-byte head).
  static constexpr std::size_t kMinBody = 270;

  Outcome outcome = Outcome::Run;
  ServerOptions options;
  long clockSpeed = 1;
  std::string error;  // one line, when refused

  static CommandLine parse(const std::vector<std::string>& args);
  static const char* usage();
};

}  // namespace quoteserver
