// What every port's handler shares: the options, the market and its files,
// the accounts, the sessions and the clock.
#pragma once

#include <cstdint>
#include <string>

#include "quoteserver/AccountBook.h"
#include "quoteserver/MarketFiles.h"
#include "quoteserver/MessageFramer.h"
#include "quoteserver/NewsDesk.h"
#include "quoteserver/ServerClock.h"
#include "quoteserver/ServerOptions.h"
#include "quoteserver/SessionRegistry.h"
#include "quoteserver/SyntheticMarket.h"

namespace quoteserver {

struct ServerContext {
  const ServerOptions& options;
  ServerClock& clock;
  AccountBook& accounts;
  SessionRegistry& sessions;
  const SyntheticMarket& market;
  const MarketFiles& files;
  const NewsDesk& news;
  std::uint8_t ipv4[4];

  MessageFramer framer() const { return MessageFramer(options.compressInfo, options.maxBody); }
  std::uint64_t moment() const { return momentAt(clock.nowMs()); }
  static std::uint64_t momentAt(std::int64_t utcMs) {
    return SyntheticMarket::momentKey(ServerClock::marketPackedAt(utcMs, 8), ServerClock::marketSecondAt(utcMs));
  }
  // Names in log lines come from the wire: control characters are replaced so a
  // crafted name cannot forge log lines.
  void log(std::string line) const {
    if (!options.log) return;
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    options.log(line);
  }
};

}  // namespace quoteserver
